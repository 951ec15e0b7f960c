/*
 * Splits a bone by putting a new joint between its two ends. The press picks the bone, checks that
 * it may be split, and records the child joint, the parent's matrix and both end positions. Each
 * step then projects the mouse ray onto that recorded bone in PlaceJoint and runs Execute, which
 * calls InsertJointAt to relink parent, new joint and child. The recorded values must come from
 * before the first step, since relinking changes the child's parent. The release adds no step of
 * its own and just closes the drag.
 */
#include "rig/ActionInsertJoint.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "rig/ActionCenteredElement.h"
#include "rig/internal/ToolCapture.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/SmartUpdateTransformStruct.h"
#include "scene/Transform.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

CInteractiveUserActionInfo<CActionInsertJoint> CActionInsertJoint::ActionInfo("CActionInsertJoint", 0x10);

namespace {

constexpr int kKeyReturn = 0x1000004;
constexpr int kKeyEnter = 0x1000005;

// The dialog manager hands out a plain data object, so its kind is checked before the cast; a
// missing manager or another kind gives null.
CCharacter* CurrentCharacter() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  return character && character->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(character)
                                                                  : nullptr;
}

CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

bool IsJoint(const CDataObject* object) {
  return object && object->IsKindOf(CJoint::ClassReg());
}

CObject3D* As3D(CDataObject* object) {
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

Mat4f GlobalMatrixOf(CDataObject* object) {
  CObject3D* object3D = As3D(object);
  return object3D ? object3D->GetCurrentGTT().matrix : Mat4f(1.f);
}

}  // namespace

bool CJointPredicate::operator()(const CDataObject* object) const {
  if (!IsJoint(object)) return false;
  CCharacter* current = CurrentCharacter();
  // Without a current character every joint is refused, so nothing can be picked.
  return current && CCharacter::FindCharacter(object) == current;
}

bool CActionInsertJoint::CanActivate() {
  CCharacter* character = CurrentCharacter();
  if (!character) return false;
  const int mode = character->GetCurrentTransformMode(false);
  // A bone needs a joint at each end, hence at least two.
  return (mode == 2 || mode == 4) && character->GetJointArray().GetCount() >= 2;
}

CJoint* CActionInsertJoint::BoneChild(CJoint* parent, unsigned element) {
  if (!parent || element == 0) return nullptr;
  unsigned k = 0;
  for (CDataObject* child : parent->GetChildren()) {
    if (!IsJoint(child)) continue;
    // Other children do not advance the count. With children mesh, A, B (A and B joints), element
    // 1 gives A, element 2 gives B and element 3 gives null.
    if (++k == element) return static_cast<CJoint*>(child);
  }
  return nullptr;
}

bool CActionInsertJoint::InConstrainedChain(const CJoint* child) {
  const CController3D* constraint = child ? child->GetConstraint() : nullptr;
  // Two unconstrained joints both have a null constraint; leaving here keeps that from passing as
  // a shared one.
  if (!constraint) return false;
  const CObject3D* parent = As3D(child->GetParent());
  return parent && parent->GetConstraint() == constraint;
}

bool CActionInsertJoint::NearestOnBone(const Vec4f& a, const Vec4f& b, const Geo3D::Segment& ray,
                                       Vec4f& out) {
  const Vec3f along = Vec3f(b) - Vec3f(a);
  const float length = glm::length(along);
  // Written as a negated comparison so that a NaN length fails as well; the direction below
  // divides by this length.
  if (!(length > Geo3D::Epsilon) || !std::isfinite(length)) return false;
  Geo3D::Segment bone{};
  bone.start = Vec4f(Vec3f(a), 1.f);
  bone.end = Vec4f(Vec3f(b), 1.f);
  bone.length = length;
  bone.direction = Vec4f(along / length, 0.f);
  Vec4f nearest(0.f);
  if (!bone.GetNearestPoint(ray, nearest)) return false;
  // The nearest point of the bone's line, kept on the bone itself.
  const float t = std::clamp(glm::dot(Vec3f(nearest) - Vec3f(a), Vec3f(bone.direction)), 0.f, length);
  if (!std::isfinite(t)) return false;
  out = Vec4f(Vec3f(a) + t * Vec3f(bone.direction), 1.f);
  return true;
}

CJoint* CActionInsertJoint::InsertJointAt(CJoint* child, const Vec4f& position, const Mat4f& parentMatrix) {
  CObject3D* parent = child ? As3D(child->GetParent()) : nullptr;
  if (!parent) return nullptr;
  auto* joint = CJoint::Create_();
  if (CCharacter* character = CCharacter::FindCharacter(parent))
    joint->SetName(character->GenerateUniqueControllerName(joint, CAtom(QStringLiteral("Joint_01"))));
  Mat4f local = joint->GetLTM();
  // Only the translation column changes, so the rotation stays that of a newly made joint. With an
  // unrotated parent at (0, 10, 0), a position of (0, 14, 0) gives the local offset (0, 4, 0).
  local[3] = glm::inverse(parentMatrix) * Vec4f(Vec3f(position), 1.f);
  joint->SetLTM(local);
  joint->SetParent(parent);
  child->SetParent(joint);
  // Runs once both links are in place, because the child's transforms have to be re-expressed
  // relative to the new joint for it to stay where it was in the world.
  CSmartUpdateTransformStructParentGlobal(parent, joint, child).Proceed();
  if (CScene* scene = scenedocument::SceneOf(parent)) {
    CSelectionManager::Get(scene)->DeselectAllControllers();
    CSelection::SelectObject(joint);
  }
  return joint;
}

void CActionInsertJoint::Execute(const CParamListBase& params, CParamList**) {
  CJoint* child = nullptr;
  Vec4f position(0.f, 0.f, 0.f, 1.f);
  params.ReadParams(2, new CReadParameterDirect<CJoint*>(&child), new CReadParameterDirect<Vec4f>(&position));
  // A step that no press of this tool began (a drag driven by a script) reads the parent's matrix as
  // it stands, which every step finds as it was before the drag.
  InsertJointAt(child, position, _dragging || !child ? _parentMatrix : GlobalMatrixOf(child->GetParent()));
}

bool CActionInsertJoint::OnKeyDown(int key, int, unsigned) {
  if (key != kKeyReturn && key != kKeyEnter) return false;
  // Has to come first, as it still uses this object to close the mouse action and release the
  // capture.
  if (_dragging) OnLoseCapture();
  // Ending the tool destroys it: nothing of this object is touched afterwards.
  CUserActionManager::Get()->EndInteractiveAction();
  return true;
}

bool CActionInsertJoint::OnLButtonDown(unsigned, QPoint point) {
  CScene* scene = CurrentScene();
  CPomeliaView* view = scene ? scene->GetViewUnderPos(point) : nullptr;
  Geo3D::Segment ray{};
  if (!view || !view->m_camera) return false;
  // Brings the camera's view matrix up to date before the ray is built from it.
  view->m_camera->UpdateViewMatrix();
  // The ray is not used further here; a press for which none can be made is refused.
  if (!CActionCenteredElement::MouseRay(view, point, ray)) return false;
  std::vector<std::pair<CObject3D*, unsigned>> candidates;
  std::pair<CObject3D*, unsigned> picked{nullptr, 0};
  const CJointPredicate joints;
  if (!scene->ViewPick(candidates, point, picked, true, &joints, nullptr) || !IsJoint(picked.first))
    return false;
  CJoint* child = BoneChild(static_cast<CJoint*>(picked.first), picked.second);
  // A pick on the joint itself has element 0 and yields no child. Up to this point nothing has
  // been changed, so a refused press leaves no capture and no open action behind.
  if (!child || InConstrainedChain(child)) return false;
  _child = child;
  toolcapture::Take(this);
  _dragging = true;
  _parentMatrix = GlobalMatrixOf(child->GetParent());
  // Column 3 of a global matrix is the object's world position.
  _boneStart = _parentMatrix[3];
  _boneEnd = GlobalMatrixOf(child)[3];
  CUserActionManager::Get()->BeginMouseAction(ActionInfo);
  PlaceJoint(point);
  return true;
}

void CActionInsertJoint::PlaceJoint(const QPoint& point) {
  CScene* scene = CurrentScene();
  CPomeliaView* view = scene ? scene->GetViewUnderPos(point) : nullptr;
  // During a drag the cursor may leave the views; the focused view then supplies the ray, so the
  // joint keeps following.
  if (!view) view = scene ? scene->GetFocusedView() : nullptr;
  Geo3D::Segment ray{};
  if (!_child || !view || !CActionCenteredElement::MouseRay(view, point, ray)) return;
  // The bone as it was at the press: after the first step the child hangs under the new joint.
  Vec4f position(0.f);
  // Without a nearest point this step is skipped and the drag stays open for the next move.
  if (!NearestOnBone(_boneStart, _boneEnd, ray, position)) return;
  CUserActionManager::Get()->ExecuteMouseAction(
      CParamList(2, new CParameterDirect<CJoint*>(_child), new CParameterDirect<Vec4f>(position)), nullptr);
}

bool CActionInsertJoint::OnMouseMove(unsigned, QPoint point) {
  if (!_dragging) return false;
  PlaceJoint(point);
  return true;
}

// Nothing is placed at the release point: the joint stays where the last step put it.
bool CActionInsertJoint::OnLButtonUp(unsigned, QPoint) {
  if (!_dragging) return false;
  OnLoseCapture();
  return true;
}

void CActionInsertJoint::OnLoseCapture() {
  CUserActionManager::Get()->EndMouseAction();
  toolcapture::Release(this);
  // Later moves are ignored from here on, and Execute goes back to reading the parent's current
  // matrix. The recorded child and bone ends stay until the next accepted press overwrites them.
  _dragging = false;
}
