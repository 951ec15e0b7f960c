/*
 * Gives each action test fresh managers and one open document, and removes them afterwards. The
 * document list in Documents() is the shared state: the workspace hooks and the object finder read
 * it at the time of the call, so a test that changes the list changes what they report. Teardown
 * destroys the documents still in that list.
 */
#include "app/tests/ActionTestSupport.h"

#include "app/LogProgressManager.h"
#include "app/ParamListText.h"
#include "app/ServiceManager.h"
#include "app/UserActionHooks.h"
#include "app/UserActionManager.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/UndoRedoManager.h"

// Registers the node class and ties each static descriptor to its field, such as __Value to value.
POM_DATA_OBJECT_CLASS(CActionTestNode, CDataObject, "Action Test Node", 0, "");
POM_MEMBER(CActionTestNode, Value, value, 0);
POM_MEMBER(CActionTestNode, Count, count, 0);
POM_MEMBER(CActionTestNode, Mask, mask, 0);
POM_MEMBER(CActionTestNode, Small, small, 0);
POM_MEMBER(CActionTestNode, Label, label, 0);
POM_MEMBER(CActionTestNode, Tag, tag, 0);

std::vector<CFileObject*>& ActionTest::Documents() {
  static std::vector<CFileObject*> documents;
  return documents;
}

// GoogleTest calls this once per suite, before the suite's first SetUp.
void ActionTest::SetUpTestSuite() {
  CDataObjectContentRegManager::FinalizeAll();
}

void ActionTest::SetUp() {
  CUserActionManager::Release();
  CServiceManager::Release();
  CLogProgressManager::Release();
  CNotifyDispatcher::Release();
  UserActionHooks() = CUserActionHooks();
  _document = CFileObject::Create_();
  Documents() = {_document};
  UserActionHooks().getOpenDocuments = [](std::vector<CFileObject*>& documents) {
    documents.insert(documents.end(), Documents().begin(), Documents().end());
  };
  UserActionHooks().getCurrentDocument = []() -> CFileObject* {
    return Documents().empty() ? nullptr : Documents().front();
  };
  // Full names are looked up in the first document alone, the same one the hook reports as
  // current.
  paramtext::SetObjectFinder([](const QString& fullName) -> CDataObject* {
    return Documents().empty() ? nullptr : Documents().front()->GetObjectFromFullName(fullName);
  });
}

void ActionTest::TearDown() {
  CUserActionManager::Release();
  CServiceManager::Release();
  CLogProgressManager::Release();
  UserActionHooks() = CUserActionHooks();
  paramtext::SetObjectFinder(nullptr);
  for (CFileObject* document : Documents()) {
    // Undo is suspended first so that destroying the document is not recorded as a change.
    document->SetUndoSuspended(true);
    document->Destroy();
  }
  Documents().clear();
  // Released after the documents, whose destruction may still send notifications.
  CNotifyDispatcher::Release();
}

void ActionTest::CloseSetUpStep() {
  CUndoRedoManager::Get()->FinalizeAction(CAtom("SetUp"), CUndoRedoManager::ActionFlagNoUndoStep);
}

// Closing the step also takes in whatever the test built before this call outside a command.
CActionTestNode* ActionTest::MakeNode(const QString& name, CDataObject* parent) {
  CActionTestNode* node = CActionTestNode::Create_();
  node->SetName(CAtom(name));
  node->SetParent(parent ? parent : _document);
  CloseSetUpStep();
  return node;
}
