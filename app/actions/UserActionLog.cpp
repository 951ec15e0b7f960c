// The action log of CUserActionManager: the lines held in memory, the file "Log.log" in the crash
// folder, and the replay of such a file.

#include "app/actions/FileWritingActions.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ParamListString.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "app/actions/internal/UserActionManagerImpl.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"

#include <QFile>
#include <QTextStream>

namespace {

const QString& LogFileName() {
  static const QString name = QStringLiteral("Log.log");
  return name;
}

}  // namespace

QString CUserActionManager::WriteAction(const CAtom& name, const CParamListBase& params) {
  return name.GetName() + params.ConvertToString() + QLatin1Char('\n');
}

void CUserActionManager::StoreAction(const QString& line) {
  _impl->logLines.push_back(line);
  _impl->logSize += static_cast<unsigned>(line.size());
}

void CUserActionManager::RemoveAction() {
  Impl& d = *_impl;
  if (d.logLines.empty()) return;
  d.logSize -= static_cast<unsigned>(d.logLines.back().size());
  d.logLines.pop_back();
}

void CUserActionManager::CheckSizeWriteActionLog() {
  if (_impl->logSize > LogSizeLimit) WriteActionLog();
}

void CUserActionManager::WriteActionLog() {
  Impl& d = *_impl;
  QString folder;
  apptools::GetAppDataCrashDirectory(folder);
  QFile file(folder + LogFileName());
  // Appended to, never truncated; created when missing.
  if (!file.open(QIODevice::ReadWrite)) return;
  file.seek(file.size());
  {
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    for (const QString& line : d.logLines) stream << line;
    stream.flush();
    // A full disk keeps the lines for the next write instead of losing them.
    if (stream.status() != QTextStream::Ok) return;
  }
  d.logLines.clear();
  d.logSize = 0;
  d.messageLogStart = 0;
}

void CUserActionManager::PlayLog(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine());
    std::vector<QString> tokens = CParamListString::SplitLine(line);
    if (tokens.empty()) continue;
    // A name never registered has no atom yet and cannot name a registration.
    const CAtom name(CAtomManager::Get()->FindAtom(tokens.front()));
    tokens.erase(tokens.begin());
    if (CUserActionInfoBase* info = name.IsNull() ? nullptr : GetActionInfoBase(&name)) {
      // A log names any path: a line that writes files must not replace one unasked.
      const QString logged = line.trimmed();
      auto confirm = UserActionHooks().confirmFileWritingReplay;
      if (IsFileWritingAction(*info) && !(confirm && confirm(logged))) {
        CLogProgressManager::Get()->PostLogMessage(
            QStringLiteral("Replay / Not confirmed, not run: %1").arg(logged),
            CLogProgressManager::LogWarning, false);
      } else {
        const CParamListString params(tokens);
        ExecuteAction(*info, params, nullptr);
      }
    }
    // Each line is closed like a GUI message of its own.
    AfterMessage();
  }
}

const std::vector<QString>& CUserActionManager::GetLogLines() const {
  return _impl->logLines;
}

unsigned CUserActionManager::GetLogSize() const {
  return _impl->logSize;
}
