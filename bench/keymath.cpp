// Move-rotate-scale key maths against the same operations written with glm directly, per key.
//
// Each iteration runs one operation over 1,024 seeded keys; items per second are keys per second.
// - Compose: the key's matrix; direct: translate × mat4_cast × scale.
// - Decompose: the key of a matrix; direct: column lengths, determinant sign, quat_cast of the
//   normalised basis.
// - ComputeValue: a key applied after another over all channels (seven adapter calls, then seven
//   more); direct: t1 + t2, q1 · q2, s1 · s2.
// - MixMatrix (blend and additive): a layer mixed over a base through the seven adapters; direct: the
//   same formulas inline.
#include "animation/KeyAdapterBase.h"
#include "animation/MRSKey.h"
#include "objectmodel/DataObjectContentRegManager.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kKeys = 1024;

struct Data {
  std::vector<CMRSKey> a, b;
  std::vector<Mat4f> matrices;
  std::vector<CMRSKey> out;
  std::vector<Mat4f> outMatrices;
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
    d.out.resize(kKeys);
    d.outMatrices.resize(kKeys);
    return d;
  }();
  return data;
}

template <class F>
void Run(benchmark::State& state, F operation) {
  const Data& d = Keys();
  std::vector<CMRSKey> out(kKeys);
  std::vector<Mat4f> matrices(kKeys);
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i) operation(d, i, out[i], matrices[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(matrices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void Compose_Key(benchmark::State& state) {
  Run(state, [](const Data& d, int i, CMRSKey&, Mat4f& m) { m = d.a[i].Compose(); });
}
void Compose_Glm(benchmark::State& state) {
  Run(state, [](const Data& d, int i, CMRSKey&, Mat4f& m) {
    const CMRSKey& k = d.a[i];
    m = glm::scale(glm::translate(Mat4f(1.f), Vec3f(k.translationX, k.translationY, k.translationZ)) *
                       glm::mat4_cast(k.rotation),
                   Vec3f(k.scaleX, k.scaleY, k.scaleZ));
  });
}

void Decompose_Key(benchmark::State& state) {
  Run(state, [](const Data& d, int i, CMRSKey& out, Mat4f&) { out = CMRSKey::Decompose(d.matrices[i]); });
}
void Decompose_Glm(benchmark::State& state) {
  Run(state, [](const Data& d, int i, CMRSKey& out, Mat4f&) {
    const Mat4f& m = d.matrices[i];
    Vec3f s(glm::length(m[0]), glm::length(m[1]), glm::length(m[2]));
    if (glm::determinant(m) < 0.f) s = -s;
    const glm::mat3 basis(Vec3f(m[0]) / std::fabs(s.x), Vec3f(m[1]) / std::fabs(s.y),
                          Vec3f(m[2]) / std::fabs(s.z));
    out.rotation = glm::quat_cast(basis);
    out.translationX = m[3].x;
    out.translationY = m[3].y;
    out.translationZ = m[3].z;
    out.scaleX = s.x;
    out.scaleY = s.y;
    out.scaleZ = s.z;
  });
}

void ComputeValue_Key(benchmark::State& state) {
  Run(state, [](const Data& d, int i, CMRSKey& out, Mat4f&) {
    out = d.a[i].ComputeValue(d.b[i], TrackTypeMRS::AllTracksMRS);
  });
}
void ComputeValue_Glm(benchmark::State& state) {
  Run(state, [](const Data& d, int i, CMRSKey& out, Mat4f&) {
    const CMRSKey& own = d.a[i];
    const CMRSKey& key = d.b[i];
    out.translationX = key.translationX + own.translationX;
    out.translationY = key.translationY + own.translationY;
    out.translationZ = key.translationZ + own.translationZ;
    out.rotation = key.rotation * own.rotation;
    out.scaleX = key.scaleX * own.scaleX;
    out.scaleY = key.scaleY * own.scaleY;
    out.scaleZ = key.scaleZ * own.scaleZ;
  });
}

void MixMatrix(benchmark::State& state, unsigned additive) {
  Run(state, [additive](const Data& d, int i, CMRSKey& out, Mat4f&) {
    for (CKeyAdapterBase* adapter : CMRSKey::AdaptersList)
      adapter->MixMatrix(out, d.a[i], d.b[i], 0.4f, additive);
  });
}
void MixMatrix_Key(benchmark::State& state) {
  MixMatrix(state, 0);
}
void MixMatrixAdditive_Key(benchmark::State& state) {
  MixMatrix(state, 1);
}

void MixMatrix_Glm(benchmark::State& state) {
  Run(state, [](const Data& d, int i, CMRSKey& out, Mat4f&) {
    const CMRSKey& a = d.a[i];
    const CMRSKey& b = d.b[i];
    const float w = 0.4f;
    out.SetTranslation(glm::mix(a.GetTranslation(), b.GetTranslation(), w));
    const float sign = glm::dot(a.rotation, b.rotation) > 0.f ? 1.f : -1.f;
    out.rotation = glm::normalize(a.rotation * (1.f - w) + b.rotation * (sign * w));
    out.SetScale(glm::mix(a.GetScale(), b.GetScale(), w));
  });
}
void MixMatrixAdditive_Glm(benchmark::State& state) {
  Run(state, [](const Data& d, int i, CMRSKey& out, Mat4f&) {
    const CMRSKey& a = d.a[i];
    const CMRSKey& b = d.b[i];
    const float w = 0.4f;
    out.SetTranslation(a.GetTranslation() + w * b.GetTranslation());
    const Quatf q = b.rotation.w < 0.f ? -b.rotation : b.rotation;
    out.rotation = a.rotation * glm::angleAxis(w * glm::angle(q), glm::axis(q));
    out.SetScale(a.GetScale() * glm::pow(b.GetScale(), Vec3f(w)));
  });
}

}  // namespace

BENCHMARK(Compose_Key);
BENCHMARK(Compose_Glm);
BENCHMARK(Decompose_Key);
BENCHMARK(Decompose_Glm);
BENCHMARK(ComputeValue_Key);
BENCHMARK(ComputeValue_Glm);
BENCHMARK(MixMatrix_Key);
BENCHMARK(MixMatrix_Glm);
BENCHMARK(MixMatrixAdditive_Key);
BENCHMARK(MixMatrixAdditive_Glm);
