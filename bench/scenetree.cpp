// The Tree window's control and the reference-pose conversion.
//
// Paint and pick of one page of the Tree on an off-screen OpenGL context (run under xvfb-run): a
// scene of 10,000 joints (100 collapsed chains of 100, the last joint of the middle chain
// selected) against a scene of 100 joints. The rows' answers of selection and focus are computed
// once per refresh, so a page should cost about the same whatever lies below its rows. Goal: at
// most 1.5 times.
//
// The conversion of the keys after a reference-pose change, 50 joints × 100 layers × 101 keys,
// against a plain glm loop of the same math on the same keys (it first checks that the recompute
// of the document writes what the loop computes). Goal: at most 3 times.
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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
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
constexpr size_t kKeyCount = size_t(kControllers) * kLayers * (kKeys + 1);

CMRSKey OldReference(int j) {
  return CMRSKey(Vec3f(float(j), 2.f, 0.f), glm::normalize(Quatf(0.9f, 0.1f, 0.2f, 0.f)), Vec3f(1.f));
}
CMRSKey NewReference(int j) {
  return CMRSKey(Vec3f(float(j) + 3.f, 0.f, 1.f), glm::normalize(Quatf(0.8f, 0.f, 0.3f, 0.1f)), Vec3f(2.f));
}
// The value of key k of controller j in layer l before the conversion: every key differs.
CMRSKey SeedKey(int l, int j, int k) {
  return CMRSKey(Vec3f(0.01f * float(k), 0.1f * float(j), 0.001f * float(l)),
                 glm::normalize(Quatf(1.f, 0.01f * float(k), 0.02f * float(j), 0.005f * float(l))),
                 Vec3f(1.f + 0.001f * float(k), 1.f, 1.f + 0.002f * float(j)));
}

struct KeyedDocument {
  CFileObject* root = nullptr;
  CCharacter* character = nullptr;
  std::vector<CJoint*> joints;
  std::vector<CAnimStack*> layers;
  KeyedDocument() {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    root = CFileObject::Create_();
    auto* scene = CScene::Create_();
    scene->SetParent(root);
    character = CCharacter::Create_();
    character->SetParent(scene);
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
      layers.push_back(layer);
    }
    for (int l = 0; l < kLayers; ++l)
      for (int j = 0; j < kControllers; ++j) {
        CAnimTrackMRS* track = Track(l, j);
        for (int k = 0; k <= kKeys; ++k) track->GetKeyMRS(uint32_t(k))->SetMRS(SeedKey(l, j, k));
        track->CleanCache();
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

  // The track of joint j in layer l.
  CAnimTrackMRS* Track(int l, int j) const {
    const std::vector<CAnimTrackBase*>& tracks = *layers[size_t(l)]->GetTrackList();
    return static_cast<CAnimTrackMRS*>(tracks[size_t(joints[size_t(j)]->GetControllerIndex())]);
  }
  // Every key's value, layer by layer, joint by joint, key by key (the plain loop's order).
  std::vector<CMRSKey> Keys() const {
    std::vector<CMRSKey> keys;
    keys.reserve(kKeyCount);
    for (int l = 0; l < kLayers; ++l)
      for (int j = 0; j < kControllers; ++j)
        for (int k = 0; k <= kKeys; ++k) keys.push_back(Track(l, j)->GetKeyMRS(uint32_t(k))->GetMRS());
    return keys;
  }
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
  state.counters["keys"] = double(kKeyCount);
}
BENCHMARK(BM_RecomputeAnimation)->Unit(benchmark::kMillisecond);

struct PlainKey {
  glm::vec3 t{0.f};
  glm::quat r{1.f, 0.f, 0.f, 0.f};
  glm::vec3 s{1.f};
};

// The keys before the conversion, in the document's order, and the old and new reference of each
// controller.
struct PlainKeys {
  std::vector<PlainKey> keys;
  std::vector<PlainKey> o, n;
  PlainKeys() : o(kControllers), n(kControllers) {
    keys.reserve(kKeyCount);
    for (int l = 0; l < kLayers; ++l)
      for (int j = 0; j < kControllers; ++j)
        for (int k = 0; k <= kKeys; ++k) {
          const CMRSKey seed = SeedKey(l, j, k);
          keys.push_back({seed.GetTranslation(), seed.rotation, seed.GetScale()});
        }
    for (int j = 0; j < kControllers; ++j) {
      const CMRSKey a = OldReference(j), b = NewReference(j);
      o[size_t(j)] = {a.GetTranslation(), a.rotation, a.GetScale()};
      n[size_t(j)] = {b.GetTranslation(), b.rotation, b.GetScale()};
    }
  }
};

// The conversion in plain glm: each key taken to the old reference's space, then expressed under
// the new reference (translation and scale per channel, rotation n⁻¹·o·k).
void PlainPass(std::vector<PlainKey>& keys, const std::vector<PlainKey>& o, const std::vector<PlainKey>& n) {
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
}

// Whether the recompute of the document writes what the plain loop computes (within 1e-4 per
// channel, the references going through matrices on the document's side; a rotation and its
// negation are the same), and changes every key.
bool BothSidesAgree(std::string& why) {
  KeyedDocument document;
  const std::vector<CMRSKey> before = document.Keys();
  CActionRecomputeAnimationsAndUpdateRefPoseOld::RecomputeAnimation(document.character);
  const std::vector<CMRSKey> written = document.Keys();
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  PlainKeys plain;
  PlainPass(plain.keys, plain.o, plain.n);
  if (written.size() != plain.keys.size()) {
    why = "the document and the plain loop have different key counts";
    return false;
  }
  for (size_t i = 0; i < written.size(); ++i) {
    const CMRSKey& a = written[i];
    const PlainKey& b = plain.keys[i];
    const float sign = glm::dot(a.rotation, b.r) < 0.f ? -1.f : 1.f;
    float error = 0.f;
    for (int c = 0; c < 3; ++c) {
      error = std::max(error, std::abs(a.GetTranslation()[c] - b.t[c]));
      error = std::max(error, std::abs(a.GetScale()[c] - b.s[c]));
    }
    for (int c = 0; c < 4; ++c) error = std::max(error, std::abs(a.rotation[c] - sign * b.r[c]));
    if (!(error <= 1e-4f) || std::memcmp(&a, &before[i], sizeof a) == 0) {
      why = "key " + std::to_string(i) + " differs from the plain loop's by " + std::to_string(error);
      return false;
    }
  }
  return true;
}

void BM_RecomputePlainGlmLoop(benchmark::State& state) {
  std::string why;
  if (!BothSidesAgree(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const PlainKeys start;
  std::vector<PlainKey> keys = start.keys;
  for (auto _ : state) {
    PlainPass(keys, start.o, start.n);
    benchmark::DoNotOptimize(keys.data());
    benchmark::ClobberMemory();
    // Every pass starts from the same keys, as every recompute of the document does.
    state.PauseTiming();
    keys = start.keys;
    state.ResumeTiming();
  }
  state.counters["keys"] = double(keys.size());
}
BENCHMARK(BM_RecomputePlainGlmLoop)->Unit(benchmark::kMillisecond);

}  // namespace
