/*
 * Turns one press, drag and release into a single new joint. The press stores the parent's global
 * matrix and opens a mouse action; each later placement goes through the base class's PlaceElement
 * to Execute and on to CreateJointAt, which builds the joint afresh instead of moving the previous
 * one. The parent is found from the live selection, which CreateJointAt itself changes, so the
 * matrix has to be taken before the first placement. Release, Return or Enter, and a lost capture
 * all leave the drag through OnLoseCapture.
 */
#include "rig/ActionCreateJoint.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkeletonPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "rig/internal/ToolCapture.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "transformui/SpinnerDialog.h"

#include <glm/matrix.hpp>

#include <vector>

CInteractiveUserActionInfo<CActionCreateJoint> CActionCreateJoint::ActionInfo("CActionCreateJoint", 0x10);

namespace {

constexpr int kKeyReturn = 0x1000004;
constexpr int kKeyEnter = 0x1000005;

bool IsJoint(const CDataObject* object) {
  return object && object->IsKindOf(CJoint::ClassReg());
}

// The selection entry is a child of the object it selects, so the selected object is the entry's
// parent. Null without a scene or a selection.
CDataObject* LastSelected(CScene* scene) {
  CSelection* last = scene ? CSelectionManager::Get(scene)->GetLastSelection() : nullptr;
  return last ? last->GetParent() : nullptr;
}

bool HasJointChild(const CDataObject* object) {
  for (CDataObject* child : object->GetChildren())
    if (IsJoint(child)) return true;
  return false;
}

// Falls back to the identity for null or an object that is not 3D, so a position is then taken as
// already being in world space.
Mat4f GlobalMatrixOf(CDataObject* object) {
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object)->GetCurrentGTT().matrix
                                        : Mat4f(1.f);
}

}  // namespace

bool CActionCreateJoint::CanActivate() {
  CCharacter* character = CurrentCharacter();
  if (!character) return false;
  const int mode = character->GetCurrentTransformMode(false);
  if (mode != 2 && mode != 4) return false;
  CDataObject* last = LastSelected(CurrentScene());
  // A selected character counts too, so a character without joints can receive its first one.
  return last && (IsJoint(last) || last->IsKindOf(CCharacter::ClassReg()));
}

CObject3D* CActionCreateJoint::FutureParent(CCharacter* character) {
  if (!character) return nullptr;
  CDataObject* last = LastSelected(scenedocument::SceneOf(character));
  // A selection outside this character falls through to the character, so a joint never lands in
  // another hierarchy.
  if (last && last->IsObject3D() && character->IsAncestor(last)) return static_cast<CObject3D*>(last);
  return character;
}

void CActionCreateJoint::OrientParentToward(CCharacter* character, CJoint* parent, CJoint* joint) {
  std::vector<CCharacterPose*> poses;
  if (CDummy* folder = character->GetBindPosesDummy()) {
    for (CDataObject* child : folder->GetChildren())
      if (child->IsKindOf(CCharacterPose::ClassReg())) poses.push_back(static_cast<CCharacterPose*>(child));
  }
  // The old reference pose enters the loop only when there is no reference pose; with both present
  // it is brought up to date after the loop.
  CCharacterPose* reference = character->FindRefPose();
  CCharacterPose* old = character->FindRefPoseOld();
  if (reference)
    poses.push_back(reference);
  else if (old)
    poses.push_back(old);
  const int32_t index = joint->GetControllerIndex();
  for (CCharacterPose* pose : poses) {
    parent->AlignAxes(pose, -1, -1);
    // Read after AlignAxes, so the copy starts from what the pose holds once the parent has
    // turned.
    const Mat4f* slot = pose->GetMatrix(index);
    if (!slot) continue;
    // The aligned parent's axes become the child's: its rotation columns are the identity.
    Mat4f matrix = *slot;
    // Matrices are column-major: the three rotation columns are replaced and column 3, the joint's
    // offset from its parent, is kept.
    matrix[0] = Vec4f(1.f, 0.f, 0.f, 0.f);
    matrix[1] = Vec4f(0.f, 1.f, 0.f, 0.f);
    matrix[2] = Vec4f(0.f, 0.f, 1.f, 0.f);
    pose->SetMatrix(index, matrix);
  }
  if (reference && old) {
    if (const Mat4f* slot = reference->GetMatrix(index)) old->SetMatrix(index, *slot);
  }
}

CJoint* CActionCreateJoint::CreateJointAt(CCharacter* character, const Vec4f& position,
                                          const Mat4f& parentMatrix) {
  if (!character) return nullptr;
  auto* joint = CJoint::Create_();
  CObject3D* parent = FutureParent(character);
  CJoint* parentJoint = IsJoint(parent) ? static_cast<CJoint*>(parent) : nullptr;
  // Must be read before SetParent below; afterwards the new joint would itself count as a joint
  // child and the parent would never be oriented.
  const bool firstJointChild = parentJoint && !HasJointChild(parentJoint);
  joint->SetName(character->GenerateUniqueControllerName(joint, CAtom(QStringLiteral("Joint_01"))));
  // World axes at the placed position, whatever the parent's frame.
  const Mat4f inverse = glm::inverse(parentMatrix);
  // Parent times its own inverse is the identity, which cancels the parent's rotation and scale.
  // For an unrotated parent at (0, 10, 0) and a position of (2, 15, 0), the translation becomes
  // (2, 5, 0).
  Mat4f local = inverse;
  local[3] = inverse * Vec4f(Vec3f(position), 1.f);
  joint->SetLTM(local);
  joint->SetParent(parent);
  const CSkeletonPreferences* preferences = CSkeletonPreferences::Find();
  const bool autoOrient =
      preferences && (preferences->GetFlags() & CSkeletonPreferences::FlagAutoOrientOnCreation);
  // A parent that already had a joint child keeps its axes, as they may be aimed at that child.
  if (autoOrient && firstJointChild) OrientParentToward(character, parentJoint, joint);
  if (CScene* scene = scenedocument::SceneOf(character)) {
    // The new joint ends up as the last selected object, so the next press hangs another joint
    // below it and repeated presses build a chain.
    CSelectionManager::Get(scene)->DeselectAllControllers();
    CSelection::SelectObject(joint);
  }
  CPomeliaView::SetCurrentlyManipulatedObject(joint);
  return joint;
}

void CActionCreateJoint::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = nullptr;
  Vec4f position(0.f, 0.f, 0.f, 1.f);
  params.ReadParams(2, new CReadParameterDirect<CCharacter*>(&character),
                    new CReadParameterDirect<Vec4f>(&position));
  // A step that no press of this tool began (a drag driven by a script) reads the parent as it
  // stands: every step starts from the state before the drag, so both give the same matrix.
  CreateJointAt(character, position, _dragging ? _parentMatrix : GlobalMatrixOf(FutureParent(character)));
}

bool CActionCreateJoint::OnKeyDown(int key, int, unsigned) {
  if (key != kKeyReturn && key != kKeyEnter) return false;
  // Closes the mouse action and releases the capture while the tool still exists.
  if (_dragging) OnLoseCapture();
  // Ending the tool destroys it: nothing of this object is touched afterwards.
  CUserActionManager::Get()->EndInteractiveAction();
  return true;
}

bool CActionCreateJoint::OnLButtonDown(unsigned, QPoint point) {
  CCharacter* character = CurrentCharacter();
  if (!character) return false;
  toolcapture::Take(this);
  // Set before the first placement, because Execute uses the stored matrix only while this is
  // true.
  _dragging = true;
  _parentMatrix = GlobalMatrixOf(FutureParent(character));
  CUserActionManager::Get()->BeginMouseAction(ActionInfo);
  // A miss here makes no joint but leaves the drag open, so a later move can still place it.
  PlaceElement(point, false, false);
  return true;
}

bool CActionCreateJoint::OnMouseMove(unsigned, QPoint point) {
  if (!_dragging) return false;
  PlaceElement(point, false, false);
  return true;
}

bool CActionCreateJoint::OnLButtonUp(unsigned, QPoint point) {
  if (!_dragging) return false;
  // Only the release looks for a mesh; during the drag the joint stays on the axis plane.
  PlaceElement(point, true, false);
  CPomeliaView::SetCurrentlyManipulatedObject(nullptr);
  OnLoseCapture();
  return true;
}

void CActionCreateJoint::OnLoseCapture() {
  CUserActionManager::Get()->EndMouseAction();
  toolcapture::Release(this);
  // This static belongs to the spinner dialog and outlives the drag, so it is cleared to keep a
  // snap from carrying over.
  CSpinnerDialog::_snappingToAxis = 0;
  _dragging = false;
}

void CActionCreateJoint::OnActivateAction() {
  CScene* scene = CurrentScene();
  std::vector<CPomeliaView>* views = scene ? scene->GetLayoutViews(scene->GetLayoutIndex()) : nullptr;
  if (!views) return;
  for (CPomeliaView& view : *views) {
    CCameraBase* camera = view.m_camera;
    if (!camera || camera->HasRenderFlag(CCameraBase::RenderJoints)) continue;
    // The flag is OR-ed in, so whatever else the camera shows stays as it was.
    SetMemberValue(camera, CCameraBase::__RenderFlags, camera->GetRenderFlags() | CCameraBase::RenderJoints);
  }
}
