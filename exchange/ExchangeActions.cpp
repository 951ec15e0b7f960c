#include "exchange/ExchangeActions.h"

#include "app/actions/ParamListBase.h"
#include "app/services/LogProgressManager.h"
#include "scene/Scene.h"

#include <QString>

CUserActionInfo<CActionImportFBX> CActionImportFBX::ActionInfo("CActionImportFBX",
                                                               CUserActionInfoBase::FlagNoServices2);
CUserActionInfo<CActionCheckFBXFrameRate> CActionCheckFBXFrameRate::ActionInfo(
    "CActionCheckFBXFrameRate", CUserActionInfoBase::FlagNoServices2 | CUserActionInfoBase::FlagSynchronous);
CUserActionInfo<CActionImportPOAN> CActionImportPOAN::ActionInfo("CActionImportPOAN",
                                                                 CUserActionInfoBase::FlagSynchronous);
CUserActionInfo<CActionExportFBX> CActionExportFBX::ActionInfo("CActionExportFBX",
                                                               CUserActionInfoBase::FlagNoServices);
CUserActionInfo<CActionExportPOAN> CActionExportPOAN::ActionInfo("CActionExportPOAN",
                                                                 CUserActionInfoBase::FlagNoServices);

namespace {

void ReportUnavailable(const QString& command, const QString& format, const QString& path) {
  CLogProgressManager::Get()->PostLogMessage(
      QStringLiteral("%1 / %2 files are not available yet: %3 was not processed.").arg(command, format, path),
      CLogProgressManager::LogError, false);
}

}  // namespace

void CActionImportFBX::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  QString path;
  unsigned frameRate = 0;
  int postProcess = PostProcessNone;
  params.ReadParams(4, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<QString>(&path),
                    new CReadParameterDirect<unsigned>(&frameRate),
                    new CReadParameterDirect<int>(&postProcess));
  ReportUnavailable(QStringLiteral("Import"), QStringLiteral("FBX"), path);
}

void CActionCheckFBXFrameRate::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  QString path;
  int postProcess = CActionImportFBX::PostProcessNone;
  params.ReadParams(3, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<QString>(&path),
                    new CReadParameterDirect<int>(&postProcess));
  ReportUnavailable(QStringLiteral("Import"), QStringLiteral("FBX"), path);
}

void CActionImportPOAN::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  QString path;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<QString>(&path));
  ReportUnavailable(QStringLiteral("Import Animation"), QStringLiteral("POAN"), path);
}

void CActionExportFBX::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  unsigned long scope = 0;
  QString path;
  params.ReadParams(3, new CReadParameterDirect<CScene*>(&scene),
                    new CReadParameterDirect<unsigned long>(&scope),
                    new CReadParameterDirect<QString>(&path));
  ReportUnavailable(QStringLiteral("Export"), QStringLiteral("FBX"), path);
}

void CActionExportPOAN::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  QString path;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<QString>(&path));
  ReportUnavailable(QStringLiteral("Export Animation"), QStringLiteral("POAN"), path);
}
