/*
 * Keeps a 3D node consistent with the character that owns it and the controllers that depend on
 * it. Hierarchy, copy and construction hooks refresh the cached owning character, and
 * SetOwningCharacter keeps the name indexes in step with that cache; the move and copy hooks also
 * enter or remove the node in the characters' controller lists. Changes of placement or flags drop
 * the cached transforms of the characters they affect. Notices about keys go to the constraint
 * first and then to the watchers, a list rebuilt from the scene on request.
 */
#include "scene/Object3D.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "scene/AnimCacheHooks.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/internal/ControllerNameIndex.h"

#include <vector>

POM_DATA_OBJECT_CLASS(CObject3D, CDataObject, "3D Object", 0, "Dummy");
POM_MEMBER(CObject3D, Flags, _flags, 0);
POM_MEMBER(CObject3D, LTM, _ltm, 0);
POM_MEMBER(CObject3D, Constraint, _constraint, 0);
POM_MEMBER(CObject3D, Watchers, _watchers,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored |
               CMemberAtomBase::FlagComputed);

POM_DATA_OBJECT_CLASS(CDummy3DUnknownType, CObject3D, "3D Unknown Object", 0, "Unk_Node");

CObject3D::CObject3D() {
  SetMemberValue(this, __Flags, static_cast<uint32_t>(DefaultFlags));
}

CObject3D::~CObject3D() = default;

void CObject3D::SetLTM(const Mat4f& matrix) {
  SetMemberValue(this, __LTM, matrix);
}

CController3D* CObject3D::GetConstraint() const {
  return _constraint.Get();
}

void CObject3D::SetConstraint(CController3D* controller) {
  CAccessor accessor(this, __Constraint);
  accessor.Value() = controller;
}

// The result is the live list, not a copy: a caller whose work may change it while walking it has
// to copy it first, as WatchersOf does.
const CReferenceArray<CObject3D>& CObject3D::GetWatchers() {
  DoUpdateMemberValue(__Watchers);
  return _watchers;
}

void CObject3D::SetCurrentCharacterRec(CCharacter* character) {
  for (CDataObject* child : GetChildren()) {
    if (!child->IsObject3D()) continue;
    auto* object = static_cast<CObject3D*>(child);
    // Going through SetOwningCharacter also moves the child's entry from the old name index to the
    // new one; a null character only takes it out.
    object->SetOwningCharacter(character);
    object->SetCurrentCharacterRec(character);
  }
}

bool CObject3D::HasConstrainedDescendants(std::set<CController3D*>& constraints) const {
  // Cleared here and not in the recursive part, which adds to the same set at each level.
  constraints.clear();
  RecHasConstrainedDescendants(constraints);
  return !constraints.empty();
}

void CObject3D::RecHasConstrainedDescendants(std::set<CController3D*>& constraints) const {
  // The object's own constraint is included, so HasConstrainedDescendants is true for a
  // constrained object without children.
  if (CController3D* constraint = _constraint.Get()) constraints.insert(constraint);
  for (CDataObject* child : GetChildren())
    if (child->IsObject3D()) static_cast<const CObject3D*>(child)->RecHasConstrainedDescendants(constraints);
}

void CObject3D::ForwardPoseModificationToImpactedOtherObjects(CCharacterPose* pose) {
  // The whole subtree is walked before the first notice goes out, and the set makes sure that a
  // controller constraining several of its objects is told once.
  std::set<CController3D*> impacted;
  RecHasConstrainedDescendants(impacted);
  for (CController3D* controller : impacted)
    if (controller != this) controller->ReceivePoseModificationFromImpactingOtherObject(pose);
}

void CObject3D::NotifySpaceKeyChanged() {
  OnSpaceKeyChanged();
  for (CDataObject* child : GetChildren())
    if (child->IsObject3D()) static_cast<CObject3D*>(child)->NotifySpaceKeyChanged();
}

void CObject3D::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CDataObject::OnRefDeleted(reference, target);
  // The hook hears of any reference the object holds; comparing the address picks out the watcher
  // list, and the index test skips a target that is no longer in it.
  if (reference != &_watchers || _watchers.IndexOf(target) < 0) return;
  CRefArrayAccessor<CObject3D> accessor(this, __Watchers);
  accessor.Remove(target);
}

void CObject3D::UpdateMemberValue(const CMemberAtomBase& member) {
  CDataObject::UpdateMemberValue(member);
  if (&member != &__Watchers) return;
  CRefArrayAccessor<CObject3D> accessor(this, __Watchers);
  accessor.ReorderRCP({});
  CDataObject* scene = GetScene();
  if (!scene) return;
  // Only characters directly below the scene are asked. Watchers are appended in the order of the
  // scene's children and then of each character's controllers, which is the order OnKeyModified
  // and OnKeyChanged notify them in.
  for (CDataObject* child : scene->GetChildren()) {
    if (!child->IsKindOf(CCharacter::ClassReg())) continue;
    const CReferenceArray<CObject3D>& controllers = static_cast<CCharacter*>(child)->GetControllers();
    for (size_t i = 0; i < controllers.GetCount(); ++i) {
      CObject3D* controller = controllers.GetAt(i);
      if (controller && controller->MustBeWatcher(this))
        accessor.Insert(static_cast<uint32_t>(_watchers.GetCount()), controller);
    }
  }
}

CAtom CObject3D::GenerateUniqueName(const CAtom& name) const {
  // A fixed name is returned even when another object already has it.
  if (_flags & FlagFixedName) return name;
  // The character is searched for instead of read from the cache, because the two can differ while
  // the object is being moved; the name is filed below only when they agree.
  CCharacter* character = CCharacter::FindCharacter(this);
  if (!character || character == this) return CDataObject::GenerateUniqueName(name);
  const CAtom unique = character->GenerateUniqueControllerName(this, name);
  // The name is about to be written: file it now, since a new object's name change is not reported.
  if (_owningCharacter == character) character->NameIndex().Note(const_cast<CObject3D*>(this), unique);
  return unique;
}

void CObject3D::OnAncestorModified(CDataObject* oldParent, CDataObject* newParent) {
  CDataObject::OnAncestorModified(oldParent, newParent);
  // Must come before the tests below, which read the new owner from the cache.
  RefreshOwningCharacter();
  if (!IsCharacterController()) return;
  CCharacter* newCharacter = _owningCharacter;
  // The moved subtree carries its own character: the object stays that character's controller.
  if (newCharacter && newCharacter != newParent && newParent && newParent->IsAncestor(newCharacter)) return;
  // An index of -1 means that no character lists the object, so there is nothing to remove it
  // from. A controller not yet listed is therefore added below even when it moves within one
  // character, while a listed one that stays in its character keeps its index.
  CCharacter* oldCharacter = _controllerIndex != -1 ? CCharacter::FindCharacter(oldParent) : nullptr;
  if (oldCharacter == newCharacter) return;
  // Either side may be missing (a controller moved to or from the scene root): only an existing
  // character is told.
  if (oldCharacter) oldCharacter->RemoveController(this);
  // Added after the removal because the object has room for one controller index, and the one that
  // remains must be its position in the new character.
  if (newCharacter) newCharacter->AddController(this, nullptr);
}

void CObject3D::OnAncestorChanged(CDataObject* oldParent, CDataObject* newParent) {
  CDataObject::OnAncestorChanged(oldParent, newParent);
  // The characters' cached transforms on both sides of the move are dropped.
  if (oldParent) NotifyAnimCacheCharacterChanged(CCharacter::FindCharacter(oldParent));
  RefreshOwningCharacter();
  // An index means nothing without a character whose list it points into. With a null new parent
  // the index is kept.
  if (!_owningCharacter && newParent && _controllerIndex != -1) _controllerIndex = -1;
  NotifyAnimCacheCharacterChanged(_owningCharacter);
}

void CObject3D::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CDataObject::OnMemberChanged(name, oldValue);
  // A null name does not say which member changed, so it is handled like a change of placement.
  if (name != __LTM.GetNameAtom() && name != __Flags.GetNameAtom() && !name.IsNull()) return;
  // A character's own placement is followed by its cache (its current animation only).
  if (_owningCharacter != this) NotifyAnimCacheCharacterChanged(_owningCharacter);
  // The characters below carry the object's placement in their global transforms.
  std::vector<CCharacter*> below;
  GetChildrenOfKindRec(below);
  for (const CCharacter* character : below) NotifyAnimCacheCharacterChanged(character);
}

void CObject3D::OnAncestorChangedNotificationFromSnapshotCompress() {
  CDataObject::OnAncestorChangedNotificationFromSnapshotCompress();
  if (CController3D* constraint = _constraint.Get()) constraint->OnConstrainedObjectAncestorChanged();
}

void CObject3D::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  RefreshOwningCharacter();
}

void CObject3D::OnBeforeDestruction() {
  CDataObject::OnBeforeDestruction();
  // A character being destroyed drops its whole index with itself.
  if (_owningCharacter && _owningCharacter != this &&
      !(_owningCharacter->GetObjectFlags() & ObjectFlagBeingDestroyed)) {
    _owningCharacter->NameIndex().Remove(this);
    // The character stays known while the references to the object hear of its deletion: a key
    // whose space it is still reads its transform in that character to keep the keyed object where
    // it was.
    return;
  }
  // Reached when the object has no character, is the character itself, or has one that is being
  // destroyed as well; in the last case that character's index is left untouched.
  _owningCharacter = nullptr;
}

void CObject3D::OnAfterCopy(const CDataObject* source) {
  CDataObject::OnAfterCopy(source);
  // The copy counts as a new controller even if the flag had been cleared on the source.
  ModifyFlags(FlagNewController, 0);
  RefreshOwningCharacter();
  const CObject3D* original =
      source && source->IsObject3D() ? static_cast<const CObject3D*>(source) : nullptr;
  // The copy joins the controller list only if the original was in one, the copy has no index yet,
  // and it lies below a character. The owner must have been refreshed before this test.
  if (original && original->_controllerIndex != -1 && _controllerIndex == -1 && _owningCharacter &&
      _owningCharacter != this)
    _owningCharacter->AddController(this, source);
}

void CObject3D::OnUndoMemberChangeFirst(const CAtom& name, CChunk* oldValue) {
  // A name restored by undo or redo was never generated: the owning character files it again.
  if (name == CDataObject::__Name && _owningCharacter && _owningCharacter != this)
    _owningCharacter->NameIndex().Invalidate();
  CDataObject::OnUndoMemberChangeFirst(name, oldValue);
}

bool CObject3D::CanSelect() const {
  return !DataObjectRegVirtual()->HasAnyFlag(CDataObjectRegBase::FlagNotSelectable);
}

bool CObject3D::CanDelete() const {
  if (CController3D* constraint = _constraint.Get())
    if (!constraint->IsSelected()) return false;
  return !DataObjectRegVirtual()->HasAnyFlag(CDataObjectRegBase::FlagNotDeletable);
}

bool CObject3D::CanEditPivot() const {
  if (_constraint.Get()) return false;
  return !DataObjectRegVirtual()->HasAnyFlag(CDataObjectRegBase::FlagPivotNotEditable);
}

bool CObject3D::CanDuplicate() const {
  return !DataObjectRegVirtual()->HasAnyFlag(CDataObjectRegBase::FlagNotCopied |
                                             CDataObjectRegBase::FlagCopiedWithCharacter);
}

bool CObject3D::CanReparent() const {
  if (_constraint.Get()) return false;
  if (DataObjectRegVirtual()->HasAnyFlag(CDataObjectRegBase::FlagNoReparent)) return false;
  return !(_flags & FlagNotReparentable);
}

void CObject3D::UpdateMRSKeyValue(CAnimTrackMRS* track) {
  if (CController3D* constraint = _constraint.Get()) constraint->UpdateConstrainedMRSKeyValue(track);
}

namespace {

// The watchers as they stand, copied: a notice may change the list.
std::vector<CObject3D*> WatchersOf(CObject3D& object) {
  // Null entries are left out, so callers can use each pointer without a test.
  const CReferenceArray<CObject3D>& watchers = object.GetWatchers();
  std::vector<CObject3D*> list;
  list.reserve(watchers.GetCount());
  for (size_t i = 0; i < watchers.GetCount(); ++i)
    if (CObject3D* watcher = watchers.GetAt(i)) list.push_back(watcher);
  return list;
}

}  // namespace

void CObject3D::OnKeyModified(CAnimTrackBase* track) {
  if (CController3D* constraint = _constraint.Get()) constraint->OnConstrainedKeyModified(track);
  // The list is fetched after the constraint has been told. A controller that is both the
  // constraint and a watcher hears of the change twice.
  for (CObject3D* watcher : WatchersOf(*this)) watcher->OnConstrainedKeyModified(track);
}

void CObject3D::OnKeyChanged(CAnimTrackBase* track) {
  if (CController3D* constraint = _constraint.Get()) constraint->OnConstrainedKeyChanged(track);
  for (CObject3D* watcher : WatchersOf(*this)) watcher->OnConstrainedKeyChanged(track);
}

bool CObject3D::OverrideInterpolate(CAnimTrackBase* track, int key) {
  CController3D* constraint = _constraint.Get();
  return constraint && constraint->OverrideConstrainedInterpolate(track, key);
}

void CObject3D::ComputeOverride(CAnimTrackBase* track, std::vector<CMRSKey>& values) {
  if (CController3D* constraint = _constraint.Get()) constraint->ComputeConstrainedOverride(track, values);
}

void CObject3D::ForceConstraintCacheComputation(CAnimTrackBase* track) {
  if (CController3D* constraint = _constraint.Get()) constraint->ForceCacheComputation(track);
}

void CObject3D::ModifyFlags(uint32_t set, uint32_t clear) {
  SetMemberValue(this, __Flags, _flags | set);
  // Reads the flags as the first write left them: with 0x401, setting 0x20 and clearing 0x400
  // gives 0x421 and then 0x21.
  SetMemberValue(this, __Flags, _flags & ~clear);
}

CObject3D* CObject3D::TryMatchPOAN(const std::map<CObject3D*, CObject3D*>& matches) {
  auto found = matches.find(this);
  return found == matches.end() ? nullptr : found->second;
}

void CObject3D::RefreshOwningCharacter() {
  SetOwningCharacter(CCharacter::FindCharacter(this));
}

void CObject3D::SetOwningCharacter(CCharacter* character) {
  if (character == _owningCharacter) return;
  // The old entry has to go before the pointer is overwritten, since the pointer is the only way
  // to the old index. A character is never filed in its own index, hence the tests against this
  // object on both sides.
  if (_owningCharacter && _owningCharacter != this) _owningCharacter->NameIndex().Remove(this);
  _owningCharacter = character;
  if (character && character != this) character->NameIndex().Add(this);
}

CDummy3DUnknownType::CDummy3DUnknownType() = default;

CDummy3DUnknownType::~CDummy3DUnknownType() = default;
