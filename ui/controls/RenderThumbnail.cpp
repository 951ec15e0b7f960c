#include "ui/controls/RenderThumbnail.h"

#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/controls/ThumbnailInterfaces.h"
#include "ui/core/ControlPaint.h"

#include <memory>

CRenderThumbnail::CRenderThumbnail(CRenderControl* parent, CDataObject* data)
    : CRenderControl(parent, CLocalString(700)), _data(this) {
  _data = data;
  ModifyStyle(StyleVisible, ~StyleVisible);
}

CRenderThumbnail::~CRenderThumbnail() {
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->RemoveThumbnail(this);
  _data = nullptr;
}

CThumbnailDialogInterface* CRenderThumbnail::Dialog() const {
  return dynamic_cast<CThumbnailDialogInterface*>(GetParent());
}

CThumbnailDataInterface* CRenderThumbnail::DataInterface() const {
  return dynamic_cast<CThumbnailDataInterface*>(_data.Get());
}

int CRenderThumbnail::GetIndex() const {
  CThumbnailDataInterface* data = DataInterface();
  return data ? data->GetThumbnailIndex() : -1;
}

void CRenderThumbnail::SetIndex(int index) {
  if (CThumbnailDataInterface* data = DataInterface()) data->SetThumbnailIndex(index);
}

QRectangle CRenderThumbnail::PaintRect(int scroll) const {
  return controlpaint::Moved(GetLocalRect(), 0, -scroll);
}

QRectangle CRenderThumbnail::SelectionFrame(const QRectangle& rect) {
  return QRectangle(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
}

void CRenderThumbnail::HandledPaint(int scroll) {
  if (!_texture)
    if (CThumbnailDataInterface* data = DataInterface()) _texture = data->GetTexture();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = PaintRect(scroll);
  CInterfaceDrawEngine::Get()->DrawBackGradient(rect, false, CInterfaceDrawEngine::colorBackTop,
                                                CInterfaceDrawEngine::colorBackBottom);
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  if (lines) {
    lines->SetAntialiasing(false);
    lines->SetWidth(1.f);
    lines->Begin();
    lines->DrawLineRect(rect, CInterfaceDrawEngine::colorBlack);
    lines->End();
  }
  if (_texture) {
    // The picture is drawn in its own colours: the colour left by the frame's lines (black) would
    // otherwise tint it.
    engine->SetColor(CRenderEngine::_colorReset);
    engine->SetTexture(0, _texture->textureId);
    engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
    engine->SetTexture(0, 0);
    engine->SetColor(CRenderEngine::_colorReset);
  }
  if (_selected && lines) {
    lines->Begin();
    lines->DrawLineRect(SelectionFrame(rect), CInterfaceDrawEngine::colorHighlight);
    lines->DrawLineRect(rect, CInterfaceDrawEngine::colorHighlight);
    lines->End();
  }
}

void CRenderThumbnail::PaintPick(unsigned& pickId) {
  const int scroll = GetParent() ? GetParent()->GetScrollPos(0) : 0;
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) {
    engine->DisableScissorRect();
    engine->DrawRect(controlpaint::Moved(GetDrawRect(), 0, -scroll), GetPickColor_(pickId));
  }
  ++pickId;
}

void CRenderThumbnail::OnLButtonDown(unsigned, QPoint point, unsigned) {
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->LButtonDownOnThumbnail(point, this);
}

void CRenderThumbnail::OnLButtonDblClk(unsigned, QPoint, unsigned) {
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->ApplyThumbnailData(this);
}

void CRenderThumbnail::OnLButtonUp(unsigned, QPoint, unsigned) {
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->LButtonUpOnThumbnail();
}

void CRenderThumbnail::OnMButtonUp(unsigned, QPoint, unsigned) {
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->ApplyThumbnailData(this);
}

void CRenderThumbnail::OnRButtonUp(unsigned, QPoint point, unsigned) {
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->RButtonUpOnThumbnail(point, this);
}

void CRenderThumbnail::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->MouseMove(point, this);
}

QString CRenderThumbnail::GetToolTipText(unsigned) {
  CDataObject* data = _data.Get();
  if (!data) return QString();
  data->DoUpdateMemberValue(CDataObject::__Name);
  return data->GetName().GetName();
}

void CRenderThumbnail::OnRefDeleted(CReferenceBase*, CDataObject*) {
  _data = nullptr;
  DestroyWindow();
}
