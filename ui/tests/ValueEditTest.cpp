// Value edits over a stored value: typed and pasted decimal commas, clamping, writes on Return only
// for unchanged values, integer steps in signed and unsigned arithmetic, padded fractions, degrees,
// range tooltips, and edits without a value.
#include "ui/core/ControlGroup.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/edits/RenderFloatEditBase.h"
#include "ui/edits/RenderIntEditBase.h"
#include "ui/edits/RenderValueEditBase.h"
#include "ui/edits/ValueEditRules.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts a plain field where an edit would have a bound member. Each write is also logged, because
// the value alone cannot tell a repeated write of the same number from no write at all. Tests
// change state directly to make the value read-only or absent.
template <class Base, class T>
class Stored : public Base {
 public:
  Stored(CRenderControl* parent, unsigned name, T initial) : Base(parent, name, nullptr, 0), value(initial) {}
  // With ValueNone *out is left untouched, so the returned state must be checked before the value
  // is used. A null out asks for the state alone.
  int ReadValue(T* out) const override {
    if (state != Base::ValueNone && out) *out = value;
    return state;
  }
  void WriteValue(const T& v) { Write(v); }
  void Write(T v) {
    value = v;
    writes.push_back(v);
  }
  T value;
  int state = Base::ValueEditable;
  std::vector<T> writes;
};

class FloatEdit : public Stored<CRenderFloatEditBase, float> {
 public:
  using Stored::Stored;
  void WriteValue(const float& v) override { Write(v); }
};
template <class T>
class IntEdit : public Stored<CRenderIntEditBase<T>, T> {
 public:
  using Stored<CRenderIntEditBase<T>, T>::Stored;
  // The integer base takes its value by copy, so the reference version in Stored does not override
  // it. Write needs this-> because it comes from a base that depends on T.
  void WriteValue(T v) override { this->Write(v); }
};
class FractionEdit : public Stored<CRenderValueEditBase, float> {
 public:
  using Stored::Stored;
  void WriteValue(const float& v) override { Write(v); }
};

// Goes through OnChar one character at a time, so the edit's character rules apply; SetText would
// not exercise them.
void Type(CRenderEdit* edit, const QString& text) {
  for (QChar c : text) edit->OnChar(c.unicode(), 1, 0);
}

class ValueEdits : public testing::Test {
 protected:
  // Focuses `edit`, replaces its text by typing `text`, then ends with Return or a focus loss.
  void Enter(CRenderEdit* edit, const QString& text, bool withReturn = true) {
    host.SetFocus(edit);
    // Typed characters replace the selection. Without selecting everything, the new digits would
    // join the old text; when every character is refused, the old text stays.
    edit->SetSelection(0, edit->GetText().size());
    Type(edit, text);
    if (withReturn)
      edit->OnKeyDown(Qt::Key_Return, 1, 0);
    else
      host.SetFocus(nullptr);
  }
  CControlHost host;
};

TEST_F(ValueEdits, TypedCommaIsAPeriodPastedCommaIsNoNumber) {
  auto* edit = new FloatEdit(host.GetRoot(), 400, 0.f);
  Enter(edit, "1,5");
  EXPECT_EQ(edit->writes, std::vector<float>{1.5f});
  EXPECT_EQ(edit->GetText(), "1.500");
  QGuiApplication::clipboard()->setText("1,5");
  host.SetFocus(edit);
  edit->SetSelection(0, edit->GetText().size());
  // The modifier hook is static and so shared by all edits. It is put back right after the key
  // press, or later key presses would still see Control held.
  int (*saved)() = CRenderEdit::HeldModifiers_;
  CRenderEdit::HeldModifiers_ = [] { return int(Qt::ControlModifier); };
  edit->OnKeyDown(Qt::Key_V, 1, 0);
  CRenderEdit::HeldModifiers_ = saved;
  EXPECT_EQ(edit->GetText(), "1,5");
  edit->OnKeyDown(Qt::Key_Return, 1, 0);
  // The pasted text keeps its comma and does not scan as a number, so Return stores 0 in place of
  // the earlier 1.5.
  EXPECT_EQ(edit->value, 0.f);
}

TEST_F(ValueEdits, FloatsClampAndWriteUnchangedValuesOnlyWhenForced) {
  auto* edit = new FloatEdit(host.GetRoot(), 401, 3.f);
  edit->SetRange(0.f, 10.f);
  Enter(edit, "12");
  EXPECT_EQ(edit->GetText(), "10.000");
  EXPECT_EQ(edit->writes, std::vector<float>{10.f});
  Enter(edit, "10.0004", false);  // within 0.001 on focus loss: nothing written
  EXPECT_EQ(edit->writes.size(), 1u);
  Enter(edit, "10.0004");  // Return writes the stored value again
  EXPECT_EQ(edit->writes, (std::vector<float>{10.f, 10.f}));
  // A lone minus passes the character rules, as it may begin a number, but it is not a number yet
  // and is stored as 0.
  Enter(edit, "-");
  EXPECT_EQ(edit->writes.back(), 0.f);
}

TEST_F(ValueEdits, IntegersSnapToTheStepInTheirOwnArithmetic) {
  auto* signedEdit = new IntEdit<int>(host.GetRoot(), 402, 0);
  signedEdit->SetRange(IntEdit<int>::NoMinimum(), IntEdit<int>::NoMaximum(), 5);
  Enter(signedEdit, "12");
  // Steps truncate toward zero: 12 / 5 is 2, giving 10, and -7 / 5 is -1, giving -5 where rounding
  // down would give -10.
  EXPECT_EQ(signedEdit->value, 10);
  Enter(signedEdit, "-7");
  EXPECT_EQ(signedEdit->value, -5);
  EXPECT_EQ(signedEdit->GetText(), "-5");
  Enter(signedEdit, "-5", false);  // unchanged: nothing on focus loss
  EXPECT_EQ(signedEdit->writes.size(), 2u);
  Enter(signedEdit, "x");  // refused: the selected text stays
  EXPECT_EQ(signedEdit->GetText(), "-5");
  auto* small = new IntEdit<unsigned short>(host.GetRoot(), 403, 7);
  // Steps count from zero, not from the minimum, and the range is applied afterwards. A stored
  // value therefore need not be a multiple of the step: neither 2 nor 100 is a multiple of 3.
  small->SetRange(2, 100, 3);
  Enter(small, "1");
  EXPECT_EQ(small->value, 2);  // 0 after the step, raised to the minimum
  Enter(small, "500");  // 498 after the step, clamped to 100; the focus loss keeps 100
  EXPECT_EQ(small->value, 100);
  EXPECT_EQ(small->writes, (std::vector<unsigned short>{2, 100}));
}

// Each case gives the text before the key, with anchor and caret bounding the selection that the
// character would replace; equal values mean a plain insertion point. In "-12" a minus typed at 0
// is refused, but with 0 to 3 selected it is accepted, since the old minus goes. Digits are not
// limited to 0 to 9, as the last case shows.
TEST_F(ValueEdits, CharacterRules) {
  struct Case {
    const char* what;
    QString text;
    int anchor, caret;
    QChar c;
    bool flt, integer, fraction;
  } cases[] = {
      {"period", "12", 2, 2, '.', true, false, false},
      {"comma", "", 0, 0, ',', true, false, true},
      {"minus at start", "12", 0, 0, '-', true, true, false},
      {"second minus", "-12", 0, 0, '-', false, false, false},
      {"minus over a selection from 0", "-12", 0, 3, '-', true, true, false},
      {"minus inside", "12", 1, 1, '-', false, false, false},
      {"digit before a minus", "-1", 0, 0, '5', false, false, true},
      {"digit after", "-1", 2, 2, '5', true, true, true},
      {"letter", "", 0, 0, 'a', false, false, false},
      {"arabic-indic digit", "", 0, 0, QChar(0x0663), true, true, true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(valueedit::TestFloatCharacter(k.c, k.text, k.anchor, k.caret, 0), k.flt) << k.what;
    EXPECT_EQ(valueedit::TestIntCharacter(k.c, k.text, k.anchor, k.caret, 0), k.integer) << k.what;
  }
  // EditNonNegative refuses the minus even at the start of an empty text, where it is otherwise
  // allowed.
  EXPECT_FALSE(valueedit::TestFloatCharacter('-', "", 0, 0, CRenderEdit::EditNonNegative));
  EXPECT_TRUE(valueedit::TestFractionCharacter('.', "", 0));
  EXPECT_FALSE(valueedit::TestFractionCharacter('.', ".5", 2));
  // A period is accepted at position 0 even though the text already has one; at position 2 of the
  // same text it is refused.
  EXPECT_TRUE(valueedit::TestFractionCharacter('.', ".5", 0));
  EXPECT_FALSE(valueedit::TestFractionCharacter('-', "", 0));
  EXPECT_TRUE(valueedit::TestFractionCharacter('7', ".5", 2));
}

TEST_F(ValueEdits, FractionsArePaddedAndFormattedWithoutTheirZero) {
  auto* edit = new FractionEdit(host.GetRoot(), 404, 0.f);
  Enter(edit, ".5");
  EXPECT_EQ(edit->value, 0.5f);
  EXPECT_EQ(edit->GetText(), ".50");
  Enter(edit, "1");
  EXPECT_EQ(edit->value, 1.f);
  // Without a period the digits are padded as a whole number, so 5 becomes 500 and not 0.5. The 1
  // entered above is kept as 1.
  Enter(edit, "5");
  EXPECT_EQ(edit->GetText(), "500");
  EXPECT_EQ(edit->value, 500.f);                        // the bound member clamps it
  EXPECT_EQ(valueedit::FormatFraction(0.256f), ".25");  // digits truncated
  EXPECT_EQ(valueedit::FormatFraction(0.f), "0.");
  EXPECT_EQ(valueedit::FormatFraction(1.f), "1.");
  // The slide format keeps the leading digit and rounds, so 0.256 gives 0.26 here but .25 from
  // FormatFraction.
  EXPECT_EQ(valueedit::FormatFractionSlide(1.f), "1.00");
  EXPECT_EQ(valueedit::FormatFractionSlide(0.256f), "0.26");
}

TEST(ValueEditRules, DegreesAndFloatsText) {
  // The 7 is a marker: a failed scan must leave the caller's value as it was.
  float value = 7.f;
  EXPECT_FALSE(valueedit::ScanDegrees("-30", &value));
  EXPECT_EQ(value, 7.f);
  // The escaped bytes are the degree sign in UTF-8. The unit is optional, as the plain 45 below
  // shows.
  EXPECT_TRUE(valueedit::ScanDegrees(QString::fromUtf8("30.5 \xc2\xb0"), &value));
  EXPECT_EQ(value, 30.5f);
  EXPECT_TRUE(valueedit::ScanDegrees("45", &value));
  EXPECT_EQ(value, 45.f);
  EXPECT_EQ(valueedit::FormatDegrees(30.f, 3), QString::fromUtf8("30.000 \xc2\xb0"));
  // Rounded to three decimals this is zero, and the minus sign is dropped with it.
  EXPECT_EQ(valueedit::FormatFloat(-0.0004f, 3), "0.000");
  EXPECT_EQ(valueedit::FormatFloat(1.5f, 3), "1.500");
}

TEST_F(ValueEdits, RangeTooltips) {
  auto* unbounded = new FloatEdit(host.GetRoot(), 405, 0.f);
  // An outward bracket marks an open end. The escaped bytes are the infinity sign in UTF-8.
  EXPECT_EQ(unbounded->GetToolTipText(0), QString::fromUtf8(" ]-\xe2\x88\x9e ; +\xe2\x88\x9e["));
  unbounded->SetRange(0.f, valueedit::kNoMaximum);
  EXPECT_EQ(unbounded->GetToolTipText(0), QString::fromUtf8("[0.000 ; +\xe2\x88\x9e["));
  auto* integer = new IntEdit<unsigned int>(host.GetRoot(), 406, 0);
  integer->SetRange(1, IntEdit<unsigned int>::NoMaximum());
  EXPECT_EQ(integer->GetToolTipText(0), QString::fromUtf8("[1 ; +\xe2\x88\x9e["));
  // With no range set, an unsigned short shows its type's limits as closed ends, while the
  // unsigned int maximum above reads as infinity.
  auto* small = new IntEdit<unsigned short>(host.GetRoot(), 407, 0);
  EXPECT_EQ(small->GetToolTipText(0), "[0 ; 65535]");
  unbounded->state = CRenderFloatEditBase::ValueNone;
  EXPECT_EQ(unbounded->GetToolTipText(0), "");
}

TEST_F(ValueEdits, WithoutAValueTheEditIsDisabledEmptyAndWritesNothing) {
  auto* edit = new FloatEdit(host.GetRoot(), 408, 4.f);
  edit->RefreshValue();
  EXPECT_EQ(edit->GetText(), "4.000");
  EXPECT_FALSE(edit->IsDisabled());
  edit->state = CRenderFloatEditBase::ValueNone;
  edit->RefreshValue();
  EXPECT_TRUE(edit->IsDisabled());
  EXPECT_EQ(edit->GetText(), "");
  edit->state = CRenderFloatEditBase::ValueReadOnly;
  edit->RefreshValue();
  EXPECT_TRUE(edit->IsDisabled());
  EXPECT_EQ(edit->GetText(), "4.000");
  // The text now differs from the stored 4, yet validating writes nothing because the state is
  // still ValueReadOnly.
  edit->SetText("9");
  edit->ValidateValue(true);
  EXPECT_TRUE(edit->writes.empty());
}

TEST_F(ValueEdits, SelectedFloatEditsOfAGroupValidateTogether) {
  auto* first = new FloatEdit(host.GetRoot(), 409, 1.f);
  auto* second = new FloatEdit(host.GetRoot(), 410, 2.f);
  std::vector<CRenderControl*> members = {first, second};
  CControlGroup* group = host.MakeGroup(&members);
  host.SetFocus(second);
  // Moving the focus with Shift held keeps the second edit selected along with the first. Shift is
  // let go again before any typing.
  host._shiftDown = true;
  host.SetFocus(first);
  host._shiftDown = false;
  first->SetSelection(0, first->GetText().size());
  Type(first, "6");
  // Only the first edit received the 6; Return on it carries the value to the other selected
  // member, which held 2.
  first->OnKeyDown(Qt::Key_Return, 1, 0);
  EXPECT_EQ(first->value, 6.f);
  EXPECT_EQ(second->value, 6.f);
  host.DeleteGroup(group);
}

}  // namespace
