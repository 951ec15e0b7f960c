// Files from outside the interface (hand-overs, drops, the command line) are opened one after
// another, never inside a running command or inside the opening of another such file.
#include "shell/internal/FileOpenQueue.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceHooks.h"
#include "tests/support/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

namespace {

std::vector<QString> gEvents;
std::atomic<bool> gReleased{false};
std::atomic<bool> gGaveUp{false};

// Waits on the worker until the GUI thread has run a queued call, as a long load does; gives up
// after a generous time so that a broken wait fails instead of hanging.
class CActionTestWaitForRelease : public CUserAction {
  POM_USER_ACTION(CActionTestWaitForRelease)
 public:
  void Execute(const CParamListBase&, CParamList**) override {
    QElapsedTimer clock;
    clock.start();
    while (!gReleased.load()) {
      if (clock.elapsed() > 30000) {
        gGaveUp = true;
        return;
      }
      QThread::msleep(1);
    }
  }
};
CUserActionInfo<CActionTestWaitForRelease> CActionTestWaitForRelease::ActionInfo("CActionTestWaitForRelease",
                                                                                 0);

// What the workspace tells the user of each file it is handed: the files below do not exist, so
// a document file gives its failure line and an FBX file the import's reading line.
class OpenedFilesLog : public CLogProgressObserver {
 public:
  void OnUpdateLog() override {
    const QString& line = CLogProgressManager::Get()->GetMessages().back();
    if (line.contains("first.pom"))
      gEvents.push_back("open first.pom");
    else if (line.contains("second.pom"))
      gEvents.push_back("open second.pom");
    else if (line.contains("second.FBX"))
      gEvents.push_back("import second.FBX");
  }
};

class FileOpenQueueTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    gEvents.clear();
    gReleased = false;
    gGaveUp = false;
    _savedWorkspaceHooks = WorkspaceHooks();
    WorkspaceHooks().showMessage = [](const QString&) {};
    CLogProgressManager::Get()->SetLogObserver(&_log);
  }
  void TearDown() override {
    EXPECT_TRUE(QTest::qWaitFor([] { return PendingFileOpenCount() == 0; }, 30000)) << "nothing stays queued";
    CLogProgressManager::Get()->SetLogObserver(nullptr);
    WorkspaceHooks() = _savedWorkspaceHooks;
    ActionTest::TearDown();
  }

 private:
  OpenedFilesLog _log;
  CWorkspaceHooks _savedWorkspaceHooks;
};

TEST_F(FileOpenQueueTest, NothingRunningOpensAtOnce) {
  OpenFileWhenNoCommandRuns("/data/first.pom");
  EXPECT_EQ(gEvents, std::vector<QString>{"open first.pom"});
  EXPECT_EQ(PendingFileOpenCount(), 0);
}

TEST_F(FileOpenQueueTest, FilesThatComeDuringACommandOpenAfterItInTheirOrder) {
  // Events the GUI thread processes while it waits for the command: two files come.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        OpenFileWhenNoCommandRuns("/data/first.pom");
        OpenFileWhenNoCommandRuns("/data/second.FBX");
        gEvents.push_back("queued during the command");
        gReleased = true;
      },
      Qt::QueuedConnection);
  CUserActionManager::Get()->ExecuteAction(CActionTestWaitForRelease::ActionInfo, CParamList(), nullptr);
  ASSERT_FALSE(gGaveUp.load());
  EXPECT_EQ(gEvents, std::vector<QString>{"queued during the command"})
      << "nothing opened inside the command";

  ASSERT_TRUE(QTest::qWaitFor([] { return gEvents.size() == 3; }, 30000));
  EXPECT_EQ(gEvents,
            (std::vector<QString>{"queued during the command", "open first.pom", "import second.FBX"}));
}

TEST_F(FileOpenQueueTest, AFileThatComesWhileAnotherOpensOpensAfterIt) {
  // The failure box of the first file processes events, as a modal box does; a file comes meanwhile.
  WorkspaceHooks().showMessage = [](const QString& text) {
    const bool first = text.contains("first.pom");
    gEvents.push_back(first ? "box of first.pom" : "box of second.pom");
    if (first) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { OpenFileWhenNoCommandRuns("/data/second.pom"); },
          Qt::QueuedConnection);
      QCoreApplication::processEvents();
      gEvents.push_back("box of first.pom closed");
    }
  };
  OpenFileWhenNoCommandRuns("/data/first.pom");
  EXPECT_EQ(gEvents, (std::vector<QString>{"open first.pom", "box of first.pom", "box of first.pom closed",
                                           "open second.pom", "box of second.pom"}));
}

}  // namespace
