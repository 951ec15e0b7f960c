// The weight editing commands on small skinned meshes: pruning, fixing from the neighbours, set and
// spinner weight with locks, attaching, and the selections by influence; each run one undo step.
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/SkinWorkshopInfo.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "skinning/WeightCommands.h"
#include "skinning/tests/WeightTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using weighttest::SameWeights;
using weighttest::Weights;

// The helpers wrap each command in Run, which returns the name of the last undo step. A command
// that changes nothing therefore returns the name that was there before.
class WeightCommandsTest : public weighttest::FigureFixture {
 protected:
  // A row of `count` vertices on the x axis joined by thin quads (with a second row above).
  CMesh* Strip(const std::vector<Weights>& weights) {
    // One entry per column, used for both rows: vertex v and vertex v + weights.size() share a
    // column and its weights. At least two entries are needed to form a quad.
    const uint32_t cols = static_cast<uint32_t>(weights.size()) - 1;
    std::vector<Weights> all = weights;
    all.insert(all.end(), weights.begin(), weights.end());
    return SkinnedMesh("Strip", GridPositions(cols, 1, 0.f, 0.f), GridQuads(cols, 1), all);
  }
  QString Prune(float limit) {
    // The leading number must match the count of parameters that follow, and their order and types
    // must be those the command expects.
    return Run(CActionPruneWeights::ActionInfo,
               CParamList(2, new CParameterDirect<CScene*>(_scene), new CParameterDirect<float>(limit)));
  }
  QString Fix() {
    return Run(CActionFixWeights::ActionInfo, CParamList(1, new CParameterDirect<CScene*>(_scene)));
  }
  QString SetWeight(const char* joint, float weight) {
    return Run(CActionSetWeight::ActionInfo, CParamList(2, new CParameterDirect<CJoint*>(JointNamed(joint)),
                                                        new CParameterDirect<float>(weight)));
  }
};

TEST_F(WeightCommandsTest, PruningSpreadsTheSmallWeightsOverTheOthers) {
  // The index of a case is also its vertex in the first row. In the first case the pruned 0.0005
  // is split evenly, 0.00025 to each survivor; a proportional split would give Hips about 0.6003,
  // which the 1e-6 tolerance tells apart. When every influence is small, none is left to receive
  // the weight, so the vertex stays as it is.
  struct Case {
    const char* what;
    Weights before, after;
  } const cases[] = {
      {"one influence below the limit",
       {{"Hips", 0.6f}, {"Spine", 0.3995f}, {"Arm_L", 0.0005f}},
       {{"Hips", 0.60025f}, {"Spine", 0.39975f}}},
      {"every influence below the limit",
       {{"Hips", 0.0005f}, {"Spine", 0.0005f}},
       {{"Hips", 0.0005f}, {"Spine", 0.0005f}}},
      {"none below the limit", {{"Hips", 0.5f}, {"Spine", 0.5f}}, {{"Hips", 0.5f}, {"Spine", 0.5f}}},
  };
  std::vector<Weights> weights;
  for (const Case& c : cases) weights.push_back(c.before);
  CMesh* mesh = Strip(weights);
  SelectVertices(mesh, {0, 1, 2});
  EXPECT_EQ(Prune(0.001f), QStringLiteral("PruneWeights"));
  for (uint32_t v = 0; v < 3; ++v) {
    SCOPED_TRACE(cases[v].what);
    EXPECT_TRUE(SameWeights(SmoothOf(mesh, v), cases[v].after, 1e-6f));
  }
  // With three columns, vertex 4 is column 1 of the second row, which was not selected.
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 4), cases[1].before)) << "an unselected vertex keeps its weights";
  // The weights are already pruned, so this run must record nothing. The single Undo then reverts
  // the first run; an extra step would leave vertex 0 at its pruned weights.
  Prune(0.001f);
  Undo(mesh);
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 0), cases[0].before, 1e-6f))
      << "a second run changing nothing left no step";
}

TEST_F(WeightCommandsTest, FixingAVertexTakesTheMeanOfItsUnselectedNeighbours) {
  // A centre vertex 0 with four neighbours around it.
  const std::vector<Vec4f> positions = {
      {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}};
  // Vertex 4 has no weights and is left out of the mean: Hips gets 2 of 3 shares, not 2 of 4. The
  // centre's own Hand_L weight plays no part either.
  CMesh* mesh = SkinnedMesh("Fan", positions, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}},
                            {{{"Hand_L", 1.f}}, {{"Hips", 1.f}}, {{"Hips", 1.f}}, {{"Spine", 1.f}}, {}});
  SelectVertices(mesh, {0});
  EXPECT_EQ(Fix(), QStringLiteral("FixWeights"));
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 0), {{"Hips", 2.f / 3.f}, {"Spine", 1.f / 3.f}}, 1e-3f));
}

TEST_F(WeightCommandsTest, FixingAStripProceedsFromItsOpenEnd) {
  // Vertices 1..4 of each row selected; only the column 0 is unselected.
  CMesh* mesh =
      Strip({{{"Hips", 1.f}}, {{"Hand_L", 1.f}}, {{"Hand_L", 1.f}}, {{"Hand_L", 1.f}}, {{"Hand_L", 1.f}}});
  // Five columns make vertex 5 the second row's column 0, so 0 and 5 are the sources. Column 1
  // must be fixed from them first and then serve column 2, and so on; averaging all neighbours at
  // once would mix Hand_L back in.
  SelectVertices(mesh, {1, 2, 3, 4, 6, 7, 8, 9});
  Fix();
  for (uint32_t v : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u}) {
    SCOPED_TRACE(v);
    EXPECT_TRUE(SameWeights(SmoothOf(mesh, v), {{"Hips", 1.f}}));
  }

  // Entry i lists the neighbours of vertex i. Vertex 4 is the one source, at the high end, so the
  // fix has to run 3, 2, 1, 0 although the set iterates upwards from 0, whose only neighbour is
  // itself pending.
  std::vector<std::vector<uint32_t>> chain = {{1}, {0, 2}, {1, 3}, {2, 4}, {3}};
  std::set<uint32_t> pending = {0, 1, 2, 3};
  // The mesh's rigid weight array serves as storage for the direct call; its ten entries cover the
  // chain's indices 0 to 4.
  CArrayAccessor<CVertexWeightArray> accessor(mesh, CMesh::__RigidSkinWeightArray);
  accessor.Array()[4] = ListOf({{"Spine", 1.f}});
  CActionFixWeights::FixWeights(pending, chain, accessor);
  EXPECT_TRUE(pending.empty());
  EXPECT_TRUE(SameWeights(WeightsOf(accessor.Array()[0]), {{"Spine", 1.f}}));
}

TEST_F(WeightCommandsTest, SetAndSpinnerWeightShareTheChangeWithTheUnlockedJoints) {
  CMesh* mesh =
      Strip({{{"Hips", 0.5f}, {"Spine", 0.5f}}, {{"Hips", 0.9f}, {"Spine", 0.1f}}, {{"Hips", 1.f}}});
  // Hips rises by 0.3, and Spine, the other unlocked influence, gives up the same amount, so the
  // sum stays 1.
  SelectVertices(mesh, {0});
  EXPECT_EQ(SetWeight("Hips", 0.8f), QStringLiteral("SetWeight"));
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 0), {{"Hips", 0.8f}, {"Spine", 0.2f}}));

  SelectVertices(mesh, {1});
  // The spinner value is added to the current weight, whereas SetWeight replaces it. The sum 1.2
  // is capped at 1, which leaves Spine with nothing and removes it from the list.
  EXPECT_EQ(
      Run(CActionSpinnerWeight::ActionInfo, CParamList(2, new CParameterDirect<CJoint*>(JointNamed("Hips")),
                                                       new CParameterDirect<float>(0.3f))),
      QStringLiteral("SpinnerWeight"));
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 1), {{"Hips", 1.f}})) << "0.9 + 0.3 asks 1.0";

  // Every joint but Hips locked: nothing can take the difference.
  CSkinWorkshopInfo* info = CSkinWorkshopInfo::GetInfo(_scene);
  for (const char* name : {"Spine", "Arm_L", "Hand_L"}) info->SetLocked(JointNamed(name), true);
  // The locks are closed off as their own step before the name is read, so an unchanged name after
  // SetWeight shows that the refused edit added no step.
  Finalize("Lock");
  SelectVertices(mesh, {0});
  const QString before = LastUndoName();
  EXPECT_EQ(SetWeight("Hips", 0.3f), before);
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 0), {{"Hips", 0.8f}, {"Spine", 0.2f}}));
}

TEST_F(WeightCommandsTest, AttachingAnUnskinnedMeshSkinsItWithABindPose) {
  // The mesh starts with no skin and no character, so attaching has to add it to the character and
  // give it a bind pose as well as write the weights.
  CMesh* mesh = NewMesh("Loose", 4, {{0, 1, 2, 3}});
  Finalize("Mesh");
  SelectVertices(mesh, {1, 2});
  EXPECT_EQ(Run(CActionAttachVertices::ActionInfo,
                CParamList(1, new CParameterDirect<CJoint*>(JointNamed("Spine")))),
            QStringLiteral("AttachVertices"));
  EXPECT_EQ(CCharacter::FindCharacter(mesh), _character);
  EXPECT_TRUE(mesh->IsSkinned());
  EXPECT_NE(mesh->GetBindPose(), nullptr);
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 1), {{"Spine", 1.f}}));
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 2), {{"Spine", 1.f}}));
  // Vertices outside the selection get no default joint; they stay without weights even though the
  // mesh now counts as skinned.
  EXPECT_TRUE(SmoothOf(mesh, 0).empty());
}

TEST_F(WeightCommandsTest, SelectingByInfluence) {
  CMesh* mesh = Strip({{{"Hips", 1.f}}, {{"Hips", 0.5f}, {"Spine", 0.5f}}, {{"Arm_L", 1.f}}});
  // The command receives a pointer to this vector, which must therefore stay alive until Run
  // returns.
  std::vector<CJoint*> joints = {JointNamed("Spine"), JointNamed("Arm_L")};
  Run(CActionSelectInfluencedVertices::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CJoint*>*>(&joints)));
  // The mesh keeps its vertex selection as flags in child objects, gathered here into indices.
  // Spine reaches column 1 and Arm_L column 2, so with three columns the second row adds 4 and 5;
  // 0 and 3 follow Hips alone.
  std::set<uint32_t> selected;
  for (CDataObject* child : mesh->GetChildren())
    if (auto* selection = dynamic_cast<CSelection*>(child))
      for (uint32_t v = 0; v < selection->GetSelectionArray().size(); ++v)
        if (selection->GetSelectionArray()[v]) selected.insert(v);
  EXPECT_EQ(selected, (std::set<uint32_t>{1, 2, 4, 5}));

  Run(CActionSelectPartnerInfluences::ActionInfo,
      CParamList(1, new CParameterDirect<CJoint*>(JointNamed("Hips"))));
  std::vector<CSelection*> objects;
  CSelectionManager::Get(_scene)->GetSelectionList(objects, nullptr);
  std::vector<QString> names;
  for (CSelection* selection : objects) names.push_back(selection->GetParent()->GetName().GetName());
  // Spine shares column 1 with Hips and is a partner; Arm_L shares no vertex with it. The partner
  // comes first in the list and the requested joint last.
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Spine"), QStringLiteral("Hips")}));

  // Clears the joints selected by the previous call, so the next list shows what the Hand_L
  // request alone selects.
  CSelectionManager::Get(_scene)->DeselectAllControllers();
  Run(CActionSelectPartnerInfluences::ActionInfo,
      CParamList(1, new CParameterDirect<CJoint*>(JointNamed("Hand_L"))));
  objects.clear();
  CSelectionManager::Get(_scene)->GetSelectionList(objects, nullptr);
  // Hand_L influences no vertex and so has no partner, yet the joint itself is still selected.
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->GetParent(), JointNamed("Hand_L"));
}

}  // namespace
