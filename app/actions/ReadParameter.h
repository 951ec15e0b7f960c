#pragma once

#include "app/actions/ParamListText.h"
#include "objectmodel/Atom.h"

// One destination of a read from a parameter list: the atom of its type and the caller's variable.
// Readers are made with new and handed to CParamListBase::ReadParams or GetParam, which destroy them.
class CReadParameter {
 public:
  explicit CReadParameter(CAtom type) : _type(type) {}
  CReadParameter(const CReadParameter&) = delete;
  CReadParameter& operator=(const CReadParameter&) = delete;
  virtual ~CReadParameter();

  // Copies the value at `value`, which must be of the type that GetType() names, into the variable.
  virtual void SetValue(const void* value) = 0;
  // Reads a token of a logged line into the variable (CParamText<T>::FromString); `store` keeps the
  // values the token creates (null: tokens that need one are not read). Returns whether the token
  // gave a value.
  virtual bool ConvertFromString(const QString& text, CParamValueStore* store) = 0;

  // The type atom of the variable (CTypeAtom of its type).
  CAtom GetType() const { return _type; }

 private:
  CAtom _type;
};

// A reader into a variable of type T, which must outlive the read. T must have a CParamText
// specialisation.
template <class T>
class CReadParameterDirect final : public CReadParameter {
 public:
  explicit CReadParameterDirect(T* variable) : CReadParameter(CTypeAtom<T>::GetAtom()), _variable(variable) {}

  void SetValue(const void* value) override { *_variable = *static_cast<const T*>(value); }
  bool ConvertFromString(const QString& text, CParamValueStore* store) override {
    return CParamText<T>::FromString(text, *_variable, store);
  }

 private:
  T* _variable;
};
