// The shared worker pool: every job runs once, batches from several threads at once all finish,
// a serial batch stays on the calling thread, and a job's exception reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "Kestrune/fbxfile/WorkerPool.h"

using fbxfile::WorkerPool;

namespace {

TEST(WorkerPool, RunsEveryJobOnceOnAtMostItsHelpersAndTheCaller) {
  WorkerPool& pool = WorkerPool::Shared();
  EXPECT_LE(pool.Helpers(), WorkerPool::kMaxHelpers);
  for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(1000)}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    std::vector<std::thread::id> threads(count);
    pool.Run(count, [&](size_t i) {
      runs[i].fetch_add(1);
      threads[i] = std::this_thread::get_id();
    });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << "job " << i;
    const std::set<std::thread::id> distinct(threads.begin(), threads.end());
    EXPECT_LE(distinct.size(), pool.Helpers() + 1);
  }
}

TEST(WorkerPool, SerialBatchesStayOnTheCallingThread) {
  std::vector<std::thread::id> threads(64);
  WorkerPool::Shared().Run(
      threads.size(), [&](size_t i) { threads[i] = std::this_thread::get_id(); }, false);
  for (const std::thread::id& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// A job that runs out of memory, on a helper or on the caller, reaches the caller as the
// exception it threw, and the pool goes on serving later batches.
TEST(WorkerPool, AJobsExceptionReachesTheCallerAndThePoolStaysUsable) {
  for (bool parallel : {true, false}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    std::atomic<int> ran{0};
    EXPECT_THROW(WorkerPool::Shared().Run(
                     100,
                     [&](size_t i) {
                       ran.fetch_add(1);
                       if (i == 37) throw std::bad_alloc();
                     },
                     parallel),
                 std::bad_alloc);
    EXPECT_GE(ran.load(), 38);
    std::vector<std::atomic<int>> runs(100);
    WorkerPool::Shared().Run(
        runs.size(), [&](size_t i) { runs[i].fetch_add(1); }, parallel);
    for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1);
  }
}

// Reads on several threads share the pool: one batch takes it, the others run on their own
// threads, and every batch is complete when its Run returns.
TEST(WorkerPool, BatchesFromSeveralThreadsAtOnceAllFinish) {
  constexpr int kCallers = 4, kBatches = 50, kJobs = 200;
  std::atomic<int> incomplete{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&] {
      for (int b = 0; b < kBatches; ++b) {
        std::vector<std::atomic<int>> runs(kJobs);
        WorkerPool::Shared().Run(kJobs, [&](size_t i) { runs[i].fetch_add(1); });
        for (const std::atomic<int>& r : runs)
          if (r.load() != 1) incomplete.fetch_add(1);
      }
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(incomplete.load(), 0);
}

}  // namespace
