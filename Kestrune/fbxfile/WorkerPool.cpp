#include "Kestrune/fbxfile/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fbxfile {

struct WorkerPool::State {
  std::mutex batchMutex;  // held by the thread whose batch occupies the pool
  std::mutex mutex;       // guards everything below
  std::condition_variable wake, done;
  std::vector<std::thread> threads;
  // The current batch: its generation tells helpers that a new one began.
  const std::function<void(size_t)>* job = nullptr;
  size_t count = 0;
  std::atomic<size_t> next{0};
  unsigned generation = 0;
  unsigned busy = 0;  // helpers still working on the current batch
  bool stop = false;
  std::exception_ptr error;  // the first exception a job of the current batch threw

  // Takes indices of the current batch until none is left. A job that throws (out of memory)
  // ends the batch: the other jobs not yet begun are skipped, and the caller gets the exception.
  void Drain(const std::function<void(size_t)>& run, size_t total) {
    try {
      for (size_t i; (i = next.fetch_add(1)) < total;) run(i);
    } catch (...) {
      next.store(total);
      std::lock_guard<std::mutex> lock(mutex);
      if (!error) error = std::current_exception();
    }
  }

  void Helper() {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      wake.wait(lock, [&] { return stop || generation != seen; });
      if (stop) return;
      seen = generation;
      // A helper that wakes after its batch ended finds no job and waits for the next one.
      const std::function<void(size_t)>* run = job;
      if (!run) continue;
      const size_t total = count;
      ++busy;
      lock.unlock();
      Drain(*run, total);
      lock.lock();
      if (--busy == 0) done.notify_all();
    }
  }
};

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool;
  return pool;
}

WorkerPool::WorkerPool() : mState(new State) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const unsigned helpers = std::min(kMaxHelpers, processors - 1);
  for (unsigned t = 0; t < helpers; ++t) {
    try {
      mState->threads.emplace_back([state = mState] { state->Helper(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started, and the callers, do the work
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->stop = true;
  }
  mState->wake.notify_all();
  for (std::thread& t : mState->threads) t.join();
  delete mState;
}

unsigned WorkerPool::Helpers() const {
  return static_cast<unsigned>(mState->threads.size());
}

void WorkerPool::Run(size_t count, const std::function<void(size_t)>& job, bool parallel) {
  State& s = *mState;
  std::unique_lock<std::mutex> batch(s.batchMutex, std::defer_lock);
  if (!parallel || count < 2 || s.threads.empty() || !batch.try_lock()) {
    for (size_t i = 0; i < count; ++i) job(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.job = &job;
    s.count = count;
    s.next.store(0);
    ++s.generation;
  }
  s.wake.notify_all();
  s.Drain(job, count);
  // Helpers that joined this batch finish their last job. One that wakes only after that finds
  // the job cleared (both under the mutex) and leaves `job`, which dies with this call, alone.
  std::unique_lock<std::mutex> lock(s.mutex);
  s.done.wait(lock, [&] { return s.busy == 0; });
  s.job = nullptr;
  std::exception_ptr error;
  std::swap(error, s.error);
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

}  // namespace fbxfile
