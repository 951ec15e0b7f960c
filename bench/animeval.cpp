// Animation evaluation.
//
// BuildFrameList: the tangents of a move/rotate/scale track are recomputed and its per-frame values
// built, for a track of 1,000 and of 10,000 keys three frames apart with mixed tangent types on every
// channel (rotations included). The time per key count shows whether the work grows linearly with
// the track: 10,000 keys should take at most 11 times as long as 1,000. "ns_per_frame" is the time
// of one built frame.
#include "animation/AnimStackKey.h"
#include "animation/MRSTrackEvaluation.h"
#include "animation/TangentInfo.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <glm/ext/quaternion_geometric.hpp>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kGap = 3;

MRSTrackData MakeTrack(int keys) {
  CDataObjectContentRegManager::FinalizeAll();
  CMRSKey::BuildAdaptersList();
  std::mt19937 engine(7);
  std::uniform_real_distribution<float> unit(-1.f, 1.f), scale(0.5f, 2.f);
  std::uniform_int_distribution<uint32_t> inType(0, 3), outType(0, 5);
  MRSTrackData data;
  for (int k = 0; k <= keys; ++k) {
    CAnimStackKey time;
    time.Time = k * kGap;
    data.times.push_back(time);
    const Quatf q = glm::normalize(Quatf(unit(engine), unit(engine), unit(engine), unit(engine)));
    data.values.emplace_back(Vec3f(unit(engine), unit(engine), unit(engine)) * 20.f, q,
                             Vec3f(scale(engine), scale(engine), scale(engine)));
    for (int c = 0; c < 9; ++c) {
      const uint32_t out = outType(engine);
      data.modes.push_back(inType(engine) | ((out == CTangentInfo::AutoIK ? 0u : out) << 4));
    }
  }
  return data;
}

void BM_BuildFrameList(benchmark::State& state) {
  MRSTrackData data = MakeTrack(static_cast<int>(state.range(0)));
  const int frames = MRSFrameCount(data.times, data.loop);
  for (auto _ : state) {
    ComputeMRSTangents(data, nullptr);
    auto list = BuildMRSFrameList(frames, data, nullptr);
    benchmark::DoNotOptimize(list->values.data());
  }
  state.counters["frames"] = frames;
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildFrameList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
