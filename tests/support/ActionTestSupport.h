#pragma once

// Data-object classes, actions and a fixture shared by the action tests: each test gets fresh
// action, service and log managers and a fresh workspace with one open document, the current one.

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionEditPropertyBase.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/Subscription.h"

#include <gtest/gtest.h>

#include <QString>

class CFileObject;

// A node with members of the value types the commands of the tests write.
class CActionTestNode : public CDataObject {
  POM_DATA_OBJECT(CActionTestNode)

 public:
  static CMemberStructAtom<float> __Value;
  static CMemberStructAtom<int> __Count;
  static CMemberStructAtom<unsigned int> __Mask;
  static CMemberStructAtom<unsigned short> __Small;
  static CMemberStructAtom<QString> __Label;
  static CMemberStructAtom<CAtom> __Tag;

  float value = 0.f;
  int count = 0;
  unsigned int mask = 0;
  unsigned short small = 0;
  QString label;
  CAtom tag;
};

// A selectable node that counts as a 3D object (hierarchy selection walks these).
class CActionTestObject3D : public CActionTestNode {
  POM_DATA_OBJECT(CActionTestObject3D)

 public:
  bool IsObject3D() const override { return true; }
  bool CanSelect() const override { return true; }
};

// A selectable object without the node's members.
class CActionTestBare : public CDataObject {
  POM_DATA_OBJECT(CActionTestBare)

 public:
  bool CanSelect() const override { return true; }
};

// A node that cannot be selected.
class CActionTestUnselectable : public CActionTestObject3D {
  POM_DATA_OBJECT(CActionTestUnselectable)

 public:
  bool CanSelect() const override { return false; }
};

// A property edit of value type V: on the selected objects, or with OnScene on the scene itself.
// Registered for float, int, unsigned int, unsigned short, CAtom and QString ("TestEditFloat" ...)
// and for float on the scene ("TestEditFloatOnScene").
template <class V, bool OnScene = false>
class CActionTestEdit : public CUserActionEditPropertyBaseT<V> {
 public:
  static CUserActionInfo<CActionTestEdit> ActionInfo;
  CUserActionInfoBase& GetActionInfo() const override { return ActionInfo; }
  void Execute(const CParamListBase& params, CParamList**) override { this->ExecuteEdit(params); }
  void Apply(CDataObject* scene, const CAtom& memberName) override {
    if (OnScene)
      this->ApplyOnScene(scene, memberName);
    else
      CUserActionEditPropertyBase::Apply(scene, memberName);
  }
  void ReadValue(void* value) override {
    this->_params->GetParam(2, new CReadParameterDirect<V>(static_cast<V*>(value)));
  }
};

// Creates a CActionTestObject3D named by parameter 1 (QString) under parameter 0 (CDataObject*).
class CActionTestCreate : public CUserAction {
  POM_USER_ACTION(CActionTestCreate)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Counts the notifications of one atom while it lives.
struct CNotificationCounter {
  explicit CNotificationCounter(const CAtom& atom) : subscription(atom, this, &CNotificationCounter::Count) {}
  void Count() { ++count; }
  int count = 0;
  CSubscription<CNotificationCounter> subscription;
};

class ActionTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Keeps what a test built outside commands out of the undo history (the changes stay): a drag
  // would revert it with its first step otherwise.
  static void CloseSetUpStep();
  // Runs a command as the interface does: executed, then its end-of-command work (the step is
  // closed and observers are told).
  static void Run(const CUserActionInfoBase& info, const CParamListBase& params);
  // A new node named `name` under `parent` (the document when null), outside any command; the
  // set-up step is closed.
  CActionTestNode* MakeNode(const QString& name, CDataObject* parent = nullptr);

  // A node named "Stage" under the document, made the document's scene.
  CActionTestNode* MakeScene();
  // A new object of class C named `name` under `parent` (the document when null), outside any
  // command; the set-up step is closed.
  template <class C>
  C* Make(const QString& name, CDataObject* parent = nullptr) {
    C* object = C::Create_();
    Attach(object, name, parent);
    return object;
  }

  // A new document of the workspace, appended to its open documents and not made current. It holds
  // nothing: the workspace's new scene is removed, so that each test builds what it needs.
  static CFileObject* NewDocument();
  // Makes `document`, an open document of the workspace, the current one.
  static void MakeCurrent(CFileObject* document);

  CFileObject* _document = nullptr;

 private:
  CUserActionHooks _savedHooks;
  void Attach(CDataObject* object, const QString& name, CDataObject* parent);
};
