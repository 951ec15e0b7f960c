// Camera navigation per mouse move.
//
// - Orbit of an animated camera about its target in the animation: the previous step undone, the
//   turn about the target applied to the camera's key through the transform core, and the look-at
//   of the locked target solved again at that key. Goal: well under a frame (16.7 ms), under 2 ms.
// - Against the perspective camera's matrix update after a move (UpdateViewMatrix and
//   UpdateProjMatrix with both matrices stale), the work every navigation step of any camera does.
#include "scene/Camera.h"
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "bench/support/MedianRatios.h"
#include "cameras/ActionAddCameraAnimated.h"
#include "cameras/CameraTarget.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/KeyIK.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "ui/dialogs/DialogManager.h"
#include "views/ActionTransformAxis.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace {

// A character "Shots" with an animated camera at (0, 10, 60) and its target, one layer keyed at
// frames 0, 10 and 20 (30 closes it) animating the camera, the target locked at every key; the
// animation context shows that layer.
struct ShotDocument {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CCharacter* character = nullptr;
  CCameraAnimated* camera = nullptr;
  CCameraTarget* target = nullptr;
  CAnimStack* layer = nullptr;
  CAnimTrackIK_VK* ikTrack = nullptr;
  CCamera* perspective = nullptr;

  ShotDocument() {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    root = CFileObject::Create_();
    scene = CScene::Create_();
    scene->SetParent(root);
    character = CCharacter::Create_();
    character->SetName(CAtom("Shots"));
    character->SetParent(scene);
    scene->SetCurrentCharacter(character);
    camera = CCameraAnimated::Create_();
    camera->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 10.f, 60.f)));
    camera->SetParent(character);
    auto* animation = CAnimation::Create_();
    animation->SetParent(character->GetAnimDummy());
    character->SetCurrentAnim(animation);
    int index = 0;
    CAnimStack::CreateMRSStack(layer, index, animation);
    layer->TimeArrayResize(4);
    for (uint32_t i = 0; i < 4; ++i) layer->TimeArraySetKeyTime(i, int32_t(10 * i));
    CAnimTrackMRS::Create_()->SetupAdditionalInfo(layer, camera);
    layer->CleanTrackList();
    target = CActionAddCameraAnimated::AddCameraTargetAndHideJoint(camera);
    ikTrack = target ? target->GetIKTrack(layer) : nullptr;
    if (ikTrack)
      for (uint32_t k = 0; k < ikTrack->GetKeyCount(); ++k) ikTrack->GetKeyIK(k)->Flags |= CKeyIK::FlagLocked;
    animation->SetCurrentStack(layer);
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
    CDialogManager::Get()->SetCurrentStack(layer);
    perspective = CCamera::Create_();
    perspective->SetParent(scene);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  }
  ~ShotDocument() {
    CDialogManager::Get()->SetCurrentStack(nullptr);
    root->Destroy();
  }
};

ShotDocument* shotDocument = nullptr;

ShotDocument& Shot() {
  if (!shotDocument) shotDocument = new ShotDocument;
  return *shotDocument;
}

// One move of the orbit: 40 pixels right and 25 down since the press, 0.005 radian a pixel; the
// turn about the target written into the camera's key by the transform core.
void OrbitTurn(ShotDocument& document) {
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  const Mat4f global = document.camera->GetCurrentGTT().matrix;
  const Vec3f pivot(document.target->GetCurrentGTT().matrix[3]);
  const Vec3f position(global[3]);
  const Mat4f turn = glm::rotate(Mat4f(1.f), -0.2f, Vec3f(0.f, 1.f, 0.f)) *
                     glm::rotate(Mat4f(1.f), -0.125f, Vec3f(global[0]));
  const Mat4f about =
      glm::translate(Mat4f(1.f), pivot - position) * turn * glm::translate(Mat4f(1.f), position - pivot);
  CActionTransformAxis transient;
  transient.TransformFromTransMat(document.scene, CActionTransformBase::KindRotate,
                                  CActionTransformBase::OrientationWorld, 0, about, 0x3F, document.camera,
                                  nullptr, false, nullptr, true);
}

// The whole step: the turn, then the locked target aims the camera again at the edited key.
void OrbitStep(ShotDocument& document) {
  OrbitTurn(document);
  if (const CKeyIK* key = document.ikTrack->GetKeyIK(0)) document.target->Solve(document.ikTrack, *key, 0, 0);
}

void BM_AnimatedCameraOrbitStep(benchmark::State& state) {
  ShotDocument& document = Shot();
  if (!document.ikTrack) {
    state.SkipWithError("the camera has no target track");
    return;
  }
  // The turn must move the camera's key: the measure is of real work.
  auto* track = dynamic_cast<CAnimTrackMRS*>(document.camera->GetTrack(document.layer));
  const Vec3f before = track ? track->GetKeyMRS(0)->GetMRS().GetTranslation() : Vec3f(0.f);
  OrbitTurn(document);
  const Vec3f after = track ? track->GetKeyMRS(0)->GetMRS().GetTranslation() : Vec3f(0.f);
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  if (glm::distance(before, after) < 1.f) {
    state.SkipWithError("the orbit did not move the camera's key");
    return;
  }
  for (auto _ : state) {
    OrbitStep(document);
    benchmark::ClobberMemory();
  }
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Orbit"), 0);
}
BENCHMARK(BM_AnimatedCameraOrbitStep)->Unit(benchmark::kMicrosecond);

void BM_PerspectiveCameraMatrices(benchmark::State& state) {
  CCamera* camera = Shot().perspective;
  for (auto _ : state) {
    camera->InvalidateMatrices();
    camera->UpdateViewMatrix();
    camera->UpdateProjMatrix();
    benchmark::DoNotOptimize(camera->GetProjMatrix());
  }
}
BENCHMARK(BM_PerspectiveCameraMatrices)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"one orbit move of an animated camera with a locked target against the perspective camera's "
        "matrix update",
        "BM_AnimatedCameraOrbitStep", "BM_PerspectiveCameraMatrices"}});
  delete shotDocument;
  CMRSKeyStaticsManager::Release();
  return result;
}
