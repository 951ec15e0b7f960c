#include "Kestrune/fbxsdk/internal/ParallelJobs.h"

#include <algorithm>

#include "Kestrune/fbxfile/WorkerPool.h"

namespace fbxsdk {

namespace {

// Below this many numbers the jobs run one after the other on the calling thread.
constexpr size_t kThreadedWork = 1 << 18;

}  // namespace

void ParallelJobs::Add(std::function<void()> job, size_t work) {
  mJobs.push_back({work, std::move(job)});
  mWork += work;
}

void ParallelJobs::Run() {
  std::vector<Job> jobs;
  jobs.swap(mJobs);
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.work > b.work; });
  const size_t work = mWork;
  mWork = 0;
  // The importer shares the machine with the application: the file layer's shared pool, which
  // also inflates the file's large arrays, is all the help it takes.
  fbxfile::WorkerPool::Shared().Run(
      jobs.size(), [&](size_t i) { jobs[i].run(); }, work >= kThreadedWork);
}

}  // namespace fbxsdk
