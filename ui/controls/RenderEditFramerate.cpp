/*
 * Writes an edited value by running a command found by name, handing it the bound scene, the name
 * of the bound member and the value, in that order.
 */
#include "ui/controls/RenderEditFramerate.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"

void CRenderEditFramerate::ExecuteAction(unsigned int value) {
  CDataObject* scene = _bound.GetObject();
  // The member is needed as well as the scene, since its name is the second parameter.
  const CMemberAtomBase* member = _bound.GetMember();
  if (!scene || !member) return;
  // The command is registered by the scene's side of the program, above this toolkit: by its name.
  static const CAtom action("CUserActionRenderEditFrameRate");
  // The leading 3 is the number of parameters that follow and must change with them.
  CUserActionManager::Get()->ExecuteAction(action,
                                           CParamList(3, new CParameterDirect<CDataObject*>(scene),
                                                      new CParameterDirect<CAtom>(member->GetNameAtom()),
                                                      new CParameterDirect<unsigned int>(value)),
                                           nullptr);
}
