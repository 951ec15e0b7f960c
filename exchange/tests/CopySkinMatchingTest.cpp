// The joint table of the weight paste's matching window: every source joint sends its weights to
// its partner, else to the partner of its nearest paired ancestor, else to the receiving root; and
// the source rows: the joints of "Controllers" that influence a selected vertex, whatever the weight.
#include "exchange/CopySkinDialog.h"

#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t None = CSloughToTargetCopySkinDialog::None;

class CopySkinMatchingTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    // Source: Hips > Spine > (Arm > Hand, Head). Target: Root > Pelvis > Torso.
    _source = NewCharacter("Source");
    _hips = Joint("Hips", _source, Vec3f(0.f, 10.f, 0.f));
    _spine = Joint("Spine", _hips, Vec3f(0.f, 2.f, 0.f));
    _arm = Joint("Arm", _spine, Vec3f(2.f, 0.f, 0.f));
    _hand = Joint("Hand", _arm, Vec3f(2.f, 0.f, 0.f));
    _head = Joint("Head", _spine, Vec3f(0.f, 2.f, 0.f));
    _target = NewCharacter("Target");
    _root = Joint("Root", _target, Vec3f(0.f, 9.f, 0.f));
    _pelvis = Joint("Pelvis", _root, Vec3f(0.f, 1.f, 0.f));
    _torso = Joint("Torso", _pelvis, Vec3f(0.f, 2.f, 0.f));
    Finalize("Skeletons");
  }
  uint32_t SourceIndex(const CJoint* joint) const {
    uint32_t index = None;
    _source->GetJointIndex(joint, index);
    return index;
  }
  uint32_t TargetIndex(const CJoint* joint) const {
    uint32_t index = None;
    _target->GetJointIndex(joint, index);
    return index;
  }
  // The table, listed by source joint: {Hips, Spine, Arm, Hand, Head}.
  std::vector<uint32_t> Table(const std::vector<CDataObject*>& rows,
                              const std::vector<CDataObject*>& targets) {
    std::vector<uint32_t> order;
    CSloughToTargetCopySkinDialog::ComputeOrder(_source, _target, rows, targets, order);
    std::vector<uint32_t> byJoint;
    for (const CJoint* joint : {_hips, _spine, _arm, _hand, _head})
      byJoint.push_back(SourceIndex(joint) < order.size() ? order[SourceIndex(joint)] : 1000u);
    return byJoint;
  }

  CCharacter* _source = nullptr;
  CCharacter* _target = nullptr;
  CJoint *_hips = nullptr, *_spine = nullptr, *_arm = nullptr, *_hand = nullptr, *_head = nullptr;
  CJoint *_root = nullptr, *_pelvis = nullptr, *_torso = nullptr;
};

TEST_F(CopySkinMatchingTest, EveryJointSendsItsWeightsToItsPartnerOrItsNearestPairedAncestorsOrTheRoot) {
  const uint32_t root = TargetIndex(_root), pelvis = TargetIndex(_pelvis), torso = TargetIndex(_torso);
  ASSERT_NE(root, None);
  struct Case {
    const char* name;
    std::vector<CDataObject*> rows;
    std::vector<CDataObject*> targets;
    std::vector<uint32_t> expected;  // Hips, Spine, Arm, Hand, Head
  };
  const Case cases[] = {
      {"no pair: the root takes everything",
       {_hips, _spine},
       {nullptr, nullptr},
       {root, root, root, root, root}},
      {"a paired parent passes its partner to unpaired children and rows without a target",
       {_spine, _arm},
       {_torso, nullptr},
       {root, torso, torso, torso, torso}},
      {"a gap: Arm paired below an unpaired Spine",
       {_hips, _spine, _arm},
       {_pelvis, nullptr, _torso},
       {pelvis, pelvis, torso, torso, pelvis}},
      {"inverted pairs are accepted",
       {_hips, _spine},
       {_torso, _pelvis},
       {torso, pelvis, pelvis, pelvis, pelvis}},
      {"a target that is not a joint falls back to the ancestor rule",
       {_hips, _spine},
       {_pelvis, _target},
       {pelvis, pelvis, pelvis, pelvis, pelvis}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Table(c.rows, c.targets), c.expected);
  }
}

TEST_F(CopySkinMatchingTest, ATargetWithoutJointsGivesNoRootIndex) {
  CCharacter* empty = NewCharacter("Empty");
  Finalize("Empty");
  std::vector<uint32_t> order;
  CSloughToTargetCopySkinDialog::ComputeOrder(_source, empty, {_hips}, {nullptr}, order);
  EXPECT_EQ(order, std::vector<uint32_t>(_source->GetJointArray().GetCount(), None));
}

TEST_F(CopySkinMatchingTest, TheRowsAreTheControllersInfluencingSelectedVerticesEvenWithAZeroWeight) {
  CMesh* mesh = Make<CMesh>("Skin", _source);
  Finalize("Mesh");
  const CReferenceArray<CJoint>& joints = _source->GetJointArray();
  std::vector<CVertexWeightArray> weights(4);
  weights[0].WeightArray = {CVertexWeight(SourceIndex(_head), 1.f)};
  weights[1].WeightArray = {CVertexWeight(SourceIndex(_hips), 0.f), CVertexWeight(SourceIndex(_spine), 1.f)};
  weights[2].WeightArray = {CVertexWeight(SourceIndex(_arm), 1.f)};
  weights[3].WeightArray = {CVertexWeight(uint32_t(joints.GetCount() + 3), 1.f)};  // no such joint
  SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
  Finalize("Weights");
  const std::vector<uint32_t> selection = {1, 1, 0, 1};  // the arm's vertex is not selected

  std::vector<CJoint*> rows;
  CSloughToTargetCopySkinDialog::GetJointOfSelectedVerticesArray({mesh}, {&selection}, rows);
  // In the order of "Controllers": Hips (zero weight), Spine, Head; neither Arm (unselected) nor
  // anything for an index that names no joint of the character.
  EXPECT_EQ(rows, (std::vector<CJoint*>{_hips, _spine, _head}));
}

}  // namespace
