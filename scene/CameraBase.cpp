/*
 * Holds what the cameras share: display flags, target distance, a lazily computed identifier and
 * cached view and projection matrices, each with a reference twin. InvalidateMatrices marks the
 * caches stale, and the Update methods refill them through the virtual Compute methods that
 * derived cameras override. Setup refreshes the caches and sends the normal pair to the engine;
 * SetupRef sends the reference pair as it stands, so it relies on an earlier refresh. Small
 * helpers give derived cameras the zoom arithmetic, the focused view and the last selected object.
 */
#include "scene/CameraBase.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "ui/host/GLHostAccess.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

POM_DATA_OBJECT_CLASS(CCameraBase, CObject3D, "CameraBase", 0, "Camera");
POM_MEMBER(CCameraBase, CameraType, _cameraType, 0);
POM_MEMBER(CCameraBase, CameraId, _cameraId, 0x5D);
POM_MEMBER(CCameraBase, RenderMode, _renderMode, 0);
POM_MEMBER(CCameraBase, RenderFlags, _renderFlags, CMemberAtomBase::FlagNoUndo);
POM_MEMBER(CCameraBase, _matrix, _matrix, 0);
POM_MEMBER(CCameraBase, _targetDistance, _targetDistance, 0);

const unsigned CCameraBase::_sCameraNames[8] = {916, 914, 911, 918, 915, 921, 912, 917};

QString CCameraBase::DefaultCameraName(int index) {
  if (index < 0 || index >= 8) return QString();
  return QString(CLocalString(_sCameraNames[index]));
}

CCameraBase::CCameraBase() {
  SetMemberValue(this, __CameraType, 0);
  SetMemberValue(this, __RenderMode, uint8_t{0});
  SetMemberValue(this, __RenderFlags, static_cast<uint32_t>(DefaultRenderFlags));
  SetMemberValue(this, ___matrix, Mat4f(1.f));
  SetMemberValue(this, ___targetDistance, 700.f);
  // The identifier depends on the camera's place in a scene, so it is only marked stale here and
  // worked out by UpdateMemberValue when it is next needed.
  InvalidateMember(__CameraId);
}

CCameraBase::~CCameraBase() = default;

void CCameraBase::UpdateMemberValue(const CMemberAtomBase& member) {
  CObject3D::UpdateMemberValue(member);
  if (&member != &__CameraId) return;
  CScene* scene = scenedocument::SceneOf(this);
  if (!scene) return;
  int index = scene->GetCameraList().IndexOf(this);
  if (index < 0) {
    // Only a camera of the scene's own hierarchy joins its list; a private camera keeps its
    // identifier (a copy keeps the one of the camera it copies).
    if (!scene->IsAncestor(this)) return;
    // Asking for an identifier can therefore change the scene: a camera missing from the list is
    // appended at its end.
    index = static_cast<int>(scene->GetCameraList().GetCount());
    CRefArrayAccessor<CCameraBase> accessor(scene, CScene::__CameraList);
    accessor.Insert(static_cast<uint32_t>(index), this);
  }
  // Identifiers start one below the list position: the first camera gets -1, the second 0.
  _cameraId = index - 1;
}

void CCameraBase::OnMemberModified(const CAtom& name) {
  CObject3D::OnMemberModified(name);
  // Recomputed after a rename or a change of the whole object (a null name).
  if (name.IsNull() || name == CDataObject::__Name) InvalidateMember(__CameraId);
}

void CCameraBase::OnFileLoaded() {
  CObject3D::OnFileLoaded();
  const CFileObject* document = GetFileRoot();
  if (!document) return;
  auto olderThan = [document](short year, short package, short minor, short wip) {
    return document->VersionNumberIsStrictlyPreviousTo(year, package, minor, wip);
  };
  if (olderThan(19, 3, 3, 0)) {
    // The pivots took the grid's old bit, the hidden bones the pivots' old bit.
    uint32_t flags = _renderFlags;
    // The order matters because the pivots now use the grid's old bit: 0x4 has to be emptied into
    // RenderGrid before 0x2 moves to RenderPivots, or old pivots would end up as a grid.
    if (flags & 0x4) flags = (flags & ~0x4u) | RenderGrid;
    if (flags & 0x2) flags = (flags & ~0x2u) | RenderPivots;
    SetMemberValue(this, __RenderFlags, flags | RenderSkinning | RenderBlendshapeZones);
  }
  // Files handled by the block above pass here as well; setting the same bits again changes
  // nothing.
  if (olderThan(19, 3, 3, 8))
    SetMemberValue(this, __RenderFlags, _renderFlags | RenderSkinning | RenderBlendshapeZones);
  // Files this old carry the camera's placement in _matrix, so it is handed to the transform.
  if (olderThan(20, 1, 3, 7)) SetLTM(_matrix);
  if (olderThan(20, 3, 5, 1)) {
    uint32_t mode = 0;
    // Translates the single display mode into flag bits added to those already set. Mode 3 becomes
    // textured plus wireframe; a value without a case, such as 5, leaves the flags alone.
    switch (_renderMode) {
      case 0:
        mode = RenderTextured;
        break;
      case 1:
        mode = RenderUntextured;
        break;
      case 2:
        mode = RenderWireframe;
        break;
      case 3:
        mode = RenderTextured | RenderWireframe;
        break;
      case 4:
        mode = RenderUntextured | RenderWireframe;
        break;
      case 7:
        mode = RenderOldDisplayMode;
        break;
      default:
        break;
    }
    if (mode) SetMemberValue(this, __RenderFlags, _renderFlags | mode);
  }
}

// Finds the shortest rotation that takes world Z onto the camera's Z axis, so roll is ignored. For
// a camera Z of (1, 0, 0) the dot product is 0 and the cross product (0, 1, 0), which normalises
// to a quarter turn about Y.
void CCameraBase::GetReorientQuaternion(Quatf& out) {
  const Vec3f z(CurrentGlobalMatrix()[2]);
  const float length = glm::length(z);
  // Set before the checks, so that each early return leaves the identity.
  out = Quatf(1.f, 0.f, 0.f, 0.f);
  if (!(length > 0.f) || !std::isfinite(length)) return;
  const Vec3f to = z / length;
  const Vec3f from(0.f, 0.f, 1.f);
  // The half-way quaternion (1 + from.to, from x to), normalised; nothing when opposite.
  Quatf q(1.f + glm::dot(from, to), glm::cross(from, to));
  const float norm = glm::length(q);
  if (!(norm > 1e-6f)) return;
  out = q / norm;
}

int CCameraBase::GetAxisIndex(const std::vector<const Vec4f*>& directions) {
  Vec4f z = CurrentGlobalMatrix()[2];
  const float length = glm::length(z);
  if (length > 0.f) z /= length;
  int best = -1;
  float bestDot = 0.f;
  for (size_t i = 0; i < directions.size(); ++i) {
    if (!directions[i]) continue;
    // The absolute value makes a direction and its opposite equally good. The directions need
    // equal lengths for their dot products to be comparable.
    const float d = std::fabs(glm::dot(*directions[i], z));
    // The first non-null direction is accepted even with a dot product of 0, so -1 means that
    // there was none. On a tie the earlier one stays.
    if (best < 0 || d > bestDot) {
      best = static_cast<int>(i);
      bestDot = d;
    }
  }
  return best;
}

int32_t CCameraBase::GetCameraId() {
  DoUpdateMemberValue(__CameraId);
  return _cameraId;
}

void CCameraBase::SetTargetDistance(float distance) {
  SetMemberValue(this, ___targetDistance, distance);
}

void CCameraBase::ToggleRenderFlag(uint32_t bits) {
  DoUpdateMemberValue(__RenderFlags);
  // Several bits switch as a group: if one of them is set, all are cleared. Toggling 0x3 turns 0x1
  // into 0 and 0 into 0x3.
  const uint32_t flags = (_renderFlags & bits) != 0 ? (_renderFlags & ~bits) : (_renderFlags | bits);
  SetMemberValue(this, __RenderFlags, flags);
}

void CCameraBase::SetRenderFlag(uint32_t bits, bool on) {
  SetMemberValue(this, __RenderFlags, on ? (_renderFlags | bits) : (_renderFlags & ~bits));
}

Mat4f CCameraBase::ComputeViewMatrix(bool, int) {
  return Mat4f(1.f);
}

Mat4f CCameraBase::ComputeProjMatrix(bool, int) {
  return Mat4f(1.f);
}

// The normal and reference matrices share one dirty flag, so they are recomputed together.
void CCameraBase::UpdateViewMatrix() {
  if (!_viewDirty) return;
  _viewMatrix = ComputeViewMatrix(false, CurrentFrame);
  _refViewMatrix = ComputeViewMatrix(true, CurrentFrame);
  _viewDirty = false;
}

void CCameraBase::UpdateProjMatrix() {
  // Asks the virtual method instead of the flag, so a derived camera can decide when its
  // projection is stale.
  if (!IsProjMatrixDirty()) return;
  _projMatrix = ComputeProjMatrix(false, CurrentFrame);
  _refProjMatrix = ComputeProjMatrix(true, CurrentFrame);
  _projDirty = false;
}

void CCameraBase::InvalidateMatrices() {
  _projDirty = true;
  _viewDirty = true;
}

void CCameraBase::Setup(bool scaleByPixelRatio) {
  // The viewport, and with it the aspect, may have changed since the last call, so both caches are
  // rebuilt.
  InvalidateMatrices();
  CRenderManager::CFrameRect viewport;
  if (const CRenderManager* manager = CRenderManager::GetOrNot()) viewport = manager->_viewport;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  // The rectangle takes its last pixel, not one past it: x 0 with width 800 gives a right edge of
  // 799.
  if (engine)
    engine->SetViewport(
        QRectangle(viewport.x, viewport.y, viewport.x + viewport.width - 1, viewport.y + viewport.height - 1),
        scaleByPixelRatio);
  // An empty viewport has no usable aspect. The caches stay marked stale and the scene's render
  // camera is not replaced.
  if (viewport.width == 0 || viewport.height == 0) return;
  UpdateProjMatrix();
  UpdateViewMatrix();
  if (engine) {
    engine->SetProjectionMatrix(_projMatrix);
    engine->SetViewMatrix(_viewMatrix);
  }
  if (CScene* scene = scenedocument::SceneOf(this)) scene->SetRenderCamera(this);
}

void CCameraBase::SetupRef() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  engine->SetProjectionMatrix(_refProjMatrix);
  engine->SetViewMatrix(_refViewMatrix);
}

// Both sizes stay 0 without a render manager, which CCamera::ComputeProjMatrix turns into an
// aspect of 1.
void CCameraBase::CurrentViewportSize(int& width, int& height) {
  width = 0;
  height = 0;
  if (const CRenderManager* manager = CRenderManager::GetOrNot()) {
    width = manager->_viewport.width;
    height = manager->_viewport.height;
  }
}

Mat4f CCameraBase::CurrentGlobalMatrix() {
  return GetCurrentGTT().matrix;
}

CPomeliaView* CCameraBase::FocusedView() {
  CScene* scene = scenedocument::SceneOf(this);
  return scene ? scene->GetFocusedView() : nullptr;
}

CObject3D* CCameraBase::LastSelectedObject() {
  CScene* scene = scenedocument::SceneOf(this);
  if (!scene) return nullptr;
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  // The type test guards the cast; a selected object of another kind counts as no selection.
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

// Steps combine by multiplication, so 10 steps out and 10 back restore the distance. Step 100
// gives about 1.65, step -100 about 0.61.
double CCameraBase::ZoomFactor(long step) {
  // Negated as a double: -step overflows for the most negative long.
  return std::pow(0.995, -static_cast<double>(step));
}

// An extreme step can make the power infinite or 0. Clamping while still in double turns these
// into 1e6 and 1e-5 before the conversion to float.
float CCameraBase::ClampZoomLength(double length) {
  return static_cast<float>(std::min(std::max(length, 1e-5), 1e6));
}

// Closes a navigation step: the undo manager hears of the changes if there is a document and a
// manager, and in either case a redraw is requested and the matrices are marked stale for it.
void CCameraBase::AfterNavigation() {
  if (CDataObject* document = GetFileRootObject())
    if (CUndoRedoManager* undo = CUndoRedoManager::GetOrNot()) undo->NotifyMemberChanges(document);
  InvalidateRenderingHost();
  InvalidateMatrices();
}
