#pragma once
// Sets or clears flag bits of an unsigned 32-bit member in every selected object that has it, as
// one logged, undoable step. Parameters: the scene, the member's name (CAtom), the mask (unsigned
// 32 bits), checked (bool: set the mask's bits when true, clear them otherwise).

#include "app/actions/UserActionEditPropertyBase.h"
#include "app/actions/UserActionInfo.h"

class CUserActionEditCheckBoxField : public CUserActionEditPropertyBaseT<unsigned int> {
  POM_USER_ACTION(CUserActionEditCheckBoxField)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // Applies the mask to the member's current value in `value`.
  void ReadValue(void* value) override;
};
