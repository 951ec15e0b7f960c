/*
 * Runs tasks on one worker thread while the caller of Run waits. Run starts the thread on first
 * use, hands the task over under _mutex and, once QuietWaitMs has passed, processes Qt events
 * between short waits. Loop executes the task unlocked and signals _finished; the destructor stops
 * and joins the thread.
 */
#include "app/actions/CommandWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>

namespace {

// Longest sleep between two event slices, so that events arriving meanwhile wait little.
constexpr int PollSleepMs = 5;

}  // namespace

CCommandWorker::~CCommandWorker() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _stop = true;
  }
  _wake.notify_all();
  if (_thread.joinable()) _thread.join();
}

bool CCommandWorker::IsWorkerThread() const {
  return std::this_thread::get_id() == _threadId.load();
}

void CCommandWorker::Run(std::function<void()> task) {
  QElapsedTimer clock;
  clock.start();
  std::unique_lock<std::mutex> lock(_mutex);
  if (!_thread.joinable()) {
    _thread = std::thread(&CCommandWorker::Loop, this);
    // Stored with _mutex still held: Loop needs it before taking a task, so IsWorkerThread already
    // works inside the first one.
    _threadId.store(_thread.get_id());
  }
  _task = std::move(task);
  _taskDone = false;
  _wake.notify_all();

  // The task never runs on this thread, and no user input gets through while it runs.
  while (!_taskDone) {
    const qint64 elapsed = clock.elapsed();
    if (elapsed < QuietWaitMs || !QCoreApplication::instance()) {
      _finished.wait_for(lock, std::chrono::milliseconds(QuietWaitMs - (elapsed % QuietWaitMs)));
      continue;
    }
    lock.unlock();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, EventSliceMs);
    lock.lock();
    // Checked again under the lock, since a notification sent during the event slice found nobody
    // waiting.
    if (!_taskDone) _finished.wait_for(lock, std::chrono::milliseconds(PollSleepMs));
  }
}

void CCommandWorker::Loop() {
  std::unique_lock<std::mutex> lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stop || !_taskDone; });
    if (!_taskDone) {
      std::function<void()> task = std::move(_task);
      _task = nullptr;
      lock.unlock();
      task();
      lock.lock();
      _taskDone = true;
      _finished.notify_all();
      continue;
    }
    // Reached only with no task pending, so a stop does not drop one already handed over.
    if (_stop) return;
  }
}
