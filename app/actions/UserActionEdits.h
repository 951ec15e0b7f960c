#pragma once
// The member edits that bound controls run: parameters (scene, member name, value), the value
// written into that member of every selected object that has it, or of the scene itself for the
// "OnScene" edits, as one logged and undoable command. Each is registered under its own name.

#include "app/actions/UserActionEditPropertyBase.h"
#include "app/actions/UserActionInfo.h"

// Integer edits over T = unsigned short, unsigned int or int ("CUserActionEditInt<ushort>",
// "<uint>", "<int>"); instantiated in the source.
template <class T>
class CUserActionEditIntBase : public CUserActionEditPropertyBaseT<T> {
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  void ReadValue(void* value) override;
};

template <class T>
class CUserActionEditInt : public CUserActionEditIntBase<T> {
 public:
  static CUserActionInfo<CUserActionEditInt> ActionInfo;
  CUserActionInfoBase& GetActionInfo() const override { return ActionInfo; }
};

template <class T>
class CUserActionEditIntOnScene : public CUserActionEditIntBase<T> {
 public:
  static CUserActionInfo<CUserActionEditIntOnScene> ActionInfo;
  CUserActionInfoBase& GetActionInfo() const override { return ActionInfo; }
  void Apply(CDataObject* scene, const CAtom& memberName) override;
};

// Writes an atom; the data object's "Name" is set with SetName, so siblings keep unique names.
class CUserActionEditString : public CUserActionEditPropertyBaseT<CAtom> {
  POM_USER_ACTION(CUserActionEditString)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  void ReadValue(void* value) override;
  void ApplyOnObject(CDataObject* object, const CMemberAtomBase& member) override;
};

class CUserActionEditFloat : public CUserActionEditPropertyBaseT<float> {
  POM_USER_ACTION(CUserActionEditFloat)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  void ReadValue(void* value) override;
};

class CUserActionEditFloatOnScene : public CUserActionEditFloat {
  POM_USER_ACTION(CUserActionEditFloatOnScene)
 public:
  void Apply(CDataObject* scene, const CAtom& memberName) override;
};

extern template class CUserActionEditIntBase<unsigned short>;
extern template class CUserActionEditIntBase<unsigned int>;
extern template class CUserActionEditIntBase<int>;
extern template class CUserActionEditInt<unsigned short>;
extern template class CUserActionEditInt<unsigned int>;
extern template class CUserActionEditInt<int>;
extern template class CUserActionEditIntOnScene<unsigned short>;
extern template class CUserActionEditIntOnScene<unsigned int>;
extern template class CUserActionEditIntOnScene<int>;
