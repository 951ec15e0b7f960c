#include "objectmodel/AccessorBase.h"

#include "objectmodel/Chunk.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/UndoRedoManager.h"

#include <cstring>

void CAccessorBase::Open() {
  _object->MemberAccessed(*_member);
  CSerializerStaticBase* serializer = _member->GetSerializer();
  if (!serializer) return;
  if (!_member->HasAnyFlag(CMemberAtomBase::FlagNoUndo) && !_object->IsDocumentUndoSuspended()) {
    // A stale computed member has no value worth restoring.
    if (!_object->IsMemberInvalid(*_member)) CUndoRedoManager::Get()->OnObjectChange(_object, *_member);
    return;
  }
  _oldValue = CChunk::Create();
  serializer->Write(GetValuePtr(), *_oldValue);
}

void CAccessorBase::Close() {
  CChunk* oldValue = _oldValue;
  _oldValue = nullptr;
  if (_object->IsInDocument()) {
    CChunk* newValue = CChunk::Create();
    _member->GetSerializer()->Write(GetValuePtr(), *newValue);
    const bool changed = oldValue->GetLength() != newValue->GetLength() ||
                         std::memcmp(oldValue->GetData(), newValue->GetData(), oldValue->GetLength()) != 0;
    CChunk::Free(newValue);
    if (changed) _object->MemberChange(*_member, oldValue);
  }
  CChunk::Free(oldValue);
}
