// A skinned mesh in the running program: a document holding one is opened as a dropped file, a
// joint of its character is clicked, and the "UnbindSkin" command run as a shortcut runs it. The
// log shows the detach line and the saved document holds the mesh without weights.
#include "shell/tests/program/UserSession.h"

#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>

namespace {

TEST_F(UserSession, UnbindingTheSkinOfAClickedCharacterDetachesItsMeshAndTheSavedFileKeepsIt) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  CObject3D* hip = Find(JointNames.first());
  ASSERT_NE(hip, nullptr);
  CCharacter* walker = CCharacter::FindCharacter(hip);
  ASSERT_NE(walker, nullptr);
  Edit([&] {
    CMesh* body = CMesh::Create_();
    body->SetName(CAtom(QStringLiteral("Body")));
    body->SetParent(walker);
    SetMemberValue(body, CMesh::__VertexArray,
                   std::vector<Vec4f>{Vec4f(0, 0, 0, 1), Vec4f(5, 0, 0, 1), Vec4f(0, 5, 0, 1)});
    SetMemberValue(body, CMesh::__VertexIArray, std::vector<uint32_t>{0, 1, 2});
    CPolygon triangle;
    triangle.IndexArray = {0, 1, 2};
    SetMemberValue(body, CMesh::__PolygonArray, std::vector<CPolygon>{triangle});
    body->SetSkinned(true);
    std::vector<CVertexWeightArray> weights(3);
    for (CVertexWeightArray& vertex : weights) vertex.WeightArray = {CVertexWeight(0, 1.f)};
    SetMemberValue(body, CMesh::__SkinWeightArray, weights);
    SetMemberValue(body, CMesh::__RigidSkinWeightArray, weights);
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

}  // namespace
