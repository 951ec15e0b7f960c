// Blendshape tracks and the face-controller drag.
//
// - The frame cache of one face controller's track of 1,000 and of 10,000 keys (key k at frame 3 k,
//   both axes keyed, mixed tangent types): built anew every iteration from the track's flat copy
//   of its keys, so the time is that of BuildFrameList over the whole layer. The cache is linear in the frames: ten times the keys
//   should cost at most eleven times as much. The counter "ns_per_frame" divides by the frames.
// - The same after an edit, the program's path for a cached layer: one key written in a step of its
//   own, the step closed, and the frame cache read again (rebuilt, its slopes brought up to date).
// - One step of a face-controller drag on 20 selected face controllers with 100 selected keys each:
//   the open undo step is undone (every move starts from the drag's start), the change is written
//   into every key (each limited by its controller and recorded for undo) and the member changes
//   are reported, as the drag does on every mouse move; a frame of the views at 60 Hz lasts 16.7 ms.
//
// At the end the program prints the cost of ten times the keys as the ratio of the medians.
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animation/FrameList.h"
#include "bench/support/MedianRatios.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeAxisDrag.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/KeyBlendshape.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

void Finalize(const char* name) {
  CUndoRedoManager::Get()->FinalizeAction(CAtom(name), 0);
}

struct Faces {
  CFileObject* root = nullptr;
  CAnimStack* stack = nullptr;
  std::vector<CBlendshapeController*> controllers;

  // `count` face controllers with a shape in every direction, keyed in one layer of `keys` keys
  // (key k at frame 3 k, values along two sines), tangent types cycling through spline, linear,
  // clamped and stepped.
  Faces(size_t count, uint32_t keys) {
    CDataObjectContentRegManager::FinalizeAll();
    root = CFileObject::Create_();
    CScene* scene = CScene::Create_();
    scene->SetParent(root);
    CCharacter* character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Face")));
    character->SetParent(scene);
    CObject3D* head = CObject3D::Create_();
    head->SetParent(character);
    CAnimation* animation = CAnimation::Create_();
    animation->SetParent(character->GetAnimDummy());
    int index = 0;
    CAnimStack::CreateMRSStack(stack, index, animation);
    stack->TimeArrayResize(keys + 1);
    for (uint32_t k = 0; k <= keys; ++k) stack->TimeArraySetKeyTime(k, int32_t(3 * k));
    for (size_t c = 0; c < count; ++c) {
      CBlendshapeFaceController* face = CBlendshapeFn::AddBlendshapeFaceController(
          character, QStringLiteral("Face%1").arg(c), head, true, 0);
      for (size_t d = 0; d < 4; ++d) {
        CBlendshape* shape = CBlendshape::Create_();
        shape->SetParent(head);
        SetMemberValue(face->GetBlendshapeChannelArray()[d]->GetBlendshapeInfoArray()[0],
                       CBlendshapeInfoBlendshape::__Blendshape, shape);
      }
      face->CreateTrack(stack);
      controllers.push_back(face);
    }
    stack->CleanTrackList();
    const unsigned types[] = {0, 1, 3, 5};
    for (CBlendshapeController* controller : controllers) {
      CAnimTrackBlendshape* track = controller->GetBlendshapeTrack(stack);
      for (uint32_t k = 0; k < keys; ++k) {
        CKeyBlendshape key;
        key._values = {std::sin(0.37f * float(k)), std::cos(0.23f * float(k))};
        track->CopyKeyInto(k, key);
        track->SetTangentOutType(int(k), 13, types[k % 4]);
        track->SetTangentInType(int(k), 14, types[(k + 1) % 3]);
      }
    }
    Finalize("Faces");
  }
  ~Faces() { root->Destroy(); }
};

void BM_FrameCache(benchmark::State& state) {
  const auto keys = static_cast<uint32_t>(state.range(0));
  Faces faces(1, keys);
  CAnimTrackBlendshape* track = faces.controllers[0]->GetBlendshapeTrack(faces.stack);
  const int frames = int(track->GetNbFrames(faces.stack));
  // The slopes are brought up to date once; the first build gathers the track's flat copy of its
  // keys, which later builds reuse while the keys do not change: the time is that of computing every
  // frame from that copy.
  track->GetCache(faces.stack);
  for (auto _ : state) {
    auto cache = track->BuildFrameList(frames, faces.stack->GetTimeArray(), false);
    benchmark::DoNotOptimize(cache->values.data());
  }
  state.counters["ns_per_frame"] = benchmark::Counter(
      double(frames) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameCache)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The program's path for a cached layer after an edit: one key written (the middle one, in a step
// of its own), the step closed, then the frame cache read again, which rebuilds it (the slopes
// brought up to date first). The frames are checked against a build from the keys before timing.
void BM_FrameCacheAfterEdit(benchmark::State& state) {
  const auto keys = static_cast<uint32_t>(state.range(0));
  Faces faces(1, keys);
  CAnimTrackBlendshape* track = faces.controllers[0]->GetBlendshapeTrack(faces.stack);
  const int frames = int(track->GetNbFrames(faces.stack));
  const uint32_t edited = keys / 2;
  float value = 0.f;
  const auto edit = [&] {
    value = value > 0.5f ? -0.5f : value + 0.01f;
    track->SetValue(edited, 0x2000u, value);
    Finalize("Edit");
    return track->GetCache(faces.stack);
  };
  track->GetCache(faces.stack);
  for (int round = 0; round < 3; ++round) {
    const FrameList<BlendshapeCurveInputs::Pair>* cache = edit();
    // A build that gathers every key afresh (the track's copies dropped).
    track->CleanCache();
    const auto fresh = track->BuildFrameList(frames, faces.stack->GetTimeArray(), false);
    if (!cache || std::memcmp(cache->values.data(), fresh->values.data(), fresh->values.size() * sizeof fresh->values[0]) != 0) {
      state.SkipWithError("the frames rebuilt after an edit differ from a build from the keys");
      return;
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(edit());
  state.counters["ns_per_frame"] = benchmark::Counter(
      double(frames) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameCacheAfterEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DragStep(benchmark::State& state) {
  constexpr uint32_t kKeys = 100;
  Faces faces(20, kKeys);
  std::vector<uint32_t> selected;
  for (uint32_t k = 0; k < kKeys; ++k) selected.push_back(k);
  float delta = 0.f;
  for (auto _ : state) {
    delta = delta > 0.5f ? 0.f : delta + 0.01f;
    CUndoRedoManager::Get()->UndoCurrent(faces.root);
    blendshapedrag::WriteDelta(*faces.stack, faces.controllers, selected, delta, -delta);
    CUndoRedoManager::Get()->NotifyMemberChanges(faces.root);
  }
  Finalize("Drag");
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"frame cache, ten times the keys", "BM_FrameCache/10000", "BM_FrameCache/1000"},
       {"frame cache after an edit, ten times the keys", "BM_FrameCacheAfterEdit/10000", "BM_FrameCacheAfterEdit/1000"}});
  CMRSKeyStaticsManager::Release();
  return result;
}
