#pragma once

#include "app/actions/ParamListText.h"
#include "objectmodel/Atom.h"

// One value of a parameter list (CParamList): the atom of its type and the value. Parameters are
// made with new and handed to the list, which owns and destroys them.
class CParameter {
 public:
  explicit CParameter(CAtom type) : _type(type) {}
  CParameter(const CParameter&) = delete;
  CParameter& operator=(const CParameter&) = delete;
  virtual ~CParameter();

  // Address of the held value, of the type that GetType() names; valid as long as the parameter.
  virtual const void* GetValue() const = 0;
  // The value's text form in the action log (one token, see CParamText).
  virtual QString ConvertToString() const = 0;

  // The type atom of the value (CTypeAtom of its type).
  CAtom GetType() const { return _type; }

 private:
  CAtom _type;
};

// A parameter holding a copy of a value of type T. T must have a CParamText specialisation.
template <class T>
class CParameterDirect final : public CParameter {
 public:
  explicit CParameterDirect(const T& value) : CParameter(CTypeAtom<T>::GetAtom()), _value(value) {}

  const void* GetValue() const override { return &_value; }
  QString ConvertToString() const override { return CParamText<T>::ToString(_value); }

 private:
  T _value;
};
