#include "online/RenderStringHiddenEdit.h"

CRenderStringHiddenEdit::~CRenderStringHiddenEdit() {
  // The typed password is not left behind in freed memory.
  if (!GetText().isEmpty()) SetText(QString(GetText().size(), QChar(0)));
}

QString CRenderStringHiddenEdit::GetDisplayText() {
  return QString(GetText().size(), QLatin1Char('X'));
}
