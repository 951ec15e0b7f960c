/*
 * Exercises atomic file replacement on real files: new content goes to a separate file, and the
 * target changes only at Commit. The tests read results back from disk and list the folder, so a
 * leftover temporary file shows up as an extra entry.
 */
#include "objectmodel/internal/AtomicFileReplace.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
QByteArray Content(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file is closed on return, so the bytes are on disk before the test goes on. A failed open
// ends only this helper, not the calling test.
void Put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Entries of the folder, hidden ones included.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AtomicFileReplace, ReplacesKeepingPermissionsAndLeavesNoOtherFile) {
  const QString folder = pomtest::MakeTempFolder("atomic");
  const QString target = folder + "doc.pom";
  Put(target, "old");
  QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  // Read back instead of reusing the flags set above, because Qt also reports those of the current
  // user.
  const QFileDevice::Permissions before = QFile(target).permissions();

  CAtomicFileReplace replace(target);
  ASSERT_TRUE(replace.Open());
  replace.File()->write("new content");
  // Until the commit, the target keeps its old content.
  EXPECT_EQ(Content(target), "old");
  ASSERT_TRUE(replace.Commit()) << replace.Error().toStdString();
  EXPECT_EQ(Content(target), "new content");
  EXPECT_EQ(QFile(target).permissions(), before);
  EXPECT_EQ(Entries(folder), QStringList{"doc.pom"});
}

TEST(AtomicFileReplace, AbandonedReplacementRemovesItsFile) {
  const QString folder = pomtest::MakeTempFolder("atomic-abandon");
  const QString target = folder + "doc.pom";
  Put(target, "old");
  {
    // Commit is never called: leaving the block destroys both scratch files and then the
    // replacement, and the folder is checked after that.
    CAtomicFileReplace replace(target);
    ASSERT_TRUE(replace.Open());
    replace.File()->write("half");
    QString error;
    auto scratch = CAtomicFileReplace::OpenScratch(target, "pomInverted", error);
    ASSERT_TRUE(scratch);
    // Two saves at once get different names.
    auto other = CAtomicFileReplace::OpenScratch(target, "pomInverted", error);
    ASSERT_TRUE(other);
    EXPECT_NE(scratch->fileName(), other->fileName());
  }
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(Entries(folder), QStringList{"doc.pom"});
}

TEST(AtomicFileReplace, FollowsASymbolicLink) {
  const QString folder = pomtest::MakeTempFolder("atomic-link");
  Put(folder + "real.pom", "old");
  ASSERT_TRUE(QFile::link(folder + "real.pom", folder + "link.pom"));
  CAtomicFileReplace replace(folder + "link.pom");
  ASSERT_TRUE(replace.Open());
  replace.File()->write("new");
  ASSERT_TRUE(replace.Commit());
  // Renaming over the link itself would leave a plain file here and the old bytes in real.pom, so
  // both are checked.
  EXPECT_TRUE(QFileInfo(folder + "link.pom").isSymLink());
  EXPECT_EQ(Content(folder + "real.pom"), "new");
}

TEST(AtomicFileReplace, UnwritableFolderFailsCleanly) {
  // Nothing can be created under /proc, even by root, so Open fails whichever user runs the test.
  CAtomicFileReplace replace("/proc/pomelia-no-such-folder/doc.pom");
  EXPECT_FALSE(replace.Open());
  EXPECT_FALSE(replace.Error().isEmpty());
  EXPECT_FALSE(replace.Commit());
}

}  // namespace
