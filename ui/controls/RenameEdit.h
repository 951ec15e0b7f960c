#pragma once
// The in-place rename edit of lists and trees: a string edit over one row that hands its text to
// its owner when editing ends and tells the owner when it goes. The owner T provides
// OnRenameValidated(const QString&) and OnRenameEditGone().

#include "ui/controls/RenderStringEdit.h"

// Whether `c` may be typed into a name: anything but the double quote, the slash and the backslash.
bool IsRenameCharacter(QChar c);

template <class T>
class CRenameEdit : public CRenderStringEdit {
 public:
  // A child of `owner` with name text 67, `font` (not owned), the given edit flags, no length limit
  // and an empty placeholder.
  CRenameEdit(T* owner, CRenderingFont* font, unsigned flags)
      : CRenderStringEdit(owner, 67, font, flags, UnlimitedLength, QString()), _owner(owner) {}

  bool TestCharacter(QChar c) const override { return IsRenameCharacter(c); }
  void ValidateValue(bool force) override {
    _owner->OnRenameValidated(GetString());
    CRenderStringEdit::ValidateValue(force);
  }
  void OnLoseFocus() override {
    CRenderStringEdit::OnLoseFocus();
    _owner->OnRenameEditGone();
  }

 private:
  T* _owner;
};
