/*
 * Hands the path parameter to CWorkspaceManager::ImportPomFile, which does the merge and reports
 * failures itself, so no results are returned.
 */
#include "app/workspace/ActionImportPOM.h"

#include "app/actions/ParamListBase.h"
#include "app/workspace/WorkspaceManager.h"

#include <QString>

CUserActionInfo<CActionImportPOM> CActionImportPOM::ActionInfo("CActionImportPOM", 0);

void CActionImportPOM::Execute(const CParamListBase& params, CParamList**) {
  QString path;
  params.ReadParams(1, new CReadParameterDirect<QString>(&path));
  CWorkspaceManager::Get()->ImportPomFile(path);
}
