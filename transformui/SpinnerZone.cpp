// The Spinner zones' pictures, buttons and cursor, the conversion of a drag into an amount and the
// pole-vector zones' enabling. The press, the drag steps and the release, which work on the gizmo
// and the transform core, are defined with the rig controllers.
#include "transformui/SpinnerZone.h"

#include "animation/AnimStack.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "render/RenderEngine.h"
#include "scene/CameraBase.h"
#include "scene/Object3D.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostInput.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <cmath>

namespace {

// Radians per pixel of a rotate drag (pi / 200) and degrees to radians, as the transform core
// takes them.
constexpr float kRadiansPerPixel = 0.015707964f;
constexpr float kDegreesToRadians = 0.017453292f;

const CUserActionInfoBase* ActionNamed(const char* name) {
  const CAtom atom(name);
  return CUserActionManager::GetActionInfoBase(&atom);
}

// With one name the left and right buttons run the same command, as for both pole-vector zones
// below. The middle button carries the rotate ball whatever names are given.
CRenderSpinnerZone::Actions VariantActions(const char* leftAndRight, const char* right = nullptr) {
  CRenderSpinnerZone::Actions actions;
  actions.left = ActionNamed(leftAndRight);
  actions.right = ActionNamed(right ? right : leftAndRight);
  actions.middle = ActionNamed("TransformRotateBallBlenderStyle");
  return actions;
}

CRenderSpinnerZone::Actions ReverseFootActions() {
  CRenderSpinnerZone::Actions actions;
  actions.left = ActionNamed("TransformAxis");
  actions.right = ActionNamed("SpinnerReverseFoot");
  actions.middle = ActionNamed("TransformRotateBallBlenderStyle");
  return actions;
}

// The pole-vector zones have no detect picture: they pick through their main one.
CRenderSpinnerZone::Images WithoutDetect(CRenderSpinnerZone::Images images) {
  images.detect.clear();
  return images;
}

CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

}  // namespace

// The base button gets the picture names, while the zone's own Paint draws the textures loaded
// here. The cursor is kept as a pointer to the engine's static one, so a cursor loaded later is
// picked up without touching the zone.
CRenderSpinnerZone::CRenderSpinnerZone(CRenderControl* parent, const Images& images, int axis,
                                       const Actions& actions)
    : CRenderButtonBitmap(parent, CLocalString(ZoneText), images.main, images.active, images.focus,
                          images.detect),
      _images(images),
      _axis(axis),
      _actions(actions),
      _cursor(&CRenderEngine::_cursorSpinnerZoneArrows) {
  _normal = spinnerpaint::LoadPadImage(images.main);
  _leftPressImage = spinnerpaint::LoadPadImage(images.active);
  _rightPressImage = _leftPressImage;
  _activeImage = _leftPressImage;
  _focus = spinnerpaint::LoadPadImage(images.focus);
  _disabled = spinnerpaint::LoadPadImage(images.disabled);
  spinnerpaint::PlaceOnPad(this, _normal);
}

CRenderSpinnerZone::~CRenderSpinnerZone() = default;

// An empty name or a picture that does not load keeps the current right-press picture, at first
// the left one, so a failed load never replaces it with null.
void CRenderSpinnerZone::SetRightPressImage(const QString& name) {
  if (name.isEmpty()) return;
  if (InterfaceTexture* texture = spinnerpaint::LoadPadImage(name)) _rightPressImage = texture;
}

QCursor CRenderSpinnerZone::GetControlCursor() {
  // The engine's cursors are empty (not even an arrow) until it has loaded them.
  if (CRenderEngine::_cursorFilesRead.isEmpty()) return QCursor(Qt::ArrowCursor);
  return *_cursor;
}

// A zone takes one drag at a time: a left press during a middle or right drag is ignored.
void CRenderSpinnerZone::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  if (GetPressMask() != 0) return;
  CRenderButtonBitmap::OnLButtonDown(flags, point, part);
}

// Starts the rotate-ball drag when no other button holds the zone. Without preferences the mode
// counts as move, so nothing happens.
void CRenderSpinnerZone::OnMButtonDown(unsigned flags, QPoint point, unsigned part) {
  if (GetPressMask() != 0) return;
  const CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  const int mode = preferences ? preferences->GetMode() : CSpinnerDialog::ModeMove;
  // The rotate ball turns only in the rotate modes.
  if (mode != CSpinnerDialog::ModeRotate && mode != CSpinnerDialog::ModeRotateKeepChildren) return;
  _cursor = &CRenderEngine::_cursorSpinnerZoneRotateBall;
  OnSpecifiedButtonDown(flags, point, part, ClickMiddle);
  // If the press mask lacks the middle bit after the call, the press was not taken and the arrows
  // come back.
  if (!(GetPressMask() & (1u << ClickMiddle))) _cursor = &CRenderEngine::_cursorSpinnerZoneArrows;
  SetCursorMode();
}

void CRenderSpinnerZone::OnMButtonUp(unsigned flags, QPoint point, unsigned part) {
  // A middle drag ends whatever the mode became meanwhile, so the capture is never kept.
  if (!(GetPressMask() & (1u << ClickMiddle))) return;
  _cursor = &CRenderEngine::_cursorSpinnerZoneArrows;
  OnSpecifiedButtonUp(flags, point, part, ClickMiddle);
}

void CRenderSpinnerZone::PressRight(unsigned flags, QPoint point, unsigned part) {
  if (GetPressMask() != 0) return;
  OnSpecifiedButtonDown(flags, point, part, ClickRight);
}

void CRenderSpinnerZone::ReleaseRight(unsigned flags, QPoint point, unsigned part) {
  OnSpecifiedButtonUp(flags, point, part, ClickRight);
}

// Picks one picture in falling order: disabled, normal only, pressed, hover, normal. The active
// picture may then be laid over the result, but the first two cases return before that step.
void CRenderSpinnerZone::Paint() {
  const QRectangle rect = GetDrawRect();
  if (!_normal) {
    controlpaint::DrawMissingImage(rect);
    return;
  }
  if (IsDisabled()) {
    spinnerpaint::DrawImage(_disabled ? _disabled : _normal, rect);
    return;
  }
  if (ShouldShowNormalImageOnly()) {
    spinnerpaint::DrawImage(_normal, rect);
    return;
  }
  const InterfaceTexture* texture = _normal;
  if (GetPressMask() != 0 && _activeImage)
    texture = _activeImage;
  else if ((IsHover() || IsCursorHover()) && _focus)
    texture = _focus;
  spinnerpaint::DrawImage(texture, rect);
  if (ShouldOverlayActiveImage()) spinnerpaint::DrawImage(_activeImage ? _activeImage : _focus, rect);
}

CMouseCycle* CRenderSpinnerZone::HostMouseCycle() const {
  CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  if (!host || !GetHost() || host->GetControlHost() != GetHost()) return nullptr;
  return host->GetInput().GetMouseCycle();
}

// Sets the distance that one pixel of a move drag stands for. It stays at 0.5 without a focused
// view or a camera; the object is read only past that check and must then exist.
void CRenderSpinnerZone::ComputeMoveFactor(CScene* scene, CObject3D* object) {
  _moveFactor = 0.5f;
  CPomeliaView* view = scene ? scene->GetFocusedView() : nullptr;
  CCameraBase* camera = view ? view->m_camera : nullptr;
  // Dragging the camera that looks gives no measure of the screen.
  if (!camera || static_cast<CObject3D*>(camera) == object) return;
  camera->UpdateViewMatrix();
  const Mat4f viewProjection = view->m_projMatrix * camera->GetViewMatrix();
  const Vec4f position(Vec3f(object->GetCurrentGTT().matrix[3]), 1.f);
  const Vec4f right(Vec3f(camera->GetCurrentGTT().matrix[0]), 0.f);
  _moveFactor = MoveFactor(viewProjection, position, right);
}

// Projects the object's position and a point one camera-right step beside it; the factor is
// inverse to their horizontal distance. If they lie 0.1 apart in normalized device coordinates, it
// is 0.125 / 0.1 * 0.05 = 0.0625, and a 40-pixel drag gives 2.5. In a perspective view a farther
// object has a smaller distance and so a larger factor.
float CRenderSpinnerZone::MoveFactor(const Mat4f& viewProjection, const Vec4f& position,
                                     const Vec4f& cameraRight) {
  const Vec4f p = viewProjection * Vec4f(Vec3f(position), 1.f);
  const Vec4f q = viewProjection * Vec4f(Vec3f(position) + Vec3f(cameraRight), 1.f);
  // A w of 0 needs no test of its own: the factor then comes out as 0 or not a number, and the
  // check below turns both into 0.5.
  const float xP = p.x / p.w;
  const float xQ = q.x / q.w;
  const float factor = 0.125f / std::fabs(xP - xQ) * 0.05f;
  // An edge-on or degenerate projection (the same x for both points gives an infinite factor).
  if (!std::isfinite(factor) || (factor > -0.00001f && factor < 0.00001f)) return 0.5f;
  return factor;
}

float CRenderSpinnerZone::RoundToStep(float value, float step) {
  // A step of 0, which the preferences page allows, or less means no rounding.
  if (!(step > 0.f) || !std::isfinite(step)) return value;
  // Rounds to the nearest multiple, halves away from zero: trunc cuts toward zero, so one half is
  // first added on the value's own side. For -0.27 and a step of 0.1 the ratio -2.7 becomes -3.2,
  // is cut to -3 and gives -0.3.
  const float ratio = value / step;
  return std::trunc(ratio + (ratio < 0.f ? -0.5f : 0.5f)) * step;
}

// Turns the pixels of a drag into the amount for the mode: a distance, an angle in radians or a
// scale factor. Only the move uses moveFactor; modes not listed get the plain pixel count, never
// rounded.
float CRenderSpinnerZone::DragValue(int mode, int pixels, float moveFactor, bool discrete, float moveStep,
                                    float rotateStepDegrees, float scaleStep) {
  const float d = static_cast<float>(pixels);
  switch (mode) {
    case CSpinnerDialog::ModeMove: {
      const float value = d * moveFactor;
      return discrete ? RoundToStep(value, moveStep) : value;
    }
    case CSpinnerDialog::ModeRotate:
    case CSpinnerDialog::ModeRotateKeepChildren: {
      // One pixel is 0.9 degrees, so 100 pixels make a quarter turn. The step comes in degrees and
      // is converted before rounding: 52 pixels are 46.8 degrees, which a step of 15 turns into
      // 45.
      const float value = d * kRadiansPerPixel;
      return discrete ? RoundToStep(value, rotateStepDegrees * kDegreesToRadians) : value;
    }
    case CSpinnerDialog::ModeScale:
    case CSpinnerDialog::ModeScaleCompensated: {
      // Scaling starts from 1, the factor that changes nothing, and goes by one percent per pixel.
      // The step rounds the whole factor, not the change: 27 pixels give 1.27, which a step of 0.1
      // turns into 1.3.
      const float value = 1.f + d * 0.01f;
      return discrete ? RoundToStep(value, scaleStep) : value;
    }
    default:
      return d;
  }
}

// Every mode that is neither move nor one of the two rotate modes answers with the scale flag.
bool CRenderSpinnerZone::DiscreteOf(const CSpinnerPreferences& preferences, int mode) {
  if (mode == CSpinnerDialog::ModeMove) return preferences.GetMoveDiscrete();
  if (mode == CSpinnerDialog::ModeRotate || mode == CSpinnerDialog::ModeRotateKeepChildren)
    return preferences.GetRotateDiscrete();
  return preferences.GetScaleDiscrete();
}

CRenderSpinnerZoneReverseFoot::CRenderSpinnerZoneReverseFoot(CRenderControl* parent, const Images& images,
                                                             int axis, const QString& rightPressImage)
    : CRenderSpinnerZone(parent, images, axis, ReverseFootActions()) {
  // The base constructor has set the right picture to the left one, so the replacement has to
  // follow it.
  SetRightPressImage(rightPressImage);
}

void CRenderSpinnerZoneReverseFoot::OnRButtonDown(unsigned flags, QPoint point, unsigned part) {
  PressRight(flags, point, part);
}

void CRenderSpinnerZoneReverseFoot::OnRButtonUp(unsigned flags, QPoint point, unsigned part) {
  ReleaseRight(flags, point, part);
}

CRenderSpinnerZonePoleVector::CRenderSpinnerZonePoleVector(CRenderControl* parent, const Images& images,
                                                           const Actions& actions)
    : CRenderSpinnerZone(parent, WithoutDetect(images), 3, actions) {}

void CRenderSpinnerZonePoleVector::OnRButtonDown(unsigned flags, QPoint point, unsigned part) {
  PressRight(flags, point, part);
}

void CRenderSpinnerZonePoleVector::OnRButtonUp(unsigned flags, QPoint point, unsigned part) {
  ReleaseRight(flags, point, part);
}

// Enables the zone only when the last selected object can be changed at the current key. A hidden
// zone returns at once and keeps its old state until a refresh finds it visible.
void CRenderSpinnerZonePoleVector::OnRefresh() {
  if (!IsVisible()) return;
  CRenderButtonBitmap::OnRefresh();
  const CDialogManager* manager = CDialogManager::GetOrNot();
  auto* stack = manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
  CScene* scene = CurrentScene();
  bool enabled = false;
  if (stack && scene) {
    // A key of the layer other than the entry that closes its loop.
    const uint32_t key = stack->GetCurrentKeyIndex();
    const uint32_t entries = stack->GetTimeArraySize();
    CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
    CDataObject* object = last ? last->GetParent() : nullptr;
    // The test for entries > 0 comes first because the count is unsigned and 0 - 1 would wrap to
    // the largest value. With 10 entries the keys 0 to 8 pass and key 9, the closing one, does
    // not.
    if (entries > 0 && key < entries - 1 && object && object->IsObject3D()) {
      auto* object3D = static_cast<CObject3D*>(object);
      const int32_t index = object3D->GetControllerIndex();
      const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
      enabled = CSpinnerDialog::CanTransformObject(object3D, scene, 3, -1) != 0 && tracks && index >= 0 &&
                static_cast<size_t>(index) < tracks->size() && (*tracks)[static_cast<size_t>(index)];
    }
  }
  // Equal values mean that the window's state differs from the wanted one, so EnableWindow runs
  // only on a change.
  if (enabled == IsDisabled()) EnableWindow(enabled);
}

CRenderSpinnerZonePoleVectorIK::CRenderSpinnerZonePoleVectorIK(CRenderControl* parent, const Images& images)
    : CRenderSpinnerZonePoleVector(parent, images, VariantActions("SpinnerPoleVectorIK")) {}

// Differs from the IK zone only in the command that its left and right buttons run.
CRenderSpinnerZonePoleVectorRF::CRenderSpinnerZonePoleVectorRF(CRenderControl* parent, const Images& images)
    : CRenderSpinnerZonePoleVector(parent, images, VariantActions("SpinnerPoleVectorRF")) {}
