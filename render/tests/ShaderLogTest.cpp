// Formatting compiler logs against their source: pure text, no OpenGL.
#include "render/ShaderLog.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

// Each line ends with a newline, the last one too. The expected texts show no extra numbered line
// after that last newline.
QString Source(int lines) {
  QString text;
  for (int i = 1; i <= lines; ++i) text += QStringLiteral("line %1\n").arg(i);
  return text;
}

QString Numbered(int from, int to) {
  QString text;
  for (int i = from; i <= to; ++i)
    text += QStringLiteral("  %1  line %2\n").arg(i, 4, 10, QLatin1Char('0')).arg(i);
  return text;
}

TEST(ShaderLog, InterleavesMessagesWithTheSource) {
  struct Case {
    const char* name;
    QString log;
    int sourceLines;
    QString expected;
  };
  const Case cases[] = {
      {"one message", "ERROR: 0:12: bad thing\n", 20,
       "\n" + Numbered(1, 12) + "\n" + "bad thing\n" + "\n" + Numbered(13, 20) + "\n"},
      {"same position twice prints the source once", "ERROR: 0:3: first\nERROR: 0:3: second\n", 5,
       "\n" + Numbered(1, 3) + "\nfirst\nsecond\n\n" + Numbered(4, 5) + "\n"},
      {"unmatched line restarts at line 1", "0:2(7): error: a\nsomething else\n0:4(1): error: b\n", 5,
       "\n" + Numbered(1, 2) + "\nerror: a\nsomething else\n\n" + Numbered(1, 4) + "\nerror: b\n\n" +
           Numbered(5, 5) + "\n"},
      {"empty log prints everything", "", 3, "\n" + Numbered(1, 3) + "\n"},
      {"unmatched last line is followed by the whole source", "0(2) : error C0000: x\nlinker said no\n", 3,
       "\n" + Numbered(1, 2) + "\nerror C0000: x\nlinker said no\n\n" + Numbered(1, 3) + "\n"},
      {"warning form", "WARNING: 0:1: careful\n", 2,
       "\n" + Numbered(1, 1) + "\ncareful\n\n" + Numbered(2, 2) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(FormatShaderLog(c.log, Source(c.sourceLines)).toStdString(), c.expected.toStdString());
  }
}

TEST(ShaderLog, KeepsTheLastFourDigitsAndStopsAtLineOneThousand) {
  // With an empty log nothing names a line, so the listing ends at 1000 although the source has
  // 1200 lines.
  const QString out = FormatShaderLog(QString(), Source(1200));
  EXPECT_TRUE(out.contains("  1000  line 1000\n"));
  EXPECT_FALSE(out.contains("line 1001"));

  // A message naming line 12345 prints the source up to it, each number cut to four digits.
  QString big;
  // The text of each line carries its full number, so l12345 and l2345 stay distinct although both
  // are listed as 2345.
  for (int i = 1; i <= 12345; ++i) big += QStringLiteral("l%1\n").arg(i);
  const QString named = FormatShaderLog("ERROR: 0:12345: far\n", big);
  EXPECT_TRUE(named.contains("  2345  l12345\n\nfar\n"));
  EXPECT_TRUE(named.contains("  0001  l10001\n"));
}

TEST(ShaderLog, FormatsARealMesaLog) {
  const QString source = "void main() {\n  gl_Position = vec4(0.0);\n  undefinedThing = 1.0;\n}\n";
  const QString log =
      "0:3(3): error: `undefinedThing' undeclared\n0:3(3): error: value of type float cannot be assigned\n";
  const QString out = FormatShaderLog(log, source);
  EXPECT_EQ(
      out.toStdString(),
      "\n  0001  void main() {\n  0002    gl_Position = vec4(0.0);\n  0003    undefinedThing = 1.0;\n\n"
      "error: `undefinedThing' undeclared\nerror: value of type float cannot be assigned\n\n  0004  }\n\n");
}

}  // namespace
