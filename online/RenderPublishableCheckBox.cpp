/*
 * Returns references to static strings, so the result outlives the box itself.
 */
#include "online/RenderPublishableCheckBox.h"

const QString& CRenderPublishableCheckBox::GetString() const {
  static const QString _sZeroStr = QStringLiteral("0");
  static const QString _sOneStr = QStringLiteral("1");
  return _checked ? _sZeroStr : _sOneStr;
}
