// Animation evaluation.
//
// CacheFill: a character of 300 joints in ten chains of 30 (so chains up to 30 deep), animated
// in five layers (keys every 10 frames, mixed at various opacities), has its cache of mixed global
// transforms filled for all 1,000 frames of the animation. "s_per_frame" is one frame of all 300
// controllers in seconds with an SI prefix (500u is 0.5 ms), to hold against the 16.7 ms of a
// frame at 60 Hz. With argument 0 the track frame lists are built before measuring and kept, as
// they are while playing; with 1 every fill rebuilds them as well. NaiveGlm evaluates the same joints with
// plain glm code on the same keys, each controller alone: up its parents, mixing the five layers at every
// level (linear keys, cheaper than the document's curves). Goal: the cache at least 2 times faster.
//
// BuildFrameList: the tangents of a move/rotate/scale track are recomputed and its per-frame values
// built, for a track of 1,000 and of 10,000 keys three frames apart with mixed tangent types on every
// channel (rotations included). The time per key count shows whether the work grows linearly with
// the track: 10,000 keys should take at most 11 times as long as 1,000. "ns_per_frame" is the time
// of one built frame.
#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/AnimStackKey.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/MRSTrackEvaluation.h"
#include "animation/TangentInfo.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <glm/ext/quaternion_geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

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

constexpr int kChains = 10;
constexpr int kChainLength = 30;
constexpr int kControllers = kChains * kChainLength;
constexpr int kLayers = 5;
constexpr int kFrames = 1000;
constexpr int kKeyGap = 10;

// One layer's keys of one joint, as plain glm values.
struct GlmKeys {
  std::vector<Vec3f> translations;
  std::vector<Quatf> rotations;
};

// The benchmark's character, in a document and as plain arrays for the glm evaluation.
struct AnimatedCharacter {
  CFileObject* root = nullptr;
  CCharacter* character = nullptr;
  CAnimation* animation = nullptr;
  std::vector<CJoint*> joints;
  // Plain data: parent position (-1 under the character), layer opacities and keys per layer and
  // joint (in the order the layers were made), key times.
  std::vector<int> parents;
  std::vector<float> opacities;
  std::vector<std::vector<GlmKeys>> keys;
  std::vector<int> times;

  AnimatedCharacter() {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    root = CFileObject::Create_();
    CScene* scene = CScene::Create_();
    scene->SetParent(root);
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t{1});
    character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(scene);
    for (int i = 0; i < kControllers; ++i) {
      const bool chainStart = i % kChainLength == 0;
      CJoint* joint = CJoint::Create_();
      joint->SetName(CAtom(QStringLiteral("Joint%1").arg(i)));
      joint->SetParent(chainStart ? static_cast<CDataObject*>(character) : joints.back());
      joints.push_back(joint);
      parents.push_back(chainStart ? -1 : i - 1);
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Joints"), 0);

    // Keys at 0, 10, ... 1000 and the closing entry.
    for (int t = 0; t <= kFrames; t += kKeyGap) times.push_back(t);
    const int entries = static_cast<int>(times.size()) + 1;
    animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Run")));
    animation->SetParent(character->GetAnimDummy());
    std::mt19937 engine(11);
    std::uniform_real_distribution<float> offset(-2.f, 2.f), angle(-0.3f, 0.3f);
    keys.assign(kLayers, std::vector<GlmKeys>(kControllers));
    for (int layer = 0; layer < kLayers; ++layer) {
      CAnimStack* stack = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(stack, index, animation);
      stack->TimeArrayResize(static_cast<uint32_t>(entries));
      for (int e = 0; e < entries; ++e) stack->TimeArraySetKeyTime(static_cast<uint32_t>(e), e * kKeyGap);
      const float opacity = layer == 0 ? 1.f : 0.3f + 0.1f * static_cast<float>(layer);
      SetMemberValue(stack, CAnimStack::__Opacity, opacity);
      opacities.push_back(opacity);
      for (int j = 0; j < kControllers; ++j) {
        CAnimTrackMRS* track = CAnimTrackMRS::Create_();
        track->SetupAdditionalInfo(stack, joints[static_cast<size_t>(j)]);
        GlmKeys& glmKeys = keys[static_cast<size_t>(layer)][static_cast<size_t>(j)];
        for (int k = 0; k < entries; ++k) {
          const Vec3f t(offset(engine), 3.f + offset(engine), offset(engine));
          const Quatf q = glm::normalize(Quatf(1.f, angle(engine), angle(engine), angle(engine)));
          track->GetKeyMRS(static_cast<uint32_t>(k))->SetMRS(CMRSKey(t, q, Vec3f(1.f)));
          glmKeys.translations.push_back(t);
          glmKeys.rotations.push_back(q);
        }
      }
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Animate"), 0);
  }
  ~AnimatedCharacter() { root->Destroy(); }
};

AnimatedCharacter& Shared() {
  static AnimatedCharacter character;
  return character;
}

// state.range(0) 0: the tracks keep their frame lists (playback); 1: every fill rebuilds them too
// (the first fill after an edit of every track).
void BM_CacheFill(benchmark::State& state) {
  AnimatedCharacter& scene = Shared();
  CAnimCacheManager* cache = CAnimCacheManager::Get(scene.character);
  CJoint* probe = scene.joints.back();
  const auto fill = [&] {
    for (int frame = 0; frame < kFrames; ++frame)
      benchmark::DoNotOptimize(cache->GetOrUpdateCachedMixedGTT(probe, scene.animation, frame));
  };
  fill();
  for (auto _ : state) {
    if (state.range(0))
      cache->CleanCacheAnim(scene.animation);
    else
      cache->InvalidateAllLocalCache();
    fill();
  }
  state.counters["s_per_frame"] =
      benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CacheFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The plain evaluation: one layer's linear key value at a frame.
void SampleLayer(const GlmKeys& keys, const std::vector<int>& times, int frame, Vec3f& t, Quatf& q) {
  const auto next = std::upper_bound(times.begin(), times.end(), frame);
  if (next == times.begin() || next == times.end()) {
    const size_t k = next == times.begin() ? 0 : times.size() - 1;
    t = keys.translations[k];
    q = keys.rotations[k];
    return;
  }
  const size_t k = static_cast<size_t>(next - times.begin()) - 1;
  const float alpha = static_cast<float>(frame - times[k]) / static_cast<float>(times[k + 1] - times[k]);
  t = glm::mix(keys.translations[k], keys.translations[k + 1], alpha);
  q = glm::slerp(keys.rotations[k], keys.rotations[k + 1], alpha);
}

Mat4f MixedLocal(const AnimatedCharacter& scene, int joint, int frame) {
  Vec3f t(0.f);
  Quatf q(1.f, 0.f, 0.f, 0.f);
  for (size_t layer = 0; layer < scene.keys.size(); ++layer) {
    Vec3f lt;
    Quatf lq;
    SampleLayer(scene.keys[layer][static_cast<size_t>(joint)], scene.times, frame, lt, lq);
    t = glm::mix(t, lt, scene.opacities[layer]);
    q = glm::slerp(q, lq, scene.opacities[layer]);
  }
  return glm::translate(Mat4f(1.f), t) * glm::mat4_cast(q);
}

void BM_NaiveGlm(benchmark::State& state) {
  const AnimatedCharacter& scene = Shared();
  std::vector<Mat4f> globals(kControllers);
  for (auto _ : state) {
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int joint = 0; joint < kControllers; ++joint) {
        Mat4f global = MixedLocal(scene, joint, frame);
        for (int up = scene.parents[static_cast<size_t>(joint)]; up >= 0;
             up = scene.parents[static_cast<size_t>(up)])
          global = MixedLocal(scene, up, frame) * global;
        globals[static_cast<size_t>(joint)] = global;
      }
      benchmark::DoNotOptimize(globals.data());
    }
  }
  state.counters["s_per_frame"] =
      benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NaiveGlm)->Unit(benchmark::kMillisecond);

}  // namespace
