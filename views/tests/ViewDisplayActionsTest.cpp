// The display commands of the views: the shading rules of the focused camera, the decoration toggles
// on one or every camera, the hidden-bones shortcut in the classic joint style, the layouts and the
// heads-up toggle; what the views show is view state, which undo leaves alone.
#include "views/ViewDisplayActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/DisplayPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/dialogs/DialogManager.h"
#include "views/ViewCameraActions.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

namespace {

constexpr uint32_t T = CCameraBase::RenderTextured;
constexpr uint32_t U = CCameraBase::RenderUntextured;
constexpr uint32_t W = CCameraBase::RenderWireframe;
constexpr uint32_t kShading = T | U | W;

class ViewDisplayActionsTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    QFile::remove(CPreferences::GetDefaultPath());
    scenedocument::CreateDocumentScene(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    ASSERT_NE(_scene, nullptr);
    CloseSetUpStep();
    CWorkspaceManager::Get()->ActivateFile(_document);
    CDialogManager::Get()->Init();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentScene(), _scene);
    _display = CDisplayPreferences::Find();
    ASSERT_NE(_display, nullptr);
  }
  void TearDown() override {
    CPreferences::Release();
    QFile::remove(CPreferences::GetDefaultPath());
    ActionTest::TearDown();
  }
  CCameraBase* Focused() { return _scene->GetFocusedCam(); }
  void SetFlags(CCameraBase* camera, uint32_t flags) {
    SetMemberValue(camera, CCameraBase::__RenderFlags, flags);
    CloseSetUpStep();
  }
  // Runs `name` as a shortcut does; false when the command refuses to run without parameters.
  static bool RunSelf(const char* name) {
    CUserActionManager* manager = CUserActionManager::Get();
    const bool ran = manager->ExecuteActionSelf(CAtom(name));
    manager->AfterMessage();
    return ran;
  }
  static std::vector<QString>& Reported() {
    static std::vector<QString> names;
    return names;
  }

  CScene* _scene = nullptr;
  CDisplayPreferences* _display = nullptr;
};

TEST_F(ViewDisplayActionsTest, ShadingTogglesKeepOneModeOnAndNeverBothShadedModes) {
  const struct {
    const char* command;
    uint32_t before;
    uint32_t after;
  } cases[] = {
      // Wireframe on keeps the shaded mode; off with untextured off brings textured back.
      {"ToggleWireframe", T, T | W},
      {"ToggleWireframe", U, U | W},
      {"ToggleWireframe", W, T},
      {"ToggleWireframe", U | W, U},
      // Textured off with wireframe off turns untextured on; on clears untextured.
      {"ToggleTextured", T, U},
      {"ToggleTextured", T | W, W},
      {"ToggleTextured", U, T},
      {"ToggleTextured", W, T | W},
      // Untextured alike, the other way round.
      {"ToggleUntextured", U, T},
      {"ToggleUntextured", U | W, W},
      {"ToggleUntextured", T | W, U | W},
      // A document that had both on is mended by either toggle.
      {"ToggleUntextured", T | U, T},
      {"ToggleTextured", T | U, U},
  };
  CCameraBase* camera = Focused();
  ASSERT_NE(camera, nullptr);
  const uint32_t decorations = CCameraBase::RenderJoints | CCameraBase::RenderGrid | CCameraBase::RenderUnlit;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " from 0x" << std::hex << c.before);
    SetFlags(camera, decorations | c.before);
    ASSERT_TRUE(RunSelf(c.command));
    EXPECT_EQ(camera->GetRenderFlags(), decorations | c.after);
    EXPECT_NE(camera->GetRenderFlags() & (T | U), T | U);
    EXPECT_NE(camera->GetRenderFlags() & kShading, 0u);
  }
}

TEST_F(ViewDisplayActionsTest, DecorationTogglesActOnTheFocusedCameraOrOnEveryCamera) {
  const CReferenceArray<CCameraBase>& cameras = _scene->GetCameraList();
  ASSERT_GE(cameras.GetCount(), 7u);
  CCameraBase* focused = Focused();
  ASSERT_NE(focused, nullptr);
  // The focused camera shows joints; the others alternate.
  for (size_t i = 0; i < cameras.GetCount(); ++i)
    SetFlags(cameras[i], cameras[i] == focused || i % 2
                             ? CCameraBase::DefaultRenderFlags | CCameraBase::RenderJoints
                             : CCameraBase::DefaultRenderFlags);
  auto joints = [&cameras] {
    std::vector<bool> shown;
    for (size_t i = 0; i < cameras.GetCount(); ++i)
      shown.push_back(cameras[i]->HasRenderFlag(CCameraBase::RenderJoints));
    return shown;
  };
  const std::vector<bool> before = joints();

  // On the focused view only: the others keep their state.
  ASSERT_TRUE(RunSelf("ToggleJoints"));
  std::vector<bool> expected = before;
  expected[cameras.IndexOf(focused)] = false;
  EXPECT_EQ(joints(), expected);
  ASSERT_TRUE(RunSelf("ToggleJoints"));
  EXPECT_EQ(joints(), before);

  // On all views: every camera hides them, also those that did not show them; the next toggle
  // shows them everywhere.
  SetMemberValue(_display, CDisplayPreferences::__ShowHideOnAllViews, true);
  CloseSetUpStep();
  ASSERT_TRUE(RunSelf("ToggleJoints"));
  EXPECT_EQ(joints(), std::vector<bool>(cameras.GetCount(), false));
  ASSERT_TRUE(RunSelf("ToggleJoints"));
  EXPECT_EQ(joints(), std::vector<bool>(cameras.GetCount(), true));

  // Each decoration command toggles its own bit.
  SetMemberValue(_display, CDisplayPreferences::__ShowHideOnAllViews, false);
  CloseSetUpStep();
  const struct {
    const char* command;
    uint32_t bit;
  } decorations[] = {{"ToggleHiddenBones", CCameraBase::RenderHiddenBones},
                     {"TogglePivots", CCameraBase::RenderPivots},
                     {"ToggleSkinning", CCameraBase::RenderSkinning},
                     {"ToggleBlendshapeInteractiveZones", CCameraBase::RenderBlendshapeZones},
                     {"ToggleGrid", CCameraBase::RenderGrid},
                     {"ToggleUnlit", CCameraBase::RenderUnlit}};
  for (const auto& d : decorations) {
    SCOPED_TRACE(d.command);
    const uint32_t flags = focused->GetRenderFlags();
    ASSERT_TRUE(RunSelf(d.command));
    EXPECT_EQ(focused->GetRenderFlags(), flags ^ d.bit);
  }
  // The general command needs its flag: without one it changes nothing.
  const uint32_t flags = focused->GetRenderFlags();
  RunSelf("ToggleRenderFlag");
  EXPECT_EQ(focused->GetRenderFlags(), flags);
}

TEST_F(ViewDisplayActionsTest, TheHiddenBonesShortcutRunsOnlyInTheLightJointStyle) {
  CCameraBase* camera = Focused();
  ASSERT_NE(camera, nullptr);
  const uint32_t flags = camera->GetRenderFlags();
  SetMemberValue(_display, CDisplayPreferences::__JointDisplayMode,
                 int32_t{CDisplayPreferences::JointDisplayClassic});
  CloseSetUpStep();
  EXPECT_FALSE(RunSelf("ToggleHiddenBones"));
  EXPECT_EQ(camera->GetRenderFlags(), flags);
  SetMemberValue(_display, CDisplayPreferences::__JointDisplayMode,
                 int32_t{CDisplayPreferences::JointDisplayLight});
  CloseSetUpStep();
  EXPECT_TRUE(RunSelf("ToggleHiddenBones"));
  EXPECT_EQ(camera->GetRenderFlags(), flags ^ CCameraBase::RenderHiddenBones);
}

TEST_F(ViewDisplayActionsTest, LayoutCommandsSwitchTheLayoutAndTheSingleViewKeepsTheFocusedCamera) {
  const struct {
    const char* command;
    int32_t layout;
  } cases[] = {{"ToggleLayout4Views", CScene::LayoutFourViews},
               {"ToggleLayout2ViewsCurveboard", CScene::LayoutCurveboard},
               {"ToggleLayout2Views", CScene::LayoutTwoViews},
               {"ToggleLayoutSingleView", CScene::LayoutSingle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const int32_t before = _scene->GetLayoutIndex();
    ASSERT_TRUE(RunSelf(c.command));
    EXPECT_EQ(_scene->GetLayoutIndex(), c.layout);
    EXPECT_NE(_scene->GetLayoutIndex(), before);
  }

  // In four views the focused view looks through the top camera: the single view takes it over.
  ASSERT_TRUE(RunSelf("ToggleLayout4Views"));
  ASSERT_TRUE(RunSelf("SetCameraTop"));
  ASSERT_TRUE(RunSelf("ToggleLayoutSingleView"));
  EXPECT_EQ(_scene->GetLayoutIndex(), CScene::LayoutSingle);
  EXPECT_EQ(_scene->GetFocusedViewCamIndex(), 5);
}

// What a view shows is view state, like the camera a view looks through: the commands report their
// short name, and undo, which steps through document changes, leaves the views as they are.
TEST_F(ViewDisplayActionsTest, DisplayCommandsReportTheirShortNameAndStayOutOfUndo) {
  Reported().clear();
  UserActionHooks().sendActionInformation = [](const QString& name) { Reported().push_back(name); };
  CCameraBase* camera = Focused();
  ASSERT_NE(camera, nullptr);
  SetFlags(camera, CCameraBase::DefaultRenderFlags);
  ASSERT_FALSE(CUndoRedoManager::Get()->CanUndo(_document));
  for (const char* name : {"ToggleWireframe", "ToggleJoints", "ToggleLayout4Views"})
    ASSERT_TRUE(RunSelf(name));
  EXPECT_EQ(Reported(), (std::vector<QString>{"ToggleWireframe", "ToggleJoints", "ToggleLayout4Views"}));
  const uint32_t shown = CCameraBase::DefaultRenderFlags | W | CCameraBase::RenderJoints;
  EXPECT_EQ(camera->GetRenderFlags(), shown);
  EXPECT_FALSE(CUndoRedoManager::Get()->CanUndo(_document));
}

TEST_F(ViewDisplayActionsTest, TheHUDToggleLogsItsControlAsABoolAndNeedsOne) {
  // Without a control there is nothing to show or hide; the line still says what was asked.
  CUserActionManager::Get()->ExecuteAction(
      CAtom("ToggleHUD"),
      CParamList(2, new CParameterDirect<CCustomControlGL*>(nullptr), new CParameterDirect<bool>(false)),
      nullptr);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(CParamText<CCustomControlGL*>::ToString(nullptr), QStringLiteral("0"));
  CCustomControlGL* read = reinterpret_cast<CCustomControlGL*>(this);
  EXPECT_TRUE(CParamText<CCustomControlGL*>::FromString(QStringLiteral("0"), read, nullptr));
  EXPECT_EQ(read, nullptr);
  EXPECT_FALSE(CParamText<CCustomControlGL*>::FromString(QStringLiteral("x"), read, nullptr));
  // No main window in this program: the shortcut runs nothing.
  EXPECT_TRUE(RunSelf("ToggleHUD"));
}

}  // namespace
