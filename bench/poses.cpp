// Poses of a 500-joint character (joint i under joint (i - 1) / 2, each moved in the reference
// pose).
//
// - Joint closeness: refilling the character's cache (each joint's reference-pose position once,
//   then every pair compared) against a plain glm double loop over the same, already known
//   positions. Goal: within 2 times.
// - Inverse bind matrices: the pose's recomputation (the character's chain walked once, every
//   level composed with its scale rule) against a glm chain product of the same local matrices.
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

constexpr size_t kJoints = 500;

struct Document {
  CFileObject* root = nullptr;
  CCharacter* character = nullptr;
  CCharacterPose* pose = nullptr;
  std::vector<CJoint*> joints;

  Document() {
    CDataObjectContentRegManager::FinalizeAll();
    root = CFileObject::Create_();
    CScene* scene = CScene::Create_();
    scene->SetParent(root);
    character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(scene);
    for (size_t i = 0; i < kJoints; ++i) {
      CJoint* joint = CJoint::Create_();
      joint->SetName(CAtom(QStringLiteral("Joint%1").arg(i)));
      joint->SetParent(i == 0 ? static_cast<CDataObject*>(character) : joints[(i - 1) / 2]);
      joints.push_back(joint);
    }
    pose = character->FindRefPose();
    for (size_t i = 0; i < kJoints; ++i)
      pose->SetMatrix(joints[i]->GetControllerIndex(),
                      glm::translate(Mat4f(1.f), Vec3f(float(i % 7), 3.f + float(i % 5), float(i % 3))));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  }
  ~Document() { root->Destroy(); }

  // The local matrices in joint order and each joint's parent position (-1 for the first).
  std::vector<Mat4f> Locals() const {
    std::vector<Mat4f> locals;
    for (CJoint* joint : joints) locals.push_back(pose->GetMatrices()[size_t(joint->GetControllerIndex())]);
    return locals;
  }
};

Document& Shared() {
  static Document document;
  return document;
}

void BM_HighDensityRefill(benchmark::State& state) {
  Document& document = Shared();
  for (auto _ : state) {
    document.character->ClearHighDensityCache();
    benchmark::DoNotOptimize(document.character->IsHighDensityJoint(0, 6.f));
  }
}
BENCHMARK(BM_HighDensityRefill)->Unit(benchmark::kMicrosecond);

void BM_GlmDoubleLoop(benchmark::State& state) {
  Document& document = Shared();
  std::vector<Vec4f> positions;
  for (CJoint* joint : document.joints) positions.push_back(document.character->GetRefPoseCTM(joint)[3]);
  std::vector<bool> dense(positions.size());
  for (auto _ : state) {
    for (size_t a = 0; a < positions.size(); ++a) {
      bool hit = false;
      for (size_t b = 0; b < positions.size() && !hit; ++b)
        hit = a != b && 6.f > glm::distance(positions[a], positions[b]);
      dense[a] = hit;
    }
    benchmark::DoNotOptimize(dense);
  }
}
BENCHMARK(BM_GlmDoubleLoop)->Unit(benchmark::kMicrosecond);

void BM_InvBindPoseGTM(benchmark::State& state) {
  Document& document = Shared();
  for (auto _ : state) {
    document.pose->InvalidateMember(CCharacterPose::___jointsInvBindPoseGTM);
    benchmark::DoNotOptimize(document.pose->GetJointsInvBindPoseGTM().data());
  }
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Bench"), 0);
}
BENCHMARK(BM_InvBindPoseGTM)->Unit(benchmark::kMicrosecond);

void BM_GlmChainProduct(benchmark::State& state) {
  Document& document = Shared();
  const std::vector<Mat4f> locals = document.Locals();
  std::vector<Mat4f> globals(locals.size()), inverses(locals.size());
  for (auto _ : state) {
    for (size_t i = 0; i < locals.size(); ++i) {
      globals[i] = i == 0 ? locals[0] : globals[(i - 1) / 2] * locals[i];
      inverses[i] = glm::inverse(globals[i]);
    }
    benchmark::DoNotOptimize(inverses.data());
  }
}
BENCHMARK(BM_GlmChainProduct)->Unit(benchmark::kMicrosecond);

}  // namespace
