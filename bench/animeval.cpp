// Animation evaluation.
//
// CacheFill: a character of 300 joints in ten chains of 30 (so chains up to 30 deep), animated
// in five layers (keys every 10 frames, mixed at various opacities), has its cache of mixed global
// transforms filled for all 1,000 frames of the animation. "s_per_frame" is one frame of all 300
// controllers in seconds with an SI prefix (500u is 0.5 ms), to hold against the 16.7 ms of a
// frame at 60 Hz. With argument 0 the track frame lists are built before measuring and kept, as
// they are while playing; with 1 every fill rebuilds them as well. The keys have linear tangents.
// Frames are asked in order, as playback asks them, so the cache computes them a few at a time.
//
// Glm: the same frames written directly with glm on plain arrays, as a developer would without our
// structure: each layer's key pair found once per frame (the layers share their key times), each
// controller's local value interpolated in every layer (translation lerp, rotation slerp), the
// layers mixed in the document's order (the last "StackList" entry first: translation lerp and a
// normalised quaternion blend by the layer's opacity), each local evaluated once and each global
// taken from its parent's. Before timing, the two sides are checked to give the same transforms.
// Goal: the cache fill at least 2 times faster than Glm.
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
#include "bench/support/MedianRatios.h"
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
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
  // joint (in the order the layers were made), key times, and the layers in mixing order.
  std::vector<int> parents;
  std::vector<float> opacities;
  std::vector<std::vector<GlmKeys>> keys;
  std::vector<int> times;
  std::vector<size_t> mixOrder;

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
    std::vector<CAnimStack*> made;
    for (int layer = 0; layer < kLayers; ++layer) {
      CAnimStack* stack = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(stack, index, animation);
      made.push_back(stack);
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
          for (unsigned c = 0; c < 9; ++c) {
            track->SetTangentInType(k, c, CTangentInfo::Linear);
            track->SetTangentOutType(k, c, CTangentInfo::Linear);
          }
          glmKeys.translations.push_back(t);
          glmKeys.rotations.push_back(q);
        }
      }
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Animate"), 0);
    // The document mixes from the last "StackList" entry to the first.
    const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
    for (size_t i = stacks.GetCount(); i-- > 0;)
      mixOrder.push_back(static_cast<size_t>(std::find(made.begin(), made.end(), stacks[i]) - made.begin()));
  }
  ~AnimatedCharacter() { root->Destroy(); }
};

AnimatedCharacter& Shared() {
  static AnimatedCharacter character;
  return character;
}

void CheckSameTransforms(AnimatedCharacter& scene);

// state.range(0) 0: the tracks keep their frame lists (playback); 1: every fill rebuilds them too
// (the first fill after an edit of every track).
void BM_CacheFill(benchmark::State& state) {
  AnimatedCharacter& scene = Shared();
  CheckSameTransforms(scene);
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

// The plain evaluation of one frame into `globals` (one matrix per joint, parents before children).
struct GlmFrame {
  const AnimatedCharacter& scene;
  std::vector<Mat4f> globals = std::vector<Mat4f>(kControllers);

  void Evaluate(int frame) {
    // The key pair and blend factor of the frame, shared by every layer's tracks.
    const std::vector<int>& times = scene.times;
    const auto next = std::upper_bound(times.begin(), times.end(), frame);
    size_t k0 = 0;
    size_t k1 = 0;
    float alpha = 0.f;
    if (next == times.end()) {
      k0 = k1 = times.size() - 1;
    } else if (next != times.begin()) {
      k0 = static_cast<size_t>(next - times.begin()) - 1;
      k1 = k0 + 1;
      alpha = static_cast<float>(frame - times[k0]) / static_cast<float>(times[k1] - times[k0]);
    }
    for (size_t joint = 0; joint < kControllers; ++joint) {
      Vec3f t(0.f);
      Quatf q(1.f, 0.f, 0.f, 0.f);
      for (const size_t layer : scene.mixOrder) {
        const GlmKeys& keys = scene.keys[layer][joint];
        const Vec3f lt = glm::mix(keys.translations[k0], keys.translations[k1], alpha);
        const Quatf lq = glm::slerp(keys.rotations[k0], keys.rotations[k1], alpha);
        const float w = scene.opacities[layer];
        t = glm::mix(t, lt, w);
        const Quatf blend = q * (1.f - w) + lq * (glm::dot(q, lq) > 0.f ? w : -w);
        q = blend * (1.f / glm::length(blend));
      }
      const Mat4f local = glm::translate(Mat4f(1.f), t) * glm::mat4_cast(q);
      const int parent = scene.parents[joint];
      globals[joint] = parent < 0 ? local : globals[static_cast<size_t>(parent)] * local;
    }
  }
};

// Both sides agree on every joint of a few frames, keys and in-betweens, before anything is timed.
void CheckSameTransforms(AnimatedCharacter& scene) {
  static bool checked = false;
  if (checked) return;
  CAnimCacheManager* cache = CAnimCacheManager::Get(scene.character);
  GlmFrame glmFrame{scene};
  for (const int frame : {0, 3, 10, 15, 499, 500, 997}) {
    glmFrame.Evaluate(frame);
    for (size_t joint = 0; joint < kControllers; ++joint) {
      const Mat4f& mine =
          cache->GetOrUpdateCachedMixedGTT(scene.joints[joint], scene.animation, frame)->matrix;
      const Mat4f& theirs = glmFrame.globals[joint];
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
          if (std::fabs(mine[c][r] - theirs[c][r]) > 2e-3f * (1.f + std::fabs(theirs[c][r]))) {
            std::fprintf(stderr, "The cache and glm differ at frame %d, joint %zu: %g against %g\n", frame,
                         joint, static_cast<double>(mine[c][r]), static_cast<double>(theirs[c][r]));
            std::abort();
          }
    }
  }
  checked = true;
}

void BM_Glm(benchmark::State& state) {
  AnimatedCharacter& scene = Shared();
  CheckSameTransforms(scene);
  GlmFrame glmFrame{scene};
  for (auto _ : state) {
    for (int frame = 0; frame < kFrames; ++frame) {
      glmFrame.Evaluate(frame);
      benchmark::DoNotOptimize(glmFrame.globals.data());
    }
  }
  state.counters["s_per_frame"] =
      benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Glm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"cache fill per frame against glm", "BM_CacheFill/0", "BM_Glm"},
       {"cache fill with the tracks' frame lists rebuilt against glm", "BM_CacheFill/1", "BM_Glm"}});
}
