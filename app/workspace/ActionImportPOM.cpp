#include "app/ActionImportPOM.h"

#include "app/ParamListBase.h"
#include "app/WorkspaceManager.h"

#include <QString>

CUserActionInfo<CActionImportPOM> CActionImportPOM::ActionInfo("CActionImportPOM", 0);

void CActionImportPOM::Execute(const CParamListBase& params, CParamList**) {
  QString path;
  params.ReadParams(1, new CReadParameterDirect<QString>(&path));
  CWorkspaceManager::Get()->ImportPomFile(path);
}
