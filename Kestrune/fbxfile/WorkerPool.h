#pragma once

#include <cstddef>
#include <functional>

namespace fbxfile {

// The few threads that every read of the process shares for its large independent pieces of
// work (inflating large arrays, converting a mesh's arrays). They are started once, on first
// use, and wait for work in between, so a read neither starts threads of its own nor takes more
// processors than the pool has: on a machine that other programs (or the application itself)
// keep busy, more threads than that only add processor time without finishing sooner.
class WorkerPool {
 public:
  // Helper threads of the shared pool: two, or one fewer than the processors when there are
  // fewer than three.
  static constexpr unsigned kMaxHelpers = 2;

  // The process's pool.
  static WorkerPool& Shared();

  // Runs job(0) .. job(count - 1), each once, on the calling thread and on the pool's helpers,
  // taking the indices in increasing order, and returns when every job has finished. With
  // `parallel` false, or while another thread's batch occupies the pool, the calling thread runs
  // them all. Jobs must touch only data no other job touches. When a job throws, the jobs not yet
  // begun are skipped and Run throws its exception once the others have finished.
  void Run(size_t count, const std::function<void(size_t)>& job, bool parallel = true);

  // Helper threads this pool has (0 on a single processor).
  unsigned Helpers() const;

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

 private:
  WorkerPool();
  ~WorkerPool();
  struct State;
  State* mState;
};

}  // namespace fbxfile
