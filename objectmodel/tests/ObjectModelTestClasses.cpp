/*
 * Registers the data-object classes used by the object-model tests and defines their longer hooks
 * and the shared fixture. The macros tie each static member atom to its field and flags. The hooks
 * turn the object model's calls into records that a test can compare, either in a node's own
 * `changes` or in the log reached through `CLoggingNode::log`. The fixture attaches that log to
 * its own vector before a test and detaches it before the document is destroyed.
 */
#include "ObjectModelTestClasses.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/UndoRedoManager.h"

POM_DATA_OBJECT_CLASS(CTestDocument, CDataObject, "Test Document", CDataObjectRegBase::FlagNoUndo, "");

POM_DATA_OBJECT_CLASS(CTestNode, CDataObject, "Test Node", 0, "Node");
POM_MEMBER(CTestNode, Value, _value, 0);
POM_MEMBER(CTestNode, NoUndoValue, _noUndoValue, CMemberAtomBase::FlagNoUndo);
POM_MEMBER(CTestNode, NotCopied, _notCopied, CMemberAtomBase::FlagNotCopied);
POM_MEMBER(CTestNode, Label, _label, CMemberAtomBase::FlagNoUndo);
POM_MEMBER(CTestNode, Numbers, _numbers, CMemberAtomBase::FlagNoUndo);
POM_MEMBER(CTestNode, Target, _target, CMemberAtomBase::FlagNoUndo);
POM_MEMBER(CTestNode, Targets, _targets, CMemberAtomBase::FlagNoUndo);
// 0x1D contains the 0x10 of FlagNoUndo and the 0x08 that Computed and Derived also carry, plus
// 0x04 and 0x01.
POM_MEMBER(CTestNode, Cache, _cache, 0x1D);
POM_MEMBER(CTestNode, Computed, _computed, 0x18);
POM_MEMBER(CTestNode, Derived, _derived, 0x08);

// Counts each call, whichever member is asked for, but gives a value to Computed alone: a `_value`
// of 3 makes it 6. Members are told apart by address, as each has one static atom.
void CTestNode::UpdateMemberValue(const CMemberAtomBase& member) {
  ++_updates;
  if (&member == &__Computed) SetMemberValue(this, __Computed, _value * 2.f);
}

// Copies the old bytes out, so the record does not depend on the chunk afterwards. A null chunk
// and one of length zero both leave an empty vector.
void CTestNode::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  std::vector<uint8_t> bytes;
  if (oldValue) bytes.assign(oldValue->GetData(), oldValue->GetData() + oldValue->GetLength());
  changes.emplace_back(name.GetName().toStdString(), bytes);
}

POM_DATA_OBJECT_CLASS(CLoggingNode, CDataObject, "Logging Node", 0, "");
POM_MEMBER(CLoggingNode, Watched, _watched, CMemberAtomBase::FlagNoUndo);
std::vector<std::string>* CLoggingNode::log = nullptr;

void CLoggingNode::OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  Log("DepAdd " + NameOf(source) + " " + name.GetName().toStdString() + " " + std::to_string(index) + " " +
      std::to_string(count));
  // Runs inside the source's own report, after the event is logged, so a test can drop a dependant
  // in the middle of a notification.
  if (leaving) source->UnregisterArrayDep(name, leaving);
}
void CLoggingNode::OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  Log("DepRemove " + NameOf(source) + " " + name.GetName().toStdString() + " " + std::to_string(index) + " " +
      std::to_string(count));
}
void CLoggingNode::OnAdd(const CAtom& name, uint32_t index, uint32_t count) {
  Log("Add " + name.GetName().toStdString() + " " + std::to_string(index) + " " + std::to_string(count));
}

POM_DATA_OBJECT_CLASS(CMaskBase, CDataObject, "Mask Base", 0, "");
POM_MEMBER(CMaskBase, BaseComputed, _baseComputed, 0x18);
POM_DATA_OBJECT_CLASS(CMaskLeft, CMaskBase, "Mask Left", 0, "");
POM_MEMBER(CMaskLeft, LeftComputed, _leftComputed, 0x18);
POM_MEMBER(CMaskLeft, Plain, _plain, 0);
POM_DATA_OBJECT_CLASS(CMaskRight, CMaskBase, "Mask Right", 0, "");
POM_MEMBER(CMaskRight, RightComputed, _rightComputed, 0x08);
POM_DATA_OBJECT_CLASS(CMaskLeftChild, CMaskLeft, "Mask Left Child", 0, "");
POM_MEMBER(CMaskLeftChild, ChildComputed, _childComputed, 0x18);

POM_DATA_OBJECT_CLASS(CHideBase, CDataObject, "Hide Base", 0, "");
POM_MEMBER(CHideBase, Size, _size, 0);
POM_MEMBER(CHideBase, Count, _count, 0);
POM_DATA_OBJECT_CLASS(CHideDerived, CHideBase, "Hide Derived", 0, "");
// Shares its name with the inherited int member but has its own float field, so one object holds
// both `_size` and `_derivedSize`.
POM_MEMBER(CHideDerived, Size, _derivedSize, 0);

POM_DATA_OBJECT_CLASS(CNeverCopied, CDataObject, "Never Copied", CDataObjectRegBase::FlagNotCopied, "");
POM_DATA_OBJECT_CLASS(CCharacterBound, CDataObject, "Character Bound",
                      CDataObjectRegBase::FlagCopiedWithCharacter, "");

void ObjectModelTest::SetUpTestSuite() {
  CDataObjectContentRegManager::FinalizeAll();
}

void ObjectModelTest::SetUp() {
  _document = CTestDocument::Create_();
  CLoggingNode::log = &_log;
}

void ObjectModelTest::TearDown() {
  // The log vector belongs to the fixture, so the static pointer must not outlive it. Detaching it
  // first also keeps events from the teardown out of the log.
  CLoggingNode::log = nullptr;
  // Teardown: the history goes first, then no undo, no per-object detaching.
  CUndoRedoManager::Get()->OnFileClosed(_document);
  _document->SetUndoSuspended(true);
  _document->Destroy();
}
