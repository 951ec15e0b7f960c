#pragma once
// One thumbnail image of a thumbnail dialog: draws itself when the dialog asks (HandledPaint, with
// the dialog's scroll offset), keeps a weak reference to its data object and hands every mouse
// event to the dialog. It destroys itself when its data object is deleted. GUI thread only.

#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/core/RenderControl.h"

#include <utility>
#include <vector>

class CDataObject;
class CThumbnailDataInterface;
class CThumbnailDialogInterface;
struct InterfaceTexture;

class CRenderThumbnail : public CRenderControl, public CRefOwner {
 public:
  // `parent` is the thumbnail dialog (it should implement CThumbnailDialogInterface; otherwise
  // the thumbnail ignores the mouse). `data` may be null; it should implement
  // CThumbnailDataInterface. Name 700, style visible only, not selected.
  CRenderThumbnail(CRenderControl* parent, CDataObject* data);
  ~CRenderThumbnail() override;

  CDataObject* GetData() const { return _data.Get(); }
  // The data's index, -1 without data.
  int GetIndex() const;
  void SetIndex(int index);
  bool IsSelected() const { return _selected; }
  // No repaint is asked.
  void SetSelected(bool selected) { _selected = selected; }

  // Draws the thumbnail moved up by `scroll` pixels: back gradient, black outline, the image, and a
  // two-pixel highlight frame (one pixel outside the rectangle, one on its edge) when selected.
  void HandledPaint(int scroll);
  // Draws `thumbnails` with the pixels HandledPaint gives when called on each in turn, in a few draws:
  // every back, then every outline, every picture and every selection frame. Drawing in phases keeps
  // the pixels only because the thumbnails do not overlap (each in its own cell of a grid).
  static void PaintAll(const std::vector<CRenderThumbnail*>& thumbnails, int scroll);
  // One-pixel outlines through each rectangle's edge pixels, as CLineDrawer::DrawLineRect draws them,
  // in one draw. Call it inside a line drawer of width 1 (which gives the half-pixel shift).
  static void DrawLineRects(const std::vector<std::pair<QRectangle, RGBAi>>& outlines);
  // The rectangle HandledPaint draws in, and the selection frame's outer rectangle.
  QRectangle PaintRect(int scroll) const;
  static QRectangle SelectionFrame(const QRectangle& rect);

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonDblClk(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void PaintPick(unsigned& pickId) override;
  // The data object's name.
  QString GetToolTipText(unsigned part) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

 private:
  CThumbnailDialogInterface* Dialog() const;
  CThumbnailDataInterface* DataInterface() const;
  // The picture, looked up from the data on first use.
  InterfaceTexture* Picture();

  CReference<CDataObject> _data;
  InterfaceTexture* _texture = nullptr;
  bool _selected = false;
};
