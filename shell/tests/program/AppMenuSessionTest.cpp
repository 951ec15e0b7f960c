// The logo menu, the mode button and their dialogs in the running program: the logo's menu with its
// entries greyed as their commands allow, the "Undo" list of 30 of 45 steps from which one click
// undoes five, then the "Redo" list of those five; the mode button that shows and switches the
// interface context and, on leaving rigging, asks the reference-pose and new-controllers
// questions whose answers run their commands; the reload question, the About window, "Save Scene"
// on a new scene, the recent scenes that vanish when their files do, and the logo with the
// heads-up interface hidden. The menu, both mode pictures, the reload question and the About
// window are goldens.
#include "shell/tests/program/UserSession.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "menus/FileActions.h"
#include "menus/LogoButton.h"
#include "menus/ModesButton.h"
#include "mesh/Mesh.h"
#include "mesh/VertexSelectionActions.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "rig/LeavingRigMode.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "shell/tests/program/PartialFrames.h"
#include "tests/support/FileDialogAnswers.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/ReloadFileDialog.h"
#include "ui/host/CustomControlGL.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class AppMenuSession : public UserSession {
 protected:
  CRenderControl* Root() const { return _host->GetRoot(); }
  CLogoButton* Logo() const { return dynamic_cast<CLogoButton*>(Root()->GetChild(CLocalString(142))); }
  CModesButton* Modes() const {
    return dynamic_cast<CModesButton*>(Root()->GetChild(CLocalString(CModesButton::NameText)));
  }
  QImage Shot(const QRectangle& rect) {
    const QImage frame = Frame();
    return frame.copy(rect.left, rect.top, rect.Width(), rect.Height());
  }
  static QString Golden(const char* name) {
    return QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/") + QString::fromLatin1(name);
  }
  // Parks the pointer where no control lies (the middle of the view).
  void Away() {
    Move(InView(0, 0.5f, 0.5f), Qt::NoButton);
    Frame();
  }
  // The point of row `row` of `menu` (rows, separators included, one line apart).
  static QPoint Row(const CContextMenu* menu, unsigned row) {
    const QRectangle rect = menu->GetWindowRect();
    const int line = static_cast<int>(menu->GetLineHeight());
    return QPoint(rect.left + 3 * line, rect.top + static_cast<int>(menu->GetTopMargin()) + line / 2 +
                                            static_cast<int>(row) * line + line / 2);
  }
  // Clicks the logo and answers the menu it opened.
  CMainMenu* OpenMenu() {
    Click(Centre(Logo()->GetWindowRect()));
    Frame();
    return Logo()->GetMenu();
  }
  // Rests the pointer on the sub-menu row `row` of the open menu until its sub-menu opens.
  CContextMenu* HoverSubMenu(CContextMenu* menu, unsigned row) {
    Move(Row(menu, row), Qt::NoButton);
    for (int i = 0; i < 20 && !menu->GetOpenSubMenu(); ++i) {
      Wait(100);
      Frame();
    }
    return menu->GetOpenSubMenu();
  }
  int LogCount(const char* name) const {
    int count = 0;
    for (const QString& line : CUserActionManager::Get()->GetLogLines())
      if (line.section(QLatin1Char(' '), 0, 0).trimmed() == QLatin1String(name)) ++count;
    return count;
  }
  static CMainPreferences* Main() { return CPreferences::Get()->GetPreferences(); }
  // The walker's poses settled: the reference pose as it was when rigging was last left, and no
  // controller marked new.
  void Settle(CCharacter* walker) {
    Edit([&] {
      CActionRecomputeAnimationsAndUpdateRefPoseOld::UpdateRefPoseOld(walker);
      for (size_t i = 0; i < walker->GetControllers().GetCount(); ++i)
        walker->GetControllers().GetAt(i)->ModifyFlags(0, CObject3D::FlagNewController);
    });
  }
  size_t IndexOf(CCharacter* walker, const CObject3D* object) const {
    for (size_t i = 0; i < walker->GetControllers().GetCount(); ++i)
      if (walker->GetControllers().GetAt(i) == object) return i;
    return walker->GetControllers().GetCount();
  }
  template <class Dialog>
  Dialog* OpenDialog() const {
    CDialogManager* dialogs = CDialogManager::GetOrNot();
    return dialogs ? dynamic_cast<Dialog*>(dialogs->FindDialog(&Dialog::DialogReg)) : nullptr;
  }
};

TEST_F(AppMenuSession, TheLogoMenuListsThirtyOfFortyFiveStepsAndUndoesFiveFromTheList) {
  ASSERT_NE(Open(WriteCharacterDocument("history.pom", 0)), nullptr);
  auto* hip = dynamic_cast<CJoint*>(Find(JointNames[0]));
  ASSERT_NE(hip, nullptr);
  for (int i = 1; i <= 45; ++i) Edit([&] { hip->SetName(CAtom(QStringLiteral("Step%1").arg(i))); });
  Away();

  // The version beside the logo.
  QString version;
  Logo()->GetVersionText()->GetText(version);
  EXPECT_EQ(version, QStringLiteral("2020-3-13"));

  CMainMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Logo()->IsPushed());
  // The entries as the user reads them, and which of them the saved, modified walker greys.
  // The entries as the user reads them, and which of them the saved, modified walker greys (1 on,
  // 0 greyed, -1 not looked at: the recent list is the machine's).
  struct Entry {
    const char* text;
    int enabled;
  };
  const Entry entries[] = {
      {"New Scene", 1},      {"Open Scene...", 1}, {"Close Scene", 1},   {"Reload scene", 1},
      {"Recent Scenes", -1}, {nullptr, 0},         {"Save Scene", 1},    {"Save Scene As...", 1},
      {nullptr, 0},          {"Import...", 1},     {"Export FBX...", 1}, {"Export to Sketchfab...", 0},
      {nullptr, 0},          {"Undo", 1},          {"Redo", 0},          {nullptr, 0},
      {"Help", 1},           {"Quit", 1}};
  ASSERT_EQ(menu->GetEntryCount(), std::size(entries));
  for (unsigned i = 0; i < std::size(entries); ++i) {
    SCOPED_TRACE(i);
    if (!entries[i].text) {
      EXPECT_TRUE(menu->IsSeparator(i));
      continue;
    }
    QString text;
    menu->GetEntryText(i, text);
    EXPECT_EQ(text, QLatin1String(entries[i].text));
    if (entries[i].enabled < 0) continue;
    const unsigned id = menu->GetEntryId(i);
    // A wired entry is its command's button; a plain sub-menu is on while it has entries.
    CRenderControl* button = menu->GetChild(CLocalString(id));
    const bool enabled = button ? !button->IsDisabled() : Logo()->SubMenuHasEntries(0, id);
    EXPECT_EQ(enabled, entries[i].enabled == 1);
  }

  // The "Undo" list: 30 entries, the newest step first.
  CContextMenu* undo = HoverSubMenu(menu, 13);
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->GetContext(), unsigned(CLogoButton::SubMenuUndo));
  ASSERT_EQ(undo->GetEntryCount(), 30u);
  QString first;
  undo->GetEntryText(0, first);
  EXPECT_EQ(first, QStringLiteral("SessionEdit"));
  Move(Row(undo, 4), Qt::NoButton);
  Frame();
  const QRectangle menuRect = menu->GetWindowRect();
  const QRectangle undoRect = undo->GetWindowRect();
  EXPECT_TRUE(pomtest::MatchesGolden(Shot(QRectangle(0, 0, std::max(menuRect.right, undoRect.right),
                                                     std::max(menuRect.bottom, undoRect.bottom))),
                                     Golden("LogoMenuUndoList.png")));

  // Its fifth entry undoes five steps, one command each.
  const int undos = LogCount("Undo");
  Click(Row(undo, 4));
  Frame();
  EXPECT_EQ(hip->GetName().GetName(), QStringLiteral("Step40"));
  EXPECT_EQ(LogCount("Undo"), undos + 5);
  EXPECT_FALSE(Logo()->IsPushed());

  // "Redo" lists those five, the one undone last first; its first entry redoes one.
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  CContextMenu* redo = HoverSubMenu(menu, 14);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(redo->GetEntryCount(), 5u);
  Click(Row(redo, 0));
  Frame();
  EXPECT_EQ(hip->GetName().GetName(), QStringLiteral("Step41"));

  // A click on the logo while its menu is open closes it and opens none.
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  Click(Centre(Logo()->GetWindowRect()));
  Frame();
  EXPECT_EQ(Logo()->GetMenu(), nullptr);
  EXPECT_FALSE(Logo()->IsPushed());
  EXPECT_NE(OpenMenu(), nullptr) << "the next click opens it again";
  Key(Qt::Key_Escape);
  Click(InView(0, 0.5f, 0.5f));
  Frame();
}

// Opening the menu, its "Undo" list and closing them redraw only where the menus lie, over the
// picture the frames before left; each time the window looks as a whole frame draws it.
TEST_F(AppMenuSession, TheMenuOpensAndClosesInPartialFramesThatMatchWholeOnes) {
  ASSERT_NE(Open(WriteCharacterDocument("partial.pom", 0)), nullptr);
  auto* hip = dynamic_cast<CJoint*>(Find(JointNames[0]));
  ASSERT_NE(hip, nullptr);
  for (int i = 1; i <= 3; ++i) Edit([&] { hip->SetName(CAtom(QStringLiteral("Step%1").arg(i))); });
  // The pointer comes onto the logo first: the tool drawn in the views changes as it leaves them.
  Move(Centre(Logo()->GetWindowRect()), Qt::NoButton);
  Frame();
  int partial = _host->GetPartialFrameCount();
  CMainMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(PartialFramesMatchAWholeFrame(_host, partial)) << "the menu opened";
  partial = _host->GetPartialFrameCount();
  ASSERT_NE(HoverSubMenu(menu, 13), nullptr);
  EXPECT_TRUE(PartialFramesMatchAWholeFrame(_host, partial)) << "the Undo list opened";
  partial = _host->GetPartialFrameCount();
  Click(Centre(Logo()->GetWindowRect()));
  EXPECT_TRUE(PartialFramesMatchAWholeFrame(_host, partial)) << "both closed";
  EXPECT_EQ(Logo()->GetMenu(), nullptr);
}

TEST_F(AppMenuSession, TheModeButtonSwitchesAndLeavingRiggingAsksItsQuestions) {
  ASSERT_NE(Open(WriteCharacterDocument("modes.pom", 0)), nullptr);
  auto* walker = dynamic_cast<CCharacter*>(Find(QStringLiteral("Walker")));
  ASSERT_NE(walker, nullptr);
  CObject3D* hip = Find(JointNames[0]);
  // A skinned plane with three vertices selected, and the hip selected as an object.
  CMesh* plane = nullptr;
  Edit([&] {
    plane = AddSkinnedPlane(walker, QStringLiteral("Plate"), -10.f, 0.f, 0.f, 5.f, 5.f);
    plane->ModifyFlags(0, CObject3D::FlagNewController);
  });
  ASSERT_NE(plane, nullptr);
  Edit([&] {
    CSelection::SelectObject(hip);
    std::vector<bool> bits(25, false);
    bits[0] = bits[1] = bits[2] = true;
    CActionSelectVertices::Apply(plane, bits, 0);
  });
  Settle(walker);
  ASSERT_NE(CSelectionManager::Get(Scene())->GetLastElementSelection(), nullptr);
  const std::string objects = Selected();
  ASSERT_FALSE(objects.empty());
  CModesButton* modes = Modes();
  ASSERT_NE(modes, nullptr);
  QRectangle client;
  _host->GetClientRect(client);
  EXPECT_EQ(modes->GetWindowRect().right, client.right);
  EXPECT_EQ(modes->GetWindowRect().bottom, client.bottom);
  Away();
  EXPECT_TRUE(pomtest::MatchesGolden(Shot(modes->GetWindowRect()), Golden("ModesRigging.png")));

  // One click: animation, nothing to ask; the picture follows.
  Click(Centre(modes->GetWindowRect()));
  Away();
  EXPECT_EQ(Scene()->GetInterfaceContextIndex(), 1);
  // The vertices are no longer selected; the objects stay.
  EXPECT_EQ(CSelectionManager::Get(Scene())->GetLastElementSelection(), nullptr);
  EXPECT_EQ(Selected(), objects);
  EXPECT_EQ(OpenDialog<CRecomputeAnimationDialog>(), nullptr);
  EXPECT_EQ(OpenDialog<CAddNewControllersToAnimationsDialog>(), nullptr);
  EXPECT_TRUE(pomtest::MatchesGolden(Shot(modes->GetWindowRect()), Golden("ModesAnimation.png")));
  // Undo takes the scene back to rigging, and the button shows it.
  ASSERT_TRUE(Run("Undo"));
  Away();
  EXPECT_EQ(Scene()->GetInterfaceContextIndex(), 0);
  EXPECT_TRUE(pomtest::MatchesGolden(Shot(modes->GetWindowRect()), Golden("ModesRigging.png")));

  // The reference-pose question, answered each way: the hip's reference moved by 3 along x.
  const size_t hipIndex = IndexOf(walker, hip);
  struct Answer {
    unsigned button;
    const char* command;
    bool poseKept;    // the moved reference pose stays
    bool oldFollows;  // the old reference pose becomes the moved one
  };
  const Answer answers[] = {
      {CRecomputeAnimationDialog::DoNotConvertText, "RecomputeAnimationsAndUpdateRefPoseOld", true, true},
      {CRecomputeAnimationDialog::ReturnText, "PutBackTheOldRefPose", false, false},
      {CRecomputeAnimationDialog::ConvertText, "RecomputeAnimationsAndUpdateRefPoseOld", true, true},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.command);
    if (Scene()->GetInterfaceContextIndex() != 0) {
      Click(Centre(modes->GetWindowRect()));
      Away();
    }
    const Mat4f before = walker->GetRefPose()->GetMatrices()[hipIndex];
    Mat4f moved = before;
    moved[3][0] += 3.f;
    Edit([&] {
      std::vector<Mat4f> matrices = walker->GetRefPose()->GetMatrices();
      matrices[hipIndex] = moved;
      SetMemberValue(walker->GetRefPose(), CCharacterPose::__Matrices, matrices);
    });
    const int ran = LogCount(a.command);
    Click(Centre(modes->GetWindowRect()));
    Frame();
    EXPECT_EQ(Scene()->GetInterfaceContextIndex(), 1);
    CRecomputeAnimationDialog* question = OpenDialog<CRecomputeAnimationDialog>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(OpenDialog<CAddNewControllersToAnimationsDialog>(), nullptr);
    CRenderControl* button = question->GetChild(CLocalString(a.button));
    ASSERT_NE(button, nullptr);
    Click(Centre(button->GetWindowRect()));
    Frame();
    Wait(50);
    EXPECT_EQ(LogCount(a.command), ran + 1);
    const Mat4f pose = walker->GetRefPose()->GetMatrices()[hipIndex];
    const Mat4f old = walker->GetRefPoseOld()->GetMatrices()[hipIndex];
    EXPECT_FLOAT_EQ(pose[3][0], a.poseKept ? moved[3][0] : before[3][0]);
    EXPECT_FLOAT_EQ(old[3][0], a.oldFollows ? moved[3][0] : before[3][0]);
  }

  // A joint made in rigging: leaving rigging asks whether the animations get its tracks.
  Click(Centre(modes->GetWindowRect()));
  Away();
  ASSERT_EQ(Scene()->GetInterfaceContextIndex(), 0);
  Edit([&] {
    CJoint* tail = CJoint::Create_();
    tail->SetName(CAtom("Tail"));
    tail->SetParent(hip);
  });
  Click(Centre(modes->GetWindowRect()));
  Frame();
  EXPECT_EQ(OpenDialog<CRecomputeAnimationDialog>(), nullptr);
  CAddNewControllersToAnimationsDialog* added = OpenDialog<CAddNewControllersToAnimationsDialog>();
  ASSERT_NE(added, nullptr);
  CRenderControl* no = added->GetChild(CLocalString(CAddNewControllersToAnimationsDialog::NoText));
  ASSERT_NE(no, nullptr);
  Click(Centre(no->GetWindowRect()));
  Frame();
}

TEST_F(AppMenuSession, ReloadAboutSaveRecentAndTheHiddenInterface) {
  const QString path = WriteCharacterDocument("reload.pom", 0);
  CFileObject* document = Open(path);
  ASSERT_NE(document, nullptr);
  auto* hip = dynamic_cast<CJoint*>(Find(JointNames[0]));
  ASSERT_NE(hip, nullptr);

  // "Reload scene": off while the scene is unmodified; once modified it asks, "Cancel" keeps.
  Away();
  CMainMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  CRenderControl* reloadEntry = menu->GetChild(CLocalString(884));
  ASSERT_NE(reloadEntry, nullptr);
  EXPECT_TRUE(reloadEntry->IsDisabled());
  Key(Qt::Key_Escape);
  Click(InView(0, 0.5f, 0.5f));
  Edit([&] { hip->SetName(CAtom("Changed")); });
  ASSERT_TRUE(Run("ReloadFile"));
  Away();
  CReloadFileDialog* question = nullptr;
  for (CRenderControl* child : Root()->GetChildren())
    if (auto* found = dynamic_cast<CReloadFileDialog*>(child)) question = found;
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->GetMessage(), QStringLiteral("You are about to reload \"%1\".").arg(path));
  {
    // The picture is taken of the same question about a path that is the same on every machine.
    auto* shown = new CReloadFileDialog(Root(), QStringLiteral("/home/artist/scenes/walker.pom"));
    EXPECT_TRUE(pomtest::MatchesGolden(Shot(shown->GetWindowRect()), Golden("ReloadQuestion.png")));
    shown->DestroyWindow();
    Frame();
  }
  Click(Centre(question->GetChild(CLocalString(CReloadFileDialog::CancelText))->GetWindowRect()));
  Frame();
  EXPECT_EQ(Document(), document);
  EXPECT_EQ(hip->GetName().GetName(), QStringLiteral("Changed"));
  // "Reload" replaces it by the file.
  ASSERT_TRUE(Run("ReloadFile"));
  Frame();
  question = nullptr;
  for (CRenderControl* child : Root()->GetChildren())
    if (auto* found = dynamic_cast<CReloadFileDialog*>(child)) question = found;
  ASSERT_NE(question, nullptr);
  Click(Centre(question->GetChild(CLocalString(CReloadFileDialog::ReloadText))->GetWindowRect()));
  Frame();
  EXPECT_NE(Find(JointNames[0]), nullptr);
  EXPECT_EQ(Find(QStringLiteral("Changed")), nullptr);
  EXPECT_FALSE(Document()->IsModified());

  // About from the help list: once, however often it is asked for.
  Away();
  for (int round = 0; round < 2; ++round) {
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    CContextMenu* help = HoverSubMenu(menu, 16);
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->GetEntryCount(), 7u);
    Click(Row(help, 6));
    Frame();
  }
  int abouts = 0;
  for (CRenderControl* child : Root()->GetChildren())
    if (dynamic_cast<CAboutDialog*>(child) && !_host->GetControlHost()->IsPendingDestruction(child)) ++abouts;
  EXPECT_EQ(abouts, 1);
  CAboutDialog* about = OpenDialog<CAboutDialog>();
  ASSERT_NE(about, nullptr);
  Away();
  EXPECT_TRUE(pomtest::MatchesGolden(Shot(about->GetWindowRect()), Golden("AboutWindow.png")));
  about->OnMenuButtonClicked(CAboutDialog::CloseText);
  Frame();

  // "Save Scene" on a new scene asks for a path as "Save Scene As..." does.
  pomtest::FileDialogAnswers files;
  ASSERT_TRUE(Run("NewFile"));
  ASSERT_TRUE(Document()->IsUntitled());
  // "Reload scene" stays off on a new scene, changed or not.
  EXPECT_FALSE(CActionReloadFile::CanSelfExec());
  Edit([&] { Scene()->SetName(CAtom("Changed scene")); });
  ASSERT_TRUE(Document()->IsModified());
  EXPECT_FALSE(CActionReloadFile::CanSelfExec());
  files.files.push_back(_folder + QStringLiteral("first.pom"));
  ASSERT_TRUE(Run("SaveFile"));
  ASSERT_TRUE(Run("NewFile"));
  files.files.push_back(_folder + QStringLiteral("second.pom"));
  ASSERT_TRUE(Run("SaveFileAs"));
  ASSERT_EQ(files.captions.size(), 2);
  EXPECT_EQ(files.captions[0], files.captions[1]);
  EXPECT_TRUE(QFileInfo::exists(_folder + QStringLiteral("first.pom")));
  EXPECT_TRUE(QFileInfo::exists(_folder + QStringLiteral("second.pom")));
  EXPECT_FALSE(Document()->IsUntitled());

  // Recent scenes whose files went vanish when the menu shows; with none left the entry greys.
  ASSERT_TRUE(QFile::remove(_folder + QStringLiteral("second.pom")));
  const std::vector<QString> recent = Main()->GetRecentFiles();
  ASSERT_GE(recent.size(), 2u);
  Away();
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  for (const QString& kept : Main()->GetRecentFiles())
    EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
  EXPECT_EQ(Main()->GetRecentFiles().size(), recent.size() - 1);
  Key(Qt::Key_Escape);
  Click(InView(0, 0.5f, 0.5f));
  Frame();
  SetMemberValue(Main(), CMainPreferences::__RecentFiles,
                 std::vector<QString>{_folder + "gone1.pom", _folder + "gone2.pom"});
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Main()->GetRecentFiles().empty());
  Frame();
  EXPECT_TRUE(menu->GetChild(CLocalString(882))->IsDisabled());
  Click(InView(0, 0.5f, 0.5f));
  Frame();

  // With the heads-up interface hidden the logo and its version stay and open nothing.
  ASSERT_TRUE(Run("ToggleHUD"));
  Frame();
  ASSERT_FALSE(_host->GetShowHUD());
  EXPECT_TRUE(Logo()->IsVisible());
  EXPECT_TRUE(Logo()->GetVersionText()->IsVisible());
  EXPECT_TRUE(Logo()->GetToolTipText(0).isEmpty());
  Click(Centre(Logo()->GetWindowRect()));
  Frame();
  EXPECT_EQ(Logo()->GetMenu(), nullptr);
  Run("HelpMenu");
  Frame();
  EXPECT_EQ(Logo()->GetMenu(), nullptr);
  _host->ShowHUD(true);
  Frame();
}

}  // namespace
