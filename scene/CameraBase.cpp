#include "scene/CameraBase.h"

#include "scene/Transform.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "scene/MatrixUtils.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/TransformComposition.h"
#include "ui/host/GLHostAccess.h"
#include "scene/PomeliaView.h"
#include "scene/TransformFromTransMat.h"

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
  InvalidateMember(__CameraId);
}

CCameraBase::~CCameraBase() = default;

void CCameraBase::UpdateMemberValue(const CMemberAtomBase& member) {
  CObject3D::UpdateMemberValue(member);
  if (&member != &__CameraId) return;
  CScene* scene = scenedocument::SceneOf(this);
  if (!scene) {
    _cameraId = -2;
    return;
  }
  int index = scene->GetCameraList().IndexOf(this);
  if (index < 0) {
    index = static_cast<int>(scene->GetCameraList().GetCount());
    CRefArrayAccessor<CCameraBase> accessor(scene, CScene::__CameraList);
    accessor.Insert(static_cast<uint32_t>(index), this);
  }
  _cameraId = index - 1;
}

void CCameraBase::OnMemberModified(const CAtom& name) {
  CObject3D::OnMemberModified(name);
  if (name == CDataObject::__Name) InvalidateMember(__CameraId);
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

void CCameraBase::UpdateViewMatrix() {
  if (!_viewDirty) return;
  _viewMatrix = ComputeViewMatrix(false, CurrentFrame);
  _refViewMatrix = ComputeViewMatrix(true, CurrentFrame);
  _viewDirty = false;
}

void CCameraBase::UpdateProjMatrix() {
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
  InvalidateMatrices();
  CRenderManager::CFrameRect viewport;
  if (const CRenderManager* manager = CRenderManager::GetOrNot()) viewport = manager->_viewport;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (engine)
    engine->SetViewport(
        QRectangle(viewport.x, viewport.y, viewport.x + viewport.width - 1, viewport.y + viewport.height - 1),
        scaleByPixelRatio);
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
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

double CCameraBase::ZoomFactor(long step) {
  // Negated as a double: -step overflows for the most negative long.
  return std::pow(0.995, -static_cast<double>(step));
}

float CCameraBase::ClampZoomLength(double length) {
  return static_cast<float>(std::min(std::max(length, 1e-5), 1e6));
}

bool CCameraBase::CanUpdateLTM() const {
  // The transform modes whose matrix the transform engine edits.
  const int mode = GetCurrentTransformMode(false);
  return mode >= 1 && mode <= 4;
}

void CCameraBase::UpdateLTM(const Mat4f& matrix) {
  Mat4f target = matrix;
  glm::OrthonormalizeMatrix(target);
  const Mat4f global = CurrentGlobalMatrix();
  const Mat4f delta = target * glm::inverse(global);
  if (!TransformComposition::IsFinite(target) || !TransformComposition::IsFinite(delta)) return;
  // The engine applies a world-oriented matrix about the object's position (P × m × inverse(P)
  // before the global matrix): handing it inverse(P) × delta × P makes the new global matrix
  // delta × global, the target.
  Mat4f at(1.f);
  at[3] = global[3];
  TransformEngine::TransformFromTransMat(TransformEngine::OrientationWorld, 0, glm::inverse(at) * delta * at,
                                         this);
  AfterNavigation();
}

void CCameraBase::AfterNavigation() {
  if (CDataObject* document = GetFileRootObject())
    if (CUndoRedoManager* undo = CUndoRedoManager::GetOrNot()) undo->NotifyMemberChanges(document);
  InvalidateRenderingHost();
  InvalidateMatrices();
}
