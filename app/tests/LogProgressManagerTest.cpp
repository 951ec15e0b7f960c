/*
 * Checks how the manager formats, orders and delivers log lines and progress to the observers that
 * stand for the two bars. A line posted on the GUI thread either waits for a flush or shows at
 * once, taking the waiting lines along sorted by severity. Calls from a worker thread are held
 * back until the GUI thread delivers posted events or makes a call of its own. The manager is a
 * singleton, so the fixture releases it around each test to keep messages and observers from
 * carrying over.
 */
#include "app/services/LogProgressManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <vector>

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// Runs `work` on a thread of its own and waits for its end without processing any event.
template <class Work>
void RunOnWorker(Work work) {
  // QThread::create returns an unstarted thread that the caller owns. wait() blocks without
  // running an event loop, so whatever the worker posts to the calling thread is still pending on
  // return, and the thread has ended before unique_ptr deletes it.
  std::unique_ptr<QThread> worker(QThread::create(work));
  worker->start();
  worker->wait();
}

using Manager = CLogProgressManager;

// Stands for the two bars: records what it is told and on which thread.
class CRecordingBar : public CLogProgressObserver {
 public:
  void OnUpdateLog() override {
    threads.push_back(QThread::currentThread());
    // Reads the newest message, so the manager has to append a line before it tells the observer.
    shown.push_back(Manager::Get()->GetMessages().back());
  }
  int GetProgressFilledWidth() const override { return width; }
  void OnUpdateProgress() override {
    threads.push_back(QThread::currentThread());
    ++repaints;
  }

  std::vector<QString> shown;  // the last message at each update, as the log bar would show it
  std::vector<QThread*> threads;
  // At 200 pixels one percent of progress is two pixels wide.
  int width = 200;
  int repaints = 0;
};

class LogProgressManagerTest : public testing::Test {
 protected:
  void SetUp() override { Manager::Release(); }
  void TearDown() override {
    if (Manager* manager = Manager::GetOrNot()) {
      // The recording bars are locals of the test body and are already destroyed here, so the
      // manager must drop its pointers to them before anything else happens to it.
      manager->SetLogObserver(nullptr);
      manager->SetProgressObserver(nullptr);
    }
    Manager::Release();
  }

  static const std::vector<QString>& Messages() { return Manager::Get()->GetMessages(); }
};

TEST_F(LogProgressManagerTest, LinesCarryTheirModePrefixAndSpacedSlashes) {
  struct Case {
    const char* text;
    Manager::ELogMode mode;
    const char* line;
  };
  // Backslashes turn into slashes, and a slash gets a blank on both sides, except that none is put
  // before it at the start of the text or after a colon: "C:\Users" becomes "C:/ Users". An empty
  // text still yields its prefix.
  const Case cases[] = {
      {"Scene loaded", Manager::LogInformation, "Scene loaded"},
      {"Missing texture", Manager::LogWarning, "Warning / Missing texture"},
      {"C:\\Users\\me\\scene.pom cannot be read", Manager::LogError,
       "Error / C:/ Users / me / scene.pom cannot be read"},
      {"/home/me/a b/x.fbx", Manager::LogInformation, "/ home / me / a b / x.fbx"},
      {"", Manager::LogWarning, "Warning / "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Manager::FormatLine(QString::fromUtf8(c.text), c.mode), QString::fromUtf8(c.line));
  }
  Manager::Get()->PostLogMessage("a\\b", Manager::LogError, false);
  EXPECT_EQ(Messages(), std::vector<QString>{"Error / a / b"});
  // The modes run parallel to the messages as plain numbers: 0 for information, 1 for warning, 2
  // for error.
  EXPECT_EQ(Manager::Get()->GetModes(), std::vector<int>{2});
}

TEST_F(LogProgressManagerTest, QueuedLinesShowBySeverityThenPostingOrder) {
  CRecordingBar bar;
  Manager* manager = Manager::Get();
  manager->SetLogObserver(&bar);
  manager->PostLogMessage("e1", Manager::LogError, true);
  manager->PostLogMessage("i1", Manager::LogInformation, true);
  manager->PostLogMessage("w1", Manager::LogWarning, true);
  manager->PostLogMessage("e2", Manager::LogError, true);
  EXPECT_TRUE(Messages().empty()) << "queued lines wait for a flush";
  EXPECT_TRUE(bar.shown.empty());

  // An immediate line takes the waiting ones with it.
  manager->PostLogMessage("i2", Manager::LogInformation, false);
  // Waiting are e1, i1, w1 and e2 when i2 arrives. Sorting by mode while keeping the posting order
  // inside a mode gives i1, i2, then w1, then e1, e2.
  const std::vector<QString> expected{"i1", "i2", "Warning / w1", "Error / e1", "Error / e2"};
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(manager->GetModes(), (std::vector<int>{0, 0, 1, 2, 2}));
  EXPECT_EQ(bar.shown, expected) << "the bar is told of each line in order";
  EXPECT_EQ(bar.shown.back(), QStringLiteral("Error / e2")) << "the bar ends on the most severe line";

  // With nothing waiting an immediate line shows at once; a later batch starts its order afresh.
  manager->PostLogMessage("i3", Manager::LogInformation, false);
  manager->PostLogMessage("w2", Manager::LogWarning, true);
  manager->PostLogMessage("i4", Manager::LogInformation, true);
  manager->Flush();
  manager->Flush();
  // Skips the five lines of the first batch. i3 comes first because it was shown before w2 and i4
  // were queued; those two are then sorted, and the second Flush adds nothing.
  EXPECT_EQ(std::vector<QString>(Messages().begin() + 5, Messages().end()),
            (std::vector<QString>{"i3", "i4", "Warning / w2"}));
}

TEST_F(LogProgressManagerTest, LinesPostedBeforeTheLogBarExistsAreShownWhenItComes) {
  Manager* manager = Manager::Get();
  manager->PostLogMessage("early", Manager::LogInformation, false);
  manager->PostLogMessage("early warning", Manager::LogWarning, false);
  EXPECT_EQ(Messages().size(), 2u) << "nothing is dropped for want of a bar";

  CRecordingBar bar;
  manager->SetLogObserver(&bar);
  // Attaching tells the bar once, not once per stored line, so just the latest message appears
  // although two are held.
  EXPECT_EQ(bar.shown, std::vector<QString>{"Warning / early warning"});

  CRecordingBar emptyBar;
  // Release ends the life of the object behind `manager`, so the code below fetches the new
  // instance through Get().
  Manager::Release();
  Manager::Get()->SetLogObserver(&emptyBar);
  EXPECT_TRUE(emptyBar.shown.empty()) << "a bar attached with no message is not told";
}

TEST_F(LogProgressManagerTest, ProgressRepaintsOnlyWhenTheFilledWidthChanges) {
  Manager* manager = Manager::Get();
  manager->UpdateProgress(40.f);
  EXPECT_EQ(manager->GetProgress(), 0.f) << "without a progress bar nothing happens";

  CRecordingBar bar;
  manager->SetProgressObserver(&bar);
  struct Case {
    float from, to;
    int width;
    bool repaint;
  };
  // The filled width is the percentage of the bar's width cut down to whole pixels: 0.4 % of 200
  // is 0.8 and stays at 0, while 0.5 % is exactly 1 and needs a repaint.
  const Case cases[] = {
      {10.f, 10.1f, 200, false},  // 20 and 20 pixels
      {10.f, 11.f, 200, true},    // 20 and 22
      {0.f, 0.4f, 200, false},   {0.f, 0.5f, 200, true},
      {100.f, 0.f, 200, true},   {50.f, 60.f, 0, false},  // a bar never painted has no width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " on " << c.width);
    bar.width = c.width;
    manager->UpdateProgress(c.from);
    // Setting the starting value may repaint too, so the counter is cleared to count the second
    // update alone.
    bar.repaints = 0;
    manager->UpdateProgress(c.to);
    EXPECT_EQ(bar.repaints, c.repaint ? 1 : 0);
    // The value is stored even when no repaint follows.
    EXPECT_EQ(manager->GetProgress(), c.to);
  }
}

// Posts from a worker thread reach the lists and the bars only on the GUI thread, in their order,
// and before whatever the GUI thread posts after the worker has finished.
TEST_F(LogProgressManagerTest, WorkerPostsAreHandedToTheGuiThread) {
  QThread* gui = QThread::currentThread();
  CRecordingBar logBar;
  CRecordingBar progressBar;
  progressBar.width = 100;
  Manager::Get()->SetLogObserver(&logBar);
  Manager::Get()->SetProgressObserver(&progressBar);

  RunOnWorker([gui] {
    // A failing ASSERT leaves just this lambda; the test body itself goes on.
    ASSERT_NE(QThread::currentThread(), gui);
    Manager* manager = Manager::Get();
    for (int i = 0; i < 200; ++i) {
      manager->UpdateProgress(float(i) / 2.f);
      manager->PostLogMessage(QStringLiteral("step %1").arg(i), Manager::LogInformation, false);
    }
    manager->PostLogMessage("late", Manager::LogWarning, true);
    manager->PostLogMessage("bad", Manager::LogError, true);
    manager->PostLogMessage("queued info", Manager::LogInformation, true);
    manager->UpdateProgress(100.f);
  });
  // The worker has finished, but no event has been delivered yet, so its posts must still be
  // pending.
  EXPECT_TRUE(Messages().empty()) << "the worker wrote into the lists";
  EXPECT_EQ(Manager::Get()->GetProgress(), 0.f);
  EXPECT_TRUE(logBar.threads.empty());

  // Delivers the events posted to objects of this thread at once, without an event loop.
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(Messages().size(), 200u) << "the queued lines wait for a flush";
  for (int i = 0; i < 200; ++i) EXPECT_EQ(Messages()[size_t(i)], QStringLiteral("step %1").arg(i));
  EXPECT_EQ(Manager::Get()->GetProgress(), 100.f);

  // The GUI thread's own calls come after everything the worker handed over.
  RunOnWorker([] {
    Manager::Get()->PostLogMessage("from worker", Manager::LogInformation, false);
    Manager::Get()->UpdateProgress(70.f);
  });
  // No events are delivered between the worker's end and this call, so the call itself must first
  // take over the pending 70 and then set 0. In the opposite order the bar would end at 70.
  Manager::Get()->UpdateProgress(0.f);
  Manager::Get()->Flush();
  EXPECT_EQ(Manager::Get()->GetProgress(), 0.f) << "a worker's late progress must not override the reset";
  const std::vector<QString> tail(Messages().begin() + 200, Messages().end());
  // The three lines still queued from the first worker are sorted together with "from worker": the
  // two information lines in posting order, then the warning, then the error.
  EXPECT_EQ(tail, (std::vector<QString>{"queued info", "from worker", "Warning / late", "Error / bad"}));

  for (QThread* thread : logBar.threads) EXPECT_EQ(thread, gui);
  for (QThread* thread : progressBar.threads) EXPECT_EQ(thread, gui);
  // One notification per line, so none was skipped or announced twice.
  EXPECT_EQ(logBar.threads.size(), Messages().size());
  EXPECT_GT(progressBar.repaints, 0);
  QCoreApplication::sendPostedEvents();  // the queued delivery finds nothing left
  // 200 steps and the four lines of the tail; a second delivery would raise the count.
  EXPECT_EQ(Messages().size(), 204u);
}

TEST_F(LogProgressManagerTest, FirstUseOnAWorkerThread) {
  RunOnWorker([] { Manager::Get()->PostLogMessage("first", Manager::LogInformation, false); });
  ASSERT_NE(Manager::GetOrNot(), nullptr);
  EXPECT_TRUE(Messages().empty());
  // The worker's call created the manager, yet the line has to arrive here. sendPostedEvents
  // reaches just objects that live in the calling thread, so the receiver must belong to the GUI
  // thread and not to the thread that made it.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Messages(), std::vector<QString>{"first"});
}

}  // namespace
