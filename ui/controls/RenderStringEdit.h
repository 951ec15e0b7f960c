#pragma once
// A plain string edit: a CRenderEdit that holds its own text and shows a placeholder while that
// text is empty. The rename edits of lists and trees are built on it.

#include "ui/controls/RenderEdit.h"

class CRenderStringEdit : public CRenderEdit {
 public:
  // `font` is not owned and may be null; `placeholder` is shown (not edited) while the text is empty.
  CRenderStringEdit(CRenderControl* parent, const CLocalString& name, CRenderingFont* font, unsigned flags,
                    unsigned maxLength, const QString& placeholder);

  // The text, or the placeholder while the text is empty.
  QString GetDisplayText() override;
  // The edited text.
  virtual const QString& GetString() const { return GetText(); }
  // Replaces the text (caret at the end) and repaints.
  virtual void SetString(const QString& text);

  const QString& GetPlaceholder() const { return _placeholder; }

 private:
  QString _placeholder;
};
