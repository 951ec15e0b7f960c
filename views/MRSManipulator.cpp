/*
 * Turns mouse presses, moves and releases on a 3D gizmo into move, rotate and scale commands on
 * the selection. A press freezes a reference frame, a grab point and a drag line or plane. Each
 * later move casts a ray through the pointer, measures it against that frozen geometry and sends
 * the resulting value to the user action manager. A release closes the mouse action and clears the
 * drag state. The rotate ball has its own start and move steps, which share their data with the
 * ball action through static members, so its start has to come before its moves.
 */
#include "views/MRSManipulator.h"

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/SelectedObjects.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "render/RenderManager.h"
#include "scene/CameraBase.h"
#include "scene/CameraOrtho.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/ViewHitTest.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/HostInput.h"
#include "ui/host/CustomControlGL.h"
#include "views/ActionTransformAxis.h"
#include "views/ActionTransformBase.h"
#include "views/ActionTransformPlane.h"
#include "views/ActionTransformRotateBall.h"
#include "views/ManipulatorFrames.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>

POM_DATA_OBJECT_CLASS(CMRSManipulator, CObject3D, "MRSManipulator", 0xBD3, "");

namespace {

using namespace manipulatorframes;

// An axis within this angle of the view direction is refused as a handle: it is seen almost end
// on, where a small pointer move would mean a huge distance along it.
constexpr float kTenDegrees = 0.17453292f;
constexpr float kEightyDegrees = 1.3962635f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kHalfSqrt2 = 0.70710677f;

bool IsRotation(int mode) {
  return mode == CSpinnerDialog::ModeRotate || mode == CSpinnerDialog::ModeRotateKeepChildren;
}
bool IsScale(int mode) {
  return mode == CSpinnerDialog::ModeScale || mode == CSpinnerDialog::ModeScaleCompensated;
}

// A signed permutation matrix from the images of the x, y and z axes.
Mat4f Images(const Vec3f& x, const Vec3f& y, const Vec3f& z) {
  // glm matrices are stored by column, so column i is directly the image of axis i. The last
  // column leaves the translation at zero.
  Mat4f m(0.f);
  m[0] = Vec4f(x, 0.f);
  m[1] = Vec4f(y, 0.f);
  m[2] = Vec4f(z, 0.f);
  m[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  return m;
}

// Ring i's matrix for the camera side signs s (true positive): a rotation about axis i taking the
// quadrant (+j, +k) of the two other axes onto (sj, sk), then the mirror of axis i when si is
// negative. The rings are modelled for a camera on the positive side of every axis.
Mat4f RingMatrix(int i, const bool s[3]) {
  // The cyclic order keeps (i, j, k) right-handed: ring 1 gets j = 2 and k = 0. With another order
  // the two quarter turns below would turn the wrong way.
  const int j = (i + 1) % 3, k = (i + 2) % 3;
  Vec3f axes[3] = {Vec3f(1.f, 0.f, 0.f), Vec3f(0.f, 1.f, 0.f), Vec3f(0.f, 0.f, 1.f)};
  Vec3f image[3] = {axes[0], axes[1], axes[2]};
  // Both other axes are negative, so this is a half turn about axis i. When both are positive no
  // branch applies and the images stay the identity.
  if (!s[j] && !s[k]) {
    image[j] = -axes[j];
    image[k] = -axes[k];
  } else if (!s[j]) {
    // A quarter turn: j to k, k to -j.
    image[j] = axes[k];
    image[k] = -axes[j];
  } else if (!s[k]) {
    // The other quarter turn: j to -k, k to j.
    image[j] = -axes[k];
    image[k] = axes[j];
  }
  // This last step alone makes a matrix with determinant -1, so a ring seen from the negative side
  // of its own axis is mirrored, not just turned.
  if (!s[i]) image[i] = -axes[i];
  return Images(image[0], image[1], image[2]);
}

std::array<Mat4f, 24> BuildRingTable() {
  std::array<Mat4f, 24> table{};
  for (int o = 0; o < 8; ++o) {
    // Bit 4 of o means a negative x side, bit 2 a negative y and bit 1 a negative z, the same
    // numbering as Octant. Octant 5 gives {false, true, false}, and its three rings fill entries
    // 15 to 17.
    const bool s[3] = {(o & 4) == 0, (o & 2) == 0, (o & 1) == 0};
    for (int i = 0; i < 3; ++i) table[3 * o + i] = RingMatrix(i, s);
  }
  return table;
}

// The entries follow the numbering of Octant. Entry 1 sends x to -z, y to y and z to x, so the
// corner (1, 1, 1) lands on (1, 1, -1), the octant where just z is negative. Unlike the ring
// matrices, these contain no mirror.
std::array<Mat4f, 8> BuildBallTable() {
  const Vec3f x(1.f, 0.f, 0.f), y(0.f, 1.f, 0.f), z(0.f, 0.f, 1.f);
  // Proper rotations taking the octant (+, +, +) onto octant o.
  return {Images(x, y, z),  Images(-z, y, x),  Images(x, z, -y),  Images(x, -y, -z),
          Images(z, y, -x), Images(-x, y, -z), Images(-y, z, -x), Images(-x, -z, -y)};
}

// Null while the preferences do not exist, so callers test the result before using it.
CSpinnerPreferences* Spinner() {
  return CPreferences::GetOrNot() ? CSpinnerPreferences::Find() : nullptr;
}

// A mode outside the preference table, or missing preferences, reads as no option set.
uint32_t OptionFlags(int mode) {
  const CSpinnerPreferences* spinner = Spinner();
  if (!spinner || mode < 0 || mode >= CSpinnerPreferences::ModeCount) return 0;
  return spinner->GetOptionsArray()[static_cast<size_t>(mode)].Flags;
}

// The ray through a window point of `view` from its near to its far plane; with `bounds`, false
// outside the view's rectangle.
bool MouseRay(const CPomeliaView* view, const QPoint& point, bool bounds, Geo3D::Segment& ray) {
  if (!view || !view->m_camera || view->m_rect.IsEmpty()) return false;
  if (bounds && !viewhit::Contains(view->m_rect, point)) return false;
  const Mat4f inverse = glm::inverse(view->m_projMatrix * view->m_camera->GetViewMatrix());
  // The half pixel aims at the pixel's centre. In a view 100 pixels wide, column 50 gives 2 * 50.5
  // / 100 - 1 = 0.01. The y line is flipped because window rows grow downwards while clip space
  // grows upwards.
  const float x = 2.f * (float(point.x() - view->m_rect.left) + 0.5f) / float(view->m_rect.Width()) - 1.f;
  const float y = 1.f - 2.f * (float(point.y() - view->m_rect.top) + 0.5f) / float(view->m_rect.Height());
  Vec4f nearPoint = inverse * Vec4f(x, y, -1.f, 1.f);
  Vec4f farPoint = inverse * Vec4f(x, y, 1.f, 1.f);
  // A zero w is a point at infinity, which the division below could not bring back to world space.
  if (nearPoint.w == 0.f || farPoint.w == 0.f) return false;
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  ray.start = nearPoint;
  ray.end = farPoint;
  ray.length = glm::length(Vec3f(farPoint - nearPoint));
  // Written as a negated comparison so that a NaN length is rejected along with zero.
  if (!(ray.length > 0.f) || !std::isfinite(ray.length)) return false;
  ray.direction = Vec4f(Vec3f(farPoint - nearPoint) / ray.length, 0.f);
  return true;
}

// The end point keeps the given length while the direction is normalised. A zero vector gives a
// zero direction instead of NaN, as happens when the cross product of two parallel axes is passed
// in.
Geo3D::Segment LineFrom(const Vec4f& origin, const Vec4f& direction) {
  Geo3D::Segment line{};
  const Vec3f d(direction);
  const float length = glm::length(d);
  line.start = Vec4f(Vec3f(origin), 1.f);
  line.end = Vec4f(Vec3f(origin) + d, 1.f);
  line.length = length;
  line.direction = length > 0.f ? Vec4f(d / length, 0.f) : Vec4f(0.f);
  return line;
}

// The plane is stored as n · p = d, with d measured along the unit normal. The normal must not be
// zero, since it is normalised without a test.
Geo3D::Plane PlaneFrom(const Vec4f& normal, const Vec4f& origin) {
  const Vec3f n = glm::normalize(Vec3f(normal));
  return Geo3D::Plane{n.x, n.y, n.z, glm::dot(n, Vec3f(origin))};
}

// A selection is a child of the object it selects, so the object is the parent of the last
// selection. Null when nothing is selected or the object is not a 3D one.
CObject3D* LastSelected(CScene* scene) {
  CSelection* last = scene ? CSelectionManager::Get(scene)->GetLastSelection() : nullptr;
  CDataObject* object = last ? last->GetParent() : nullptr;
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

bool IsPlaying() {
  const CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  return host && host->GetPlayMode() != 0;
}

// Posts the warning of the joints whose animation a drag left unchanged; nothing when none is pending.
void ShowPendingNonUniformScaleWarning() {
  CActionTransformBase::DisplayMessageAboutAnimationNoRecomputedBecauseTheyHaveJointWithNonUniformScale();
}

// The long-click timer of the views reaches the current document's gizmo.
bool InstallLongClick() {
  // The gizmo is looked up at each call instead of being captured, so the hook holds no pointer
  // that a closed scene would leave dangling.
  GLHostHooks().handleLongClick = [] {
    CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
    CScene* current = workspace ? workspace->GetCurrentScene<CScene>() : nullptr;
    if (CMRSManipulator* manipulator = CMRSManipulator::GetOrNot(current)) manipulator->HandleLongClick();
  };
  return true;
}

// The variable exists for its initialiser, which installs the hook during static initialisation,
// before any view can run a timer.
[[maybe_unused]] const bool s_longClickInstalled = InstallLongClick();

}  // namespace

// Static, so all gizmos share one drag frame. It is written at the press and read by the moves,
// which relies on a single drag being in progress at a time.
Mat4f CMRSManipulator::_dragRefMatrix{1.f};
const std::array<Mat4f, 24> CMRSManipulator::_sXYZAxisRotationValuesForEachEighthOfSphere = BuildRingTable();
const std::array<Mat4f, 8> CMRSManipulator::_sRotateBallValuesForEachEighthOfSphere = BuildBallTable();

CMRSManipulator::CMRSManipulator() {
  SetName(CAtom("MRSManipulator"));
}

// The input host must not keep a destroyed object as the target of mouse events.
CMRSManipulator::~CMRSManipulator() {
  CHostInput::ReleaseCaptureObject(this);
}

CMRSManipulator* CMRSManipulator::GetOrNot(CScene* scene) {
  if (!scene) return nullptr;
  for (CDataObject* child : scene->GetChildren())
    if (child->IsKindOf(ClassReg())) return static_cast<CMRSManipulator*>(child);
  return nullptr;
}

// Setting the parent is what makes the new gizmo visible to GetOrNot, so a second call for the
// same scene returns the same object.
CMRSManipulator* CMRSManipulator::Get(CScene* scene) {
  if (!scene) return nullptr;
  if (CMRSManipulator* existing = GetOrNot(scene)) return existing;
  auto* manipulator = static_cast<CMRSManipulator*>(ClassReg()->CreateObject());
  manipulator->SetParent(scene);
  return manipulator;
}

CScene* CMRSManipulator::Scene() const {
  CDataObject* parent = GetParent();
  return parent && parent->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(parent) : nullptr;
}

void CMRSManipulator::Invalidate() const {
  if (CCustomControlGL* host = CCustomControlGL::GetRenderingHost()) host->Invalidate();
}

// The visible flag is removed from the clear mask: it can be set through this call but not
// cleared.
void CMRSManipulator::ModifyFlags(uint32_t set, uint32_t clear) {
  CObject3D::ModifyFlags(set, clear & ~uint32_t(FlagVisible));
}

// Just a press that is still waiting can become a long click. Once the ball has moved,
// MoveRotateBall has changed the state and a late timer has no effect.
void CMRSManipulator::HandleLongClick() {
  if (m_longClickState == LongClickWaiting) m_longClickState = LongClickReached;
}

// Any value above NoHandle is treated as NoHandle. The result tells whether the hovered handle
// changed. The spinner hover is dropped even when no handle was hovered before.
bool CMRSManipulator::SetHoveredHandle(unsigned handle) {
  const auto value = static_cast<unsigned char>(handle > NoHandle ? NoHandle : handle);
  if (value == NoHandle) m_spinnerHover = false;
  if (value == m_hoveredHandle) return false;
  m_hoveredHandle = value;
  return true;
}

bool CMRSManipulator::ManipIsAllowed() const {
  CScene* scene = Scene();
  CObject3D* last = LastSelected(scene);
  if (!last || last->ForbidMRSManipulatorWhenLastSelected()) return false;
  if (IsPlaying()) return false;
  CUserActionManager* actions = CUserActionManager::GetOrNot();
  CInteractiveUserAction* tool = actions ? actions->GetActiveTool() : nullptr;
  // A tool that refuses the gizmo does not remove it while one of its handles is hovered or
  // dragged, so a drag in progress is not cut off.
  return !tool || tool->AllowMRSManipulator() || m_hoveredHandle != NoHandle || m_activeHandle != NoHandle;
}

// The result is indexed by handle: four entries for rotation, x, y, z and uniform for scale, and
// x, y, z, yz, xz, xy for move. Rotation ignores the view angle, because a ring seen edge on can
// still be dragged along its tangent.
std::vector<bool> CMRSManipulator::ComputeAllowedAxes(const Mat4f& refMatrix, const Vec4f& viewDirection,
                                                      int mode, const std::array<bool, 4>& canTransform) {
  std::vector<bool> allowed;
  if (IsRotation(mode)) {
    allowed.assign(canTransform.begin(), canTransform.end());
    return allowed;
  }
  float angles[3] = {0.f, 0.f, 0.f};
  for (int i = 0; i < 3; ++i) {
    const Vec3f axis(refMatrix[i]);
    const float length = glm::length(axis);
    // The column is normalised first because the reference frame may carry a scale. A collapsed
    // axis passes a zero vector.
    angles[i] = Geo3D::GetRawAngle(length > 0.f ? Vec4f(axis / length, 0.f) : Vec4f(0.f), viewDirection);
    allowed.push_back(angles[i] > kTenDegrees && canTransform[static_cast<size_t>(i)]);
  }
  if (IsScale(mode)) {
    allowed.push_back(true);
  } else {
    const bool x = allowed[0], y = allowed[1], z = allowed[2];
    // The plane yz has x as its normal. When x stands at 80 degrees or more from the view
    // direction, the plane is seen nearly edge on and is refused. It also needs both of its own
    // axes to be allowed.
    allowed.push_back(y && z && angles[0] < kEightyDegrees);
    allowed.push_back(x && z && angles[1] < kEightyDegrees);
    allowed.push_back(x && y && angles[2] < kEightyDegrees);
  }
  return allowed;
}

void CMRSManipulator::CheckAnglesAllowedAxes(const Mat4f& refMatrix, int mode) {
  CScene* scene = Scene();
  Vec4f viewDirection(0.f, 0.f, 1.f, 0.f);
  if (CCameraBase* camera = scene ? scene->GetRenderCamera() : nullptr) {
    // The third column of the inverse view matrix is the camera's z axis in world space. Without a
    // camera the world z axis stands in for it.
    const Vec3f z(glm::inverse(camera->GetViewMatrix())[2]);
    if (glm::length(z) > 0.f) viewDirection = Vec4f(glm::normalize(z), 0.f);
  }
  std::array<bool, 4> canTransform{};
  for (int i = 0; i < 4; ++i)
    canTransform[static_cast<size_t>(i)] =
        CSpinnerDialog::CanTransform(scene, i, IsRotation(mode) ? -1 : 0) != 0;
  m_allowedAxes = ComputeAllowedAxes(refMatrix, viewDirection, mode, canTransform);
}

// Rounds to the nearest multiple, halves going away from zero. With step 5, 7.4 gives a ratio of
// 1.48 and snaps to 5, while -7.5 gives -1.5 and snaps to -10. A zero step means no snapping.
float CMRSManipulator::SnapToStep(float value, float step) {
  if (step == 0.f) return value;
  const float ratio = value / step;
  return std::trunc(ratio >= 0.f ? ratio + 0.5f : ratio - 0.5f) * step;
}

float CMRSManipulator::UniformScaleTerm(const QPoint& press, const QPoint& point, int viewWidth,
                                        int viewHeight, const Vec4f& direction, float worldScale) {
  const float w = viewWidth > 0 ? float(viewWidth) : 1.f;
  const float h = viewHeight > 0 ? float(viewHeight) : 1.f;
  // The move is taken as a fraction of the view size, so the feel does not depend on the window.
  // With direction (0.707, -0.707), right and up both grow the value: 100 pixels right in a view
  // 1000 wide give 0.1 * 0.707 * 20 = 1.41 times the world scale.
  return (float(point.x() - press.x()) / w * direction.x + float(point.y() - press.y()) / h * direction.y) *
         worldScale * 20.f;
}

// A camera on the negative side of x and z gives 4 + 0 + 1 = 5, the index of both static tables.
int CMRSManipulator::Octant(const bool cameraSide[3]) {
  return 4 * (cameraSide[0] ? 0 : 1) + 2 * (cameraSide[1] ? 0 : 1) + (cameraSide[2] ? 0 : 1);
}

bool CMRSManipulator::ManipIsUnhandled(unsigned char kind, const QPoint& /*point*/,
                                       unsigned /*handle*/) const {
  return kind == DragPlane && IsRotation(CSpinnerDialog::GetMRSMode());
}

// Undoes what a press may have set so far, and returns false so that a failing step can simply
// return its result.
bool CMRSManipulator::FailPress() {
  CHostInput::ReleaseCaptureObject(this);
  m_activeHandle = NoHandle;
  m_dragKind = DragNone;
  return false;
}

// Prepares the drag without opening a mouse action. The button handlers do that after it succeeds,
// so a failed press leaves no action open.
bool CMRSManipulator::OnManipDown(unsigned char kind, const QPoint& point, unsigned handle) {
  const int mode = CSpinnerDialog::GetMRSMode();
  if (ManipIsUnhandled(kind, point, handle)) return false;
  // Capture is taken before the checks, so every failure from here on has to go through FailPress
  // to give it back.
  CHostInput::SetCaptureObject(this);
  CScene* scene = Scene();
  if (!scene || !CSelectionManager::Get(scene)->GetLastSelection()) return FailPress();
  // The uniform scale handle follows the pointer's path on screen, so it uses no axis of the
  // frame.
  m_useFrameAxis = !(handle == 3 && IsScale(mode));
  m_pressPoint = point;
  m_edgeOnRing = false;
  CPomeliaView* view = scene->GetFocusedView();
  Geo3D::Segment ray{};
  if (!MouseRay(view, point, true, ray)) return FailPress();

  const uint32_t flags = OptionFlags(mode);
  const bool screen =
      (flags & SpinnerModeOptions::FlagScreen) != 0 && !(flags & SpinnerModeOptions::FlagWorld);
  Mat4f facing(1.f), inverseViewProjection(1.f), handleFrame(1.f);
  float handleScale = 0.f;
  // The first call gives the drag frame and its world scale for handle 0. The second, made for the
  // pressed handle, supplies the inverse view projection that the screen frame below needs.
  if (!GetRefMatrix(scene, _dragRefMatrix, flags, m_worldScale, WorkingViewFocused, facing, nullptr, nullptr,
                    nullptr, nullptr, 0) ||
      !GetRefMatrix(scene, handleFrame, flags, handleScale, WorkingViewFocused, facing, nullptr,
                    &inverseViewProjection, nullptr, nullptr, handle))
    return FailPress();
  m_activeHandle = static_cast<unsigned char>(handle);
  m_dragMoveCount = 0;

  // These handles work in the plane of the screen: the outer ring, any handle under the screen
  // option, and the central move handle.
  if ((IsRotation(mode) && handle == 3) || screen || (mode == CSpinnerDialog::ModeMove && handle == 6))
    _dragRefMatrix = ComputeScreenSpaceFrame(_dragRefMatrix, inverseViewProjection);
  const Vec4f origin = _dragRefMatrix[3];

  if (kind == DragPlane) {
    // A plane drag starts from the gizmo centre wherever the handle was grabbed.
    const Vec4f clip = view->m_projMatrix * view->m_camera->GetViewMatrix() * Vec4f(Vec3f(origin), 1.f);
    if (clip.w == 0.f) return FailPress();
    const QRectangle& r = view->m_rect;
    const int px = int(float(r.left) + (clip.x / clip.w + 1.f) * float(r.right - r.left + 1) * 0.5f);
    const int py = int(float(r.top) - (clip.y / clip.w - 1.f) * float(r.bottom - r.top + 1) * 0.5f);
    // The offset is added to each later pointer position, so the object does not jump to the
    // pointer. With the centre at (100, 100) and a press at (110, 95), the offset is (-10, 5), and
    // a pointer at (120, 95) is read as (110, 100), ten pixels right of the centre.
    m_planeGrabOffset = QPoint(px, py) - point;
    if (!MouseRay(view, point + m_planeGrabOffset, false, ray)) return FailPress();
  } else {
    m_planeGrabOffset = QPoint();
  }

  // The modulo serves axes and planes alike: handles 0 to 2 pick their own axis, and the move
  // planes 3, 4 and 5 (yz, xz, xy) pick x, y and z, which are their normals.
  Vec4f direction = _dragRefMatrix[static_cast<int>(handle % 3)];
  if ((mode == CSpinnerDialog::ModeMove && handle == 6) || (IsRotation(mode) && handle == 3) ||
      (handle == 3 && screen))
    direction = _dragRefMatrix[2];
  if (!m_useFrameAxis) direction = Vec4f(kHalfSqrt2, -kHalfSqrt2, 0.f, 0.f);

  if (kind == DragRotateBall) {
    if (!InitRotateBall(point)) return FailPress();
  } else if (kind == DragAxis && !IsRotation(mode)) {
    // Depth along the view cannot be read from a ray, so the press is kept in window pixels and
    // the moves work on pixel differences.
    if (handle == 2 && screen) {
      m_grabPoint = Vec4f(float(point.x()), float(point.y()), 0.f, 0.f);
    } else {
      m_dragLine = LineFrom(origin, direction);
      if (!m_useFrameAxis) {
        // The uniform scale follows the screen, not a line.
        m_grabPoint = origin;
      } else if (!m_dragLine.GetNearestPoint(ray, m_grabPoint)) {
        return FailPress();
      }
    }
  } else {
    // For a ring, the direction is its axis, so the plane is the one the ring lies in.
    m_dragPlane = PlaneFrom(direction, origin);
    m_dragLine = LineFrom(origin, direction);
    if ((handle == 0 || handle == 1) && screen) {
      m_grabPoint = Vec4f(float(point.x()), float(point.y()), 0.f, 0.f);
    } else if (!m_dragPlane.IntersectRay(ray, m_grabPoint)) {
      if (kind == DragPlane) return FailPress();
      // The ring is seen edge on: it is dragged along its tangent line on screen.
      m_edgeOnRing = true;
      // The cross product is perpendicular to both the ring's axis and the camera's z axis, so the
      // line lies in the ring's plane and across the screen.
      const Vec3f axis(_dragRefMatrix[static_cast<int>(handle % 3)]);
      const Vec3f cameraZ(view->m_camera->GetCurrentGTT().matrix[2]);
      m_dragLine = LineFrom(origin, Vec4f(glm::cross(axis, cameraZ), 0.f));
      if (!m_dragLine.GetNearestPoint(ray, m_grabPoint)) return FailPress();
      // The drag turns one radian per 100 pixels along the line: the scale is the view's height in
      // pixels over the world height it shows at the gizmo, over 100. An orthographic camera shows
      // "CentimetersInHeight" at every depth; a perspective one 2 · d · tan(fov / 2) at the
      // gizmo's depth d, tan(fov / 2) being 1 over the projection's second diagonal element.
      const CRenderManager* manager = CRenderManager::GetOrNot();
      const float height = manager ? float(manager->_viewport.height) : float(view->m_rect.Height());
      float worldHeight = 0.f;
      if (const auto* ortho = dynamic_cast<const CCameraOrtho*>(view->m_camera)) {
        worldHeight = ortho->GetCentimetersInHeight();
      } else if (view->m_camera->IsPerspective() && view->m_projMatrix[1][1] != 0.f) {
        const float depth = -(view->m_camera->GetViewMatrix() * Vec4f(Vec3f(origin), 1.f)).z;
        worldHeight = 2.f * depth / view->m_projMatrix[1][1];
      }
      // With 800 pixels showing 400 units, the scale is 800 / 400 / 100 = 0.02 radian per unit, so
      // 50 units, which cover 100 pixels, turn one radian. If no height can be computed, the scale
      // of the reference frame stays.
      if (worldHeight > 0.f && std::isfinite(worldHeight)) m_worldScale = height / worldHeight / 100.f;
    }
  }
  // Set last, because OnMouseMove takes a valid kind as proof that the grab data is complete.
  m_dragKind = kind;
  return true;
}

bool CMRSManipulator::OnLButtonDown(unsigned /*flags*/, const QPoint& point, unsigned element) {
  const int mode = CSpinnerDialog::GetMRSMode();
  // The rotate ball belongs to the middle button.
  if (IsRotation(mode) && element >= 4) return false;
  // Plane drags exist just in move mode, for handles 3 and up. In scale mode handle 3 is the
  // uniform scale, which runs as an axis drag.
  const unsigned char kind = element < 3 || mode != CSpinnerDialog::ModeMove ? DragAxis : DragPlane;
  if (!OnManipDown(kind, point, element)) return false;
  const CUserActionInfoBase& command =
      kind == DragAxis ? static_cast<const CUserActionInfoBase&>(CActionTransformAxis::ActionInfo)
                       : CActionTransformPlane::ActionInfo;
  CUserActionManager::Get()->BeginMouseAction(command);
  CScene* scene = Scene();
  const std::vector<CDataObject*> selected = SelectedObjectsOf(scene);
  if (!selected.empty()) {
    CDataObject* last = selected.back();
    CPomeliaView::SetCurrentlyManipulatedObject(last->IsObject3D() ? static_cast<CObject3D*>(last) : nullptr);
    for (CDataObject* object : selected)
      object->InitParametersForOrientationPreservationInAnimationModeForFabrikSolve();
  }
  return true;
}

bool CMRSManipulator::OnLButtonUp(unsigned /*flags*/, const QPoint& /*point*/, unsigned /*element*/) {
  ShowPendingNonUniformScaleWarning();
  CPomeliaView::SetCurrentlyManipulatedObject(nullptr);
  for (CDataObject* object : SelectedObjectsOf(Scene()))
    object->ClearParametersUsedForOrientationPreservationInAnimationModeForFabrikSolve();
  m_edgeOnRing = false;
  // The cleanup above runs even without a drag, but the release counts as handled just when one
  // was in progress.
  if (m_dragKind == DragNone) return false;
  OnLoseCapture();
  return true;
}

bool CMRSManipulator::OnMButtonDown(unsigned /*flags*/, const QPoint& point, unsigned element) {
  if (IsRotation(CSpinnerDialog::GetMRSMode())) {
    if (!OnManipDown(DragRotateBall, point, element)) return false;
    CUserActionManager::Get()->BeginMouseAction(CActionTransformRotateBallBlenderStyle::ActionInfo);
    // Must follow OnManipDown, whose ball setup has already marked the ball as in use. Waiting
    // lets the long-click timer act until the first move.
    m_longClickState = LongClickWaiting;
    Invalidate();
  }
  m_stillSinceMiddlePress = true;
  return true;
}

bool CMRSManipulator::OnMButtonUp(unsigned /*flags*/, const QPoint& /*point*/, unsigned /*element*/) {
  ShowPendingNonUniformScaleWarning();
  // Tested before OnLoseCapture, which clears the active handle.
  if (m_activeHandle == NoHandle) return false;
  m_longClickState = LongClickIdle;
  OnLoseCapture();
  // True if the mouse moved between press and release, false for a plain click.
  return !m_stillSinceMiddlePress;
}

// The common end of each drag. The action is closed just if one is open, as capture can also be
// lost when none was begun.
void CMRSManipulator::OnLoseCapture() {
  m_dragKind = DragNone;
  m_activeHandle = NoHandle;
  CHostInput::ReleaseCaptureObject(this);
  if (CUserActionManager* actions = CUserActionManager::GetOrNot())
    if (actions->IsMouseActionOpen()) actions->EndMouseAction();
  CSpinnerDialog::_snappingToAxis = 0;
  Invalidate();
}

// Values are measured from the press, not from the previous move, so rounding does not build up
// and snapping applies to the whole distance. Without a drag, the call just notes the movement and
// asks for a redraw.
bool CMRSManipulator::OnMouseMove(unsigned /*flags*/, const QPoint& eventPoint, unsigned /*element*/) {
  CScene* scene = Scene();
  const CSpinnerPreferences* spinner = Spinner();
  if (scene && spinner && m_dragKind >= DragAxis && m_dragKind <= DragRotateBall) {
    const int mode = CSpinnerDialog::GetMRSMode();
    unsigned orientation = spinner->GetOrientation(mode);
    const bool screen = orientation == CSpinnerPreferences::OrientationScreen;
    const bool discrete = mode == CSpinnerDialog::ModeMove ? spinner->GetMoveDiscrete()
                          : IsRotation(mode)               ? spinner->GetRotateDiscrete()
                                                           : spinner->GetScaleDiscrete();
    const unsigned char actionFlags = spinner->GetTransformFlags();
    const QPoint point = eventPoint + m_planeGrabOffset;
    CPomeliaView* view = scene->GetFocusedView();
    Geo3D::Segment ray{};
    // The bounds are not checked here, so a drag goes on when the pointer leaves the view.
    if (!MouseRay(view, point, false, ray)) return false;
    const Vec4f origin = _dragRefMatrix[3];

    if (m_dragKind == DragRotateBall) {
      MoveRotateBall(scene, mode, actionFlags & 1, discrete, point, true);
      m_stillSinceMiddlePress = false;
      Invalidate();
      return true;
    }
    if (m_dragKind == DragPlane) {
      Vec4f hit(0.f);
      if (!m_dragPlane.IntersectRay(ray, hit)) return false;
      const Vec3f delta(hit - m_grabPoint);
      const QRectangle& r = view->m_rect;
      // The uniform term of a screen-diagonal drag, with a world scale of 1.
      const float w = UniformScaleTerm(m_pressPoint, eventPoint, r.right - r.left + 1, r.bottom - r.top + 1,
                                       m_dragLine.direction, 1.f);
      Vec4f components(0.f);
      for (int i = 0; i < 3; ++i) {
        // The displacement is split along the three frame axes. It lies in the drag plane, so the
        // component along the normal is about zero.
        const float along = glm::dot(delta, Vec3f(_dragRefMatrix[i]));
        if (mode == CSpinnerDialog::ModeMove) {
          components[i] = spinner->GetMoveDiscrete() ? SnapToStep(along, spinner->GetMoveStep()) : along;
        } else {
          const float factor =
              (m_useFrameAxis ? (m_worldScale != 0.f ? along / m_worldScale : 0.f) : w) + 1.f;
          components[i] = spinner->GetScaleDiscrete() ? SnapToStep(factor, spinner->GetScaleStep()) : factor;
        }
      }
      ++m_dragMoveCount;
      CUserActionManager::Get()->ExecuteMouseAction(
          CParamList(
              5, new CParameterDirect<CScene*>(scene), new CParameterDirect<int>(mode),
              new CParameterDirect<unsigned>(m_activeHandle == 6 ? CSpinnerPreferences::OrientationScreen
                                                                 : orientation),
              new CParameterDirect<Vec4f>(components), new CParameterDirect<unsigned char>(actionFlags)),
          nullptr);
      m_stillSinceMiddlePress = false;
      Invalidate();
      return true;
    }

    const unsigned h = m_activeHandle;
    int axis = static_cast<int>(h);
    float value = 0.f;
    bool converted = false;
    if (IsRotation(mode)) {
      // The outer ring turns about the view axis. Outside screen orientation it is sent as axis 2
      // of the screen frame, while in screen orientation, where 2 already names a handle, it is
      // sent as axis 3.
      if (h == 3) {
        if (!screen) {
          orientation = CSpinnerPreferences::OrientationScreen;
          axis = 2;
        } else {
          axis = 3;
        }
      }
      if ((h == 0 || h == 1) && screen) {
        // Right and up both add: 10 pixels right and 10 up make 20 * 0.05 = 1 radian.
        value = (float(point.x()) - m_grabPoint.x - (float(point.y()) - m_grabPoint.y)) * 0.05f;
      } else if (!m_edgeOnRing) {
        Vec4f hit(0.f);
        if (!m_dragPlane.IntersectRay(ray, hit)) return false;
        const Vec3f u0 = glm::normalize(Vec3f(m_grabPoint - origin));
        const Vec3f u1 = glm::normalize(Vec3f(hit - origin));
        const Vec3f column(_dragRefMatrix[axis > 2 ? 2 : axis]);
        // The signed angle from the grab direction to the current one, between -pi and pi. From x
        // to y about z, the cross term is 1 and the dot term 0, which gives a quarter turn. A
        // point exactly on the centre normalises to NaN and is turned into 0 below.
        value = std::atan2(glm::dot(glm::cross(u0, u1), column), glm::dot(u0, u1));
        if (!std::isfinite(value)) value = 0.f;
      } else {
        Vec4f q(0.f);
        if (!m_dragLine.GetNearestPoint(ray, q)) return false;
        const Vec3f moved(q - m_grabPoint);
        const float d = glm::dot(moved, Vec3f(m_dragLine.direction)) * m_worldScale;
        const Vec3f cameraZ(view->m_camera->GetCurrentGTT().matrix[2]);
        // Equal to the move dotted with axis × cameraZ, the line's own direction, so the sign
        // tells which way along the tangent the pointer went.
        const float triple =
            glm::dot(Vec3f(_dragRefMatrix[static_cast<int>(h % 3)]), glm::cross(cameraZ, moved));
        value = std::fabs(d) * (triple < 0.f ? -1.f : 1.f);
      }
    } else if (h == 2 && screen) {
      value = 2.f * (float(point.x()) - m_grabPoint.x - (float(point.y()) - m_grabPoint.y));
      axis = 2;
      // Marks a value taken straight from pixels, two units each. It skips the conversion to a
      // scale factor and the snapping.
      converted = true;
    } else {
      if (!m_useFrameAxis) {
        const QRectangle& r = view->m_rect;
        value = UniformScaleTerm(m_pressPoint, point, r.right - r.left + 1, r.bottom - r.top + 1,
                                 Vec4f(kHalfSqrt2, -kHalfSqrt2, 0.f, 0.f), m_worldScale);
      } else {
        Vec4f q(0.f);
        if (!m_dragLine.GetNearestPoint(ray, q)) return false;
        value = glm::dot(Vec3f(q - m_grabPoint), Vec3f(m_dragLine.direction));
      }
      // Turns a distance into a factor where 1 means unchanged: with a world scale of 50, a drag
      // of 25 gives 1.5. For the uniform handle this cancels the world scale that UniformScaleTerm
      // multiplied in.
      if (IsScale(mode) && m_worldScale != 0.f) value = value / m_worldScale + 1.f;
    }
    if (discrete && !converted) {
      // The rotate step is stored in degrees while the value is in radians, hence the conversion.
      // A step of 15 is about 0.262, so a turn of 0.3 snaps to 0.262.
      const float step = mode == CSpinnerDialog::ModeMove ? spinner->GetMoveStep()
                         : IsRotation(mode)               ? spinner->GetRotateStep() * kDegreesToRadians
                                                          : spinner->GetScaleStep();
      value = SnapToStep(value, step);
    }
    ++m_dragMoveCount;
    CUserActionManager::Get()->ExecuteMouseAction(
        CParamList(6, new CParameterDirect<CScene*>(scene), new CParameterDirect<int>(mode),
                   new CParameterDirect<unsigned>(orientation), new CParameterDirect<int>(axis),
                   new CParameterDirect<float>(value), new CParameterDirect<unsigned char>(actionFlags)),
        nullptr);
  }
  m_stillSinceMiddlePress = false;
  Invalidate();
  return true;
}

bool CMRSManipulator::InitRotateBall(const QPoint& pressPoint) {
  CScene* scene = Scene();
  if (!scene) return false;
  Mat4f facing(1.f);
  // The world flag makes the ball use the world frame whatever orientation is chosen, replacing
  // the frame that OnManipDown computed.
  if (!GetRefMatrix(scene, _dragRefMatrix, SpinnerModeOptions::FlagWorld, m_worldScale, WorkingViewFocused,
                    facing, nullptr, nullptr, nullptr, nullptr, 0))
    return false;
  // Kept for the whole drag, so later moves are cast through the view where the ball started even
  // if the focus changes.
  m_ballView = scene->GetFocusedView();
  if (!m_ballView || !m_ballView->m_camera) return false;
  // The press point is where the cursor stood at the press (the gizmo's and the Spinner's presses
  // alike): synthetic presses, which do not move the cursor, start the ball where they press.
  Geo3D::Segment ray{};
  if (!MouseRay(m_ballView, pressPoint, false, ray)) return false;
  const Mat4f cameraFrame = glm::inverse(m_ballView->m_camera->GetViewMatrix());
  const Vec4f depth = glm::normalize(cameraFrame[2]);
  m_ballRight = glm::normalize(cameraFrame[0]);
  m_ballUp = glm::normalize(cameraFrame[1]);
  // The plane passes through the gizmo centre and faces the camera. Start and current points both
  // lie on it, which makes them comparable.
  m_ballPlane = PlaneFrom(depth, _dragRefMatrix[3]);
  if (!m_ballPlane.IntersectRay(ray, m_grabPoint)) m_grabPoint = _dragRefMatrix[3];
  using Ball = CActionTransformRotateBallBlenderStyle;
  Ball::WorkingView = m_ballView;
  Ball::Depth = depth;
  Ball::Right = m_ballRight;
  Ball::Up = m_ballUp;
  // The sign of d is flipped because this vector holds the form ax + by + cz + d = 0, while the
  // plane stores n · p = d.
  Ball::GizmoPlane = Vec4f(m_ballPlane.a, m_ballPlane.b, m_ballPlane.c, -m_ballPlane.d);
  Ball::StartingPoint = m_grabPoint;
  Ball::ScaleFactor = m_worldScale;
  m_pressPoint = pressPoint;
  m_longClickState = LongClickBallInUse;
  return true;
}

bool CMRSManipulator::MoveRotateBall(CScene* scene, int mode, unsigned char pivotFlag, bool discrete,
                                     const QPoint& point, bool absolute) {
  // A relative point is an offset from the press: a press at (200, 150) and an offset of (10, -5)
  // give (210, 145). InitRotateBall must have run first, as it sets the press point, the view and
  // the plane used here.
  const QPoint at = absolute ? point : point + m_pressPoint;
  Geo3D::Segment ray{};
  if (!MouseRay(m_ballView, at, false, ray)) return false;
  m_longClickState = LongClickBallInUse;
  Vec4f hit(0.f);
  m_ballPlane.IntersectRay(ray, hit);
  using Ball = CActionTransformRotateBallBlenderStyle;
  CUserActionManager::Get()->ExecuteMouseAction(
      CParamList(10, new CParameterDirect<CScene*>(scene), new CParameterDirect<int>(mode),
                 new CParameterDirect<unsigned>(CSpinnerPreferences::OrientationWorld),
                 new CParameterDirect<unsigned char>(pivotFlag), new CParameterDirect<bool>(discrete),
                 new CParameterDirect<Vec4f>(hit), new CParameterDirect<Vec4f>(Ball::StartingPoint),
                 new CParameterDirect<Vec4f>(Ball::Right), new CParameterDirect<Vec4f>(Ball::Up),
                 new CParameterDirect<float>(Ball::ScaleFactor)),
      nullptr);
  return true;
}

// Resets the long-click state alone. The view, the plane and the shared ball values stay until the
// next InitRotateBall.
void CMRSManipulator::DropRotateBall() {
  m_longClickState = LongClickIdle;
}

// Can be called again without effect, since Get returns the scene's existing gizmo.
void CScene::MakeManipulator() {
  CMRSManipulator::Get(this);
}
