// The reverse-foot controller in a document: the add command's controller, its seven locators and
// where they stand on the leg, the names, the refusals of the add command, what the controller lets
// the editors change, and the links a save and a reload keep.

#include "animation/ClipboardData.h"
#include "animeditors/ObjectKeyDataElementReverseFoot.h"
#include "app/preferences/TransformPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/tests/ReverseFootTestFixture.h"
#include "scene/CharacterPose.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/RetargetingMatching.h"
#include "scene/Scene.h"
#include "scene/SymmetricalInfo.h"
#include "tests/support/FileVersion.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using rigtest::ReverseFootFixture;

class ControllerReverseFootTest : public ReverseFootFixture {};

TEST_F(ControllerReverseFootTest, LocatorNamesCoverTheSevenIndicesAndNothingElse) {
  const char* expected[] = {"ShoeSoleHeel",     "ShoeSoleLeft",      "ShoeSoleRight",    "ShoeSoleToes",
                            "ShoeSkeletonToes", "ShoeSkeletonPlant", "ShoeSkeletonAnkle"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(CControllerReverseFoot::ItemName(i), QString::fromLatin1(expected[i]));
  for (int index : {-1, 7, 100}) EXPECT_EQ(CControllerReverseFoot::ItemName(index), "ShoeGroupFailedNaming");
}

TEST_F(ControllerReverseFootTest, TheAddCommandNamesTheControllerAndItsLocatorsAfterTheBallJoint) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  AddFoot();
  ASSERT_NE(_foot, nullptr);
  EXPECT_EQ(_foot->GetName().GetName(), "RF_ball_L");
  EXPECT_EQ(_foot->GetParent(), _character);
  ASSERT_EQ(_foot->GetShoe().GetCount(), 7u);
  EXPECT_EQ(_foot->GetNbJoints(), 4u);
  EXPECT_EQ(_foot->GetAnkleJoint(), _ankle);
  EXPECT_EQ(_foot->GetBallJoint(), _ball);
  CDataObject* parent = _foot;
  for (unsigned i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    CReverseFootLocator_VK* locator = _foot->GetLocator(i);
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(locator->GetName().GetName(),
              "RF_ball_L_" + CControllerReverseFoot::ItemName(static_cast<int>(i)));
    EXPECT_EQ(locator->GetIndex(), i);
    EXPECT_EQ(locator->GetCategory(), 1u);
    EXPECT_EQ(locator->GetType(), i < 4 ? i + 2 : 1u);
    EXPECT_EQ(locator->GetController(), _foot);
    EXPECT_EQ(locator->GetConstraint(), _foot);
    // One chain: the controller, then each locator under the previous one.
    EXPECT_EQ(locator->GetParent(), parent);
    parent = locator;
    // Only the sole pivots can be selected; every locator keeps an editable pivot.
    EXPECT_EQ(locator->CanSelect(), i < 4);
    EXPECT_TRUE(locator->CanEditPivot());
    EXPECT_NE(locator->GetControllerIndex(), -1);
  }
  for (CObject3D* joint : std::vector<CObject3D*>{_hip, _knee, _ankle, _ball})
    EXPECT_EQ(joint->GetConstraint(), _foot);
  // The new controller is the one selected, with a track in the layer that animates the leg.
  EXPECT_TRUE(_foot->IsSelected());
  EXPECT_NE(_foot->GetIKTrack(_stack), nullptr);
}

// The sole pivots around the controller, which stands on the ground under the ankle facing along
// the ankle -> ball direction, and the skeleton markers on the joints.
TEST_F(ControllerReverseFootTest, InitPlacesTheSoleAroundTheAnkleAlongTheFoot) {
  const struct {
    const char* name;
    Vec3f forward;
  } cases[] = {{"along +Z", {0.f, 0.f, 1.f}}, {"turned", {0.6f, 0.f, 0.8f}}, {"backward", {-1.f, 0.f, 0.f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BuildLeg(c.name, "ball_L", c.forward);
    AddFoot();
    ASSERT_NE(_foot, nullptr);
    const Mat4f controller = _foot->GetUsefulGTM();
    const Vec3f ankle = Position(_ankle->GetUsefulGTM());
    const Vec3f ball = Position(_ball->GetUsefulGTM());
    const Vec3f lateral(c.forward.z, 0.f, -c.forward.x);
    ExpectNear(Position(controller), Vec3f(ankle.x, 0.f, ankle.z));
    ExpectNear(Vec3f(controller[2]), c.forward);
    ExpectNear(Vec3f(controller[0]), lateral);
    ExpectNear(Vec3f(controller[1]), Vec3f(0.f, 1.f, 0.f));
    // In the controller's frame, for an ankle -> ball length of 10.
    const Vec3f pivots[4] = {{0.f, 0.f, -5.f}, {5.f, 0.f, 5.f}, {-5.f, 0.f, 5.f}, {0.f, 0.f, 15.f}};
    for (unsigned i = 0; i < 4; ++i)
      ExpectNear(Position(glm::inverse(controller) * _foot->GetLocator(i)->GetUsefulGTM()), pivots[i]);
    ExpectNear(Position(_foot->GetLocator(4)->GetUsefulGTM()), ankle + 1.5f * (ball - ankle));
    ExpectNear(Position(_foot->GetLocator(5)->GetUsefulGTM()), ball);
    ExpectNear(Position(_foot->GetLocator(6)->GetUsefulGTM()), ankle);
    // The leg's joints are not turned: the roll axis is the lateral axis itself.
    ExpectNear(Vec3f(_foot->GetRollAxisPlant()), lateral);
    EXPECT_EQ(_foot->GetRollAxisPlant().w, 0.f);
  }
}

TEST_F(ControllerReverseFootTest, AVerticalFootKeepsAFiniteFrameAndTheCommandRefusesIt) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 0.f));
  const size_t logged = CLogProgressManager::Get()->GetMessages().size();
  EXPECT_EQ(CActionAddReverseFoot::PublicExecute(_hip, _ball), nullptr);
  CLogProgressManager::Get()->Flush();
  const std::vector<QString>& messages = CLogProgressManager::Get()->GetMessages();
  ASSERT_GT(messages.size(), logged);
  EXPECT_TRUE(messages.back().contains("vertical or null ankle-ball axis")) << messages.back().toStdString();
  Finalize("Refused");

  // Set up directly, the controller keeps the lateral axis +X instead of dividing by zero.
  auto* foot = Make<CControllerReverseFoot>("Foot", _character);
  {
    CRefArrayAccessor<CObject3D> chain(foot, CControllerIK::__JointsString);
    for (CObject3D* joint : std::vector<CObject3D*>{_hip, _knee, _ankle, _ball})
      chain.Insert(static_cast<uint32_t>(chain.Array().GetCount()), joint);
  }
  foot->Init(true);
  Finalize("Vertical foot");
  const Mat4f controller = foot->GetUsefulGTM();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(controller[c][r]));
  ExpectNear(Vec3f(foot->GetRollAxisPlant()), Vec3f(1.f, 0.f, 0.f));
  ExpectNear(Vec3f(controller[2]), Vec3f(0.f, 0.f, 1.f));
}

TEST_F(ControllerReverseFootTest, TheAddCommandRefusesShortChainsAndObjectsOtherThanJoints) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  const size_t logged = CLogProgressManager::Get()->GetMessages().size();
  EXPECT_EQ(CActionAddReverseFoot::PublicExecute(_knee, _ball), nullptr);  // three joints
  EXPECT_EQ(CActionAddReverseFoot::PublicExecute(_ball, _ball), nullptr);
  EXPECT_EQ(CActionAddReverseFoot::PublicExecute(_character, _ball), nullptr);
  CLogProgressManager::Get()->Flush();
  EXPECT_EQ(CLogProgressManager::Get()->GetMessages().size(), logged + 3);
  Finalize("Refused");
  std::vector<CControllerReverseFoot*> feet;
  _character->GetChildrenOfKindRec(feet);
  EXPECT_TRUE(feet.empty());
  EXPECT_EQ(_ball->GetConstraint(), nullptr);
  // Given the ball joint first, the command still builds the leg from the hip down.
  _foot = CActionAddReverseFoot::PublicExecute(_ball, _hip);
  ASSERT_NE(_foot, nullptr);
  EXPECT_EQ(_foot->GetChainRootObject(), _hip);
  EXPECT_EQ(_foot->GetChainEndObject(), _ball);
}

TEST_F(ControllerReverseFootTest, TheBallJointAndTheAnklesScaleAreTheControllers) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  AddFoot();
  ASSERT_NE(_foot, nullptr);
  const struct {
    CObject3D* object;
    unsigned mask;
    int answer;
  } cases[] = {{_ball, 0x1FF, 2}, {_ball, 0x38, 2},  {_ankle, 0x1C0, 2}, {_ankle, 0x40, 2},
               {_ankle, 0x38, 1}, {_knee, 0x1C0, 1}, {_hip, 0x7, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object->GetName().GetName().toStdString() + " " + std::to_string(c.mask));
    EXPECT_EQ(_foot->ConstraintAllowsSpinnerTransform(c.object, _stack, 0, c.mask), c.answer);
  }
  uint32_t mask = 0xFFFFFFFF;
  _foot->UpdateAvailableTrackMask(mask);
  EXPECT_EQ(mask, 0x1FFFu);
  for (unsigned channel = 0; channel < 16; ++channel)
    EXPECT_EQ(_foot->HasAngleChannel(channel), channel >= 9 && channel <= 12) << channel;
  std::vector<CObject3D*> group;
  _foot->GetFunctionalObjectsGroup(1, group);
  ASSERT_GE(group.size(), 8u);
  for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(group[i], _foot->GetLocator(i));
  EXPECT_EQ(group[7], _foot);
}

TEST_F(ControllerReverseFootTest, OneUndoRemovesTheFootAndItsLinks) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  AddFoot();
  ASSERT_NE(_foot, nullptr);
  Undo(_character);
  std::vector<CControllerReverseFoot*> feet;
  _character->GetChildrenOfKindRec(feet);
  std::vector<CReverseFootLocator_VK*> locators;
  _character->GetChildrenOfKindRec(locators);
  EXPECT_TRUE(feet.empty());
  EXPECT_TRUE(locators.empty());
  for (CObject3D* joint : std::vector<CObject3D*>{_hip, _knee, _ankle, _ball})
    EXPECT_EQ(joint->GetConstraint(), nullptr);
  Redo(_character);
  _character->GetChildrenOfKindRec(feet);
  ASSERT_EQ(feet.size(), 1u);
  EXPECT_EQ(_ball->GetConstraint(), feet.front());
}

TEST_F(ControllerReverseFootTest, AFootSurvivesASaveAndReload) {
  BuildLeg("Hero", "ball_L", Vec3f(0.6f, 0.f, 0.8f));
  AddFoot();
  ASSERT_NE(_foot, nullptr);
  const Vec4f axis = _foot->GetRollAxisPlant();
  std::vector<Mat4f> placed;
  for (unsigned i = 0; i < 7; ++i) placed.push_back(_foot->GetLocator(i)->GetUsefulGTM());
  CScene* scene = LoadBytes(SaveBytes());
  ASSERT_NE(scene, nullptr);
  std::vector<CControllerReverseFoot*> feet;
  scene->GetChildrenOfKindRec(feet);
  ASSERT_EQ(feet.size(), 1u);
  CControllerReverseFoot* foot = feet.front();
  EXPECT_EQ(foot->GetName().GetName(), "RF_ball_L");
  ASSERT_EQ(foot->GetShoe().GetCount(), 7u);
  EXPECT_EQ(foot->GetNbJoints(), 4u);
  EXPECT_EQ(foot->GetBallJoint()->GetName().GetName(), "ball_L");
  EXPECT_EQ(foot->GetBallJoint()->GetConstraint(), foot);
  ExpectNear(Vec3f(foot->GetRollAxisPlant()), Vec3f(axis));
  for (unsigned i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    CReverseFootLocator_VK* locator = foot->GetLocator(i);
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(locator->GetController(), foot);
    EXPECT_EQ(locator->GetIndex(), i);
    EXPECT_EQ(locator->GetConstraint(), foot);
    ExpectNear(Position(locator->GetUsefulGTM()), Position(placed[i]));
  }
}

// Locators stored without their constraint, as documents before 19.3.3.9 have them, get it back
// on load; a newer document is read as it is.
TEST_F(ControllerReverseFootTest, LocatorsOfAnOlderDocumentGetTheirConstraint) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  AddFoot();
  ASSERT_NE(_foot, nullptr);
  for (unsigned i = 0; i < 7; ++i) _foot->GetLocator(i)->SetConstraint(nullptr);
  Finalize("Unconstrained locators");
  const QByteArray bytes = SaveBytes();
  const struct {
    short wip;
    bool constrained;
  } cases[] = {{8, true}, {9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wip);
    CScene* scene = LoadBytes(pomtest::WithFileVersion(bytes, 19, 3, 3, c.wip));
    ASSERT_NE(scene, nullptr);
    std::vector<CControllerReverseFoot*> feet;
    scene->GetChildrenOfKindRec(feet);
    ASSERT_EQ(feet.size(), 1u);
    for (unsigned i = 0; i < 7; ++i)
      EXPECT_EQ(feet.front()->GetLocator(i)->GetConstraint(), c.constrained ? feet.front() : nullptr) << i;
    // The joints keep their link either way.
    EXPECT_EQ(feet.front()->GetBallJoint()->GetConstraint(), feet.front());
  }
}

// Mirrored onto the other foot, the roll keeps its sense; twist, bank and the pole angle turn the
// other way.
TEST_F(ControllerReverseFootTest, MirroringKeepsTheRollAndTurnsTheSidewaysAngles) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  AddFoot();
  ASSERT_NE(_foot, nullptr);
  CAnimTrackReverseFoot_VK* track = _foot->GetReverseFootTrack(_stack);
  ASSERT_NE(track, nullptr);
  CKeyReverseFoot* source = track->GetKeyReverseFoot(1);
  source->RollAngle = 0.3f;
  source->TwistAngle = 0.2f;
  source->BankAngle = -0.1f;
  source->PoleAngle = 0.4f;
  source->Flags = CKeyIK::FlagLocked;
  Finalize("Keys");
  CMirrorMatch match;
  std::vector<SymmetricalInfo> infos(1);
  infos[0].source = _foot;
  infos[0].target = _foot;
  infos[0].channelMask = TrackTypeMRS::AllTracksMRS;
  std::vector<Controller3DInfo> controllers;
  const CMRSKey identity;
  _foot->CopyInfosToMirror(infos, _stack, track, controllers, {1}, identity, identity, _character, match,
                           true);
  EXPECT_EQ(infos[0].controllerFlag, 3u);
  ASSERT_EQ(controllers.size(), 1u);
  ASSERT_EQ(controllers[0].refArrays.size(), 1u);
  EXPECT_EQ(controllers[0].refArrays[0].size(), 5u);  // four joints and the controller's record

  const struct {
    const char* name;
    unsigned mask;
    float roll, twist, bank, pole;
  } cases[] = {{"every angle channel", 0x1FFF, 0.3f, -0.2f, 0.1f, -0.4f},
               {"roll and bank only", 0x1400, 0.3f, 0.f, 0.1f, 0.f}};
  SetMemberValue(CTransformPreferences::Find(), CTransformPreferences::__MirrorIKColor, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKeyReverseFoot* target = track->GetKeyReverseFoot(0);
    target->RollAngle = target->TwistAngle = target->BankAngle = target->PoleAngle = 0.f;
    _foot->ApplyMirrorSelectedKeysToSymmetricalObject(infos[0], _stack, track, controllers, {0}, c.mask,
                                                      identity, identity, identity, _foot);
    EXPECT_FLOAT_EQ(target->RollAngle, c.roll);
    EXPECT_FLOAT_EQ(target->TwistAngle, c.twist);
    EXPECT_FLOAT_EQ(target->BankAngle, c.bank);
    EXPECT_FLOAT_EQ(target->PoleAngle, c.pole);
    EXPECT_TRUE(target->IsLocked());
    EXPECT_EQ(target->RefArray.size(), 5u);
    EXPECT_EQ(track->GetKeyUpdateRequest(0) & 0x50u, 0x50u);
  }
}

TEST_F(ControllerReverseFootTest, TheMixerBlendsTheFootAnglesAndLocks) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  AddFoot();
  ASSERT_NE(_foot, nullptr);
  auto element = [](float pole, float roll, float bank, float twist, uint8_t lock) {
    auto* e = new ObjectKeyDataElementReverseFoot;
    e->poleAngle = pole;
    e->rollAngle = roll;
    e->bankAngle = bank;
    e->twistAngle = twist;
    e->flag = lock;
    return e;
  };
  // Walked from the last: the upper layer at half weight over the lower one at full weight.
  ObjectKeyDataElementBase* out = nullptr;
  _foot->Mixer_ExtraInfo(
      {{element(0.4f, 0.6f, -0.2f, 0.8f, 0), 0.5f}, {element(0.2f, 0.2f, 0.2f, 0.f, 1), 1.f}}, out);
  auto* merged = dynamic_cast<ObjectKeyDataElementReverseFoot*>(out);
  ASSERT_NE(merged, nullptr);
  EXPECT_FLOAT_EQ(merged->poleAngle, 0.3f);
  EXPECT_FLOAT_EQ(merged->rollAngle, 0.4f);
  EXPECT_FLOAT_EQ(merged->bankAngle, 0.f);
  EXPECT_FLOAT_EQ(merged->twistAngle, 0.4f);
  EXPECT_EQ(merged->flag, 1u);
  delete out;
}

// A locator is matched through its controller: the key mirroring leaves a foot with a partner to
// the controller, and the animation-exchange match of a controller gives its locators theirs.
TEST_F(ControllerReverseFootTest, LocatorsAreMatchedThroughTheirController) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  AddFoot();
  CControllerReverseFoot* left = _foot;
  CJoint* hip = Joint("hip_R", _character, Vec3f(-2.f, 10.f, 0.f));
  CJoint* knee = Joint("knee_R", hip, Vec3f(0.f, -5.f, 0.f));
  CJoint* ankle = Joint("ankle_R", knee, Vec3f(0.f, -4.f, 0.f));
  CJoint* ball = Joint("ball_R", ankle, Vec3f(0.f, -1.f, 10.f));
  CJoint* lone = Joint("lone", _character, Vec3f(9.f, 10.f, 0.f));
  CJoint* shin = Joint("shin", lone, Vec3f(0.f, -5.f, 0.f));
  CJoint* heel = Joint("heel", shin, Vec3f(0.f, -4.f, 0.f));
  CJoint* toe = Joint("toe", heel, Vec3f(0.f, -1.f, 10.f));
  Finalize("More legs");
  CControllerReverseFoot* right = CActionAddReverseFoot::PublicExecute(hip, ball);
  CControllerReverseFoot* single = CActionAddReverseFoot::PublicExecute(lone, toe);
  Finalize("More feet");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(single, nullptr);

  const CMirrorMatch match = CMirrorPreferences::BuildMirrorMatch(
      CMirrorPreferences::DefaultSuffixList, CMirrorPreferences::DefaultPrefixList,
      CMirrorPreferences::DefaultPatternList, CMirrorPreferences::DefaultPatternList2,
      CMirrorPreferences::DefaultPrefixListUpDown);
  EXPECT_TRUE(left->GetLocator(2)->SelfHandleSymetrical(*_character, match));
  EXPECT_TRUE(right->GetLocator(5)->SelfHandleSymetrical(*_character, match));
  EXPECT_FALSE(single->GetLocator(2)->SelfHandleSymetrical(*_character, match));

  const std::map<CObject3D*, CObject3D*> matches = {{left, right}, {single, _hip}};
  EXPECT_EQ(left->GetLocator(3)->TryMatchPOAN(matches), right->GetLocator(3));
  EXPECT_EQ(right->GetLocator(3)->TryMatchPOAN(matches), nullptr);
  // Matched with an object of another class, the controller has no locators to give.
  EXPECT_EQ(single->GetLocator(3)->TryMatchPOAN(matches), nullptr);

  // A stored pairing of the character gives its foot's controller a place, never its locators: they
  // follow their controller.
  auto* table = CRetargetingMatching::Create_();
  table->SetParent(_character);
  table->SetNullMatchForUnmatchedObjects();
  const CReferenceArray<CDataObject>& sources = table->GetSources();
  std::vector<CDataObject*> listed;
  for (uint32_t i = 0; i < sources.GetCount(); ++i) listed.push_back(sources.GetAt(i));
  for (CControllerReverseFoot* foot : {left, right, single}) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), foot), listed.end())
        << foot->GetName().GetName().toStdString();
    for (unsigned i = 0; i < 7; ++i)
      EXPECT_EQ(std::find(listed.begin(), listed.end(), foot->GetLocator(i)), listed.end())
          << foot->GetLocator(i)->GetName().GetName().toStdString();
  }
  EXPECT_NE(std::find(listed.begin(), listed.end(), hip), listed.end()) << "joints keep their place";
}

// Mirroring the skin hands the left foot over to the right leg: the right foot is made as the add
// command makes one, then its sole pivots are the reflections of the left foot's, its left pivot
// where the left foot's right one is reflected and conversely.
TEST_F(ControllerReverseFootTest, MirroringTheSkinReflectsTheSolePivotsOntoTheOtherFoot) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  CJoint* hip = Joint("hip_R", _character, Vec3f(-2.f, 10.f, 0.f));
  CJoint* knee = Joint("knee_R", hip, Vec3f(0.f, -5.f, 0.f));
  CJoint* ankle = Joint("ankle_R", knee, Vec3f(0.f, -4.f, 0.f));
  Joint("ball_R", ankle, Vec3f(0.f, -1.f, 10.f));
  _hip->SetName(CAtom(QStringLiteral("hip_L")));
  Finalize("Right leg");
  AddFoot();
  ASSERT_NE(_foot, nullptr);
  // The left foot's outer (left) pivot moved 2 further out: heel (0, 0, -5), left (7, 0, 5), right
  // (-5, 0, 5), toes (0, 0, 15) from the controller.
  CCharacterPose* pose =
      _character->GetCurrentPose() ? _character->GetCurrentPose() : _character->FindRefPose();
  ASSERT_NE(pose, nullptr);
  const Vec3f locals[] = {{0.f, 0.f, -5.f}, {7.f, 0.f, 10.f}, {-12.f, 0.f, 0.f}, {5.f, 0.f, 10.f}};
  for (unsigned i = 0; i < 4; ++i)
    pose->EditMatrix(_foot->GetLocator(i), glm::translate(Mat4f(1.f), locals[i]));
  Finalize("Wider sole");
  Vec3f pivots[4];
  for (unsigned i = 0; i < 4; ++i) pivots[i] = Position(_foot->GetLocator(i)->GetUsefulGTM());
  const Vec3f toesMarker = Position(_foot->GetLocator(4)->GetUsefulGTM());

  const CMirrorMatch match = CMirrorPreferences::BuildMirrorMatch(
      CMirrorPreferences::DefaultSuffixList, CMirrorPreferences::DefaultPrefixList,
      CMirrorPreferences::DefaultPatternList, CMirrorPreferences::DefaultPatternList2,
      CMirrorPreferences::DefaultPrefixListUpDown);
  auto* right = dynamic_cast<CControllerReverseFoot*>(_foot->HandleMirrorSkin(match));
  Finalize("Mirror skin");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->GetName().GetName(), "RF_ball_R");
  const auto reflect = [](const Vec3f& v) { return Vec3f(-v.x, v.y, v.z); };
  const unsigned reflectedFrom[4] = {0, 2, 1, 3};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectNear(Position(right->GetLocator(i)->GetUsefulGTM()), reflect(pivots[reflectedFrom[i]]));
  }
  // The toe-tip marker stays on the right skeleton's toe tip.
  ExpectNear(Position(right->GetLocator(4)->GetUsefulGTM()), reflect(toesMarker));
  // Done once: the left foot now has its counterpart.
  EXPECT_EQ(_foot->HandleMirrorSkin(match), nullptr);
}

// The copy of a foot's keys: one reverse-foot element per selected key but the closing one, with
// its angles; at a frame without a key, one element taken there, of the chain kind while a leg
// joint is selected.
TEST_F(ControllerReverseFootTest, CopiedKeysCarryTheFootAngles) {
  BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
  AddFoot();
  ASSERT_NE(_foot, nullptr);
  CAnimTrackReverseFoot_VK* track = _foot->GetReverseFootTrack(_stack);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->SetAngleValue(10, 1, 0.3f));
  ASSERT_TRUE(track->SetAngleValue(12, 1, -0.2f));
  Finalize("Angles");
  CSelectionManager::Get(_scene)->DeselectAllControllers();
  Finalize("Deselect");

  CClipboard::KeyData request;
  request.gaps = {10};
  CClipboard::ObjectKeyData keys;
  _foot->CopyClipboardKeyData(keys, request, {0, 1, 0, 1}, track, _stack, 0);
  EXPECT_EQ(keys.kind, 3u);
  ASSERT_EQ(keys.GetElementCount(), 1u);
  const auto* element = dynamic_cast<const ObjectKeyDataElementReverseFoot*>(keys.GetElement(0));
  ASSERT_NE(element, nullptr);
  EXPECT_FLOAT_EQ(element->rollAngle, 0.3f);
  EXPECT_FLOAT_EQ(element->bankAngle, -0.2f);

  CSelection::SelectObject(_knee);
  Finalize("Select");
  CClipboard::ObjectKeyData frame;
  _foot->CopyClipboardKeyData(frame, CClipboard::KeyData(), {}, track, _stack, 0);
  EXPECT_EQ(frame.kind, 6u);
  EXPECT_EQ(frame.GetElementCount(), 1u);
}

}  // namespace
