// The mesh vertices a joint influences, and the locked-mesh check of a joint's hierarchy.
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace {

using scenetest::SceneFixture;

class JointGeometryTest : public SceneFixture {
 protected:
  // Hero > Arm > Hand; two skinned meshes and one unskinned one under the character.
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Hero");
    _arm = Make<CJoint>("Arm", _character);
    _hand = Make<CJoint>("Hand", _arm);
    _body = MakeMesh("Body", true);
    _glove = MakeMesh("Glove", true);
    _statue = MakeMesh("Statue", false);
    Finalize();
  }

  CMesh* MakeMesh(const char* name, bool skinned) {
    CMesh* mesh = Make<CMesh>(name, _character);
    SetMemberValue(mesh, CMesh::__Skinned, skinned);
    return mesh;
  }

  // One influence list per entry: (joint index, weight) pairs.
  static std::vector<CVertexWeightArray> Weights(
      std::initializer_list<std::vector<std::pair<uint32_t, float>>> lists) {
    std::vector<CVertexWeightArray> weights;
    for (const auto& list : lists) {
      CVertexWeightArray vertex;
      // SetWeight keeps the given order and values, so the tiny and negative weights the threshold
      // test needs survive unnormalised. A joint named twice in one list would keep its last
      // weight, not the sum.
      for (const auto& influence : list) vertex.SetWeight(influence.first, influence.second);
      weights.push_back(vertex);
    }
    return weights;
  }

  CCharacter* _character = nullptr;
  CJoint* _arm = nullptr;
  CJoint* _hand = nullptr;
  CMesh* _body = nullptr;
  CMesh* _glove = nullptr;
  CMesh* _statue = nullptr;
};

// A vertex counts when the joint's weight reaches 1e-5 in magnitude. For Arm, vertex 0 (0.00001)
// and vertex 2 (-0.00001) qualify, while vertex 1 (0.000009), vertex 3 (-0.000009) and the empty
// vertex 4 do not.
TEST_F(JointGeometryTest, InfluencedVerticesFromTheWeightThreshold) {
  // Arm is joint 0, Hand joint 1.
  _body->SetSkinWeightArray(Weights(
      {{{0, 0.00001f}}, {{0, 0.000009f}, {1, 1.f}}, {{1, 0.5f}, {0, -0.00001f}}, {{0, -0.000009f}}, {}}));
  _glove->SetSkinWeightArray(Weights({{{1, 1.f}}, {{1, 1.f}}}));
  _statue->SetSkinWeightArray(Weights({{{0, 1.f}}}));

  std::vector<CMesh*> meshes;
  std::vector<std::vector<unsigned>> vertices;
  EXPECT_TRUE(_arm->GetAssociatedGeometry(meshes, vertices));
  // Statue gives Arm full weight but is not skinned, so it is left out. Glove is absent because it
  // follows only Hand: a joint's result does not include that of its children.
  ASSERT_EQ(meshes, std::vector<CMesh*>{_body});
  EXPECT_EQ(vertices, (std::vector<std::vector<unsigned>>{{0, 2}}));

  // Cleared by hand because the call adds to the lists it is given, as the Finger calls below
  // show.
  meshes.clear();
  vertices.clear();
  EXPECT_TRUE(_hand->GetAssociatedGeometry(meshes, vertices));
  EXPECT_EQ(meshes, (std::vector<CMesh*>{_body, _glove}));
  EXPECT_EQ(vertices, (std::vector<std::vector<unsigned>>{{1, 2}, {0, 1}}));

  // A joint influencing nothing: true only because the list it is given is not empty.
  CJoint* finger = Make<CJoint>("Finger", _hand);
  EXPECT_TRUE(finger->GetAssociatedGeometry(meshes, vertices));
  EXPECT_EQ(meshes.size(), 2u);
  meshes.clear();
  vertices.clear();
  EXPECT_FALSE(finger->GetAssociatedGeometry(meshes, vertices));

  // Outside a character nothing is associated.
  CJoint* loose = Make<CJoint>("Loose", _scene);
  EXPECT_FALSE(loose->GetAssociatedGeometry(meshes, vertices));
  EXPECT_TRUE(meshes.empty() && vertices.empty());
}

TEST_F(JointGeometryTest, LockedMeshFoundThroughTheDescendantsFirst) {
  _body->SetSkinWeightArray(Weights({{{0, 1.f}}}));
  _glove->SetSkinWeightArray(Weights({{{1, 1.f}}}));
  QString name = QStringLiteral("unchanged");
  EXPECT_FALSE(_arm->HasDescendantWithLockedMesh(name));
  EXPECT_EQ(name, QStringLiteral("unchanged"));

  SetMemberValue(_body, CMesh::__SkinnedMeshIsLocked, true);
  SetMemberValue(_glove, CMesh::__SkinnedMeshIsLocked, true);
  // Both meshes are locked, but Glove is reached through Hand before Arm's own Body is looked at,
  // so its name is the one reported.
  EXPECT_TRUE(_arm->HasDescendantWithLockedMesh(name));
  EXPECT_EQ(name, QStringLiteral("Glove"));

  // Only the arm's own mesh locked: found last.
  SetMemberValue(_glove, CMesh::__SkinnedMeshIsLocked, false);
  EXPECT_TRUE(_arm->HasDescendantWithLockedMesh(name));
  EXPECT_EQ(name, QStringLiteral("Body"));
  // The search goes down the hierarchy only: Body is still locked, but Hand does not influence it
  // and its parent Arm is not consulted.
  EXPECT_FALSE(_hand->HasDescendantWithLockedMesh(name));
}

TEST_F(JointGeometryTest, WeightsSurviveSaveAndLoad) {
  _body->SetSkinWeightArray(Weights({{{0, 0.25f}, {1, 0.75f}}, {}}));
  Finalize();
  CScene* loaded = LoadBytes(SaveBytes());
  ASSERT_NE(loaded, nullptr);
  std::vector<CMesh*> meshes;
  loaded->GetChildrenOfKindRec(meshes);
  // Three meshes come back, and Body, created first, is expected at index 0.
  ASSERT_EQ(meshes.size(), 3u);
  const std::vector<CVertexWeightArray>& weights = meshes[0]->GetSkinWeightArray();
  // The vertex without influences must keep its empty entry, since the position in this array is
  // the vertex index.
  ASSERT_EQ(weights.size(), 2u);
  // 0.25 and 0.75 are exact in binary, so equality is a fair test. Joint 7 is named by no
  // influence and reads as 0.
  EXPECT_EQ(weights[0].GetWeight(1), 0.75f);
  EXPECT_EQ(weights[0].GetWeight(0), 0.25f);
  EXPECT_EQ(weights[0].GetWeight(7), 0.f);
  EXPECT_TRUE(weights[1].WeightArray.empty());
}

}  // namespace
