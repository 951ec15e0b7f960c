#pragma once
// One thumbnail image of a thumbnail dialog: draws itself when the dialog asks (HandledPaint, with
// the dialog's scroll offset), keeps a weak reference to its data object and hands every mouse
// event to the dialog. It destroys itself when its data object is deleted. GUI thread only.

#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/core/RenderControl.h"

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

  CReference<CDataObject> _data;
  InterfaceTexture* _texture = nullptr;
  bool _selected = false;
};
