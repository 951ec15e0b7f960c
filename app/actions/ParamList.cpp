/*
 * Keeps action parameters as owned pointers in the order given, writes them as log text and copies
 * single values into readers of the same type.
 */
#include "app/actions/ParamList.h"

#include <QDebug>

CParamList::CParamList() = default;

CParamList::~CParamList() {
  for (CParameter* param : _params) delete param;
}

// With count 1 and three pointers given, the first is kept and two are deleted. Reserving the
// smaller number keeps a count larger than the arguments from allocating unused room.
void CParamList::Adopt(unsigned count, CParameter* const* params, size_t given) {
  _params.reserve(std::min<size_t>(count, given));
  for (size_t i = 0; i < given; ++i) {
    if (i < count)
      _params.push_back(params[i]);
    else
      delete params[i];
  }
}

QString CParamList::ConvertToString() const {
  QString text;
  for (const CParameter* param : _params) {
    text += QLatin1Char(' ');
    text += param->ConvertToString();
  }
  return text;
}

void CParamList::ReadParam(unsigned index, CReadParameter& reader) const {
  if (index >= _params.size()) return;
  const CParameter& param = *_params[index];
  if (param.GetType() != reader.GetType()) {
    qWarning().noquote() << "Parameter" << index << "of type" << param.GetType().GetName()
                         << "cannot be read as" << reader.GetType().GetName();
    return;
  }
  reader.SetValue(param.GetValue());
}
