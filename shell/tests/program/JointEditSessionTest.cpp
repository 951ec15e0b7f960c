// Editing the walker's skeleton in the running program: joints are clicked in the view and the
// skeleton commands run as the Rig Atelier's buttons run them. The hip is oriented toward the
// chest, the chest removed (the neck moves to the character's root), the head parented to the hip
// and unparented again; every joint the user sees stays where it was drawn, and four undos bring
// the skeleton back. On a skinned plate bound where the joints stand, with the bind pose current,
// a Shift-drag selects its vertices and "CenterJointAmongVertices" moves the clicked hip to their
// middle, where the view then draws it.
#include "shell/tests/program/UserSession.h"

#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <map>
#include <vector>

namespace {

class JointEditSession : public UserSession {
 protected:
  CCharacter* OpenWalker() {
    if (!Open(WriteCharacterDocument("walker.pom", 0))) return nullptr;
    CObject3D* hip = Find(JointNames[0]);
    return hip ? CCharacter::FindCharacter(hip) : nullptr;
  }
  // Clicks the named joints where they are drawn, Control held from the second on.
  void ClickJoints(const QStringList& names) {
    Frame();
    for (int i = 0; i < names.size(); ++i)
      Click(ScreenOf(names[i]), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
  }
  // Where the joints still in the scene are drawn.
  std::map<QString, QPoint> Drawn() {
    Frame();
    std::map<QString, QPoint> drawn;
    for (const QString& name : JointNames)
      if (Find(name)) drawn[name] = ScreenOf(name);
    return drawn;
  }
  void ExpectDrawnAsBefore(const std::map<QString, QPoint>& before) {
    const std::map<QString, QPoint> now = Drawn();
    for (const auto& [name, at] : now) {
      SCOPED_TRACE(name.toStdString());
      ASSERT_TRUE(before.count(name));
      EXPECT_LE((at - before.at(name)).manhattanLength(), 1) << at.x() << ", " << at.y();
    }
  }
  QString ParentName(const QString& joint) const {
    CObject3D* object = Find(joint);
    CDataObject* parent = object ? object->GetParent() : nullptr;
    return parent ? parent->GetName().GetName() : QString();
  }
  size_t LogLines() const { return CUserActionManager::Get()->GetLogLines().size(); }
};

TEST_F(JointEditSession, TheSkeletonIsEditedInPlaceAndUndone) {
  CCharacter* walker = OpenWalker();
  ASSERT_NE(walker, nullptr);
  const std::map<QString, QPoint> start = Drawn();
  const size_t lines = LogLines();

  // Orient: the hip's Z axis turns toward the chest, which stays drawn where it was.
  ClickJoints({"Hip"});
  ASSERT_EQ(Selected(), "Hip");
  ASSERT_TRUE(Run("OrientJoints"));
  ExpectDrawnAsBefore(start);
  const Mat4f hip = walker->GetPoseCTM(walker->GetCurrentPose(), Find("Hip"));
  const Mat4f chest = walker->GetPoseCTM(walker->GetCurrentPose(), Find("Chest"));
  const Vec3f aim = glm::normalize(Vec3f(chest[3]) - Vec3f(hip[3]));
  EXPECT_GT(glm::dot(glm::normalize(Vec3f(hip[2])), aim), 0.99999f);

  // Remove the chest: the neck moves to the walker's root, drawn where it was.
  ClickJoints({"Chest"});
  ASSERT_TRUE(Run("RemoveJoints"));
  EXPECT_EQ(Find("Chest"), nullptr);
  EXPECT_EQ(ParentName("Neck"), "Walker");
  ExpectDrawnAsBefore(start);

  // Parent the head to the hip, then take it out to the root again.
  ClickJoints({"Head", "Hip"});
  ASSERT_EQ(Selected(), "Head, Hip");
  ASSERT_TRUE(Run("ParentJoints"));
  EXPECT_EQ(ParentName("Head"), "Hip");
  ExpectDrawnAsBefore(start);
  ClickJoints({"Head"});
  ASSERT_TRUE(Run("UnparentJoints"));
  EXPECT_EQ(ParentName("Head"), "Walker");
  ExpectDrawnAsBefore(start);
  // With the head alone selected there is nothing to parent: the command is not offered.
  EXPECT_FALSE(Run("ParentJoints"));

  // One log line per command (the clicks log their selections beside them); four undos bring the
  // skeleton back.
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  QStringList commands;
  for (size_t i = lines; i < log.size(); ++i)
    if (log[i].contains(QLatin1String("Joints "))) commands << log[i].section(QLatin1Char(' '), 0, 0);
  EXPECT_EQ(commands.join(QLatin1Char(',')).toStdString(),
            "OrientJoints,RemoveJoints,ParentJoints,UnparentJoints");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Run("Undo"));
  ASSERT_NE(Find("Chest"), nullptr);
  EXPECT_EQ(ParentName("Chest"), "Hip");
  EXPECT_EQ(ParentName("Neck"), "Chest");
  EXPECT_EQ(ParentName("Head"), "Neck");
  ExpectDrawnAsBefore(start);
}

// A plate of 5 x 5 vertices in the plane z = 0, x from -10 to 10 and y from 0 to 20 (vertex 5r + c),
// skinned wholly to the hip and bound where the joints stand. Its bind pose becomes current.
CMesh* AddPlate(CCharacter* walker) {
  CMesh* mesh = UserSession::AddSkinnedPlane(walker, QStringLiteral("Plate"), -10.f, 0.f, 0.f, 5.f, 5.f);
  SetMemberValue(walker, CCharacter::__CurrentPose, mesh->GetBindPose());
  return mesh;
}

TEST_F(JointEditSession, AJointIsCentredAmongShiftDraggedVertices) {
  CCharacter* walker = OpenWalker();
  ASSERT_NE(walker, nullptr);
  Edit([&] { AddPlate(walker); });
  ASSERT_EQ(walker->GetCurrentTransformMode(false), 2);
  ClickJoints({"Hip"});
  ASSERT_EQ(Selected(), "Hip");
  // Without a vertex selection the command is not offered.
  EXPECT_FALSE(Run("CenterJointAmongVertices"));

  // A Shift-drag around the whole plate.
  const QPoint from = OnScreen(Vec3f(-12.f, 22.f, 0.f));
  const QPoint to = OnScreen(Vec3f(12.f, -2.f, 0.f));
  Move(from, Qt::NoButton, Qt::ShiftModifier);
  Press(Qt::LeftButton, from, Qt::ShiftModifier);
  for (int i = 1; i <= 10; ++i) {
    Move(from + (to - from) * i / 10, _held, Qt::ShiftModifier);
    Wait(1);
  }
  Release(Qt::LeftButton, to, Qt::ShiftModifier);
  ASSERT_EQ(Selected(), "Hip");

  const size_t lines = LogLines();
  ASSERT_TRUE(Run("CenterJointAmongVertices"));
  ASSERT_EQ(LogLines(), lines + 1);
  EXPECT_TRUE(
      CUserActionManager::Get()->GetLogLines().back().startsWith(QLatin1String("CenterJointAmongVertices ")));
  const Mat4f hip = walker->GetPoseCTM(walker->GetCurrentPose(), Find("Hip"));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(hip[3][k], Vec3f(0.f, 10.f, 0.f)[k], 1e-5f) << "component " << k;
  // The view draws the hip at the plate's middle.
  Frame();
  EXPECT_LE((ScreenOf("Hip") - OnScreen(Vec3f(0.f, 10.f, 0.f))).manhattanLength(), 1);
}

}  // namespace
