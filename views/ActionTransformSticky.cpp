// Sticky aim and sticky second axis: after a lone joint moved in the bind or build pose, its parent
// turns to keep aiming at it (when it is the parent's first child joint) and the joint turns to keep
// aiming at its first child joint; with the second axis the joint's X also lies in the plane of
// parent, joint and child. The turns are pivot rotations through the transform core, so the
// children stay where they are and the turns join the running command's undo step.
#include "views/ActionTransformAxis.h"
#include "views/StickyAim.h"

#include "app/selection/Selection.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

namespace {

// The joint's global matrix in the bind or build pose (the pose just edited in these modes).
Mat4f BindGM(CObject3D* joint) {
  Mat4f ctm(1.f);
  joint->GetBindPoseOrBuildPoseCTM(ctm);
  CCharacter* character = joint->FindCharacter_Tmp();
  return character ? character->GetNoPoseGTT().matrix * ctm : ctm;
}

CJoint* ParentJoint(CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsKindOf(CJoint::ClassReg()) ? static_cast<CJoint*>(parent) : nullptr;
}

CJoint* FirstChildJoint(CObject3D* object) {
  for (CDataObject* child : object->GetChildren())
    if (child->IsKindOf(CJoint::ClassReg())) return static_cast<CJoint*>(child);
  return nullptr;
}

CScene* CurrentScene() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? scenedocument::AsScene(manager->GetCurrentScene()) : nullptr;
}

// Turns `joint` by `turn` about its own frame, its children kept in place.
void TurnJoint(CObject3D* joint, const Mat4f& turn) {
  CActionTransformAxis transient;
  transient.TransformFromTransMat(
      CurrentScene(), CActionTransformBase::KindRotate, CActionTransformBase::OrientationLocal,
      CActionTransformBase::FlagPivotEdition, turn, CActionTransformBase::RotateXYZ, joint, nullptr, true,
      nullptr, false, nullptr, true);
}

// The parent re-aims at the moved joint when the joint is its first child joint.
void ReAimParent(CObject3D* object, const CActionTransformBase::NodeInfo& info) {
  CJoint* parent = ParentJoint(object);
  if (!parent || FirstChildJoint(parent) != object) return;
  const Mat4f& before = info.m_spaceGtts[0].matrix;
  Mat4f aim(1.f), turn(1.f);
  if (!stickyaim::GetZAimYUpMatrix(aim, before, info.m_gtts[0].matrix, before[0])) return;
  if (stickyaim::AimTurn(BindGM(parent), before, aim, BindGM(object), turn)) TurnJoint(parent, turn);
}

}  // namespace

void CActionTransformBase::ComputeStickyAim(CObject3D* object, const NodeInfo& info) {
  if (!object || info.m_gtts.empty() || info.m_spaceGtts.empty()) return;
  ReAimParent(object, info);
  CJoint* child = FirstChildJoint(object);
  if (!child) return;
  const Mat4f& before = info.m_gtts[0].matrix;
  const Mat4f target = BindGM(child);
  Mat4f aim(1.f), turn(1.f);
  if (!stickyaim::GetZAimYUpMatrix(aim, before, target, before[0])) return;
  if (stickyaim::AimTurn(BindGM(object), before, aim, target, turn)) TurnJoint(object, turn);
}

void CActionTransformBase::ComputeStickySecondAxis(CObject3D* object, const NodeInfo& info,
                                                   bool keepDirection) {
  if (!object || info.m_gtts.empty() || info.m_spaceGtts.empty()) return;
  ReAimParent(object, info);
  CJoint* parent = ParentJoint(object);
  CJoint* child = FirstChildJoint(object);
  if (!parent || !child) return;
  const Mat4f& before = info.m_gtts[0].matrix;
  const Mat4f parentMatrix = BindGM(parent);
  const Mat4f childMatrix = BindGM(child);
  Mat4f frame(1.f), turn(1.f);
  if (!stickyaim::GetZAimXsecondMatrix(frame, parentMatrix, before, childMatrix, before[0])) return;
  if (stickyaim::SecondAxisTurn(BindGM(object), before, frame, parentMatrix, childMatrix, keepDirection,
                                turn))
    TurnJoint(object, turn);
}
