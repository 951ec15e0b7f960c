/*
 * Runs a script in a child process to its end, then hands over its output or a test failure that
 * carries the reason.
 */
#include "tests/support/NumpyRun.h"

#include <QFileInfo>
#include <QProcess>

namespace pomtest {

testing::AssertionResult RunNumpyScript(const QString& script, std::string& output,
                                        const QStringList& arguments) {
  const QString python = QStringLiteral("/usr/bin/python3");
  if (!QFileInfo(python).isExecutable())
    return testing::AssertionFailure() << "Debian's python3 is missing (Debian package \"python3\")";
  QProcess process;
  process.start(python, QStringList{script} + arguments);
  // -1 sets no time limit; the wait answers false when the process could not start.
  if (!process.waitForFinished(-1))
    return testing::AssertionFailure() << "python3 did not run " << script.toStdString();
  // An exit code means something only after a normal exit, so a crash is tested first.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return testing::AssertionFailure()
           << process.readAllStandardError().toStdString() << "(numpy is Debian's python3-numpy)";
  output = process.readAllStandardOutput().toStdString();
  return testing::AssertionSuccess();
}

}  // namespace pomtest
