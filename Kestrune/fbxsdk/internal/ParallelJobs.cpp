#include "Kestrune/fbxsdk/internal/ParallelJobs.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace fbxsdk {

namespace {

// Below this many numbers the jobs run one after the other on the calling thread.
constexpr size_t kThreadedWork = 1 << 18;
// The importer shares the machine with the application: a few threads are enough to overlap
// the large arrays of one mesh.
constexpr unsigned kMaxThreads = 4;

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
  const unsigned threads = std::min<unsigned>(
      {kMaxThreads, std::max(1u, std::thread::hardware_concurrency()), static_cast<unsigned>(jobs.size())});
  if (threads <= 1 || work < kThreadedWork) {
    for (Job& job : jobs) job.run();
    return;
  }
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) jobs[i].run();
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // no more threads: the ones running, this one included, take the rest
    }
  }
  worker();
  for (std::thread& t : pool) t.join();
}

}  // namespace fbxsdk
