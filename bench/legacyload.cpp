// Loading an older document against loading the same rig saved by this version, and the space
// loop check against the same number of plain scene evaluations.
//
// The older document holds 200 first-generation IK controllers, each on a chain of two joints,
// and 2,000 first-generation IK tracks (ten layers of three keys, one track per controller and
// layer), stamped 19.2.0.0; its load converts every controller and track. The baseline loads the
// document that load leaves, saved by this version: the same rig and keys in the present classes.
// Before timing, both are loaded and saved again, and the two saves must hold the same bytes.
//
// The loop check walks 20 characters of 5 animations of 3 layers of 50 keys (15,000 key times);
// the baseline runs as many check-mode evaluations of the scene at its own frame, in the animation
// context, where both read the keys' spaces.
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/SpaceSwitchingControls.h"
#include "bench/support/MedianRatios.h"
#include "legacy/AnimTrack.h"
#include "legacyrig/LegacyIKController.h"
#include "legacyrig/LegacyIKTracks.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/BufferStream.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <cstring>
#include <vector>

namespace {

constexpr int Controllers = 200;
constexpr int Layers = 10;

QString Folder() {
  static const QString folder = [] {
    const QString path = QDir::tempPath() + "/pomelia-bench-legacyload/";
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}

QByteArray SaveBytes(CFileObject* document, const QString& name) {
  const QString path = Folder() + name;
  if (!document->Save(path, nullptr, false, true)) return QByteArray();
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CFileObject* LoadBytes(const QByteArray& bytes) {
  CFileObject* document = CFileObject::Create_();
  CBufferStream stream;
  stream.Resize(static_cast<uint32_t>(bytes.size()));
  std::memcpy(stream.GetData(), bytes.constData(), static_cast<size_t>(bytes.size()));
  stream.SetPosition(0);
  stream.SetWriting(false);
  document->Load(stream, nullptr);
  document->NotifyFileLoaded();
  if (CScene* scene = scenedocument::AsScene(document->GetFirstChild()))
    scenedocument::SettleLoadedScene(scene);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Load"), 0);
  return document;
}

void Release(CFileObject* document) {
  document->Destroy();
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Close"), 0);
}

// The older document's bytes, and those of the same rig saved by this version.
struct Documents {
  QByteArray old;
  QByteArray current;
};

const Documents& Bytes() {
  static const Documents documents = [] {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    CFileObject* root = CFileObject::Create_();
    CScene* scene = CScene::Create_();
    scene->SetParent(root);
    CCharacter* character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(scene);
    CAnimation* animation = CAnimation::Create_();
    animation->SetName(CAtom(QStringLiteral("Walk")));
    animation->SetParent(character->GetAnimDummy());
    std::vector<CAnimStack*> layers;
    for (int l = 0; l < Layers; ++l) {
      CAnimStack* stack = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(stack, index, animation);
      stack->TimeArrayResize(3);
      for (uint32_t k = 0; k < 3; ++k) stack->TimeArraySetKeyTime(k, int32_t(10 * k));
      layers.push_back(stack);
    }
    for (int c = 0; c < Controllers; ++c) {
      CJoint* upper = CJoint::Create_();
      upper->SetName(CAtom(QStringLiteral("Upper%1").arg(c)));
      upper->SetParent(character);
      CJoint* lower = CJoint::Create_();
      lower->SetName(CAtom(QStringLiteral("Lower%1").arg(c)));
      lower->SetParent(upper);
      CIKController* ik = CIKController::Create_();
      ik->SetName(CAtom(QStringLiteral("IK%1").arg(c)));
      ik->SetParent(character);
      {
        CRefArrayAccessor<CObject3D> string(ik, CIKController::__String);
        string.Insert(0, lower);
        string.Insert(0, upper);
      }
      for (CAnimStack* stack : layers) {
        CAnimTrackIK* track = CAnimTrackIK::Create_();
        track->SetupAdditionalInfo(stack, ik);
        std::vector<CMRSKey> keys(3);
        for (uint32_t k = 0; k < 3; ++k) keys[k].translationX = float(c + k);
        SetMemberValue(track, CAnimTrack::__KeyList, keys);
        SetMemberValue(track, CAnimTrack::__TInList, std::vector<CMRSKey>(3));
        SetMemberValue(track, CAnimTrack::__TOutList, std::vector<CMRSKey>(3));
        SetMemberValue(track, CAnimTrack::__TangentInfoArray, std::vector<CMRSTangentInfo>(3));
        CIKTrackInfo* info = CIKTrackInfo::Create_();
        info->SetParent(track);
        SetMemberValue(info, CIKTrackInfo::__InfoList, std::vector<IKTrackKey>(3));
      }
    }
    character->UpdateControllerIndices();
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Build"), 0);
    Documents made;
    made.old = SaveBytes(root, QStringLiteral("old.pom"));
    Release(root);
    // The version header: year, package, minor and wip as 16-bit little-endian numbers.
    const short version[4] = {19, 2, 0, 0};
    for (int i = 0; i < 4 && made.old.size() >= 8; ++i) {
      made.old[2 * i] = char(version[i] & 0xFF);
      made.old[2 * i + 1] = char((version[i] >> 8) & 0xFF);
    }
    CFileObject* converted = LoadBytes(made.old);
    made.current = SaveBytes(converted, QStringLiteral("current.pom"));
    Release(converted);
    return made;
  }();
  return documents;
}

// Both loads must leave the same document: each is saved again and the bytes compared.
bool LoadsAgree() {
  static const bool agree = [] {
    const auto resaved = [](const QByteArray& bytes, const QString& name) {
      CFileObject* document = LoadBytes(bytes);
      const QByteArray saved = SaveBytes(document, name);
      Release(document);
      return saved;
    };
    const QByteArray fromOld = resaved(Bytes().old, QStringLiteral("old-resaved.pom"));
    return !fromOld.isEmpty() && fromOld == resaved(Bytes().current, QStringLiteral("current-resaved.pom"));
  }();
  return agree;
}

void BM_LoadOlderDocument(benchmark::State& state) {
  if (!LoadsAgree()) {
    state.SkipWithError("the older document's load and the current one's differ");
    return;
  }
  const QByteArray& bytes = Bytes().old;
  for (auto _ : state) {
    CFileObject* document = LoadBytes(bytes);
    state.PauseTiming();
    Release(document);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadOlderDocument)->Unit(benchmark::kMillisecond);

void BM_LoadCurrentDocument(benchmark::State& state) {
  if (!LoadsAgree()) {
    state.SkipWithError("the older document's load and the current one's differ");
    return;
  }
  const QByteArray& bytes = Bytes().current;
  for (auto _ : state) {
    CFileObject* document = LoadBytes(bytes);
    state.PauseTiming();
    Release(document);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadCurrentDocument)->Unit(benchmark::kMillisecond);

// 20 characters with a joint chain each, 5 animations of 3 layers of 50 keys.
CScene* LoopScene() {
  static CScene* scene = [] {
    CDataObjectContentRegManager::FinalizeAll();
    CFileObject* root = CFileObject::Create_();
    auto* made = CScene::Create_();
    made->SetParent(root);
    for (int c = 0; c < 20; ++c) {
      CCharacter* character = CCharacter::Create_();
      character->SetName(CAtom(QStringLiteral("Character%1").arg(c)));
      character->SetParent(made);
      CDataObject* parent = character;
      for (int j = 0; j < 5; ++j) {
        CJoint* joint = CJoint::Create_();
        joint->SetName(CAtom(QStringLiteral("C%1J%2").arg(c).arg(j)));
        joint->SetParent(parent);
        parent = joint;
      }
      for (int a = 0; a < 5; ++a) {
        CAnimation* animation = CAnimation::Create_();
        animation->SetName(CAtom(QStringLiteral("Anim%1").arg(a)));
        animation->SetParent(character->GetAnimDummy());
        for (int l = 0; l < 3; ++l) {
          CAnimStack* stack = nullptr;
          int index = 0;
          CAnimStack::CreateMRSStack(stack, index, animation);
          stack->TimeArrayResize(50);
          for (uint32_t k = 0; k < 50; ++k) stack->TimeArraySetKeyTime(k, int32_t(2 * k));
        }
        if (a == 0) character->SetCurrentAnim(animation);
      }
    }
    // The animation context: the scene's evaluation reads the spaces of the keys, as the check does.
    SetMemberValue(made, CScene::__InterfaceContextIndex, uint8_t(1));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Build"), 0);
    return made;
  }();
  return scene;
}

void BM_SpaceLoopCheck(benchmark::State& state) {
  CScene* scene = LoopScene();
  for (auto _ : state) {
    benchmark::DoNotOptimize(SceneHasSpaceLoop(*scene));
    state.PauseTiming();
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Check"), 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SpaceLoopCheck)->Unit(benchmark::kMillisecond);

void BM_SceneEvaluationsOfTheSameCount(benchmark::State& state) {
  CScene* scene = LoopScene();
  constexpr int Evaluations = 20 * 5 * 3 * 50;
  for (auto _ : state)
    for (int i = 0; i < Evaluations; ++i)
      benchmark::DoNotOptimize(CPomeliaView::ComputeRenderGTTs(scene, Transform(), true, false));
}
BENCHMARK(BM_SceneEvaluationsOfTheSameCount)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"older document load", "BM_LoadOlderDocument", "BM_LoadCurrentDocument"},
       {"loop check", "BM_SpaceLoopCheck", "BM_SceneEvaluationsOfTheSameCount"}});
}
