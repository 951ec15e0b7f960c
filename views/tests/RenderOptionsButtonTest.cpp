// The view-options button and its menu: what each button of the menu runs and shows, the entries
// the menu lists, a second press on the button while the menu is open, the preferences entry, and
// the pictures the buttons name.
#include "views/RenderOptionsButton.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/PreferenceNode.h"
#include "app/preferences/Preferences.h"
#include "app/services/AppTools.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "scene/CameraBase.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/pages/PreferencesDialog.h"
#include "ui/tests/TestFonts.h"
#include "views/ViewDisplayActions.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTextured = CCameraBase::RenderTextured;
constexpr uint32_t kWireframe = CCameraBase::RenderWireframe;

class RenderOptionsButtonTest : public ActionTest {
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
    _fonts = std::make_unique<TestFonts>();
    _host = std::make_unique<CControlHost>();
    ASSERT_NE(GLHostHooks().createRenderOptionsButton, nullptr);
    _button = static_cast<CRenderOptionsButton*>(GLHostHooks().createRenderOptionsButton(_host->GetRoot()));
    ASSERT_NE(_button, nullptr);
  }
  void TearDown() override {
    _host.reset();
    _fonts.reset();
    CPreferences::Release();
    QFile::remove(CPreferences::GetDefaultPath());
    ActionTest::TearDown();
  }

  CCameraBase* Focused() { return _scene->GetFocusedCam(); }
  void SetFlags(uint32_t flags) {
    SetMemberValue(Focused(), CCameraBase::__RenderFlags, flags);
    CloseSetUpStep();
  }
  bool MenuIsOpen() const { return !_host->GetPopups(CControlHost::PopupContextMenus).empty(); }

  // A press on the options button as the host delivers it: pop-ups the pointer is not over close
  // first, then the button hears the press and the release.
  void PressButton() {
    _host->SetHover(_button);
    _host->CloseNotHoveredPopups();
    _button->OnLButtonDown(0x1, QPoint(1, 1), 0);
    _button->OnLButtonUp(0x1, QPoint(1, 1), 0);
  }
  // A press somewhere else (a view): only the pop-ups close.
  void PressElsewhere() {
    _host->SetHover(nullptr);
    _host->CloseNotHoveredPopups();
  }
  // A completed press on a button of the open menu; the command it runs is finished as the
  // interface finishes it.
  // The log line of the command it ran through the action manager (name and parameters), read before the
  // command is closed (view settings make no undo step, so closing the command drops its line); empty when it
  // ran none.
  QString Click(CRenderControl* control) {
    _host->SetHover(control);
    CUserActionManager* manager = CUserActionManager::Get();
    const size_t lines = manager->GetLogLines().size();
    control->OnLButtonDown(0x1, QPoint(1, 1), 0);
    control->OnLButtonUp(0x1, QPoint(1, 1), 0);
    const std::vector<QString>& log = manager->GetLogLines();
    const QString line = log.size() == lines + 1 ? log.back() : QString();
    manager->AfterMessage();
    return line;
  }
  CRenderControl* MenuChild(unsigned name) {
    CContextMenu* menu = _button->GetMenu();
    return menu ? menu->GetChild(CLocalString(name)) : nullptr;
  }

  std::unique_ptr<TestFonts> _fonts;
  std::unique_ptr<CControlHost> _host;
  CScene* _scene = nullptr;
  CRenderOptionsButton* _button = nullptr;
};

TEST_F(RenderOptionsButtonTest, TheMenuListsShadingDecorationsLayoutsHideUIAndPreferences) {
  PressButton();
  ASSERT_TRUE(_button->IsMenuOpen());
  CContextMenu* menu = _button->GetMenu();
  ASSERT_NE(menu, nullptr);
  const std::vector<uint32_t> expected = {0x20000387u, 0x10000388u, 0xFFFFFFFFu, 0x20000377u, 0x1000037Bu,
                                          0xFFFFFFFCu, 0x1000037Du, 0xFFFFFFFFu, 0x2000037Eu, 0x10000384u,
                                          0xFFFFFFFFu, 0x0400038Cu, 0x0000039Du, 0x00000370u};
  EXPECT_EQ(menu->GetEntries(), expected);
  EXPECT_EQ(menu->GetLocalRect().Width(), CRenderEngine::LogoButtonMenuWidth);
  // Every button lies inside the menu, below the one before it or on the same row to its right.
  for (unsigned name : {907u, 904u, 906u, 905u, 891u, 890u, 892u, 893u, 888u, 889u, 900u, 901u, 902u, 899u}) {
    SCOPED_TRACE(name);
    CRenderControl* child = MenuChild(name);
    ASSERT_NE(child, nullptr);
    const QRectangle rect = child->GetLocalRect();
    EXPECT_GE(rect.left, 0);
    EXPECT_LE(rect.right, menu->GetLocalRect().Width());
    EXPECT_GT(rect.Width(), 0);
  }
  EXPECT_LT(MenuChild(907)->GetLocalRect().left, MenuChild(905)->GetLocalRect().left);
  EXPECT_LT(MenuChild(907)->GetLocalRect().bottom, MenuChild(891)->GetLocalRect().top);
  EXPECT_LT(MenuChild(891)->GetLocalRect().bottom, MenuChild(893)->GetLocalRect().top);
  EXPECT_LT(MenuChild(893)->GetLocalRect().bottom, MenuChild(900)->GetLocalRect().top);
  // "Hide UI" runs the heads-up command; no other entry of the menu is wired.
  auto* hide = dynamic_cast<CRenderButton*>(MenuChild(CRenderOptionsButton::EntryHideUI));
  ASSERT_NE(hide, nullptr);
  EXPECT_EQ(hide->GetActionInfo(), &CActionToggleHUD::ActionInfo);
  EXPECT_EQ(CRenderOptionsMenu::WiredAction(CRenderOptionsButton::EntryPreferences), nullptr);
}

TEST_F(RenderOptionsButtonTest, EachButtonRunsItsCommandThroughTheActionManagerAndShowsTheStateItToggles) {
  const struct {
    unsigned name;
    const char* line;
    uint32_t before;
    uint32_t after;
    bool pushedBefore;
    bool pushedAfter;
  } cases[] = {
      {907, "ToggleWireframe", kTextured, kTextured | kWireframe, false, true},
      {907, "ToggleWireframe", kWireframe, kTextured, true, false},
      {904, "ToggleTextured", kTextured, CCameraBase::RenderUntextured, true, false},
      {906, "ToggleUntextured", kTextured, CCameraBase::RenderUntextured, false, true},
      // Unlit shows pushed while the view is lit.
      {905, "ToggleUnlit", kTextured, kTextured | CCameraBase::RenderUnlit, true, false},
      {891, "ToggleJoints 1", kTextured, kTextured | CCameraBase::RenderJoints, false, true},
      {890, "ToggleHiddenBones 2", kTextured | CCameraBase::RenderHiddenBones, kTextured, true, false},
      {892, "TogglePivots 4", kTextured, kTextured | CCameraBase::RenderPivots, false, true},
      {893, "ToggleSkinning 8", kTextured | CCameraBase::RenderSkinning, kTextured, true, false},
      {888, "ToggleBlendshapeInteractiveZones 16", kTextured, kTextured | CCameraBase::RenderBlendshapeZones,
       false, true},
      {889, "ToggleGrid 32", kTextured | CCameraBase::RenderGrid, kTextured, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " from 0x" << std::hex << c.before);
    SetFlags(c.before);
    PressButton();
    auto* button = dynamic_cast<CRenderButton*>(MenuChild(c.name));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->IsPushed(), c.pushedBefore);
    const QString line = Click(button);
    EXPECT_EQ(Focused()->GetRenderFlags(), c.after);
    EXPECT_EQ(line.toStdString(), std::string(c.line) + "\n");
    // A view setting: no undo step.
    EXPECT_FALSE(CUndoRedoManager::Get()->CanUndo(_document));
    // The menu stays open and the button follows the camera.
    EXPECT_TRUE(MenuIsOpen());
    EXPECT_EQ(button->IsPushed(), c.pushedAfter);
    PressElsewhere();
  }
}

TEST_F(RenderOptionsButtonTest, ALayoutButtonSwitchesTheLayoutAndClosesTheMenu) {
  const struct {
    unsigned name;
    int layout;
  } cases[] = {{899, CScene::LayoutFourViews},
               {901, CScene::LayoutTwoViews},
               {902, CScene::LayoutCurveboard},
               {900, CScene::LayoutSingle}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PressButton();
    ASSERT_TRUE(_button->IsMenuOpen());
    auto* button = dynamic_cast<CRenderSettingsLayoutButton*>(MenuChild(c.name));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsPushed());
    const QString line = Click(button);
    EXPECT_EQ(_scene->GetLayoutIndex(), c.layout);
    EXPECT_EQ(line.toStdString(), "ToggleLayout " + std::to_string(c.layout) + "\n");
    EXPECT_TRUE(button->IsPushed());
    EXPECT_FALSE(MenuIsOpen());
    EXPECT_FALSE(_button->IsMenuOpen());
  }
}

TEST_F(RenderOptionsButtonTest, ASecondPressClosesTheMenuAndOpensNoOtherAndThenAPressOpensItAgain) {
  PressButton();
  ASSERT_TRUE(MenuIsOpen());
  EXPECT_TRUE(_button->IsPushed());
  CContextMenu* first = _button->GetMenu();
  PressButton();
  EXPECT_FALSE(MenuIsOpen());
  EXPECT_TRUE(_host->IsPendingDestruction(first));
  EXPECT_FALSE(_button->IsMenuOpen());
  EXPECT_FALSE(_button->IsPushed());
  EXPECT_EQ(_button->GetMenu(), nullptr);
  PressButton();
  EXPECT_TRUE(MenuIsOpen());
  EXPECT_EQ(_host->GetPopups(CControlHost::PopupContextMenus).size(), 1u);

  // Closed by a press elsewhere, the menu opens again at the next press on the button.
  PressElsewhere();
  EXPECT_FALSE(MenuIsOpen());
  EXPECT_FALSE(_button->IsMenuOpen());
  PressButton();
  EXPECT_TRUE(MenuIsOpen());
  EXPECT_TRUE(_button->IsMenuOpen());
}

TEST_F(RenderOptionsButtonTest, ThePreferencesEntryOpensThePreferencesWindowOnTheFirstNode) {
  CInterfaceInformation::InitInterfaceInformation();
  // The window is open on another page already.
  CPreferencesDialog* open = OpenPreferencesDialog(_host->GetRoot());
  const std::vector<CPreferenceNode*> pages = open->GetNavigationNodes();
  ASSERT_GE(pages.size(), 2u);
  open->SetActivePreferences(pages.back());
  PressButton();
  CContextMenu* menu = _button->GetMenu();
  ASSERT_NE(menu, nullptr);
  const std::vector<uint32_t>& entries = menu->GetEntries();
  unsigned index = 0;
  while (index < entries.size() && entries[index] != CRenderOptionsButton::EntryPreferences) ++index;
  ASSERT_LT(index, entries.size());
  _host->SetHover(menu);
  menu->OnLButtonUp(0x1, QPoint(), index + 1);
  EXPECT_FALSE(MenuIsOpen());
  EXPECT_FALSE(_button->IsMenuOpen());
  auto* dialog =
      dynamic_cast<CPreferencesDialog*>(CDialogManager::Get()->FindDialog(&CPreferencesDialog::DialogReg));
  EXPECT_EQ(dialog, open);
  // The first node of the preferences document that has a page.
  CPreferenceNode* first = nullptr;
  for (CDataObject* child : CPreferences::Get()->GetDocument()->GetChildren()) {
    auto* node = dynamic_cast<CPreferenceNode*>(child);
    if (node && std::find(pages.begin(), pages.end(), node) != pages.end()) {
      first = node;
      break;
    }
  }
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, pages.back());
  EXPECT_EQ(dialog->GetActivePreferences(), first);
}

TEST_F(RenderOptionsButtonTest, TheButtonsPicturesAreInTheResourceFolder) {
  EXPECT_EQ(CRenderSettingsLayoutButton::NormalImage(QStringLiteral("Render_View_TWO%2.png")),
            QStringLiteral("Render_View_TWO.png"));
  EXPECT_EQ(CRenderSettingsLayoutButton::PushedImage(QStringLiteral("Render_View_TWO%2.png")),
            QStringLiteral("Render_View_TWO_Act.png"));
  for (const char* name : {"Mode_Render_But.png",
                           "Mode_Render_But_Act.png",
                           "Mode_Render_But_Focus.png",
                           "Render_Shading_WIREFRAME.png",
                           "Render_Shading_TEXTURED.png",
                           "Render_Shading_UNTEXTURED.png",
                           "Render_Shading_Unlit.png",
                           "Render_Char_JOINTS.png",
                           "Render_Char_HIDDEN_BONES.png",
                           "Render_Char_PIVOTS.png",
                           "Render_Skin.png",
                           "Render_BShape.png",
                           "Render_Char_GRID.png",
                           "Render_View_SINGLE.png",
                           "Render_View_SINGLE_Act.png",
                           "Render_View_TWO.png",
                           "Render_View_TWO_Act.png",
                           "Render_View_TWOCURVE.png",
                           "Render_View_TWOCURVE_Act.png",
                           "Render_View_FOUR.png",
                           "Render_View_FOUR_Act.png"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(QFile::exists(apptools::GetResourcePath(QString::fromLatin1(name))));
  }
}

}  // namespace
