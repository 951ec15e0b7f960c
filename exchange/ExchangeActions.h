#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// The import and export commands of FBX and animation exchange files, with their registered names,
// flags and parameters. Each command reads its parameters and reports, as an error line, that its
// format is not available: no reader or writer stands behind them.

// Parameters: CScene* scene, QString path, unsigned frame rate (0 keeps the scene's), int
// post-processing (EPostProcess). Flags 0x08.
class CActionImportFBX : public CUserAction {
  POM_USER_ACTION(CActionImportFBX)

 public:
  enum EPostProcess { PostProcessNone = 0, PostProcessDaz = 1 };
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameters: CScene* scene, QString path, int post-processing. Flags 0x48.
class CActionCheckFBXFrameRate : public CUserAction {
  POM_USER_ACTION(CActionCheckFBXFrameRate)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameters: CScene* scene, QString path of a ".poan" file. Flags 0x40.
class CActionImportPOAN : public CUserAction {
  POM_USER_ACTION(CActionImportPOAN)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameters: CScene* scene, unsigned long export scope (0 scene, 1 scene with the selected
// animations only, 16 selection, 17 selection with the selected animations only), QString path.
// Flags 0x01.
class CActionExportFBX : public CUserAction {
  POM_USER_ACTION(CActionExportFBX)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameters: CScene* scene, QString path of the ".poan" file to write. Flags 0x01.
class CActionExportPOAN : public CUserAction {
  POM_USER_ACTION(CActionExportPOAN)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
