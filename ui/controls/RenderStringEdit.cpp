/*
 * Overrides only what the edit displays, so GetString still returns an empty text while the
 * placeholder is on screen.
 */
#include "ui/controls/RenderStringEdit.h"

CRenderStringEdit::CRenderStringEdit(CRenderControl* parent, const CLocalString& name, CRenderingFont* font,
                                     unsigned flags, unsigned maxLength, const QString& placeholder)
    : CRenderEdit(parent, name, font, flags, maxLength), _placeholder(placeholder) {}

QString CRenderStringEdit::GetDisplayText() {
  return GetText().isEmpty() ? _placeholder : GetText();
}

void CRenderStringEdit::SetString(const QString& text) {
  SetText(text);
  Invalidate();
}
