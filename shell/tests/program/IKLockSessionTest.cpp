// An IK controller that pins a hand while the body walks, made and keyed in the running program: a
// document with an arm on the walker is opened, "AddIK" is run on the shoulder and the hand, the
// controller's keys at frames 0 and 10 are locked with "ToggleIKLock" (one lock undone and redone)
// and keyed where the hand starts, and the walk is played with Return: between the locked keys the
// drawn hand stays where the controller is while the hip walks, the elbow bending as it goes.
#include "shell/tests/program/ArmSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <QDir>
#include <QTest>

#include <cmath>

namespace {

// Each arm joint's place in its parent: out to the left of the chest, then two bones of 10 bent at
// the elbow, the hand toward the camera. The hand starts at (-6, -14, 8), 17.2 from the shoulder;
// with the hip a stride on, it is as far again: both within the arm's reach of 20.
const Vec3f kArmOffsets[] = {Vec3f(-20.f, 4.f, 0.f), Vec3f(6.f, -8.f, 0.f), Vec3f(0.f, -6.f, 8.f)};

// The interior angle at the elbow between its two bones, in degrees.
float ElbowAngle(const Vec3f& shoulder, const Vec3f& elbow, const Vec3f& hand) {
  const Vec3f a = glm::normalize(shoulder - elbow);
  const Vec3f b = glm::normalize(hand - elbow);
  return glm::degrees(std::acos(glm::clamp(glm::dot(a, b), -1.f, 1.f)));
}

class IKLockSession : public ArmSession {
 protected:
  CCharacter* OpenArm() { return ArmSession::OpenArm(kArmOffsets); }
  Vec3f Drawn(const QString& name) const { return Vec3f(Find(name)->GetRenderGTM()[3]); }
  float DrawnElbowAngle() const { return ElbowAngle(Drawn(kArm[0]), Drawn(kArm[1]), Drawn(kArm[2])); }
  // Shows frame `frame` of the timeline.
  void ShowFrame(int frame) {
    Edit([&] { Scene()->SetCurrentTimeOnTimeLine(frame); });
    Frame();
  }
};

TEST_F(IKLockSession, LockedKeysPinTheHandWhileTheBodyWalks) {
  CCharacter* walker = OpenArm();
  ASSERT_NE(walker, nullptr);
  Frame();
  Click(ScreenOf(kArm[0]));
  Click(ScreenOf(kArm[2]), Qt::ControlModifier);
  ASSERT_EQ(Selected(), "l_Shoulder, l_Hand");
  ASSERT_TRUE(Run("AddIK"));
  Wait(50);
  auto* controller = dynamic_cast<CControllerIK*>(Find(QStringLiteral("IK_l_Hand")));
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(Selected(), "IK_l_Hand");

  // Animation: the walk layer is the one edited.
  CAnimStack* layer = WalkLayerOf(walker);
  ASSERT_NE(layer, nullptr);
  Edit([&] {
    SetMemberValue(Scene(), CScene::__InterfaceContextIndex, uint8_t(1));
    walker->GetCurrentAnim()->SetCurrentStack(layer);
  });
  Frame();
  CAnimTrackIK_VK* track = controller->GetIKTrack(layer);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->GetKeyCount(), 3u);

  // The lock shortcut on the controller's keys at frames 0 and 10; the second one undone and
  // redone.
  ShowFrame(0);
  ASSERT_TRUE(Run("ToggleIKLock"));
  EXPECT_TRUE(track->GetKeyIK(0)->IsLocked());
  EXPECT_FALSE(track->GetKeyIK(1)->IsLocked()) << "only the current key";
  ShowFrame(10);
  ASSERT_TRUE(Run("ToggleIKLock"));
  EXPECT_TRUE(track->GetKeyIK(1)->IsLocked());
  ASSERT_TRUE(Run("Undo"));
  EXPECT_FALSE(track->GetKeyIK(1)->IsLocked());
  EXPECT_TRUE(track->GetKeyIK(0)->IsLocked());
  ASSERT_TRUE(Run("Redo"));
  EXPECT_TRUE(track->GetKeyIK(1)->IsLocked());

  // The controller keyed where the hand starts at both keys, as a drag writes its keys.
  Edit([&] {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
    for (uint32_t k = 0; k < 2; ++k) {
      keys.MarkElement(k);
      track->GetKeyIK(k)->SetMRS(CMRSKey());
    }
  });
  ShowFrame(0);
  const Vec3f pinned = Drawn(kArm[2]);
  ASSERT_LT(glm::distance(pinned, Vec3f(-6.f, -14.f, 8.f)), 1e-3f);
  const float keyAngle = DrawnElbowAngle();
  const float hipStart = Drawn(JointNames[0]).x;
  // At the second key the hip has walked on and the hand is still there.
  ShowFrame(10);
  EXPECT_NEAR(Drawn(JointNames[0]).x - hipStart, Stride, 1e-3f);
  EXPECT_LT(glm::distance(Drawn(kArm[2]), pinned), 1e-2f);
  ShowFrame(0);

  // Return plays the walk; the clock is the test's.
  static int64_t s_now = 0;
  s_now = 0;
  CViewInteraction::Get().GetPlaybackClock().SetTimeSource([] { return s_now; });
  Key(Qt::Key_Return);
  struct Sample {
    int64_t ms;
    int frame;
  } const samples[] = {{80, 2}, {200, 5}, {320, 8}};
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.frame);
    s_now = sample.ms;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Document()->GetCurrentFrame() == sample.frame; }, 10000))
        << "frame " << Document()->GetCurrentFrame();
    const QImage frame = Frame();
    // The body walks on; the hand is drawn on the controller, which stays where it was keyed.
    EXPECT_GT(Drawn(JointNames[0]).x - hipStart, 1.f);
    const Vec3f goal = Vec3f(controller->GetAnimGTT(walker->GetCurrentAnim(), sample.frame).matrix[3]);
    EXPECT_LT(glm::distance(goal, pinned), 1e-3f);
    EXPECT_LT(glm::distance(Drawn(kArm[2]), goal), 0.05f);
    EXPECT_TRUE(ColourNear(frame, ScreenOf(kArm[2]), JointColour, 3));
    // Solved, not carried: the shoulder comes nearer the pinned hand than at the keys, and the
    // elbow bends further than the key poses it lies between.
    EXPECT_GT(std::fabs(DrawnElbowAngle() - keyAngle), 2.f);
  }
  ASSERT_TRUE(Run("Play"));
  CViewInteraction::Get().GetPlaybackClock().SetTimeSource(nullptr);
}

}  // namespace
