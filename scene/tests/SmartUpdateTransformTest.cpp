// Re-parenting through the transform-preserving update keeps an object in place in its plain local
// matrix and in every stored pose of its character.
#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SmartUpdateTransformStruct.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <random>

namespace {

using scenetest::SceneFixture;

// The tests give objects random matrices, record where they stand, change the parent and run the
// update, then compare the global matrices with the recorded ones. The update comes after
// SetParent and is told both parents, because the object itself then knows just the new one.
// Comparison is by element within 1e-3, as the products and inverses round.
void ExpectNear(const Mat4f& a, const Mat4f& b, const char* where) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(a[c][r], b[c][r], 1e-3f) << where << " column " << c << " row " << r;
}

class SmartUpdateTransformTest : public SceneFixture {
 protected:
  // Composes a rotation and a move with unit scale, so each matrix has an inverse and no shear
  // arises when the parent changes. The 0.01 added to the axis keeps an all-zero draw from being
  // normalized. The order in which the draws fill the arguments is up to the compiler, so no test
  // may rely on particular values.
  Mat4f RandomMatrix() {
    std::uniform_real_distribution<float> value(-3.f, 3.f);
    const Vec3f axis = glm::normalize(Vec3f(value(_random), value(_random), value(_random)) + Vec3f(0.01f));
    return CMRSKey(Vec3f(value(_random), value(_random), value(_random)),
                   glm::angleAxis(value(_random), axis), Vec3f(1.f))
        .Compose();
  }

  // The fixed seed repeats the sequence on each run, and each test starts it afresh because it
  // gets its own fixture object.
  std::mt19937 _random{77};
};

TEST_F(SmartUpdateTransformTest, OutsideCharactersOnlyTheLocalMatrixChanges) {
  CObject3D* oldParent = Make<CObject3D>("Old", _scene);
  CObject3D* newParent = Make<CObject3D>("New", _scene);
  CObject3D* object = Make<CObject3D>("Object", oldParent);
  oldParent->SetLTM(RandomMatrix());
  newParent->SetLTM(RandomMatrix());
  object->SetLTM(RandomMatrix());
  const Mat4f before = object->GetNoPoseGTT().matrix;

  object->SetParent(newParent);
  // SetParent alone would leave the old local matrix under a new parent. To stay in place the
  // local matrix must become inverse(new) × old × local.
  CSmartUpdateTransformStructParentGlobal(oldParent, newParent, object).Proceed();
  ExpectNear(object->GetNoPoseGTT().matrix, before, "no pose");

  // Under the scene root (no 3D parent): the old parent's matrix times the old local matrix.
  const Mat4f local = object->GetLTM();
  object->SetParent(_scene);
  // Null stands for the missing 3D parent. The new local matrix is then the former global one,
  // since newParent itself sits directly under the scene.
  CSmartUpdateTransformStructParentGlobal(newParent, nullptr, object).Proceed();
  ExpectNear(object->GetLTM(), newParent->GetLTM() * local, "scene root");
}

TEST_F(SmartUpdateTransformTest, AReparentedJointStaysInPlaceInEveryPose) {
  CCharacter* character = NewCharacter("Hero");
  CDummy* folder = character->GetBindPosesDummy();
  ASSERT_NE(folder, nullptr);
  CJoint* root = Make<CJoint>("Root", character);
  CJoint* left = Make<CJoint>("Left", root);
  CJoint* right = Make<CJoint>("Right", root);
  CJoint* moved = Make<CJoint>("Moved", left);
  // Two of the four poses share a name, so both are checked on their own and a lookup by name
  // could not stand in for visiting each pose.
  std::vector<CCharacterPose*> poses = {Make<CCharacterPose>("Bind Pose", folder),
                                        Make<CCharacterPose>("Bind Pose", folder), character->FindRefPose(),
                                        character->FindRefPoseOld()};
  // Each joint gets a different matrix in each pose, so an update that used one pose's parent
  // matrices for another would show up.
  for (CJoint* joint : {root, left, right, moved}) {
    joint->SetLTM(RandomMatrix());
    for (CCharacterPose* pose : poses) pose->SetMatrix(joint->GetControllerIndex(), RandomMatrix());
  }
  Finalize();
  std::vector<Mat4f> before;
  for (CCharacterPose* pose : poses) before.push_back(character->GetPoseCTM(pose, moved));
  const Mat4f noPose = moved->GetNoPoseGTT().matrix;

  moved->SetParent(right);
  CSmartUpdateTransformStructParentGlobal(left, right, moved).Proceed();
  Finalize();
  ExpectNear(moved->GetNoPoseGTT().matrix, noPose, "no pose");
  for (size_t i = 0; i < poses.size(); ++i)
    ExpectNear(character->GetPoseCTM(poses[i], moved), before[i],
               poses[i]->GetName().GetName().toUtf8().constData());

  // Old and new parent the same: every matrix is rewritten unchanged.
  const std::vector<Mat4f> stored = poses[2]->GetMatrices();
  // With equal parents the correction is inverse(P) × P, the identity, so the slots may differ by
  // rounding alone.
  CSmartUpdateTransformStructParentGlobal(right, right, moved).Proceed();
  for (size_t i = 0; i < stored.size(); ++i) ExpectNear(poses[2]->GetMatrices()[i], stored[i], "same parent");
}

}  // namespace
