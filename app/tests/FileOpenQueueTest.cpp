// Files from outside the interface (hand-overs, drops, the command line) are opened one after
// another, never inside a running command or inside the opening of another such file.
#include "app/shell/internal/FileOpenQueue.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionManager.h"
#include "app/shell/internal/ShellWorkspace.h"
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

class FileOpenQueueTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    gEvents.clear();
    gReleased = false;
    gGaveUp = false;
    ShellWorkspace().choseLoadOrImport = [](const QString& path, const QString& suffix) {
      gEvents.push_back("open " + path + " as " + suffix);
    };
  }
  void TearDown() override {
    EXPECT_TRUE(QTest::qWaitFor([] { return PendingFileOpenCount() == 0; }, 30000)) << "nothing stays queued";
    ResetShellWorkspace();
    ActionTest::TearDown();
  }
};

TEST_F(FileOpenQueueTest, NothingRunningOpensAtOnce) {
  OpenFileWhenNoCommandRuns("/data/a.pom");
  EXPECT_EQ(gEvents, std::vector<QString>{"open /data/a.pom as pom"});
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
  EXPECT_EQ(gEvents, (std::vector<QString>{"queued during the command", "open /data/first.pom as pom",
                                           "open /data/second.FBX as FBX"}));
}

TEST_F(FileOpenQueueTest, AFileThatComesWhileAnotherOpensOpensAfterIt) {
  // The first open processes events, as a load's wait for its command does; a file comes meanwhile.
  ShellWorkspace().choseLoadOrImport = [](const QString& path, const QString&) {
    gEvents.push_back("begin " + path);
    if (path == "/data/first.pom") {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { OpenFileWhenNoCommandRuns("/data/second.pom"); },
          Qt::QueuedConnection);
      QCoreApplication::processEvents();
    }
    gEvents.push_back("end " + path);
  };
  OpenFileWhenNoCommandRuns("/data/first.pom");
  EXPECT_EQ(gEvents, (std::vector<QString>{"begin /data/first.pom", "end /data/first.pom",
                                           "begin /data/second.pom", "end /data/second.pom"}));
}

}  // namespace
