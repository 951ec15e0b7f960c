#pragma once

// Data-object classes registered by the object-model tests, and a fixture that gives each test a
// fresh document.

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A document root for the tests (the file object plays this part in the application).
class CTestDocument : public CDataObject {
  POM_DATA_OBJECT(CTestDocument)

 public:
  CTestDocument() { MakeDocumentRoot(); }
  void SetUndoSuspended(bool suspended) {
    suspended ? AddObjectFlags(ObjectFlagUndoSuspended) : RemoveObjectFlags(ObjectFlagUndoSuspended);
  }
  void SetLoading(bool loading) {
    loading ? AddObjectFlags(ObjectFlagDocumentLoading) : RemoveObjectFlags(ObjectFlagDocumentLoading);
  }
};

// A node with one member of each kind and flag combination the tests need.
class CTestNode : public CDataObject {
  POM_DATA_OBJECT(CTestNode)

 public:
  static CMemberStructAtom<float> __Value;                        // 0x00
  static CMemberStructAtom<float> __NoUndoValue;                  // 0x10
  static CMemberStructAtom<float> __NotCopied;                    // 0x40
  static CMemberStructAtom<QString> __Label;                      // 0x10
  static CMemberArrayStructAtom<int> __Numbers;                   // 0x10
  static CMemberRefStructAtom<CReference<CDataObject>> __Target;  // 0x10
  static CMemberRefArrayStructAtom<CDataObject> __Targets;        // 0x10
  static CMemberStructAtom<float> __Cache;                        // 0x1D: computed, not saved, not undone
  static CMemberStructAtom<float> __Computed;                     // 0x18
  static CMemberStructAtom<float> __Derived;                      // 0x08: computed, undone

  float _value = 0.f;
  float _noUndoValue = 0.f;
  float _notCopied = 0.f;
  QString _label;
  std::vector<int> _numbers;
  CReference<CDataObject> _target;
  CReferenceArray<CDataObject> _targets;
  float _cache = 0.f;
  float _computed = 0.f;
  float _derived = 0.f;
  int _updates = 0;

  // Change reports received: member name and old serialized bytes (empty without old value).
  std::vector<std::pair<std::string, std::vector<uint8_t>>> changes;

  void UpdateMemberValue(const CMemberAtomBase& member) override;
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
};

// Records the tree, array and reference hooks it receives, in order, into a shared log.
class CLoggingNode : public CDataObject {
  POM_DATA_OBJECT(CLoggingNode)

 public:
  static CMemberRefStructAtom<CReference<CDataObject>> __Watched;
  static std::vector<std::string>* log;

  CReference<CDataObject> _watched;
  // When set, OnDepAdd takes `leaving` out of the source's dependants of the member told about.
  CDataObject* leaving = nullptr;

  void OnParentChanged(CDataObject*) override { Log("ParentChanged"); }
  void OnAncestorChanged(CDataObject*, CDataObject*) override { Log("AncestorChanged"); }
  void OnAncestorModified(CDataObject*, CDataObject*) override { Log("AncestorModified"); }
  void OnHierarchyChanged() override { Log("HierarchyChanged"); }
  void OnCreation() override { Log("Creation"); }
  void OnDeletion() override { Log("Deletion"); }
  void OnAfterConstruction() override { Log("AfterConstruction"); }
  void OnHierarchyChanged(CDataObject* target, CDataObject* object) override {
    Log("RefHierarchyChanged " + NameOf(target) + " " + NameOf(object));
  }
  void OnBeforeDestruction() override {
    CDataObject::OnBeforeDestruction();
    Log("BeforeDestruction");
  }
  void OnPreRefDeleted(CReferenceBase*, CDataObject* target) override {
    Log("PreRefDeleted " + NameOf(target));
  }
  void OnRefDeleted(CReferenceBase*, CDataObject* target) override { Log("RefDeleted " + NameOf(target)); }
  void OnDepAdd(CDataObject*, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepRemove(CDataObject*, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnAdd(const CAtom& name, uint32_t index, uint32_t count) override;

  static std::string NameOf(const CDataObject* object) { return object->GetName().GetName().toStdString(); }
  void Log(const std::string& event) const {
    if (log) log->push_back(NameOf(this) + ": " + event);
  }
};

// Valid-mask layout: two sibling classes under one base, and a subclass of the first.
class CMaskBase : public CDataObject {
  POM_DATA_OBJECT(CMaskBase)
 public:
  static CMemberStructAtom<int> __BaseComputed;  // 0x18
  int _baseComputed = 0;
};
class CMaskLeft : public CMaskBase {
  POM_DATA_OBJECT(CMaskLeft)
 public:
  static CMemberStructAtom<int> __LeftComputed;  // 0x18
  static CMemberStructAtom<int> __Plain;         // 0
  int _leftComputed = 0;
  int _plain = 0;
};
class CMaskRight : public CMaskBase {
  POM_DATA_OBJECT(CMaskRight)
 public:
  static CMemberStructAtom<int> __RightComputed;  // 0x08
  int _rightComputed = 0;
};
class CMaskLeftChild : public CMaskLeft {
  POM_DATA_OBJECT(CMaskLeftChild)
 public:
  static CMemberStructAtom<int> __ChildComputed;  // 0x18
  int _childComputed = 0;
};

// A subclass member hiding an inherited one of the same name.
class CHideBase : public CDataObject {
  POM_DATA_OBJECT(CHideBase)
 public:
  static CMemberStructAtom<int> __Size;
  static CMemberStructAtom<int> __Count;
  int _size = 0;
  int _count = 0;
};
class CHideDerived : public CHideBase {
  POM_DATA_OBJECT(CHideDerived)
 public:
  static CMemberStructAtom<float> __Size;
  float _derivedSize = 0.f;
};

// Classes with copy flags.
class CNeverCopied : public CDataObject {
  POM_DATA_OBJECT(CNeverCopied)
};
class CCharacterBound : public CDataObject {
  POM_DATA_OBJECT(CCharacterBound)
};

// Every test gets a fresh document; the registry is completed once.
class ObjectModelTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A new object of class C named `name`, inserted under `parent` (the document when null). It is
  // handed over as an object of an earlier action: not marked as added in the open undo step, so
  // accessors on it record and report as they do once the creating action has closed.
  template <class C>
  C* Make(const char* name, CDataObject* parent = nullptr) {
    C* object = C::Create_();
    object->SetName(CAtom(name));
    object->SetParent(parent ? parent : _document);
    object->RemoveObjectFlags(CDataObject::ObjectFlagAddedInOpenStep);
    return object;
  }

  CTestDocument* _document = nullptr;
  std::vector<std::string> _log;
};
