#include "blendshapes/BlendshapeSetUpActions.h"

#include "app/actions/ParamListBase.h"
#include "app/services/LogProgressManager.h"

#include <QString>

CUserActionInfo<CActionImportBlendshapeSetUp> CActionImportBlendshapeSetUp::ActionInfo(
    "CActionImportBlendshapeSetUp", 0);
CUserActionInfo<CActionExportBlendshapeSetUp> CActionExportBlendshapeSetUp::ActionInfo(
    "CActionExportBlendshapeSetUp", 0);

namespace {

void ReadPathAndReport(const CParamListBase& params, const QString& command) {
  QString path;
  params.ReadParams(1, new CReadParameterDirect<QString>(&path));
  CLogProgressManager::Get()->PostLogMessage(
      QStringLiteral("%1 / Blendshape set-up files are not available yet: %2 was not processed.")
          .arg(command, path),
      CLogProgressManager::LogError, false);
}

}  // namespace

void CActionImportBlendshapeSetUp::Execute(const CParamListBase& params, CParamList**) {
  ReadPathAndReport(params, QStringLiteral("Import Blendshape Set Up"));
}

void CActionExportBlendshapeSetUp::Execute(const CParamListBase& params, CParamList**) {
  ReadPathAndReport(params, QStringLiteral("Export Blendshape Set Up"));
}
