#include "objectmodel/AccessorBase.h"

#include "objectmodel/Chunk.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/UndoRedoManager.h"

#include <cstring>

void CAccessorBase::Open(const CArrayElementOps* elementOps) {
  _object->MemberAccessed(*_member);
  CSerializerStaticBase* serializer = _member->GetSerializer();
  if (!serializer) return;
  if (!_member->HasAnyFlag(CMemberAtomBase::FlagNoUndo) && !_object->IsDocumentUndoSuspended()) {
    // A stale computed member has no value worth restoring.
    if (_object->IsMemberInvalid(*_member)) return;
    if (elementOps)
      _elements = CUndoRedoManager::Get()->OnObjectElementsChange(_object, *_member, *elementOps);
    else
      CUndoRedoManager::Get()->OnObjectChange(_object, *_member);
    return;
  }
  _oldValue = CChunk::Create();
  serializer->Write(GetValuePtr(), *_oldValue);
}

namespace {
// The new value is serialized into one scratch chunk, emptied before each use: closing is not
// re-entered before the comparison is done (the change report comes after it), and the object
// model runs on one thread at a time.
CChunk& ScratchChunk() {
  static CChunk scratch;
  scratch.Resize(0);
  return scratch;
}
}  // namespace

void CAccessorBase::Close() {
  CChunk* oldValue = _oldValue;
  _oldValue = nullptr;
  if (_object->IsInDocument()) {
    CChunk& newValue = ScratchChunk();
    _member->GetSerializer()->Write(GetValuePtr(), newValue);
    const bool changed = oldValue->GetLength() != newValue.GetLength() ||
                         std::memcmp(oldValue->GetData(), newValue.GetData(), oldValue->GetLength()) != 0;
    if (changed) _object->MemberChange(*_member, oldValue);
  }
  CChunk::Free(oldValue);
}
