/*
 * Shows one bullet for each QChar of the text, so the caret and selection indices of the base edit
 * fit the displayed string unchanged.
 */
#include "ui/controls/RenderEditHidden.h"

CRenderEditHidden::CRenderEditHidden(CRenderControl* parent, const CLocalString& name, CRenderingFont* font,
                                     unsigned flags, unsigned maxLength)
    : CRenderEdit(parent, name, font, flags, maxLength) {}

QString CRenderEditHidden::GetDisplayText() {
  return QString(GetText().size(), QChar(0x2022));
}
