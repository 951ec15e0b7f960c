/*
 * Shows a data object as a picture inside a scrolling dialog and hands mouse events on to that
 * dialog. Both the dialog and the data are reached by dynamic casts, so a parent or object without
 * the expected interface simply leads to no action. Painting is called from outside with the
 * scroll offset, for one thumbnail through HandledPaint or for a list through PaintAll, and both
 * lay down back, outline, picture and selection frame in that order. When the data object is
 * deleted, the control destroys itself.
 */
#include "ui/controls/RenderThumbnail.h"

#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/controls/ThumbnailInterfaces.h"
#include "ui/core/ControlPaint.h"

#include <memory>

CRenderThumbnail::CRenderThumbnail(CRenderControl* parent, CDataObject* data)
    : CRenderControl(parent, CLocalString(700)), _data(this) {
  _data = data;
  ModifyStyle(StyleVisible, ~StyleVisible);
}

CRenderThumbnail::~CRenderThumbnail() {
  // The dialog is told while this object is still a complete thumbnail and its parent can still be
  // asked for.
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
  // -1 stands for no index, either because the data is gone or because it has no thumbnail
  // interface.
  return data ? data->GetThumbnailIndex() : -1;
}

void CRenderThumbnail::SetIndex(int index) {
  if (CThumbnailDataInterface* data = DataInterface()) data->SetThumbnailIndex(index);
}

QRectangle CRenderThumbnail::PaintRect(int scroll) const {
  // Scrolling down moves the content up, hence the minus: at a scroll of 30, a thumbnail with its
  // top at 100 is painted at 70.
  return controlpaint::Moved(GetLocalRect(), 0, -scroll);
}

QRectangle CRenderThumbnail::SelectionFrame(const QRectangle& rect) {
  // One pixel outside the thumbnail on every side. Painted together with the thumbnail's own
  // outline, it makes a selection frame two pixels thick.
  return QRectangle(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
}

InterfaceTexture* CRenderThumbnail::Picture() {
  // Fetched on first need and kept from then on. While the data has no texture yet, the question
  // is repeated at each paint, so a late picture still appears.
  if (!_texture)
    if (CThumbnailDataInterface* data = DataInterface()) _texture = data->GetTexture();
  return _texture;
}

void CRenderThumbnail::HandledPaint(int scroll) {
  Picture();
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
  // Drawn last because the inner of the two frames lies on the thumbnail's own edge, where the
  // picture would cover it.
  if (_selected && lines) {
    lines->Begin();
    lines->DrawLineRect(SelectionFrame(rect), CInterfaceDrawEngine::colorHighlight);
    lines->DrawLineRect(rect, CInterfaceDrawEngine::colorHighlight);
    lines->End();
  }
}

void CRenderThumbnail::DrawLineRects(const std::vector<std::pair<QRectangle, RGBAi>>& outlines) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* program = manager ? manager->GetProgram(CShaderManager::DefaultShaderColor) : nullptr;
  if (!engine || !program || outlines.empty()) return;
  program->Activate();
  // The matrix goes to the program in use, so this has to follow the activation. Vertices then
  // pile up across all outlines, eight for each, until the single Draw below sends them.
  engine->UploadModelViewProjection();
  // The four sides of each closed outline as separate segments, in the order the closed loop takes.
  for (const auto& [r, color] : outlines) {
    engine->SetColor(color);
    const glm::vec3 corners[4] = {{float(r.left), float(r.top), 0.f},
                                  {float(r.right), float(r.top), 0.f},
                                  {float(r.right), float(r.bottom), 0.f},
                                  {float(r.left), float(r.bottom), 0.f}};
    for (int side = 0; side < 4; ++side) {
      engine->AddVertexAndColor(corners[side]);
      // The modulo closes the outline: side 3 runs from corner 3 back to corner 0.
      engine->AddVertexAndColor(corners[(side + 1) % 4]);
    }
  }
  engine->Draw(EPrimitive::Lines);
  program->Deactivate();
}

// Paints layer by layer for the whole list instead of thumbnail by thumbnail, to save program
// switches and draws. Selection frames therefore lie above neighbouring thumbnails as well. The
// pointers in the list must not be null.
void CRenderThumbnail::PaintAll(const std::vector<CRenderThumbnail*>& thumbnails, int scroll) {
  using E = CInterfaceDrawEngine;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CShaderManager* manager = CShaderManager::Get();
  if (!engine || !manager || thumbnails.empty()) return;
  std::vector<QRectangle> rects;
  // Filled in the order of `thumbnails`; later loops rely on the same index in both.
  rects.reserve(thumbnails.size());
  for (CRenderThumbnail* thumbnail : thumbnails) {
    thumbnail->Picture();
    rects.push_back(thumbnail->PaintRect(scroll));
  }

  // The backs: the dithered top-to-bottom gradient of E::DrawBackGradient, every quad in one draw.
  if (CShaderProgram* dither = manager->GetProgram(QStringLiteral("DitherGradient"))) {
    bool gradient = true, inverted = false;
    CRenderEngine::GradientOptions(gradient, inverted);
    // With the gradient switched off both ends keep the top colour, which gives a flat back
    // through the same program.
    RGBAi upper = E::colorBackTop, lower = E::colorBackTop;
    if (gradient) {
      upper = inverted ? E::colorBackBottom : E::colorBackTop;
      lower = inverted ? E::colorBackTop : E::colorBackBottom;
    }
    dither->Activate();
    engine->UploadModelViewProjection();
    for (const QRectangle& rect : rects) {
      const float l = float(rect.left), t = float(rect.top);
      // The rectangle's edges are inclusive but a triangle ends at its coordinate, so right and
      // bottom grow by one: 10 to 19 becomes 10 to 20, ten full pixels.
      const float r = float(rect.right + 1), b = float(rect.bottom + 1);
      // A colour applies to the vertices added after it, so the calls are interleaved: two upper
      // corners, three lower vertices, then the upper left again to close the second triangle.
      engine->SetColor(upper);
      engine->AddVertexAndColor({l, t, 0.f});
      engine->AddVertexAndColor({r, t, 0.f});
      engine->SetColor(lower);
      engine->AddVertexAndColor({r, b, 0.f});
      engine->AddVertexAndColor({r, b, 0.f});
      engine->AddVertexAndColor({l, b, 0.f});
      engine->SetColor(upper);
      engine->AddVertexAndColor({l, t, 0.f});
    }
    engine->Draw(EPrimitive::Triangles);
    dither->Deactivate();
  }

  // Outlines, pictures and frames lie inside the drawer HandledPaint makes after the back.
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  // The segments themselves go through DrawLineRects; the drawer supplies the line settings, and
  // without one outlines and frames are left out, as in HandledPaint.
  if (lines) {
    lines->SetAntialiasing(false);
    lines->SetWidth(1.f);
    std::vector<std::pair<QRectangle, RGBAi>> outlines;
    outlines.reserve(rects.size());
    for (const QRectangle& rect : rects) outlines.emplace_back(rect, E::colorBlack);
    DrawLineRects(outlines);
  }

  // The pictures, each its own texture, under one activation of the textured program.
  CShaderProgram* textured = manager->GetProgram(QStringLiteral("defaultShaderUV"));
  if (textured) {
    engine->SetColor(CRenderEngine::_colorReset);
    textured->Activate();
    engine->UploadModelViewProjection();
    for (size_t i = 0; i < thumbnails.size(); ++i) {
      // A thumbnail without a picture keeps its back and outline visible.
      if (!thumbnails[i]->_texture) continue;
      engine->SetTexture(0, thumbnails[i]->_texture->textureId);
      engine->DrawRectUV(rects[i], 0.f, 1.f, 0.f, 1.f);
    }
    engine->SetTexture(0, 0);
    textured->Deactivate();
    engine->SetColor(CRenderEngine::_colorReset);
  }

  if (lines) {
    std::vector<std::pair<QRectangle, RGBAi>> frames;
    for (size_t i = 0; i < thumbnails.size(); ++i) {
      if (!thumbnails[i]->_selected) continue;
      frames.emplace_back(SelectionFrame(rects[i]), E::colorHighlight);
      frames.emplace_back(rects[i], E::colorHighlight);
    }
    DrawLineRects(frames);
  }
}

void CRenderThumbnail::PaintPick(unsigned& pickId) {
  // No offset is passed in here, so it is read from the parent; it has to match the one used for
  // painting, or clicks would land on the wrong thumbnail.
  const int scroll = GetParent() ? GetParent()->GetScrollPos(0) : 0;
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) {
    engine->DisableScissorRect();
    engine->DrawRect(controlpaint::Moved(GetDrawRect(), 0, -scroll), GetPickColor_(pickId));
  }
  // The identifier is used up even when there is no engine to draw with, so the numbering of the
  // controls that follow does not shift.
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
  // A middle click applies the thumbnail just as a double click does.
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->ApplyThumbnailData(this);
}

void CRenderThumbnail::OnRButtonUp(unsigned, QPoint point, unsigned) {
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->RButtonUpOnThumbnail(point, this);
}

void CRenderThumbnail::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  // The base class handles the move first, and the dialog then gets the point together with the
  // thumbnail it belongs to.
  CRenderControl::OnMouseMove(flags, point, part);
  if (CThumbnailDialogInterface* dialog = Dialog()) dialog->MouseMove(point, this);
}

QString CRenderThumbnail::GetToolTipText(unsigned) {
  CDataObject* data = _data.Get();
  if (!data) return QString();
  // The name member is brought up to date before it is read, so the tip does not show an earlier
  // value.
  data->DoUpdateMemberValue(CDataObject::__Name);
  return data->GetName().GetName();
}

void CRenderThumbnail::OnRefDeleted(CReferenceBase*, CDataObject*) {
  // Cleared before the window goes, so nothing run by the destruction can reach the deleted object
  // through it. DestroyWindow stays last, with no member used after it.
  _data = nullptr;
  DestroyWindow();
}
