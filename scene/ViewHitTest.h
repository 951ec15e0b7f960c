#pragma once
// Hit tests and pick decoding over the views of one layout, without documents or GL: which view
// lies under a window point, how the focus follows a press, the tolerance block read around a
// missed pick, and how a picked identifier maps back to an object and one of its elements.

#include "scene/PomeliaView.h"

#include <QPoint>

#include <cstdint>
#include <utility>
#include <vector>

namespace viewhit {

// Whether the rectangle (right and bottom inclusive) holds the point.
bool Contains(const QRectangle& rect, const QPoint& point);

// Whether a view of `views` (the views of layout `layout`) holds the point, and which: the last
// one holding it wins. In layout 2 a point in view 2 (the curve editor's area) is in no view at
// once. `viewIndex` is untouched when the answer is false.
bool IsInViews(const std::vector<CPomeliaView>& views, int layout, const QPoint& point, int& viewIndex);

// The last view holding the point (the curve editor's area included), or null.
CPomeliaView* GetViewUnderPos(std::vector<CPomeliaView>& views, const QPoint& point);

// Moves the focus flag to the view under the point. `interfaceContext` 1 (animation) with a
// Shift, Control or Alt press (flag bits 0x800C) changes nothing. False when nothing changed: no
// view there, or that view already has the focus.
bool UpdateFocusedViewStatus(std::vector<CPomeliaView>& views, int layout, int interfaceContext,
                             unsigned flags, const QPoint& point);

// Whether view `index` of `views` draws identifiers for a pick at `point`: its rectangle holds
// the point, except the large view of layout 1 when the small view holds it too.
bool ViewTakesPartInPick(const std::vector<CPomeliaView>& views, int layout, size_t index,
                         const QPoint& point);

// The tolerance block around `point` in `rect`, in rows counted from the rectangle's bottom: from
// 4 pixels left to 5 right of the point and 5 below to 4 above, clipped to the rectangle. Returns
// width x height.
int ComputePickRectSizeAndPos(const QPoint& point, const QRectangle& rect, int& x, int& y, int& width,
                              int& height);

// The identifier of an RGBA pixel, red the lowest byte.
unsigned IdFromPixel(const uint8_t* rgba);
// The first non-zero identifier among `pixels` RGBA pixels, 0 when all are 0.
unsigned FirstNonZeroId(const uint8_t* rgba, int pixels);

// The object and element of identifier `id` in a pick list: the first pair whose end identifier
// exceeds `id` owns it, and the element is `id` less the previous pair's end (less 1 for the first
// pair), so an identifier equal to an end belongs to the next pair as its element 0. False for 0 or
// an identifier past the last pair's end; `picked` is then untouched.
bool DecodePickId(const PickList& picks, unsigned id, std::pair<CObject3D*, unsigned>& picked);

}  // namespace viewhit
