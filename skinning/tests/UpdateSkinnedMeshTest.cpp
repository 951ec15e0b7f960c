// The update of skinned meshes: the old mesh goes, the new one comes under the character, bound and
// given the old mesh's rigid and smooth weights; the character ends in smooth mode.
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "skinning/UpdateSkinnedMesh.h"
#include "skinning/tests/WeightTestSupport.h"

#include <gtest/gtest.h>

namespace {

using weighttest::SameWeights;
using weighttest::Weights;

// Runs the mesh update on a character whose old mesh has known weights and checks the mesh that
// takes its place. Both meshes use the same grid, so each vertex of the new one has an exact
// partner and its weights can be compared by index. The second test checks when the command is
// offered at all.
class UpdateSkinnedMeshTest : public weighttest::FigureFixture {};

TEST_F(UpdateSkinnedMeshTest, TheNewMeshReplacesTheOldOneWithItsRigidAndSmoothWeights) {
  std::vector<Weights> smooth, rigid;
  for (uint32_t r = 0; r <= 2; ++r)
    for (uint32_t c = 0; c <= 3; ++c) {
      // The column sets the blend from Hips to Spine: column 1 gives 2/3 and 1/3, column 3 gives 0
      // and 1. The rigid weights jump instead, Hips in columns 0 and 1 and Spine from column 2, so
      // mixed-up layers would show.
      const float a = float(c) / 3.f;
      smooth.push_back(c == 0 ? Weights{{"Hips", 1.f}} : Weights{{"Hips", 1.f - a}, {"Spine", a}});
      rigid.push_back(c < 2 ? Weights{{"Hips", 1.f}} : Weights{{"Spine", 1.f}});
    }
  CMesh* old = SkinnedMesh("Body", GridPositions(3, 2, 0.f, 0.f), GridQuads(3, 2), smooth);
  for (uint32_t v = 0; v < rigid.size(); ++v) {
    // Made anew for each vertex, so that each write is complete when the accessor goes out of
    // scope.
    CArrayAccessor<CVertexWeightArray> accessor(old, CMesh::__RigidSkinWeightArray);
    accessor.Array()[v] = ListOf(rigid[v]);
  }
  // The same 4 by 3 points, but made without weights and outside the character.
  CMesh* remodelled = NewMesh("Body v2", 12, GridQuads(3, 2));
  remodelled->SetVertexArray(GridPositions(3, 2, 0.f, 0.f));
  // Starts in rigid mode, so that finding smooth mode at the end proves the command changed it.
  SetMemberValue(_character, CCharacter::__StartMode, true);
  Finalize("Remodel");
  CSelection::SelectObject(old);
  CSelection::SelectObject(remodelled);
  Finalize("Select");
  ASSERT_TRUE(CActionUpdateSkinnedMesh::CanSelfExec());

  EXPECT_EQ(Run(CActionUpdateSkinnedMesh::ActionInfo, CParamList()), QStringLiteral("UpdateSkinnedMesh"));
  std::vector<CMesh*> meshes;
  _character->GetChildrenOfKindRec<CMesh>(meshes);
  ASSERT_EQ(meshes.size(), 1u) << "the old mesh is gone";
  EXPECT_EQ(meshes[0], remodelled);
  EXPECT_TRUE(remodelled->IsSkinned());
  EXPECT_EQ(remodelled->GetBindPose(), _character->FindBindPose());
  EXPECT_FALSE(_character->IsStartMode()) << "the smooth transfer runs last";
  std::vector<CCharacter*> characters;
  _scene->GetChildrenOfKindRec<CCharacter>(characters);
  EXPECT_EQ(characters.size(), 1u) << "the working copy is gone";
  for (uint32_t v = 0; v < smooth.size(); ++v) {
    SCOPED_TRACE(v);
    // The transfer computes the weights again, hence the tolerance of 1e-4.
    EXPECT_TRUE(SameWeights(SmoothOf(remodelled, v), smooth[v], 1e-4f));
    EXPECT_TRUE(SameWeights(RigidOf(remodelled, v), rigid[v], 1e-4f));
  }
}

TEST_F(UpdateSkinnedMeshTest, ASkinnedMeshOfAnotherCharacterDoesNotEnableTheCommand) {
  // A skinned and an unskinned mesh are selected, as in the test above, but the skinned one hangs
  // under another character, so the pair does not count.
  CCharacter* other = NewCharacter("Other");
  Joint("Root", other, Vec3f(0.f));
  CMesh* foreign = NewMesh("Foreign", 4, GridQuads(1, 1), other);
  foreign->SetSkinned(true);
  CMesh* fresh = NewMesh("Fresh", 4, GridQuads(1, 1));
  Finalize("Meshes");
  CSelection::SelectObject(foreign);
  CSelection::SelectObject(fresh);
  Finalize("Select");
  EXPECT_FALSE(CActionUpdateSkinnedMesh::CanSelfExec());
}

}  // namespace
