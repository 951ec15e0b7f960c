#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// The commands that read and write blendshape set-up files (".bsu"), with their registered names,
// flags (0) and parameter (QString path). Each command reports, as an error line, that the set-up
// format is not available: nothing reads or writes it.
class CActionImportBlendshapeSetUp : public CUserAction {
  POM_USER_ACTION(CActionImportBlendshapeSetUp)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

class CActionExportBlendshapeSetUp : public CUserAction {
  POM_USER_ACTION(CActionExportBlendshapeSetUp)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
