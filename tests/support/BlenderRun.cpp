/*
 * Starts Blender as a child process, waits for it and turns its outcome into a gtest result.
 * RunBlender and RunBlenderScript only assemble the Python options; RunBlenderWith builds the full
 * command line, enforces the time limit and collects the output, also on failure, so that callers
 * can show it. RunBlenderNumbers goes through RunBlender and then picks the tagged lines out of
 * that output, reading each word with ReadNumber.
 */
#include "tests/support/BlenderRun.h"

#include <QFileInfo>
#include <QProcess>

#include <charconv>
#include <string>

namespace pomtest {
namespace {

// Blender headless on `python` (its Python options), then `arguments` after "--" when there are any.
testing::AssertionResult RunBlenderWith(const QStringList& python, const QStringList& arguments,
                                        QString& output, int timeoutMs) {
  output.clear();
  const QString blender = QStringLiteral("/usr/bin/blender");
  if (!QFileInfo(blender).isExecutable())
    return testing::AssertionFailure() << "/usr/bin/blender is missing: install the Debian package blender "
                                          "(tools/install-deps.sh installs it)";
  // Blender handles its options in order, so these come before the Python ones. Without
  // --python-exit-code a script that raises an exception would still end with exit code 0 and
  // count as a success.
  QStringList command = {QStringLiteral("-b"), QStringLiteral("--factory-startup"),
                         QStringLiteral("--python-exit-code"), QStringLiteral("1")};
  command += python;
  // Blender stops reading options at "--", so the script's own arguments cannot be mistaken for
  // Blender's.
  if (!arguments.isEmpty()) command += QStringList{QStringLiteral("--")} + arguments;
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(blender, command);
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    // Waiting again after the kill lets the process end, so that what it printed until then can be
    // read.
    process.waitForFinished();
    output = QString::fromUtf8(process.readAll());
    return testing::AssertionFailure() << "blender did not finish within " << timeoutMs << " ms";
  }
  output = QString::fromUtf8(process.readAll());
  // The exit code means nothing after a crash, so the exit status is tested as well.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return testing::AssertionFailure() << "blender failed:\n" << output.toStdString();
  return testing::AssertionSuccess();
}

// `text` as a Python string literal.
QString PythonString(const QString& text) {
  QString quoted = text;
  // Backslashes are doubled first. In the other order the backslash put before a quote would be
  // doubled too, and the quote would end the literal early. The text it's becomes 'it\'s'.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Reads `word` whole as a number: decimal or exponent notation, "inf" and "nan", or hexadecimal
// with Python's "0x" (after the sign). Independent of the process's locale.
bool ReadNumber(const std::string& word, double& value) {
  const char* first = word.data();
  const char* last = first + word.size();
  const bool negative = first != last && *first == '-';
  const char* digits = negative ? first + 1 : first;
  std::from_chars_result read{};
  // from_chars takes hexadecimal digits without a "0x", so the prefix is skipped and the sign
  // applied by hand. For "-0x1.8p+1" it reads "1.8p+1", which is 1.5 * 2 = 3, and the result is
  // -3. A bare "0x" goes to the other branch, which stops at the x and so fails the test at the
  // end.
  if (last - digits > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    read = std::from_chars(digits + 2, last, value, std::chars_format::hex);
    if (negative) value = -value;
  } else {
    read = std::from_chars(first, last, value);
  }
  // Both conditions are needed: "1.5abc" reads without an error but stops before the end, while an
  // empty word or a value out of range sets the error.
  return read.ec == std::errc() && read.ptr == last;
}

}  // namespace

testing::AssertionResult RunBlender(const QString& script, QString& output, int timeoutMs, bool isCode) {
  return RunBlenderWith({isCode ? QStringLiteral("--python-expr") : QStringLiteral("--python"), script}, {},
                        output, timeoutMs);
}

// The folder's path is placed inside a line of Python code, so it goes through PythonString; a
// quote or backslash in it would otherwise change that code.
testing::AssertionResult RunBlenderScript(const QString& script, const QStringList& arguments,
                                          QString& output, int timeoutMs) {
  // Blender runs its Python options in order, in one interpreter: the path is set before the script.
  const QString path = QStringLiteral("import sys; sys.path.insert(0, %1)")
                           .arg(PythonString(QStringLiteral(POM_TEST_SUPPORT_DIR)));
  return RunBlenderWith({QStringLiteral("--python-expr"), path, QStringLiteral("--python"), script},
                        arguments, output, timeoutMs);
}

testing::AssertionResult RunBlenderNumbers(const QString& script, const QString& tag,
                                           std::vector<std::vector<double>>& rows, int timeoutMs,
                                           bool isCode) {
  // Rows of an earlier call are dropped even when Blender then fails. After a word that is no
  // number, the rows read up to it remain.
  rows.clear();
  QString output;
  if (testing::AssertionResult ran = RunBlender(script, output, timeoutMs, isCode); !ran) return ran;
  // The space belongs to the match, so the tag "P" does not pick up a line that starts with "PX ".
  const QString start = tag + QLatin1Char(' ');
  for (const QString& line : output.split(QLatin1Char('\n'))) {
    if (!line.startsWith(start)) continue;
    // The row is added before its words are read, so a line with the tag and nothing after the
    // space counts as an empty row.
    std::vector<double>& row = rows.emplace_back();
    for (const QString& word : line.mid(start.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      double value = 0.0;
      if (!ReadNumber(word.trimmed().toStdString(), value))
        return testing::AssertionFailure() << "\"" << word.toStdString() << "\" after " << tag.toStdString()
                                           << " is no number in what Blender printed:\n"
                                           << output.toStdString();
      row.push_back(value);
    }
  }
  // A script that ran without error but printed no tagged line fails here, so a caller does not go
  // on to compare nothing.
  if (rows.empty())
    return testing::AssertionFailure()
           << "Blender printed no line starting with " << tag.toStdString() << ":\n"
           << output.toStdString();
  return testing::AssertionSuccess();
}

}  // namespace pomtest
