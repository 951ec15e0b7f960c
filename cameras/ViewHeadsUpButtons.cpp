/*
 * Implements the two buttons laid over a view and the camera menu behind one of them. A static
 * table per button kind maps a (layout, view) slot to its button, which ForView creates on demand
 * and the destructor clears. Painting, picking and clicking all start from the slot's indices:
 * headsup::CurrentView turns them into the view being shown, and its rectangle and camera decide
 * where and what to draw. Menu rows are likewise resolved against a freshly gathered camera list,
 * and the choice is handed to a user action.
 */
#include "cameras/ViewHeadsUpButtons.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "cameras/ActionToggleTarget.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "rig/ActionToggleIKLock.h"
#include "rig/ControllerIK.h"
#include "rig/Looker.h"
#include "scene/CameraAnimated.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/host/CustomControlGL.h"
#include "views/ViewCameraActions.h"

#include <vector>

namespace {

// Layout slots: four layouts of at most four views.
constexpr int kLayouts = 4;
constexpr int kViews = 4;
// The tables only refer to the buttons. A destroyed button must empty its slot, or ForView would
// go on returning a dangling pointer.
CCameraTargetButton* s_targetButtons[kLayouts][kViews] = {};
CCameraViewButton* s_viewButtons[kLayouts][kViews] = {};

// Guards every access to the tables. A button constructed directly keeps the indices -1 and -1,
// which fail here, so its destructor touches no slot.
bool IsSlot(int layout, int view) {
  return layout >= 0 && layout < kLayouts && view >= 0 && view < kViews;
}

CScene* CurrentScene() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CDataObject* scene = workspace ? workspace->GetCurrentSceneObject() : nullptr;
  // The class check must come before the static cast, because the workspace hands out a plain
  // CDataObject.
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

CRenderControl* HostRoot() {
  CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  return host ? host->GetRoot() : nullptr;
}

// `rect` (window pixels) in the coordinates `control` paints in.
QRectangle InControl(const CRenderControl& control, const QRectangle& rect) {
  // Subtracts the control's absolute origin: for a control at (10, 20), a rectangle starting at
  // (110, 220) becomes one starting at (100, 200).
  const QRectangle origin = control.GetAbsClientRect();
  return controlpaint::Moved(rect, -origin.left, -origin.top);
}

// Draws `texture` over `rect` with the shader program `name` in `colour`, texture unit cleared after.
void DrawIcon(const char* name, const InterfaceTexture* texture, const QRectangle& rect,
              const RGBAi& colour) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QLatin1String(name)) : nullptr;
  // Without the program the rectangle is still drawn, with whatever shader state is current.
  if (program) program->Activate();
  engine->SetTexture(0, texture ? texture->textureId : 0);
  engine->SetColor(colour);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  if (program) program->Deactivate();
  engine->SetTexture(0, 0);
  // The colour is engine state shared with later drawing, so it is put back to the reset value as
  // the texture is.
  engine->SetColor(CRenderEngine::_colorReset);
}

// The animated cameras below `object`, depth first.
void CollectAnimatedCameras(CDataObject* object, std::vector<CCameraAnimated*>& cameras) {
  if (!object) return;
  // A camera is added before its descendants are visited. This order gives the menu rows their
  // numbers, so GetEntry and OnContextMenuClicked agree only because both use this walk.
  if (auto* camera = dynamic_cast<CCameraAnimated*>(object)) cameras.push_back(camera);
  for (CDataObject* child : object->GetChildren()) CollectAnimatedCameras(child, cameras);
}

// Gathers the list anew at each call, so no camera pointer outlives a change of scene or a
// deletion. A row number is meaningful only for an unchanged scene.
std::vector<CCameraAnimated*> CurrentAnimatedCameras() {
  std::vector<CCameraAnimated*> cameras;
  if (CScene* scene = CurrentScene()) CollectAnimatedCameras(scene->GetFileRoot(), cameras);
  return cameras;
}

}  // namespace

namespace headsup {

CPomeliaView* CurrentView(int layout, int view) {
  CScene* scene = CurrentScene();
  // Negative indices are refused here, before `view` is cast to an unsigned size below.
  if (!scene || layout < 0 || view < 0 || scene->GetLayoutIndex() != layout) return nullptr;
  // The third area of the layout with the curve editor shows the editor, not a camera.
  if (layout == 2 && view == 2) return nullptr;
  std::vector<CPomeliaView>* views = scene->GetLayoutViews(layout);
  if (!views || static_cast<size_t>(view) >= views->size()) return nullptr;
  // The pointer leads into the scene's vector and dies when that vector reallocates, so callers
  // fetch it again for each use instead of keeping it.
  return &(*views)[static_cast<size_t>(view)];
}

}  // namespace headsup

// Links the view to the shared buttons of its slot. Either pointer can be null, when the indices
// lie outside the table or no host is rendering.
void CPomeliaView::AttachHeadsUpButtons(int layout) {
  const int view = static_cast<int>(m_viewIndex);
  m_cameraTargetButton = CCameraTargetButton::ForView(layout, view);
  m_cameraViewButton = CCameraViewButton::ForView(layout, view);
}

// ---- Camera target button ----

CCameraTargetButton::CCameraTargetButton(CRenderControl* parent) : CRenderButton(parent, CLocalString(136)) {
  // The image is loaded at half of ResourcesScale; m_texture can stay null, which the layout and
  // both paint methods allow for.
  m_texture =
      controlpaint::LoadImage(QStringLiteral("View_Camera_Target.png"), CRenderEngine::ResourcesScale * 0.5f);
  controlpaint::SizeToImage(this, m_texture);
  ModifyStyle(StyleNotClipped, 0);
  BringToBack();
}

CCameraTargetButton::~CCameraTargetButton() {
  // The comparison with `this` keeps a button that was never entered in the table from clearing
  // another button's slot.
  if (IsSlot(m_layoutIndex, m_viewIndex) && s_targetButtons[m_layoutIndex][m_viewIndex] == this)
    s_targetButtons[m_layoutIndex][m_viewIndex] = nullptr;
}

CCameraTargetButton* CCameraTargetButton::ForView(int layout, int view) {
  if (!IsSlot(layout, view)) return nullptr;
  // A reference to the slot itself, so that assigning the new button below also stores it in the
  // table.
  CCameraTargetButton*& button = s_targetButtons[layout][view];
  if (!button) {
    CRenderControl* root = HostRoot();
    // The slot stays empty in this case, and a later call made while a host is rendering tries
    // again.
    if (!root) return nullptr;
    button = new CCameraTargetButton(root);
    // The constructor does not know the slot; until both indices are set, CurrentView finds no
    // view for the button.
    button->m_layoutIndex = layout;
    button->m_viewIndex = view;
  }
  return button;
}

CControllerIK* CCameraTargetButton::GetCameraTarget() {
  CPomeliaView* view = headsup::CurrentView(m_layoutIndex, m_viewIndex);
  if (!view || !view->m_camera) return nullptr;
  // A target of another kind becomes null here, which MustRender treats like having no target.
  return dynamic_cast<CControllerIK*>(view->m_camera->GetCameraTarget());
}

bool CCameraTargetButton::MustRender() {
  CControllerIK* target = GetCameraTarget();
  return target && CActionToggleIKLock::CanToggleLock(target);
}

bool CCameraTargetButton::ComputeRenderRect(QRectangle& rect) {
  rect = QRectangle();
  const CPomeliaView* view = headsup::CurrentView(m_layoutIndex, m_viewIndex);
  if (!view || view->m_rect.IsEmpty()) return false;
  // Without a texture the placeholder's size is used, so the button keeps a clickable area.
  const QSize missing = controlpaint::MissingImageSize(CRenderEngine::ResourcesScale);
  const int w = m_texture ? m_texture->width : missing.width();
  const int h = m_texture ? m_texture->height : missing.height();
  const int offset = CRenderEngine::CameraViewOffset;
  const QRectangle& r = view->m_rect;
  // Right and bottom are inclusive, hence the + 1 on the left and top. With r.right = 799, offset
  // 10 and w = 32, the icon spans 758 to 789, exactly 32 pixels.
  rect = QRectangle(r.right + 1 - offset - w, r.bottom + 1 - offset - h, r.right - offset, r.bottom - offset);
  return true;
}

void CCameraTargetButton::Paint() {
  if (!MustRender()) return;
  QRectangle rect;
  if (!ComputeRenderRect(rect)) return;
  rect = InControl(*this, rect);
  // White leaves the icon untinted when the target is not a CLooker.
  RGBAi colour{255, 255, 255, 255};
  if (const auto* looker = dynamic_cast<const CLooker*>(GetCameraTarget())) looker->GetColor(colour);
  // Forces an opaque icon whatever alpha GetColor delivered.
  colour.a = 255;
  if (!m_texture) {
    controlpaint::DrawMissingImage(rect);
    return;
  }
  // A dark backdrop of the icon's shape tells that a click will act.
  if (IsHover()) DrawIcon("DrawPick", m_texture, rect, RGBAi{50, 50, 50, 127});
  // Drawn after the hover backdrop so that the icon lies on top of it.
  controlpaint::DrawTextureTinted(m_texture, rect, colour);
}

// Repeats the tests and the rectangle of Paint, so the area that answers the mouse is the one that
// is visible. An icon that is not shown uses up no pick id.
void CCameraTargetButton::PaintPick(unsigned& pickId) {
  if (!MustRender()) return;
  QRectangle rect;
  if (!ComputeRenderRect(rect)) return;
  rect = InControl(*this, rect);
  if (m_texture)
    DrawIcon("DrawPick", m_texture, rect, GetPickColor_(pickId));
  else if (CRenderEngine* engine = CRenderEngine::GetOrNot())
    engine->DrawRect(rect, GetPickColor_(pickId));
  // Advanced only after drawing, since the colour above encodes the id before the increment.
  ++pickId;
}

void CCameraTargetButton::OnLButtonDown(unsigned /*flags*/, QPoint /*point*/, unsigned /*part*/) {
  // The target is looked up at the moment of the click, so a camera changed since the last paint
  // is taken into account.
  CUserActionManager::Get()->ExecuteAction(
      CActionToggleTarget::ActionInfo, CParamList(1, new CParameterDirect<CControllerIK*>(GetCameraTarget())),
      nullptr);
}

// ---- Camera view button ----

CCameraViewButton::CCameraViewButton(CRenderControl* parent) : CRenderButton(parent, CLocalString(137)) {
  ModifyStyle(StyleNotClipped, 0);
}

CCameraViewButton::~CCameraViewButton() {
  if (IsSlot(m_layoutIndex, m_viewIndex) && s_viewButtons[m_layoutIndex][m_viewIndex] == this)
    s_viewButtons[m_layoutIndex][m_viewIndex] = nullptr;
}

// Works as the target button's ForView does, on its own table.
CCameraViewButton* CCameraViewButton::ForView(int layout, int view) {
  if (!IsSlot(layout, view)) return nullptr;
  CCameraViewButton*& button = s_viewButtons[layout][view];
  if (!button) {
    CRenderControl* root = HostRoot();
    if (!root) return nullptr;
    button = new CCameraViewButton(root);
    button->m_layoutIndex = layout;
    button->m_viewIndex = view;
  }
  return button;
}

// Places the area from the length of the camera's name instead of measured text. It is 2 * picking
// + n character widths wide and 2 * picking + CameraViewButtonTextHeight high, both ends
// inclusive; a name of 4 characters thus adds 4 character widths.
bool CCameraViewButton::ComputeRenderRect(QRectangle& rect) {
  rect = QRectangle();
  const CPomeliaView* view = headsup::CurrentView(m_layoutIndex, m_viewIndex);
  if (!view || !view->m_camera || view->m_rect.IsEmpty()) return false;
  int x = 0;
  int y = 0;
  // The view's own offsets shift the whole area.
  view->ComputeOffsets(x, y);
  const int n = view->m_camera->GetName().GetName().size();
  const int offset = CRenderEngine::CameraViewOffset;
  const int picking = CRenderEngine::CameraViewButtonPickingOffset;
  const int height = CRenderEngine::CameraViewHeight;
  const QRectangle& r = view->m_rect;
  const int left = r.left + x + offset + CRenderEngine::CameraViewWidth;
  rect = QRectangle(left - picking, y + r.bottom - offset - picking - height + 1,
                    left + picking + CRenderEngine::CameraViewButtonOneCharacterWidth * n - 1,
                    y + picking + r.bottom + CRenderEngine::CameraViewButtonTextHeight - height - offset);
  return true;
}

int CCameraViewButton::CanPick(unsigned flags) {
  // Only bit 0 counts: flags of 2 give 1, flags of 3 give 0.
  return (flags & 0x1) == 0 ? 1 : 0;
}

void CCameraViewButton::Paint() {
  CPomeliaView* view = headsup::CurrentView(m_layoutIndex, m_viewIndex);
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!view || !engine) return;
  // The view paints in window pixels.
  const QRectangle origin = GetAbsClientRect();
  // Moves the origin back to the window's corner, because DrawCameraName does not use this
  // control's coordinates.
  engine->TranslateWorld(static_cast<float>(-origin.left), static_cast<float>(-origin.top), 0.f);
  view->DrawCameraName(IsHover());
  // Undoes the first translation exactly; otherwise everything drawn afterwards would be
  // displaced.
  engine->TranslateWorld(static_cast<float>(origin.left), static_cast<float>(origin.top), 0.f);
}

void CCameraViewButton::PaintPick(unsigned& pickId) {
  // With the heads-up display hidden, nothing is drawn and `pickId` stays as it is.
  if (GetHost() && !GetHost()->GetShowHUD()) return;
  QRectangle rect;
  // The result can be ignored because a failure leaves `rect` empty, and the next line tests for
  // that.
  ComputeRenderRect(rect);
  controlpaint::PaintPickRect(rect.IsEmpty() ? rect : InControl(*this, rect), pickId);
}

void CCameraViewButton::OnRButtonUp(unsigned /*flags*/, QPoint point, unsigned /*part*/) {
  // The host hands the point in its own pixels.
  OpenCameraMenu(point);
}

CContextMenu* CCameraViewButton::OpenCameraMenu(const QPoint& point) {
  if (!GetHost()) return nullptr;
  CContextMenu* menu = nullptr;
  // Without animated cameras the default ones are listed directly; otherwise the menu offers two
  // sub-menus, whose content comes from the callbacks below.
  if (CurrentAnimatedCameras().empty()) {
    // The additional element stays 0 and ends the list, as the explicit 0 does in the other
    // branch.
    unsigned entries[DefaultCameraCount + 1] = {};
    for (unsigned i = 0; i < DefaultCameraCount; ++i) entries[i] = CCameraBase::_sCameraNames[i];
    menu = new CContextMenu(new CContextMenuCallback<CCameraViewButton>(this), entries, 0, 0, 0, 0);
  } else {
    const unsigned entries[] = {EntryDefaultCameras | CContextMenu::FlagSubMenu,
                                EntryAnimatedCameras | CContextMenu::FlagSubMenu, 0};
    menu = new CContextMenu(new CContextMenuSubCallback<CCameraViewButton>(this), entries, 0, 0, 0, 0);
  }
  menu->Open(point, nullptr);
  return menu;
}

bool CCameraViewButton::SubMenuHasEntries(unsigned /*entry*/, unsigned id) {
  if (id == EntryDefaultCameras) return true;
  if (id == EntryAnimatedCameras) return !CurrentAnimatedCameras().empty();
  return false;
}

CContextMenu* CCameraViewButton::BuildSubMenu(unsigned /*entry*/, unsigned id) {
  // `id` becomes the new menu's own identifier and returns as `entry` in GetEntriesCount, GetEntry
  // and OnContextMenuClicked, which tell the two lists apart by it.
  return new CContextMenu(new CContextMenuEntriesCallback<CCameraViewButton>(this),
                          CContextMenu::DynamicEntries(), id, 0, 0, 0);
}

unsigned CCameraViewButton::GetEntriesCount(unsigned entry) {
  if (entry == EntryDefaultCameras) return DefaultCameraCount;
  if (entry == EntryAnimatedCameras) return static_cast<unsigned>(CurrentAnimatedCameras().size());
  return 0;
}

// Rows outside the list leave `text` unchanged.
void CCameraViewButton::GetEntry(unsigned entry, unsigned row, QString& text) {
  if (entry == EntryDefaultCameras && row < DefaultCameraCount) {
    text = CCameraBase::DefaultCameraName(static_cast<int>(row));
  } else if (entry == EntryAnimatedCameras) {
    const std::vector<CCameraAnimated*> cameras = CurrentAnimatedCameras();
    if (row < cameras.size()) text = cameras[row]->GetName().GetName();
  }
}

void CCameraViewButton::OnContextMenuClicked(unsigned entry, unsigned /*index*/, unsigned row,
                                             void* /*userData*/) {
  if (entry == 0) Invalidate();
  // A row of all one bits means that no row was chosen. The index test must precede the cast
  // below, which would turn -1 into a huge view number.
  if (row == 0xFFFFFFFFu || m_viewIndex < 0) return;
  const unsigned view = static_cast<unsigned>(m_viewIndex);
  if (entry == EntryAnimatedCameras) {
    const std::vector<CCameraAnimated*> cameras = CurrentAnimatedCameras();
    // The list is gathered again after the click and may be shorter than the one displayed, so the
    // row is checked before it is used.
    if (row >= cameras.size()) return;
    CUserActionManager::Get()->ExecuteAction(
        CActionSetAnimatedCameraFromButtonView::ActionInfo,
        CParamList(2, new CParameterDirect<CCameraBase*>(cameras[row]), new CParameterDirect<unsigned>(view)),
        nullptr);
  } else if (entry == EntryDefaultCameras) {
    // In this sub-menu the row already is the index of the default camera.
    CActionSetCameraFromButtonView::StaticExecute(CParamList(), static_cast<int>(row), view);
  } else if (entry == 0) {
    // The flat menu reports the chosen name's text identifier.
    int index = 0;
    // Translates the identifier back to its position: if `row` equals _sCameraNames[2], `index`
    // becomes 2.
    for (unsigned i = 0; i < DefaultCameraCount; ++i)
      if (CCameraBase::_sCameraNames[i] == row) index = static_cast<int>(i);
    CActionSetCameraFromButtonView::StaticExecute(CParamList(), index, view);
  }
}
