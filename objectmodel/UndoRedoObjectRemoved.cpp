#include "objectmodel/UndoRedoObjectRemoved.h"

#include "objectmodel/Chunk.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/PooledStorage.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/UndoRedoObjectAdded.h"
#include "objectmodel/internal/UndoHolds.h"

#include <new>

namespace {

// Members carried by undo chunks: those recorded for undo, and those kept in records despite not
// being undone. The same selection as the member writer's on an undo chunk.
bool IsInUndoRecords(const CMemberAtomBase& member) {
  return member.GetSerializer() && (!member.HasAnyFlag(CMemberAtomBase::FlagNoUndo) ||
                                    member.HasAnyFlag(CMemberAtomBase::FlagKeptInUndoRecords));
}

// The member writer's walk on an undo chunk (parent layout first, own members in order), with the
// recorded values in place of the current ones.
void WriteMembers(CChunk& chunk, const CDataObjectContentReg& layout, const CDataObject* object,
                  const CUndoRedoObjectRemoved::MemberValues& recorded) {
  if (const CDataObjectContentReg* parent = layout.GetParent())
    WriteMembers(chunk, *parent, object, recorded);
  const CDataObjectBase* base = object;
  for (const CMemberAtomBase* member : layout.GetOwnMembers()) {
    if (!IsInUndoRecords(*member)) continue;
    auto found = recorded.find(member);
    if (found != recorded.end())
      chunk.AppendContentOf(*found->second);
    else
      member->GetSerializer()->Write(member->GetPtr(base), chunk);
  }
}

}  // namespace

CUndoRedoObjectRemoved::CUndoRedoObjectRemoved(CRefTarget* target, CDataObjectRegBase* classReg,
                                               CRefTarget* parentTarget, CRefTarget* previousSibling,
                                               CChunk* chunk)
    : CUndoRedoHierarchyChangeBase(target, classReg, parentTarget),
      _previousSibling(previousSibling),
      _chunk(chunk) {
  HoldTarget(_previousSibling);
  HoldChunkTargets(*_chunk);
}

CUndoRedoObjectRemoved::~CUndoRedoObjectRemoved() {
  FreeRecordChunk(_chunk);
  ReleaseTarget(_previousSibling);
}

CUndoRedoObjectRemoved* CUndoRedoObjectRemoved::Create(CDataObject* object, CDataObject* previousSibling,
                                                       const MemberValues* recorded) {
  CChunk* chunk = CChunk::Create();
  if (recorded && !recorded->empty())
    WriteMembers(*chunk, *object->DataObjectContentRegVirtual(), object, *recorded);
  else
    object->Write(*chunk);
  CRefTarget* target = object->GetOrBuildRefTarget();
  CDataObject* parent = object->GetParent();
  return new (ss_alloc<CUndoRedoObjectRemoved>::Storage()) CUndoRedoObjectRemoved(
      target, object->DataObjectRegVirtual(), parent ? parent->GetOrBuildRefTarget() : nullptr,
      previousSibling ? previousSibling->GetOrBuildRefTarget() : nullptr, chunk);
}

void CUndoRedoObjectRemoved::Destroy() {
  this->~CUndoRedoObjectRemoved();
  ss_alloc<CUndoRedoObjectRemoved>::Storage().deallocate(this, 1);
}

void CUndoRedoObjectRemoved::SetPlace(CDataObject* parent, CDataObject* previousSibling) {
  SetParentTarget(parent ? parent->GetOrBuildRefTarget() : nullptr);
  CRefTarget* sibling = previousSibling ? previousSibling->GetOrBuildRefTarget() : nullptr;
  HoldTarget(sibling);
  ReleaseTarget(_previousSibling);
  _previousSibling = sibling;
}

CUndoRedoHierarchyChangeBase* CUndoRedoObjectRemoved::Revert() {
  CRefTarget* target = GetTarget();
  // The object exists already: nothing to re-create (a step out of step with its document).
  if (target->GetObject()) return nullptr;
  CDataObject* object = GetClassReg()->CreateObject();
  _chunk->SetPosition(0);
  object->Read(*_chunk);
  // A target the constructor may have built would leave the old one's references unbound.
  if (CRefTarget* own = object->GetRefTarget(); own && own != target) own->OnDestroy();
  target->SetObject(object);
  CRefTarget* parentTarget = GetParentTarget();
  if (CDataObject* parent = parentTarget ? parentTarget->GetObject() : nullptr)
    PlaceObject(object, parent, _previousSibling);
  object->DataObjectContentRegVirtual()->UpdateNoUndoRedoMemberValues(object);
  _recreated = object;
  return CUndoRedoObjectAdded::Create(target, GetClassReg());
}

void CUndoRedoObjectRemoved::OnAfterRevert() {
  CDataObject* object = _recreated;
  _recreated = nullptr;
  if (object && GetTarget()->GetObject() == object) object->OnAfterConstruction();
}

CRefTarget* CUndoRedoObjectRemoved::GetMemberNotifyTarget() const {
  return GetTarget();
}
