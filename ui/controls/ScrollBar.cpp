/*
 * Keeps a scroll position within its range, turns it into a track and a thumb, and turns presses
 * and drags back into positions. The setters store and clamp what they are given without calling
 * OnScroll; page jumps and drags change the position here and report it through Scrolled.
 * GetThumbRect does the geometry for drawing, picking and mouse handling and refreshes _barRect on
 * the way, so it runs before _barRect is read. Rectangle edges are inclusive, hence the + 1 and -
 * 1 in lengths.
 */
#include "ui/controls/ScrollBar.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControl.h"

#include <algorithm>
#include <memory>
#include <utility>

VScrollBar::VScrollBar(CRenderControl* control, int showMask) : _control(control), _showMask(showMask) {}

void VScrollBar::Clamp() {
  // With range 100 and page 30 the position stays in 0 .. 70; when the page holds the whole range,
  // only 0 is left.
  const int top = std::max(_range - _page, 0);
  _pos = std::min(std::max(_pos, 0), top);
}

int VScrollBar::Thickness() const {
  CControlHost* host = _control ? _control->GetHost() : nullptr;
  return host ? host->GetScrollBarThickness() : 8;
}

bool VScrollBar::IsShown() const {
  return _control && (_control->GetStyle() & static_cast<unsigned long>(_showMask)) && _range > _page;
}

void VScrollBar::SetScrollInfo(int pos, int page, int range, int step) {
  const int shown[4] = {_pos, _page, _range, _step};
  _pos = pos;
  _page = std::max(page, 0);
  _range = range;
  _step = step;
  Clamp();
  if (!(_control->GetStyle() & CRenderControl::StyleScrollBarsOutside)) {
    // Setting the rectangle it already has is not idle: it makes the control lay itself out again
    // for a bar that may have appeared or gone.
    _control->SetLocalRect(_control->GetLocalRect());
  }
  // Lists set their bars again at every refresh: the same bar leaves the control's picture alone.
  if (_pos != shown[0] || _page != shown[1] || _range != shown[2] || _step != shown[3]) _control->Invalidate();
}

void VScrollBar::SetScrollPos(int pos) {
  const int shown = _pos;
  _pos = pos;
  Clamp();
  if (_pos != shown) _control->Invalidate();
}

void VScrollBar::ModifyRects(QRectangle& client, QRectangle& local) {
  if (!(_control->GetStyle() & static_cast<unsigned long>(_showMask))) return;
  // For the horizontal bar the transposed right edge is the bottom edge, so one set of formulas
  // serves both; the second pair of calls swaps back.
  TransposeRect(client);
  TransposeRect(local);
  if (_range > _page) {
    if (_control->GetStyle() & CRenderControl::StyleScrollBarsOutside) {
      local.right += Thickness();
    } else {
      client.right = client.right - Thickness() + 1;
    }
  }
  TransposeRect(client);
  TransposeRect(local);
}

int VScrollBar::ThumbLength(int page, int range, int track, int minimumThumb) {
  if (range <= 0) return std::max(track, minimumThumb);
  // The 64-bit product keeps page x track from overflowing. Page 25 of range 100 on a track of 200
  // pixels gives 50.
  return std::max(static_cast<int>(static_cast<long long>(page) * track / range), minimumThumb);
}

int VScrollBar::ThumbOffset(int pos, int page, int range, int track, int thumbLength) {
  if (range - page <= 0) return 0;
  // Scales by the free track, so the last position puts the thumb at the end: track 200, thumb 50,
  // range 100, page 25 and position 75 give 150.
  return static_cast<int>(static_cast<long long>(track - thumbLength) * pos / (range - page));
}

int VScrollBar::PageJump(int pos, int page, long long t) {
  // A press past the middle of the page goes forward, any other back, with one unit of overlap:
  // position 40 and page 20 become 59 for t = 70 and 21 for t = 30. The caller clamps.
  return t - page / 2 > pos ? pos + page - 1 : pos + 1 - page;
}

QRectangle VScrollBar::GetThumbRect() {
  const QRectangle local = _control->GetLocalRect();
  QRectangle r = _control->GetClientRect();
  r.left += local.left;
  r.right += local.left;
  r.top += local.top;
  r.bottom += local.top;
  TransposeRect(r);
  QRectangle bar = r;
  bar.left = r.right + 1;
  bar.right = r.right + Thickness();
  const int track = bar.bottom - bar.top + 1;
  QRectangle thumb = bar;
  CControlHost* host = _control->GetHost();
  const int minimum = host ? host->GetScrollBarMinimumThumb() : 8;
  const int length = ThumbLength(_page, _range, track, minimum);
  thumb.top = bar.top + ThumbOffset(_pos, _page, _range, track, length);
  thumb.bottom = thumb.top + length - 1;
  TransposeRect(bar);
  TransposeRect(thumb);
  _barRect = bar;
  return thumb;
}

void VScrollBar::Draw() {
  if (!IsShown()) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const QRectangle thumb = GetThumbRect();
  if (!engine) return;
  RGBAi highlight = CInterfaceDrawEngine::colorHighlight;
  highlight.a = 240;
  RGBAi shade = CInterfaceDrawEngine::colorBlack;
  shade.a = 64;
  engine->DrawRect(_barRect, highlight);
  engine->DrawRect(_barRect, shade);
  engine->DrawRect(thumb, shade);
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  if (lines) {
    lines->SetWidth(1.f);
    lines->Begin();
    lines->DrawLineRect(_barRect, CInterfaceDrawEngine::colorBlack);
    lines->DrawLineRect(thumb, CInterfaceDrawEngine::colorBlack);
    lines->End();
  }
}

void VScrollBar::DrawPick(unsigned firstId) {
  if (!IsShown()) return;
  const QRectangle thumb = GetThumbRect();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  engine->DrawRect(_barRect, CRenderControl::GetPickColor_(firstId));
  // The ids follow the parts OnLButtonDown tests, 0 for the track and 1 for the thumb; the thumb
  // is drawn last because it lies on the track.
  engine->DrawRect(thumb, CRenderControl::GetPickColor_(firstId + 1));
}

QPoint VScrollBar::ToBarFrame(QPoint point) const {
  _control->ScreenToControl(point);
  const QRectangle& local = _control->GetLocalRect();
  return point + QPoint(local.left, local.top);
}

void VScrollBar::Scrolled() {
  _control->OnScroll(_showMask == 0x400000 ? 0 : 1, _pos);
  _control->Invalidate();
}

void VScrollBar::OnLButtonDown(unsigned, QPoint point, unsigned part) {
  const int c = GetAxisCoordinate(ToBarFrame(point));
  if (part == 1) {
    // OnMouseMove measures from this start and not from the previous move, so rounding does not
    // add up during a drag.
    _dragStartPos = _pos;
    _dragStartCoordinate = c;
    _dragging = true;
    if (CControlHost* host = _control->GetHost()) host->SetCapture(this);
  } else if (part == 0) {
    // Called for its refresh of _barRect; the returned thumb is not needed.
    GetThumbRect();
    QRectangle bar = _barRect;
    TransposeRect(bar);
    const long long track = bar.bottom + 1 - bar.top;
    if (track <= 0) return;
    const long long t = static_cast<long long>(c - bar.top) * _range / track;
    _pos = PageJump(_pos, _page, t);
    Clamp();
    Scrolled();
  }
}

void VScrollBar::OnMouseMove(unsigned, QPoint point, unsigned) {
  if (!_dragging) return;
  const int c = GetAxisCoordinate(ToBarFrame(point));
  QRectangle thumb = GetThumbRect();
  QRectangle bar = _barRect;
  TransposeRect(thumb);
  TransposeRect(bar);
  const long long free = static_cast<long long>(bar.bottom + 1 - bar.top) - (thumb.bottom + 1 - thumb.top);
  // A thumb as long as its track cannot move: the position stays.
  if (free <= 0) return;
  // The free pixels stand for range - page: with 150 free, range 100 and page 25, a move of 30
  // pixels scrolls by 15.
  _pos = static_cast<int>(_dragStartPos +
                          static_cast<long long>(c - _dragStartCoordinate) * (_range - _page) / free);
  Clamp();
  Scrolled();
}

void VScrollBar::OnLButtonUp(unsigned, QPoint, unsigned) {
  if (_dragging) OnLoseCapture();
}

void VScrollBar::OnMButtonDown(unsigned flags, QPoint point, unsigned part) {
  OnLButtonDown(flags, point, part);
}

void VScrollBar::OnMButtonUp(unsigned flags, QPoint point, unsigned part) {
  OnLButtonUp(flags, point, part);
}

void VScrollBar::OnLoseCapture() {
  _dragging = false;
  if (CControlHost* host = _control->GetHost()) host->ReleaseCapture(this);
}

// Its own inverse, so the same call leads into the vertical frame and back.
void HScrollBar::TransposeRect(QRectangle& rect) const {
  std::swap(rect.left, rect.top);
  std::swap(rect.right, rect.bottom);
}
