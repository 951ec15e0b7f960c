// The Tree window's control and the reference-pose conversion.
//
// Paint and pick of one page of the Tree on an off-screen OpenGL context (run under xvfb-run): a
// scene of 10,000 joints (100 collapsed chains of 100, the last joint of the middle chain
// selected) against a scene of 100 joints. The rows' answers of selection and focus are computed
// once per refresh, so a page should cost about the same whatever lies below its rows. Goal: at
// most 1.5 times.
//
// The conversion of the keys after a reference-pose change, 50 joints × 100 layers × 100 keys,
// against a plain glm loop of the same math on the same number of keys. Goal: at most 3 times.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/selection/Selection.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/HeroDocument.h"
#include "bench/support/SandboxFontHost.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/GLFunctions.h"
#include "render/RenderingFont.h"
#include "rig/HierarchyTree.h"
#include "rig/LeavingRigMode.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <QApplication>
#include <QOpenGLFunctions_3_3_Core>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 600;

CSandboxHost* Host() {
  static int argc = 1;
  static char name[] = "bench_scenetree";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  return benchsupport::SandboxFontHost(kWidth, kHeight);
}

CJoint* MakeJoint(const QString& name, CDataObject* parent) {
  CJoint* joint = CJoint::Create_();
  joint->SetName(CAtom(name));
  joint->SetParent(parent);
  return joint;
}

// A scene of `chains` chains of `length` joints under one character, the dialog manager's current
// scene; the last joint of the middle chain selected.
struct TreeDocument {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  TreeDocument(int chains, int length) {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    CCharacter* character = benchsupport::NewHeroDocument(root, scene);
    CJoint* selected = nullptr;
    for (int c = 0; c < chains; ++c) {
      CDataObject* parent = character;
      for (int k = 0; k < length; ++k) {
        CJoint* joint = MakeJoint(QStringLiteral("Chain%1_%2").arg(c).arg(k), parent);
        parent = joint;
        if (c == chains / 2) selected = joint;
      }
    }
    CListController::SetOpenedBit(character, true);
    scene->SetCurrentCharacter(character);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    CWorkspaceManager::Get()->ActivateFile(root);
    CDialogManager::Get()->OnFileChanged();
    if (selected) CSelection::SelectObject(selected);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Select"), 0);
  }
  ~TreeDocument() {
    CDialogManager::Release();
    CWorkspaceManager::Release();
    root->Destroy();
  }
};

void DrawPage(benchmark::State& state, int chains, int length, bool pick) {
  CSandboxHost* host = Host();
  if (!host->IsReady()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  TreeDocument document(chains, length);
  CControlHost controls;
  auto* tree = new CHierarchyCtrl(controls.GetRoot());
  tree->ResizeWindow(kWidth, kHeight);
  tree->OnRefresh();
  tree->Render();
  GLF()->glFinish();
  for (auto _ : state) {
    // Every refresh may follow a command: the rows' answers are computed again.
    tree->OnRefresh();
    if (pick) {
      unsigned id = 1;
      tree->PaintPick(id);
      benchmark::DoNotOptimize(id);
    } else {
      tree->Render();
    }
    GLF()->glFinish();
  }
  state.counters["objects"] = chains * length;
  state.counters["rows"] = static_cast<double>(tree->GetEntries().size());
  tree->DestroyWindow();
  controls.DestroyControls();
}

void BM_TreePaintPage100(benchmark::State& state) {
  DrawPage(state, 100, 1, false);
}
void BM_TreePaintPage10000(benchmark::State& state) {
  DrawPage(state, 100, 100, false);
}
void BM_TreePickPage100(benchmark::State& state) {
  DrawPage(state, 100, 1, true);
}
void BM_TreePickPage10000(benchmark::State& state) {
  DrawPage(state, 100, 100, true);
}
BENCHMARK(BM_TreePaintPage100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreePaintPage10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreePickPage100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreePickPage10000)->Unit(benchmark::kMicrosecond);

// ---- Conversion of the keys ----

constexpr int kControllers = 50;
constexpr int kLayers = 100;
constexpr int kKeys = 100;

CMRSKey OldReference(int j) {
  return CMRSKey(Vec3f(float(j), 2.f, 0.f), glm::normalize(Quatf(0.9f, 0.1f, 0.2f, 0.f)), Vec3f(1.f));
}
CMRSKey NewReference(int j) {
  return CMRSKey(Vec3f(float(j) + 3.f, 0.f, 1.f), glm::normalize(Quatf(0.8f, 0.f, 0.3f, 0.1f)), Vec3f(2.f));
}

struct KeyedDocument {
  CFileObject* root = nullptr;
  CCharacter* character = nullptr;
  KeyedDocument() {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    root = CFileObject::Create_();
    auto* scene = CScene::Create_();
    scene->SetParent(root);
    character = CCharacter::Create_();
    character->SetParent(scene);
    std::vector<CJoint*> joints;
    for (int j = 0; j < kControllers; ++j)
      joints.push_back(MakeJoint(QStringLiteral("J%1").arg(j), character));
    CAnimation* animation = CAnimation::Create_();
    animation->SetParent(character->GetAnimDummy());
    for (int l = 0; l < kLayers; ++l) {
      CAnimStack* layer = nullptr;
      int index = l;
      CAnimStack::CreateMRSStack(layer, index, animation);
      layer->TimeArrayResize(kKeys + 1);
      for (uint32_t i = 0; i <= uint32_t(kKeys); ++i) layer->TimeArraySetKeyTime(i, int32_t(i));
      for (CJoint* joint : joints) CAnimTrackMRS::Create_()->SetupAdditionalInfo(layer, joint);
      layer->CleanTrackList();
    }
    std::vector<Mat4f> ref = character->GetRefPose()->GetMatrices();
    std::vector<Mat4f> old = character->GetRefPoseOld() ? character->GetRefPoseOld()->GetMatrices() : ref;
    for (int j = 0; j < kControllers; ++j) {
      const int index = joints[size_t(j)]->GetControllerIndex();
      old[size_t(index)] = OldReference(j).Compose();
      ref[size_t(index)] = NewReference(j).Compose();
    }
    SetMemberValue(character->GetRefPoseOld(), CCharacterPose::__Matrices, old);
    SetMemberValue(character->GetRefPose(), CCharacterPose::__Matrices, ref);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  }
  ~KeyedDocument() { root->Destroy(); }
};

void BM_RecomputeAnimation(benchmark::State& state) {
  KeyedDocument document;
  if (!document.character->GetRefPoseOld()) {
    state.SkipWithError("no old reference pose");
    return;
  }
  for (auto _ : state) {
    CActionRecomputeAnimationsAndUpdateRefPoseOld::RecomputeAnimation(document.character);
    state.PauseTiming();
    CUndoRedoManager::Get()->UndoCurrent(document.root);
    state.ResumeTiming();
  }
  state.counters["keys"] = double(kControllers) * kLayers * (kKeys + 1);
}
BENCHMARK(BM_RecomputeAnimation)->Unit(benchmark::kMillisecond);

struct PlainKey {
  glm::vec3 t{0.f};
  glm::quat r{1.f, 0.f, 0.f, 0.f};
  glm::vec3 s{1.f};
};

void BM_RecomputePlainGlmLoop(benchmark::State& state) {
  std::vector<PlainKey> keys(size_t(kControllers) * kLayers * (kKeys + 1));
  std::vector<PlainKey> o(kControllers), n(kControllers);
  for (int j = 0; j < kControllers; ++j) {
    const CMRSKey a = OldReference(j), b = NewReference(j);
    o[size_t(j)] = {a.GetTranslation(), a.rotation, a.GetScale()};
    n[size_t(j)] = {b.GetTranslation(), b.rotation, b.GetScale()};
  }
  for (auto _ : state) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const size_t j = (i / (kKeys + 1)) % kControllers;
      PlainKey& k = keys[i];
      const glm::vec3 at = o[j].t + k.t;
      const glm::quat ar = o[j].r * k.r;
      const glm::vec3 as = o[j].s * k.s;
      const glm::quat ninv = glm::conjugate(n[j].r) / glm::dot(n[j].r, n[j].r);
      k.t = at - n[j].t;
      k.r = ninv * ar;
      k.s = as / n[j].s;
    }
    benchmark::DoNotOptimize(keys.data());
    benchmark::ClobberMemory();
  }
  state.counters["keys"] = double(keys.size());
}
BENCHMARK(BM_RecomputePlainGlmLoop)->Unit(benchmark::kMillisecond);

}  // namespace
