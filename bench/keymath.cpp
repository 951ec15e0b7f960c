// Move-rotate-scale key maths against the same operations written directly with glm, per key.
//
// Each iteration runs one operation over 1,024 seeded keys; items per second are keys per second.
// The glm side is what one would write without the key's channel structure, doing the same work for
// the same result:
// - Compose: the key's matrix; glm: mat4_cast of the rotation, its basis columns scaled, the
//   translation as the last column.
// - Decompose: the key of a matrix; glm: column lengths, determinant sign, quat_cast of the
//   normalised basis, checked for unit length (a sheared or mirrored basis is rebuilt).
// - ComputeValue: a key applied after another over all channels; glm: t1 + t2, q1 · q2, s1 · s2.
// - MixMatrix (blend and additive): a layer's value mixed over a base on all channels, as the layer
//   mixing does; glm: the blend (mix of the vectors, normalised blend of the rotations on the near
//   hemisphere) or the additive mix (translation plus weighted translation, rotation times the
//   power of the normalised rotation by angle and axis, scale times scale to the power) inline.
// Before timing, both sides run over every key and must agree (to 1e-5, relative above 1; q and -q
// are one rotation); a pair that disagrees stops with an error. At the end the program prints, for
// each operation, the ratio of the medians of the repetitions.
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <glm/gtc/quaternion.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kKeys = 1024;
constexpr float kWeight = 0.4f;

struct Data {
  std::vector<CMRSKey> a, b;
  std::vector<Mat4f> matrices;
};

const Data& Keys() {
  static const Data data = [] {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    std::mt19937 engine(42);
    std::uniform_real_distribution<float> unit(-1.f, 1.f), scale(0.5f, 2.f);
    Data d;
    for (int i = 0; i < 2 * kKeys; ++i) {
      const Quatf q = glm::normalize(Quatf(unit(engine), unit(engine), unit(engine), unit(engine)));
      const CMRSKey key(Vec3f(unit(engine), unit(engine), unit(engine)) * 50.f, q,
                        Vec3f(scale(engine), scale(engine), scale(engine)));
      (i < kKeys ? d.a : d.b).push_back(key);
    }
    for (const CMRSKey& key : d.a) d.matrices.push_back(key.Compose());
    return d;
  }();
  return data;
}

// One operation on key i: a key result in `out` or a matrix result in `m`.
using Operation = void (*)(const Data& d, int i, CMRSKey& out, Mat4f& m);

struct Outputs {
  std::vector<CMRSKey> keys = std::vector<CMRSKey>(kKeys);
  std::vector<Mat4f> matrices = std::vector<Mat4f>(kKeys, Mat4f(1.f));
};

// The operation is a template argument, so that each side's loop compiles it in place. The loop is
// never inlined into its caller: the compiler would otherwise inline one side's loop and not the
// other's, and the two would be timed as differently compiled code.
template <Operation operation>
__attribute__((noinline)) void RunOver(const Data& d, Outputs& outputs) {
  for (int i = 0; i < kKeys; ++i) operation(d, i, outputs.keys[i], outputs.matrices[i]);
}

bool Close(float a, float b) {
  return std::fabs(a - b) <= 1e-5f * std::max(1.f, std::fabs(a));
}

bool Close(const Quatf& a, const Quatf& b) {
  const bool same = Close(a.x, b.x) && Close(a.y, b.y) && Close(a.z, b.z) && Close(a.w, b.w);
  return same || (Close(a.x, -b.x) && Close(a.y, -b.y) && Close(a.z, -b.z) && Close(a.w, -b.w));
}

// Both sides over every key, once: empty when they agree, otherwise the first difference.
template <Operation key, Operation glm>
const std::string& Disagreement() {
  static const std::string disagreement = []() -> std::string {
    const Data& d = Keys();
    Outputs ours, theirs;
    RunOver<key>(d, ours);
    RunOver<glm>(d, theirs);
    for (int i = 0; i < kKeys; ++i) {
      const CMRSKey& k = ours.keys[i];
      const CMRSKey& g = theirs.keys[i];
      bool same = Close(k.rotation, g.rotation);
      for (int c = 0; c < 3; ++c)
        same = same && Close(k.GetTranslation()[c], g.GetTranslation()[c]) &&
               Close(k.GetScale()[c], g.GetScale()[c]);
      for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
          same = same && Close(ours.matrices[i][col][row], theirs.matrices[i][col][row]);
      if (!same) {
        std::ostringstream text;
        text << "the key maths and glm disagree on key " << i;
        return text.str();
      }
    }
    return {};
  }();
  return disagreement;
}

template <Operation operation, Operation key, Operation glm>
void Run(benchmark::State& state) {
  const std::string& disagreement = Disagreement<key, glm>();
  if (!disagreement.empty()) {
    state.SkipWithError(disagreement.c_str());
    return;
  }
  const Data& d = Keys();
  Outputs outputs;
  for (auto _ : state) {
    RunOver<operation>(d, outputs);
    benchmark::DoNotOptimize(outputs.keys.data());
    benchmark::DoNotOptimize(outputs.matrices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

// The operations, ours then glm's.

void ComposeKey(const Data& d, int i, CMRSKey&, Mat4f& m) {
  m = d.a[i].Compose();
}
void ComposeGlm(const Data& d, int i, CMRSKey&, Mat4f& m) {
  const CMRSKey& k = d.a[i];
  m = glm::mat4_cast(k.rotation);
  m[0] *= k.scaleX;
  m[1] *= k.scaleY;
  m[2] *= k.scaleZ;
  m[3] = Vec4f(k.translationX, k.translationY, k.translationZ, 1.f);
}

void DecomposeKey(const Data& d, int i, CMRSKey& out, Mat4f&) {
  out = CMRSKey::Decompose(d.matrices[i]);
}
void DecomposeGlm(const Data& d, int i, CMRSKey& out, Mat4f&) {
  const Mat4f& m = d.matrices[i];
  const Vec3f lengths(glm::length(m[0]), glm::length(m[1]), glm::length(m[2]));
  const Vec3f s = glm::determinant(m) < 0.f ? -lengths : lengths;
  const Vec3f x = Vec3f(m[0]) / lengths.x;
  const Vec3f y = Vec3f(m[1]) / lengths.y;
  Quatf q = glm::quat_cast(glm::mat3(x, y, Vec3f(m[2]) / lengths.z));
  // A sheared or mirrored basis gives no unit quaternion: rebuilt around X (not taken here).
  if (std::fabs(glm::length(q) - 1.f) >= 1e-5f) {
    const Vec3f z = glm::normalize(glm::cross(x, y));
    q = glm::quat_cast(glm::mat3(x, glm::normalize(glm::cross(z, x)), z));
  }
  out.rotation = q;
  out.translationX = m[3].x;
  out.translationY = m[3].y;
  out.translationZ = m[3].z;
  out.scaleX = s.x;
  out.scaleY = s.y;
  out.scaleZ = s.z;
}

void ComputeValueKey(const Data& d, int i, CMRSKey& out, Mat4f&) {
  out = d.a[i].ComputeValue(d.b[i], TrackTypeMRS::AllTracksMRS);
}
void ComputeValueGlm(const Data& d, int i, CMRSKey& out, Mat4f&) {
  const CMRSKey& own = d.a[i];
  const CMRSKey& key = d.b[i];
  out.translationX = key.translationX + own.translationX;
  out.translationY = key.translationY + own.translationY;
  out.translationZ = key.translationZ + own.translationZ;
  out.rotation = key.rotation * own.rotation;
  out.scaleX = key.scaleX * own.scaleX;
  out.scaleY = key.scaleY * own.scaleY;
  out.scaleZ = key.scaleZ * own.scaleZ;
}

void MixKey(const Data& d, int i, CMRSKey& out, Mat4f&) {
  CMRSKey::MixMatrix(out, d.a[i], d.b[i], kWeight, 0, TrackTypeMRS::AllTracksMRS);
}
void MixGlm(const Data& d, int i, CMRSKey& out, Mat4f&) {
  const CMRSKey& a = d.a[i];
  const CMRSKey& b = d.b[i];
  out.SetTranslation(glm::mix(a.GetTranslation(), b.GetTranslation(), kWeight));
  const float sign = glm::dot(a.rotation, b.rotation) > 0.f ? 1.f : -1.f;
  out.rotation = glm::normalize(a.rotation * (1.f - kWeight) + b.rotation * (sign * kWeight));
  out.SetScale(glm::mix(a.GetScale(), b.GetScale(), kWeight));
}

void MixAdditiveKey(const Data& d, int i, CMRSKey& out, Mat4f&) {
  CMRSKey::MixMatrix(out, d.a[i], d.b[i], kWeight, 1, TrackTypeMRS::AllTracksMRS);
}
void MixAdditiveGlm(const Data& d, int i, CMRSKey& out, Mat4f&) {
  const CMRSKey& a = d.a[i];
  const CMRSKey& b = d.b[i];
  out.SetTranslation(a.GetTranslation() + kWeight * b.GetTranslation());
  // The layer's rotation need not have unit length: normalised, on the hemisphere of w ≥ 0.
  const Quatf q = glm::normalize(b.rotation.w < 0.f ? -b.rotation : b.rotation);
  out.rotation = a.rotation * glm::angleAxis(kWeight * glm::angle(q), glm::axis(q));
  out.SetScale(a.GetScale() * glm::pow(b.GetScale(), Vec3f(kWeight)));
}

#define KEYMATH_PAIR(Name)                       \
  void Name##_Key(benchmark::State& state) {     \
    Run<Name##Key, Name##Key, Name##Glm>(state); \
  }                                              \
  void Name##_Glm(benchmark::State& state) {     \
    Run<Name##Glm, Name##Key, Name##Glm>(state); \
  }                                              \
  BENCHMARK(Name##_Key);                         \
  BENCHMARK(Name##_Glm)

KEYMATH_PAIR(Compose);
KEYMATH_PAIR(Decompose);
KEYMATH_PAIR(ComputeValue);
KEYMATH_PAIR(Mix);
KEYMATH_PAIR(MixAdditive);

}  // namespace

int main(int argc, char** argv) {
  const int result =
      benchsupport::RunWithMedianRatios(argc, argv,
                                        {{"compose", "Compose_Key", "Compose_Glm"},
                                         {"decompose", "Decompose_Key", "Decompose_Glm"},
                                         {"value", "ComputeValue_Key", "ComputeValue_Glm"},
                                         {"mix", "Mix_Key", "Mix_Glm"},
                                         {"additive mix", "MixAdditive_Key", "MixAdditive_Glm"}});
  CMRSKeyStaticsManager::Release();  // the key adapters
  return result;
}
