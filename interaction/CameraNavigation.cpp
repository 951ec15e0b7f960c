/*
 * Turns the moves of a navigation drag and the steps of the wheel into changes of the focused
 * camera. A press stores the mode in the host input, and the first move after it settles whether
 * the orbit is inverted and whether a selection serves as pivot. Pan, zoom and tilt are passed to
 * the camera, while the orbit is worked out here along two routes: a free camera gets one small
 * step per move, and a camera that orbits about its target is turned anew from the press. The
 * second route reads the stored pointer, so SetPointer has to come before the move.
 */
#include "interaction/CameraNavigation.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/Looker.h"
#include "scene/CameraBase.h"
#include "scene/Object3D.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostInput.h"
#include "ui/dialogs/DialogManager.h"
#include "views/ActionTransformAxis.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace {

constexpr float kRadiansPerPixel = 0.005f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;
const glm::vec3 kWorldUp(0.f, 1.f, 0.f);
// The channels an orbit about a target writes: the camera moves and turns.
constexpr unsigned kMoveRotateChannels = 0x3F;

// Null while the preferences or their document do not exist; callers then treat the setting as
// off.
CGeneralPreferences* General() {
  CPreferences* preferences = CPreferences::GetOrNot();
  return preferences && preferences->GetDocument() ? preferences->GetPrefNode<CGeneralPreferences>()
                                                   : nullptr;
}

// Gram-Schmidt on the three axis columns; the position column is kept.
glm::mat4 Orthonormalize(const glm::mat4& m) {
  // The x axis keeps its direction, y loses its part along x, and z is rebuilt from both, so scale
  // and shear disappear and the result is right-handed. A zero-length x or y column gives NaN
  // here, which Orbit catches at its end.
  glm::vec3 x = glm::normalize(glm::vec3(m[0]));
  glm::vec3 y = glm::vec3(m[1]) - glm::dot(glm::vec3(m[1]), x) * x;
  y = glm::normalize(y);
  const glm::vec3 z = glm::cross(x, y);
  glm::mat4 r(1.f);
  r[0] = glm::vec4(x, 0.f);
  r[1] = glm::vec4(y, 0.f);
  r[2] = glm::vec4(z, 0.f);
  r[3] = m[3];
  return r;
}

}  // namespace

CScene* CCameraNavigation::CurrentScene() {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  CDataObject* scene = dialogs ? dialogs->GetCurrentScene() : nullptr;
  if (!scene) {
    CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
    scene = workspace ? workspace->GetCurrentSceneObject() : nullptr;
  }
  // The type is checked before the static cast, so a current object of another class counts as no
  // scene.
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

CCameraBase* CCameraNavigation::FocusedCamera() {
  CScene* scene = CurrentScene();
  return scene ? scene->GetFocusedCam() : nullptr;
}

bool CCameraNavigation::SelectionPivot(CScene& scene, glm::vec3& position) {
  CSelection* selection = CSelectionManager::Get(&scene)->GetLastSelection();
  CDataObject* object = selection ? selection->GetParent() : nullptr;
  CPomeliaView* view = scene.GetFocusedView();
  if (!object || !object->IsObject3D() || !view || !view->m_camera) return false;
  const glm::vec3 p(static_cast<CObject3D*>(object)->GetCurrentGTT().matrix[3]);
  // The view matrix is brought up to date before it is read, so the test below uses the camera's
  // present place.
  view->m_camera->UpdateViewMatrix();
  const glm::vec4 clip = view->m_projMatrix * view->m_camera->GetViewMatrix() * glm::vec4(p, 1.f);
  const float x = clip.x / clip.w, y = clip.y / clip.w;
  constexpr float kLimit = 1.00001f;
  // Written as a negated "inside" test so that NaN, as from 0/0, is refused too. The limit is
  // slightly above 1 to keep points on the view's border despite rounding.
  if (!(x >= -kLimit && x <= kLimit && y >= -kLimit && y <= kLimit)) return false;
  position = p;
  return true;
}

CCameraNavigation::ViewManipMode CCameraNavigation::GetMode() const {
  return ViewManipMode(_input._viewManipMode);
}

bool CCameraNavigation::IsManipulating() const {
  return _input._cameraManipulating;
}

void CCameraNavigation::Invalidate() {
  if (_host) _host->Invalidate();
}

void CCameraNavigation::OnMouseBtDown(ViewManipMode mode) {
  // A second button pressed during a drag must not change the mode of the running one.
  if (_input._viewManipMode != ManipNone) return;
  _input._viewManipMode = mode;
  // False until a move has been handled; CameraOnMouseMoved recognises the first move of the drag
  // by it.
  _input._cameraManipulating = false;
  Invalidate();
}

void CCameraNavigation::OnMouseBtUp() {
  _input._cameraManipulating = false;
  _input._viewManipMode = ManipNone;
  _input._curveboardDrag = false;
  Invalidate();
}

void CCameraNavigation::TestRotateAroundSelection() {
  _rotateAroundSelection = false;
  CGeneralPreferences* general = General();
  CScene* scene = CurrentScene();
  if (!general || !general->GetRotateAroundSelection() || !scene) return;
  glm::vec3 position;
  // Only the fact that a usable pivot exists is kept. The position is dropped, because
  // OnTargetRotation asks for it again at its own move.
  _rotateAroundSelection = SelectionPivot(*scene, position);
}

void CCameraNavigation::CameraOnMouseMoved(long dx, long dy) {
  const ViewManipMode mode = GetMode();
  if (mode == ManipNone) return;
  const bool first = !_input._cameraManipulating;
  if (first) TestRotateAroundSelection();
  CCameraBase* camera = FocusedCamera();
  switch (mode) {
    case ManipOrbit:
      // A camera that refuses to orbit still marks the drag as manipulating, as an applied move
      // does.
      if (!camera || camera->LocksOrbit()) {
        _input._cameraManipulating = true;
        Invalidate();
        return;
      }
      // A negative y component of the camera's up axis means it hangs upside down. This is read
      // only at the first move: tested at each one, the horizontal direction would flip in
      // mid-drag when the camera passes over the pole.
      if (first) _orbitInverted = camera->GetCurrentGTT().matrix[1][1] < 0.f;
      OnTargetRotation(_orbitInverted ? -dx : dx, dy);
      break;
    case ManipPan:
      if (camera) camera->OnPan(dx, dy, _rotateAroundSelection);
      break;
    case ManipZoom: {
      CGeneralPreferences* general = General();
      const long s = general && general->GetReverseRMBZoomView() ? -1 : 1;
      // Down and left count as positive: dx 3 and dy 10 give 7, or -7 with the reversed setting.
      if (camera) camera->OnZoom(s * (dy - dx), _rotateAroundSelection);
      break;
    }
    case ManipTilt:
      if (camera) camera->OnTilt(dy - dx);
      break;
    default:
      _input._cameraManipulating = true;
      return;
  }
  Invalidate();
  _input._cameraManipulating = true;
}

void CCameraNavigation::OnWheelZoom(long step) {
  // A wheel step has no first move to rely on, so the pivot test is made anew for each step.
  TestRotateAroundSelection();
  CCameraBase* camera = FocusedCamera();
  if (camera && camera->AllowsWheelZoom()) camera->OnZoom(step, _rotateAroundSelection);
}

glm::mat4 CCameraNavigation::Orbit(const glm::mat4& global, const glm::vec3& pivot, long dx, long dy) {
  // Both angles are wrapped into one turn: dy 100 gives 2π - 0.5, the same turn as -0.5. A single
  // step of about 315 to 942 pixels tips the camera past the vertical, and the yaw rate then
  // changes sign.
  float pitch = std::fmod(kTwoPi - kRadiansPerPixel * float(dy), kTwoPi);
  const float yawRate = (pitch > kPi / 2 && pitch < 3 * kPi / 2) ? -kRadiansPerPixel : kRadiansPerPixel;
  const float yaw = std::fmod(yawRate * float(dx) + kTwoPi, kTwoPi);
  const glm::vec3 xc(global[0]);
  const glm::vec3 yc(global[1]);
  const glm::vec3 zc(global[2]);
  // Pivot frame: z the world up, x the horizontal right axis, origin the pivot.
  glm::vec3 x;
  const glm::vec3 v = glm::cross(kWorldUp, zc);
  // For a unit z axis this is the squared sine of its angle to the vertical, so the limit lies
  // near 0.18 degrees. Closer than that the cross product is too short to give a direction, and
  // the camera's own x axis, flattened to the horizontal, takes its place.
  const bool vertical = glm::dot(v, v) < 0.00001f;
  if (vertical) {
    x = glm::normalize(glm::vec3(xc.x, 0.f, xc.z));
  } else {
    x = v / std::sqrt(glm::dot(v, v));
    // On an upside-down camera the cross product points against the camera's own right axis, so
    // the pitch is negated to match.
    if (glm::dot(yc, kWorldUp) < 0.f) pitch = -pitch;
  }
  glm::mat4 frame(1.f);
  frame[0] = glm::vec4(x, 0.f);
  frame[1] = glm::vec4(glm::cross(kWorldUp, x), 0.f);
  frame[2] = glm::vec4(kWorldUp, 0.f);
  frame[3] = glm::vec4(pivot, 1.f);
  // The camera is expressed in the pivot frame, turned there, and brought back by the same frame;
  // with zero angles the product gives the old matrix again.
  glm::mat4 local = glm::inverse(frame) * global;
  // Looking straight up, these two entries are already close to -1 for an unscaled camera; setting
  // them exactly removes the remaining tilt.
  if (vertical && zc.y < 0.f) {
    local[1][1] = -1.f;
    local[2][2] = -1.f;
  }
  const glm::mat4 rz = glm::rotate(glm::mat4(1.f), -yaw, glm::vec3(0.f, 0.f, 1.f));
  const glm::mat4 rx = glm::rotate(glm::mat4(1.f), pitch, glm::vec3(1.f, 0.f, 0.f));
  // Read from the right: the pitch about the horizontal axis acts first, then the yaw about the
  // vertical. For dx 100 and dy 0 this is a pure turn of -0.5 rad about the world up through the
  // pivot.
  glm::mat4 result = Orthonormalize(frame * rz * rx * local);
  // One NaN or infinite element spoils the whole sum of squares, so a single test covers all
  // sixteen.
  float sum = 0.f;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) sum += result[c][r] * result[c][r];
  if (std::isnan(std::sqrt(sum)) || std::isinf(sum)) result = glm::mat4(1.f);
  return result;
}

void CCameraNavigation::SetPointer(int pressX, int pressY, int x, int y, int width, int height) {
  _pressX = pressX;
  _pressY = pressY;
  _pointerX = x;
  _pointerY = y;
  _width = width;
  _height = height;
}

void CCameraNavigation::OnTargetRotation(long dx, long dy) {
  CCameraBase* camera = FocusedCamera();
  if (!camera) return;
  // This route ignores dx and dy and works from the positions given to SetPointer.
  if (camera->OrbitsAroundTarget(0.f)) {
    OrbitAboutCameraTarget(*camera);
    return;
  }
  const glm::mat4 global = camera->GetCurrentGTT().matrix;
  glm::vec3 pivot;
  CScene* scene = CurrentScene();
  // The pivot is looked up again, since the object may have left the view since the drag began;
  // the orbit then falls back to the camera's target point.
  if (_rotateAroundSelection && scene && SelectionPivot(*scene, pivot)) {
    // The pivot in the space of the camera's parent.
    CDataObject* parent = camera->GetParent();
    if (parent && parent->IsObject3D())
      pivot = glm::vec3(glm::inverse(static_cast<CObject3D*>(parent)->GetCurrentGTT().matrix) *
                        glm::vec4(pivot, 1.f));
  } else {
    // The camera looks along its negative z axis: at (0, 0, 10) with z (0, 0, 1) and a target
    // distance of 10, the pivot is the origin.
    pivot = glm::vec3(global[3]) - camera->GetTargetDistance() * glm::vec3(global[2]);
  }
  SetMemberValue(camera, CObject3D::__LTM, Orbit(global, pivot, dx, dy));
}

glm::mat4 CCameraNavigation::TargetOrbitRotation(const glm::mat4& global, long dx, long dy) {
  // About the world vertical, then about the camera's horizontal right axis.
  glm::vec3 right = glm::cross(kWorldUp, glm::vec3(global[2]));
  const float length = glm::length(right);
  // Looking straight up or down leaves no horizontal right axis to derive, so the camera's own x
  // axis is used.
  right = length > 1e-5f ? right / length : glm::normalize(glm::vec3(global[0]));
  return glm::rotate(glm::mat4(1.f), -kRadiansPerPixel * float(dx), kWorldUp) *
         glm::rotate(glm::mat4(1.f), -kRadiansPerPixel * float(dy), right);
}

void CCameraNavigation::OrbitAboutCameraTarget(CCameraBase& camera) {
  CController3D* target = camera.GetCameraTarget();
  // While the target drives the camera the orbit would be undone by the next solve.
  if (target && target->IsKindOf(CLooker::ClassReg()) && static_cast<CLooker*>(target)->OverrideInterpolate())
    return;
  // Each step is computed from the press: the previous step's change is taken back first, inside
  // the drag's undo step.
  CFileObject* document = camera.GetFileRoot();
  if (document) CUndoRedoManager::Get()->UndoCurrent(document);
  // Taken from the press and not from the last move: with the press at 100, pointer positions 160
  // and 170 give 60 and then 70, each applied to the state before the drag.
  const long dx = (_orbitInverted ? -1 : 1) * long(_pointerX - _pressX);
  const long dy = long(_pointerY - _pressY);
  if (dx != 0 || dy != 0) {
    // Has to be read after the undo above, or the previous step's turn would be counted twice.
    const glm::mat4 global = camera.GetCurrentGTT().matrix;
    const glm::vec3 position(global[3]);
    // Without a target (none was made, or it is gone) the camera turns about its own target point.
    const glm::vec3 pivot = target ? glm::vec3(target->GetCurrentGTT().matrix[3])
                                   : position - camera.GetTargetDistance() * glm::vec3(global[2]);
    // The transform core applies a world-oriented matrix about the camera's position: moved to the
    // target, turned, and moved back.
    const glm::mat4 about = glm::translate(glm::mat4(1.f), pivot - position) *
                            TargetOrbitRotation(global, dx, dy) *
                            glm::translate(glm::mat4(1.f), position - pivot);
    CActionTransformAxis transient;
    transient.TransformFromTransMat(CurrentScene(), CActionTransformBase::KindRotate,
                                    CActionTransformBase::OrientationWorld, 0, about, kMoveRotateChannels,
                                    &camera, nullptr, false, nullptr, true);
  }
  // Also needed when the pointer is back at the press: no turn is applied then, but the undo may
  // have moved the camera.
  if (document) CUndoRedoManager::Get()->NotifyMemberChanges(document);
  camera.InvalidateMatrices();
  Invalidate();
}
