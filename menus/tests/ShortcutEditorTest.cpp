/*
 * Drives the shortcut editor as a user would, in a control host without a message loop: select a
 * row, start the capture, press a key, leave the row. The results are checked in three places: the
 * row texts, the shortcut manager's lookup and the log messages. The manager and its shortcut file
 * are shared by the whole process, so the fixture clears both before and after a test. The host
 * owns the dialog and its list, which makes the list pointer invalid once the host is reset.
 */
#include "menus/ShortcutDialog.h"

#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "menus/ShortCutManager.h"
#include "menus/ShortCutPreferences.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace {

// Flag bits as OnKeyDown takes them. They differ from the bits in a key code, where Shift is 1 and
// Control is 2: 'U' with 0x4 and 0x8 becomes 0x2a83, which is 85 x 128 + 3.
constexpr unsigned kShift = 0x4;
constexpr unsigned kControl = 0x8;

class ShortcutEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before the dialog is created, because the list shows the rows of the manager that
    // exists at that moment.
    Forget();
    _host = std::make_unique<CControlHost>();
    _dialog = static_cast<CShortcutDialog*>(CShortcutDialog::DialogReg.CreateDialog(_host->GetRoot()));
    _list = _dialog->GetList();
  }
  void TearDown() override {
    // The host goes first: destroying the dialog makes the manager forget the list, which has to
    // happen before that manager is released. After a test that already reset the host, this does
    // nothing.
    _host.reset();
    Forget();
  }
  // The file path comes from a manager, and that manager may have read the file before it is
  // removed. The second release drops it, so the next Get starts from the defaults.
  static void Forget() {
    CShortCutManager::Release();
    QFile::remove(CShortCutManager::Get()->GetFilePath());
    CShortCutManager::Release();
  }
  // The list's methods take row numbers, so the search returns one. An unknown command records a
  // failure and yields row 0, so the test continues on the wrong row but is already marked as
  // failed.
  unsigned IndexOf(const char* action) const {
    for (unsigned i = 0; i < _list->GetCount(); ++i)
      if (_list->Row(i)->Action == CAtom(action)) return i;
    ADD_FAILURE() << action;
    return 0;
  }
  CShortcutInfo* RowOf(const char* action) const { return _list->Row(IndexOf(action)); }
  // Selects the row of `action` and clicks its key cell.
  void Capture(const char* action) {
    // Selection comes first because a captured key is bound to the selected row, while
    // ActivateShortcutKeyInput starts the waiting on the row it is given.
    const unsigned index = IndexOf(action);
    _list->ActivateData(index);
    _list->ActivateShortcutKeyInput(index);
  }
  // Returns the messages added since the last call and moves `seen` to the end: with `seen` 3 and
  // five messages, the last two come back and `seen` becomes 5. The log outlives a test, so a
  // first call with 0 serves to skip older messages. The minimum keeps the start inside the list
  // if the log has become shorter.
  static std::vector<QString> NewMessages(size_t& seen) {
    CLogProgressManager* log = CLogProgressManager::Get();
    log->Flush();
    const std::vector<QString>& all = log->GetMessages();
    std::vector<QString> fresh(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
    seen = all.size();
    return fresh;
  }
  // Builds the line as the log itself formats it. It fills in no arguments, so it suits texts
  // without placeholders.
  static QString Line(unsigned id, CLogProgressManager::ELogMode mode) {
    return CLogProgressManager::FormatLine(QString(CLocalString(id)), mode);
  }

  std::unique_ptr<CControlHost> _host;
  CShortcutDialog* _dialog = nullptr;
  CShortcutListCtrl* _list = nullptr;
};

TEST_F(ShortcutEditorTest, AKeyPressedOnARowIsBoundWhenTheRowIsLeftAndWritten) {
  CShortCutManager* manager = CShortCutManager::Get();
  EXPECT_EQ(manager->GetEditorList(), _list);
  EXPECT_EQ(_list->GetCount(), 155u);
  Capture("Undo");
  EXPECT_EQ(RowOf("Undo")->KeyDescription, QStringLiteral("Press a key"));
  EXPECT_TRUE(_list->IsCapturing());
  // Modifiers alone keep the capture.
  for (int modifier : {0x01000020, 0x01000021, 0x01000023}) {
    EXPECT_TRUE(_list->OnKeyDown(modifier, 1, 0));
    // Shift, Control and Alt arrive as key presses of their own before the real key, so they must
    // be consumed without ending the wait.
    EXPECT_EQ(_list->GetEditState(), CShortcutListCtrl::EditWaitingForKey);
  }
  EXPECT_TRUE(_list->OnKeyDown('U', 1, kShift | kControl));
  // The row already shows the new combination, but the binding is made when the list loses the
  // focus.
  EXPECT_EQ(RowOf("Undo")->KeyDescription, QStringLiteral("CMD + SHIFT + U"));
  _list->OnLoseFocus();
  // The last argument uses the key code's bits, 2 for Control and 1 for Shift, not the flags
  // passed to OnKeyDown.
  EXPECT_EQ(manager->GetShortCutAction('U', false, 3), CAtom("Undo"));
  EXPECT_EQ(manager->GetShortCutAction('Z', false, 2), CAtom());
  ASSERT_TRUE(QFile::exists(manager->GetFilePath()));
  // The file holds it: a new editor after a restart shows it.
  _host.reset();
  // Dropping the manager discards the bindings in memory, so the lookup below can succeed only
  // through the file.
  CShortCutManager::Release();
  EXPECT_EQ(CShortCutManager::Get()->GetShortCutAction('U', false, 3), CAtom("Undo"));
}

TEST_F(ShortcutEditorTest, TakingTheKeyOfAnotherCommandLeavesItWithoutKey) {
  size_t seen = 0;
  NewMessages(seen);
  Capture("Redo");
  // G without modifiers is 71 x 128 = 0x2380, the default key of ToggleGrid.
  _list->OnKeyDown('G', 1, 0);
  _list->OnLoseFocus();
  EXPECT_EQ(RowOf("Redo")->KeyDescription, QStringLiteral("G"));
  EXPECT_EQ(RowOf("ToggleGrid")->KeyDescription, QStringLiteral("No key"));
  const std::vector<QString> messages = NewMessages(seen);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(
      messages[0].contains(QStringLiteral("Key G has been mapped to action 'Redo (File (Main menu))'")))
      << messages[0].toStdString();
  EXPECT_EQ(CShortCutManager::Get()->GetShortCutAction('G', false, 0), CAtom("Redo"));
}

TEST_F(ShortcutEditorTest, DeleteIsRefusedAndLeavingWithoutAKeyRestores) {
  size_t seen = 0;
  NewMessages(seen);
  Capture("Play");
  EXPECT_TRUE(_list->OnKeyDown(0x01000007, 1, 0));  // Delete
  // The refused key leaves the capture running, so the user can press another one at once.
  EXPECT_EQ(RowOf("Play")->KeyDescription, QStringLiteral("Press a key"));
  std::vector<QString> messages = NewMessages(seen);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], CLogProgressManager::FormatLine(
                             QString(CLocalString(CShortcutListCtrl::TextKeyNotAssignable)).arg("DELETE"),
                             CLogProgressManager::LogWarning));
  // Selecting another row ends the capture with no key accepted, and Play gets back the text and
  // the key it had before.
  _list->ActivateData(IndexOf("Redo"));
  EXPECT_EQ(RowOf("Play")->KeyDescription, QStringLiteral("RETURN"));
  EXPECT_EQ(CShortCutManager::Get()->GetShortCutAction(0x01000004, false, 0), CAtom("Play"));
  // Fixed rows only say why.
  Capture("DeleteObject");
  EXPECT_FALSE(_list->IsCapturing());
  messages = NewMessages(seen);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("can't be mapped to any other key")));
}

TEST_F(ShortcutEditorTest, MetaAloneIsAKey) {
  Capture("ParentJoints");
  // Unlike Shift, Control and Alt, Meta has no modifier bit in a key code, so it is accepted as
  // the key itself: 0x01000022 x 128 = 0x80001100.
  _list->OnKeyDown(0x01000022, 1, 0);
  _list->OnLoseFocus();
  EXPECT_EQ(RowOf("ParentJoints")->KeyDescription, QStringLiteral("META"));
}

TEST_F(ShortcutEditorTest, ResetsPutTheDefaultsBackAndSayWhatTheyDid) {
  size_t seen = 0;
  Capture("Redo");
  _list->OnKeyDown('G', 1, 0);
  // Redo has to be the selected row, because the first reset works on the selection.
  _list->ActivateData(IndexOf("Redo"));
  NewMessages(seen);
  ASSERT_TRUE(CActionResetThisShortcut::CanSelfExec());
  CActionResetThisShortcut::ActionInfo.SelfExec();
  // No message loop runs here, so the test calls AfterMessage itself before it looks at what the
  // action did.
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(RowOf("Redo")->KeyDescription, QStringLiteral("CMD + SHIFT + Z"));
  std::vector<QString> messages = NewMessages(seen);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(
      messages[0].contains(QStringLiteral("Action 'Redo', previously mapped to key 'G', was reset to its "
                                          "original key 'CMD + SHIFT + Z'.")))
      << messages[0].toStdString();
  CActionResetAllShortcuts::ActionInfo.SelfExec();
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(RowOf("ToggleGrid")->KeyDescription, QStringLiteral("G"));
  EXPECT_EQ(CShortCutManager::Get()->GetShortCutAction('G', false, 0), CAtom("ToggleGrid"));
  // The plus key is not among the default bindings, so a full reset must restore the keys of the
  // fixed rows as well.
  EXPECT_EQ(CShortCutManager::Get()->GetShortCutAction('+', false, 0),
            CAtom(CShortCutPreferences::PlusAction));
  messages = NewMessages(seen);
  // Comparing the whole list also proves that the full reset logs one summary and no line for each
  // key that moves.
  EXPECT_EQ(messages,
            std::vector<QString>{Line(CShortcutListCtrl::TextAllReset, CLogProgressManager::LogInformation)});
}

TEST_F(ShortcutEditorTest, ClosingTheEditorDisablesTheResets) {
  // Any row will do; the reset of a single shortcut needs a selection, the reset of all needs just
  // an open editor.
  _list->ActivateData(0);
  EXPECT_TRUE(CActionResetThisShortcut::CanSelfExec());
  EXPECT_TRUE(CActionResetAllShortcuts::CanSelfExec());
  _host.reset();
  // Both resets depend on the manager's editor list, so it must be null once the dialog is gone.
  // From here on `_dialog` and `_list` must not be used.
  EXPECT_EQ(CShortCutManager::Get()->GetEditorList(), nullptr);
  EXPECT_FALSE(CActionResetThisShortcut::CanSelfExec());
  EXPECT_FALSE(CActionResetAllShortcuts::CanSelfExec());
}

}  // namespace
