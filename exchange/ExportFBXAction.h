#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Writes the scene, or part of it, to FBX under the export preferences. Parameters: CScene* scene,
// unsigned long export scope (0 scene, 1 scene with the selected animations only, 16 selection,
// 17 selection with the selected animations only), QString path. Flags 0x01. Posts the success line
// with the time taken, or an error line naming every file that could not be written.
class CActionExportFBX : public CUserAction {
  POM_USER_ACTION(CActionExportFBX)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
