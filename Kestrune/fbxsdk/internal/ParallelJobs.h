#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace fbxsdk {

// Independent pieces of work, run together once they are all known, the largest first, on the
// calling thread and the file layer's shared worker pool. Each job must touch only data no other
// job touches. Small batches run on the calling thread alone, where handing them out would cost
// more than it saves.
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
