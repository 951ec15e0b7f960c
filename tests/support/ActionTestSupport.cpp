/*
 * Registers the data-object classes and actions of the action tests and runs the fixture's life
 * cycle. SetUp clears the workspace and services left from before, swaps in empty hooks and then
 * opens a document, so the document is already created under the test's hooks. Objects built by
 * Make, MakeNode and MakeScene pass through Attach, which names them, gives them a parent and
 * closes the set-up step. Commands go through Run, and TearDown puts the saved hooks back.
 */
#include "tests/support/ActionTestSupport.h"

#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionManager.h"
#include "app/services/ServiceManager.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "tests/support/WorkspaceTestSupport.h"

POM_DATA_OBJECT_CLASS(CActionTestNode, CDataObject, "Action Test Node", 0, "");
// The two names on each line match a static member and a field of the class: Value goes with
// __Value and value.
POM_MEMBER(CActionTestNode, Value, value, 0);
POM_MEMBER(CActionTestNode, Count, count, 0);
POM_MEMBER(CActionTestNode, Mask, mask, 0);
POM_MEMBER(CActionTestNode, Small, small, 0);
POM_MEMBER(CActionTestNode, Label, label, 0);
POM_MEMBER(CActionTestNode, Tag, tag, 0);

POM_DATA_OBJECT_CLASS(CActionTestObject3D, CActionTestNode, "Action Test Object 3D", 0, "");
POM_DATA_OBJECT_CLASS(CActionTestBare, CDataObject, "Action Test Bare", 0, "");
POM_DATA_OBJECT_CLASS(CActionTestUnselectable, CActionTestObject3D, "Action Test Unselectable", 0, "");

// The template only declares ActionInfo, so each value type needs a definition of its own here.
// Using CActionTestEdit with a further type fails at link time until one is added.
template <>
CUserActionInfo<CActionTestEdit<float>> CActionTestEdit<float>::ActionInfo("CActionTestEditFloat", 0);
template <>
CUserActionInfo<CActionTestEdit<int>> CActionTestEdit<int>::ActionInfo("CActionTestEditInt", 0);
template <>
CUserActionInfo<CActionTestEdit<unsigned int>> CActionTestEdit<unsigned int>::ActionInfo(
    "CActionTestEditUInt", 0);
template <>
CUserActionInfo<CActionTestEdit<unsigned short>> CActionTestEdit<unsigned short>::ActionInfo(
    "CActionTestEditUShort", 0);
template <>
CUserActionInfo<CActionTestEdit<CAtom>> CActionTestEdit<CAtom>::ActionInfo("CActionTestEditAtom", 0);
template <>
CUserActionInfo<CActionTestEdit<QString>> CActionTestEdit<QString>::ActionInfo("CActionTestEditString", 0);
// The scene variant is a separate class from CActionTestEdit<float>, hence its own info object and
// its own name.
template <>
CUserActionInfo<CActionTestEdit<float, true>> CActionTestEdit<float, true>::ActionInfo(
    "CActionTestEditFloatOnScene", 0);

CUserActionInfo<CActionTestCreate> CActionTestCreate::ActionInfo("CActionTestCreate", 0);

void CActionTestCreate::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* parent = nullptr;
  QString name;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&parent),
                    new CReadParameterDirect<QString>(&name));
  // The pointer stays null when no parent was read. Leaving before Create_ means that no object is
  // made without a place in the tree.
  if (!parent) return;
  CActionTestObject3D* object = CActionTestObject3D::Create_();
  object->SetName(CAtom(name));
  object->SetParent(parent);
}

void ActionTest::SetUpTestSuite() {
  CDataObjectContentRegManager::FinalizeAll();
}

void ActionTest::SetUp() {
  pomtest::ReleaseWorkspace();
  CServiceManager::Release();
  // The tests install their own hooks; those the program installed come back after the test.
  _savedHooks = UserActionHooks();
  UserActionHooks() = CUserActionHooks();
  _document = NewDocument();
  MakeCurrent(_document);
}

// Services are released while the test's hooks are still installed, and the workspace only after
// the program's hooks are back.
void ActionTest::TearDown() {
  CServiceManager::Release();
  UserActionHooks() = _savedHooks;
  pomtest::ReleaseWorkspace();
}

CFileObject* ActionTest::NewDocument() {
  CFileObject* document = pomtest::NewEmptyDocument();
  CloseSetUpStep();
  return document;
}

void ActionTest::MakeCurrent(CFileObject* document) {
  pomtest::MakeCurrent(document);
}

// Each call finishes its command, so two calls in a row are two separate commands.
void ActionTest::Run(const CUserActionInfoBase& info, const CParamListBase& params) {
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
  CUserActionManager::Get()->AfterMessage();
}

// NewDocument and Attach both end with this call, so objects built through Make or MakeNode leave
// no set-up step open.
void ActionTest::CloseSetUpStep() {
  CUndoRedoManager::Get()->FinalizeAction(CAtom("SetUp"), CUndoRedoManager::ActionFlagNoUndoStep);
}

CActionTestNode* ActionTest::MakeNode(const QString& name, CDataObject* parent) {
  return Make<CActionTestNode>(name, parent);
}

// The scene goes to _document even when a test has made another document current, because
// MakeCurrent leaves that field alone.
CActionTestNode* ActionTest::MakeScene() {
  CActionTestNode* scene = MakeNode(QStringLiteral("Stage"));
  _document->SetScene(scene);
  return scene;
}

// The name is set first, so the object already carries it when it joins the parent. A null parent
// means _document, which exists only once SetUp has run.
void ActionTest::Attach(CDataObject* object, const QString& name, CDataObject* parent) {
  object->SetName(CAtom(name));
  object->SetParent(parent ? parent : _document);
  CloseSetUpStep();
}
