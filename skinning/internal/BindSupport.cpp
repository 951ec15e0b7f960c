/*
 * Prepares the vertex flags that decide what a bind changes, and runs its loops on several
 * threads. The flags of all meshes lie end to end in one array, so a vertex is found by its mesh's
 * offset, and filling, dropping and testing flags must agree on the mesh order. ParallelFor builds
 * a WorkTeam for one call. Its Run publishes a loop under the mutex and wakes the helpers, then
 * the caller and the helpers take ranges from one atomic counter until none is left. The last
 * finished range wakes the caller.
 */
#include "skinning/internal/BindSupport.h"

#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "mesh/Mesh.h"
#include "scene/Scene.h"

#include <QThread>

#include <algorithm>

namespace skinning {

// Flags that are given but too short exclude the vertices past their end: with {1, 0}, vertex 0
// takes part, vertices 1 and 2 do not.
bool TakesPart(const std::vector<uint32_t>& flags, size_t vertex) {
  return flags.empty() || (vertex < flags.size() && flags[vertex] != 0);
}

void Progress(float percent) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot()) log->UpdateProgress(percent);
}

void KeepNormalPriority() {
  if (QThread* thread = QThread::currentThread()) thread->setPriority(QThread::NormalPriority);
}

// The search starts at the object itself, so a scene is its own answer.
CScene* SceneOf(const CDataObject* object) {
  for (CDataObject* up = const_cast<CDataObject*>(object); up; up = up->GetParent())
    if (auto* scene = dynamic_cast<CScene*>(up)) return scene;
  return nullptr;
}

// The first selection child decides: if it targets another member the answer is null, even when a
// later child selects vertices.
const CSelection* VertexSelectionOf(const CMesh* mesh) {
  for (CDataObject* child : mesh->GetChildren())
    if (auto* selection = dynamic_cast<CSelection*>(child))
      return selection->GetTargetMemberName() == CMesh::__VertexArray.GetNameAtom() ? selection : nullptr;
  return nullptr;
}

// A selection array shorter than the mesh counts as 0 for the vertices past its end, so each mesh
// still fills a run of its full size.
uint32_t SelectedVertexFlags(const std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags) {
  uint32_t count = 0;
  flags.clear();
  for (CMesh* mesh : meshes) {
    const size_t size = mesh->GetVertexArray().size();
    const CSelection* selection = VertexSelectionOf(mesh);
    for (size_t v = 0; v < size; ++v) {
      const uint32_t flag =
          selection && v < selection->GetSelectionArray().size() ? selection->GetSelectionArray()[v] : 0;
      flags.push_back(flag);
      if (flag != 0) ++count;
    }
  }
  return count;
}

void DropLockedSkins(std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags, uint32_t& count) {
  std::vector<CMesh*> kept;
  std::vector<uint32_t> keptFlags;
  size_t offset = 0;
  for (CMesh* mesh : meshes) {
    const size_t size = mesh ? mesh->GetVertexArray().size() : 0;
    if (mesh && !mesh->IsLockedSkinned()) {
      kept.push_back(mesh);
      if (!flags.empty())
        for (size_t v = 0; v < size; ++v)
          keptFlags.push_back(offset + v < flags.size() ? flags[offset + v] : 0);
    }
    // Dropped meshes advance the offset too. With sizes 3, 2, 4 and the second locked, the third
    // mesh still reads its flags from 5.
    offset += size;
  }
  // Empty flags mean that every vertex takes part, so they stay empty and `count` is left as it
  // came.
  if (!flags.empty()) {
    count = static_cast<uint32_t>(
        std::count_if(keptFlags.begin(), keptFlags.end(), [](uint32_t f) { return f; }));
    flags = std::move(keptFlags);
  }
  meshes = std::move(kept);
}

namespace {
std::atomic<unsigned> gThreadCount{0};
}  // namespace

void SetThreadCount(unsigned threads) {
  gThreadCount = threads;
}

unsigned ThreadCount() {
  const unsigned set = gThreadCount.load();
  if (set) return set;
  // The standard allows hardware_concurrency() to return 0 when the number is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

WorkTeam::WorkTeam(unsigned threads) {
  for (unsigned worker = 1; worker < threads; ++worker) _helpers.emplace_back(&WorkTeam::Serve, this, worker);
}

WorkTeam::~WorkTeam() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    // Set under the mutex, so that a helper between testing its condition and falling asleep
    // cannot miss the wake-up.
    _stop = true;
  }
  _wake.notify_all();
  for (std::thread& helper : _helpers) helper.join();
}

void WorkTeam::Run(size_t count, size_t grain, const Work& work) {
  if (count == 0) return;
  grain = std::max<size_t>(grain, 1);
  if (_helpers.empty()) {
    for (size_t begin = 0; begin < count; begin += grain) work(begin, std::min(count, begin + grain), 0);
    return;
  }
  // Rounded up: 10 items by 4 make 3 ranges, the last of 2.
  const size_t ranges = (count + grain - 1) / grain;
  uint32_t loop = 0;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _work = &work;
    _count = count;
    _grain = grain;
    _completed = 0;
    loop = ++_loop;
    _next = static_cast<uint64_t>(loop) << 32;
  }
  _wake.notify_all();
  Share(0, loop, count, grain, work);
  std::unique_lock<std::mutex> lock(_mutex);
  _finished.wait(lock, [&] { return _completed.load() == ranges; });
}

void WorkTeam::Serve(unsigned worker) {
  uint32_t seen = 0;
  for (;;) {
    const Work* work = nullptr;
    size_t count = 0, grain = 1;
    {
      std::unique_lock<std::mutex> lock(_mutex);
      _wake.wait(lock, [&] { return _stop || _loop != seen; });
      if (_stop) return;
      // A helper that slept through several loops joins the latest one.
      seen = _loop;
      work = _work;
      count = _count;
      grain = _grain;
    }
    Share(worker, seen, count, grain, *work);
  }
}

void WorkTeam::Share(unsigned worker, uint32_t loop, size_t count, size_t grain, const Work& work) {
  const size_t ranges = (count + grain - 1) / grain;
  for (;;) {
    // A failed exchange reloads `next`, so the checks and bounds are worked out again from the new
    // value. For 10 items by 4 the counter goes 0, 4, 8, 10.
    uint64_t next = _next.load();
    size_t begin = 0, end = 0;
    do {
      begin = static_cast<size_t>(next & 0xFFFFFFFFu);
      // A later loop has begun (this one is over) or nothing is left.
      if (static_cast<uint32_t>(next >> 32) != loop || begin >= count) return;
      end = std::min(count, begin + grain);
    } while (!_next.compare_exchange_weak(next, (static_cast<uint64_t>(loop) << 32) | end));
    // The range is taken: the loop's caller waits for it, so `work` stays valid.
    work(begin, end, worker);
    if (++_completed == ranges) {
      // The lock keeps this notice from falling between the caller's test of the count and its
      // sleep.
      std::lock_guard<std::mutex> lock(_mutex);
      _finished.notify_all();
    }
  }
}

unsigned WorkersFor(size_t count) {
  return static_cast<unsigned>(std::min<size_t>(ThreadCount(), std::max<size_t>(count, 1)));
}

void ParallelFor(size_t count, const std::function<void(size_t, unsigned)>& work,
                 const std::function<void(size_t)>& between) {
  const unsigned threads = WorkersFor(count);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) {
      work(i, 0);
      if (between) between(i + 1);
    }
    return;
  }
  WorkTeam team(threads);
  // Ranges of one item let uneven items spread over the workers.
  team.Run(count, 1, [&work](size_t begin, size_t end, unsigned worker) {
    for (size_t i = begin; i < end; ++i) work(i, worker);
  });
  if (between) between(count);
}

void PostFinished(int textId, long long elapsedMs) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
    log->PostLogMessage(
        QString(CLocalString(textId))
            .arg(static_cast<double>(static_cast<float>(elapsedMs) * 0.001f), 0, 'g', -1, QLatin1Char(' ')),
        CLogProgressManager::LogInformation, false);
}

}  // namespace skinning
