#include "objectmodel/UndoRedoStack.h"

#include "objectmodel/Atom.h"
#include "objectmodel/Snapshot.h"
#include "objectmodel/UndoRedoManager.h"

#include <algorithm>

CUndoRedoStack::~CUndoRedoStack() {
  if (_open) _open->Destroy();
  for (auto it = _steps.rbegin(); it != _steps.rend(); ++it) (*it)->Destroy();
  for (auto it = _pending.rbegin(); it != _pending.rend(); ++it) (*it)->Destroy();
}

CSnapshot* CUndoRedoStack::GetCurrentSnapshot() {
  if (!_open) _open = CSnapshot::Create();
  return _open;
}

void CUndoRedoStack::OnObjectChange(CDataObject* object, const CMemberAtomBase& member) {
  GetCurrentSnapshot()->OnObjectChange(object, member);
}

void CUndoRedoStack::OnObjectReparent(CDataObject* object, CDataObject* previousParent,
                                      CDataObject* previousSibling) {
  GetCurrentSnapshot()->OnObjectReparent(object, previousParent, previousSibling);
}

void CUndoRedoStack::OnObjectRemoved(CDataObject* object) {
  GetCurrentSnapshot()->OnObjectRemoved(object);
}

void CUndoRedoStack::AddInvalidMember(CDataObject* object, const CMemberAtomBase& member) {
  // The step is opened for the mark when none is: a stale member that no step records is never
  // recomputed, and its stale bit makes every later InvalidateMember a no-op, so the member would
  // stay out of date for good.
  GetCurrentSnapshot()->AddInvalidMember(object, member);
}

std::vector<bool>* CUndoRedoStack::GetTrackElementsArray(CDataObject* object, const CMemberAtomBase& member,
                                                         uint32_t count) {
  if (!_open && count == CSnapshot::LookOnly) return nullptr;
  return GetCurrentSnapshot()->GetTrackElementsArray(object, member, count);
}

// ---- closing a step ----

bool CUndoRedoStack::HasWritableStep(size_t from, size_t to) const {
  to = std::min(to, _steps.size());
  for (size_t i = from; i < to; ++i)
    if (_steps[i]->ContainsWritableModifs()) return true;
  return false;
}

void CUndoRedoStack::DiscardRedoSteps() {
  while (_steps.size() > _current) {
    _steps.back()->Destroy();
    _steps.pop_back();
  }
  // The saved state lay in the dropped part: no step leads back to it any more. (Positions alone
  // would not show it once pending steps are merged in front of the new step.)
  if (_saved > static_cast<int64_t>(_current)) {
    _saved = -1;
    _modified = true;
  }
}

void CUndoRedoStack::TrimOldestSteps() {
  // The limit is read anew for every comparison: the preference may be edited at any time.
  while (!_steps.empty() && _steps.size() >= CUndoRedoManager::GetUndoStackMaxSize()) {
    _steps.front()->Destroy();
    _steps.erase(_steps.begin());
    if (_saved > 0)
      --_saved;
    else
      _saved = -1;
    if (_saved == -1) _modified = true;
  }
  _current = static_cast<uint32_t>(_steps.size());
}

bool CUndoRedoStack::FinalizeAction(const CAtom& name, uint32_t flags) {
  if (!_open) return false;
  // The step stays open while it is compressed: changes that its notifications cause join it.
  const bool kept = _open->Compress(name);
  CSnapshot* step = _open;
  _open = nullptr;
  if (!kept) {
    step->Destroy();
    return false;
  }
  if (!step->ContainsWritableModifs()) {
    _pending.push_back(step);
    return true;
  }
  DiscardRedoSteps();
  TrimOldestSteps();
  if (flags & CUndoRedoManager::ActionFlagNoUndoStep) {
    step->Destroy();
    return false;
  }
  _steps.insert(_steps.end(), _pending.begin(), _pending.end());
  _pending.clear();
  _steps.push_back(step);
  _current = static_cast<uint32_t>(_steps.size());
  if (_saved != -1 && _saved < static_cast<int64_t>(_current)) {
    _modified = HasWritableStep(static_cast<size_t>(_saved), _steps.size());
  } else {
    _saved = -1;
    _modified = true;
  }
  return true;
}

void CUndoRedoStack::OnFileSaved() {
  _saved = static_cast<int32_t>(_current);
  _modified = false;
}

void CUndoRedoStack::UpdateModified() {
  if (_saved == -1) {
    _modified = true;
    return;
  }
  const size_t saved = static_cast<size_t>(_saved);
  _modified = saved != _current &&
              HasWritableStep(std::min<size_t>(saved, _current), std::max<size_t>(saved, _current));
}

// ---- undo and redo ----

bool CUndoRedoStack::CanUndo() const {
  return HasWritableStep(0, _current);
}

bool CUndoRedoStack::CanRedo() const {
  return HasWritableStep(_current, _steps.size());
}

void CUndoRedoStack::UndoNonWritableSnapshots() {
  while (!_pending.empty()) {
    CSnapshot* step = _pending.back();
    _pending.pop_back();
    step->Apply();
    step->Destroy();
  }
}

void CUndoRedoStack::Undo() {
  UndoNonWritableSnapshots();
  while (_current > 0) {
    CSnapshot* step = _steps[--_current];
    step->Apply();
    if (step->ContainsWritableModifs()) break;
  }
  UpdateModified();
}

void CUndoRedoStack::Redo() {
  UndoNonWritableSnapshots();
  while (_current < _steps.size()) {
    CSnapshot* step = _steps[_current++];
    step->Apply();
    if (step->ContainsWritableModifs()) break;
  }
  UpdateModified();
}

void CUndoRedoStack::UndoCurrent() {
  if (_open) _open->UndoCurrent();
}

void CUndoRedoStack::NotifyMemberChanges() {
  if (_open) _open->NotifyMemberChanges();
}

const CAtom& CUndoRedoStack::GetUndoCmdName(uint32_t n) const {
  for (size_t i = _current; i-- > 0;) {
    if (!_steps[i]->ContainsWritableModifs()) continue;
    if (n-- == 0) return _steps[i]->GetName();
  }
  return CAtom::NullAtom;
}

const CAtom& CUndoRedoStack::GetRedoCmdName(uint32_t n) const {
  for (size_t i = _current; i < _steps.size(); ++i) {
    if (!_steps[i]->ContainsWritableModifs()) continue;
    if (n-- == 0) return _steps[i]->GetName();
  }
  return CAtom::NullAtom;
}
