/*
 * Runs one FBX export as a command and reports the outcome in the log. Execute reads scene, scope
 * and path, passes them to a CFBXExport that lives for this call, and turns its result into a
 * success line with the time taken or an error naming the failed files. Without a scene it does
 * nothing.
 */
#include "exchange/ExportFBXAction.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/preferences/ExportPreferences.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "exchange/FBXExport.h"
#include "scene/Scene.h"

#include <QElapsedTimer>
#include <QString>

CUserActionInfo<CActionExportFBX> CActionExportFBX::ActionInfo("CActionExportFBX",
                                                               CUserActionInfoBase::FlagNoServices);

namespace {

constexpr unsigned kTextSuccessBaked = 967;
constexpr unsigned kTextSuccessUnbaked = 970;
constexpr unsigned kTextCustomFrameRate = 971;

void Post(const QString& text, CLogProgressManager::ELogMode mode) {
  CLogProgressManager::Get()->PostLogMessage(text, mode, false);
}

}  // namespace

void CActionExportFBX::Execute(const CParamListBase& params, CParamList**) {
  QElapsedTimer timer;
  timer.start();
  CScene* scene = nullptr;
  unsigned long scope = 0;
  QString path;
  params.ReadParams(3, new CReadParameterDirect<CScene*>(&scene),
                    new CReadParameterDirect<unsigned long>(&scope),
                    new CReadParameterDirect<QString>(&path));
  if (!scene) return;
  bool customFrameRate = false;
  CFBXExport driver;
  const bool done = driver.ExportAccordingToPreferences(scene, scope, path, customFrameRate);
  // False with no failed file means the driver refused before writing, for instance on an empty
  // selection; it has then posted its own warning, so nothing is added here.
  if (!done) {
    if (!driver.FailedFiles().isEmpty())
      Post(QStringLiteral("FBX / Export failed: could not write %1.")
               .arg(driver.FailedFiles().join(QStringLiteral(", "))),
           CLogProgressManager::LogError);
    return;
  }
  // The timer counts milliseconds: 2500 becomes 2.5 seconds.
  const float seconds = static_cast<float>(timer.elapsed()) * 0.001f;
  const bool baked = CExportPreferences::Flags() & CExportPreferences::BakeAnimations;
  Post(QString(CLocalString(baked ? kTextSuccessBaked : kTextSuccessUnbaked))
           .arg(path, QString::number(double(seconds))),
       CLogProgressManager::LogInformation);
  // An unusual frame rate does not stop the export, so this warning follows the success line.
  if (customFrameRate) Post(QString(CLocalString(kTextCustomFrameRate)), CLogProgressManager::LogWarning);
}
