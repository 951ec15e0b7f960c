// The crash archive and the crash callback on a folder of the test's own: what the archive holds
// as unzip and Python's zipfile read it, what the folder keeps, and that a failed archive loses
// nothing.
#include "online/CrashHandler.h"
#include "online/CustomGoogleAnalytics.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using Breakpad::CrashHandler;

// An exit code of -1 with no output means the program did not start or did not finish in time.
struct ProgramRun {
  int exitCode = -1;
  QString output;
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  // Error messages join the normal output, so a failing tool's complaint appears in the test's
  // message.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  ProgramRun run;
  // Also false when the program could not be started, for example because it is not installed.
  if (!process.waitForFinished(120000)) return run;
  run.exitCode = process.exitCode();
  run.output = QString::fromUtf8(process.readAll());
  return run;
}

void WriteFile(const QString& path, const QByteArray& content) {
  // Creates missing parent folders, which lets a test write "sub/inner.txt" directly.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(content);
}

QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

// The names, methods and sizes of the archive's entries as Python's zipfile reads them, one
// "name method size" line each, sorted.
QStringList ZipEntries(const QString& archive) {
  const ProgramRun run = RunProgram(QStringLiteral("/usr/bin/python3"),
                                    {"-c",
                                     "import sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
                                     "    print(i.filename, i.compress_type, i.file_size)\n",
                                     archive});
  // Expects instead of asserting, because a fatal assertion cannot be used in a function that
  // returns a value.
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  return run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The folder covers the differing cases: small files, one of several hundred kilobytes, an empty
// one, one in a subfolder, and an archive left from before.
TEST(CrashArchive, HoldsEveryFileOfTheFolderButItself) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QLatin1Char('/');
  QByteArray big;
  // The largest number is 39999 * 7919 = 316752081, which still fits an int.
  for (int i = 0; i < 40000; ++i) big += QByteArray::number(i * 7919) + ' ';
  WriteFile(folder + "config.txt", "RAM: 17\n");
  WriteFile(folder + "1234.dmp", "Signal: 11 (SIGSEGV)\n");
  WriteFile(folder + "big.log", big);
  WriteFile(folder + "sub/inner.txt", "inner");
  WriteFile(folder + "empty", "");
  // An older archive is replaced, never packed into the new one.
  WriteFile(folder + "crash.zip", "old archive");

  const QString archive = folder + "crash.zip";
  ASSERT_TRUE(CrashHandler::ZipFolder(folder, archive));
  EXPECT_EQ(RunProgram("/usr/bin/unzip", {"-t", "-q", archive}).exitCode, 0) << "package unzip";
  // The -z option prints the archive's comment. An empty last part means the output ends with a
  // line feed; the next check wants a line in it that begins with "Sign+".
  EXPECT_EQ(RunProgram("/usr/bin/unzip", {"-z", archive}).output.split('\n').last(), QString());
  EXPECT_TRUE(RunProgram("/usr/bin/unzip", {"-z", archive}).output.contains(QLatin1String("\nSign+")));
  // Method 8 is deflate in the ZIP format, used even for the empty file. The sizes are those
  // written above: "RAM: 17" and its line feed make 8 bytes. Since the whole list is compared, an
  // entry for crash.zip itself would fail.
  EXPECT_EQ(ZipEntries(archive),
            (QStringList{QStringLiteral("1234.dmp 8 21"), QStringLiteral("big.log 8 %1").arg(big.size()),
                         QStringLiteral("config.txt 8 8"), QStringLiteral("empty 8 0"),
                         QStringLiteral("sub/inner.txt 8 5")}));
  const ProgramRun content = RunProgram("/usr/bin/unzip", {"-p", archive, "big.log"});
  // Compared as a plain truth value, so a mismatch does not print the whole content. The data is
  // ASCII, so the trip through QString changes nothing.
  EXPECT_TRUE(content.output.toUtf8() == big);
}

// Files are removed only after being packed, and not all of them: a name without a dot and the
// content of a subfolder stay in place, yet both are in the archive as well.
TEST(CrashArchive, TheCallbackLeavesTheArchiveAndTheMarkerOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QLatin1Char('/');
  WriteFile(folder + "config.txt", "RAM: 17\n");
  WriteFile(folder + "abcd.dmp", "Signal: 6 (SIGABRT)\n");
  WriteFile(folder + "NoDot", "kept: no dot in its name");
  WriteFile(folder + "sub/inner.txt", "kept: in a subfolder");

  // The second argument is the dump's name without its extension; the file on disk is abcd.dmp.
  EXPECT_TRUE(Breakpad::DumpCallback(folder.toUtf8().constData(), "abcd", nullptr, true));
  // Lists files only, so the subfolder does not appear and is checked separately below. The sort
  // is case-sensitive, which puts "NoDot" before "crash.zip".
  EXPECT_EQ(Sorted(QDir(folder).entryList(QDir::Files)),
            (QStringList{"NoDot", "crash.zip", CCustomGoogleAnalytics::_sCrashFileName}));
  QFile marker(folder + CCustomGoogleAnalytics::_sCrashFileName);
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_EQ(marker.readAll(), QByteArray("crash"));
  EXPECT_TRUE(QFile::exists(folder + "sub/inner.txt"));
  const QStringList entries = ZipEntries(folder + "crash.zip");
  // Pref.pom was not written by this test: the callback itself adds it to the folder before
  // packing.
  for (const char* name : {"abcd.dmp", "config.txt", "Pref.pom", "NoDot", "sub/inner.txt"})
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const QString& e) {
      // The space ends the name in the listing, so a longer name that merely begins the same way
      // does not match.
      return e.startsWith(QLatin1String(name) + ' ');
    })) << name;
}

// The dump and its companions are the only record of the crash, so they may go only once an
// archive holds them.
TEST(CrashArchive, AFailedArchiveDeletesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QLatin1Char('/');
  WriteFile(folder + "config.txt", "RAM: 17\n");
  WriteFile(folder + "abcd.dmp", "Signal: 11 (SIGSEGV)\n");
  // The archive cannot be made: a folder stands where it goes.
  QDir(folder).mkpath("crash.zip");
  EXPECT_FALSE(CrashHandler::ZipFolder(folder, folder + "crash.zip"));

  // The callback returns true even though no archive could be made, so its result does not tell
  // whether packing succeeded.
  EXPECT_TRUE(Breakpad::DumpCallback(folder.toUtf8().constData(), "abcd", nullptr, true));
  // The folder named crash.zip is left out by the files-only filter; what counts is that the three
  // files are still there, among them the Pref.pom the callback wrote.
  const QStringList files = QDir(folder).entryList(QDir::Files);
  for (const char* name : {"config.txt", "abcd.dmp", "Pref.pom"})
    EXPECT_TRUE(files.contains(QString::fromUtf8(name))) << name << " was lost";
}

}  // namespace
