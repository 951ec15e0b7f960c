// A layer of 300 tracks of 1,000 keys (one track per joint of a 300-joint character).
//
// - One key added in the middle of the layer and removed again inside one action, the action then
//   closed: the time array's two edits reach every track, whose four per-key lists follow, each
//   through its own array accessor with undo recording.
// - The same insertion and removal done directly on 1,200 plain vectors of 1,000 key values (the
//   four lists of 300 tracks), without undo or notification.
//
// Both sides start from the same key times and values and are checked to agree after one insertion
// and removal before either is timed. The key adapters are built as the program builds them at
// start-up, after the registries are finalised. The ratio printed at the end is that of the medians
// of the repetitions.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "bench/support/KeyedLayer.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kTracks = 300;
constexpr uint32_t kKeys = 1000;

// The value of key `key` of track `track`, the same on both sides.
CMRSKey KeyValue(size_t track, uint32_t key) {
  const float t = static_cast<float>(track), k = static_cast<float>(key);
  return CMRSKey(Vec3f(t, k, t + k), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f, 1.f + k * 0.001f, 1.f));
}

struct Document : benchsupport::KeyedLayer {
  Document() : KeyedLayer(benchsupport::BuildKeyedLayer(kTracks, kKeys, KeyValue)) {}
  ~Document() { root->Destroy(); }
};

std::unique_ptr<Document> g_document;

void AddRemove(Document& document) {
  const uint32_t at = document.stack->TimeArrayAddKey(kKeys / 2, 1);
  document.stack->TimeArraySetKeyTime(at, int32_t(kKeys) + 1);
  document.stack->TimeArrayRemoveKey(at, 1);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Key"), 0);
}

// The baseline: per track its key values and the two tangent and the tangent-information lists,
// and the key times, as plain vectors.
struct PlainLayer {
  std::vector<std::vector<CMRSKey>> lists;
  std::vector<int32_t> times;

  PlainLayer() : lists(kTracks * 4, std::vector<CMRSKey>(kKeys)), times(kKeys) {
    for (uint32_t k = 0; k < kKeys; ++k) times[k] = int32_t(k * 2);
    for (size_t t = 0; t < kTracks; ++t)
      for (uint32_t k = 0; k < kKeys; ++k) lists[t * 4][k] = KeyValue(t, k);
  }

  void AddRemove() {
    times.insert(times.begin() + kKeys / 2, int32_t(kKeys) + 1);
    for (auto& list : lists) list.insert(list.begin() + kKeys / 2, CMRSKey());
    times.erase(times.begin() + kKeys / 2);
    for (auto& list : lists) list.erase(list.begin() + kKeys / 2);
  }
};

// Empty when the layer and the plain vectors hold the same key times and key values; otherwise
// what differs.
std::string Disagreement(const Document& document, const PlainLayer& plain) {
  const CAnimStack* stack = document.stack;
  if (stack->GetTimeArraySize() != plain.times.size())
    return "the layer and the plain vectors differ in key count";
  for (uint32_t k = 0; k < plain.times.size(); ++k)
    if (stack->Time(k) != plain.times[k]) return "key time " + std::to_string(k) + " differs";
  for (size_t t = 0; t < kTracks; ++t) {
    const CAnimTrackMRS* track = document.tracks[t];
    const std::vector<CMRSKey>& keys = plain.lists[t * 4];
    if (track->GetKeyCount() != keys.size()) return "track " + std::to_string(t) + " differs in key count";
    for (uint32_t k = 0; k < keys.size(); ++k)
      if (!CMRSKey::IsEqual(track->GetKeyMRS(k)->GetMRS(), keys[k]))
        return "key " + std::to_string(k) + " of track " + std::to_string(t) + " differs";
  }
  return {};
}

// Both sides after one insertion and removal, untimed: empty when they agree.
const std::string& CheckBothSides() {
  static const std::string disagreement = [] {
    Document document;
    PlainLayer plain;
    std::string found = Disagreement(document, plain);
    if (!found.empty()) return "before any edit: " + found;
    AddRemove(document);
    plain.AddRemove();
    found = Disagreement(document, plain);
    return found.empty() ? found : "after a key added and removed: " + found;
  }();
  return disagreement;
}

void BM_StackAddRemoveKeyInAction(benchmark::State& state) {
  if (!CheckBothSides().empty()) {
    state.SkipWithError(CheckBothSides().c_str());
    return;
  }
  // Made once for every run of the benchmark, and destroyed by main before the thread's storage is.
  if (!g_document) g_document = std::make_unique<Document>();
  for (auto _ : state) AddRemove(*g_document);
}
BENCHMARK(BM_StackAddRemoveKeyInAction)->Unit(benchmark::kMicrosecond);

void BM_PlainVectorsAddRemove(benchmark::State& state) {
  if (!CheckBothSides().empty()) {
    state.SkipWithError(CheckBothSides().c_str());
    return;
  }
  PlainLayer plain;
  for (auto _ : state) {
    plain.AddRemove();
    benchmark::DoNotOptimize(plain.lists.data());
  }
}
BENCHMARK(BM_PlainVectorsAddRemove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"key added and removed in an action", "BM_StackAddRemoveKeyInAction", "BM_PlainVectorsAddRemove"}});
  g_document.reset();
  CMRSKeyStaticsManager::Release();  // the key adapters
  return result;
}
