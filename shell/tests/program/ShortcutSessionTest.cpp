// Keyboard shortcuts in the running program: every default binding pressed on the GL host (real X
// key events) runs its command by name in both interface contexts; a binding saved to the shortcut
// file works after the file is read again, in its command's context only; the held navigation key
// acts once per press; the keyboard-only commands act on the views; and the shortcut editor, opened
// from the options menu of the 3D view, binds a key the user presses.
#include "shell/tests/program/UserSession.h"

#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/SelectionManager.h"
#include "app/text/LocalString.h"
#include "menus/ShortCutManager.h"
#include "menus/ShortCutPreferences.h"
#include "menus/ShortcutDialog.h"
#include "render/RenderEngine.h"
#include "scene/CameraBase.h"
#include "scene/Scene.h"
#include "shell/PomeliaWindow.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostInput.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/host/CustomControlGL.h"
#include "views/RenderOptionsButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>

#include <memory>
#include <vector>

namespace {

// Stands in for a command: records its name when the key runs it by name.
class CRecordingRunner : public CUserActionInfoBase {
 public:
  CRecordingRunner(const QString& name, unsigned flags, std::vector<QString>* runs)
      : CUserActionInfoBase(name, flags), _runs(runs) {}
  bool CanSelfExec() const override { return true; }
  void SelfExec() const override { _runs->push_back(GetAtom().GetName()); }

 private:
  std::vector<QString>* _runs;
};

// Replaces the registrations of `names` by recording runners for its life.
class Recorders {
 public:
  explicit Recorders(const std::vector<QString>& names) {
    for (const QString& name : names) {
      const CAtom atom(name);
      Swap swap;
      swap.name = name;
      swap.real = CUserActionManager::GetActionInfoBase(&atom);
      const unsigned flags = swap.real ? swap.real->GetFlags() : 0;
      if (swap.real) CUserActionManager::UnregisterAction(swap.real);
      swap.recorder = std::make_unique<CRecordingRunner>(name, flags, &runs);
      _swaps.push_back(std::move(swap));
    }
  }
  ~Recorders() {
    for (Swap& swap : _swaps) {
      swap.recorder.reset();
      if (swap.real) CUserActionManager::RegisterAction(swap.name, swap.real);
    }
  }
  std::vector<QString> runs;

 private:
  struct Swap {
    QString name;
    CUserActionInfoBase* real = nullptr;
    std::unique_ptr<CRecordingRunner> recorder;
  };
  std::vector<Swap> _swaps;
};

struct Binding {
  const char* keys;  // as xdotool names them
  const char* command;
};

const Binding kBindings[] = {
    {"Return", "Play"},
    {"ctrl+Return", "PlayRange"},
    {"Left", "PreviousKey"},
    {"Right", "NextKey"},
    {"ctrl+Left", "PreviousFrame"},
    {"ctrl+Right", "NextFrame"},
    {"Up", "PreviousController"},
    {"Down", "NextController"},
    {"Home", "FirstController"},
    {"End", "LastController"},
    {"ctrl+a", "SelectAllControllers"},
    {"Delete", "DeleteObject"},
    {"Tab", "ChangeInterfaceContext"},
    {"F1", "ToggleLayoutSingleView"},
    {"F2", "ToggleLayout2Views"},
    {"F3", "ToggleLayout2ViewsCurveboard"},
    {"F4", "ToggleLayout4Views"},
    {"0", "ToggleUnlit"},
    {"1", "ToggleWireframe"},
    {"2", "ToggleTextured"},
    {"3", "ToggleUntextured"},
    {"4", "ToggleJoints"},
    {"5", "ToggleHiddenBones"},
    {"6", "TogglePivots"},
    {"7", "ToggleSkinning"},
    {"8", "ToggleBlendshapeInteractiveZones"},
    {"9", "ToggleHUD"},
    {"KP_Multiply", "FloodVerticesSelection"},
    {"KP_Divide", "InvertVerticesSelection"},
    {"space", "MiscToggleCurveboard"},
    {"a", "ActivatePaint"},
    {"b", "StackerTogglePreviousGhosts"},
    {"c", "BindSkinEx"},
    {"d", "UnbindSkin"},
    {"e", "SwitchDuoSkin"},
    {"f", "CenterCamera"},
    {"g", "ToggleGrid"},
    {"h", "ToggleShowSelected"},
    {"i", "SetSpinnerModeMove"},
    {"j", "ToggleCreateJointButton"},
    {"k", "StackerCreateKey"},
    {"l", "ToggleLayoutFromMouse"},
    {"m", "PaintModeAim"},
    {"n", "StackerToggleNextGhosts"},
    {"o", "SetSpinnerModeRotate"},
    {"p", "SetSpinnerModeScale"},
    {"q", "PaintFrontBack"},
    {"r", "PaintModeSmooth"},
    {"s", "PaintScanner"},
    {"t", "PaintModeSelect"},
    {"u", "BindSkin"},
    {"v", "MiscTranslateZoomRotateWhileInteractiveAction"},
    {"w", "MiscResizeBrushWhilePaint"},
    {"x", "ResetChannelValue"},
    {"y", "AddIK"},
    {"z", "PaintModeAdd"},
    {"ctrl+c", "CopyKeys"},
    {"ctrl+e", "ExportMenu"},
    {"ctrl+h", "HelpMenu"},
    {"ctrl+i", "ImportFromFile"},
    {"ctrl+m", "MirrorSkin"},
    {"ctrl+n", "NewFile"},
    {"ctrl+o", "OpenFile"},
    {"ctrl+q", "Quit"},
    {"ctrl+s", "SaveFile"},
    {"ctrl+v", "PasteKeys"},
    {"ctrl+w", "CloseFile"},
    {"ctrl+z", "Undo"},
    {"alt+c", "CopyWeights"},
    {"alt+v", "PasteWeights"},
    {"shift+v", "SetCameraIfLastSelected"},
    {"ctrl+shift+a", "QuickSelectAllKeys"},
    {"ctrl+shift+o", "RecentScenes"},
    {"ctrl+shift+s", "SaveFileAs"},
    {"ctrl+shift+z", "Redo"},
    {"KP_Add", "IncreaseVerticesSelectionInRiggingAndKeyGapInAnimation"},
    {"KP_Subtract", "DecreaseVerticesSelectionInRiggingAndKeyGapInAnimation"},
};

// The command the bindings give `code`, whatever its context.
CAtom BoundTo(uint32_t code) {
  const CShortCutPreferences::KeyMap& map = CShortCutManager::Get()->GetPreferences()->GetShortCutMap();
  auto found = map.find(code);
  return found == map.end() ? CAtom() : found->second;
}

class ShortcutSession : public UserSession {
 protected:
  void SetUp() override {
    UserSession::SetUp();
    ForgetFile();
  }
  void TearDown() override {
    UserSession::TearDown();
    ForgetFile();
  }
  // No shortcut file: the program reads the defaults again.
  static void ForgetFile() {
    QFile::remove(CShortCutManager::Get()->GetFilePath());
    CShortCutManager::Release();
    CShortCutManager::Get();
  }
  // Real key presses, as the X server delivers them to the focused GL host.
  void PressKeys(const QStringList& keys) {
    _window->activateWindow();
    QApplication::setActiveWindow(_window);
    _host->setFocus();
    const QPoint centre = _host->mapToGlobal(QPoint(_host->width() / 2, _host->height() / 2));
    const QString window = QString::number(_window->winId());
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("/usr/bin/xdotool"),
                  {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                   QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}),
              0)
        << "xdotool is missing (Debian package xdotool)";
    Wait(30);
    QStringList arguments = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")};
    arguments += keys;
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/xdotool"), arguments), 0);
  }
  // Lets the program take the events in until `runs` holds `count` entries (or a while passed).
  static void WaitForRuns(const std::vector<QString>& runs, size_t count) {
    for (int i = 0; i < 300 && runs.size() < count; ++i) Wait(10);
    Wait(50);
  }
  void SwitchContext() {
    ASSERT_TRUE(Run("ChangeInterfaceContext"));
    CUserActionManager::Get()->AfterMessage();
    Frame();
  }
  // A synthetic key press (as a held key's auto-repeat arrives) and its release.
  void SendKey(int key, bool autoRepeat, bool release = true) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(_host, &press);
    if (release) {
      QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
      QApplication::sendEvent(_host, &up);
    }
    CUserActionManager::Get()->AfterMessage();
    Wait(5);
  }
};

TEST_F(ShortcutSession, EveryDefaultKeyRunsItsCommandInBothContexts) {
  ASSERT_NE(Open(WriteCharacterDocument("keys.pom", 0)), nullptr);
  Frame();
  QStringList keys;
  std::vector<QString> expected;
  std::vector<QString> names;
  for (const Binding& binding : kBindings) {
    keys << QString::fromLatin1(binding.keys);
    expected.push_back(QString::fromLatin1(binding.command));
    names.push_back(QString::fromLatin1(binding.command));
  }
  for (int context : {0, 1}) {
    SCOPED_TRACE(context);
    ASSERT_EQ(Scene()->GetInterfaceContextIndex(), context);
    {
      Recorders recorders(names);
      PressKeys(keys);
      WaitForRuns(recorders.runs, expected.size());
      EXPECT_EQ(recorders.runs, expected);
    }
    if (context == 0) SwitchContext();
  }
}

TEST_F(ShortcutSession, AFileBindingRunsAfterTheFileIsReadAgainInItsContextOnly) {
  ASSERT_NE(Open(WriteCharacterDocument("file.pom", 0)), nullptr);
  Frame();
  // ParentJoints (rigging only) on CMD + SHIFT + J, saved to the shortcut file; the program reads it
  // at its next start.
  CShortCutManager* manager = CShortCutManager::Get();
  manager->GetPreferences()->SetShortcut(uint32_t(Qt::Key_J) * 128u + 3u, CAtom("ParentJoints"));
  ASSERT_TRUE(manager->SaveToFile());
  CShortCutManager::Release();
  CShortCutManager::Get();
  Recorders recorders({QStringLiteral("ParentJoints"), QStringLiteral("Play")});
  PressKeys({QStringLiteral("ctrl+shift+j"), QStringLiteral("shift+Return")});
  WaitForRuns(recorders.runs, 1);
  EXPECT_EQ(recorders.runs, std::vector<QString>{QStringLiteral("ParentJoints")});
  // Modifiers are part of the key: Shift+Return is not Return.
  recorders.runs.clear();
  SwitchContext();
  PressKeys({QStringLiteral("ctrl+shift+j"), QStringLiteral("Return")});
  WaitForRuns(recorders.runs, 1);
  EXPECT_EQ(recorders.runs, std::vector<QString>{QStringLiteral("Play")});
}

TEST_F(ShortcutSession, AHeldNavigationKeyActsOncePerPressUntilAnotherKey) {
  ASSERT_NE(Open(WriteCharacterDocument("held.pom", 0)), nullptr);
  Frame();
  const CHostInput& input = _host->GetInput();
  SendKey(Qt::Key_V, false, false);
  EXPECT_TRUE(input.IsNavShortcutActive());
  EXPECT_EQ(CShortCutManager::Get()->GetLastKeyCode(), uint32_t(Qt::Key_V) * 128u);
  // The auto-repeat of the held key neither runs the command again (which would arm the state
  // anew) nor ends it.
  _host->ShortcuttedTranslateZoomRotateWhilePaint(0);
  for (int i = 0; i < 3; ++i) SendKey(Qt::Key_V, true, false);
  EXPECT_FALSE(input.IsNavShortcutActive());
  SendKey(Qt::Key_V, false, false);
  EXPECT_TRUE(input.IsNavShortcutActive());
  for (int i = 0; i < 3; ++i) SendKey(Qt::Key_V, true, false);
  EXPECT_TRUE(input.IsNavShortcutActive());
  // Another key ends it.
  SendKey(Qt::Key_F12, false);
  EXPECT_FALSE(input.IsNavShortcutActive());
}

TEST_F(ShortcutSession, LayoutFromTheMouseGoesToTheViewUnderThePointerAndBack) {
  ASSERT_NE(Open(WriteCharacterDocument("layout.pom", 0, true)), nullptr);
  Frame();
  CScene* scene = Scene();
  ASSERT_EQ(scene->GetLayoutIndex(), CScene::LayoutFourViews);
  const int camera = scene->GetViewCamIndexFromLayoutAndView(3, 2);
  // Outside the views nothing happens.
  QCursor::setPos(_host->mapToGlobal(QPoint(1, 1)));
  Key(Qt::Key_L);
  EXPECT_EQ(scene->GetLayoutIndex(), CScene::LayoutFourViews);
  QCursor::setPos(_host->mapToGlobal(InView(2, 0.5f, 0.5f)));
  Key(Qt::Key_L);
  Frame();
  EXPECT_EQ(scene->GetLayoutIndex(), CScene::LayoutSingle);
  EXPECT_EQ(scene->GetViewCamIndexFromLayoutAndView(0, 0), camera);
  Key(Qt::Key_L);
  Frame();
  EXPECT_EQ(scene->GetLayoutIndex(), CScene::LayoutFourViews);
  EXPECT_EQ(scene->GetViewCamIndexFromLayoutAndView(3, 2), camera);
}

TEST_F(ShortcutSession, CenterCameraAimsAtTheOriginWithoutSelectionAndSpaceToggleNothingInRigging) {
  ASSERT_NE(Open(WriteCharacterDocument("centre.pom", 0)), nullptr);
  Frame();
  CScene* scene = Scene();
  Edit([scene] { CSelectionManager::Get(scene)->DeselectAllControllers(); });
  ASSERT_EQ(CSelectionManager::Get(scene)->GetLastSelection(), nullptr);
  Key(Qt::Key_F);
  Frame();
  const QPoint origin = OnScreen(Vec3f(0.f, 0.f, 0.f));
  const QPoint centre = InView(-1, 0.5f, 0.5f);
  EXPECT_LE(std::abs(origin.x() - centre.x()), 2) << origin.x() << ", " << origin.y();
  EXPECT_LE(std::abs(origin.y() - centre.y()), 2) << origin.x() << ", " << origin.y();
  const bool shown = scene->CurveboardToDisplay();
  Key(Qt::Key_Space);
  EXPECT_EQ(scene->CurveboardToDisplay(), shown);
  EXPECT_FALSE(CRenderControlRoot::CurveboardNeedsToggle);
}

TEST_F(ShortcutSession, TheEditorOpensFromTheOptionsMenuAndBindsTheKeyPressed) {
  ASSERT_NE(Open(WriteCharacterDocument("editor.pom", 0)), nullptr);
  Frame();
  auto* options = dynamic_cast<CRenderOptionsButton*>(
      _host->GetRoot()->FindDescendant(CLocalString(CRenderOptionsButton::NameText)));
  ASSERT_NE(options, nullptr);
  const QRectangle button = options->GetWindowRect();
  Click(QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
  Frame();
  ASSERT_NE(options->GetMenu(), nullptr);
  // "Shortcut Manager", the text row under "Hide UI".
  CContextMenu* menu = options->GetMenu();
  CRenderControl* hide = menu->GetChild(CLocalString(CRenderOptionsButton::EntryHideUI));
  ASSERT_NE(hide, nullptr);
  const QRectangle row = hide->GetWindowRect();
  Click(QPoint(row.left + 10, (row.top + row.bottom) / 2 + static_cast<int>(menu->GetLineHeight())));
  Frame();
  auto* dialog = dynamic_cast<CShortcutDialog*>(
      _host->GetRoot()->FindDescendant(CLocalString(CShortcutDialog::NameText)));
  ASSERT_NE(dialog, nullptr);
  CShortcutListCtrl* list = dialog->GetList();
  // A row's key cell clicked: the row waits for a key.
  // The second row (the list opens on Anim Bank), a command the user may rebind.
  const unsigned undo = 1;
  const CAtom action = list->Row(undo)->Action;
  ASSERT_TRUE(list->Row(undo)->Assignable);
  const QRectangle rows = list->GetWindowRect();
  const int rowHeight = list->GetItemHeight();
  const int firstShown = list->GetScrollPos(0);
  ASSERT_GE(int(undo), firstShown);
  const int y = rows.top + 1 + (int(undo) - firstShown) * rowHeight + rowHeight / 2;
  ASSERT_LT(y, rows.bottom) << "the row of Undo is shown";
  const int keyColumn = rows.left + CRenderEngine::ShortcutPanelFirstColumnWidth +
                        CRenderEngine::ShortcutPanelSecondColumnWidth + 20;
  Click(QPoint(keyColumn, y));
  Frame();
  EXPECT_EQ(list->GetSelected(), int(undo));
  EXPECT_TRUE(list->IsCapturing());
  EXPECT_EQ(list->Row(undo)->KeyDescription, QStringLiteral("Press a key"));
  const QRectangle area = dialog->GetWindowRect();
  EXPECT_TRUE(
      pomtest::MatchesGolden(Frame().copy(area.left, area.top, area.Width(), area.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/ShortcutEditor.png")));
  // CMD + SHIFT + U, then another row: Undo is on the new key at once and in the file.
  Key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
  Click(QPoint(rows.left + 20, y + rowHeight));
  EXPECT_EQ(list->Row(undo)->KeyDescription, QStringLiteral("CMD + SHIFT + U"));
  EXPECT_EQ(BoundTo(uint32_t(Qt::Key_U) * 128u + 3u), action);
  // The editor's rows belong to the manager: the window goes before the file is read again.
  dialog->DestroyWindow();
  Wait(20);
  CShortCutManager::Release();
  EXPECT_EQ(BoundTo(uint32_t(Qt::Key_U) * 128u + 3u), action);
}

}  // namespace
