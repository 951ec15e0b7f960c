/*
 * Merges a shader log with its source in one pass over the log. Each log line is tested for a
 * leading position; a position that differs from the previous line's first prints the source up to
 * it, then the message without its prefix.
 */
#include "render/ShaderLog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kLastSourceLine = 1000;

void AppendSourceLines(QString& out, const QStringList& lines, int from, int to) {
  // Before any message the range starts at 0, as lastLine is -1; n - 1 below needs n to be at
  // least 1.
  if (from < 1) from = 1;
  for (int n = from; n <= to && n <= lines.size(); ++n) {
    out += QStringLiteral("  %1  ").arg(n % 10000, 4, 10, QLatin1Char('0'));
    out += lines[n - 1];
    out += QLatin1Char('\n');
  }
}

// Reads (file, line) from the start of a log line; `rest` is where the matched prefix ends, or 0
// when the pattern matched both numbers but not its whole prefix.
bool MatchPosition(const QByteArray& line, int& file, int& number, int& rest) {
  static const char* const patterns[] = {"%d ( %d ) : %n", "%d : %d (%*d) : %n", "ERROR : %d : %d : %n",
                                         "WARNING : %d : %d : %n"};
  for (const char* pattern : patterns) {
    int f = 0, l = 0, n = -1;
    if (std::sscanf(line.constData(), pattern, &f, &l, &n) == 2) {
      file = f;
      number = l;
      rest = n < 0 ? 0 : n;
      return true;
    }
  }
  return false;
}

QStringList SplitLines(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  // A final newline leaves an empty last entry, which would otherwise count as a line.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

QString FormatShaderLog(const QString& log, const QString& source) {
  const QStringList sourceLines = SplitLines(source);
  QString out;
  int lastFile = -1, lastLine = -1;
  for (const QString& logLine : SplitLines(log)) {
    const QByteArray bytes = logLine.toUtf8();
    int file = 0, number = 0, rest = 0;
    const bool matched = MatchPosition(bytes, file, number, rest);
    // Consecutive messages at one position share a single source excerpt.
    if (matched && (file != lastFile || number != lastLine)) {
      out += QLatin1Char('\n');
      AppendSourceLines(out, sourceLines, lastLine + 1, number);
      out += QLatin1Char('\n');
    }
    // The prefix length counts UTF-8 bytes, so the cut is made on the bytes and not on the
    // QString.
    out += matched ? QString::fromUtf8(bytes.mid(rest)) : logLine;
    out += QLatin1Char('\n');
    lastFile = matched ? file : 0;
    lastLine = matched ? number : 0;
  }
  out += QLatin1Char('\n');
  AppendSourceLines(out, sourceLines, lastLine + 1, kLastSourceLine);
  out += QLatin1Char('\n');
  return out;
}
