#include "tests/support/BlenderRun.h"

#include <QFileInfo>
#include <QProcess>

namespace pomtest {

testing::AssertionResult RunBlender(const QString& script, QString& output, int timeoutMs, bool isCode) {
  output.clear();
  const QString blender = QStringLiteral("/usr/bin/blender");
  if (!QFileInfo(blender).isExecutable())
    return testing::AssertionFailure() << "/usr/bin/blender is missing: install the Debian package blender "
                                          "(tools/install-deps.sh installs it)";
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(blender, {QStringLiteral("-b"), QStringLiteral("--factory-startup"),
                          QStringLiteral("--python-exit-code"), QStringLiteral("1"),
                          isCode ? QStringLiteral("--python-expr") : QStringLiteral("--python"), script});
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    output = QString::fromUtf8(process.readAll());
    return testing::AssertionFailure() << "blender did not finish within " << timeoutMs << " ms";
  }
  output = QString::fromUtf8(process.readAll());
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return testing::AssertionFailure() << "blender failed:\n" << output.toStdString();
  return testing::AssertionSuccess();
}

}  // namespace pomtest
