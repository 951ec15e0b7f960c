#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace fbxsdk {

// Independent pieces of work, run together on a few threads once they are all known, the largest
// first. Each job must touch only data no other job touches. Small batches run on the calling thread, where
// starting threads would cost more than it saves.
class ParallelJobs {
 public:
  // `work` estimates the job's size (numbers read or written); it decides whether threads pay.
  void Add(std::function<void()> job, size_t work);
  // Runs every job added and returns when all have finished; the list is then empty.
  void Run();

 private:
  struct Job {
    size_t work;
    std::function<void()> run;
  };
  std::vector<Job> mJobs;
  size_t mWork = 0;
};

}  // namespace fbxsdk
