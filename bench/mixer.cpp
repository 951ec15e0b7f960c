// The Mixer's layer list of an animation of 50 layers.
//
// - After a reorder: the animation's "StackList" is reversed through its accessor (as the reorder
//   command does) and the list refreshes: it notices the new order and rebuilds its 150 row
//   controls (a weight slider and two switches per layer), the old ones destroyed.
// - A fresh build: a new list under the host, its first refresh building the rows, then destroyed.
//
// Both measure the whole row rebuild; the ratio printed at the end (medians of the repetitions)
// shows what a reorder costs over opening the list anew. No drawing is measured.
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/StackerListCtrl.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t kLayers = 50;

struct Document {
  CFileObject* root = nullptr;
  CAnimation* animation = nullptr;

  Document() {
    CDataObjectContentRegManager::FinalizeAll();
    root = CFileObject::Create_();
    CScene* scene = CScene::Create_();
    scene->SetParent(root);
    CCharacter* character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(scene);
    animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Walk")));
    animation->SetParent(character->GetAnimDummy());
    character->SetCurrentAnim(animation);
    for (uint32_t l = 0; l < kLayers; ++l) {
      CAnimStack* stack = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(stack, index, animation);
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Layers"), 0);
    scene->SetCurrentCharacter(character);
    // The animation context, whose editors follow the current animation.
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Animation context"), 0);
    CWorkspaceManager::Get()->ActivateFile(root);
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnAfterCommand();
  }
  ~Document() {
    CDialogManager::Release();
    CWorkspaceManager::Release();
    root->Destroy();
  }
};

CStackerListCtrl* NewList(CControlHost& host) {
  auto* list = new CStackerListCtrl(host.GetRoot());
  list->SetLocalRect(QRectangle(0, 0, 299, 999));
  return list;
}

bool Follows(const Document& document) {
  return document.animation->GetStackList().GetCount() == kLayers &&
         CDialogManager::Get()->GetCurrentAnimation() == document.animation;
}

void BM_MixerAfterReorder(benchmark::State& state) {
  Document document;
  if (!Follows(document)) {
    state.SkipWithError("the dialog manager does not follow the animation of 50 layers");
    return;
  }
  CControlHost host;
  CStackerListCtrl* list = NewList(host);
  list->OnRefresh();
  std::vector<uint32_t> reversed;
  for (uint32_t i = kLayers; i-- > 0;) reversed.push_back(i);
  for (auto _ : state) {
    {
      CRefArrayAccessor<CAnimStack> accessor(document.animation, CAnimation::__StackList);
      accessor.ReorderRCP(reversed);
    }
    list->OnRefresh();
    host.DestroyControls();
    benchmark::DoNotOptimize(list->GetSpecialControls().data());
  }
  if (list->GetSpecialControls().size() != kLayers) state.SkipWithError("the rows were not rebuilt");
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Reorders"), 0);
}
BENCHMARK(BM_MixerAfterReorder)->Unit(benchmark::kMicrosecond);

void BM_MixerFreshBuild(benchmark::State& state) {
  Document document;
  if (!Follows(document)) {
    state.SkipWithError("the dialog manager does not follow the animation of 50 layers");
    return;
  }
  CControlHost host;
  for (auto _ : state) {
    CStackerListCtrl* list = NewList(host);
    list->OnRefresh();
    benchmark::DoNotOptimize(list->GetSpecialControls().data());
    list->DestroyWindow();
    host.DestroyControls();
  }
}
BENCHMARK(BM_MixerFreshBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The workspace makes widgets: an application without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"Mixer rows after a reorder of 50 layers", "BM_MixerAfterReorder", "BM_MixerFreshBuild"}});
}
