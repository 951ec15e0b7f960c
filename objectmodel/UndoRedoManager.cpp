/*
 * Keeps one undo stack per document and routes the object model's change reports to it. A report
 * finds the root of the changed object, passes the filters for its kind of change and lands in the
 * open step of that root's stack. FinalizeAction closes the open steps of all documents, while
 * Undo and Redo work on one. The stacks are keyed by the root's reference target, held from
 * GetOrCreateStack to DestroyStack, so a key outlives its root. Recording may create a stack;
 * queries go through GetStack and create nothing.
 */
#include "objectmodel/UndoRedoManager.h"

#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/SingletonDestruction.h"
#include "objectmodel/Snapshot.h"
#include "objectmodel/UndoRedoStack.h"
#include "objectmodel/UnrecordedErasures.h"

#include <algorithm>

#include <iterator>

CUndoRedoManager* CUndoRedoManager::_Instance = nullptr;
CUndoRedoManager::MaxSizeSource CUndoRedoManager::_MaxSizeSource = nullptr;
POM_SINGLETON_DESTRUCTOR(CUndoRedoManager);

namespace {

bool IsUndone(const CDataObject* object) {
  return !object->DataObjectRegVirtual()->HasAnyFlag(CDataObjectRegBase::FlagNoUndo);
}

// Hierarchy changes are not recorded while the document loads or while its owner builds or tears
// it down.
bool RecordsHierarchy(const CDataObject* root) {
  // Either flag is enough to stop recording. They are read from the root, so they apply to the
  // whole document at once.
  return !(root->GetObjectFlags() &
           (CDataObject::ObjectFlagDocumentLoading | CDataObject::ObjectFlagUndoSuspended));
}

// The documents whose erasures are not recorded (CUnrecordedErasures), one entry per live guard.
std::vector<const CDataObject*>& UnrecordedErasureDocuments() {
  static std::vector<const CDataObject*> documents;
  return documents;
}

}  // namespace

CUnrecordedErasures::CUnrecordedErasures(const CDataObject* document) : _document(document) {
  // A null document makes an inert guard: no entry is added here, and the destructor returns early
  // to match.
  if (_document) UnrecordedErasureDocuments().push_back(_document);
}

CUnrecordedErasures::~CUnrecordedErasures() {
  if (!_document) return;
  std::vector<const CDataObject*>& documents = UnrecordedErasureDocuments();
  // Takes off the latest entry of this document, so nested guards on one document remove one entry
  // each. The base of a reverse iterator lies one element past it, hence the extra step: with
  // entries A, B, A the search for A stops at index 2, next(found) refers to index 1, and its base
  // is index 2, the element to erase.
  const auto found = std::find(documents.rbegin(), documents.rend(), _document);
  if (found != documents.rend()) documents.erase(std::next(found).base());
}

bool CUnrecordedErasures::Covers(const CDataObject* document) {
  const std::vector<const CDataObject*>& documents = UnrecordedErasureDocuments();
  return !documents.empty() && std::find(documents.begin(), documents.end(), document) != documents.end();
}

CUndoRedoManager* CUndoRedoManager::Get() {
  if (!_Instance) _Instance = new CUndoRedoManager;
  return _Instance;
}

void CUndoRedoManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

// DestroyStack erases the entry it is given, so the first entry is fetched afresh in each round
// instead of advancing an iterator.
CUndoRedoManager::~CUndoRedoManager() {
  while (!_stacks.empty()) DestroyStack(_stacks.begin());
}

void CUndoRedoManager::SetUndoStackMaxSizeSource(MaxSizeSource source) {
  _MaxSizeSource = source;
}

uint32_t CUndoRedoManager::GetUndoStackMaxSize() {
  return _MaxSizeSource ? _MaxSizeSource() : DefaultUndoStackMaxSize;
}

// ---- histories ----

CUndoRedoStack* CUndoRedoManager::GetStack(const CDataObject* document) const {
  // A document without a target cannot have a history, because GetOrCreateStack builds the target
  // first. A mere query therefore builds none.
  CRefTarget* target = document ? document->GetRefTarget() : nullptr;
  if (!target) return nullptr;
  auto found = _stacks.find(target);
  return found == _stacks.end() ? nullptr : found->second;
}

CUndoRedoStack* CUndoRedoManager::GetOrCreateStack(CDataObject* document) {
  CRefTarget* target = document->GetOrBuildRefTarget();
  // One lookup both finds and inserts. The null placeholder is replaced at once when the entry is
  // new, and the hold is taken once per entry, matching the single release in DestroyStack.
  auto [it, added] = _stacks.try_emplace(target, nullptr);
  if (added) {
    it->second = new CUndoRedoStack;
    target->AddUndoHold();
  }
  return it->second;
}

void CUndoRedoManager::DestroyStack(std::map<CRefTarget*, CUndoRedoStack*>::iterator it) {
  CRefTarget* target = it->first;
  CUndoRedoStack* stack = it->second;
  // The key and the stack were copied out because erasing invalidates the iterator. The hold is
  // released last, so the target stays held while the stack is deleted.
  _stacks.erase(it);
  delete stack;
  CRefTarget::ReleaseUndoHold(target);
}

void CUndoRedoManager::DropOrphanStacks() {
  for (auto it = _stacks.begin(); it != _stacks.end();) {
    // The successor is taken before DestroyStack can erase the current entry; erasing from a map
    // leaves iterators to other entries valid.
    auto next = std::next(it);
    if (!it->first->GetObject()) DestroyStack(it);
    it = next;
  }
}

// ---- recording ----

void CUndoRedoManager::OnObjectChange(CDataObject* object, const CMemberAtomBase& member) {
  CDataObject* root = object->GetFileRootObject();
  if (!root || object->IsDocumentLoading()) return;
  // The history is created before the undo filter, so even a change that is not recorded gives its
  // document one.
  CUndoRedoStack* stack = GetOrCreateStack(root);
  if (!IsUndone(object) || member.HasAnyFlag(CMemberAtomBase::FlagNoUndo)) return;
  stack->OnObjectChange(object, member);
}

CArrayElementsRecord* CUndoRedoManager::OnObjectElementsChange(CDataObject* object,
                                                               const CMemberAtomBase& member,
                                                               const CArrayElementOps& ops) {
  CDataObject* root = object->GetFileRootObject();
  if (!root || object->IsDocumentLoading()) return nullptr;
  CUndoRedoStack* stack = GetOrCreateStack(root);
  if (!IsUndone(object) || member.HasAnyFlag(CMemberAtomBase::FlagNoUndo)) return nullptr;
  // Elements without a serializer of their own are recorded with the whole member.
  if (!ops.GetElementSerializer()) {
    stack->OnObjectChange(object, member);
    return nullptr;
  }
  return stack->GetCurrentSnapshot()->OnObjectElementsChange(object, member, ops);
}

void CUndoRedoManager::OnObjectReparent(CDataObject* object, CDataObject* previousParent,
                                        CDataObject* previousSibling) {
  CDataObject* root = object->GetFileRootObject();
  // For a move between documents the new document gets the record: the previous parent's root is
  // consulted just when the object has none itself.
  if (!root && previousParent) root = previousParent->GetFileRootObject();
  if (!root || !RecordsHierarchy(root)) return;
  CUndoRedoStack* stack = GetOrCreateStack(root);
  if (!IsUndone(object)) return;
  stack->OnObjectReparent(object, previousParent, previousSibling);
}

void CUndoRedoManager::OnObjectRemoved(CDataObject* object) {
  CDataObject* root = object->GetFileRootObject();
  // A live CUnrecordedErasures guard stops the report before a history is created. It mutes
  // erasures alone; OnObjectReparent does not consult it.
  if (!root || !RecordsHierarchy(root) || CUnrecordedErasures::Covers(root)) return;
  CUndoRedoStack* stack = GetOrCreateStack(root);
  // An object without parent is a document root or outside the tree: nothing puts it back.
  if (!IsUndone(object) || !object->GetParent()) return;
  stack->OnObjectRemoved(object);
}

void CUndoRedoManager::AddInvalidMember(CDataObject* object, const CMemberAtomBase& member) {
  // Tested before the history is created, so a stale member that is not undone leaves the document
  // without one.
  if (member.HasAnyFlag(CMemberAtomBase::FlagNoUndo)) return;
  CDataObject* root = object->GetFileRootObject();
  if (!root) return;
  CUndoRedoStack* stack = GetOrCreateStack(root);
  if (!IsUndone(object)) return;
  stack->AddInvalidMember(object, member);
}

std::vector<bool>* CUndoRedoManager::GetTrackElementsArray(CDataObject* object, const CMemberAtomBase& member,
                                                           uint32_t count) {
  CDataObject* root = object->GetFileRootObject();
  if (!root) return nullptr;
  // Looking up must not create a history as a side effect. Any other count, zero included, may
  // create one.
  CUndoRedoStack* stack = count == LookOnly ? GetStack(root) : GetOrCreateStack(root);
  return stack ? stack->GetTrackElementsArray(object, member, count) : nullptr;
}

// ---- actions ----

bool CUndoRedoManager::FinalizeAction(const CAtom& name, uint32_t flags) {
  // Runs first, so that no stack whose root is already gone is asked to close a step.
  DropOrphanStacks();
  // In the loop the call stands left of the ||, so each stack closes its step even after another
  // has answered true; the reverse order would short-circuit and leave later documents open.
  bool kept = false;
  // Closing a step may record into other documents (their stacks may appear meanwhile); map
  // iterators stay valid through insertions.
  for (auto& entry : _stacks) kept = entry.second->FinalizeAction(name, flags) || kept;
  return kept;
}

void CUndoRedoManager::UndoCurrent(CDataObject* document) {
  if (CUndoRedoStack* stack = GetStack(document)) stack->UndoCurrent();
}

void CUndoRedoManager::NotifyMemberChanges(CDataObject* document) {
  if (CUndoRedoStack* stack = GetStack(document)) stack->NotifyMemberChanges();
}

bool CUndoRedoManager::CanUndo(const CDataObject* document) const {
  const CUndoRedoStack* stack = GetStack(document);
  return stack && stack->CanUndo();
}

bool CUndoRedoManager::CanRedo(const CDataObject* document) const {
  const CUndoRedoStack* stack = GetStack(document);
  return stack && stack->CanRedo();
}

void CUndoRedoManager::Undo(CDataObject* document) {
  CUndoRedoStack* stack = GetStack(document);
  if (!stack) return;
  // Raised just around the stack's work, after the early return, so that code called during the
  // restore can tell it from an edit through IsUndoInProgress.
  _undoInProgress = true;
  stack->Undo();
  _undoInProgress = false;
}

void CUndoRedoManager::Redo(CDataObject* document) {
  CUndoRedoStack* stack = GetStack(document);
  if (!stack) return;
  _undoInProgress = true;
  stack->Redo();
  _undoInProgress = false;
}

const CAtom& CUndoRedoManager::GetUndoCmdName(const CDataObject* document, uint32_t n) const {
  const CUndoRedoStack* stack = GetStack(document);
  // The result is a reference, so the answer without history must be an object that outlives the
  // call, here the static NullAtom.
  return stack ? stack->GetUndoCmdName(n) : CAtom::NullAtom;
}

const CAtom& CUndoRedoManager::GetRedoCmdName(const CDataObject* document, uint32_t n) const {
  const CUndoRedoStack* stack = GetStack(document);
  return stack ? stack->GetRedoCmdName(n) : CAtom::NullAtom;
}

bool CUndoRedoManager::IsModified(const CDataObject* document) const {
  const CUndoRedoStack* stack = GetStack(document);
  return stack && stack->IsModified();
}

void CUndoRedoManager::OnFileSaved(CDataObject* document) {
  if (CUndoRedoStack* stack = GetStack(document)) stack->OnFileSaved();
}

void CUndoRedoManager::OnFileClosed(CDataObject* document) {
  CRefTarget* target = document ? document->GetRefTarget() : nullptr;
  // DestroyStack needs the map position, not the stack pointer, so GetStack does not serve here. A
  // null document, or one without target or history, ends up at end() and nothing happens.
  auto found = target ? _stacks.find(target) : _stacks.end();
  if (found != _stacks.end()) DestroyStack(found);
}
