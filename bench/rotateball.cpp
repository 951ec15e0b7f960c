// The rotate ball during a drag: each mouse move undoes the previous execution, then a transient
// transform command snapshots the selection afresh and turns it by the ball's rotation.
//
// - 100 selected joints of a character in its build pose, each with a child, turned in the world
//   frame. Goal: one step under 16.7 ms (a frame), so that the ball follows the pointer.
// - The ball's rotation alone (the quaternion from the drag's frame), for scale.
#include "app/selection/Selection.h"
#include "bench/support/HeroDocument.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "views/ActionTransformRotateBall.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

constexpr size_t kTurned = 100;
const Vec4f kRight(1.f, 0.f, 0.f, 0.f), kUp(0.f, 1.f, 0.f, 0.f), kStart(0.f, 0.f, 0.f, 1.f),
    kCurrent(0.7f, -0.4f, 0.f, 1.f);

// Hero > Root > Joint k (selected) > Leaf k, the reference pose current.
struct BallDocument {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  std::vector<CJoint*> joints;

  BallDocument() {
    CDataObjectContentRegManager::FinalizeAll();
    CCharacter* character = benchsupport::NewHeroDocument(root, scene);
    CJoint* top = Make("Root", character);
    CCharacterPose* pose = character->FindRefPose();
    pose->SetMatrix(top->GetControllerIndex(), glm::translate(Mat4f(1.f), Vec3f(0.f, 10.f, 0.f)));
    for (size_t k = 0; k < kTurned; ++k) {
      CJoint* joint = Make(QStringLiteral("Joint%1").arg(k), top);
      CJoint* leaf = Make(QStringLiteral("Leaf%1").arg(k), joint);
      pose->SetMatrix(joint->GetControllerIndex(),
                      glm::translate(Mat4f(1.f), Vec3f(float(k % 7), 1.f + float(k % 5), 0.f)));
      pose->SetMatrix(leaf->GetControllerIndex(), glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.5f)));
      joints.push_back(joint);
    }
    scene->SetCurrentCharacter(character);
    for (CJoint* joint : joints) CSelection::SelectObject(joint);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Rig"), 0);
  }
  ~BallDocument() { root->Destroy(); }

  static CJoint* Make(const QString& name, CDataObject* parent) {
    CJoint* joint = CJoint::Create_();
    joint->SetName(CAtom(name));
    joint->SetParent(parent);
    return joint;
  }
};

void BM_RotateBallDragStep(benchmark::State& state) {
  static BallDocument* document = new BallDocument;
  const std::set<CObject3D*> none;
  const auto step = [&] {
    CUndoRedoManager::Get()->UndoCurrent(document->root);
    CActionTransformRotateBallBlenderStyle::PublicExecute(document->scene, CActionTransformBase::KindRotate,
                                                          CActionTransformBase::OrientationWorld, 0, false,
                                                          1.f, kRight, kUp, kStart, kCurrent, nullptr, none);
  };
  const Mat4f before = document->joints.back()->GetCurrentGTT().matrix;
  step();
  if (document->joints.back()->GetCurrentGTT().matrix == before) {
    state.SkipWithError("the ball turned nothing");
    return;
  }
  for (auto _ : state) {
    step();
    benchmark::ClobberMemory();
  }
  CUndoRedoManager::Get()->UndoCurrent(document->root);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Drag"), 0);
}
BENCHMARK(BM_RotateBallDragStep)->Unit(benchmark::kMillisecond);

void BM_BallRotation(benchmark::State& state) {
  Vec4f current = kCurrent;
  for (auto _ : state) {
    benchmark::DoNotOptimize(current);
    benchmark::DoNotOptimize(
        CActionTransformRotateBallBlenderStyle::BallRotation(1.f, kRight, kUp, kStart, current));
  }
}
BENCHMARK(BM_BallRotation);

}  // namespace
