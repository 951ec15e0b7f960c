// The fixed children a character makes for itself, the reduction of several bind poses to one, and
// the refusal of a document whose poses lack slots for the character's controllers.
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <glm/gtc/matrix_transform.hpp>

#include <stdexcept>

namespace {

using scenetest::SceneFixture;

// The helpers are static because they need no scene of their own: callers hand them the parent or
// the character, and each test ends its steps itself with Finalize.
class CharacterDefaultDataTest : public SceneFixture {
 protected:
  // The manager is flushed before it is read, so that messages still pending are in the returned
  // lines. OneBindPoseIsKept releases the manager before each reduction, so its expected count of
  // one belongs to that case alone.
  static QStringList Warnings() {
    CLogProgressManager::Get()->Flush();
    QStringList lines;
    for (const QString& line : CLogProgressManager::Get()->GetMessages()) lines << line;
    return lines;
  }

  // The points all lie at the origin because the tests weigh meshes by vertex count alone. The
  // bind pose is left unset: a test either assigns one or lets BuildCharacterDefaultData supply
  // it.
  static CMesh* SkinnedMesh(const char* name, CDataObject* parent, size_t vertices) {
    CMesh* mesh = Make<CMesh>(name, parent);
    SetMemberValue(mesh, CMesh::__Skinned, true);
    SetMemberValue(mesh, CMesh::__VertexArray, std::vector<Vec4f>(vertices, Vec4f(0.f, 0.f, 0.f, 1.f)));
    return mesh;
  }

  // The cast is unchecked, so the folder must exist and hold nothing but poses. The pointers are
  // copied out, and a later erase leaves the returned vector as it was.
  static std::vector<CCharacterPose*> BindPoses(const CCharacter* character) {
    std::vector<CCharacterPose*> poses;
    for (CDataObject* child : character->GetBindPosesDummy()->GetChildren())
      poses.push_back(static_cast<CCharacterPose*>(child));
    return poses;
  }
};

TEST_F(CharacterDefaultDataTest, ANewCharacterWithoutSkinHasReferencePoses) {
  CCharacter* character = NewCharacter("Hero");
  CJoint* joint = Make<CJoint>("Hip", character);
  ASSERT_NE(character->GetAnimDummy(), nullptr);
  ASSERT_NE(character->GetBindPosesDummy(), nullptr);
  // With no skinned mesh there is no bind pose to prefer, so GetRefPose and GetCurrentPose below
  // both answer with the reference pose.
  EXPECT_EQ(character->FindBindPose(), nullptr);
  CCharacterPose* refPose = character->FindRefPose();
  ASSERT_NE(refPose, nullptr);
  EXPECT_EQ(character->GetRefPose(), refPose);
  EXPECT_EQ(character->GetCurrentPose(), refPose);
  ASSERT_NE(character->FindRefPoseOld(), nullptr);
  EXPECT_EQ(character->GetRefPoseOld(), character->FindRefPoseOld());
  // A new controller takes its local matrix into every pose.
  const Mat4f local = glm::translate(Mat4f(1.f), Vec3f(0.f, 90.f, 0.f));
  // The joint is made by hand because its matrix must be set before SetParent registers it: that
  // is the moment the poses take the matrix. Hip holds slot 0, so Knee's matrix is expected at
  // slot 1.
  CJoint* knee = CJoint::Create_();
  knee->SetName(CAtom(QStringLiteral("Knee")));
  knee->SetLTM(local);
  knee->SetParent(joint);
  EXPECT_EQ(refPose->GetMatrices().at(1), local);
  EXPECT_EQ(character->FindRefPoseOld()->GetMatrices().at(1), local);
}

TEST_F(CharacterDefaultDataTest, SkinnedMeshesWithoutBindPoseShareOneNewBindPose) {
  CCharacter* character = NewCharacter("Hero");
  CMesh* body = SkinnedMesh("Body", character, 10);
  // The head hangs under the body and not under the character, so the shared pose must also reach
  // meshes deeper in the hierarchy.
  CMesh* head = SkinnedMesh("Head", body, 10);
  // The folder is made again with the meshes present.
  character->GetBindPosesDummy()->Erase();
  character->BuildCharacterDefaultData();
  CCharacterPose* bind = character->FindBindPose();
  ASSERT_NE(bind, nullptr);
  EXPECT_EQ(bind->GetName().GetName(), QStringLiteral("Bind Pose"));
  EXPECT_EQ(BindPoses(character).size(), 1u);
  EXPECT_EQ(body->GetBindPose(), bind);
  EXPECT_EQ(head->GetBindPose(), bind);
  // The new bind pose also serves as the reference pose, unlike in the skinless character above.
  // The old reference pose is still made, directly under the character.
  EXPECT_EQ(character->GetRefPose(), bind);
  ASSERT_NE(character->GetRefPoseOld(), nullptr);
  EXPECT_EQ(character->GetRefPoseOld()->GetParent(), character);
}

TEST_F(CharacterDefaultDataTest, OneBindPoseIsKept) {
  struct Case {
    const char* name;
    std::vector<size_t> vertices;  // one mesh per pose, 0: no mesh points at that pose
    int refPose;                   // index of the pose "RefPose" targets, -1: none of them
    int kept;                      // -1: none
  };
  // In the first row poses 1 and 2 tie at 250 vertices and the earlier one, index 1, wins. The
  // second row has the same counts, but "RefPose" targets index 2, which overrides them. In the
  // third row nothing points at either pose, so both go.
  const Case cases[] = {
      {"most vertices, earliest on a tie", {100, 250, 250}, -1, 1},
      {"the reference pose whatever the counts", {100, 250, 250}, 2, 2},
      {"no mesh and no reference pose", {0, 0}, -1, -1},
      {"a single pose", {5}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCharacter* character = NewCharacter(c.name);
    std::vector<CCharacterPose*> poses;
    std::vector<CMesh*> meshes;
    for (size_t i = 0; i < c.vertices.size(); ++i) {
      poses.push_back(Make<CCharacterPose>("Bind Pose", character->GetBindPosesDummy()));
      // A count of 0 makes no mesh, so "meshes" can be shorter than "poses" and the two can't
      // share an index. That is why the newest entry of each is paired below.
      if (c.vertices[i] == 0) continue;
      meshes.push_back(SkinnedMesh("Mesh", character, c.vertices[i]));
      SetMemberValue(meshes.back(), CMesh::__BindPose, poses.back());
    }
    if (c.refPose >= 0)
      SetMemberValue(character, CCharacter::__RefPose, poses[static_cast<size_t>(c.refPose)]);
    // This ends the setup before the reduction starts, so that the reduction sees settled meshes
    // and references.
    Finalize();
    CLogProgressManager::Release();
    character->KeepOnlyTheBindPoseMostUsed();
    Finalize();

    const std::vector<CCharacterPose*> left = BindPoses(character);
    const QStringList warnings = Warnings();
    // With fewer than two poses there is nothing to reduce: the pose stays and no warning is
    // logged.
    if (c.vertices.size() < 2) {
      EXPECT_EQ(left.size(), 1u);
      EXPECT_TRUE(warnings.isEmpty());
      continue;
    }
    // The removed poses are never read after the reduction; the pointers are used only to compare
    // against the one that is left.
    CCharacterPose* kept = c.kept < 0 ? nullptr : poses[static_cast<size_t>(c.kept)];
    ASSERT_EQ(left.size(), kept ? 1u : 0u);
    if (kept) {
      EXPECT_EQ(left.front(), kept);
    }
    // Meshes that pointed at a removed pose must be moved to the kept one, or they would refer to
    // a pose that is gone.
    for (CMesh* mesh : meshes) EXPECT_EQ(mesh->GetBindPose(), kept);
    // One warning covers the whole character however many poses went: two in the first rows, and
    // also two in the row where none is kept.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(
        warnings.front().contains(QStringLiteral("The character '%1' had several bind poses").arg(c.name)))
        << warnings.front().toStdString();
  }
}

// A document whose pose holds fewer matrices than its character has controllers is refused whole:
// opened or merged, nothing of it stays.
TEST_F(CharacterDefaultDataTest, APoseShorterThanTheControllersRefusesTheDocument) {
  CCharacter* character = NewCharacter("Hero");
  CJoint* hip = Make<CJoint>("Hip", character);
  Make<CJoint>("Knee", hip);
  {
    // Two joints give two controllers, so cutting the array to one matrix leaves Knee, at index 1,
    // without a slot. The accessor is confined to this block so that its edit is over before
    // Finalize.
    CArrayAccessor<Mat4f> accessor(character->FindRefPoseOld(), CCharacterPose::__Matrices);
    accessor.Array().resize(1);
  }
  Finalize();
  const QByteArray bytes = SaveBytes();
  ASSERT_FALSE(bytes.isEmpty());
  ExpectLoadFails(bytes, QStringLiteral("\"__RefPoseOld\""));

  const QString path = pomtest::MakeTempFolder("shortpose") + "short.pom";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  QStringList messages;
  // The hook is assigned a lambda without captures, so it reaches the local list through a static
  // pointer, which is set again on each run.
  static QStringList* s_messages = nullptr;
  s_messages = &messages;
  WorkspaceHooks().showMessage = [](const QString& text) { *s_messages << text; };
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  workspace->NewFile();
  CFileObject* before = workspace->GetCurrentDocument();
  // The scene is the document's first child; its child count shows whether a refused merge left
  // something behind.
  const uint32_t childrenBefore = before->GetFirstChild()->GetChildCount();
  EXPECT_EQ(workspace->LoadFile(path, false), nullptr);
  workspace->ImportPomFile(path);
  EXPECT_EQ(workspace->GetDocumentCount(), 1u);
  EXPECT_EQ(workspace->GetCurrentDocument(), before);
  EXPECT_EQ(before->GetFirstChild()->GetChildCount(), childrenBefore);
  // The failed open and the failed merge report once each, which makes two messages, and both must
  // name the member at fault.
  ASSERT_EQ(messages.size(), 2);
  for (const QString& message : messages)
    EXPECT_TRUE(message.contains(QStringLiteral("__RefPoseOld"))) << message.toStdString();
  // The hook writes into a list local to this test, so it must be cleared before the list goes out
  // of scope.
  WorkspaceHooks().showMessage = nullptr;
  pomtest::ReleaseWorkspace();
}

}  // namespace
