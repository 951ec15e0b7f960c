// The transform core during a drag: each mouse move undoes the previous execution and executes the
// command again from its snapshot.
//
// - Rig: 100 joints of a character in its bind pose turned with pivot edition (each keeps its one
//   child in place), the reference and old reference poses following. Against the same products
//   written with glm into plain arrays: per pose, each joint's new global and local matrix and its
//   child's compensated local matrix. Goal: one re-execution under 16.7 ms, within 5 times the
//   baseline.
#include "app/actions/UserActionInfo.h"
#include "app/selection/Selection.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "views/ActionTransformBase.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The core has no command of its own: the benchmark drives it through this one.
class CActionBenchTransform : public CActionTransformBase {
  POM_USER_ACTION(CActionBenchTransform)

 public:
  void Execute(const CParamListBase&, CParamList**) override {}
};

}  // namespace

CUserActionInfo<CActionBenchTransform> CActionBenchTransform::ActionInfo("CActionBenchTransform", 0);

namespace {

constexpr size_t kTurned = 100;
const Vec3f kX(1.f, 0.f, 0.f);

Mat4f Turn(float radians, const Vec3f& axis) {
  return glm::mat4_cast(glm::angleAxis(radians, glm::normalize(axis)));
}

// Hero > Root > Joint k (k < 100, turned) > Leaf k; rigid poses, the bind pose current.
struct RigDocument {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CCharacter* character = nullptr;
  CJoint* top = nullptr;
  std::vector<CJoint*> joints, leaves;
  CCharacterPose* poses[3] = {};

  RigDocument() {
    CDataObjectContentRegManager::FinalizeAll();
    root = CFileObject::Create_();
    scene = CScene::Create_();
    scene->SetParent(root);
    character = CCharacter::Create_();
    character->SetName(CAtom("Hero"));
    character->SetParent(scene);
    top = Make("Root", character);
    for (size_t k = 0; k < kTurned; ++k) {
      joints.push_back(Make(QStringLiteral("Joint%1").arg(k), top));
      leaves.push_back(Make(QStringLiteral("Leaf%1").arg(k), joints.back()));
    }
    CCharacterPose* ref = character->FindRefPose();
    SetRigidPose(ref, 0.f);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(character);
    SetRigidPose(bind, 0.3f);
    SetMemberValue(character, CCharacter::__CurrentPose, bind);
    SetRigidPose(character->GetRefPoseOld(), -0.2f);
    for (CJoint* joint : joints) CSelection::SelectObject(joint);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Bind"), 0);
    poses[0] = bind;
    poses[1] = ref;
    poses[2] = character->GetRefPoseOld();
  }
  ~RigDocument() { root->Destroy(); }

  static CJoint* Make(const QString& name, CDataObject* parent) {
    CJoint* joint = CJoint::Create_();
    joint->SetName(CAtom(name));
    joint->SetParent(parent);
    return joint;
  }

  // Each joint moved and turned by its own amount, `bias` telling the poses apart.
  void SetRigidPose(CCharacterPose* pose, float bias) {
    pose->SetMatrix(top->GetControllerIndex(), glm::translate(Mat4f(1.f), Vec3f(0.f, 10.f, bias)));
    for (size_t k = 0; k < kTurned; ++k) {
      const float a = 0.01f * float(k) + bias;
      pose->SetMatrix(joints[k]->GetControllerIndex(),
                      glm::translate(Mat4f(1.f), Vec3f(float(k % 7), 1.f + float(k % 5), bias)) *
                          Turn(a, Vec3f(0.3f, 1.f, 0.2f)));
      pose->SetMatrix(leaves[k]->GetControllerIndex(),
                      glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.5f)) * Turn(-a, Vec3f(1.f, 0.f, 0.4f)));
    }
  }

  Mat4f Local(int pose, const CObject3D* object) const {
    return *poses[pose]->GetMatrix(object->GetControllerIndex());
  }
};

// The same work with glm into plain arrays: per pose, the root's global matrix and each turned
// joint's and leaf's local matrices in; each joint's new local matrix and its leaf's compensated
// local matrix out. A rigid joint's frame is its global matrix, so the turn applies on its right.
struct RigArrays {
  Mat4f rootGlobal[3];
  std::vector<Mat4f> jointLocal[3], leafLocal[3];
  std::vector<Mat4f> newJointLocal[3], newLeafLocal[3];

  explicit RigArrays(const RigDocument& document) {
    for (int p = 0; p < 3; ++p) {
      rootGlobal[p] = document.character->GetPoseCTM(document.poses[p], document.top);
      for (size_t k = 0; k < kTurned; ++k) {
        jointLocal[p].push_back(document.Local(p, document.joints[k]));
        leafLocal[p].push_back(document.Local(p, document.leaves[k]));
      }
      newJointLocal[p].resize(kTurned);
      newLeafLocal[p].resize(kTurned);
    }
  }

  void Run(const Mat4f& turn) {
    for (int p = 0; p < 3; ++p) {
      const Mat4f root = rootGlobal[p];
      const Mat4f rootInverse = glm::inverse(root);
      for (size_t k = 0; k < kTurned; ++k) {
        const Mat4f global = root * jointLocal[p][k];
        const Mat4f frame = global;
        const Mat4f moved = frame * turn * glm::inverse(frame) * global;
        newJointLocal[p][k] = rootInverse * moved;
        newLeafLocal[p][k] = glm::inverse(moved) * global * leafLocal[p][k];
      }
    }
  }
};

RigDocument* rigDocument = nullptr;

RigDocument& Rig() {
  if (!rigDocument) rigDocument = new RigDocument;
  return *rigDocument;
}

bool Near(const Mat4f& a, const Mat4f& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::fabs(a[c][r] - b[c][r]) > 1e-4f) return false;
  return true;
}

void DragStep(CActionBenchTransform& action, RigDocument& document, const Mat4f& turn) {
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  action.TransformFromTransMat(document.scene, CActionTransformBase::KindRotate,
                               CActionTransformBase::OrientationLocal, CActionTransformBase::FlagPivotEdition,
                               turn, CActionTransformBase::AllMRSChannels);
}

void BM_RigDragStep(benchmark::State& state) {
  RigDocument& document = Rig();
  RigArrays arrays(document);
  const Mat4f turn = Turn(0.4f, kX);
  CActionBenchTransform action;
  DragStep(action, document, turn);
  arrays.Run(turn);
  for (int p = 0; p < 3; ++p)
    for (size_t k = 0; k < kTurned; ++k)
      if (!Near(document.Local(p, document.joints[k]), arrays.newJointLocal[p][k]) ||
          !Near(document.Local(p, document.leaves[k]), arrays.newLeafLocal[p][k])) {
        state.SkipWithError("the core and the glm products disagree");
        return;
      }
  for (auto _ : state) {
    DragStep(action, document, turn);
    benchmark::ClobberMemory();
  }
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Drag"), 0);
}
BENCHMARK(BM_RigDragStep)->Unit(benchmark::kMillisecond);

void BM_RigGlmArrays(benchmark::State& state) {
  RigArrays arrays(Rig());
  const Mat4f turn = Turn(0.4f, kX);
  for (auto _ : state) {
    arrays.Run(turn);
    benchmark::DoNotOptimize(arrays.newLeafLocal[2].back());
  }
}
BENCHMARK(BM_RigGlmArrays)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"one rig drag step turning 100 joints in the bind pose against glm into plain arrays",
        "BM_RigDragStep", "BM_RigGlmArrays"}});
}
