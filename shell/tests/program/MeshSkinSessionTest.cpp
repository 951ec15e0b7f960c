// A skinned mesh in the running program: a document holding one is opened as a dropped file, a
// joint of its character is clicked, and the "UnbindSkin" command run as a shortcut runs it. The
// log shows the detach line and the saved document holds the mesh without weights; unbinding the
// last mesh of a bind pose makes that pose the reference pose.
#include "shell/tests/program/UserSession.h"

#include "app/selection/SelectionManager.h"

#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/ObjectIcon.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// Every vertex of `mesh` weighted wholly to the character's first joint, in both weight sets.
void WeighToFirstJoint(CMesh* mesh) {
  std::vector<CVertexWeightArray> weights(mesh->GetVertexArray().size());
  for (CVertexWeightArray& vertex : weights) vertex.WeightArray = {CVertexWeight(0, 1.f)};
  SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
  SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, weights);
}

const std::vector<Vec4f> kTriangle = {Vec4f(0, 0, 0, 1), Vec4f(5, 0, 0, 1), Vec4f(0, 5, 0, 1)};

TEST_F(UserSession, UnbindingTheSkinOfAClickedCharacterDetachesItsMeshAndTheSavedFileKeepsIt) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  CObject3D* hip = Find(JointNames.first());
  ASSERT_NE(hip, nullptr);
  CCharacter* walker = CCharacter::FindCharacter(hip);
  ASSERT_NE(walker, nullptr);
  Edit([&] {
    CMesh* body = AddMesh(walker, QStringLiteral("Body"), kTriangle, {{0, 1, 2}});
    body->SetSkinned(true);
    WeighToFirstJoint(body);
  });
  const QString skinned = QDir(_folder).filePath(QStringLiteral("skinned.pom"));
  ASSERT_TRUE(Document()->Save(skinned, nullptr, false, false));

  // The user opens the skinned document, clicks the hip and unbinds.
  ASSERT_NE(Open(skinned), nullptr);
  auto* body = dynamic_cast<CMesh*>(Find(QStringLiteral("Body")));
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(body->IsSkinned());
  ASSERT_EQ(body->GetSkinWeightArray().size(), 3u);
  Frame();
  Click(ScreenOf(JointNames.first()));
  ASSERT_EQ(Selected(), JointNames.first().toStdString());
  const size_t before = CLogProgressManager::Get()->GetMessages().size();
  ASSERT_TRUE(Run("UnbindSkin"));
  // The command ran on the action worker: its log lines reach the log bar through the GUI thread.
  Wait(50);
  CLogProgressManager::Get()->DeliverThreadRequests();
  EXPECT_FALSE(body->IsSkinned());
  const std::vector<QString>& log = CLogProgressManager::Get()->GetMessages();
  ASSERT_GT(log.size(), before);
  EXPECT_NE(std::find(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                      QStringLiteral("Skinning / Body skin detached successfully.")),
            log.end());

  const QString unbound = QDir(_folder).filePath(QStringLiteral("unbound.pom"));
  ASSERT_TRUE(Document()->Save(unbound, nullptr, false, false));
  ASSERT_NE(Open(unbound), nullptr);
  auto* reopened = dynamic_cast<CMesh*>(Find(QStringLiteral("Body")));
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->IsSkinned());
  EXPECT_TRUE(reopened->GetSkinWeightArray().empty());
  EXPECT_EQ(reopened->GetPolygonArray().size(), 1u);
}

// The last skinned mesh of a character, bound here in a pose of its own while the character is in
// start mode: unbinding it from the window makes that pose the reference pose and leaves start mode,
// and the saved file keeps both. The tree icon follows the mesh's state and its picture is in the
// program's resources.
TEST_F(UserSession, UnbindingTheLastMeshMakesItsBindPoseTheReferencePoseAndLeavesStartMode) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  CObject3D* hip = Find(JointNames.first());
  ASSERT_NE(hip, nullptr);
  CCharacter* walker = CCharacter::FindCharacter(hip);
  ASSERT_NE(walker, nullptr);
  const int32_t hipIndex = hip->GetControllerIndex();
  ASSERT_GE(hipIndex, 0);
  const Mat4f bound = glm::translate(Mat4f(1.f), Vec3f(0.f, 3.f, 0.f));
  Edit([&] {
    CDummy* folder = walker->GetBindPosesDummy();
    if (!folder) {
      folder = CDummy::Create_();
      folder->SetName(CCharacter::BindPosesDummyName());
      folder->SetParent(walker);
    }
    CCharacterPose* pose = walker->FindBindPose();
    if (!pose) pose = CCharacterPose::BuildPoseFromCurrentState(walker);
    pose->SetMatrix(hipIndex, bound);
    CMesh* body = AddMesh(walker, QStringLiteral("Body"), kTriangle, {{0, 1, 2}});
    body->SetSkinnedWithPomelia(true);
    WeighToFirstJoint(body);
    SetMemberValue(body, CMesh::__BindPose, pose);
    SetMemberValue(walker, CCharacter::__StartMode, true);
  });
  const QString skinned = QDir(_folder).filePath(QStringLiteral("bound.pom"));
  ASSERT_TRUE(Document()->Save(skinned, nullptr, false, false));

  ASSERT_NE(Open(skinned), nullptr);
  auto* body = dynamic_cast<CMesh*>(Find(QStringLiteral("Body")));
  ASSERT_NE(body, nullptr);
  walker = CCharacter::FindCharacter(body);
  ASSERT_NE(walker, nullptr);
  ASSERT_TRUE(walker->GetStartMode());
  ASSERT_NE(walker->FindBindPose(), nullptr);
  EXPECT_EQ(body->GetIcon()->GetName(), QStringLiteral("Skinned_Mesh"));

  // Clicking the hip changes the selection order, which the mesh's face highlighting follows. Left
  // selected, the hip would hold the gizmo, which takes a press on its centre.
  Edit([&] { CSelectionManager::Get(Scene())->DeselectAllControllers(); });
  body->DoUpdateMemberValue(CMesh::___compiledBlendshapesInteractiveFaces);
  const uint32_t highlighted = CMesh::___compiledBlendshapesInteractiveFaces.Value(body);
  Frame();
  Click(ScreenOf(JointNames.first()));
  ASSERT_EQ(Selected(), JointNames.first().toStdString());
  Frame();
  body->DoUpdateMemberValue(CMesh::___compiledBlendshapesInteractiveFaces);
  EXPECT_GT(CMesh::___compiledBlendshapesInteractiveFaces.Value(body), highlighted);

  ASSERT_TRUE(Run("UnbindSkin"));
  Wait(50);
  CLogProgressManager::Get()->DeliverThreadRequests();
  EXPECT_FALSE(body->IsSkinned());
  EXPECT_FALSE(walker->GetStartMode());
  EXPECT_EQ(walker->FindBindPose(), nullptr);
  ASSERT_NE(walker->FindRefPose(), nullptr);
  EXPECT_EQ(*walker->FindRefPose()->GetMatrix(hipIndex), bound);
  EXPECT_EQ(body->GetIcon()->GetName(), QStringLiteral("Mesh"));

  const QString unbound = QDir(_folder).filePath(QStringLiteral("reference.pom"));
  ASSERT_TRUE(Document()->Save(unbound, nullptr, false, false));
  ASSERT_NE(Open(unbound), nullptr);
  auto* reopened = dynamic_cast<CMesh*>(Find(QStringLiteral("Body")));
  ASSERT_NE(reopened, nullptr);
  CCharacter* reloaded = CCharacter::FindCharacter(reopened);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_FALSE(reloaded->GetStartMode());
  EXPECT_EQ(reloaded->FindBindPose(), nullptr);
  ASSERT_NE(reloaded->FindRefPose(), nullptr);
  EXPECT_EQ(*reloaded->FindRefPose()->GetMatrix(hipIndex), bound);

  for (const char* icon : {"Mesh", "Skinned_Mesh", "L_Skinned_Mesh", "Unpickable_Mesh"}) {
    const QString picture = apptools::GetResourcePath(QStringLiteral("Tree_%1.png").arg(QLatin1String(icon)));
    EXPECT_TRUE(QFileInfo(picture).isFile()) << picture.toStdString();
  }
}

// A panel 6 wide and 6 high (three columns, two rows of quads) in front of the hip, skinned to
// it: the user opens the document and sees the panel, a click on it selects the hip through the
// polygon under the pointer, and playing the walk carries the panel along with the hip.
TEST_F(UserSession, AnOpenedSkinnedMeshIsDrawnAndAClickOnAPolygonSelectsItsJoint) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  CObject3D* hip = Find(JointNames.first());
  ASSERT_NE(hip, nullptr);
  CCharacter* walker = CCharacter::FindCharacter(hip);
  ASSERT_NE(walker, nullptr);
  Edit([&] {
    std::vector<Vec4f> vertices;
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column)
        vertices.emplace_back(-3.f + 2.f * column, -14.f + 3.f * row, 0.f, 1.f);
    std::vector<std::array<uint32_t, 4>> quads;
    for (uint32_t row = 0; row < 2; ++row)
      for (uint32_t column = 0; column < 3; ++column) {
        const uint32_t v = row * 4 + column;
        quads.push_back({v, v + 1, v + 5, v + 4});
      }
    AddSkinnedQuads(walker, QStringLiteral("Panel"), vertices, quads);
  });
  const QString skinned = QDir(_folder).filePath(QStringLiteral("panel.pom"));
  ASSERT_TRUE(Document()->Save(skinned, nullptr, false, false));

  ASSERT_NE(Open(skinned), nullptr);
  ASSERT_NE(dynamic_cast<CMesh*>(Find(QStringLiteral("Panel"))), nullptr);
  // The panel stands round x 0, skinned on the card; nothing is drawn 20 units to its left.
  const QImage frame = Frame();
  const QRgb background = frame.pixel(OnScreen(Vec3f(-20.f, -10.5f, 0.f)));
  const QPoint spot = OnScreen(Vec3f(-1.5f, -10.5f, 0.f));
  const QRgb drawn = frame.pixel(spot);
  EXPECT_GT(std::abs(qRed(drawn) - qRed(background)) + std::abs(qGreen(drawn) - qGreen(background)) +
                std::abs(qBlue(drawn) - qBlue(background)),
            30)
      << "the panel is drawn";

  // The pick under the pointer names the panel and its polygon 3 (top row, first column).
  std::vector<std::pair<CObject3D*, unsigned>> candidates;
  std::pair<CObject3D*, unsigned> picked{nullptr, 0};
  ASSERT_TRUE(Scene()->ViewPick(candidates, spot, picked, false, nullptr, nullptr));
  EXPECT_EQ(picked.first, Find(QStringLiteral("Panel")));
  EXPECT_EQ(picked.second, 3u);
  // A click there selects the joint that moves that polygon.
  Click(spot);
  EXPECT_EQ(Selected(), JointNames.first().toStdString());

  // Return plays "Walk": the hip strides to x Stride at frame 10 and back by frame 20, and the
  // panel, skinned to it on the card, goes with it. A frame drawn between frames 6 and 14 shows
  // the panel at least 7 units to the right, off the spot it stood on.
  Key(Qt::Key_Return);
  QImage posed;
  int32_t frameShown = -1;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        posed = Frame();
        frameShown = Document()->GetCurrentFrame();
        return frameShown >= 6 && frameShown <= 14;
      },
      20000))
      << "playback reaches the stride";
  const float offset = Stride * (frameShown <= 10 ? frameShown : 20 - frameShown) / 10.f;
  const auto differs = [&](QPoint at) {
    const QRgb p = posed.pixel(at);
    return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
               std::abs(qBlue(p) - qBlue(background)) >
           30;
  };
  EXPECT_TRUE(differs(OnScreen(Vec3f(offset, -10.5f, 0.f))))
      << "the panel follows the hip to frame " << frameShown;
  EXPECT_FALSE(differs(spot)) << "and leaves the spot it stood on";
  Key(Qt::Key_Return);
}

}  // namespace
