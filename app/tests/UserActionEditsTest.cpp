// The member edits that bound controls run: every selected object written in one undo step, names
// kept unique, the scene's own member for the on-scene edits, and a logged line that replays.
#include "app/actions/ParamList.h"
#include "app/actions/UserActionEditCheckBoxField.h"
#include "app/actions/UserActionEdits.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/SelectionActions.h"
#include "app/services/AppTools.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "tests/support/ActionTestSupport.h"

#include <QFile>

#include <vector>

namespace {

using Objects = std::vector<CDataObject*>;

// Runs the edit actions with the parameters a bound control would pass, on a scene made anew for
// each test. Select sets the objects to be edited, Edit names a member and a value, and the tests
// then read the objects' fields directly and undo the step to see what it covered.
class UserActionEditsTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    _scene = MakeScene();
  }
  template <class V>
  void Edit(const CUserActionInfoBase& info, const char* member, const V& value) {
    // V is deduced from the argument and becomes the parameter's type, so callers must pass
    // exactly the action's value type. That is the reason for the 0x11u and the cast to unsigned
    // short in the tests.
    Run(info, CParamList(3, new CParameterDirect<CDataObject*>(_scene),
                         new CParameterDirect<CAtom>(CAtom(member)), new CParameterDirect<V>(value)));
  }
  void Select(Objects objects) {
    // The action receives a pointer to this function's own copy of the list, which is valid only
    // until Select returns.
    Run(CActionSelectObjectArray::ActionInfo, CParamList(1, new CParameterDirect<Objects*>(&objects)));
  }
  CUndoRedoManager* Undo() const { return CUndoRedoManager::Get(); }

  CActionTestNode* _scene = nullptr;
};

// The scene is passed as the edit's object, yet the three selected objects are written, while the
// scene and the unselected object stay at 0. A single Undo takes all three back.
TEST_F(UserActionEditsTest, OneEditWritesEverySelectedObjectInOneUndoStep) {
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), _scene);
  auto* b = Make<CActionTestObject3D>(QStringLiteral("b"), _scene);
  auto* c = Make<CActionTestObject3D>(QStringLiteral("c"), _scene);
  auto* outside = Make<CActionTestObject3D>(QStringLiteral("outside"), _scene);
  Select({a, b, c});
  Edit(CUserActionEditFloat::ActionInfo, "Value", 2.5f);
  for (auto* o : {a, b, c}) EXPECT_FLOAT_EQ(o->value, 2.5f);
  EXPECT_FLOAT_EQ(outside->value, 0.f);
  EXPECT_FLOAT_EQ(_scene->value, 0.f);
  Undo()->Undo(_document);
  for (auto* o : {a, b, c}) EXPECT_FLOAT_EQ(o->value, 0.f);

  Edit(CUserActionEditInt<int>::ActionInfo, "Count", -5);
  Edit(CUserActionEditInt<unsigned int>::ActionInfo, "Mask", 0x11u);
  Edit(CUserActionEditInt<unsigned short>::ActionInfo, "Small", static_cast<unsigned short>(9));
  Edit(CUserActionEditString::ActionInfo, "Tag", CAtom("left"));
  for (auto* o : {a, b, c}) {
    EXPECT_EQ(o->count, -5);
    EXPECT_EQ(o->mask, 0x11u);
    EXPECT_EQ(o->small, 9);
    EXPECT_EQ(o->tag, CAtom("left"));
  }
  // A member of another value type is left alone.
  Edit(CUserActionEditFloat::ActionInfo, "Count", 3.f);
  EXPECT_EQ(a->count, -5);
}

TEST_F(UserActionEditsTest, OnSceneEditsWriteTheSceneEvenWithASelection) {
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), _scene);
  Select({a});
  Edit(CUserActionEditFloatOnScene::ActionInfo, "Value", 4.f);
  Edit(CUserActionEditIntOnScene<unsigned int>::ActionInfo, "Mask", 3u);
  EXPECT_FLOAT_EQ(_scene->value, 4.f);
  EXPECT_EQ(_scene->mask, 3u);
  EXPECT_FLOAT_EQ(a->value, 0.f);
}

TEST_F(UserActionEditsTest, SiblingsRenamedAlikeKeepUniqueNames) {
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), _scene);
  auto* b = Make<CActionTestObject3D>(QStringLiteral("b"), _scene);
  Select({a, b});
  Edit(CUserActionEditString::ActionInfo, "Name", CAtom("arm"));
  EXPECT_EQ(a->GetName().GetName(), "arm");
  EXPECT_NE(b->GetName(), a->GetName());
  EXPECT_TRUE(b->GetName().GetName().startsWith("arm_")) << b->GetName().GetName().toStdString();
  // One Undo restores both names, so the suffix given to the second object belongs to the same
  // step as the rename.
  Undo()->Undo(_document);
  EXPECT_EQ(a->GetName().GetName(), "a");
  EXPECT_EQ(b->GetName().GetName(), "b");
}

TEST_F(UserActionEditsTest, ALoggedFloatEditReplays) {
  QString crashFolder;
  apptools::GetAppDataCrashDirectory(crashFolder);
  const QString logPath = crashFolder + QStringLiteral("Log.log");
  // A failed ASSERT leaves the test before the removal at its end, so an old log is also removed
  // here.
  QFile::remove(logPath);
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), _scene);
  Select({a});
  Edit(CUserActionEditFloat::ActionInfo, "Value", 1.25f);
  const std::vector<QString> lines = CUserActionManager::Get()->GetLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().startsWith(QStringLiteral("CUserActionEditFloat "))) << lines.back().toStdString();
  // The log has to be written before PlayLog can read it back from the path.
  CUserActionManager::Get()->WriteActionLog();
  Undo()->Undo(_document);
  // With the value back at 0, the 1.25 found afterwards can only come from the replay.
  ASSERT_FLOAT_EQ(a->value, 0.f);
  CUserActionManager::Get()->PlayLog(logPath);
  EXPECT_FLOAT_EQ(a->value, 1.25f);
  QFile::remove(logPath);
}

TEST_F(UserActionEditsTest, CheckBoxFieldSetsAndClearsBitsOnEverySelectedObject) {
  Objects objects;
  for (const char* name : {"a", "b", "c"})
    objects.push_back(Make<CActionTestObject3D>(QString::fromLatin1(name), _scene));
  auto* bare = Make<CActionTestBare>(QStringLiteral("bare"), _scene);
  for (CDataObject* o : objects) static_cast<CActionTestNode*>(o)->mask = 0x3;
  // Separates the starting masks from the edits, so that undoing the two edits ends at 0x3.
  CloseSetUpStep();
  Objects selected = objects;
  // An object of another type joins the selection; the edit must still reach the three others.
  selected.push_back(bare);
  Select(selected);
  auto field = [&](unsigned mask, bool checked) {
    Run(CUserActionEditCheckBoxField::ActionInfo,
        CParamList(4, new CParameterDirect<CDataObject*>(_scene), new CParameterDirect<CAtom>(CAtom("Mask")),
                   new CParameterDirect<unsigned int>(mask), new CParameterDirect<bool>(checked)));
  };
  // Only the bits named by the mask change: 0x3 with 0x10 set is 0x13, and clearing 0x1 then
  // leaves 0x12. Each call is its own undo step, hence the two Undo calls below.
  field(0x10, true);
  for (CDataObject* o : objects) EXPECT_EQ(static_cast<CActionTestNode*>(o)->mask, 0x13u);
  field(0x1, false);
  for (CDataObject* o : objects) EXPECT_EQ(static_cast<CActionTestNode*>(o)->mask, 0x12u);
  Undo()->Undo(_document);
  Undo()->Undo(_document);
  for (CDataObject* o : objects) EXPECT_EQ(static_cast<CActionTestNode*>(o)->mask, 0x3u);
}

}  // namespace
