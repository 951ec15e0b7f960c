/*
 * Carries out the scene commands that rename, delete, re-parent, duplicate, show and hide objects,
 * and removes skins from meshes that lose their character or its joints. Where a SelfExec is given
 * here, it goes through the action manager, and Execute then reads its parameters back and does
 * the work. Deleting takes two passes over the scene with one shared predicate: the first finds
 * the joints so that meshes can be unskinned while the hierarchy is still whole, the second
 * removes the objects. The joint counter is static and adds up over several calls, so a batch has
 * to begin by clearing it.
 */
#include "rig/SceneObjectActions.h"

#include "animation/SpaceSwitchingDialog.h"
#include "animeditors/TimelineMenuActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/ReadParameterChecked.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/selection/SelectedObjects.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "mesh/Mesh.h"
#include "objectmodel/DataObjectRegBase.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/SmartUpdateTransformStruct.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/lists/ListController.h"

#include <set>

CUserActionInfo<CActionRenameObject> CActionRenameObject::ActionInfo("CActionRenameObject", 0);
CUserActionInfo<CActionDeleteObject> CActionDeleteObject::ActionInfo("CActionDeleteObject",
                                                                     CUserActionInfoBase::FlagSynchronous |
                                                                         CUserActionInfoBase::FlagNoServices);
CUserActionInfo<CActionDeleteTreeObject> CActionDeleteTreeObject::ActionInfo("CActionDeleteTreeObject", 0);
CUserActionInfo<CActionReparentObjects> CActionReparentObjects::ActionInfo("CActionReparentObjects", 0);
CUserActionInfo<CActionDuplicateSelected> CActionDuplicateSelected::ActionInfo("CActionDuplicateSelected", 0);
CUserActionInfo<CActionShowSelected> CActionShowSelected::ActionInfo("CActionShowSelected", 0);
CUserActionInfo<CActionHideSelected> CActionHideSelected::ActionInfo("CActionHideSelected", 0);
CUserActionInfo<CActionShowHierarchy> CActionShowHierarchy::ActionInfo("CActionShowHierarchy", 0);
CUserActionInfo<CActionHideHierarchy> CActionHideHierarchy::ActionInfo("CActionHideHierarchy", 0);
CUserActionInfo<CActionShowAll> CActionShowAll::ActionInfo("CActionShowAll", 0);
CUserActionInfo<CActionHideAll> CActionHideAll::ActionInfo("CActionHideAll", 0);
CUserActionInfo<CActionToggleShowSelected> CActionToggleShowSelected::ActionInfo("CActionToggleShowSelected",
                                                                                 0);
CUserActionInfo<CActionUnskinMeshesNotUnderTheSameCharacter>
    CActionUnskinMeshesNotUnderTheSameCharacter::ActionInfo("CActionUnskinMeshesNotUnderTheSameCharacter", 0);
CUserActionInfo<CActionUnskinMeshesWithoutJoints> CActionUnskinMeshesWithoutJoints::ActionInfo(
    "CActionUnskinMeshesWithoutJoints", 0);

// For each character, the number of its joints found leaving since the last ClearCounter; joints
// outside a character are counted under null. The keys are plain pointers that
// UnskinMeshesWithoutJoints dereferences, so entries must not be used after their character is
// gone.
std::map<const CCharacter*, uint32_t> CActionUnskinMeshesWithoutJoints::_counter;

namespace {

constexpr unsigned kJointsOnLockedMeshText = 936;
constexpr unsigned kObjectsDeletedText = 937;

// Without a log manager the message is dropped, so callers need no check of their own.
void Post(const QString& text, CLogProgressManager::ELogMode mode) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot()) log->PostLogMessage(text, mode, false);
}

CSelectionManager* ManagerOf(CDataObject* scene) {
  return scene ? CSelectionManager::GetOfDocumentScene(scene) : nullptr;
}

CScene* ReadScene(const CParamListBase& params) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  return scene;
}

CObject3D* As3D(CDataObject* object) {
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

// Appends parents before their children and leaves out `object` itself. The recursion also goes
// through children that are not 3D objects, so a 3D object below one of them is still found.
void CollectObjects3D(CDataObject* object, std::vector<CObject3D*>& out) {
  for (CDataObject* child : object->GetChildren()) {
    if (CObject3D* object3D = As3D(child)) out.push_back(object3D);
    CollectObjects3D(child, out);
  }
}

// The selected-object test of the two passes of DeleteTreeObject. It gathers the objects counted
// as deleted and the warning about joints that influenced locked skinned meshes.
class CSelectedPredicate : public CObjectPredicate {
 public:
  bool operator()(const CDataObject* object) const override {
    return TestObject(const_cast<CDataObject*>(object));
  }

  // Besides answering, this posts messages and records what is counted, so it is more than a plain
  // query. The selection test comes first, so that unselected objects cause neither a message nor
  // a count.
  bool TestObject(CDataObject* object) const {
    if (!object->IsSelected()) return false;
    if (!object->CanDelete()) {
      Post(object->GetCantDeleteMessage(), CLogProgressManager::LogWarning);
      return false;
    }
    // Only the first joint found to influence a locked mesh is reported; once _warned is set, the
    // search below further joints is skipped.
    if (!_warned && object->IsKindOf(CJoint::ClassReg())) {
      QString mesh;
      if (static_cast<CJoint*>(object)->HasDescendantWithLockedMesh(mesh)) {
        _warning = QString(CLocalString(kJointsOnLockedMeshText)).arg(object->GetName().GetName(), mesh);
        _warned = true;
      }
    }
    // Counts the object, the 3D objects below it and their constraints. A joint with two child
    // joints, one of them constrained, gives 1 + 2 + 1 = 4, provided the constraint is not already
    // among them.
    Count(object);
    std::vector<CObject3D*> below;
    CollectObjects3D(object, below);
    for (CObject3D* child : below) Count(child);
    return true;
  }

  size_t CountDeleted() const { return _deleted.size(); }
  bool Warned() const { return _warned; }
  const QString& Warning() const { return _warning; }

 private:
  void Count(CDataObject* object) const {
    _deleted.insert(object);
    if (CObject3D* object3D = As3D(object))
      if (CObject3D* constraint = object3D->GetConstraint()) _deleted.insert(constraint);
  }

  mutable QString _warning;
  mutable bool _warned = false;
  // A set, because both passes test the same objects and a constraint may also be reached as a
  // child; each is counted once. The pointers serve only as identities: after the removal they may
  // no longer be valid, so only the size may be read.
  mutable std::set<const CDataObject*> _deleted;
};

// First pass: the joints the predicate takes, from the scene down, children last first; a taken
// object's subtree is not visited.
void CollectDeletedJoints(CDataObject* object, const CSelectedPredicate& predicate,
                          std::vector<CJoint*>& joints) {
  if (predicate.TestObject(object)) {
    if (object->IsKindOf(CJoint::ClassReg())) joints.push_back(static_cast<CJoint*>(object));
    // When the taken object is a joint, the joints below it are gathered later by CollectKind.
    // Descending here as well would count them twice and upset the comparison with the character's
    // joint total.
    return;
  }
  for (CDataObject* child = object->GetLastChild(); child; child = child->GetPreviousSibling())
    CollectDeletedJoints(child, predicate, joints);
}

// The test leaves meshes without a skin untouched, which matters because the same character can be
// visited again within one batch.
void Unskin(CMesh* mesh) {
  if (mesh->IsSkinned()) mesh->SetSkinned(false);
}

// `object` itself is appended after its descendants, so moving a single mesh or joint without
// children is handled too.
template <class T>
void CollectKind(CDataObject* object, std::vector<T*>& out) {
  object->GetChildrenOfKindRec(out);
  if (object->IsKindOf(T::ClassReg())) out.push_back(static_cast<T*>(object));
}

}  // namespace

namespace sceneobjects {

// "Arm L" is accepted, while an empty name, "Arm/L" and a name holding a tab are refused.
bool IsAcceptableName(const QString& name) {
  if (name.isEmpty()) return false;
  for (const QChar c : name)
    if (c == QLatin1Char('/') || c.category() == QChar::Other_Control) return false;
  return true;
}

// Null without a dialog manager, and also when the current scene object is not a CScene.
CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CScene*>(manager->GetCurrentScene()) : nullptr;
}

namespace {
void CollectCharacters(const CDataObject* object, std::vector<CCharacter*>& out) {
  for (CDataObject* child : object->GetChildren()) {
    // The test stands before the recursion, so a nested document root is skipped together with
    // everything below it. Characters below another character are still collected.
    if (child->IsDocumentRoot()) continue;
    if (child->IsKindOf(CCharacter::ClassReg())) out.push_back(static_cast<CCharacter*>(child));
    CollectCharacters(child, out);
  }
}
}  // namespace

std::vector<CCharacter*> CharactersExceptPOAN(const CDataObject* scene) {
  std::vector<CCharacter*> characters;
  if (scene) CollectCharacters(scene, characters);
  return characters;
}

}  // namespace sceneobjects

// ---- Rename ----

void CActionRenameObject::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* object = nullptr;
  QString name;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&object),
                    new CReadParameterDirect<QString>(&name));
  if (!object) return;
  // The check is made in Execute rather than by the caller, so it holds however the action was
  // started.
  if (!sceneobjects::IsAcceptableName(name)) {
    Post(QStringLiteral("Rename: a name may not be empty nor hold \"/\" or a control character; \"%1\" keeps "
                        "its name.")
             .arg(object->GetName().GetName()),
         CLogProgressManager::LogWarning);
    return;
  }
  // Setting an identical name is skipped, so that no needless change is made.
  if (object->GetName().GetName() != name) object->SetName(CAtom(name));
}

// ---- Delete ----

bool CActionDeleteObject::MustDeleteObjectOrKey() {
  // True means that objects are deleted, false that keys are. Interface context 0 and a missing
  // scene always give true; in the other contexts only the general preference can turn the answer
  // to false, and missing preferences count as the preference being off.
  const CScene* scene = sceneobjects::CurrentScene();
  if (!scene || scene->GetInterfaceContextIndex() == 0) return true;
  CPreferences* preferences = CPreferences::GetOrNot();
  const CGeneralPreferences* general =
      preferences ? preferences->GetPrefNode<CGeneralPreferences>() : nullptr;
  return !(general && general->GetSupprButtonDeletekeyInAnimMode());
}

bool CActionDeleteObject::CanSelfExec() {
  // Follows the same choice as Execute, so the command is offered according to the action it would
  // really start.
  if (MustDeleteObjectOrKey()) return sceneobjects::CurrentScene() != nullptr;
  return CActionTimelineDeleteKey::CanSelfExec();
}

void CActionDeleteObject::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionDeleteObject::Execute(const CParamListBase&, CParamList**) {
  // The choice is made here, at execution, and handed on through the SelfExec of the chosen
  // action, which then runs under its own ActionInfo.
  if (MustDeleteObjectOrKey())
    CActionDeleteTreeObject::SelfExec();
  else
    CActionTimelineDeleteKey::SelfExec();
}

bool CActionDeleteTreeObject::CanSelfExec() {
  return sceneobjects::CurrentScene() != nullptr;
}

void CActionDeleteTreeObject::SelfExec() {
  // The scene travels as a parameter, so Execute works on the scene that was current when the
  // command was given.
  if (CScene* scene = sceneobjects::CurrentScene())
    CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(1, new CParameterDirect<CScene*>(scene)),
                                             nullptr);
}

void CActionDeleteTreeObject::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = ReadScene(params);
  if (!scene) return;
  // Counts left from an earlier batch would be added to this one and could make a character's
  // total match, or miss it, wrongly.
  CActionUnskinMeshesWithoutJoints::ClearCounter();
  CSelectedPredicate predicate;
  std::vector<CJoint*> joints;
  CollectDeletedJoints(scene, predicate, joints);
  // This has to come before the removal: the joints must still stand in their character for it to
  // be found and for its joint total to include them. The null destination makes each joint that
  // belongs to a character count as leaving.
  for (CJoint* joint : joints) CActionUnskinMeshesWithoutJoints::UnskinMeshesWithoutJoints(joint, nullptr);
  // The predicate is the one from the first pass, so its count and warning cover both passes.
  scene->RemoveObjectsInHierarchy(predicate);
  if (predicate.CountDeleted() > 0)
    Post(QString(CLocalString(kObjectsDeletedText)).arg(predicate.CountDeleted()),
         CLogProgressManager::LogInformation);
  if (predicate.Warned()) Post(predicate.Warning(), CLogProgressManager::LogWarning);
}

// ---- Re-parent ----

void CActionReparentObjects::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CDataObject*>* objects = nullptr;
  CDataObject* newParent = nullptr;
  bool ok = true;
  // Both readers share one flag, so a failure of either cancels the whole command before anything
  // has moved.
  params.ReadParams(2, new CReadParameterChecked<std::vector<CDataObject*>*>(&objects, &ok),
                    new CReadParameterChecked<CDataObject*>(&newParent, &ok));
  if (!ok) {
    Post(QStringLiteral("ReparentObjects: an object of the list or the new parent no longer exists; nothing "
                        "moved."),
         CLogProgressManager::LogWarning);
    return;
  }
  if (!objects || !newParent) return;
  CObject3D* newParent3D = As3D(newParent);
  for (CDataObject* object : *objects) {
    // An object cannot go below itself or its own descendant, as that would close a loop in the
    // hierarchy. Only that object is passed over; the rest of the list still moves.
    if (!object || object == newParent || object->IsAncestor(newParent)) continue;
    // Read before SetParent, after which GetParent would return the new parent. It is null when
    // the old parent is not a 3D object.
    CObject3D* oldParent3D = As3D(object->GetParent());
    object->UpdateChildAndAncestorLTMAccordingToBindOrDefaultPose();
    object->SetParent(newParent);
    if (CObject3D* object3D = As3D(object)) {
      // Made after the object has its new parent, and given both parents so that the transform can
      // be updated for the change. Objects that are not 3D need no such step.
      CSmartUpdateTransformStructParentGlobal update(oldParent3D, newParent3D, object3D);
      update.Proceed();
    }
  }
  CListController::SetOpenedBit(newParent, true);
  // Checked once after the whole list has moved, when the hierarchy has its final shape.
  CSpaceSwitchingDialog::CancelCurrentActionIfSpaceSwitchingLoopProblemDetected(true);
}

// ---- Duplicate ----

void CActionDuplicateSelected::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = ReadScene(params);
  CSelectionManager* manager = ManagerOf(scene);
  if (!manager) return;
  // Kept as a copy, since the selection itself is changed below.
  const std::vector<CDataObject*> selected = SelectedObjectsOf(scene);
  std::vector<CDataObject*> candidates;
  for (CDataObject* object : selected) {
    CObject3D* object3D = As3D(object);
    if (!object3D || !object3D->CanDuplicate()) continue;
    bool below = false;
    // An object with a selected ancestor is left out, because copying the ancestor's hierarchy
    // already brings it along. With an arm, its hand and a separate prop selected, only the arm
    // and the prop are copied.
    for (CDataObject* other : selected)
      if (other != object && other->IsAncestor(object)) below = true;
    if (!below) candidates.push_back(object);
  }
  manager->DeselectAllControllers();
  // Each copy goes under the parent of its original and becomes selected. An object without a
  // parent is passed over, and a null copy is not selected.
  for (CDataObject* object : candidates)
    if (CDataObject* parent = object->GetParent())
      if (CDataObject* copy = object->CopyHierarchy(parent)) CSelection::SelectObject(copy);
}

// ---- Show and hide ----

void CActionShowHideBase::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = ReadScene(params);
  if (!scene) return;
  std::vector<CObject3D*> objects;
  if (_range == All) {
    // This range takes the 3D objects of the whole scene without asking CanSelect, unlike the
    // selected and hierarchy ranges.
    CollectObjects3D(scene, objects);
  } else {
    for (CDataObject* object : SelectedObjectsOf(scene)) {
      CObject3D* object3D = As3D(object);
      if (!object3D || !object3D->CanSelect()) continue;
      objects.push_back(object3D);
      if (_range != Hierarchy) continue;
      std::vector<CObject3D*> below;
      CollectObjects3D(object3D, below);
      // The list is flat, so a child that cannot be selected is left out without hiding its own
      // descendants from the test. An object whose ancestor is selected too can be listed twice;
      // for showing or hiding, the second pass just repeats the same flag, but a toggle would undo
      // itself.
      for (CObject3D* child : below)
        if (child->CanSelect()) objects.push_back(child);
    }
  }
  for (CObject3D* object : objects) {
    const bool visible = (object->GetFlags() & CObject3D::FlagVisible) != 0;
    // A toggle is decided for each object by its own flag: with one visible and one hidden object
    // selected, the two swap states instead of ending up alike.
    const bool show = _change == Show || (_change == Toggle && !visible);
    if (show)
      object->ModifyFlags(CObject3D::FlagVisible, 0);
    else
      object->ModifyFlags(0, CObject3D::FlagVisible);
  }
}

bool CActionToggleShowSelected::CanSelfExec() {
  return !SelectedObjectsOf(sceneobjects::CurrentScene()).empty();
}

void CActionToggleShowSelected::SelfExec() {
  if (CScene* scene = sceneobjects::CurrentScene())
    CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(1, new CParameterDirect<CScene*>(scene)),
                                             nullptr);
}

// ---- Skins of objects leaving their character ----

void CActionUnskinMeshesNotUnderTheSameCharacter::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* moved = nullptr;
  CDataObject* destination = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&moved),
                    new CReadParameterDirect<CDataObject*>(&destination));
  UnskinMeshesNotUnderTheSameCharacter(moved, destination);
}

void CActionUnskinMeshesNotUnderTheSameCharacter::UnskinMeshesNotUnderTheSameCharacter(
    CDataObject* moved, CDataObject* destination) {
  if (!moved) return;
  // A null destination gives a null target, so meshes that belong to a character lose their skin,
  // while those outside any character compare equal and keep it. The mesh's character is looked up
  // from its present place, so call this before the move: afterwards the mesh would be found under
  // the destination.
  const CCharacter* target = destination ? CCharacter::FindCharacter(destination) : nullptr;
  std::vector<CMesh*> meshes;
  CollectKind(moved, meshes);
  for (CMesh* mesh : meshes)
    if (CCharacter::FindCharacter(mesh) != target) Unskin(mesh);
}

void CActionUnskinMeshesWithoutJoints::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* moved = nullptr;
  CDataObject* destination = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&moved),
                    new CReadParameterDirect<CDataObject*>(&destination));
  UnskinMeshesWithoutJoints(moved, destination);
}

void CActionUnskinMeshesWithoutJoints::UnskinMeshesWithoutJoints(CDataObject* moved,
                                                                 CDataObject* destination) {
  if (!moved) return;
  const CCharacter* target = destination ? CCharacter::FindCharacter(destination) : nullptr;
  std::vector<CJoint*> joints;
  CollectKind(moved, joints);
  for (CJoint* joint : joints) {
    const CCharacter* character = joint->FindCharacter_Tmp();
    // Joints that stay within their character are not counted. The count is kept under the joint's
    // present character, so this too must run before the joints move.
    if (character != target) ++_counter[character];
  }
  // Goes through all the counts, not only those raised by this call, because a character can lose
  // its joints over several calls. With five joints, a call that takes three changes nothing; the
  // next one, taking the other two, reaches 5 and unskins the meshes.
  for (const auto& [character, count] : _counter) {
    // The null test must come first, as it guards the access to the joint array. The total has to
    // stay unchanged during a batch: if joints left the array between calls, the count would be
    // compared with a shrinking number.
    if (!character || count != character->GetJointArray().GetCount()) continue;
    std::vector<CMesh*> meshes;
    character->GetChildrenOfKindRec(meshes);
    for (CMesh* mesh : meshes) Unskin(mesh);
  }
}

void CActionUnskinMeshesWithoutJoints::ClearCounter() {
  _counter.clear();
}

uint32_t CActionUnskinMeshesWithoutJoints::CountOf(const CCharacter* character) {
  // Uses find rather than the index operator, so that asking about an unknown character adds no
  // entry to the map.
  const auto found = _counter.find(character);
  return found == _counter.end() ? 0 : found->second;
}
