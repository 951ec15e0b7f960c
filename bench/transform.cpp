// The transform core during a drag: each mouse move undoes the previous execution and executes the
// command again from its snapshot.
//
// - Rig: 100 joints of a character in its bind pose turned with pivot edition (each keeps its one
//   child in place), the reference and old reference poses following. Against the same products
//   written with glm into plain arrays: per pose, each joint's new global and local matrix and its
//   child's compensated local matrix. Goal: one re-execution under 16.7 ms, within 5 times the
//   baseline.
// - Animation: the same 100 joints selected in the animation context, each turned on 20 selected
//   keys of its track in one layer. Against glm into plain arrays: per joint and key, the parent's
//   and the joint's global matrix in, the turned global matrix, the new local matrix and its key
//   (translation, rotation quaternion, scale) out. Goal: under 16.7 ms, within 5 times the baseline.
#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/actions/UserActionInfo.h"
#include "app/selection/Selection.h"
#include "bench/support/HeroDocument.h"
#include "bench/support/MedianRatios.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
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
    character = benchsupport::NewHeroDocument(root, scene);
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

// Key 0 stays, keys 1 to 20 are selected, the last time closes the layer.
constexpr uint32_t kKeys = 22;
constexpr int32_t kKeySpacing = 5;

// Hero > Root > Joint k (k < 100, selected), the reference pose placing each joint; one layer of
// 21 keys, a track per joint keyed with its own move at every key; the animation context.
struct AnimDocument {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CCharacter* character = nullptr;
  CAnimation* animation = nullptr;
  CAnimStack* layer = nullptr;
  CJoint* top = nullptr;
  std::vector<CJoint*> joints;
  std::vector<unsigned> selectedKeys;

  AnimDocument() {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    character = benchsupport::NewHeroDocument(root, scene);
    top = RigDocument::Make("Root", character);
    CCharacterPose* pose = character->FindRefPose();
    pose->SetMatrix(top->GetControllerIndex(), glm::translate(Mat4f(1.f), Vec3f(0.f, 10.f, 0.f)));
    for (size_t k = 0; k < kTurned; ++k) {
      CJoint* joint = RigDocument::Make(QStringLiteral("Joint%1").arg(k), top);
      pose->SetMatrix(joint->GetControllerIndex(),
                      glm::translate(Mat4f(1.f), Vec3f(float(k % 7) - 3.f, float(k % 5) - 2.f, 0.f)) *
                          Turn(0.01f * float(k), Vec3f(0.3f, 1.f, 0.2f)));
      joints.push_back(joint);
    }
    scene->SetCurrentCharacter(character);
    animation = CAnimation::Create_();
    animation->SetParent(character->GetAnimDummy());
    character->SetCurrentAnim(animation);
    int index = 0;
    CAnimStack::CreateMRSStack(layer, index, animation);
    layer->TimeArrayResize(kKeys);
    for (uint32_t i = 0; i < kKeys; ++i) layer->TimeArraySetKeyTime(i, int32_t(i) * kKeySpacing);
    std::vector<CAnimTrackMRS*> tracks;
    for (CJoint* joint : joints) {
      tracks.push_back(CAnimTrackMRS::Create_());
      tracks.back()->SetupAdditionalInfo(layer, joint);
    }
    layer->CleanTrackList();
    for (size_t k = 0; k < kTurned; ++k)
      for (uint32_t i = 0; i < kKeys; ++i) {
        tracks[k]->SetValue(i, 0x1, 0.1f * float(i));
        tracks[k]->SetValue(i, 0x2, 0.05f * float(k % 3) * float(i));
      }
    std::vector<uint8_t> selection(kKeys, 1);
    selection[0] = 0;
    selection[kKeys - 1] = 0;
    for (uint32_t i = 1; i + 1 < kKeys; ++i) selectedKeys.push_back(i);
    auto* keys = CAnimStackSelection::Create_();
    keys->SetParent(layer);
    keys->SetSelectionArray(selection);
    animation->SetCurrentStack(layer);
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
    for (CJoint* joint : joints) CSelection::SelectObject(joint);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  }
  ~AnimDocument() { root->Destroy(); }

  Mat4f Global(CObject3D* object, uint32_t key) const {
    return object->GetAnimGTT(animation, int32_t(key) * kKeySpacing).matrix;
  }
};

// The same work with glm into plain arrays: per joint and selected key, the parent's and the
// joint's global matrices in; the turned global matrix, the new local matrix and its translation,
// rotation and scale out. A rigid joint's frame is its global matrix, so the turn applies on its
// right.
struct AnimArrays {
  std::vector<Mat4f> parentGlobal, global, moved;
  std::vector<Vec3f> translation, scale;
  std::vector<Quatf> rotation;

  explicit AnimArrays(const AnimDocument& document) {
    for (size_t k = 0; k < kTurned; ++k)
      for (unsigned key : document.selectedKeys) {
        parentGlobal.push_back(document.Global(document.top, key));
        global.push_back(document.Global(document.joints[k], key));
      }
    moved.resize(global.size());
    translation.resize(global.size());
    scale.resize(global.size());
    rotation.resize(global.size());
  }

  void Run(const Mat4f& turn) {
    for (size_t n = 0; n < global.size(); ++n) {
      const Mat4f frame = global[n];
      moved[n] = frame * turn * glm::inverse(frame) * global[n];
      const Mat4f local = glm::inverse(parentGlobal[n]) * moved[n];
      const Vec3f lengths(glm::length(Vec3f(local[0])), glm::length(Vec3f(local[1])),
                          glm::length(Vec3f(local[2])));
      translation[n] = Vec3f(local[3]);
      scale[n] = lengths;
      rotation[n] = glm::quat_cast(
          glm::mat3(Vec3f(local[0]) / lengths.x, Vec3f(local[1]) / lengths.y, Vec3f(local[2]) / lengths.z));
    }
  }
};

AnimDocument* animDocument = nullptr;

AnimDocument& Anim() {
  if (!animDocument) animDocument = new AnimDocument;
  return *animDocument;
}

void AnimDragStep(CActionBenchTransform& action, AnimDocument& document, const Mat4f& turn) {
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  action.TransformFromTransMat(document.scene, CActionTransformBase::KindRotate,
                               CActionTransformBase::OrientationLocal, 0, turn,
                               CActionTransformBase::AllMRSChannels, nullptr, nullptr, false, document.layer);
}

void BM_AnimDragStep(benchmark::State& state) {
  AnimDocument& document = Anim();
  AnimArrays arrays(document);
  const Mat4f turn = Turn(0.4f, kX);
  CActionBenchTransform action;
  AnimDragStep(action, document, turn);
  arrays.Run(turn);
  size_t n = 0;
  for (size_t k = 0; k < kTurned; ++k)
    for (unsigned key : document.selectedKeys)
      if (!Near(document.Global(document.joints[k], key), arrays.moved[n++])) {
        state.SkipWithError("the core and the glm products disagree");
        return;
      }
  for (auto _ : state) {
    AnimDragStep(action, document, turn);
    benchmark::ClobberMemory();
  }
  CUndoRedoManager::Get()->UndoCurrent(document.root);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Drag"), 0);
}
BENCHMARK(BM_AnimDragStep)->Unit(benchmark::kMillisecond);

void BM_AnimGlmArrays(benchmark::State& state) {
  AnimArrays arrays(Anim());
  const Mat4f turn = Turn(0.4f, kX);
  for (auto _ : state) {
    arrays.Run(turn);
    benchmark::DoNotOptimize(arrays.rotation.back());
  }
}
BENCHMARK(BM_AnimGlmArrays)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"one rig drag step turning 100 joints in the bind pose against glm into plain arrays",
        "BM_RigDragStep", "BM_RigGlmArrays"},
       {"one animation drag step turning 20 keys of 100 joints against glm into plain arrays",
        "BM_AnimDragStep", "BM_AnimGlmArrays"}});
  delete animDocument;
  CMRSKeyStaticsManager::Release();
  return result;
}
