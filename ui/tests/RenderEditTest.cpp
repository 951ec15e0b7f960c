// Single-line edit without a widget: word stops, revert keys, selection keys, typing and pasting
// against the maximum length, Tab-group echo, the caret timer, mouse hits and the masked edit.
#include "render/RenderingFont.h"
#include "ui/core/ControlGroup.h"
#include "ui/core/ControlHost.h"
#include "ui/controls/EditText.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/controls/RenderEdit.h"
#include "ui/controls/RenderEditHidden.h"
#include "ui/tests/TestFonts.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds key, character and mouse events straight to edits parented to a CControlHost's root, then
// reads back text, caret, anchor, focus, timers and clipboard. Modifier keys come from
// g_modifiers, because the fixture points CRenderEdit::HeldModifiers_ at TestModifiers. Key sends
// OnKeyDown and Type sends OnChar, so a key press and the character it stands for are separate
// events here. Most tests call Focus first, since gaining the focus selects the whole text and
// fixes the text that the revert keys restore. The two EditText tests need no control and call the
// index functions directly.
int g_modifiers = 0;
int TestModifiers() {
  return g_modifiers;
}

// Records the value hooks' calls; refuses digits when asked.
class ProbeEdit : public CRenderEdit {
 public:
  // The null third argument is the font: a ProbeEdit has none, so the mouse test builds a
  // CRenderEdit with a real font instead.
  ProbeEdit(CRenderControl* parent, unsigned name, unsigned flags = 0, unsigned maxLength = UnlimitedLength)
      : CRenderEdit(parent, name, nullptr, flags, maxLength) {}
  // Stores the force flag of each call in order and does not call the base, so the tests can tell
  // a forced validation (true) from the one on focus loss (false).
  void ValidateValue(bool force) override { validations.push_back(force); }
  bool TestCharacter(QChar c) const override { return !refuseDigits || !c.isDigit(); }
  QChar FilterCharacter(QChar c) override { return c == QChar(',') ? QChar('.') : c; }
  std::vector<bool> validations;
  bool refuseDigits = false;
};

class Edits : public testing::Test {
 protected:
  void SetUp() override {
    // HeldModifiers_ is static and so shared by every edit; without the restore in TearDown, edits
    // outside this fixture would go on reading g_modifiers.
    saved = CRenderEdit::HeldModifiers_;
    CRenderEdit::HeldModifiers_ = &TestModifiers;
    g_modifiers = 0;
    edit = new ProbeEdit(host.GetRoot(), 300);
  }
  void TearDown() override { CRenderEdit::HeldModifiers_ = saved; }
  // Returns whether the edit took the key. The modifiers hold for this one call only and are back
  // to 0 before a following Type or Key.
  bool Key(int key, int modifiers = 0) {
    g_modifiers = modifiers;
    const bool taken = edit->OnKeyDown(key, 1, 0);
    g_modifiers = 0;
    return taken;
  }
  void Type(const QString& text, CRenderEdit* target = nullptr) {
    for (QChar c : text) (target ? target : edit)->OnChar(c.unicode(), 1, 0);
  }
  // The text must be set before the focus: gaining the focus is what records the revert text and
  // selects everything, so the other order would record the old text.
  void Focus(const QString& text) {
    edit->SetText(text);
    host.SetFocus(edit);
  }

  int (*saved)() = nullptr;
  CControlHost host;
  ProbeEdit* edit = nullptr;
};

// A stop falls wherever the kind of character changes, so a space or a run of digits has a stop on
// both sides. In "foo bar" from 7 the left stops are 4 (before "bar"), 3 (after "foo") and 0; a
// further step stays at 0.
TEST(EditText, WordStopsTreatOnlyAsciiLettersAsLetters) {
  struct Case {
    QString text;
    int from;
    bool left;
    std::vector<int> stops;
  } cases[] = {
      {"foo bar", 7, true, {4, 3, 0, 0}},
      {"foo bar", 0, false, {3, 4, 7, 7}},
      {"abc123", 6, true, {3, 0}},
      {"abc123", 0, false, {3, 6}},
      {QString::fromUtf8("ab\xc3\xa9"
                         "cd"),
       5,
       true,
       {3, 2, 0}},  // an accented letter is not a letter
      {"", 0, true, {0}},
      {"", 0, false, {0}},
  };
  for (const Case& k : cases) {
    int caret = k.from;
    std::vector<int> got;
    for (size_t i = 0; i < k.stops.size(); ++i) {
      // Each result is the start of the next step, so one case checks a whole walk, including that
      // it stays put at the end of the text.
      caret = k.left ? edittext::WordLeft(k.text, caret) : edittext::WordRight(k.text, caret);
      got.push_back(caret);
    }
    EXPECT_EQ(got, k.stops) << k.text.toStdString() << (k.left ? " left" : " right");
  }
}

// The vector holds the glyph edges and the second argument is where the text starts. A hit goes to
// the nearer edge, and the exact middle counts as the left one: x 27 is 25 into the text, halfway
// between 20 and 30, and gives 2. Beyond the last edge the last index is returned, and an empty
// vector gives 0.
TEST(EditText, HitIndexAndRightOffset) {
  const std::vector<unsigned> pos = {0, 10, 20, 30};
  EXPECT_EQ(edittext::HitIndex(pos, 2, 0), 0);
  EXPECT_EQ(edittext::HitIndex(pos, 2, 7), 0);  // half of the first glyph: 2 + 5
  EXPECT_EQ(edittext::HitIndex(pos, 2, 8), 1);
  EXPECT_EQ(edittext::HitIndex(pos, 2, 27), 2);
  EXPECT_EQ(edittext::HitIndex(pos, 2, 100), 3);
  EXPECT_EQ(edittext::HitIndex({0}, 2, 50), 0);
  EXPECT_EQ(edittext::HitIndex({}, 2, 50), 0);
  EXPECT_EQ(edittext::RightTextOffset("1.500", 1.f), -3);
  EXPECT_EQ(edittext::RightTextOffset("12", 1.f), -2);
  EXPECT_EQ(edittext::RightTextOffset("", 1.5f), -4);
  EXPECT_EQ(edittext::RightTextOffset("2", 1.5f), -3);
}

TEST_F(Edits, FocusSelectsAllAndStartsTheCaretTimer) {
  Focus("hello");
  EXPECT_EQ(edit->GetAnchor(), 0);
  EXPECT_EQ(edit->GetCaret(), 5);
  EXPECT_EQ(edit->GetRevertText(), "hello");
  EXPECT_NE(edit->GetCaretTimer(), 0u);
  EXPECT_TRUE(host.IsTimerRecorded(edit->GetCaretTimer()));
  // Copied now because the edit resets its own timer id to 0 on focus loss, while the host has to
  // be asked about the old one.
  const unsigned timer = edit->GetCaretTimer();
  host.SetFocus(nullptr);
  EXPECT_EQ(edit->GetCaretTimer(), 0u);
  EXPECT_FALSE(host.IsTimerRecorded(timer));
  // One unforced validation comes from losing the focus; gaining it adds none.
  EXPECT_EQ(edit->validations, std::vector<bool>{false});
}

// Escape and Ctrl+Z report false while the text equals the revert text, so the caller can tell
// that nothing was undone.
TEST_F(Edits, RevertKeysAreHandledOnlyWhenTheTextChanged) {
  Focus("abc");
  EXPECT_FALSE(Key(Qt::Key_Escape));
  EXPECT_FALSE(Key(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_TRUE(Key(Qt::Key_Z));  // plain Z is taken (it is typed through OnChar)
  // The focus selected all of "abc", so the first typed character replaces it and the second is
  // appended.
  Type("xy");
  EXPECT_EQ(edit->GetText(), "xy");
  EXPECT_TRUE(Key(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_EQ(edit->GetText(), "abc");
  EXPECT_EQ(edit->GetAnchor(), 0);
  EXPECT_EQ(edit->GetCaret(), 3);
  EXPECT_FALSE(Key(Qt::Key_Z, Qt::ControlModifier));
  Type("q");
  EXPECT_TRUE(Key(Qt::Key_Escape));
  EXPECT_EQ(edit->GetText(), "abc");
}

TEST_F(Edits, MovesSelectionsAndDeletions) {
  Focus("hello world");
  Key(Qt::Key_Home);
  EXPECT_EQ(edit->GetCaret(), 0);
  EXPECT_EQ(edit->GetAnchor(), 0);
  Key(Qt::Key_Right, Qt::ControlModifier);
  // Ctrl+Right stops at the end of "hello" (5), before the space, not at the start of the next
  // word (6).
  EXPECT_EQ(edit->GetCaret(), 5);
  Key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(edit->GetAnchor(), 5);
  EXPECT_EQ(edit->GetCaret(), 11);
  // The anchor stays at 5 while the caret swings across it to 0, leaving a selection whose caret
  // lies before its anchor. Delete must still remove characters 0 to 4.
  Key(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(edit->GetAnchor(), 5);
  EXPECT_EQ(edit->GetCaret(), 0);
  Key(Qt::Key_Delete);
  EXPECT_EQ(edit->GetText(), " world");
  EXPECT_EQ(edit->GetCaret(), 0);
  Key(Qt::Key_Backspace);  // at the start: nothing
  EXPECT_EQ(edit->GetText(), " world");
  Key(Qt::Key_Delete);
  EXPECT_EQ(edit->GetText(), "world");
  Key(Qt::Key_End);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(edit->GetText(), "worl");
  EXPECT_EQ(edit->GetCaret(), 4);
  // Two steps with Shift from 4 select "rl", which Backspace removes as one selection.
  Key(Qt::Key_Left, Qt::ShiftModifier);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(edit->GetText(), "wo");
}

// With nothing to delete or move over, the keys still count as taken, with and without Ctrl, so
// they are not offered on as unhandled.
TEST_F(Edits, EmptyTextIgnoresDeletionsAndMoves) {
  Focus("");
  for (int key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Home, Qt::Key_Right}) {
    EXPECT_TRUE(Key(key));
    EXPECT_TRUE(Key(key, Qt::ControlModifier));
  }
  EXPECT_EQ(edit->GetText(), "");
  EXPECT_EQ(edit->GetCaret(), 0);
}

TEST_F(Edits, TypingFiltersRefusesAndStopsAtTheMaximumLength) {
  Focus("");
  edit->refuseDigits = true;
  Type("a1,\tb");
  EXPECT_EQ(edit->GetText(), "a.b");  // digit refused, comma filtered, typed tab dropped
  delete edit;
  // The member itself is replaced because Key, Type and Focus all work on it. This one holds at
  // most 3 characters.
  edit = new ProbeEdit(host.GetRoot(), 301, 0, 3);
  Focus("abc");
  edit->SetSelection(1, 2);
  Type("xy");  // the first replaces the selection, the second finds the edit full
  EXPECT_EQ(edit->GetText(), "axc");
  // A selected character makes room for its replacement, so a full edit still accepts typing over
  // a selection.
  edit->SetSelection(0, 3);
  Type("z");
  EXPECT_EQ(edit->GetText(), "z");
}

TEST_F(Edits, PasteKeepsTabsAndCopyCutUseTheSelection) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  Focus("ab");
  // Collapses the selection made by the focus; otherwise the paste would replace "ab" instead of
  // following it.
  edit->SetSelection(2, 2);
  clipboard->setText("1\t2");
  // Pasted text does not pass through the OnChar path that drops a typed tab, so the tab survives.
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->GetText(), "ab1\t2");
  edit->SetSelection(0, 2);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "ab");
  EXPECT_EQ(edit->GetText(), "1\t2");
  edit->SetSelection(0, 1);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "1");
  EXPECT_EQ(edit->GetText(), "1\t2");
  clipboard->clear();
  Key(Qt::Key_V, Qt::ControlModifier);  // no text on the clipboard: nothing
  EXPECT_EQ(edit->GetText(), "1\t2");
}

TEST_F(Edits, ReturnAndTabValidateWithForceAndDropTheFocus) {
  Focus("1");
  EXPECT_TRUE(Key(Qt::Key_Return));
  EXPECT_EQ(host.GetFocus(), nullptr);
  // The key validates with force first; dropping the focus then adds the usual unforced
  // validation, so the order true, false matters.
  EXPECT_EQ(edit->validations, (std::vector<bool>{true, false}));
  edit->validations.clear();
  host.SetFocus(edit);
  EXPECT_TRUE(Key(Qt::Key_Tab));
  EXPECT_EQ(host.GetFocus(), nullptr);
  EXPECT_EQ(edit->validations, (std::vector<bool>{true, false}));
}

TEST_F(Edits, RenameInPlaceDestroysItselfOnFocusLoss) {
  auto* rename = new ProbeEdit(host.GetRoot(), 302, CRenderEdit::EditRenameInPlace);
  host.SetFocus(rename);
  host.SetFocus(nullptr);
  // Focus loss only marks the edit for destruction. The pointer stays usable until DestroyControls
  // runs, so the check has to come first.
  EXPECT_TRUE(host.IsPendingDestruction(rename));
  host.DestroyControls();
}

TEST_F(Edits, TypingIntoOneSelectedGroupMemberTypesIntoAll) {
  std::vector<CRenderControl*> members = {edit, new ProbeEdit(host.GetRoot(), 303),
                                          new ProbeEdit(host.GetRoot(), 304)};
  CControlGroup* group = host.MakeGroup(&members);
  auto* second = static_cast<ProbeEdit*>(members[1]);
  auto* third = static_cast<ProbeEdit*>(members[2]);
  // This focus sets the start of the range; the next one, with Shift held, extends the selection
  // to edit and makes it current. The third member lies outside the range and must stay empty.
  host.SetFocus(second);
  host._shiftDown = true;
  host.SetFocus(edit);  // range: edit and second selected, edit current
  host._shiftDown = false;
  ASSERT_TRUE(group->IsSelected(second));
  ASSERT_EQ(group->GetCurrent(), edit);
  Type("ab");
  EXPECT_EQ(edit->GetText(), "ab");
  EXPECT_EQ(second->GetText(), "ab");
  EXPECT_EQ(third->GetText(), "");
  EXPECT_TRUE(Key(Qt::Key_Return));
  EXPECT_TRUE(group->GetSelection().empty());
  EXPECT_EQ(host.GetFocus(), nullptr);
  EXPECT_TRUE(second->validations.back());  // the echoed Return validates it too
  host.DeleteGroup(group);
}

TEST_F(Edits, ClicksPlaceTheCaretOnlyWithFocusAndWithoutModifiers) {
  TestFonts fonts;
  // Clicks become caret positions through the measured glyph widths, hence the font here.
  auto* measured =
      new CRenderEdit(host.GetRoot(), 305, CHostServices::GetFont(0), 0, CRenderEdit::UnlimitedLength);
  measured->MoveWindow(0, 0);
  measured->ResizeWindow(200, 20);
  measured->SetText("abcdef");
  measured->SetSelection(6, 6);
  measured->OnLButtonDown(0, QPoint(2, 5), 0);  // no focus: ignored
  EXPECT_EQ(measured->GetCaret(), 6);
  host.SetFocus(measured);
  // Without Shift this click would move the caret to 0, so the unchanged 6 shows that it was
  // ignored.
  host._shiftDown = true;
  measured->OnLButtonDown(0, QPoint(2, 5), 0);
  EXPECT_EQ(measured->GetCaret(), 6);
  host._shiftDown = false;
  measured->OnLButtonDown(0, QPoint(0, 5), 0);
  EXPECT_EQ(measured->GetCaret(), 0);
  EXPECT_TRUE(measured->HasCapture());
  // x 500 is far outside the 200 pixel edit. The capture taken by the click keeps the drag going,
  // the caret stops at the end of the text and the anchor stays at 0, so everything is selected.
  measured->OnMouseMove(0, QPoint(500, 5), 0);
  EXPECT_EQ(measured->GetCaret(), 6);
  EXPECT_EQ(measured->GetAnchor(), 0);
  measured->OnLButtonUp(0, QPoint(500, 5), 0);
  EXPECT_FALSE(measured->HasCapture());
}

TEST_F(Edits, HiddenEditMasksCopiesNothingAndNeverEchoes) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText("before");
  auto* hidden = new CRenderEditHidden(host.GetRoot(), 306, nullptr, 0, CRenderEdit::UnlimitedLength);
  auto* other = new ProbeEdit(host.GetRoot(), 307);
  std::vector<CRenderControl*> members = {hidden, other};
  CControlGroup* group = host.MakeGroup(&members);
  host.SetFocus(other);
  host._shiftDown = true;
  host.SetFocus(hidden);
  host._shiftDown = false;
  ASSERT_EQ(group->GetCurrent(), hidden);
  ASSERT_TRUE(group->IsSelected(other));
  // The hidden edit is current and the other member is selected, the same arrangement that echoes
  // typing between plain edits; here the other must stay empty.
  Type("secret", hidden);
  EXPECT_EQ(hidden->GetText(), "secret");
  EXPECT_EQ(other->GetText(), "");
  // Only the display text is masked, with one bullet per character; GetText still returns what was
  // typed.
  EXPECT_EQ(hidden->GetDisplayText(), QString(6, QChar(0x2022)));
  hidden->SetSelection(0, 6);
  // Set by hand because Key sends its events to the fixture's own edit.
  g_modifiers = Qt::ControlModifier;
  hidden->OnKeyDown(Qt::Key_C, 1, 0);
  hidden->OnKeyDown(Qt::Key_X, 1, 0);
  g_modifiers = 0;
  EXPECT_EQ(clipboard->text(), "before");
  // Ctrl+X must not delete either, since the text would be lost without reaching the clipboard.
  EXPECT_EQ(hidden->GetText(), "secret");
  host.DeleteGroup(group);
}

}  // namespace
