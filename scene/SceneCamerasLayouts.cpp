// The scene's view layouts: building them, switching layout, the focused view, the camera index
// of every view and the view rectangles computed from the window size at every repaint.
#include "scene/Scene.h"

#include "app/preferences/TimelinePreferences.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "render/RenderEngine.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/ViewLayout.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {
// Must stay equal to the position at which CreateDefaultCameras inserts the photo camera, since
// the photo view is given its camera by this index.
constexpr int PhotoCameraIndex = 7;
// The timeline dialog's name: the bottom margin makes room for its stacks.
constexpr unsigned TextTimelineDialog = 723;
// The curve editor's area of layout 2 reaches this far below its rectangle when extended.
constexpr int CurveboardExtension = 10000;
}  // namespace

// Cameras come first, then the views that refer to them by index, then the buttons, then the photo
// view and the focus. Every view is built with an empty rectangle, which OnSize fills in later.
void CScene::CreateLayouts() {
  if (_cameraList.GetCount() == 0) {
    CreateDefaultCameras();
    SetDefaultViewCamIndices();
  }
  _layouts.clear();
  _layouts.resize(viewlayout::LayoutCount);
  for (int layout = 0; layout < viewlayout::LayoutCount; ++layout) {
    const int count = viewlayout::ViewCount(layout);
    // With the full capacity reserved, no emplace_back below reallocates, so the views keep their
    // addresses while the layout is filled.
    _layouts[layout].reserve(static_cast<size_t>(count));
    for (int view = 0; view < count; ++view) {
      const size_t entry = static_cast<size_t>(viewlayout::CreationCamIndexEntry(layout, view));
      // An index list shorter than expected makes the view fall back to camera 0.
      const int cameraIndex = entry < _viewCamIndices.size() ? _viewCamIndices[entry] : 0;
      _layouts[layout].emplace_back(static_cast<unsigned>(view), QRectangle(), this, cameraIndex);
    }
  }
  // The heads-up buttons of every layout's views, under the GL host when there is one.
  for (int layout = 0; layout < viewlayout::LayoutCount; ++layout)
    for (CPomeliaView& view : _layouts[static_cast<size_t>(layout)]) view.AttachHeadsUpButtons(layout);
  // Kept outside _layouts, so the loops over a layout's views never resize it or give it the
  // focus, and OnCameraDeleted has to handle it separately.
  _photoView = std::make_unique<CPomeliaView>(0u, QRectangle(), this, PhotoCameraIndex);
  if (std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex); views && !views->empty())
    views->front().m_focused = true;
}

void CScene::ChangeLayout(ELayout layout, int view, int cameraIndex) {
  // Written before anything else because the AdaptViewCamIndices call below passes -1, meaning the
  // current layout, and must land in the new one.
  SetMemberValue(this, __LayoutIndex, static_cast<int32_t>(layout));
  if (std::vector<CPomeliaView>* views = GetLayoutViews(layout); views && !views->empty()) {
    // Each layout keeps its own focus flags, and leaving one does not clear them. Coming back
    // therefore finds the earlier focus, and the first view is chosen only when no flag is set.
    bool focused = false;
    for (const CPomeliaView& each : *views) focused = focused || each.m_focused;
    if (!focused) views->front().m_focused = true;
    if (view != -1 && cameraIndex != -1 && view >= 0 && static_cast<size_t>(view) < views->size())
      (*views)[static_cast<size_t>(view)].ChangeCamera(cameraIndex);
  }
  if (view != -1 && cameraIndex != -1) AdaptViewCamIndices(view, cameraIndex, -1);
  // The value ends as it was; what follows the member hears of two changes.
  SetMemberValue(this, __CurveboardForeground, !_curveboardForeground);
  SetMemberValue(this, __CurveboardForeground, !_curveboardForeground);
}

// The result points into the layout's vector, so it is valid only until CreateLayouts rebuilds the
// layouts.
CPomeliaView* CScene::GetFocusedView() {
  std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex);
  if (!views) return nullptr;
  for (CPomeliaView& view : *views)
    if (view.m_focused) return &view;
  return nullptr;
}

CCameraBase* CScene::GetFocusedCam() {
  const CPomeliaView* view = GetFocusedView();
  return view ? view->m_camera : nullptr;
}

// Worked out from the camera the view shows now, as its position in the camera list, rather than
// read from _viewCamIndices.
int CScene::GetFocusedViewCamIndex() {
  const CPomeliaView* view = GetFocusedView();
  if (!view || !view->m_camera) return -1;
  return static_cast<int>(_cameraList.IndexOf(view->m_camera));
}

namespace {
// The number of "ViewCamIndices" entries of `layout` (the curve editor's area has none).
int EntryCount(int layout) {
  // Layouts 0 to 3 thus have 1 + 2 + 2 + 4 = 9 entries, the size of the default list; counting the
  // curve editor's area would ask for a tenth.
  return layout == CScene::LayoutCurveboard ? 2 : viewlayout::ViewCount(layout);
}
}  // namespace

void CScene::AdaptViewCamIndices(int view, int cameraIndex, int layout) {
  if (layout == -1) layout = _layoutIndex;
  if (view < 0 || view >= EntryCount(layout)) return;
  const auto entry = static_cast<uint32_t>(viewlayout::ViewCamIndexOffset(layout) + view);
  if (entry >= _viewCamIndices.size()) return;
  // Opened only after both range checks, so a rejected call never touches the member.
  CArrayAccessor<int32_t> accessor(this, __ViewCamIndices);
  *accessor.GetElement(entry) = cameraIndex;
}

// The fallback 0 is also a valid camera index, so a caller cannot tell a missing view from one
// that shows camera 0.
int CScene::GetViewCamIndexFromLayoutAndView(int layout, int view) const {
  if (view < 0 || view >= EntryCount(layout)) return 0;
  const auto entry = static_cast<size_t>(viewlayout::ViewCamIndexOffset(layout) + view);
  return entry < _viewCamIndices.size() ? _viewCamIndices[entry] : 0;
}

void CScene::OnSize() {
  const CCustomControlGL* host = CCustomControlGL::GetMainFrame();
  if (!host) return;
  const QRect geometry = host->window()->geometry();
  OnSize(geometry.width(), geometry.height());
}

// Collects margins, cameras and current rectangles into fixed-size local arrays, lets
// ComputeLayoutRects work on them, then copies the rectangles back. Only the current layout is
// updated; the others keep their old rectangles until they become current and this runs again.
void CScene::OnSize(int width, int height) {
  std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex);
  if (!views) return;
  // Top, sides and centre are fixed for the life of the program; the bottom follows the timeline
  // and the inset of the small view the interface size table.
  static const viewlayout::Margins fixed = [] {
    viewlayout::Margins m;
    m.top = CRenderEngine::LayoutMarginTop;
    m.left = CRenderEngine::LayoutMarginLeft;
    m.right = CRenderEngine::LayoutMarginRight;
    m.center = CRenderEngine::LayoutMarginCenter;
    return m;
  }();
  viewlayout::Margins margins = fixed;
  margins.littleViewInset = CRenderEngine::LayoutLittleViewLeftMarginFromCenter;
  bool timeline = false;
  int stacks = 0;
  int visibleStacks = 0;
  const CCustomControlGL* host = CCustomControlGL::GetMainFrame();
  const CRenderControlRoot* root = host ? host->GetRoot() : nullptr;
  const int followedStacks = GetFollowedAnimationStackCount();
  // Both the open dialog and a followed animation are required. A count of 0 still counts as a
  // timeline, while -1 does not.
  if (root && root->GetChild(CLocalString(TextTimelineDialog)) && followedStacks >= 0) {
    timeline = true;
    stacks = followedStacks;
    if (const CTimelinePreferences* preferences = CTimelinePreferences::Find())
      visibleStacks = preferences->GetNbVisibleStacks();
  }
  margins.bottom =
      viewlayout::BottomMargin(CRenderEngine::LayoutMarginBottom, timeline, stacks, visibleStacks);

  viewlayout::ViewCamera cameras[viewlayout::MaxViews];
  QRectangle rects[viewlayout::MaxViews];
  const size_t count = std::min(views->size(), static_cast<size_t>(viewlayout::MaxViews));
  for (size_t v = 0; v < count; ++v) {
    // A view without a camera leaves its entry at the default values.
    if (const CCameraBase* camera = (*views)[v].m_camera) {
      cameras[v].ratio = camera->GetRatio();
      cameras[v].keepsRatio = camera->KeepsRatio();
    }
    // Seeded with the present rectangle, so one that ComputeLayoutRects does not write comes back
    // unchanged.
    rects[v] = (*views)[v].m_rect;
  }
  viewlayout::ComputeLayoutRects(_layoutIndex, width, height, margins, cameras, rects);
  for (size_t v = 0; v < count; ++v) (*views)[v].m_rect = rects[v];
}

bool CScene::CurveboardForced() const {
  return _layoutIndex == LayoutCurveboard && _interfaceContextIndex == 1;
}

bool CScene::CurveboardForbidden() const {
  return _layoutIndex == LayoutFourViews && _interfaceContextIndex == 1;
}

// Forced and forbidden need different layouts, so they never hold together. With the foreground
// flag set, layout 3 shows the curve editor in context 0 but not in context 1; layout 2 in context
// 1 shows it even with the flag cleared.
bool CScene::CurveboardToDisplay() const {
  return CurveboardForced() || (_curveboardForeground && !CurveboardForbidden());
}

bool CScene::IsCurveboardFullscreen() const {
  return _layoutIndex != LayoutCurveboard;
}

bool CScene::RetrieveCurveboardViewRectOrNot(QRectangle& rect, bool extend) const {
  if (_layoutIndex != LayoutCurveboard) return false;
  const std::vector<CPomeliaView>* views = GetLayoutViews(LayoutCurveboard);
  if (!views || views->size() < 3) return false;
  rect = (*views)[2].m_rect;
  // Changes only the caller's copy: a bottom of 800 becomes 10800 while the view's own rectangle
  // stays as it is.
  if (extend) rect.bottom += CurveboardExtension;
  return true;
}

bool CScene::RetrieveSmallViewRectOrNot(QRectangle& rect) const {
  if (_layoutIndex != LayoutTwoViews) return false;
  const std::vector<CPomeliaView>* views = GetLayoutViews(LayoutTwoViews);
  if (!views || views->size() < 2) return false;
  rect = (*views)[1].m_rect;
  return true;
}

bool CScene::GetViewRectOfCamera(const CCameraBase* camera, QRectangle& rect) const {
  const std::vector<CPomeliaView>* views = GetLayoutViews(_layoutIndex);
  // A null camera is refused here, as it would otherwise match a view that has no camera.
  if (!views || !camera) return false;
  for (const CPomeliaView& view : *views) {
    // When several views show the same camera, the lowest view number wins.
    if (view.m_camera != camera) continue;
    rect = view.m_rect;
    return true;
  }
  return false;
}
