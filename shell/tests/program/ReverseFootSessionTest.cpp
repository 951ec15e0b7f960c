// A reverse foot made and keyed in the running program: a document with a leg on the walker is
// opened, the top of the leg and its ball joint are clicked and "AddReverseFoot" is run as its
// shortcut runs it; the band shows around the sole on the ground. In the animation context
// "ToggleReverseFootLock" locks the foot's first key, which turns the band red; a roll on that key
// lifts the heel, "ToggleReverseFootFlatGlued" glues the sole to the foot as it stands (the
// angles back to 0), Undo brings the roll back, and the saved document brings back the foot, its
// locators, its links and its keys.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/KeyReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <QDir>

namespace {

const QStringList kLeg = {"thigh_L", "knee_L", "ankle_L", "ball_L"};
// Each leg joint's place in its parent: the top of the leg at (-6, 12, 0) beside the walker's hip,
// the ankle at (-6, 4, 0) and the ball joint at (-6, 3, 6), six in front of it.
const Vec3f kLegOffsets[] = {Vec3f(-6.f, 26.f, 0.f), Vec3f(0.f, -4.f, 1.f), Vec3f(0.f, -4.f, -1.f),
                             Vec3f(0.f, -1.f, 6.f)};
// Seen from the front, the band lies edge-on on the ground: its wall, 1.6 high, shows below the
// ankle, in front at the toe's arc.
const Vec3f kWallInFront(-6.f, 0.8f, 13.f);

class ReverseFootSession : public UserSession {
 protected:
  CCharacter* OpenLeg() {
    if (!Open(WriteCharacterDocument("walker.pom", 0))) return nullptr;
    CObject3D* hip = Find(JointNames[0]);
    CCharacter* walker = hip ? CCharacter::FindCharacter(hip) : nullptr;
    if (!walker) return nullptr;
    Edit([&] {
      CDataObject* parent = hip;
      for (int i = 0; i < kLeg.size(); ++i) {
        CJoint* joint = CJoint::Create_();
        joint->SetName(CAtom(kLeg[i]));
        joint->SetParent(parent);
        const Mat4f local = glm::translate(Mat4f(1.f), kLegOffsets[i]);
        if (CCharacterPose* pose = walker->FindRefPose()) pose->SetMatrix(joint->GetControllerIndex(), local);
        joint->SetLTM(local);
        if (CAnimStack* layer = WalkLayerOf(walker))
          CAnimTrackMRS::Create_()->SetupAdditionalInfo(layer, joint);
        parent = joint;
      }
    });
    const QString legged = QDir(_folder).filePath(QStringLiteral("leg.pom"));
    if (!Document()->Save(legged, nullptr, false, false) || !Open(legged)) return nullptr;
    return CCharacter::FindCharacter(Find(kLeg[0]));
  }
  Vec3f Drawn(const QString& name) const { return Vec3f(Find(name)->GetRenderGTM()[3]); }
  void ShowFrame(int frame) {
    Edit([&] { Scene()->SetCurrentTimeOnTimeLine(frame); });
    Frame();
  }
};

TEST_F(ReverseFootSession, AFootIsAddedLockedRolledGluedUndoneAndSaved) {
  CCharacter* walker = OpenLeg();
  ASSERT_NE(walker, nullptr);
  Frame();
  Click(ScreenOf(kLeg[0]));
  Click(ScreenOf(kLeg[3]), Qt::ControlModifier);
  ASSERT_EQ(Selected(), "thigh_L, ball_L");
  ASSERT_TRUE(Run("AddReverseFoot"));
  Wait(50);
  auto* foot = dynamic_cast<CControllerReverseFoot*>(Find(QStringLiteral("RF_ball_L")));
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(Selected(), "RF_ball_L");
  ASSERT_EQ(foot->GetShoe().GetCount(), 7u);
  QImage frame = Frame();
  // The new foot is selected: its band is white.
  EXPECT_TRUE(ColourNear(frame, OnScreen(kWallInFront), qRgb(255, 255, 255), 6));

  // Animation: the walk layer is the one edited, at its first key.
  CAnimStack* layer = WalkLayerOf(walker);
  ASSERT_NE(layer, nullptr);
  Edit([&] {
    SetMemberValue(Scene(), CScene::__InterfaceContextIndex, uint8_t(1));
    walker->GetCurrentAnim()->SetCurrentStack(layer);
  });
  ShowFrame(0);
  CAnimTrackReverseFoot_VK* track = foot->GetReverseFootTrack(layer);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->GetKeyCount(), 3u);

  // The lock shortcut on the selected foot locks its current key; the band turns red. The foot's
  // right-click answer runs the same command: a second lock undone.
  ASSERT_TRUE(Run("ToggleReverseFootLock"));
  EXPECT_TRUE(track->GetKeyReverseFoot(0)->IsLocked());
  EXPECT_FALSE(track->GetKeyReverseFoot(1)->IsLocked());
  EXPECT_TRUE(foot->OnRButtonDown(0, OnScreen(kWallInFront), 0));
  CUserActionManager::Get()->AfterMessage();
  Wait(10);
  EXPECT_FALSE(track->GetKeyReverseFoot(0)->IsLocked());
  ASSERT_TRUE(Run("Undo"));
  EXPECT_TRUE(track->GetKeyReverseFoot(0)->IsLocked());
  Click(ScreenOf(JointNames[3]));
  frame = Frame();
  EXPECT_TRUE(ColourNear(frame, OnScreen(kWallInFront), qRgb(186, 37, 37), 6));

  // Rolled forward over the ball joint, the locked foot lifts its heel: the ankle rises.
  const float ankleY = Drawn(kLeg[2]).y;
  Edit([&] { foot->SetAngleValue(10, layer, 0, 0.5f); });
  ShowFrame(0);
  const float lifted = Drawn(kLeg[2]).y;
  EXPECT_GT(lifted, ankleY + 0.5f);

  // The flat-glue shortcut on the selected foot glues the sole to the foot as it stands: the angles
  // go back to 0 and the leg stays where the roll put it. Undo brings the roll back.
  Click(OnScreen(kWallInFront));
  ASSERT_EQ(Selected(), "RF_ball_L");
  ASSERT_TRUE(Run("ToggleReverseFootFlatGlued"));
  EXPECT_TRUE(track->GetKeyReverseFoot(0)->IsSoleGlued());
  ShowFrame(0);
  EXPECT_NEAR(Drawn(kLeg[2]).y, lifted, 0.05f);
  ASSERT_TRUE(Run("Undo"));
  EXPECT_FLOAT_EQ(track->GetKeyReverseFoot(0)->RollAngle, 0.5f);
  ShowFrame(0);
  EXPECT_NEAR(Drawn(kLeg[2]).y, lifted, 0.05f);

  const QString rigged = QDir(_folder).filePath(QStringLiteral("footed.pom"));
  ASSERT_TRUE(Document()->Save(rigged, nullptr, false, false));
  ASSERT_NE(Open(rigged), nullptr);
  auto* reloaded = dynamic_cast<CControllerReverseFoot*>(Find(QStringLiteral("RF_ball_L")));
  ASSERT_NE(reloaded, nullptr);
  ASSERT_EQ(reloaded->GetShoe().GetCount(), 7u);
  EXPECT_EQ(reloaded->GetBallJoint(), Find(kLeg[3]));
  EXPECT_EQ(Find(kLeg[0])->GetConstraint(), reloaded);
  for (unsigned i = 0; i < 7; ++i) {
    CReverseFootLocator_VK* locator = reloaded->GetLocator(i);
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(locator->GetName().GetName(),
              "RF_ball_L_" + CControllerReverseFoot::ItemName(static_cast<int>(i)));
    EXPECT_EQ(locator->GetController(), reloaded);
  }
  CCharacter* reopened = CCharacter::FindCharacter(reloaded);
  CAnimTrackReverseFoot_VK* reloadedTrack = reloaded->GetReverseFootTrack(WalkLayerOf(reopened));
  ASSERT_NE(reloadedTrack, nullptr);
  EXPECT_TRUE(reloadedTrack->GetKeyReverseFoot(0)->IsLocked());
  EXPECT_FLOAT_EQ(reloadedTrack->GetKeyReverseFoot(0)->RollAngle, 0.5f);
}

// The Spinner with the foot selected in the animation: rotate mode shows the reverse-foot zones
// over the IK zones and the button of the sole's state at the current key, glued while the sole
// lies flat, flat once a roll lifts the heel.
TEST_F(ReverseFootSession, TheSpinnerShowsTheFootsZonesAndTheStateOfItsSole) {
  CCharacter* walker = OpenLeg();
  ASSERT_NE(walker, nullptr);
  Frame();
  Click(ScreenOf(kLeg[0]));
  Click(ScreenOf(kLeg[3]), Qt::ControlModifier);
  ASSERT_TRUE(Run("AddReverseFoot"));
  Wait(50);
  auto* foot = dynamic_cast<CControllerReverseFoot*>(Find(QStringLiteral("RF_ball_L")));
  ASSERT_NE(foot, nullptr);
  CAnimStack* layer = WalkLayerOf(walker);
  ASSERT_NE(layer, nullptr);
  Edit([&] {
    SetMemberValue(Scene(), CScene::__InterfaceContextIndex, uint8_t(1));
    walker->GetCurrentAnim()->SetCurrentStack(layer);
  });
  ShowFrame(0);
  Click(OnScreen(kWallInFront));
  ASSERT_EQ(Selected(), "RF_ball_L");
  Edit([&] { SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode, int32_t(1)); });
  Frame();
  CSpinnerDialog* window = CSpinnerDialog::FindOpen();
  ASSERT_NE(window, nullptr);
  for (const CRenderSpinnerZone* zone : window->GetZones(CSpinnerDialog::ZonesReverseFoot))
    EXPECT_TRUE(zone->IsVisible());
  CRenderSpinnerButtonCorolla* glued = window->GetButton(CSpinnerDialog::ButtonRFGlued);
  CRenderSpinnerButtonCorolla* flat = window->GetButton(CSpinnerDialog::ButtonRFFlat);
  EXPECT_TRUE(glued->IsVisible());
  EXPECT_FALSE(flat->IsVisible());
  // Away from the window, so that no zone or button is hovered.
  Move(ScreenOf(JointNames[0]) + QPoint(150, 150), Qt::NoButton);
  const QImage shown = Frame();
  const QRectangle rect = window->GetWindowRect();
  EXPECT_TRUE(pomtest::MatchesGolden(
      shown.copy(rect.left, rect.top, rect.Width(), rect.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/SpinnerReverseFoot.png")));

  Edit([&] { foot->SetAngleValue(10, layer, 0, 0.5f); });
  ShowFrame(0);
  Frame();
  EXPECT_TRUE(flat->IsVisible());
  EXPECT_FALSE(glued->IsVisible());
  Edit([&] { SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode, int32_t(0)); });
}

}  // namespace
