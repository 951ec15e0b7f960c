/*
 * Switches flag bits by combining the mask with the value already stored, so ReadValue both reads
 * and rewrites the member.
 */
#include "app/actions/UserActionEditCheckBoxField.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"

CUserActionInfo<CUserActionEditCheckBoxField> CUserActionEditCheckBoxField::ActionInfo(
    "CUserActionEditCheckBoxField", 0);

void CUserActionEditCheckBoxField::Execute(const CParamListBase& params, CParamList**) {
  ExecuteEdit(params);
}

void CUserActionEditCheckBoxField::ReadValue(void* value) {
  unsigned int mask = 0;
  bool checked = false;
  _params->GetParam(2, new CReadParameterDirect<unsigned int>(&mask));
  _params->GetParam(3, new CReadParameterDirect<bool>(&checked));
  // With 5 stored and mask 4, unchecking leaves 1 and checking keeps 5.
  auto* stored = static_cast<unsigned int*>(value);
  *stored = checked ? (*stored | mask) : (*stored & ~mask);
}
