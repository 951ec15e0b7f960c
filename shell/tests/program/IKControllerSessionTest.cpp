// An IK controller made in the running program: a document with a three-joint arm is opened, the
// shoulder and the hand are clicked, and the "AddIK" command run as a shortcut runs it. The ring
// shows at the hand, a click on it selects the controller, and the saved document brings back the
// controller, its chain's links to it and its keys.
#include "shell/tests/program/ArmSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <QDir>

namespace {

// Each arm joint's place in its parent: out to the left of the chest, down, then the hand toward
// the camera, so that the ring about the last bone faces the view.
const Vec3f kArmOffsets[] = {Vec3f(-20.f, 4.f, 0.f), Vec3f(-8.f, -6.f, 0.f), Vec3f(0.f, 0.f, 8.f)};

// The walker with a three-joint arm on its chest, animated by the walk layer, saved and opened.
class IKSession : public ArmSession {
 protected:
  CCharacter* OpenArm() { return ArmSession::OpenArm(kArmOffsets); }

  // Makes the named objects the selection, in order.
  void SelectOnly(const QStringList& names) {
    Edit([&] {
      CSelectionManager::Get(Scene())->DeselectAllControllers();
      for (const QString& name : names) CSelection::SelectObject(Find(name));
    });
  }
};

TEST_F(IKSession, AnIKControllerAddedOnAClickedArmIsDrawnPickedAndSaved) {
  ASSERT_NE(OpenArm(), nullptr);
  // The user clicks the shoulder, control-clicks the hand and adds the IK.
  Frame();
  Click(ScreenOf(kArm[0]));
  Click(ScreenOf(kArm[2]), Qt::ControlModifier);
  ASSERT_EQ(Selected(), "l_Shoulder, l_Hand");
  ASSERT_TRUE(Run("AddIK"));
  Wait(50);
  auto* controller = dynamic_cast<CControllerIK*>(Find(QStringLiteral("IK_l_Hand")));
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(Selected(), "IK_l_Hand");

  // The ring, selected (white) then not (grey), around the hand: a point between its radii (8 and
  // 10.4, the scene's controller size), below and to the left where no bone passes.
  const Vec3f hand = Vec3f(controller->GetChainEndObject()->GetRenderGTM()[3]);
  const float r = 1.15f * 8.f;
  const Vec3f onRing = hand + Vec3f(-0.7071f * r, -0.7071f * r, 0.f);
  QImage frame = Frame();
  EXPECT_TRUE(ColourNear(frame, OnScreen(onRing), qRgb(255, 255, 255), 2));
  EXPECT_EQ(Vec3f(controller->GetRenderGTM()[3]), hand);
  Click(ScreenOf(JointNames[0]));
  ASSERT_EQ(Selected(), JointNames[0].toStdString());
  frame = Frame();
  EXPECT_TRUE(ColourNear(frame, OnScreen(onRing), qRgb(184, 184, 184), 2));
  EXPECT_FALSE(ColourNear(frame, OnScreen(hand + Vec3f(-3.f, -3.f, 0.f)), qRgb(184, 184, 184), 2));
  Click(OnScreen(onRing));
  EXPECT_EQ(Selected(), "IK_l_Hand");

  const QString rigged = QDir(_folder).filePath(QStringLiteral("rigged.pom"));
  ASSERT_TRUE(Document()->Save(rigged, nullptr, false, false));
  ASSERT_NE(Open(rigged), nullptr);
  auto* reloaded = dynamic_cast<CControllerIK*>(Find(QStringLiteral("IK_l_Hand")));
  ASSERT_NE(reloaded, nullptr);
  const CReferenceArray<CObject3D>& chain = reloaded->GetJointsString();
  ASSERT_EQ(chain.GetCount(), 3u);
  for (size_t i = 0; i < chain.GetCount(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(chain.GetAt(i), nullptr);
    EXPECT_EQ(chain.GetAt(i)->GetName(), CAtom(kArm[static_cast<int>(i)]));
    EXPECT_EQ(chain.GetAt(i)->GetConstraint(), reloaded);
  }
  EXPECT_EQ(reloaded->GetDecoratorAxis(), CControllerIK::AxisZ);
  CAnimStack* layer = WalkLayerOf(CCharacter::FindCharacter(reloaded));
  ASSERT_NE(layer, nullptr);
  const CAnimTrackIK_VK* track = reloaded->GetIKTrack(layer);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->GetKeyCount(), 3u);
  for (uint32_t k = 0; k < track->GetKeyCount(); ++k) {
    SCOPED_TRACE(k);
    const CKeyIK* key = track->GetKeyIK(k);
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(key->IsLocked());
    EXPECT_EQ(key->RefArray.size(), 3u);
    EXPECT_EQ(key->GetTargetControllerIK(), reloaded);
  }
  // The reopened ring is drawn again at the hand.
  frame = Frame();
  EXPECT_TRUE(ColourNear(frame, OnScreen(onRing), qRgb(184, 184, 184), 2));
}

// Which selections the command accepts, as its shortcut asks before running: two objects of one
// chain in either order, no controller on the way down from the top (the bottom may have one), not
// in the animation context.
TEST_F(IKSession, TheCommandRunsOnlyOnTwoObjectsOfAFreeChain) {
  ASSERT_NE(OpenArm(), nullptr);
  struct Case {
    QStringList selection;
    bool runs;
    const char* controller;  // the controller made, root first in its chain
  } const cases[] = {
      {{"l_Shoulder"}, false, nullptr},
      {{"l_Hand", "Head"}, false, nullptr},
      {{"l_Hand", "l_Elbow", "l_Shoulder"}, false, nullptr},
      {{"l_Hand", "l_Elbow"}, true, "IK_l_Hand"},
      // The elbow is now driven: a chain through it is refused, one ending on it is not.
      {{"Chest", "l_Hand"}, false, nullptr},
      {{"l_Elbow", "Hip"}, true, "IK_l_Elbow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection.join(QStringLiteral(", ")).toStdString());
    SelectOnly(c.selection);
    ASSERT_EQ(Selected(), c.selection.join(QStringLiteral(", ")).toStdString());
    EXPECT_EQ(Run("AddIK"), c.runs);
    Wait(50);
    if (!c.controller) continue;
    auto* controller = dynamic_cast<CControllerIK*>(Find(QLatin1String(c.controller)));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Selected(), c.controller);
    const CReferenceArray<CObject3D>& chain = controller->GetJointsString();
    ASSERT_GE(chain.GetCount(), 2u);
    EXPECT_EQ(chain.GetAt(0), Find(c.selection.last()));
    EXPECT_EQ(chain.GetAt(chain.GetCount() - 1), Find(c.selection.first()));
  }
  // In the animation context the command is not offered.
  Edit([&] { SetMemberValue(Scene(), CScene::__InterfaceContextIndex, uint8_t(1)); });
  SelectOnly({"l_Shoulder", "l_Hand"});
  EXPECT_FALSE(Run("AddIK"));
}

}  // namespace
