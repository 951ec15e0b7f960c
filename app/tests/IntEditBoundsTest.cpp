/*
 * Checks how a bounded integer field reads typed text, decides whether to write it, shows its
 * range and filters typed characters. Typed text goes through reading, lowering to a step multiple
 * and clamping; Validate returns that value together with its text and a write flag. The bounds of
 * two real preferences serve as fixtures, so changing those limits changes the expected results
 * here.
 */
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/IntEditBounds.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QString>

namespace {

// The cases below expect a range of 0 to 1000.
const CIntEditBounds kAutoSave(CGeneralPreferences::AutoSaveTimeEditParam.minimum,
                               CGeneralPreferences::AutoSaveTimeEditParam.maximum);
// The cases below expect a range of 10 to 1000, so unreadable text, which reads as 0, ends at 10.
const CIntEditBounds kUndoDepth(CGeneralPreferences::UndoStackMaxSizeEditParam.minimum,
                                CGeneralPreferences::UndoStackMaxSizeEditParam.maximum);

// The edit is held by pointer, so the bounds objects have to outlive the table.
struct TypedCase {
  const CIntEditBounds* edit;
  const char* typed;
  uint32_t expected;
};

TEST(IntEditBoundsTest, TypedTextIsReadThenClamped) {
  // With step 25, "49" lowers to 25 and "1999" to 1975, which is then clamped to 1000. Since
  // clamping comes last, a bound that is no multiple of the step can still be the result.
  const CIntEditBounds stepped(0, 1000, 25);
  // The widest range lets the raw reading through: "-1" stays 4294967295, while "99999999999"
  // stops at 2147483647, the largest signed 32-bit value. In the narrower fields both end at the
  // maximum.
  const CIntEditBounds wide(0, 0xFFFFFFFFu);
  const TypedCase cases[] = {
      {&kAutoSave, "15", 15},
      {&kAutoSave, "0", 0},
      {&kAutoSave, "1000", 1000},
      {&kAutoSave, "1001", 1000},
      {&kAutoSave, "1500", 1000},
      {&kUndoDepth, "5", 10},
      {&kUndoDepth, "10", 10},
      {&kUndoDepth, "9", 10},
      {&kUndoDepth, "250", 250},
      // A minus reads as a huge unsigned value, above every maximum.
      {&kAutoSave, "-5", 1000},
      {&kUndoDepth, "-1", 1000},
      // Text that is no number reads as 0, then clamps.
      {&kAutoSave, "", 0},
      {&kUndoDepth, "", 10},
      {&kAutoSave, "abc", 0},
      {&kUndoDepth, "12x", 10},
      {&kUndoDepth, "-", 10},
      // Numbers beyond 32 (or 64) bits take the nearest end instead of reading as 0.
      {&kAutoSave, "99999999999", 1000},
      {&kAutoSave, "123456789012345678901234567890", 1000},
      {&kUndoDepth, "-99999999999", 1000},
      {&wide, "99999999999", 0x7FFFFFFFu},
      {&wide, "-1", 0xFFFFFFFFu},
      {&wide, "2147483647", 2147483647u},
      // Lowered to a multiple of the step, then clamped.
      {&stepped, "49", 25},
      {&stepped, "50", 50},
      {&stepped, "24", 0},
      {&stepped, "1999", 1000},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "typed \"" << c.typed << "\" into [" << c.edit->GetMinimum() << ", "
                                      << c.edit->GetMaximum() << "] step " << c.edit->GetStep());
    EXPECT_EQ(c.edit->ReadTypedValue(QString::fromUtf8(c.typed)), c.expected);
    // The expected value is also passed as the current one, so this loop checks value and text;
    // the write flag has its own test.
    const CIntEditBounds::Validation validation =
        c.edit->Validate(QString::fromUtf8(c.typed), c.expected, false);
    EXPECT_EQ(validation.value, c.expected);
    EXPECT_EQ(validation.text, QString::number(c.expected));
  }
}

// Lowering to a multiple of 0 has no meaning, so a step of 0 is taken as 1 and leaves 37 as typed.
TEST(IntEditBoundsTest, ZeroStepCountsAsOne) {
  const CIntEditBounds edit(0, 100, 0);
  EXPECT_EQ(edit.GetStep(), 1u);
  EXPECT_EQ(edit.ReadTypedValue(QStringLiteral("37")), 37u);
}

TEST(IntEditBoundsTest, WritesOnlyChangedValuesUnlessForced) {
  // Unchanged value: nothing is written without force, written again with it.
  EXPECT_FALSE(kAutoSave.Validate(QStringLiteral("10"), 10, false).write);
  // Force writes even when the value equals the current one.
  EXPECT_TRUE(kAutoSave.Validate(QStringLiteral("10"), 10, true).write);
  // A typed value clamped back to the current one is no change either.
  EXPECT_FALSE(kAutoSave.Validate(QStringLiteral("1500"), 1000, false).write);
  // 11 is within the range and differs from the current 10, so it is written without force.
  EXPECT_TRUE(kAutoSave.Validate(QStringLiteral("11"), 10, false).write);
  // The shown text is the clamped value, not what was typed.
  EXPECT_EQ(kUndoDepth.Validate(QStringLiteral("0005"), 100, false).text, QStringLiteral("10"));
}

TEST(IntEditBoundsTest, ToolTipShowsTheRange) {
  const QString infinity(QChar(0x221E));
  EXPECT_EQ(kAutoSave.GetToolTipText(), QStringLiteral("[0 ; 1000]"));
  EXPECT_EQ(kUndoDepth.GetToolTipText(), QStringLiteral("[10 ; 1000]"));
  // An open end shows a signed infinity with its bracket turned outward. Without a minimum the
  // text also starts with a blank, which the bounded forms do not have.
  EXPECT_EQ(CIntEditBounds(CIntEditBounds::NoMinimum, CIntEditBounds::NoMaximum).GetToolTipText(),
            QStringLiteral(" ]-") + infinity + QStringLiteral(" ; +") + infinity + QStringLiteral("["));
  EXPECT_EQ(CIntEditBounds(5, CIntEditBounds::NoMaximum).GetToolTipText(),
            QStringLiteral("[5 ; +") + infinity + QStringLiteral("["));
  // Bounds above the signed range are shown unsigned.
  EXPECT_EQ(CIntEditBounds(0, 4000000000u).GetToolTipText(), QStringLiteral("[0 ; 4000000000]"));
}

// One typed character with the text before it. The two carets are the ends of the selection in
// either order, and are equal when nothing is selected.
struct CharCase {
  char16_t c;
  const char* text;
  int caretA;
  int caretB;
  uint32_t style;
  bool accepted;
  const char* why;
};

// The filter judges the text as it would be once the selection is replaced. Typing '-' over
// positions 0 to 2 of "-12" leaves "-2" and is accepted; typing '5' at 0 without a selection would
// give "5-12" and is refused. A minus has to land at position 0 with no other minus remaining.
// Digits are recognised by Unicode, so the Arabic-Indic digit follows the same rules as '5'.
TEST(IntEditBoundsTest, CharacterFilter) {
  const uint32_t noMinus = CIntEditBounds::StyleNoMinus;
  const CharCase cases[] = {
      {u'5', "", 0, 0, 0, true, "digit into empty text"},
      {u'5', "12", 1, 1, 0, true, "digit inside"},
      {u'5', "-12", 0, 0, 0, false, "digit in front of a leading minus"},
      {u'5', "-12", 1, 1, 0, true, "digit after the minus"},
      {u'5', "-12", 0, 1, 0, true, "digit replacing the selected minus"},
      {u'-', "", 0, 0, 0, true, "minus into empty text"},
      {u'-', "12", 0, 0, 0, true, "minus at the start"},
      {u'-', "12", 1, 1, 0, false, "minus inside"},
      {u'-', "12", 2, 1, 0, false, "minus over a selection not at the start"},
      {u'-', "12", 2, 0, 0, true, "minus over a selection from the start (caret at the end)"},
      {u'-', "-12", 0, 0, 0, false, "second minus"},
      {u'-', "-12", 0, 2, 0, true, "minus replacing a selection holding the minus"},
      {u'-', "12", 0, 0, noMinus, false, "minus forbidden by the style"},
      {u'a', "12", 1, 1, 0, false, "letter"},
      {u'+', "", 0, 0, 0, false, "plus"},
      {u' ', "1", 1, 1, 0, false, "blank"},
      {u'\x0663', "1", 1, 1, 0, true, "Arabic-Indic digit"},
      {u'\x0663', "-1", 0, 0, 0, false, "Arabic-Indic digit in front of a leading minus"},
      {u'\x00E9', "1", 1, 1, 0, false, "letter beyond ASCII"},
  };
  for (const CharCase& c : cases) {
    // Names the failing row, since the loop shares one expectation.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(
        CIntEditBounds::TestCharacter(QChar(c.c), QString::fromUtf8(c.text), c.caretA, c.caretB, c.style),
        c.accepted);
  }
}

}  // namespace
