#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Merges the scene of a document file into the current scene, as one undo step. Parameter: the
// path (QString). Registered with flags 0.
class CActionImportPOM : public CUserAction {
  POM_USER_ACTION(CActionImportPOM)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
