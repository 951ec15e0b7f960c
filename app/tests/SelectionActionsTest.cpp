#include "app/actions/ParamList.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionActions.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"

#include <vector>

static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

using Objects = std::vector<CDataObject*>;

class SelectionActionsTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    _scene = MakeScene();
  }

  void RunOnObject(const CUserActionInfoBase& info, CDataObject* object) {
    Run(info, CParamList(1, new CParameterDirect<CDataObject*>(object)));
  }
  void RunOnObjects(const CUserActionInfoBase& info, Objects objects) {
    Run(info, CParamList(1, new CParameterDirect<Objects*>(&objects)));
  }
  template <class V, bool OnScene = false>
  void Edit(const char* member, const V& value) {
    Run(CActionTestEdit<V, OnScene>::ActionInfo,
        CParamList(3, new CParameterDirect<CDataObject*>(_scene), new CParameterDirect<CAtom>(CAtom(member)),
                   new CParameterDirect<V>(value)));
  }

  // Order number of the object's selection, 0 when it is not selected.
  static uint32_t Order(const CDataObject* object) {
    if (!object->IsSelected()) return 0;
    return static_cast<CSelection*>(object->GetChild(CSelection::ClassReg()))->GetSelectionIndex();
  }
  std::vector<uint32_t> Orders(const Objects& objects) const {
    std::vector<uint32_t> orders;
    for (const CDataObject* object : objects) orders.push_back(Order(object));
    return orders;
  }
  const std::vector<QString>& Lines() const { return CUserActionManager::Get()->GetLogLines(); }
  CUndoRedoManager* Undo() const { return CUndoRedoManager::Get(); }

  CActionTestNode* _scene = nullptr;
};

TEST_F(SelectionActionsTest, ObjectArraysAreSelectedInOrderSkippingWhatCannotBeSelected) {
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), _scene);
  auto* locked = Make<CActionTestUnselectable>(QStringLiteral("locked"), _scene);
  auto* b = Make<CActionTestObject3D>(QString::fromUtf8("b \"\xC3\xA9\""), _scene);

  RunOnObjects(CActionSelectObjectArray::ActionInfo, {b, locked, a});
  EXPECT_EQ(Orders({a, b, locked}), (std::vector<uint32_t>{2, 1, 0}));
  EXPECT_EQ(Lines(),
            std::vector<QString>{QString::fromUtf8(
                "SelectObjectArray {\"Stage/b \\\"\xC3\xA9\\\"\", \"Stage/locked\", \"Stage/a\"}\n")});
  // Selecting is recorded, but it modifies nothing stored: no undo entry of its own.
  EXPECT_FALSE(Undo()->IsModified(_document));
  EXPECT_FALSE(Undo()->CanUndo(_document));

  RunOnObjects(CActionDeselectObjectArray::ActionInfo, {a, locked});
  EXPECT_EQ(Orders({a, b}), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Lines().size(), 2u);

  // The steps are kept in front of the next edit, whose undo leaves them in place.
  Edit<float>("Value", 1.f);
  EXPECT_FLOAT_EQ(b->value, 1.f);
  Undo()->Undo(_document);
  EXPECT_FLOAT_EQ(b->value, 0.f);
  EXPECT_EQ(Orders({a, b}), (std::vector<uint32_t>{0, 1}));
}

TEST_F(SelectionActionsTest, ToggleErasesTheSelectionChildOrSelects) {
  auto* mesh = Make<CActionTestObject3D>(QStringLiteral("mesh"), _scene);
  RunOnObject(CActionToggleObjectSelection::ActionInfo, mesh);
  EXPECT_TRUE(mesh->IsSelected());
  RunOnObject(CActionToggleObjectSelection::ActionInfo, mesh);
  EXPECT_FALSE(mesh->IsSelected());
  EXPECT_EQ(mesh->GetChild(CSelection::ClassReg()), nullptr);

  // An element selection is a selection child too: toggling erases it.
  CSelection* vertices = CSelection::Create_();
  vertices->SetParent(mesh);
  vertices->SetTargetMember(mesh->GetMemberData(CAtom("Count")));
  CloseSetUpStep();
  RunOnObject(CActionToggleObjectSelection::ActionInfo, mesh);
  EXPECT_EQ(mesh->GetChild(CSelection::ClassReg()), nullptr);
  EXPECT_FALSE(mesh->IsSelected());
}

TEST_F(SelectionActionsTest, HierarchiesAreSelectedParentsFirstAndTheObjectLast) {
  auto* root = Make<CActionTestObject3D>(QStringLiteral("root"), _scene);
  auto* arm = Make<CActionTestObject3D>(QStringLiteral("arm"), root);
  auto* hand = Make<CActionTestObject3D>(QStringLiteral("hand"), arm);
  auto* folder = Make<CActionTestNode>(QStringLiteral("folder"), root);  // not a 3D object
  auto* leg = Make<CActionTestObject3D>(QStringLiteral("leg"), folder);
  const Objects all{root, arm, hand, folder, leg};

  RunOnObject(CActionSelectHierarchy::ActionInfo, root);
  EXPECT_EQ(Orders(all), (std::vector<uint32_t>{4, 1, 2, 0, 3}));
  EXPECT_TRUE(root->IsLastSelected());

  // A selected object: the whole subtree goes, also where parts were unselected already.
  RunOnObjects(CActionDeselectObjectArray::ActionInfo, {hand});
  RunOnObject(CActionToggleHierarchySelection::ActionInfo, root);
  EXPECT_EQ(Orders(all), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
  // An unselected one: the whole subtree is selected, in the same order.
  RunOnObject(CActionToggleHierarchySelection::ActionInfo, root);
  EXPECT_EQ(Orders(all), (std::vector<uint32_t>{8, 5, 6, 0, 7}));
  // Toggling a subtree of an unselected object under a selected one selects it.
  RunOnObjects(CActionDeselectObjectArray::ActionInfo, {arm});
  RunOnObject(CActionToggleHierarchySelection::ActionInfo, arm);
  EXPECT_EQ(Orders({arm, hand}), (std::vector<uint32_t>{10, 9}));
}

TEST_F(SelectionActionsTest, DeselectAllControllersKeepsElementSelections) {
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), _scene);
  auto* b = Make<CActionTestObject3D>(QStringLiteral("b"), _scene);
  auto* mesh = Make<CActionTestObject3D>(QStringLiteral("mesh"), _scene);
  CSelection* vertices = CSelection::Create_();
  vertices->SetParent(mesh);
  vertices->SetTargetMember(mesh->GetMemberData(CAtom("Count")));
  CloseSetUpStep();
  RunOnObjects(CActionSelectObjectArray::ActionInfo, {a, b});
  RunOnObject(CActionDeselectAllControllers::ActionInfo, _scene);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(mesh->GetChild(CSelection::ClassReg()), vertices);
  RunOnObject(CActionDeselectAllControllers::ActionInfo, nullptr);  // no scene: nothing
}

TEST_F(SelectionActionsTest, PropertyEditsWriteTheSelectedObjectsThatHaveTheMember) {
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), _scene);
  auto* b = Make<CActionTestObject3D>(QStringLiteral("b"), _scene);
  auto* unselected = Make<CActionTestObject3D>(QStringLiteral("c"), _scene);
  auto* folder = Make<CActionTestBare>(QStringLiteral("folder"), _scene);  // has no "Value"
  RunOnObjects(CActionSelectObjectArray::ActionInfo, {a, folder, b});

  Edit<float>("Value", 2.5f);
  Edit<int>("Count", -4);
  Edit<unsigned int>("Mask", 0xF0u);
  Edit<unsigned short>("Small", static_cast<unsigned short>(65535));
  Edit<CAtom>("Tag", CAtom("Left Hand"));
  Edit<QString>("Label", QString::fromUtf8("l\xC3\xA0 \"x\""));
  for (const CActionTestNode* node : {a, b}) {
    EXPECT_FLOAT_EQ(node->value, 2.5f);
    EXPECT_EQ(node->count, -4);
    EXPECT_EQ(node->mask, 0xF0u);
    EXPECT_EQ(node->small, 65535);
    EXPECT_EQ(node->tag, CAtom("Left Hand"));
    EXPECT_EQ(node->label, QString::fromUtf8("l\xC3\xA0 \"x\""));
  }
  EXPECT_FLOAT_EQ(unselected->value, 0.f);
  EXPECT_EQ(Lines().size(), 7u);
  EXPECT_EQ(Lines()[1], QStringLiteral("TestEditFloat \"Stage\" \"Value\" 2.5\n"));
  EXPECT_EQ(Undo()->GetUndoCmdName(_document, 0).GetName(), QStringLiteral("TestEditString"));
  EXPECT_TRUE(Undo()->IsModified(_document));

  Undo()->Undo(_document);
  Undo()->Undo(_document);
  EXPECT_EQ(a->tag, CAtom());
  EXPECT_EQ(a->small, 65535);
}

TEST_F(SelectionActionsTest, PropertyEditsThatWriteNothingLeaveNoStepAndNoLine) {
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), _scene);
  auto* folder = Make<CActionTestBare>(QStringLiteral("folder"), _scene);
  RunOnObjects(CActionSelectObjectArray::ActionInfo, {folder});
  const size_t lines = Lines().size();

  Edit<float>("Value", 1.f);  // no selected object has the member
  Edit<float>("Count", 1.f);  // nobody selected has it either
  RunOnObjects(CActionSelectObjectArray::ActionInfo, {a});
  const size_t afterSelect = Lines().size();
  Edit<float>("Count", 1.f);  // "Count" holds an int: the float is not written into it
  Edit<float>("Value", 0.f);  // the value it has already
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(lines + 1, afterSelect);
  EXPECT_EQ(Lines().size(), afterSelect);
  EXPECT_FALSE(Undo()->CanUndo(_document));
}

TEST_F(SelectionActionsTest, SceneEditsWriteTheScene) {
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), _scene);
  RunOnObjects(CActionSelectObjectArray::ActionInfo, {a});
  Edit<float, true>("Value", 3.f);
  EXPECT_FLOAT_EQ(_scene->value, 3.f);
  EXPECT_FLOAT_EQ(a->value, 0.f);
  EXPECT_EQ(Undo()->GetUndoCmdName(_document, 0).GetName(), QStringLiteral("TestEditFloatOnScene"));
}

// The current character of each document follows the selection after every command.
class CurrentCharacterTest : public SelectionActionsTest {
 protected:
  void SetUp() override {
    SelectionActionsTest::SetUp();
    gEnded.clear();
    UserActionHooks().endActionForCharacter = [](CFileObject* document, CDataObject* character) {
      gEnded.emplace_back(document, character);
    };
    // A new document of the workspace: its scene holds the default character, current and selected.
    CWorkspaceManager* workspace = CWorkspaceManager::Get();
    workspace->NewFile();
    _sceneDocument = workspace->GetCurrentDocument();
    _stage = scenedocument::AsScene(_sceneDocument->GetScene());
  }

  // The characters the end-of-action step settled on for the scene document, in order.
  Objects Ended() const {
    Objects characters;
    for (const auto& [document, character] : gEnded)
      if (document == _sceneDocument) characters.push_back(character);
    return characters;
  }

  CFileObject* _sceneDocument = nullptr;
  CScene* _stage = nullptr;
  static std::vector<std::pair<CFileObject*, CDataObject*>> gEnded;
};
std::vector<std::pair<CFileObject*, CDataObject*>> CurrentCharacterTest::gEnded;

TEST_F(CurrentCharacterTest, TheFirstSelectedObjectsCharacterElseTheCurrentElseTheFirst) {
  ASSERT_NE(_stage, nullptr);
  CCharacter* first = _stage->GetCurrentCharacter();
  ASSERT_NE(first, nullptr);
  auto* props = Make<CActionTestObject3D>(QStringLiteral("props"), _stage);
  auto* second = Make<CCharacter>(QStringLiteral("second"), _stage);
  auto* hand = Make<CActionTestObject3D>(QStringLiteral("hand"), second);
  CDataObject* animation = Make<CActionTestNode>(QStringLiteral("walk"), first);
  RunOnObjects(CActionDeselectObjectArray::ActionInfo, {first});
  EXPECT_EQ(_stage->GetCurrentCharacter(), first) << "nothing selected keeps the current character";
  _stage->SetCurrentCharacter(nullptr);
  CAnimSelection* animSelection = CAnimSelection::Create_();
  animSelection->SetParent(animation);
  CloseSetUpStep();
  gEnded.clear();

  // No selection, no current character: the first character of the hierarchy.
  CUserActionManager::Get()->OnEndAction();
  EXPECT_EQ(_stage->GetCurrentCharacter(), first);
  EXPECT_EQ(Ended(), Objects{first});
  // The character changed: the animation selections went.
  EXPECT_EQ(animation->GetChild(CAnimSelection::ClassReg()), nullptr);

  // The character of the first selected object.
  RunOnObjects(CActionSelectObjectArray::ActionInfo, {hand, props});
  EXPECT_EQ(_stage->GetCurrentCharacter(), second);
  // A selected object outside every character keeps the current one.
  RunOnObjects(CActionDeselectObjectArray::ActionInfo, {hand});
  EXPECT_EQ(_stage->GetCurrentCharacter(), second);
  EXPECT_EQ(Ended().back(), second);

  // A document whose scene is no scene object has no current character.
  EXPECT_EQ(gEnded.front(), (std::pair<CFileObject*, CDataObject*>(_document, nullptr)));
}

}  // namespace
