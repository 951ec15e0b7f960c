// The library exports exactly its listed names, under the SONAME the application links against.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Runs nm and objdump on the built library and holds its dynamic symbols and its SONAME against
// fixed expectations, with RunTool failing the test on a nonzero exit code and returning the
// non-empty output lines.
QStringList RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(-1)) << program.toStdString();
  EXPECT_EQ(0, process.exitCode()) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(ExportedSymbols, DefinedDynamicSymbolsEqualTheCheckedInList) {
  QStringList actual;
  // "0000000000012345 T Name(args)": the address is dropped, the kind letter kept.
  for (const QString& line : RunTool("nm", {"-D", "--defined-only", "-C", KESTRUNE_LIBRARY}))
    actual << line.section(' ', 1);
  actual.sort();
  QFile list(KESTRUNE_SYMBOL_LIST);
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  QStringList expected = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
  expected.sort();
  // Both lists are sorted, so the order in the checked-in file is free. Joined into one string, a
  // mismatch is shown line by line.
  EXPECT_EQ(expected.join('\n').toStdString(), actual.join('\n').toStdString());
  // A new export needs this number changed as well as the list.
  EXPECT_EQ(20, actual.size());
}

TEST(ExportedSymbols, LibraryCarriesItsSoname) {
  const QStringList headers = RunTool("objdump", {"-p", KESTRUNE_LIBRARY});
  EXPECT_TRUE(headers.filter(QRegularExpression("SONAME\\s+libKestrune\\.so\\.1$")).size() == 1)
      << headers.join('\n').toStdString();
}

}  // namespace
