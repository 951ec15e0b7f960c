// A layer of 300 tracks of 1,000 keys (one track per joint of a 300-joint character).
//
// - One key added in the middle of the layer and removed again inside one action, the action then
//   closed: the time array's two edits reach every track, whose four per-key lists follow, each
//   through its own array accessor with undo recording.
// - The same insertion and removal done directly on 1,200 plain vectors of 1,000 key values (the
//   four lists of 300 tracks), without undo or notification.
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animation/MRSKey.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t kTracks = 300;
constexpr uint32_t kKeys = 1000;

struct Document {
  CFileObject* root = nullptr;
  CAnimStack* stack = nullptr;

  Document() {
    CDataObjectContentRegManager::FinalizeAll();
    root = CFileObject::Create_();
    CScene* scene = CScene::Create_();
    scene->SetParent(root);
    CCharacter* character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(scene);
    std::vector<CJoint*> joints;
    for (size_t i = 0; i < kTracks; ++i) {
      CJoint* joint = CJoint::Create_();
      joint->SetName(CAtom(QStringLiteral("Joint%1").arg(i)));
      joint->SetParent(i == 0 ? static_cast<CDataObject*>(character) : joints[(i - 1) / 2]);
      joints.push_back(joint);
    }
    CAnimation* animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Walk")));
    animation->SetParent(character->GetAnimDummy());
    int index = 0;
    CAnimStack::CreateMRSStack(stack, index, animation);
    for (CJoint* joint : joints) joint->CreateTrack(stack);
    stack->TimeArrayResize(kKeys);
    for (uint32_t i = 0; i < kKeys; ++i) stack->TimeArraySetKeyTime(i, int32_t(i * 2));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  }
  ~Document() { root->Destroy(); }
};

void BM_StackAddRemoveKeyInAction(benchmark::State& state) {
  static Document document;
  for (auto _ : state) {
    const uint32_t at = document.stack->TimeArrayAddKey(kKeys / 2, 1);
    document.stack->TimeArraySetKeyTime(at, int32_t(kKeys) + 1);
    document.stack->TimeArrayRemoveKey(at, 1);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Key"), 0);
  }
}
BENCHMARK(BM_StackAddRemoveKeyInAction)->Unit(benchmark::kMicrosecond);

void BM_PlainVectorsAddRemove(benchmark::State& state) {
  std::vector<std::vector<CMRSKey>> lists(kTracks * 4, std::vector<CMRSKey>(kKeys));
  std::vector<int32_t> times(kKeys);
  for (auto _ : state) {
    times.insert(times.begin() + kKeys / 2, int32_t(kKeys) + 1);
    for (auto& list : lists) list.insert(list.begin() + kKeys / 2, CMRSKey());
    times.erase(times.begin() + kKeys / 2);
    for (auto& list : lists) list.erase(list.begin() + kKeys / 2);
    benchmark::DoNotOptimize(lists.data());
  }
}
BENCHMARK(BM_PlainVectorsAddRemove)->Unit(benchmark::kMicrosecond);

}  // namespace
