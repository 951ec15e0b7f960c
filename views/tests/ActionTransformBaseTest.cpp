// The transform core: the global-transform providers, the rig path (poses, pivot edition, the
// reference poses following a bind-pose edit, animations reoriented after a pivot turn) and the
// animation path (the keys of the stack's key selection, children counter-rotated).
#include "views/ActionTransformBase.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/tests/SpaceSwitchFixture.h"
#include "app/actions/UserActionInfo.h"
#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/MatrixCompare.h"
#include "ui/dialogs/DialogManager.h"
#include "views/SmartGTTCompute.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

// The core has no command of its own: the tests drive it through this one.
class CActionTestTransform : public CActionTransformBase {
  // Gives the core the action info that a user action needs. Execute stays empty, as the tests
  // call TransformFromTransMat directly and finalize the undo step themselves.
  POM_USER_ACTION(CActionTestTransform)

 public:
  void Execute(const CParamListBase&, CParamList**) override {}
  // Opens the core's node table to the tests, which use it to see which objects a transform has
  // taken up.
  const std::map<CObject3D*, NodeInfo>& Nodes() const { return m_nodeInfos; }
};

// A controller that refuses every key of the objects it constrains.
class CTransformTestLock : public CController3D {
  POM_DATA_OBJECT(CTransformTestLock)

 public:
  // Answers 2, a refusal, whatever the object, layer or channels, so a test can lock an object
  // simply by constraining it with this controller.
  int ConstraintAllowsSpinnerTransform(const CObject3D*, const CAnimStack*, unsigned,
                                       unsigned) const override {
    return 2;
  }
};

}  // namespace

POM_DATA_OBJECT_CLASS(CTransformTestLock, CController3D, "Transform Test Lock", 0, "");

CUserActionInfo<CActionTestTransform> CActionTestTransform::ActionInfo("CActionTestTransform", 0);

namespace {

using Action = CActionTestTransform;
constexpr float kQuarter = 1.5707964f;
const Vec3f kX(1.f, 0.f, 0.f);
const Vec3f kZ(0.f, 0.f, 1.f);

// The space-switch rig with the interface set to the rig context. The animation tests further down
// derive from it and switch the context to 1, so the same transform call edits poses in one group
// and keys in the other.
class TransformCoreTest : public scenetest::SpaceSwitchFixture {
 protected:
  void SetUp() override {
    SpaceSwitchFixture::SetUp();
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{0});
    Finalize();
  }

  // A bind pose made from the reference pose becomes current, and the old reference pose differs.
  void EnterBindPose() {
    // The hip gets another matrix in the new pose, and the spine another one in the old reference
    // pose. All three poses then differ, and a result copied from one to another would be noticed.
    _bind = CCharacterPose::BuildPoseFromRefPoseState(_hero);
    ASSERT_NE(_bind, nullptr);
    _bind->SetMatrix(_hip->GetControllerIndex(), T(0.f, 12.f, 0.f) * R(0.4f, kZ));
    SetMemberValue(_hero, CCharacter::__CurrentPose, _bind);
    ASSERT_NE(_hero->GetRefPoseOld(), nullptr);
    _hero->GetRefPoseOld()->SetMatrix(_spine->GetControllerIndex(), T(0.f, 6.f, 1.f));
    Finalize();
    // Confirms that the hip is now edited through the bind pose. A failed ASSERT ends only this
    // helper; the calling test carries on.
    ASSERT_EQ(_hip->GetCurrentTransformMode(true), 2);
  }

  Mat4f Global(const CCharacterPose* pose, const CObject3D* object) const {
    return _hero->GetPoseCTM(pose, object);
  }

  // Flushed first, so that messages still waiting are counted. The result is a copy, so a length
  // taken earlier is not changed by later messages.
  static std::vector<QString> LogLines() {
    CLogProgressManager::Get()->Flush();
    return CLogProgressManager::Get()->GetMessages();
  }

  // Stays null until EnterBindPose has run.
  CCharacterPose* _bind = nullptr;
};

// ---- Providers ----

TEST_F(TransformCoreTest, RigProviderSnapshotsOnFirstRequest) {
  SmartGTTComputeRig rig(CActionTransformBase::OrientationLocal);
  // A root's space is the identity.
  const Transform& rootSpace = rig.GetGTTp_Current(_hero);
  EXPECT_TRUE(pomtest::MatricesNear(rootSpace.matrix, Mat4f(1.f), 0.f));
  // Compares addresses: the space of a root and the global transform of no object are the same
  // stored identity, not two equal ones.
  EXPECT_EQ(&rootSpace, &rig.GetGTT_Current(nullptr));
  // Asked twice, the same value even after the scene changed in between.
  const Transform& spine = rig.GetGTT_Current(_spine);
  const Mat4f before = spine.matrix;
  // The hip is the spine's parent and is moved both in its local matrix and in the reference pose.
  // A provider that computed anew would now return another matrix for the spine.
  _hip->SetLTM(T(5.f, 0.f, 0.f));
  _hero->FindRefPose()->SetMatrix(_hip->GetControllerIndex(), T(5.f, 0.f, 0.f));
  EXPECT_EQ(&spine, &rig.GetGTT_Current(_spine));
  EXPECT_TRUE(pomtest::MatricesNear(rig.GetGTT_Current(_spine).matrix, before, 0.f));
  // The frame drops scale, keeps the position.
  SmartGTTComputeRig scaled(CActionTransformBase::OrientationLocal);
  _hero->FindRefPose()->SetMatrix(
      _hip->GetControllerIndex(),
      T(0.f, 10.f, 0.f) * R(0.5f, kZ) * glm::scale(Mat4f(1.f), Vec3f(2.f, 3.f, 4.f)));
  const Mat4f frame = scaled.GetSpinnerMatFrame(_hip);
  EXPECT_TRUE(pomtest::MatricesNear(frame, T(0.f, 10.f, 0.f) * R(0.5f, kZ), 1e-5f));
  // In the world orientation the rotation is dropped as well, so only the hip's position remains
  // in the frame.
  SmartGTTComputeRig world(CActionTransformBase::OrientationWorld);
  EXPECT_TRUE(pomtest::MatricesNear(world.GetSpinnerMatFrame(_hip), T(0.f, 10.f, 0.f), 1e-5f));
}

TEST_F(TransformCoreTest, AnimationProviderHasOneValuePerKey) {
  SetKey(_spine, _top, 1, Turn(kQuarter, kZ, Vec3f(2.f, 5.f, 0.f)));
  Finalize();
  // Without keys, each getter returns an empty list, so callers cannot rely on there being a first
  // element.
  const std::vector<unsigned> none;
  SmartGTTComputeAnim empty(_top, none, CActionTransformBase::OrientationLocal);
  EXPECT_TRUE(empty.GetGTTs(_spine).empty());
  EXPECT_TRUE(empty.GetSpaceGTTs(_spine).empty());
  EXPECT_TRUE(empty.GetSpinnerMatFrame(_spine).empty());

  const std::vector<unsigned> keys{0, 1};
  SmartGTTComputeAnim anim(_top, keys, CActionTransformBase::OrientationLocal);
  const std::vector<Transform>& gtts = anim.GetGTTs(_hand);
  ASSERT_EQ(gtts.size(), 2u);
  // The list follows the key indices passed in: entry 1 belongs to key 1, which lies at frame 10.
  EXPECT_TRUE(pomtest::MatricesNear(gtts[1].matrix, _hand->GetAnimGTT(_walk, 10).matrix, 1e-4f));
  // The space of the hand is its parent, the spine, at the same frame.
  EXPECT_TRUE(
      pomtest::MatricesNear(anim.GetSpaceGTTs(_hand)[1].matrix, _spine->GetAnimGTT(_walk, 10).matrix, 1e-4f));
  // The spine's key changes after the hand has been read. The same list must come back, and the
  // frame asked for next must agree with that snapshot, not with the new key.
  SetKey(_spine, _top, 1, Move(0.f, 0.f, 0.f));
  EXPECT_EQ(&gtts, &anim.GetGTTs(_hand));
  EXPECT_TRUE(pomtest::MatricesNear(anim.GetSpinnerMatFrame(_hand)[1], gtts[1].matrix, 1e-5f));
}

// ---- Rig path ----

TEST_F(TransformCoreTest, ParentAndChildMoveFromTheirOwnSnapshots) {
  // Globals taken before anything moves; every expectation below is built from them.
  const Mat4f hip = _hip->GetCurrentGTT().matrix;
  const Mat4f spine = _spine->GetCurrentGTT().matrix;
  CSelection::SelectObject(_hip);
  CSelection::SelectObject(_spine);
  Action action;
  // Parent and child are both selected, and each is moved by its own snapshot. The hip carries the
  // spine along by 1, and the spine's own move adds 1, so the spine's global ends up 2 units
  // further along X.
  action.TransformFromTransMat(_scene, Action::KindMove, Action::OrientationWorld, 0, T(1.f, 0.f, 0.f),
                               Action::AllMRSChannels);
  EXPECT_EQ(action.Nodes().size(), 2u);
  EXPECT_TRUE(pomtest::MatricesNear(_hip->GetCurrentGTT().matrix, T(1.f, 0.f, 0.f) * hip, 1e-5f));
  // The child's local matrix is its moved global under the parent as it stood before.
  EXPECT_TRUE(pomtest::MatricesNear(*_hero->FindRefPose()->GetMatrix(_spine->GetControllerIndex()),
                                    glm::inverse(hip) * T(1.f, 0.f, 0.f) * spine, 1e-5f));
  // A re-execution after undo recomputes from the snapshot; a call naming another object still moves
  // the first selection.
  Finalize();
  Undo(_scene);
  // The same action object runs again with a move of 2. The hip must stand at 2 and not at 3,
  // which shows that the second run does not add to the first.
  action.TransformFromTransMat(_scene, Action::KindMove, Action::OrientationWorld, 0, T(2.f, 0.f, 0.f),
                               Action::AllMRSChannels, _prop);
  EXPECT_TRUE(pomtest::MatricesNear(_hip->GetCurrentGTT().matrix, T(2.f, 0.f, 0.f) * hip, 1e-5f));
  EXPECT_EQ(action.Nodes().count(_prop), 0u);
}

TEST_F(TransformCoreTest, PivotEditionInTheBindPoseKeepsChildrenAndCarriesTheReferencePoses) {
  EnterBindPose();
  // The bind pose that is edited, then the two reference poses that have to follow it. The traced
  // number in a failure is the index in this list.
  CCharacterPose* poses[] = {_bind, _hero->FindRefPose(), _hero->GetRefPoseOld()};
  struct Before {
    Mat4f hip, spine, prop;
  } before[3];
  // Stored for each pose separately, because the same turn leads to a different global matrix in
  // each.
  for (int p = 0; p < 3; ++p)
    before[p] = {Global(poses[p], _hip), Global(poses[p], _spine), Global(poses[p], _prop)};
  const Mat4f turn = R(0.7f, kX);
  Action action;
  // The hip is passed as the object, so no selection is needed. In the expectations the turn
  // stands to the right of the old matrix, which means about the joint's own axes.
  action.TransformFromTransMat(_scene, Action::KindRotate, Action::OrientationLocal, Action::FlagPivotEdition,
                               turn, Action::AllMRSChannels, _hip);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    // The joint turns about its own axes in each pose; both children stay where they were.
    EXPECT_TRUE(pomtest::MatricesNear(Global(poses[p], _hip), before[p].hip * turn, 1e-4f));
    EXPECT_TRUE(pomtest::MatricesNear(Global(poses[p], _spine), before[p].spine, 1e-4f));
    EXPECT_TRUE(pomtest::MatricesNear(Global(poses[p], _prop), before[p].prop, 1e-4f));
  }
  // One undo step restores every pose.
  Finalize();
  Undo(_scene);
  for (int p = 0; p < 3; ++p) {
    EXPECT_TRUE(pomtest::MatricesNear(Global(poses[p], _hip), before[p].hip, 1e-5f));
    EXPECT_TRUE(pomtest::MatricesNear(Global(poses[p], _spine), before[p].spine, 1e-5f));
  }
}

TEST_F(TransformCoreTest, PivotTurnOverNonUniformKeysLeavesThemAndWarns) {
  SetKey(_spine, _top, 0, Turn(0.3f, kZ, Vec3f(1.f, 5.f, 0.f)));
  SetKey(_hand, _top, 0, Move(3.f, 1.f, 0.f));
  CMRSKey stretched = Turn(0.2f, kX, Vec3f(0.f, 5.f, 0.f));
  // One key with a stretched Z is enough. Key 0 of the same track has no stretch, yet the test
  // expects it to stay as it was, so the track is left alone as a whole.
  stretched.SetScale(Vec3f(1.f, 1.f, 1.5f));
  SetKey(_spine, _top, 1, stretched);
  Finalize();
  EnterBindPose();
  const CMRSKey key0 = Track(_spine, _top)->GetKeyMRS(0)->GetMRS();
  // Counted after the bind pose has been entered, so only messages of the transform itself can
  // make up the difference.
  const size_t lines = LogLines().size();
  Action action;
  action.TransformFromTransMat(_scene, Action::KindRotate, Action::OrientationLocal, Action::FlagPivotEdition,
                               R(0.5f, kX), Action::AllMRSChannels, _spine, nullptr, true);
  EXPECT_TRUE(CMRSKey::IsEqual(Track(_spine, _top)->GetKeyMRS(0)->GetMRS(), key0));
  // The list of refused joints is static and shared by all transforms. It has to be empty again
  // after the warning, or its joints would turn up in the next one.
  EXPECT_TRUE(CActionTransformBase::_jointArrayWithNonUniformScaleInAnimation.empty());
  const std::vector<QString> after = LogLines();
  ASSERT_EQ(after.size(), lines + 1);
  EXPECT_TRUE(after.back().startsWith("Warning / The joint Spine has not been updated"))
      << after.back().toStdString();
}

TEST_F(TransformCoreTest, PivotTurnOverUniformKeysReorientsThem) {
  SetKey(_spine, _top, 0, Turn(0.3f, kZ, Vec3f(1.f, 5.f, 0.f)));
  SetKey(_hand, _top, 0, Move(3.f, 1.f, 0.f));
  Finalize();
  EnterBindPose();
  // Both keys are copied before the transform, since the tracks are changed in place.
  const CMRSKey spine = Track(_spine, _top)->GetKeyMRS(0)->GetMRS();
  const CMRSKey hand = Track(_hand, _top)->GetKeyMRS(0)->GetMRS();
  // In the bind pose the spine's frame is its own axes: R is the turn itself.
  const Mat4f turn = R(0.5f, kX);
  Action action;
  action.TransformFromTransMat(_scene, Action::KindRotate, Action::OrientationLocal, Action::FlagPivotEdition,
                               turn, Action::AllMRSChannels, _spine);
  const CMRSKey spineAfter = Track(_spine, _top)->GetKeyMRS(0)->GetMRS();
  // A row vector times a matrix applies the transposed matrix, which for a rotation is the
  // inverse. The key's axis is thus expressed in the turned frame of the joint, while w, which
  // holds the angle, is unchanged.
  const Vec4f q = Vec4f(spine.rotation.x, spine.rotation.y, spine.rotation.z, spine.rotation.w) * turn;
  EXPECT_NEAR(spineAfter.rotation.x, q.x, 1e-5f);
  EXPECT_NEAR(spineAfter.rotation.w, q.w, 1e-5f);
  // The child joint's key translations turn by the same matrix.
  const Vec3f t = hand.GetTranslation() * glm::mat3(turn);
  // For the hand's (3, 1, 0) and a turn of 0.5 about X, the inverse gives about (3, 0.878,
  // -0.479). The hand keeps its place although the axes it is measured in have turned.
  EXPECT_NEAR(Track(_hand, _top)->GetKeyMRS(0)->GetMRS().translationX, t.x, 1e-5f);
  EXPECT_NEAR(Track(_hand, _top)->GetKeyMRS(0)->GetMRS().translationY, t.y, 1e-5f);
  EXPECT_NEAR(Track(_hand, _top)->GetKeyMRS(0)->GetMRS().translationZ, t.z, 1e-5f);
}

// ---- Animation path ----

class TransformCoreAnimTest : public TransformCoreTest {
 protected:
  void SetUp() override {
    TransformCoreTest::SetUp();
    // Context 1 sends the transform to the keys of the current layer and no longer to the poses.
    // The base SetUp has just set 0, so this must come after it.
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    SetMemberValue(_scene, CScene::__CurrentCharacter, _hero);
    _walk->SetCurrentStack(_top);
    SetKey(_spine, _top, 0, Move(0.f, 5.f, 0.f));
    // At key 1 the spine has turned a quarter about Z, so the hand's offset of 3 along X points
    // along the world's Y at frame 10. At key 0 nothing is turned.
    SetKey(_spine, _top, 1, Turn(kQuarter, kZ, Vec3f(2.f, 5.f, 0.f)));
    SetKey(_hand, _top, 0, Move(3.f, 0.f, 0.f));
    SetKey(_hand, _top, 1, Move(3.f, 0.f, 0.f));
    Finalize();
  }

  // One byte per key of the layer, nonzero for a selected key. The selection object is found
  // through its parent, the layer, and is finalized as a step of its own.
  void SelectKeys(const std::vector<uint8_t>& bytes) {
    auto* selection = CAnimStackSelection::Create_();
    selection->SetParent(_top);
    selection->SetSelectionArray(bytes);
    Finalize();
  }

  // Position from the evaluated animation, the fourth column of the matrix, so the tests check
  // what is played and not the raw key values.
  Vec3f SpineAt(int frame) { return Vec3f(_spine->GetAnimGTT(_walk, frame).matrix[3]); }
};

TEST_F(TransformCoreAnimTest, KeySelectionDecidesTheEditedKeys) {
  struct Case {
    const char* what;
    bool hasSelection;
    std::vector<uint8_t> bytes;
    bool key0Moves, key1Moves;
  } cases[] = {
      {"no selection object: key 0", false, {}, true, false},
      {"all zeros: none", true, {0, 0, 0}, false, false},
      {"key 1 selected", true, {0, 1, 0}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row without a selection object has to come first. The undo at the end of a row takes
    // back the move only, so a selection made by one row stays under the layer for the next.
    if (c.hasSelection) SelectKeys(c.bytes);
    const Vec3f at0 = SpineAt(0), at10 = SpineAt(10);
    Action action;
    action.TransformFromTransMat(_scene, Action::KindMove, Action::OrientationWorld, 0, T(0.f, 0.f, 2.f),
                                 Action::AllMRSChannels, _spine, nullptr, false, _top);
    EXPECT_NEAR(SpineAt(0).z, at0.z + (c.key0Moves ? 2.f : 0.f), 1e-4f);
    EXPECT_NEAR(SpineAt(10).z, at10.z + (c.key1Moves ? 2.f : 0.f), 1e-4f);
    // The move was along Z alone; a shift in X would mean that the key's rotation had leaked into
    // the world move.
    EXPECT_NEAR(SpineAt(10).x, at10.x, 1e-4f);
    Finalize();
    Undo(_scene);
    EXPECT_NEAR(SpineAt(10).z, at10.z, 1e-5f);
  }
}

TEST_F(TransformCoreAnimTest, WithoutAnyStackNothingChangesAndNoStepIsRecorded) {
  // The current layer is cleared and the call below passes none either, so the core has no keys to
  // work on.
  CDialogManager::Get()->SetCurrentStack(nullptr);
  const CMRSKey before = Track(_spine, _top)->GetKeyMRS(0)->GetMRS();
  Action action;
  action.TransformFromTransMat(_scene, Action::KindMove, Action::OrientationWorld, 0, T(0.f, 0.f, 2.f),
                               Action::AllMRSChannels, _spine);
  EXPECT_TRUE(action.Nodes().empty());
  EXPECT_TRUE(CMRSKey::IsEqual(Track(_spine, _top)->GetKeyMRS(0)->GetMRS(), before));
  // A false result means that nothing had been recorded since the last step, so a transform
  // without effect adds no empty entry to the undo list.
  EXPECT_FALSE(CUndoRedoManager::Get()->FinalizeAction(CAtom("Move"), 0));
}

TEST_F(TransformCoreAnimTest, RotationKeepingChildrenCounterRotatesTheUnselectedChild) {
  SelectKeys({0, 1, 0});
  // Taken at frame 10, the time of the one selected key. Both matrices are needed: the spine must
  // turn by exactly the given rotation while the hand's orientation stays.
  const Mat4f hand = _hand->GetAnimGTT(_walk, 10).matrix;
  const Mat4f spine = _spine->GetAnimGTT(_walk, 10).matrix;
  const Mat4f turn = R(0.6f, kX);
  Action action;
  action.TransformFromTransMat(_scene, Action::KindRotateKeepChildren, Action::OrientationLocal, 0, turn,
                               Action::AllMRSChannels, _spine, nullptr, false, _top);
  EXPECT_TRUE(pomtest::MatricesNear(_spine->GetAnimGTT(_walk, 10).matrix, spine * turn, 1e-4f));
  // The hand keeps its orientation (its position follows the turned spine).
  const Mat4f handAfter = _hand->GetAnimGTT(_walk, 10).matrix;
  EXPECT_TRUE(pomtest::MatricesNear(Mat4f(glm::mat3(handAfter)), Mat4f(glm::mat3(hand)), 1e-4f));
  // A hand whose controller refuses the key keeps it.
  Finalize();
  Undo(_scene);
  const CMRSKey handKey = Track(_hand, _top)->GetKeyMRS(1)->GetMRS();
  // From here on the hand's key may not be written. Its orientation can then no longer be held,
  // but the spine must still make its full turn.
  _hand->SetConstraint(Make<CTransformTestLock>("Lock", _scene));
  Finalize();
  Action locked;
  locked.TransformFromTransMat(_scene, Action::KindRotateKeepChildren, Action::OrientationLocal, 0, turn,
                               Action::AllMRSChannels, _spine, nullptr, false, _top);
  EXPECT_TRUE(CMRSKey::IsEqual(Track(_hand, _top)->GetKeyMRS(1)->GetMRS(), handKey));
  EXPECT_TRUE(pomtest::MatricesNear(_spine->GetAnimGTT(_walk, 10).matrix, spine * turn, 1e-4f));
  // A plain rotation turns the hand along.
  Finalize();
  // Takes back the transform only. The lock was finalized as a separate step and is still on the
  // hand.
  Undo(_scene);
  Action plain;
  plain.TransformFromTransMat(_scene, Action::KindRotate, Action::OrientationLocal, 0, turn,
                              Action::AllMRSChannels, _spine, nullptr, false, _top);
  // Without the counter-rotation, the hand inherits the spine's turn of 0.6. The tolerance is
  // wider than above, so that rounding alone cannot count as a difference.
  EXPECT_FALSE(pomtest::MatricesNear(Mat4f(glm::mat3(_hand->GetAnimGTT(_walk, 10).matrix)),
                                     Mat4f(glm::mat3(hand)), 1e-3f));
}

}  // namespace
