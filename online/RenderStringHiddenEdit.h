#pragma once
// The password edit of the hosting sign-in: shows one "X" per character of its text (nothing, not
// the hint, while it is empty), puts nothing on the clipboard, echoes no key into a Tab group, and
// overwrites its text when it is destroyed.

#include "ui/controls/RenderStringEdit.h"

class CRenderStringHiddenEdit : public CRenderStringEdit {
 public:
  using CRenderStringEdit::CRenderStringEdit;
  ~CRenderStringHiddenEdit() override;

  QString GetDisplayText() override;
  bool AllowsClipboardCopy() const override { return false; }
  bool EchoesIntoGroup() const override { return false; }
};
