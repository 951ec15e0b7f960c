#pragma once

#include "app/actions/ReadParameter.h"

// CReadParameterDirect that also clears `*ok` when a logged token does not read back whole (a path
// that no longer names an object is left out of a list or read as null), so that a replayed command
// can refuse rather than act on part of what was logged. Values handed over in memory always count
// as read.
template <class T>
class CReadParameterChecked final : public CReadParameter {
 public:
  CReadParameterChecked(T* variable, bool* ok)
      : CReadParameter(CTypeAtom<T>::GetAtom()), _variable(variable), _ok(ok) {}

  void SetValue(const void* value) override { *_variable = *static_cast<const T*>(value); }
  bool ConvertFromString(const QString& text, CParamValueStore* store) override {
    const bool read = CParamText<T>::FromString(text, *_variable, store);
    if (!read) *_ok = false;
    return read;
  }

 private:
  T* _variable;
  bool* _ok;
};
