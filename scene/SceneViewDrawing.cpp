// The scene's drawing of its views on every repaint, the hit tests that relate a window point to
// the views of the current layout, and picking by identifiers drawn through those views.

#include "scene/Scene.h"

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionManager.h"
#include "render/DrawingContext.h"
#include "render/FrameClip.h"
#include "render/RenderEngine.h"
#include "render/RenderHost.h"
#include "render/ViewRenderer.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Transform.h"
#include "scene/ViewHitTest.h"
#include "scene/internal/ViewBackgrounds.h"
#include "ui/core/ControlHost.h"
#include "ui/host/CustomControlGL.h"

#include <algorithm>

int CScene::s_manipPickingDataSize = 0;

namespace {

// The main window's whole drawing area, false without one.
bool WindowRect(QRectangle& rect) {
  const CRenderHostInfo host = GetRenderHostInfo();
  if (!host.exists) return false;
  rect = QRectangle(0, 0, host.width - 1, host.height - 1);
  return !rect.IsEmpty();
}

bool IsCurveboardArea(int layout, const CPomeliaView& view) {
  return layout == 2 && view.m_viewIndex == 2;
}

// The views that clear their rectangle and draw a gradient over it (DrawViewGradient): not the
// single view of layout 0, the large view of layout 1 or the curve editor's area of layout 2.
bool DrawsOwnBackground(int layout, const CPomeliaView& view) {
  return layout != 0 && !(layout == 1 && view.m_viewIndex == 0) && !IsCurveboardArea(layout, view);
}

bool KeepsRatio(const CPomeliaView& view) {
  return view.m_camera && view.m_camera->KeepsRatio();
}

}  // namespace

std::vector<CPomeliaView>* CScene::GetLayoutViews(int layout) {
  if (layout < 0 || static_cast<size_t>(layout) >= _layouts.size()) return nullptr;
  return &_layouts[static_cast<size_t>(layout)];
}

const std::vector<CPomeliaView>* CScene::GetLayoutViews(int layout) const {
  if (layout < 0 || static_cast<size_t>(layout) >= _layouts.size()) return nullptr;
  return &_layouts[static_cast<size_t>(layout)];
}

void CScene::RenderViews(CTextureContext* focused, CTextureContext* other) {
  std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex);
  if (!views) return;
  for (CPomeliaView& view : *views) {
    view.AttachHeadsUpButtons(_layoutIndex);
    DrawViewGradient(&view, focused, other);
    if (!IsCurveboardArea(_layoutIndex, view)) view.Render();
  }
}

void ReportViewsOwnBackgrounds(const CScene& scene) {
  CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  const std::vector<CPomeliaView>* views = scene.GetLayoutViews(scene.GetLayoutIndex());
  if (!host || !views) return;
  std::vector<QRectangle> rects;
  for (const CPomeliaView& view : *views)
    if (DrawsOwnBackground(scene.GetLayoutIndex(), view) && !view.m_rect.IsEmpty()) rects.push_back(view.m_rect);
  host->SetViewsOwnBackgrounds(std::move(rects));
}

void CScene::DrawViewGradient(CPomeliaView* view, CTextureContext* focused, CTextureContext* other) {
  if (!DrawsOwnBackground(_layoutIndex, *view)) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QRectangle window;
  if (!engine || !WindowRect(window)) return;
  engine->SetProjectionMatrix(glm::mat4(1.f));
  engine->SetViewMatrix(CPomeliaView::PixelMatrix(window.Width(), window.Height()));
  engine->SetColor(CRenderEngine::_colorReset);
  engine->SetScissorRect(view->m_rect, true);
  CTextureContext* background = view->m_focused ? focused : other;
  if (!background) engine->Clear(RGBAi{0, 0, 0, 0});
  engine->Clear();
  if (background) {
    // The background textures hold no alpha (they are sampled opaque): blended or not, the window's
    // rectangle cut by the scissor replaces every pixel of the view, so it is drawn without
    // blending and the colour clear before it, which a software driver does as a drawn rectangle
    // over every sample, is left out. The rectangle covers whole pixels: every sample of a pixel
    // takes the colour of its centre with or without multisampling, and without it a software
    // driver shades and covers each pixel once instead of once per sample.
    const bool blending = BlendingEnabled();
    engine->EnableBlend(false);
    engine->EnableMultisample(false);
    engine->SetTexture(0, background->GetTextureID());
    engine->DrawRectUV(window, 0.f, 1.f, 0.f, 1.f);
    engine->SetTexture(0, 0);
    engine->EnableMultisample(true);
    engine->EnableBlend(blending);
  }
  engine->DisableScissorRect();
}

void CScene::DrawViewFrames() {
  std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex);
  if (!views || views->empty()) return;
  if (_layoutIndex == 0 && !KeepsRatio(views->front())) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QRectangle window;
  if (!engine || !WindowRect(window)) return;
  engine->SetProjectionMatrix(glm::mat4(1.f));
  engine->SetViewMatrix(CPomeliaView::PixelMatrix(window.Width(), window.Height()));
  engine->SetViewport(window, true);
  engine->EnableDepthTest(false);
  for (CPomeliaView& view : *views) {
    if (IsCurveboardArea(_layoutIndex, view) || !view.m_focused) continue;
    const bool keepsRatio = KeepsRatio(view);
    if (view.IsTwoViewsLayoutLargeView() && !keepsRatio) continue;
    view.DrawFrame(keepsRatio ? RGBAi{153, 153, 153, 255} : RGBAi{224, 224, 224, 255});
  }
}

bool CScene::DrawTool(bool hide, int viewManipMode, bool, bool, bool) {
  CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  CControlHost* controls = host ? host->GetControlHost() : nullptr;
  if (controls) controls->RefreshCursorOwner(1, CControlHost::CursorOwner());
  if (hide || !host) return false;
  if (controls && !controls->GetPopups(CControlHost::PopupContextMenus).empty()) return false;
  QPoint cursor;
  host->GetCursorPos(&cursor);
  CPomeliaView* view = GetViewUnderPos(cursor);
  CUserActionManager* actions = CUserActionManager::GetOrNot();
  CInteractiveUserAction* tool = actions ? actions->GetActiveTool() : nullptr;
  bool result = false;
  if (!view) {
    result = tool && tool->ForceDrawToolIfMouseOutsideAView();
  } else if (tool) {
    tool->GetToolColor();
    result = tool->DrawTool(view->m_rect, viewManipMode, false);
  }
  if (controls) controls->RefreshCursorOwner(4, CControlHost::CursorOwner());
  return result;
}

bool CScene::IsInViews(QPoint point, int& viewIndex) const {
  const std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex);
  return views && viewhit::IsInViews(*views, _layoutIndex, point, viewIndex);
}

CPomeliaView* CScene::GetViewUnderPos(const QPoint& point) {
  std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex);
  return views ? viewhit::GetViewUnderPos(*views, point) : nullptr;
}

bool CScene::UpdateFocusedViewStatus(unsigned flags, QPoint point) {
  std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex);
  return views &&
         viewhit::UpdateFocusedViewStatus(*views, _layoutIndex, _interfaceContextIndex, flags, point);
}

void CScene::ComputePickRectSizeAndPos(const QPoint& point, const QRectangle& rect, int& x, int& y,
                                       int& width, int& height) const {
  s_manipPickingDataSize = viewhit::ComputePickRectSizeAndPos(point, rect, x, y, width, height);
}

bool CScene::ViewPick(std::vector<std::pair<CObject3D*, unsigned>>& candidates, const QPoint& point,
                      std::pair<CObject3D*, unsigned>& picked, bool tolerance,
                      const CObjectPredicate* objects, const CElementPredicate* elements,
                      bool flagClassOnly) {
  candidates.clear();
  QRectangle window;
  if (!WindowRect(window)) return false;
  const int w = window.Width(), h = window.Height();
  // A point left of or above the window (a captured drag) has no pixel to read.
  if (point.x() < 0 || point.y() < 0) return false;
  const QPoint clamped(std::min(point.x(), w - 1), std::min(point.y(), h - 1));
  std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex);
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!views || !engine || !CViewRenderer::BeginPick(window)) return false;
  // Objects changed since the last frame are picked where they are now.
  CPomeliaView::ComputeRenderGTTs(this, Transform(), false, false);
  // Only the pixel under the point is read, and with tolerance the block around it: drawings may
  // leave out what cannot reach them.
  int left = clamped.x(), bottom = h - 1 - clamped.y(), right = left + 1, top = bottom + 1;
  if (tolerance) {
    int x = 0, y = 0, bw = 0, bh = 0;
    if (viewhit::ComputePickRectSizeAndPos(clamped, window, x, y, bw, bh) > 0) {
      left = std::min(left, x);
      bottom = std::min(bottom, y);
      right = std::max(right, x + bw);
      top = std::max(top, y + bh);
    }
  }
  CViewRenderer::SetPickRegion(left, bottom, right - left, top - bottom);

  unsigned nextId = 1;
  for (size_t i = 0; i < views->size(); ++i) {
    if (viewhit::ViewTakesPartInPick(*views, _layoutIndex, i, clamped))
      (*views)[i].ViewPick(candidates, nextId, flagClassOnly, objects, elements);
  }
  uint8_t* pixels = _pickingData.get();
  CViewRenderer::ReadPick(clamped.x(), h - 1 - clamped.y(), 1, 1, pixels);
  unsigned id = viewhit::IdFromPixel(pixels);
  if (id == 0 && tolerance) {
    int x = 0, y = 0, bw = 0, bh = 0;
    ComputePickRectSizeAndPos(clamped, window, x, y, bw, bh);
    CViewRenderer::ReadPick(x, y, bw, bh, pixels);
    id = viewhit::FirstNonZeroId(pixels, s_manipPickingDataSize);
  }
  CViewRenderer::EndPick();
  return viewhit::DecodePickId(candidates, id, picked);
}
