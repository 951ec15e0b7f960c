// The field of view of an animated camera read at every frame of a layer, as playback and the
// views read it: a layer of 60 keys over 1,800 frames.
//
// - Cached: the camera track's per-frame FOV cache, built once and read frame by frame.
// - Per read: the same FOV evaluated from the keys at each read (the track's keys and tangents
//   read, the segment found, the Hermite curve evaluated), as a track without a cache would do.
// - Curve per read: only the segment search and the Hermite curve, from inputs read once.
//
// The sides are checked to agree on every frame before any is timed. The "ratio" counter of each
// per-read benchmark is its time per read over the cached one's, both measured over every frame of
// the layer in the same run; the goal is a cache at least 10 times faster.
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "cameras/AnimTrackCamera.h"
#include "cameras/CameraFOVCurve.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr uint32_t kKeys = 60;
constexpr int32_t kGap = 30;
// The frames of the layer: from the first key to the last (the closing entry ends the last interval).
constexpr int kFrames = int(kKeys - 1) * kGap + 1;

struct Document {
  CFileObject* root = nullptr;
  CAnimStack* stack = nullptr;
  CAnimTrackCamera* track = nullptr;
  // The curve's inputs, read once (CurveInputs).
  FOVCurveInputs curve;

  Document() {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    root = CFileObject::Create_();
    CScene* scene = CScene::Create_();
    scene->SetParent(root);
    CCharacter* character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Crew")));
    character->SetParent(scene);
    CCameraAnimated* camera = CCameraAnimated::Create_();
    camera->SetName(CAtom(QStringLiteral("Shot")));
    camera->SetParent(character);
    CAnimation* animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Take")));
    animation->SetParent(character->GetAnimDummy());
    int index = 0;
    CAnimStack::CreateMRSStack(stack, index, animation);
    camera->CreateTrack(stack);
    stack->TimeArrayResize(kKeys + 1);
    for (uint32_t i = 0; i <= kKeys; ++i) stack->TimeArraySetKeyTime(i, int32_t(i) * kGap);
    stack->CleanTrackList();
    track = static_cast<CAnimTrackCamera*>(camera->GetTrack(stack));
    for (uint32_t k = 0; k < kKeys; ++k) track->SetFOVValue(15, k, 30.f + 25.f * std::sin(0.7f * float(k)));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  }
  ~Document() {
    root->Destroy();
    CMRSKeyStaticsManager::Release();
  }
};

// The curve's inputs as the track holds them, its tangents up to date.
const FOVCurveInputs& CurveInputs(Document& document) {
  if (document.curve.times.empty()) {
    FOVCurveInputs& read = document.curve;
    read.times.resize(kKeys + 1);
    for (uint32_t i = 0; i <= kKeys; ++i) read.times[i] = document.stack->Time(i);
    read.values.resize(kKeys + 1, 30.f);
    for (uint32_t k = 0; k < kKeys; ++k) read.values[k] = document.track->GetKeyFOV(k);
    read.modes.assign(kKeys + 1, 0x133u);
    fovcurve::ComputeSideTangents(read, true);
    fovcurve::ComputeSideTangents(read, false);
  }
  return document.curve;
}

enum class Side { Cached, PerRead, CurvePerRead };

float Read(Document& document, Side side, int frame) {
  switch (side) {
    case Side::Cached:
      return document.track->GetInterpolFOV(frame);
    case Side::PerRead:
      return document.track->EvaluateFOV(frame);
    case Side::CurvePerRead:
      return fovcurve::EvaluateEntry(CurveInputs(document), frame);
  }
  return 0.f;
}

// Whether every side gives the same FOV on every frame.
bool SidesAgree(Document& document) {
  for (int frame = 0; frame < kFrames; ++frame) {
    const float cached = Read(document, Side::Cached, frame);
    if (std::fabs(cached - Read(document, Side::PerRead, frame)) > 1e-5f ||
        std::fabs(cached - Read(document, Side::CurvePerRead, frame)) > 1e-5f)
      return false;
  }
  return true;
}

// The best of five passes over every frame of the layer, reading as the benchmarks read.
double SecondsPerRead(Document& document, Side side) {
  double best = 0.0;
  for (int pass = 0; pass < 5; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) benchmark::DoNotOptimize(Read(document, side, frame));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (pass == 0 || seconds < best) best = seconds;
  }
  return best / kFrames;
}

void ReadFrames(benchmark::State& state, Side side) {
  // A document per benchmark, destroyed before the program's statics.
  Document document;
  if (!SidesAgree(document)) {
    state.SkipWithError("the cache and the per-read evaluations disagree");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Read(document, side, frame));
    frame = frame + 1 == kFrames ? 0 : frame + 1;
  }
  if (side == Side::Cached) return;
  const double perRead = SecondsPerRead(document, side);
  const double cached = SecondsPerRead(document, Side::Cached);
  state.counters["ratio"] = cached > 0 ? perRead / cached : 0.0;
}

void BM_CachedFOVRead(benchmark::State& state) {
  ReadFrames(state, Side::Cached);
}
BENCHMARK(BM_CachedFOVRead);

void BM_FOVEvaluatedPerRead(benchmark::State& state) {
  ReadFrames(state, Side::PerRead);
}
BENCHMARK(BM_FOVEvaluatedPerRead);

void BM_FOVCurvePerRead(benchmark::State& state) {
  ReadFrames(state, Side::CurvePerRead);
}
BENCHMARK(BM_FOVCurvePerRead);

}  // namespace
