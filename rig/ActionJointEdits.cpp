/*
 * Edits joint chains from the selection of one scene. Control takes the same path for the four
 * actions: SelfExec packs the current scene as the single parameter and goes through the action
 * manager, and Execute reads the scene back and passes it to Apply or PublicExecute. CanSelfExec
 * answers beforehand whether the command makes sense, but Execute does not call it, so the editing
 * code filters the joints again. Parenting, unparenting and removal share ReparentKeepingGlobal
 * for moving 3D objects.
 */
#include "rig/ActionJointEdits.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/SelectedObjects.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SmartUpdateTransformStruct.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>
#include <set>
#include <unordered_set>

CUserActionInfo<CActionParentJoints> CActionParentJoints::ActionInfo("CActionParentJoints", 0);
CUserActionInfo<CActionUnparentJoints> CActionUnparentJoints::ActionInfo("CActionUnparentJoints", 0);
CUserActionInfo<CActionRemoveJoints> CActionRemoveJoints::ActionInfo("CActionRemoveJoints", 0);
CUserActionInfo<CActionOrientJoints> CActionOrientJoints::ActionInfo("CActionOrientJoints", 0);

namespace {

// Null when there is no dialog manager, or when its current scene object is not a CScene.
CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

CScene* ReadScene(const CParamListBase& params) {
  // Starts as null so that a parameter that is not filled in leaves null, which the Execute
  // methods test before doing anything.
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  return scene;
}

void RunOnCurrentScene(const CUserActionInfoBase& info) {
  if (CScene* scene = CurrentScene())
    CUserActionManager::Get()->ExecuteAction(info, CParamList(1, new CParameterDirect<CScene*>(scene)),
                                             nullptr);
}

// The kind test has to come first, since static_cast checks nothing at run time; null passes
// through as null.
CJoint* AsJoint(CDataObject* object) {
  return object && object->IsKindOf(CJoint::ClassReg()) ? static_cast<CJoint*>(object) : nullptr;
}

CObject3D* AsObject3D(CDataObject* object) {
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

// Returns a list of its own in selection order, so callers can re-parent joints while walking it.
std::vector<CJoint*> SelectedJoints(CScene* scene) {
  std::vector<CJoint*> joints;
  for (CDataObject* object : SelectedObjectsOf(scene))
    if (CJoint* joint = AsJoint(object)) joints.push_back(joint);
  return joints;
}

CDataObject* LastSelectedObject(CScene* scene) {
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  return last ? last->GetParent() : nullptr;
}

// A null object counts as mode 0 and so gives false, which lets callers pass an unchecked current
// character.
bool EditsRig(const CObject3D* object) {
  const int mode = object ? object->GetCurrentTransformMode(false) : 0;
  return mode == 2 || mode == 4;
}

bool CurrentCharacterEditsRig(CScene* scene) {
  return scene && EditsRig(scene->GetCurrentCharacter());
}

// Gives `object` the parent `parent` and rewrites its local matrices so that it stays where it is
// in the world, in its plain matrix and in every pose of its character.
void ReparentKeepingGlobal(CObject3D* object, CDataObject* parent) {
  // Must be read before SetParent, because afterwards GetParent gives the new parent and the
  // update would have no old one to convert from. Either parent may end up null here when it is
  // not a 3D object, for example the scene if it has no transform.
  CObject3D* oldParent = AsObject3D(object->GetParent());
  object->SetParent(parent);
  CSmartUpdateTransformStructParentGlobal(oldParent, AsObject3D(parent), object).Proceed();
}

}  // namespace

// ---- ParentJoints -------------------------------------------------------------------------------

void CActionParentJoints::Execute(const CParamListBase& params, CParamList**) {
  if (CScene* scene = ReadScene(params)) Apply(scene);
}

// Stricter than Apply: one unsuitable joint in the selection refuses the whole command here, while
// Apply merely skips it and parents the rest.
bool CActionParentJoints::CanSelfExec() {
  CScene* scene = CurrentScene();
  if (!scene) return false;
  CJoint* target = AsJoint(LastSelectedObject(scene));
  if (!target || !EditsRig(target)) return false;
  std::set<CDataObject*> ancestors;
  target->GetAscendingHierarchy(ancestors);
  bool another = false;
  for (CJoint* joint : SelectedJoints(scene)) {
    // The target is tested before the ancestor set, so it makes no difference whether that set
    // contains the target itself. The target alone leaves `another` false, and the command is
    // refused.
    if (joint == target) continue;
    if (joint->GetConstraint() || ancestors.count(joint)) return false;
    another = true;
  }
  return another;
}

void CActionParentJoints::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}

void CActionParentJoints::Apply(CScene* scene) {
  CJoint* target = AsJoint(LastSelectedObject(scene));
  if (!target) return;
  for (CJoint* joint : SelectedJoints(scene)) {
    // A joint driven by a controller stays in its chain; an ancestor of the target cannot go under
    // its own descendant.
    if (joint == target || joint->GetConstraint() || joint->IsAncestor(target)) continue;
    // Already in place: parenting again would only rewrite its matrices for nothing.
    if (joint->GetParent() == target) continue;
    ReparentKeepingGlobal(joint, target);
  }
}

// ---- UnparentJoints -----------------------------------------------------------------------------

void CActionUnparentJoints::Execute(const CParamListBase& params, CParamList**) {
  if (CScene* scene = ReadScene(params)) Apply(scene);
}

bool CActionUnparentJoints::CanSelfExec() {
  CScene* scene = CurrentScene();
  if (!CurrentCharacterEditsRig(scene)) return false;
  // Starts false, so a selection without joints refuses the command; one deletable joint is enough
  // to allow it, whereas one constrained joint refuses it at once.
  bool deletable = false;
  for (CJoint* joint : SelectedJoints(scene)) {
    if (joint->GetConstraint()) return false;
    deletable = deletable || joint->CanDelete();
  }
  return deletable;
}

void CActionUnparentJoints::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}

void CActionUnparentJoints::Apply(CScene* scene) {
  for (CJoint* joint : SelectedJoints(scene)) {
    if (joint->GetConstraint()) continue;
    // The joint's own character keeps it (whichever character is current); a joint under no
    // character goes under the scene. Either way it stays where it is in the world.
    CCharacter* character = joint->FindCharacter_Tmp();
    // The cast gives both branches of the conditional a common type, CDataObject*.
    CDataObject* root = character ? static_cast<CDataObject*>(character) : scene;
    // Only a direct child of the root is left alone; a joint deeper in the chain is moved up. In
    // root > A > B with both selected, A is skipped and B becomes a sibling of A.
    if (joint->GetParent() == root) continue;
    ReparentKeepingGlobal(joint, root);
  }
}

// ---- RemoveJoints -------------------------------------------------------------------------------

void CActionRemoveJoints::Execute(const CParamListBase& params, CParamList**) {
  if (CScene* scene = ReadScene(params)) Apply(scene);
}

bool CActionRemoveJoints::CanSelfExec() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  if (!dialogs || !dialogs->GetCurrentCharacter()) return false;
  CScene* scene = CurrentScene();
  if (!CurrentCharacterEditsRig(scene)) return false;
  for (CJoint* joint : SelectedJoints(scene))
    if (!joint->CanDelete()) return false;
  return true;
}

void CActionRemoveJoints::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}

// Works in two passes: first the children to keep are moved out, then the joints are erased. In
// root > B > C > D with B and C selected, B's pass drops C from `erased`, C's pass moves D to the
// root, and the second pass erases B, which takes C with it.
void CActionRemoveJoints::Apply(CScene* scene) {
  std::vector<CJoint*> removable;
  for (CJoint* joint : SelectedJoints(scene))
    if (joint->CanDelete()) removable.push_back(joint);
  // Stays complete throughout, unlike `erased`, because the search for a new home must step over
  // every joint that will go, including those that go with a parent.
  const std::unordered_set<CDataObject*> removed(removable.begin(), removable.end());
  std::unordered_set<CDataObject*> erased(removed);

  // This loop must finish before the first Erase, which takes a joint's whole subtree and would
  // destroy children not yet moved out.
  for (CJoint* joint : removable) {
    // Where the children go: the root of the character above the joint; under no character, the
    // nearest ancestor that is not removed itself (the scene at worst).
    CDataObject* home = CCharacter::FindCharacter(joint);
    if (!home) {
      home = joint->GetParent();
      while (home && removed.count(home)) home = home->GetParent();
      if (!home) home = scene;
    }
    // A copy, because re-parenting takes children out of the joint's own list while the loop runs.
    std::vector<CDataObject*> children;
    for (CDataObject* child : joint->GetChildren()) children.push_back(child);
    for (CDataObject* child : children) {
      if (child->IsSelected()) {
        // Deleted with the joint; its own unselected children move out when the loop reaches it.
        erased.erase(child);
        continue;
      }
      // A child with this flag stays under the joint and is erased with it.
      if (child->DataObjectRegVirtual()->HasAnyFlag(CDataObjectRegBase::FlagNoReparent)) continue;
      // Only 3D objects have a place in the world to preserve; other children just change parent.
      if (CObject3D* object = AsObject3D(child))
        ReparentKeepingGlobal(object, home);
      else
        child->SetParent(home);
    }
  }

  // Erase only the topmost joints left: a joint erased with an erased ancestor's subtree is gone.
  for (CJoint* joint : removable) {
    if (!erased.count(joint)) continue;
    bool underErased = false;
    // Climbs the whole chain, not just one step, because an unselected child that may not be
    // re-parented can sit between two removed joints. In A > N > B with A and B removed and N
    // staying, B is still in `erased`, and the climb finds A.
    for (CDataObject* above = joint->GetParent(); above && !underErased; above = above->GetParent())
      underErased = erased.count(above) != 0;
    if (!underErased) joint->Erase();
  }
}

// ---- OrientJoints -------------------------------------------------------------------------------

void CActionOrientJoints::Execute(const CParamListBase& params, CParamList**) {
  // The two -1 values take both axes from the preferences.
  if (CScene* scene = ReadScene(params)) PublicExecute(scene, SelectedJoints(scene), -1, -1);
}

// Looks at the last selected object only; PublicExecute checks the character and pose of each
// joint separately.
bool CActionOrientJoints::CanSelfExec() {
  CScene* scene = CurrentScene();
  CJoint* last = scene ? AsJoint(LastSelectedObject(scene)) : nullptr;
  if (!last || !EditsRig(last)) return false;
  const CCharacter* character = last->FindCharacter_Tmp();
  return character && character->GetCurrentPose();
}

void CActionOrientJoints::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}

void CActionOrientJoints::PublicExecute(CScene*, const std::vector<CJoint*>& joints, int secondAxis,
                                        int aimAxis) {
  // Null entries in `joints` are tolerated, and each joint uses the pose of its own character, so
  // the list may span several characters.
  for (CJoint* joint : joints) {
    const CCharacter* character = joint ? CCharacter::FindCharacter(joint) : nullptr;
    if (const CCharacterPose* pose = character ? character->GetCurrentPose() : nullptr)
      joint->AlignAxes(pose, secondAxis, aimAxis);
  }
}
