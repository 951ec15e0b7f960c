// The transform engine's rig path: the edited matrix of each transform mode, the reference poses
// following an edit of the bind pose, and the children kept in place by a pivot edit.
#include "scene/Transform.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/MatrixCompare.h"
#include "tests/support/NamedObject.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "scene/TransformFromTransMat.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

using TransformEngine::FlagPivotEdition;
using TransformEngine::OrientationLocal;
using TransformEngine::OrientationWorld;
using TransformEngine::TransformFromTransMat;

// The tests pass an edit matrix to TransformFromTransMat and compare global matrices from before
// and after. The fixture builds a document of its own with a three-joint chain whose reference
// pose holds turned and moved slots, so a product taken in the wrong order gives a different
// result. Expected values are written as matrix products: an edit in local orientation multiplies
// on the right of the global matrix, one in world orientation on the left.
Mat4f Translation(float x, float y, float z) {
  return glm::translate(Mat4f(1.f), Vec3f(x, y, z));
}

// The angle is in degrees and is converted for glm. The axis must have unit length, because
// angleAxis does not normalize it.
Mat4f Turn(float degrees, const Vec3f& axis) {
  return glm::mat4_cast(glm::angleAxis(glm::radians(degrees), axis));
}

class TransformFromTransMatTest : public testing::Test {
 protected:
  // Runs once before the first test creates an object.
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }

  // A scene with Hero > Pelvis (moved, turned) > Spine > Neck; the reference pose is current.
  void SetUp() override {
    _document = CFileObject::Create_();
    _scene = CScene::Create_();
    _scene->SetParent(_document);
    _character = pomtest::MakeNamed<CCharacter>("Hero", _scene);
    _pelvis = pomtest::MakeNamed<CJoint>("Pelvis", _character);
    _spine = pomtest::MakeNamed<CJoint>("Spine", _pelvis);
    _neck = pomtest::MakeNamed<CJoint>("Neck", _spine);
    _ref = _character->FindRefPose();
    // Slots follow the order in which the joints were created: 0 is the pelvis, 1 the spine and 2
    // the neck. The tests below use these numbers directly.
    _ref->SetMatrix(0, Translation(0.f, 10.f, 0.f) * Turn(20.f, Vec3f(1.f, 0.f, 0.f)));
    _ref->SetMatrix(1, Translation(0.f, 2.f, 0.f));
    _ref->SetMatrix(2, Translation(0.f, 3.f, 1.f) * Turn(-15.f, Vec3f(0.f, 0.f, 1.f)));
    // Closes the set-up as an undo step of its own, so a test's undo does not reach back into it.
    Finalize();
  }
  void TearDown() override {
    // The document is the root of everything built in SetUp, so it alone is destroyed, and this
    // happens before the workspace is released.
    _document->Destroy();
    pomtest::ReleaseWorkspace();
  }
  static void Finalize() { CUndoRedoManager::Get()->FinalizeAction(CAtom("Edit"), 0); }

  Mat4f Global(const CCharacterPose* pose, const CObject3D* object) const {
    return _character->GetPoseCTM(pose, object);
  }

  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CCharacter* _character = nullptr;
  CJoint* _pelvis = nullptr;
  CJoint* _spine = nullptr;
  CJoint* _neck = nullptr;
  CCharacterPose* _ref = nullptr;
};

TEST_F(TransformFromTransMatTest, LocalRotationWithPivotKeepsTheChildInPlace) {
  const Mat4f rotation = Turn(35.f, Vec3f(0.f, 1.f, 0.f));
  // Both matrices are copied before the edit, since the call rewrites the slots they are computed
  // from.
  const Mat4f spineBefore = Global(_ref, _spine);
  const Mat4f neckBefore = Global(_ref, _neck);
  // The spine's slot S becomes S × R. The neck's slot N must become inverse(R) × N, so that in the
  // global product R × inverse(R) cancels and the neck stays where it was.
  TransformFromTransMat(OrientationLocal, FlagPivotEdition, rotation, _spine);
  // The spine turns about its own axes in place: its global matrix is G × rotation.
  EXPECT_TRUE(pomtest::MatricesNear(Global(_ref, _spine), spineBefore * rotation));
  EXPECT_TRUE(pomtest::MatricesNear(_ref->GetMatrices()[1], Translation(0.f, 2.f, 0.f) * rotation));
  EXPECT_TRUE(pomtest::MatricesNear(Global(_ref, _neck), neckBefore));

  // Without the pivot flag the child turns with it.
  TransformFromTransMat(OrientationLocal, 0, rotation, _spine);
  EXPECT_TRUE(pomtest::MatricesNear(Global(_ref, _neck), Global(_ref, _spine) * _ref->GetMatrices()[2]));
  // The two edits add up to a turn of 70 degrees about Y.
  EXPECT_TRUE(pomtest::MatricesNear(Global(_ref, _spine), spineBefore * rotation * rotation));
}

TEST_F(TransformFromTransMatTest, WorldMoveAlongTheWorldAxes) {
  const Mat4f before = Global(_ref, _neck);
  // The neck is turned 15 degrees about Z in its slot, so a move along its own X axis would end
  // elsewhere; the expected result shifts the global matrix by exactly 1 along the world's X.
  TransformFromTransMat(OrientationWorld, 0, Translation(1.f, 0.f, 0.f), _neck);
  EXPECT_TRUE(pomtest::MatricesNear(Global(_ref, _neck), Translation(1.f, 0.f, 0.f) * before));
}

TEST_F(TransformFromTransMatTest, BindPoseEditCarriesTheReferencePosesAlong) {
  CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(_character);
  ASSERT_NE(bind, nullptr);
  // This slot and the neck's slot in the old reference pose are changed so that the three poses
  // differ. Copying the edited matrix from one pose to the others would then fail; each must apply
  // the rotation to its own matrices.
  bind->SetMatrix(1, Translation(0.f, 4.f, 0.f) * Turn(10.f, Vec3f(0.f, 0.f, 1.f)));
  SetMemberValue(_character, CCharacter::__CurrentPose, bind);
  CCharacterPose* old = _character->GetRefPoseOld();
  ASSERT_NE(old, nullptr);
  old->SetMatrix(2, Translation(0.f, 1.f, 0.f));
  Finalize();
  // Mode 2 is the precondition for the other poses to follow. It comes from making the bind pose
  // current above.
  ASSERT_EQ(_spine->GetCurrentTransformMode(true), 2);

  const Mat4f rotation = Turn(50.f, Vec3f(1.f, 0.f, 0.f));
  struct Before {
    const CCharacterPose* pose;
    Mat4f spine, neck;
  } before[] = {{bind, Global(bind, _spine), Global(bind, _neck)},
                {_ref, Global(_ref, _spine), Global(_ref, _neck)},
                {old, Global(old, _spine), Global(old, _neck)}};
  // Just the spine is passed in. In each pose its global matrix must gain the rotation, and the
  // neck's slot must be corrected against that pose's own matrices.
  TransformFromTransMat(OrientationLocal, FlagPivotEdition, rotation, _spine);
  for (const Before& b : before) {
    SCOPED_TRACE(b.pose->GetName().GetName().toStdString());
    EXPECT_TRUE(pomtest::MatricesNear(Global(b.pose, _spine), b.spine * rotation));
    EXPECT_TRUE(pomtest::MatricesNear(Global(b.pose, _neck), b.neck));
  }
  // One undo step restores all three poses.
  Finalize();
  // The poses' preparation was closed as an earlier step, so this undo returns to the recorded
  // matrices and not to the poses as first built.
  CUndoRedoManager::Get()->Undo(_document);
  for (const Before& b : before) {
    EXPECT_TRUE(pomtest::MatricesNear(Global(b.pose, _spine), b.spine));
    EXPECT_TRUE(pomtest::MatricesNear(Global(b.pose, _neck), b.neck));
  }
}

TEST_F(TransformFromTransMatTest, NothingWrittenWithoutHandleOrForAZeroScale) {
  // No current pose: no edit handle.
  SetMemberValue(_character, CCharacter::__CurrentPose, nullptr);
  const std::vector<Mat4f> before = _ref->GetMatrices();
  TransformFromTransMat(OrientationLocal, FlagPivotEdition, Turn(30.f, Vec3f(0.f, 1.f, 0.f)), _spine);
  // The comparison is exact, so even rewriting the slots with rounded values would fail.
  EXPECT_EQ(_ref->GetMatrices(), before);

  // An object scaled to zero has no frame to turn in.
  CObject3D* flat = pomtest::MakeNamed<CObject3D>("Flat", _scene);
  // A matrix scaled to zero has no inverse, so a local edit cannot be worked out from it and the
  // matrix must stay exactly as it is.
  flat->SetLTM(glm::scale(Mat4f(1.f), Vec3f(0.f)));
  TransformFromTransMat(OrientationLocal, 0, Turn(30.f, Vec3f(0.f, 1.f, 0.f)), flat);
  EXPECT_EQ(flat->GetLTM(), glm::scale(Mat4f(1.f), Vec3f(0.f)));
  // A null object must simply be ignored; the test passes here if the call returns.
  TransformFromTransMat(OrientationLocal, 0, Mat4f(1.f), nullptr);
}

TEST_F(TransformFromTransMatTest, ObjectOutsideCharactersEditsItsLTM) {
  CObject3D* lamp = pomtest::MakeNamed<CObject3D>("Lamp", _scene);
  CObject3D* shade = pomtest::MakeNamed<CObject3D>("Shade", lamp);
  lamp->SetLTM(Translation(2.f, 0.f, 0.f));
  shade->SetLTM(Translation(0.f, 1.f, 0.f));
  const Mat4f shadeGlobal = shade->GetNoPoseGTT().matrix;
  const Mat4f rotation = Turn(90.f, Vec3f(0.f, 0.f, 1.f));
  // The shade stands at (2, 1, 0). Once the lamp has turned 90 degrees about Z, the shade's local
  // offset must change from (0, 1, 0) to (1, 0, 0) for it to stay there.
  TransformFromTransMat(OrientationLocal, FlagPivotEdition, rotation, lamp);
  EXPECT_TRUE(pomtest::MatricesNear(lamp->GetLTM(), Translation(2.f, 0.f, 0.f) * rotation));
  EXPECT_TRUE(pomtest::MatricesNear(shade->GetNoPoseGTT().matrix, shadeGlobal));
}

}  // namespace
