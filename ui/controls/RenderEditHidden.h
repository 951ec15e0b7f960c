#pragma once
// Edit that masks its text (sign-in passwords): it paints only one bullet per character, puts
// nothing on the clipboard (copy and cut do nothing), never echoes keys into the other members of a
// Tab group, and writes no value through the logged edit actions; callers read GetText directly.

#include "ui/controls/RenderEdit.h"

class CRenderEditHidden : public CRenderEdit {
 public:
  CRenderEditHidden(CRenderControl* parent, const CLocalString& name, CRenderingFont* font, unsigned flags,
                    unsigned maxLength);

  QString GetDisplayText() override;
  bool AllowsClipboardCopy() const override { return false; }
  bool EchoesIntoGroup() const override { return false; }
};
