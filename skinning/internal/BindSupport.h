#pragma once
// Steps that the rigid bind and the smooth refinement take alike: which vertices take part, how the
// locked skins leave the work, where the vertex selection lives, and how progress and the closing
// message reach the log.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CDataObject;
class CMesh;
class CScene;
class CSelection;

namespace skinning {

// Whether the vertex at `vertex` of the merged mesh takes part: every vertex does when no flags
// are given.
bool TakesPart(const std::vector<uint32_t>& flags, size_t vertex);

// Moves the progress bar to `percent`, when a log is open.
void Progress(float percent);

// Keeps the worker thread at normal priority during long loops.
void KeepNormalPriority();

// The scene above `object`, or null.
CScene* SceneOf(const CDataObject* object);

// The vertex selection of a mesh: its first CSelection child, when bound to its vertices.
const CSelection* VertexSelectionOf(const CMesh* mesh);

// Fills `flags` with one entry a vertex of the meshes, in order: the vertex's selection value (0
// where a mesh has no vertex selection). Returns how many vertices are selected.
uint32_t SelectedVertexFlags(const std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags);

// A mesh whose skin is locked keeps its weights: it leaves `meshes` together with its run of
// `flags`, so that every other mesh keeps its own run of the merged mesh. Null meshes leave too.
// When flags are given, `count` becomes the number of flagged vertices left.
void DropLockedSkins(std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags, uint32_t& count);

// The number of threads the binding's parallel steps use: the number last set (0: one per core).
// Results never depend on it.
void SetThreadCount(unsigned threads);
unsigned ThreadCount();

// Threads kept for a run of parallel loops, so that a loop of small steps (a flood's wavefront)
// does not start threads at every step. The calling thread is worker 0 and takes part in every
// loop; one loop runs at a time. A loop waits only for the ranges that workers have taken, never for
// a worker that has not started yet (on a busy machine it may be scheduled late): the caller then
// does the work itself.
class WorkTeam {
 public:
  // A team of `threads` workers in all (at least one: the caller).
  explicit WorkTeam(unsigned threads);
  ~WorkTeam();
  WorkTeam(const WorkTeam&) = delete;
  WorkTeam& operator=(const WorkTeam&) = delete;

  unsigned Size() const { return static_cast<unsigned>(_helpers.size()) + 1; }
  // Runs work(begin, end, worker) over [0, count) in ranges of at most `grain` items, each range
  // once, and returns when all are done. Which worker takes a range varies from run to run. At most
  // 2^31 items.
  void Run(size_t count, size_t grain, const std::function<void(size_t, size_t, unsigned)>& work);

 private:
  using Work = std::function<void(size_t, size_t, unsigned)>;
  void Serve(unsigned worker);
  // Takes and runs ranges of loop `loop` until none is left.
  void Share(unsigned worker, uint32_t loop, size_t count, size_t grain, const Work& work);

  std::vector<std::thread> _helpers;
  std::mutex _mutex;
  std::condition_variable _wake, _finished;
  // The current loop, read by a worker when it wakes.
  const Work* _work = nullptr;
  size_t _count = 0, _grain = 1;
  uint32_t _loop = 0;
  // The current loop's number (high 32 bits) and its next untaken item (low 32 bits): a worker
  // that woke for an earlier loop cannot take a range of a later one.
  std::atomic<uint64_t> _next{0};
  std::atomic<size_t> _completed{0};
  bool _stop = false;
};

// The number of workers ParallelFor gives `count` items: ThreadCount(), at most one per item.
unsigned WorkersFor(size_t count);

// Runs work(i, worker) for i in [0, count) on WorkersFor(count) threads, `worker` numbering the
// thread (for its scratch memory); each index is handled once, by one thread, so results written
// per index do not depend on the thread count. `between` runs on the calling thread after every
// item when one thread works, and once at the end otherwise (progress).
void ParallelFor(size_t count, const std::function<void(size_t, unsigned)>& work,
                 const std::function<void(size_t)>& between = nullptr);

// Posts the localised text `textId` with the seconds that `elapsedMs` gives, as information.
void PostFinished(int textId, long long elapsedMs);

}  // namespace skinning
