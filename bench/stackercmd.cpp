// The Stacker's timing commands on a layer of 300 tracks of 1,000 keys (one track per joint of a
// 300-joint character), every key two frames after the previous one, keys 10, 20, ... 1,000
// selected (100 keys).
//
// - Gap step: the gap of each selected key grows by one frame (every selected key moves one frame
//   further from the key before it), through the increase command's work on the layer, then the
//   undo step is closed; the next iteration narrows them back.
// - Gap sum: the selected gaps (sum 200 frames) are scaled to a sum of 300 frames, through the gap
//   sum command's work, then the undo step is closed; the next iteration scales them back to 200.
// - The same two edits on a plain vector of the 1,000 key times, without undo or notification.
// - The same two edits on plain vectors of the whole layer: the 1,000 key times, then every changed
//   time written into the keys of each of the 300 tracks (a time and the ten floats of a move,
//   turn and scale key each), as the command writes each changed time into every track.
// - The same two edits on plain vectors of the whole layer with their tangents: as above, and the
//   incoming and outgoing tangents (the smooth spline's, the rotation's from the logarithms of its
//   turns) recomputed for each key beside a gap that changed in each track, as the command
//   recomputes them. The other side leaves the tangents as they were.
// - Undo and redo of a gap step (Control+Z, then Control+Y), against the plain vectors of the whole
//   layer putting the times of before the step back into every track, then those of after it.
//
// All sides are checked to give the same times after one step and one sum before either is timed,
// and the plain tangents to agree with the command's (within rounding: their operations are those
// a developer would write, not ours).
// Frames are the displayed unit. The ratios printed at the end are those of the medians of the
// repetitions; the command side is also read against a 60 Hz frame (16.7 ms).
#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animeditors/StackerKeyTimes.h"
#include "animeditors/StackerTimingActions.h"
#include "bench/support/KeyedLayer.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <glm/ext/quaternion_exponential.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kTracks = 300;
constexpr uint32_t kKeys = 1000;
constexpr uint32_t kEvery = 10;  // every tenth key is selected

std::vector<uint8_t> Selection() {
  std::vector<uint8_t> bytes(kKeys, 0);
  for (uint32_t k = kEvery; k < kKeys; k += kEvery) bytes[k] = 1;
  bytes[kKeys - 1] = 1;  // the 100th
  return bytes;
}

std::vector<uint32_t> SelectedKeys() {
  std::vector<uint32_t> keys;
  const std::vector<uint8_t> bytes = Selection();
  for (uint32_t k = 0; k < kKeys; ++k)
    if (bytes[k]) keys.push_back(k);
  return keys;
}

// Key k of track t: moved to (t, k, 0), neither turned nor scaled.
CMRSKey KeyValue(size_t track, uint32_t key) {
  return CMRSKey(Vec3f(float(track), float(key), 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
}

struct Document : benchsupport::KeyedLayer {
  Document() : KeyedLayer(benchsupport::BuildKeyedLayer(kTracks, kKeys, KeyValue)) {
    CAnimStackSelection* selection = CAnimStackSelection::Create_();
    selection->SetParent(stack);
    selection->SetSelectionArray(Selection());
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
  }
  ~Document() { root->Destroy(); }

  void Step(int step) {
    CActionIncreaseKeyGap::StepSelectedGaps(stack, step);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("IncreaseKeyGap"), 0);
  }
  void Sum(int total) {
    CActionSetKeyGapSum::PublicExecute(stack, total);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("SetKeyGapSum"), 0);
  }
  void Undo() { CUndoRedoManager::Get()->Undo(root); }
  void Redo() { CUndoRedoManager::Get()->Redo(root); }
  std::vector<int32_t> Times() const {
    std::vector<int32_t> times;
    for (const CAnimStackKey& key : stack->GetTimeArray()) times.push_back(key.Time);
    return times;
  }
};

// One document per command benchmark, each alternating from its own state.
std::unique_ptr<Document> g_stepDocument;
std::unique_ptr<Document> g_sumDocument;
std::unique_ptr<Document> g_undoDocument;

struct PlainLayer {
  std::vector<int32_t> times;
  std::vector<uint8_t> selection = Selection();
  std::vector<uint32_t> keys = SelectedKeys();
  int32_t current = 0;

  PlainLayer() : times(kKeys) {
    for (uint32_t k = 0; k < kKeys; ++k) times[k] = int32_t(k * 2);
  }
  void Step(int step) { StackerKeyTimes::StepKeyGaps(times, keys, step, 1.f, current); }
  void Sum(int total) { StackerKeyTimes::SetKeyGapSum(times, &selection, total, current); }
};

// A plain key of a track: its time and its move, turn and scale.
struct PlainKey {
  int32_t time = 0;
  float values[10] = {};
};

// The layer as plain vectors: the key times and each track's keys. A step or a sum computes the
// new times as the single vector does, then writes every changed time into every track's key.
struct PlainTracks {
  PlainLayer layer;
  std::vector<std::vector<PlainKey>> tracks;

  PlainTracks() : tracks(kTracks, std::vector<PlainKey>(kKeys)) {
    for (size_t t = 0; t < kTracks; ++t)
      for (uint32_t k = 0; k < kKeys; ++k) {
        PlainKey& key = tracks[t][k];
        key.time = layer.times[k];
        key.values[0] = float(t);
        key.values[1] = float(k);
        key.values[6] = 1.f;
        key.values[7] = key.values[8] = key.values[9] = 1.f;
      }
  }
  void Step(int step) {
    const std::vector<int32_t> before = layer.times;
    layer.Step(step);
    Write(before);
  }
  void Sum(int total) {
    const std::vector<int32_t> before = layer.times;
    layer.Sum(total);
    Write(before);
  }
  // The times of before the last step or sum back in every track, then those of after it.
  void UndoRedo(const std::vector<int32_t>& before) {
    const std::vector<int32_t> after = layer.times;
    layer.times = before;
    Write(after);
    layer.times = after;
    Write(before);
  }
  void Write(const std::vector<int32_t>& before) {
    for (uint32_t k = 0; k < kKeys; ++k)
      if (layer.times[k] != before[k])
        for (std::vector<PlainKey>& keys : tracks) keys[k].time = layer.times[k];
  }
};

// A key's move, turn (x, y, z, w) and scale as ten floats.
void PlainValues(const CMRSKey& key, float values[10]) {
  const float read[10] = {key.translationX, key.translationY, key.translationZ, key.rotation.x,
                          key.rotation.y,   key.rotation.z,   key.rotation.w,   key.scaleX,
                          key.scaleY,       key.scaleZ};
  std::copy(read, read + 10, values);
}

// A plain key of a track with its tangents: its time, its move, turn (x, y, z, w) and scale, and the
// incoming and outgoing tangents of each.
struct PlainTangentKey {
  int32_t time = 0;
  float values[10] = {};
  float in[10] = {};
  float out[10] = {};
};

// The layer as plain vectors of keys with their tangents. A step or a sum computes the new times as
// the single vector does, writes every changed time into every track's key, and recomputes the
// tangents of the keys beside a gap that changed.
struct PlainTangentTracks {
  PlainLayer layer;
  std::vector<std::vector<PlainTangentKey>> tracks;

  PlainTangentTracks() : tracks(kTracks, std::vector<PlainTangentKey>(kKeys)) {
    for (size_t t = 0; t < kTracks; ++t) {
      std::vector<PlainTangentKey>& keys = tracks[t];
      for (uint32_t k = 0; k < kKeys; ++k) {
        PlainTangentKey& key = keys[k];
        key.time = layer.times[k];
        PlainValues(KeyValue(t, k), key.values);
      }
      for (uint32_t k = 0; k < kKeys; ++k) Tangents(keys, k);
    }
  }
  void Step(int step) {
    const std::vector<int32_t> before = layer.times;
    layer.Step(step);
    Write(before);
  }
  void Sum(int total) {
    const std::vector<int32_t> before = layer.times;
    layer.Sum(total);
    Write(before);
  }
  // The keys whose tangents the change from `before` to the layer's times changes: the two keys
  // beside each gap that changed.
  std::vector<uint32_t> KeysBesideChangedGaps(const std::vector<int32_t>& before) const {
    std::vector<uint32_t> keys;
    for (uint32_t k = 1; k < kKeys; ++k)
      if (layer.times[k] - layer.times[k - 1] != before[k] - before[k - 1]) {
        if (keys.empty() || keys.back() != k - 1) keys.push_back(k - 1);
        keys.push_back(k);
      }
    return keys;
  }
  void Write(const std::vector<int32_t>& before) {
    std::vector<uint32_t> moved;
    for (uint32_t k = 0; k < kKeys; ++k)
      if (layer.times[k] != before[k]) moved.push_back(k);
    const std::vector<uint32_t> recompute = KeysBesideChangedGaps(before);
    for (std::vector<PlainTangentKey>& keys : tracks) {
      for (uint32_t k : moved) keys[k].time = layer.times[k];
      for (uint32_t k : recompute) Tangents(keys, k);
    }
  }
  // The smooth spline's tangents of key k between its neighbours (the first and the last key
  // their own neighbour outside the track).
  static void Tangents(std::vector<PlainTangentKey>& keys, uint32_t k) {
    const PlainTangentKey& p = keys[k > 0 ? k - 1 : k];
    PlainTangentKey& c = keys[k];
    const PlainTangentKey& x = keys[k + 1 < keys.size() ? k + 1 : k];
    const float span = float(x.time - p.time);
    const float in = span != 0.f ? float(c.time - p.time) / span : 0.f;
    const float out = span != 0.f ? float(x.time - c.time) / span : 0.f;
    for (int v : {0, 1, 2, 7, 8, 9}) {
      const float d = (c.values[v] - p.values[v]) + (x.values[v] - c.values[v]);
      c.in[v] = in * d;
      c.out[v] = out * d;
    }
    const glm::quat q0(p.values[6], p.values[3], p.values[4], p.values[5]);
    glm::quat q1(c.values[6], c.values[3], c.values[4], c.values[5]);
    glm::quat q2(x.values[6], x.values[3], x.values[4], x.values[5]);
    if (glm::dot(q0, q1) < 0.f) q1 = -q1;
    if (glm::dot(q1, q2) < 0.f) q2 = -q2;
    const glm::quat d01 = glm::log(glm::conjugate(q0) * q1);
    const glm::quat d12 = glm::log(glm::conjugate(q1) * q2);
    const float d[4] = {d01.x + d12.x, d01.y + d12.y, d01.z + d12.z, d01.w + d12.w};
    for (int i = 0; i < 4; ++i) {
      c.in[3 + i] = in * d[i];
      c.out[3 + i] = out * d[i];
    }
  }
};

// Whether the plain tangents of keys 1 to n - 3 of tracks 0, 150 and 299 are within rounding of
// the document's.
bool SameTangents(const Document& document, const PlainTangentTracks& plain) {
  auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.f, std::fabs(b)); };
  for (size_t t : {size_t(0), kTracks / 2, kTracks - 1})
    for (uint32_t k = 1; k + 2 < kKeys; ++k) {
      const PlainTangentKey& key = plain.tracks[t][k];
      for (const bool in : {true, false}) {
        const CKeyMRS* stored = in ? document.tracks[t]->GetTInKey(k) : document.tracks[t]->GetTOutKey(k);
        if (!stored) return false;
        float values[10];
        PlainValues(stored->GetMRS(), values);
        const float* tangents = in ? key.in : key.out;
        for (int i = 0; i < 10; ++i)
          if (!near(tangents[i], values[i])) return false;
      }
    }
  return true;
}

// Both sides after one step and after one sum, untimed: empty when they agree.
const std::string& CheckBothSides() {
  static const std::string disagreement = [] {
    Document document;
    PlainLayer plain;
    if (SelectedKeys().size() != 100) return std::string("the selection does not hold 100 keys");
    PlainTracks tracks;
    PlainTangentTracks tangents;
    if (!SameTangents(document, tangents)) return std::string("the plain tangents differ before any step");
    document.Step(1);
    plain.Step(1);
    tracks.Step(1);
    tangents.Step(1);
    if (tangents.layer.times != plain.times || tangents.tracks.back().back().time != plain.times.back())
      return std::string("the plain tangent tracks differ after a gap step");
    if (!SameTangents(document, tangents)) return std::string("the plain tangents differ after a gap step");
    if (document.Times() != plain.times) return std::string("the times differ after a gap step");
    if (tracks.layer.times != plain.times || tracks.tracks.back().back().time != plain.times.back())
      return std::string("the plain tracks differ after a gap step");
    if (document.Times().back() != 2 * int32_t(kKeys - 1) + 100) return std::string("the step moved no key");
    document.Sum(400);
    plain.Sum(400);
    tracks.Sum(400);
    tangents.Sum(400);
    if (!SameTangents(document, tangents)) return std::string("the plain tangents differ after a gap sum");
    if (document.Times() != plain.times) return std::string("the times differ after a gap sum");
    if (tracks.layer.times != plain.times || tracks.tracks.front().back().time != plain.times.back())
      return std::string("the plain tracks differ after a gap sum");
    const std::vector<int32_t> summed = plain.times;
    document.Undo();
    tracks.layer.times = document.Times();
    tracks.Sum(400);
    if (tracks.layer.times != summed) return std::string("the undone gap sum does not give the times back");
    document.Redo();
    if (document.Times() != summed) return std::string("the redone gap sum differs");
    return std::string();
  }();
  return disagreement;
}

// Each iteration undoes the previous one's change (gaps of 2 and 3 frames in turn), so that every
// iteration, in every repetition, changes the same number of keys.
template <class Side>
void Alternate(benchmark::State& state, Side& side, bool sum, bool& forth) {
  for (auto _ : state) {
    if (sum)
      side.Sum(forth ? 300 : 200);
    else
      side.Step(forth ? 1 : -1);
    forth = !forth;
  }
}

void BM_StackerGapStepCommand(benchmark::State& state) {
  if (!CheckBothSides().empty()) {
    state.SkipWithError(CheckBothSides().c_str());
    return;
  }
  // Made once for every run of the benchmark, and destroyed by main before the thread's storage is.
  if (!g_stepDocument) g_stepDocument = std::make_unique<Document>();
  static bool forth = true;
  Alternate(state, *g_stepDocument, false, forth);
}
BENCHMARK(BM_StackerGapStepCommand)->Unit(benchmark::kMillisecond);

void BM_StackerGapSumCommand(benchmark::State& state) {
  if (!CheckBothSides().empty()) {
    state.SkipWithError(CheckBothSides().c_str());
    return;
  }
  if (!g_sumDocument) g_sumDocument = std::make_unique<Document>();
  static bool forth = true;
  Alternate(state, *g_sumDocument, true, forth);
}
BENCHMARK(BM_StackerGapSumCommand)->Unit(benchmark::kMillisecond);

// Undo and redo of a gap step each iteration.
void BM_StackerGapStepUndoRedo(benchmark::State& state) {
  if (!CheckBothSides().empty()) {
    state.SkipWithError(CheckBothSides().c_str());
    return;
  }
  if (!g_undoDocument) {
    g_undoDocument = std::make_unique<Document>();
    g_undoDocument->Step(1);
  }
  const std::vector<int32_t> after = g_undoDocument->Times();
  for (auto _ : state) {
    g_undoDocument->Undo();
    g_undoDocument->Redo();
  }
  if (g_undoDocument->Times() != after) state.SkipWithError("undo and redo did not give the step back");
}
BENCHMARK(BM_StackerGapStepUndoRedo)->Unit(benchmark::kMillisecond);

void BM_PlainTracksGapStepUndoRedo(benchmark::State& state) {
  static PlainTracks plain;
  static const std::vector<int32_t> before = [] {
    const std::vector<int32_t> times = plain.layer.times;
    plain.Step(1);
    return times;
  }();
  for (auto _ : state) plain.UndoRedo(before);
  benchmark::DoNotOptimize(plain.tracks.data());
}
BENCHMARK(BM_PlainTracksGapStepUndoRedo)->Unit(benchmark::kMillisecond);

// A plain side's gap step (or sum) alternated forth and back; each instantiation keeps its own side.
template <class Plain, bool kSum>
void BM_PlainAlternating(benchmark::State& state) {
  static Plain plain;
  static bool forth = true;
  Alternate(state, plain, kSum, forth);
  benchmark::DoNotOptimize(&plain);
}

const bool g_plainRegistered = [] {
  for (auto* registered : {
           benchmark::RegisterBenchmark("BM_PlainVectorGapStep", BM_PlainAlternating<PlainLayer, false>),
           benchmark::RegisterBenchmark("BM_PlainVectorGapSum", BM_PlainAlternating<PlainLayer, true>),
           benchmark::RegisterBenchmark("BM_PlainTracksGapStep", BM_PlainAlternating<PlainTracks, false>),
           benchmark::RegisterBenchmark("BM_PlainTangentTracksGapStep",
                                        BM_PlainAlternating<PlainTangentTracks, false>),
           benchmark::RegisterBenchmark("BM_PlainTangentTracksGapSum",
                                        BM_PlainAlternating<PlainTangentTracks, true>),
           benchmark::RegisterBenchmark("BM_PlainTracksGapSum", BM_PlainAlternating<PlainTracks, true>)})
    registered->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  const int result = benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"100 of 1,000 keys moved one frame", "BM_StackerGapStepCommand", "BM_PlainVectorGapStep"},
       {"gap sum of 100 keys", "BM_StackerGapSumCommand", "BM_PlainVectorGapSum"},
       {"100 of 1,000 keys moved one frame, against every track as plain vectors", "BM_StackerGapStepCommand",
        "BM_PlainTracksGapStep"},
       {"gap sum of 100 keys, against every track as plain vectors", "BM_StackerGapSumCommand",
        "BM_PlainTracksGapSum"},
       {"100 of 1,000 keys moved one frame, against every track as plain vectors with their tangents",
        "BM_StackerGapStepCommand", "BM_PlainTangentTracksGapStep"},
       {"gap sum of 100 keys, against every track as plain vectors with their tangents",
        "BM_StackerGapSumCommand", "BM_PlainTangentTracksGapSum"},
       {"undo and redo of a gap step, against every track as plain vectors", "BM_StackerGapStepUndoRedo",
        "BM_PlainTracksGapStepUndoRedo"}});
  g_stepDocument.reset();
  g_undoDocument.reset();
  g_sumDocument.reset();
  CMRSKeyStaticsManager::Release();  // the key adapters
  return result;
}
