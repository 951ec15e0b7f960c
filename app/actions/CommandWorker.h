#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The thread on which commands run, owned by the action manager. The GUI thread hands it one task
// at a time and waits for it with Run: the hand-off goes through this class's mutex and condition
// variable, which race checkers see, instead of a pool inside Qt.
//
// Threads: Run is called from one thread at a time (the GUI thread); the task runs on the worker.
// The thread starts with the first Run and is joined by the destructor.
class CCommandWorker {
 public:
  CCommandWorker() = default;
  ~CCommandWorker();
  CCommandWorker(const CCommandWorker&) = delete;
  CCommandWorker& operator=(const CCommandWorker&) = delete;

  // Runs `task` on the worker and returns once it has finished. The calling thread processes no
  // event during the first QuietWaitMs; after that, when a Qt application exists, it processes
  // non-input events in slices of at most EventSliceMs while it waits. `task` must not throw.
  void Run(std::function<void()> task);
  // True on the worker thread. Safe from any thread.
  bool IsWorkerThread() const;

  static constexpr int QuietWaitMs = 100;
  static constexpr int EventSliceMs = 20;

 private:
  void Loop();

  std::thread _thread;
  std::atomic<std::thread::id> _threadId{};
  std::mutex _mutex;
  std::condition_variable _wake;      // the worker waits for a task or for the stop
  std::condition_variable _finished;  // the caller waits for the task's end
  std::function<void()> _task;
  bool _taskDone = true;
  bool _stop = false;
};
