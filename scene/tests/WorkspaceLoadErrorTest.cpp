// A document file that cannot be opened says which file and why, in a box and in the log, and
// changes nothing already open.
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/ActionLoadFile.h"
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
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

// Provokes failed opens through missing, locked, malformed and unreachable paths and checks the
// reason reported for each. The fixture points the message hook at this shared list, so a test
// clears it before an open and then expects exactly one entry. Each test starts from a new
// document, and the first one also checks that this document stays current and that the log
// repeats the message. Cases that depend on folder permissions run in a forked child, which sends
// its reason back through a pipe.
QStringList gMessages;

// The reason CActionLoadFile gives for `path`, found in a child process that runs as the user
// "nobody" (uid and gid 65534) when the test runs as root, for whom no permission check applies.
QString ReasonAsAnOrdinaryUser(const QString& path) {
  // The child writes to end 1 and the parent reads from end 0. The parent has to close its own
  // copy of end 1, or its read loop would never see the end of the data.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return QStringLiteral("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    // The group is changed first: once setuid has given up root, setgid would be refused. When the
    // test does not run as root, the child keeps its user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
    CFileObject* file = nullptr;
    QString error;
    CActionLoadFile::PublicExecute(path, file, &error);
    const QByteArray bytes = error.toUtf8();
    const bool written = ::write(pipeEnds[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
    // _Exit ends the child without running the exit handlers and static destructors it inherited
    // from the test process. Status 3 covers an incomplete write as well as a file that was opened
    // after all.
    std::_Exit(written && !file ? 0 : 3);
  }
  ::close(pipeEnds[1]);
  QByteArray bytes;
  char buffer[256];
  // Reading comes before waitpid, so a child with a long text cannot block on a full pipe while
  // the parent waits for it.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, int(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The returned words match no system reason, so a failed child fails the caller's comparison.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return QStringLiteral("child failed");
  return QString::fromUtf8(bytes);
}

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
    // The hook is global and would otherwise stay installed after the test.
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
  // Empty permissions take away all access, the owner's included.
  QFile::setPermissions(_folder + "locked.pom", QFileDevice::Permissions());
  // Root opens locked.pom in spite of its permissions, so the load then fails on the content, for
  // which no exact text is expected. An ordinary user gets EACCES.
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
  // A folder with a document's name: it exists, so the expected reason is EISDIR and not ENOENT.
  ASSERT_TRUE(QDir().mkpath(_folder + "folder.pom"));
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  CFileObject* before = workspace->GetCurrentDocument();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    gMessages.clear();
    // Drops the lines logged by earlier cases, since exactly one is expected below.
    CLogProgressManager::Release();
    EXPECT_EQ(workspace->LoadFile(c.path, false), nullptr);
    EXPECT_EQ(workspace->GetDocumentCount(), 1u);
    EXPECT_EQ(workspace->GetCurrentDocument(), before);

    ASSERT_EQ(gMessages.size(), 1);
    // The message has two lines, the first naming the path and the second holding only the reason.
    const QStringList lines = gMessages.front().split('\n');
    ASSERT_EQ(lines.size(), 2) << gMessages.front().toStdString();
    EXPECT_TRUE(lines[0].contains(c.path)) << lines[0].toStdString();
    EXPECT_FALSE(lines[1].isEmpty());
    // strerror answers "Unknown error" for a number that is no system error, so such a code must
    // not reach the message.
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

// A path that cannot be followed gives the system's reason, not "No such file or directory".
TEST_F(WorkspaceLoadErrorTest, APathThatCannotBeFollowedSaysWhy) {
  Write(_folder + "plain.pom", "a file, not a folder");
  // The second argument is the link's name: loopA points to loopB and loopB back to loopA. Neither
  // leads to a file, and following them gives ELOOP.
  ASSERT_TRUE(QFile::link(_folder + "loopB", _folder + "loopA"));
  ASSERT_TRUE(QFile::link(_folder + "loopA", _folder + "loopB"));
  // The permission case needs a folder that an ordinary user reaches but may not search.
  QTemporaryDir shared;
  ASSERT_TRUE(shared.isValid());
  const QFileDevice::Permissions open =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
      QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
  // QTemporaryDir creates a folder that only its owner may enter. Opening it to others lets the
  // child get as far as the two folders inside.
  ASSERT_TRUE(QFile::setPermissions(shared.path(), open));
  ASSERT_TRUE(QDir().mkpath(shared.path() + "/locked"));
  ASSERT_TRUE(QDir().mkpath(shared.path() + "/searchable"));
  ASSERT_TRUE(QFile::setPermissions(shared.path() + "/searchable", open));
  ASSERT_TRUE(QFile::setPermissions(shared.path() + "/locked", QFileDevice::Permissions()));

  struct Case {
    QString path;
    int error;
    bool asOrdinaryUser;
  };
  // No scene.pom is created anywhere, so the reasons differ only by where the lookup stops. In the
  // locked folder the search itself is refused with EACCES before the missing file can be noticed.
  const Case cases[] = {
      {_folder + "plain.pom/scene.pom", ENOTDIR, false},
      {_folder + "loopA", ELOOP, false},
      {_folder + "loopA/scene.pom", ELOOP, false},
      {_folder + "missing/scene.pom", ENOENT, false},
      {shared.path() + "/locked/scene.pom", EACCES, true},
      // The same user reaches the folders around it: the reason above is the locked folder's.
      {shared.path() + "/searchable/scene.pom", ENOENT, true},
  };
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const QString reason = QString::fromLocal8Bit(std::strerror(c.error));
    if (c.asOrdinaryUser) {
      EXPECT_EQ(ReasonAsAnOrdinaryUser(c.path), reason);
      // The child's messages never reach this process's list, so the checks below do not apply to
      // it.
      continue;
    }
    gMessages.clear();
    EXPECT_EQ(workspace->LoadFile(c.path, false), nullptr);
    ASSERT_EQ(gMessages.size(), 1);
    // The newline in front makes the reason the whole last line, not just its ending.
    EXPECT_TRUE(gMessages.front().endsWith("\n" + reason)) << gMessages.front().toStdString();
  }
  // Gives the folder its access back so that QTemporaryDir can list and remove it as an ordinary
  // user.
  QFile::setPermissions(shared.path() + "/locked", open);
}

}  // namespace
