// Where the crash copies of the open documents go: the copy never replaces a file, the user's
// document least of all.
#include "online/CrashHandler.h"
#include "online/CustomGoogleAnalytics.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Breakpad::CrashHandler;

TEST(CrashCopy, SavedDocumentsGetCrashBeforeTheirSuffix) {
  struct Case {
    const char* document;
    const char* copy;
  } cases[] = {
      {"/home/u/scene.pom", "/home/u/scene_crash.pom"},
      // ".pom" in a folder name: only the file's suffix counts.
      {"/home/u/x.pom/b.pom", "/home/u/x.pom/b_crash.pom"},
      // A suffix in capitals would otherwise leave the path unchanged: the copy would be the document.
      {"/home/u/B.POM", "/home/u/B_crash.POM"},
      {"/home/u/Mixed.Pom", "/home/u/Mixed_crash.Pom"},
      // No suffix at all: the copy is appended its own.
      {"/home/u/scene", "/home/u/scene_crash.pom"},
      {"/home/u/scene.pom.bak", "/home/u/scene.pom.bak_crash.pom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(CrashHandler::CrashCopyPath(QString::fromUtf8(c.document)), QString::fromUtf8(c.copy));
  }
  EXPECT_EQ(CrashHandler::NeverSavedCopyPath(QStringLiteral("/docs/pomelia/"), QStringLiteral("Scene")),
            QStringLiteral("/docs/pomelia/Autosave/Scene_crash.pom"));
  // A name is never a path out of the Autosave folder.
  EXPECT_EQ(CrashHandler::NeverSavedCopyPath(QStringLiteral("/d/"), QStringLiteral("../../etc/x")),
            QStringLiteral("/d/Autosave/.._.._etc_x_crash.pom"));
}

TEST(CrashCopy, AnExistingFileIsNeverTheTarget) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString first = dir.filePath(QStringLiteral("Scene_crash.pom"));
  EXPECT_EQ(CrashHandler::FreePath(first), first);
  for (const char* name : {"Scene_crash.pom", "Scene_crash_2.pom"}) {
    QFile file(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(CrashHandler::FreePath(first), dir.filePath(QStringLiteral("Scene_crash_3.pom")));
  // A file without suffix in a folder whose name holds a dot.
  QDir(dir.path()).mkpath(QStringLiteral("a.b"));
  const QString bare = dir.filePath(QStringLiteral("a.b/log"));
  QFile(bare).open(QIODevice::WriteOnly);
  EXPECT_EQ(CrashHandler::FreePath(bare), dir.filePath(QStringLiteral("a.b/log_2")));
}

TEST(MachineFacts, MemoryAndOpenGlVersion) {
  EXPECT_EQ(CCustomGoogleAnalytics::RamText(17179869184ull), QStringLiteral("17"));
  EXPECT_EQ(CCustomGoogleAnalytics::RamText(999999999ull), QStringLiteral("0"));
  EXPECT_EQ(CCustomGoogleAnalytics::RamText(1000000000ull), QStringLiteral("1"));
  EXPECT_EQ(CCustomGoogleAnalytics::OpenGlVersionWord(QStringLiteral("4.1 Mesa 22")), QStringLiteral("4.1"));
  EXPECT_EQ(CCustomGoogleAnalytics::OpenGlVersionWord(QStringLiteral("4.5")), QStringLiteral("4.5"));
  EXPECT_EQ(CCustomGoogleAnalytics::OpenGlVersionWord(QString()), QString());
  EXPECT_EQ(CCustomGoogleAnalytics::GetOsInfo(), QStringLiteral("Linux"));
}

}  // namespace
