// Editing keys across layers.
//
// - "WarningFrameList" of the bottom layer of 5 layers of 100 keys, for 50 and for 200 controllers:
//   every other layer switches spaces of its controllers at some keys the bottom layer does not
//   have. Layers are paired by track-list slot, so four times the controllers should cost at most
//   four times as much (a walk over every pair of tracks would cost sixteen times); the searches
//   stop at the first controller that switches, and the bottom layer's own keys are not searched.
// - CopyFrameToKey creating a key between two keys of a layer of 300 tracks of 1,000 keys, alone and
//   with the closing of the action's undo step; the key is removed again outside the measurement.
//   The step keeps the inserted entries of the tracks' lists, not the lists.
// - Undo and redo of that creation.
// - The keys of one frame of that layer moved to another frame between the same neighbours
//   (TimeArraySetKeyTimeVirtual, as the time bar and the Stacker move keys), with the closing of
//   the action's undo step; every iteration moves them, alternately there and back.
//
// The key adapters are built as the program builds them at start-up, after the registries are
// finalised, so that the channel-wise key operations do their work. At the end the program prints
// the cost of four times the controllers as the ratio of the medians of the repetitions.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr uint32_t kLayers = 5;
constexpr uint32_t kKeys = 100;
// The single layer of the key edits: 300 tracks of 1,000 keys, key k at frame 10 k + 5.
constexpr uint32_t kEditTracks = 300;
constexpr uint32_t kEditKeys = 1000;
// The key created by CopyFrameToKey: between key 500 (frame 5005) and key 501 (frame 5015).
constexpr uint32_t kCreatedKey = kEditKeys / 2 + 1;
constexpr int kCreatedFrame = int(kEditKeys) * 5 + 10;

// The workspace, whose current document the dialog manager follows, is a widget: it needs the
// application object, made once, off-screen unless a platform is chosen.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_animedit";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

struct Document {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CCharacter* character = nullptr;
  CAnimation* animation = nullptr;
  std::vector<CAnimStack*> stacks;
  std::vector<CJoint*> joints;

  // `layers` layers of `keys` keys over `controllers` joints; every layer but the last keys every
  // 10 frames and puts each controller in the prop's space at a few keys, the last keys at 5, 15 ...
  Document(uint32_t controllers, uint32_t layers, uint32_t keys) {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    EnsureApplication();
    root = CFileObject::Create_();
    scene = CScene::Create_();
    scene->SetParent(root);
    character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(scene);
    CJoint* prop = CJoint::Create_();
    prop->SetName(CAtom(QStringLiteral("Prop")));
    prop->SetParent(character);
    for (uint32_t i = 0; i < controllers; ++i) {
      CJoint* joint = CJoint::Create_();
      joint->SetName(CAtom(QStringLiteral("Joint%1").arg(i)));
      joint->SetParent(i == 0 ? static_cast<CDataObject*>(character) : joints[(i - 1) / 2]);
      joints.push_back(joint);
    }
    animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Walk")));
    animation->SetParent(character->GetAnimDummy());
    character->SetCurrentAnim(animation);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Rig"), 0);
    for (uint32_t l = 0; l < layers; ++l) {
      CAnimStack* stack = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(stack, index, animation);
      for (CJoint* joint : joints) joint->CreateTrack(stack);
      stack->TimeArrayResize(keys + 1);
      const bool last = l + 1 == layers;
      for (uint32_t k = 0; k <= keys; ++k) stack->TimeArraySetKeyTime(k, int32_t(k * 10 + (last ? 5 : 0)));
      if (!last)
        for (CJoint* joint : joints) {
          auto* track = static_cast<CAnimTrackMRS*>(joint->GetTrack(stack));
          for (uint32_t k = 0; k < keys; ++k)
            if ((k + l + uint32_t(joint->GetControllerIndex())) % 7 == 0) track->GetKeyMRS(k)->SetSpace(prop);
          track->CleanCache();
        }
      stacks.push_back(stack);
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Layers"), 0);
    // Switch keys are looked for among the current character's controllers.
    scene->SetCurrentCharacter(character);
    CWorkspaceManager::Get()->ActivateFile(root);
    CDialogManager::Get()->OnAfterCommand();
  }
  ~Document() {
    CDialogManager::Release();
    CWorkspaceManager::Release();
    root->Destroy();
  }
};

void BM_WarningFrameList(benchmark::State& state) {
  Document document(static_cast<uint32_t>(state.range(0)), kLayers, kKeys);
  CAnimStack* bottom = document.stacks.back();
  for (auto _ : state) {
    bottom->UpdateMemberValue(CAnimStack::__WarningFrameList);
    benchmark::DoNotOptimize(bottom->GetTimeArraySize());
  }
  bottom->UpdateMemberValue(CAnimStack::__WarningFrameList);
  state.counters["warnings"] = static_cast<double>(bottom->GetWarningFrameList().size());
}
BENCHMARK(BM_WarningFrameList)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Argument 0: the call alone; 1: the call and the closing of its undo step.
void BM_CopyFrameToKeyCreate(benchmark::State& state) {
  Document document(kEditTracks, 1, kEditKeys);
  CAnimStack* stack = document.stacks.front();
  const bool closeStep = state.range(0) != 0;
  for (auto _ : state) {
    stack->CopyFrameToKey(kCreatedFrame, kCreatedKey, true);
    if (!closeStep) state.PauseTiming();
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Create Key"), 0);
    if (closeStep) state.PauseTiming();
    stack->TimeArrayRemoveKey(kCreatedKey, 1);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Remove Key"), 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyFrameToKeyCreate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CopyFrameToKeyUndoRedo(benchmark::State& state) {
  Document document(kEditTracks, 1, kEditKeys);
  CAnimStack* stack = document.stacks.front();
  CUndoRedoManager* manager = CUndoRedoManager::Get();
  for (auto _ : state) {
    state.PauseTiming();
    stack->CopyFrameToKey(kCreatedFrame, kCreatedKey, true);
    manager->FinalizeAction(CAtom("Create Key"), 0);
    state.ResumeTiming();
    manager->Undo(document.root);
    manager->Redo(document.root);
    state.PauseTiming();
    stack->TimeArrayRemoveKey(kCreatedKey, 1);
    manager->FinalizeAction(CAtom("Remove Key"), 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyFrameToKeyUndoRedo)->Unit(benchmark::kMillisecond);

// Key 500 (frame 5005) goes to frame 5008 and back, its neighbours staying at 4995 and 5015.
void BM_MoveKeysOfFrame(benchmark::State& state) {
  Document document(kEditTracks, 1, kEditKeys);
  CAnimStack* stack = document.stacks.front();
  constexpr uint32_t key = kEditKeys / 2;
  const int32_t from = stack->Time(key);
  bool there = false;
  for (auto _ : state) {
    there = !there;
    stack->TimeArraySetKeyTimeVirtual(key, there ? from + 3 : from);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Move Keys"), 0);
  }
  if (stack->Time(key) != (there ? from + 3 : from)) state.SkipWithError("the keys did not move");
}
BENCHMARK(BM_MoveKeysOfFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result =
      benchsupport::RunWithMedianRatios(argc, argv,
                                        {{"space-switch warnings, four times the controllers",
                                          "BM_WarningFrameList/200", "BM_WarningFrameList/50"}});
  CMRSKeyStaticsManager::Release();  // the key adapters
  return result;
}
