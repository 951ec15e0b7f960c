/*
 * Implements the root class of the object hierarchy: its registration on first use, names, tree
 * queries, and the reporting of changes. A change is first noted for the whole model, then given
 * to the object's own hook, and only then to others: subscribers and the reference target for
 * members, registered dependants for arrays. Computed members work through two masks, where an
 * invalid bit marks a stale value and a pending bit permits the recomputation of a member that
 * undo records.
 */
#include "objectmodel/DataObject.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/ModelChanges.h"
#include "objectmodel/ObjectModelHooks.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "objectmodel/UndoRedoManager.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

// The root class is registered by hand: it has no parent layout or registration.
CDataObjectOrSmartStructRegAtom<CDataObject> CDataObject::_id;
// Null until DataObjectContentReg() fills both pointers; as constant initialisation, this takes
// effect before any dynamic initialiser runs.
CDataObjectContentReg* CDataObject::_dataObjectContentReg = nullptr;
CDataObjectReg<CDataObject>* CDataObject::_dataObjectReg = nullptr;
CObjectIcon CDataObject::_classIcon{QString()};

// Makes the layout first because the registration is built from it. Later calls return the same
// layout.
CDataObjectContentReg* CDataObject::DataObjectContentReg() {
  if (!_dataObjectContentReg) {
    _dataObjectContentReg = CDataObjectContentReg::Create(_id, nullptr);
    _dataObjectReg = CDataObjectReg<CDataObject>::Make(nullptr, _dataObjectContentReg,
                                                       QStringLiteral("Hierarchy Object"), 0, &_classIcon);
  }
  return _dataObjectContentReg;
}

CDataObjectRegBase* CDataObject::ClassReg() {
  // Called for its side effect: it fills _dataObjectReg on the first use.
  DataObjectContentReg();
  return _dataObjectReg;
}

CDataObject* CDataObject::Create_() {
  return ClassReg()->CreateObject();
}

POM_MEMBER(CDataObject, Name, _name, 0);

namespace {
const CAtom& DefaultName() {
  // A local static is made on the first call, so the atom exists even for an object constructed
  // during static initialisation.
  static const CAtom name("Default name");
  return name;
}
}  // namespace

CDataObject::CDataObject() {
  SetMemberValue(this, __Name, DefaultName());
}

CDataObject::~CDataObject() {
  delete _arrayDependants;
  DeleteChildNameIndex(_childNames);
  // Normally done by Destroy; an object deleted another way must not leave its target pointing at
  // freed memory.
  if (_refTarget) _refTarget->OnDestroy();
}

CDataObjectRegBase* CDataObject::DataObjectRegVirtual() const {
  return _dataObjectReg ? _dataObjectReg : ClassReg();
}

CDataObjectContentReg* CDataObject::DataObjectContentRegVirtual() const {
  return _dataObjectContentReg ? _dataObjectContentReg : DataObjectContentReg();
}

CRefTarget* CDataObject::GetOrBuildRefTarget() {
  // The target is made on first demand, so an object that nobody asked one for has none; this is
  // why other methods test _refTarget for null.
  if (!_refTarget) _refTarget = CRefTarget::BuildTarget(this);
  return _refTarget;
}

// ---- Default hooks ------------------------------------------------------------------------------

void CDataObject::ReplaceRefsVirtual(const CDataObjectMap&) {}
void CDataObject::OnMemberChanged(const CAtom&, CChunk*) {}
void CDataObject::UpdateMemberValue(const CMemberAtomBase&) {}
// The object that HierarchyCompare uses in place of this one; an override can name another.
const CDataObject* CDataObject::GetVicariousCompare() const {
  return this;
}
void CDataObject::OnParentChanged(CDataObject*) {}
void CDataObject::OnAncestorChanged(CDataObject*, CDataObject*) {}
void CDataObject::OnAncestorModified(CDataObject*, CDataObject*) {}
void CDataObject::OnAncestorChangedNotificationFromSnapshotCompress() {}
void CDataObject::OnHierarchyChanged() {}
void CDataObject::OnCreation() {}
void CDataObject::OnDeletion() {}
void CDataObject::OnAfterConstruction() {}
// An override has to call this version, or the being-destroyed flag is not set by it.
void CDataObject::OnBeforeDestruction() {
  _objectFlags |= ObjectFlagBeingDestroyed;
}
void CDataObject::OnAfterCopy(const CDataObject*) {}
void CDataObject::OnAdd(const CAtom&, uint32_t, uint32_t) {}
void CDataObject::OnRemove(const CAtom&, uint32_t, uint32_t) {}
void CDataObject::OnReorder(const CAtom&, const std::vector<uint32_t>&) {}
void CDataObject::OnReorderRCP(const CAtom&, const std::vector<uint32_t>&) {}
void CDataObject::OnDepAdd(CDataObject*, const CAtom&, uint32_t, uint32_t) {}
void CDataObject::OnDepRemove(CDataObject*, const CAtom&, uint32_t, uint32_t) {}
void CDataObject::OnDepReorder(CDataObject*, const CAtom&, const std::vector<uint32_t>&) {}
void CDataObject::OnDepReorderRCP(CDataObject*, const CAtom&, const std::vector<uint32_t>&) {}
bool CDataObject::CanSelect() const {
  return false;
}
bool CDataObject::CanDelete() const {
  return false;
}
void CDataObject::InitParametersForOrientationPreservationInAnimationModeForFabrikSolve() {}
void CDataObject::ClearParametersUsedForOrientationPreservationInAnimationModeForFabrikSolve() {}
bool CDataObject::IsObject3D() const {
  return false;
}
void CDataObject::OnUndoMemberChangeFirst(const CAtom&, CChunk*) {}
// A change made by undo is reported along the same path as an ordinary edit.
void CDataObject::OnUndoMemberChange(const CAtom& name, CChunk* oldValue) {
  MemberChange(name, oldValue);
}
void CDataObject::OnObjectLoaded() {}
void CDataObject::OnChildrenLoaded() {}
void CDataObject::OnFileLoaded() {}
void CDataObject::OnMemberModified(const CAtom&) {}

void CDataObject::ReadObsoleteMember(const std::pair<CAtom, CAtom>&, CSerializerStaticBase* serializer,
                                     CStream& stream) {
  // The value's bytes must be consumed even though no member takes them, or the next stored member
  // would be read from the wrong position. An override that reads the value has to consume exactly
  // as much.
  if (serializer) serializer->Skip(stream);
}

CObjectIcon* CDataObject::GetIcon() const {
  return DataObjectRegVirtual()->GetIcon();
}

QString CDataObject::GetClassDisplayName() const {
  return DataObjectRegVirtual()->GetDisplayName();
}

RGBAi CDataObject::GetColorInSloughToTargetDialog() const {
  if (auto color = ObjectModelHooks().defaultMatchingColor) return color();
  return RGBAi{62, 62, 62, 255};
}

CDataObjectRegBase* CDataObject::GetPOANSaveClassReg() const {
  return DataObjectRegVirtual();
}

bool CDataObject::IsSelected() const {
  // Without a hook installed, nothing counts as selected.
  auto isSelected = ObjectModelHooks().isSelected;
  return isSelected && isSelected(this);
}

bool CDataObject::IsLastSelected() const {
  auto isLastSelected = ObjectModelHooks().isLastSelected;
  return isLastSelected && isLastSelected(this);
}

QString CDataObject::GetCantDeleteMessage() const {
  auto localText = ObjectModelHooks().localText;
  const QString text = localText ? localText(930) : QString();
  // QString::arg warns when the text has no place marker, so such a text is returned unchanged.
  return text.contains(QLatin1String("%1")) ? text.arg(GetName().GetName()) : text;
}

// ---- Class tests and queries -------------------------------------------------------------------

bool CDataObject::IsClassOf(const CDataObjectRegBase* registration) const {
  // Exact class only; an object of a derived class answers false here but can pass IsKindOf.
  return DataObjectRegVirtual() == registration;
}

bool CDataObject::IsKindOf(const CDataObjectRegBase* registration) const {
  // The question is put to the given class, whether this object's class is its child. A null
  // registration answers false.
  return registration && registration->IsChild(DataObjectRegVirtual());
}

bool CDataObject::HasAncestorOf(const CDataObjectRegBase* registration) const {
  // The walk starts at the object itself, so an object of the class counts as its own ancestor.
  for (const CDataObject* object = this; object; object = object->_parent)
    if (object->IsKindOf(registration)) return true;
  return false;
}

CDataObject* CDataObject::GetChild(const CDataObjectRegBase* registration) const {
  // Looks at direct children only and returns the first match in child order.
  for (CDataObject* child : GetChildren())
    if (child->IsKindOf(registration)) return child;
  return nullptr;
}

bool CDataObject::IsAncestor(const CDataObject* object) const {
  // Climbs from the given object, so an object is its own ancestor, and null gives false.
  for (; object; object = object->_parent)
    if (object == this) return true;
  return false;
}

// Appends the objects of `list` found in this subtree, parents before children. `result` is not
// cleared first, objects outside the subtree are left out, and duplicates in `list` come out once.
void CDataObject::GetHierarchyOrder(const std::vector<CDataObject*>& list,
                                    std::vector<CDataObject*>& result) const {
  const std::unordered_set<const CDataObject*> wanted(list.begin(), list.end());
  // Iterative pre-order walk: deep hierarchies must not exhaust the stack.
  std::vector<const CDataObject*> pending{this};
  while (!pending.empty()) {
    const CDataObject* object = pending.back();
    pending.pop_back();
    if (wanted.count(object)) result.push_back(const_cast<CDataObject*>(object));
    // Children are pushed from last to first because the stack reverses them: for children A and
    // B, B is pushed before A, so A and its whole subtree come out before B.
    for (const CDataObject* child = object->_lastChild; child; child = child->_previousSibling)
      pending.push_back(child);
  }
}

void CDataObject::GetAscendingHierarchy(std::set<CDataObject*>& ancestors) {
  ancestors.clear();
  // Includes the object itself. The set orders by pointer, so the climbing order is lost.
  for (CDataObject* object = this; object; object = object->_parent) ancestors.insert(object);
}

bool CDataObject::DataObjectComp::operator()(const CDataObject* a, const CDataObject* b) const {
  const QString& nameA = a->GetName().GetName();
  const QString& nameB = b->GetName().GetName();
  if (nameA != nameB) return nameA < nameB;
  // The address breaks ties, so a set keeps two objects of the same name. Renaming an object while
  // it sits in such a set would break the set's order.
  return a < b;
}

// True when this object is the other or lies above it, false when it lies below. Unrelated objects
// answer true in both directions, as does an object compared with itself, so this is not the
// strict ordering that std::sort requires.
bool CDataObject::HierarchyCompare(const CDataObject* other) const {
  const CDataObject* a = GetVicariousCompare();
  const CDataObject* b = other->GetVicariousCompare();
  for (const CDataObject* object = b; object; object = object->_parent)
    if (object == a) return true;
  for (const CDataObject* object = a; object; object = object->_parent)
    if (object == b) return false;
  return true;
}

CDataObject* CDataObject::GetChildAt(uint32_t index) const {
  CDataObject* child = _firstChild;
  // Walks the sibling links, so the cost grows with the index; an index past the last child gives
  // null.
  for (; child && index; --index) child = child->_nextSibling;
  return child;
}

int64_t CDataObject::GetChildIndex(const CDataObject* child) const {
  int64_t index = 0;
  for (const CDataObject* object = _firstChild; object; object = object->_nextSibling, ++index)
    if (object == child) return index;
  // Also the answer for a null child, since the loop compares existing children only.
  return -1;
}

// ---- Names ---------------------------------------------------------------------------------------

const CAtom& CDataObject::GetName() const {
  // A stale name is recomputed on reading, which changes the object from a const method; hence the
  // cast.
  if (_invalidMask & __Name.GetValidMask()) const_cast<CDataObject*>(this)->DoUpdateMemberValue(__Name);
  return _name;
}

void CDataObject::WriteName(const CAtom& name) {
  SetMemberValue(this, __Name, name);
}

void CDataObject::SetName(const CAtom& name) {
  // Only an object with a parent has its name passed through GenerateUniqueName. WriteName omits
  // that step and stores the name as given.
  WriteName(_parent ? GenerateUniqueName(name) : name);
}

QString CDataObject::GetFullName() const {
  QString fullName;
  // Built from the leaf upwards, leaving out the document root: C under B under the root gives
  // "B/C".
  for (const CDataObject* object = this; object && !object->IsDocumentRoot(); object = object->_parent)
    fullName =
        fullName.isEmpty() ? object->GetName().GetName() : object->GetName().GetName() + '/' + fullName;
  return fullName;
}

// ---- Array dependants -------------------------------------------------------------------------

void CDataObject::RegisterArrayDep(const CAtom& name, CDataObject* dependant) {
  if (!_arrayDependants) _arrayDependants = new std::vector<ArrayDependant>;
  // The same pair may be entered twice; it is then told twice, and each unregistration removes one
  // entry.
  _arrayDependants->push_back({name, dependant});
}

namespace {
// Dependants unregistered so far, of any object (wrapping): a walk over an object's dependants looks
// each one up again only when some dependant left meanwhile.
std::atomic<uint64_t> g_dependantRemovals{0};

// An unregistered dependant leaves a hole in place of its entry, so that the entries after it keep
// their places instead of moving down one by one: a closing document unregisters the tracks of a
// layer from the first to the last. Holes at the end go at once; the others are dropped together
// once an unregistration has passed at least as many as the square root of the list's length: n
// dependants leaving from the first onwards then cost about n·√n entry visits instead of the n²/2
// entry moves of erasing each entry in place.
char g_holeTag;
CDataObject* Hole() {
  // The address of a private variable cannot equal that of an object. It is only compared, never
  // dereferenced.
  return reinterpret_cast<CDataObject*>(&g_holeTag);
}
}  // namespace

void CDataObject::UnregisterArrayDep(const CAtom& name, CDataObject* dependant) {
  if (!_arrayDependants) return;
  std::vector<ArrayDependant>& entries = *_arrayDependants;
  size_t holesPassed = 0;
  for (ArrayDependant& entry : entries) {
    if (entry.dependant == Hole()) {
      ++holesPassed;
      continue;
    }
    if (entry.name != name || entry.dependant != dependant) continue;
    entry.dependant = Hole();
    // Lets walks in progress notice the removal; relaxed order suffices for a bare counter that
    // publishes no other data.
    g_dependantRemovals.fetch_add(1, std::memory_order_relaxed);
    // With 100 entries leaving from the first onwards, the eleventh unregistration passes 10
    // holes; 10 * 10 reaches 100, so all 11 holes go at once and 89 entries remain.
    if (holesPassed * holesPassed >= entries.size()) {
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [](const ArrayDependant& e) { return e.dependant == Hole(); }),
                    entries.end());
    } else {
      while (!entries.empty() && entries.back().dependant == Hole()) entries.pop_back();
    }
    // The loop must end here, because the vector may have shrunk under its iterators. The vector
    // itself is kept even when empty, since a walk in ForEachDependant may hold a pointer to it.
    return;
  }
}

bool CDataObject::HasArrayDep(const CAtom& name, const CDataObject* dependant) const {
  if (!_arrayDependants) return false;
  // Holes need no test, as their marker matches no real dependant.
  for (const ArrayDependant& entry : *_arrayDependants)
    if (entry.name == name && entry.dependant == dependant) return true;
  return false;
}

namespace {
// Calls `tell` for each dependant registered under `name` when the walk began and still registered
// when its turn comes. The registrations are searched again only after some dependant left: a layer
// tells each of its tracks of every edit of its time array.
template <class Dependants, class F>
void ForEachDependant(Dependants* dependants, const CAtom& name, F&& tell) {
  if (!dependants) return;
  // A callback may register or unregister dependants and so invalidate iterators over the list;
  // the walk therefore runs on a copy. Dependants added meanwhile are not told this time.
  std::vector<CDataObject*> copy;
  for (const auto& entry : *dependants)
    if (entry.name == name && entry.dependant != Hole()) copy.push_back(entry.dependant);
  const uint64_t removals = g_dependantRemovals.load(std::memory_order_relaxed);
  for (CDataObject* dependant : copy) {
    // A removal from any object's list changes the counter and forces the search below; it stays
    // forced for the rest of this walk.
    bool present = removals == g_dependantRemovals.load(std::memory_order_relaxed);
    for (auto it = dependants->begin(); !present && it != dependants->end(); ++it)
      present = it->name == name && it->dependant == dependant;
    // A dependant that left may already be destroyed. The search compares pointers only, so it is
    // not touched before it is found.
    if (present) tell(dependant);
  }
}
}  // namespace

void CDataObject::NotifyOnAdd(const CAtom& name, uint32_t index, uint32_t count) {
  NoteModelChange();
  OnAdd(name, index, count);
  // The list is read after the object's own hook has run, so a dependant registered by that hook
  // is told as well.
  ForEachDependant(_arrayDependants, name, [&](CDataObject* d) { d->OnDepAdd(this, name, index, count); });
}

void CDataObject::NotifyOnRemove(const CAtom& name, uint32_t index, uint32_t count) {
  NoteModelChange();
  OnRemove(name, index, count);
  ForEachDependant(_arrayDependants, name, [&](CDataObject* d) { d->OnDepRemove(this, name, index, count); });
}

void CDataObject::NotifyOnReorder(const CAtom& name, const std::vector<uint32_t>& order) {
  NoteModelChange();
  OnReorder(name, order);
  ForEachDependant(_arrayDependants, name, [&](CDataObject* d) { d->OnDepReorder(this, name, order); });
}

void CDataObject::NotifyOnReorderRCP(const CAtom& name, const std::vector<uint32_t>& sources) {
  NoteModelChange();
  OnReorderRCP(name, sources);
  ForEachDependant(_arrayDependants, name, [&](CDataObject* d) { d->OnDepReorderRCP(this, name, sources); });
}

// ---- Member change reporting and computed members ------------------------------------------

void CDataObject::MemberChange(const CAtom& name, CChunk* oldValue) {
  NoteModelChange();
  // An object outside any file, or one whose document is loading, still counts as a model change
  // but tells nobody.
  if (!_fileRoot || IsDocumentLoading()) return;
  OnMemberChanged(name, oldValue);
  CSubscriptorRegistry::OnMemberChange(_fileRoot, this, name);
  if (_refTarget) _refTarget->NotifyValueChanged(name);
}

void CDataObject::MemberAccessed(const CAtom& name) {
  // Same condition as for changes, but reading a member notes no model change.
  if (!_fileRoot || IsDocumentLoading()) return;
  CSubscriptorRegistry::OnMemberAccess(_fileRoot, this, name);
  if (_refTarget) _refTarget->NotifyValueAccessed(name);
}

void CDataObject::MemberModified(const CAtom& name) {
  OnMemberModified(name);
}

void CDataObject::InvalidateMember(const CMemberAtomBase& member) {
  const uint32_t bit = member.GetValidMask();
  // A zero mask means the member has no validity bit and cannot become stale. The second test
  // keeps a member that is already invalid from being queued again.
  if (!bit || (_invalidMask & bit)) return;
  _invalidMask |= bit;
  CUndoRedoManager::Get()->AddInvalidMember(this, member);
}

// Recomputes a stale member when that is allowed: one flagged as not recorded for undo at once,
// any other only while its pending bit is set. The invalid bit is not cleared here.
void CDataObject::DoUpdateMemberValue(const CMemberAtomBase& member) {
  const uint32_t bit = member.GetValidMask();
  if (!(_invalidMask & bit)) return;
  if (!member.HasAnyFlag(CMemberAtomBase::FlagNoUndo) && !(_pendingUpdateMask & bit)) return;
  // Cleared before the update, so that for a member recorded for undo a nested read of it stops at
  // the test above instead of recursing.
  _pendingUpdateMask &= ~bit;
  UpdateMemberValue(member);
}

// Runs OnAfterConstruction from the top down, then unsaved values and OnFileLoaded from the bottom
// up, so a parent's OnFileLoaded finds its children finished.
void CDataObject::NotifyFileLoaded() {
  OnAfterConstruction();
  for (CDataObject* child = _firstChild; child;) {
    // Taken before the call, whose hooks may unlink the child from its siblings.
    CDataObject* next = child->_nextSibling;
    child->NotifyFileLoaded();
    child = next;
  }
  DataObjectContentRegVirtual()->UpdateUnsavedMemberValues(this);
  OnFileLoaded();
}

void CDataObject::UpdateChildLTMAccordingToBindOrDefaultPoseRec() {
  auto update = ObjectModelHooks().updateLTMFromBindOrDefaultPose;
  if (!update) return;
  // An object that is not 3D is passed over, but its children are still visited. Parents are
  // updated before their children.
  if (IsObject3D()) update(this);
  for (CDataObject* child : GetChildren()) child->UpdateChildLTMAccordingToBindOrDefaultPoseRec();
}

void CDataObject::UpdateChildAndAncestorLTMAccordingToBindOrDefaultPose() {
  auto update = ObjectModelHooks().updateLTMFromBindOrDefaultPose;
  if (!update) return;
  UpdateChildLTMAccordingToBindOrDefaultPoseRec();
  // The subtree, this object included, is done by now; the ancestors follow from the nearest up to
  // the root.
  for (CDataObject* ancestor = _parent; ancestor; ancestor = ancestor->_parent)
    if (ancestor->IsObject3D()) update(ancestor);
}
