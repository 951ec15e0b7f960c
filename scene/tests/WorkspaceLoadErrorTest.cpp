// A document file that cannot be opened says which file and why, in a box and in the log, and
// changes nothing already open.
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/UndoRedoManager.h"
#include "tests/support/TestHome.h"
#include "tests/support/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QStringList>

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

QStringList gMessages;

class WorkspaceLoadErrorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }

  void SetUp() override {
    gMessages.clear();
    WorkspaceHooks().showMessage = [](const QString& text) { gMessages << text; };
    _folder = pomtest::MakeTempFolder("loaderrors");
    CWorkspaceManager::Get()->NewFile();
  }
  void TearDown() override {
    pomtest::ReleaseWorkspace();
    WorkspaceHooks().showMessage = nullptr;
  }

  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static QStringList Log() {
    CLogProgressManager::Get()->Flush();
    QStringList lines;
    for (const QString& line : CLogProgressManager::Get()->GetMessages()) lines << line;
    return lines;
  }

  QString _folder;
};

TEST_F(WorkspaceLoadErrorTest, EachFailedOpenNamesTheFileAndTheReason) {
  Write(_folder + "garbage.pom", "not a scene document at all");
  Write(_folder + "locked.pom", "whatever");
  QFile::setPermissions(_folder + "locked.pom", QFileDevice::Permissions());
  const bool rootReadsAnything = ::geteuid() == 0;
  struct Case {
    QString path;
    QString reason;  // empty: any non-empty reason
  };
  const Case cases[] = {
      {_folder + "missing.pom", QString::fromLocal8Bit(std::strerror(ENOENT))},
      {_folder + "folder.pom", QString::fromLocal8Bit(std::strerror(EISDIR))},
      {_folder + "garbage.pom", QString()},
      {_folder + "locked.pom", rootReadsAnything ? QString() : QString::fromLocal8Bit(std::strerror(EACCES))},
  };
  ASSERT_TRUE(QDir().mkpath(_folder + "folder.pom"));
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  CFileObject* before = workspace->GetCurrentDocument();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    gMessages.clear();
    CLogProgressManager::Release();
    EXPECT_EQ(workspace->LoadFile(c.path, false), nullptr);
    EXPECT_EQ(workspace->GetDocumentCount(), 1u);
    EXPECT_EQ(workspace->GetCurrentDocument(), before);

    ASSERT_EQ(gMessages.size(), 1);
    const QStringList lines = gMessages.front().split('\n');
    ASSERT_EQ(lines.size(), 2) << gMessages.front().toStdString();
    EXPECT_TRUE(lines[0].contains(c.path)) << lines[0].toStdString();
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_FALSE(lines[1].contains("Unknown error")) << lines[1].toStdString();
    if (!c.reason.isEmpty()) {
      EXPECT_EQ(lines[1], c.reason);
    }
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0], CLogProgressManager::FormatLine(gMessages.front(), CLogProgressManager::LogError));
  }
}

TEST_F(WorkspaceLoadErrorTest, AFailedMergeNamesTheFileAndTheReason) {
  CWorkspaceManager::Get()->ImportPomFile(_folder + "missing.pom");
  ASSERT_EQ(gMessages.size(), 1);
  EXPECT_TRUE(gMessages.front().contains(_folder + "missing.pom"));
  EXPECT_TRUE(gMessages.front().endsWith(QString::fromLocal8Bit(std::strerror(ENOENT))));
}

}  // namespace
