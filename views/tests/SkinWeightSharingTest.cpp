// Sharing one joint's weight change on a vertex among the joints free to take it: proportional
// shares, locked joints, tiny weights, and the new influence chosen from the bones' layout.
#include "mesh/VertexWeightArray.h"
#include "mesh/tests/SkinnedCylinder.h"
#include "scene/Joint.h"
#include "views/SkinWeightSharing.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <map>
#include <vector>

namespace {

// The cylinder's rig with a third joint J2 two units above J1: J0 (y 0) - J1 (y 2) - J2 (y 4).
class SkinWeightSharingTest : public meshtest::SkinnedCylinderFixture {
 protected:
  void SetUp() override {
    SkinnedCylinderFixture::SetUp();
    // The offset is relative to J1, which stands at height 2, while the render matrix set below is
    // in world space and so holds 4.
    CJoint* top = Joint("J2", _joints[1], Vec3f(0.f, 2.f, 0.f));
    Finalize("Add J2");
    top->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 4.f, 0.f)));
    // J2 must come third, because the position in _joints serves as bone index and as index into
    // the lock flags.
    _joints.push_back(top);
  }

  // Makes the comparison independent of the order in which influences are stored. If a bone were
  // listed twice, the later entry would win.
  static std::map<uint32_t, float> AsMap(const CVertexWeightArray& weights) {
    std::map<uint32_t, float> out;
    for (const CVertexWeight& influence : weights.WeightArray) out[influence.BoneIndex] = influence.Weight;
    return out;
  }
};

TEST_F(SkinWeightSharingTest, TheChangeGoesToTheFreeJointsOrToTheNeighbourTheBonesChoose) {
  // J1 is the painted joint throughout. In the proportional gain it rises by 0.3 while J0 and J2
  // hold 0.2 + 0.4 = 0.6, so they give up 0.3 * 0.2 / 0.6 = 0.1 and 0.3 * 0.4 / 0.6 = 0.2. In the
  // refused gain J2 is free but holds nothing, so the 0.3 cannot be found and the weights stay.
  // The middle between J1 and J2 is at height 3, which separates 3.5 from 2.2.
  struct Case {
    const char* what;
    std::map<uint32_t, float> before;
    float n;  // the new weight asked for J1
    std::vector<bool> locked;
    float height;  // the vertex's height on the rig
    std::map<uint32_t, float> after;
  } const cases[] = {
      {"held by J1 alone, above the middle of J1-J2: J2 takes the rest",
       {{1, 1.f}},
       0.7f,
       {false, false, false},
       3.5f,
       {{1, 0.7f}, {2, 0.3f}}},
      {"held by J1 alone, below that middle: the parent J0 takes it",
       {{1, 1.f}},
       0.7f,
       {false, false, false},
       2.2f,
       {{0, 0.3f}, {1, 0.7f}}},
      {"a single free joint takes it all",
       {{1, 1.f}},
       0.6f,
       {false, false, true},
       3.5f,
       {{0, 0.4f}, {1, 0.6f}}},
      {"a gain comes from the free joints in proportion",
       {{0, 0.2f}, {1, 0.4f}, {2, 0.4f}},
       0.7f,
       {false, false, false},
       3.f,
       {{0, 0.1f}, {1, 0.7f}, {2, 0.2f}}},
      {"free joints that do not influence the vertex stay out",
       {{0, 0.5f}, {1, 0.5f}},
       0.8f,
       {false, false, false},
       3.f,
       {{0, 0.2f}, {1, 0.8f}}},
      {"a gain beyond what the free joints hold is refused",
       {{0, 0.5f}, {1, 0.5f}},
       0.8f,
       {true, false, false},
       3.f,
       {{0, 0.5f}, {1, 0.5f}}},
      {"a loss goes to the unlocked influences only",
       {{0, 0.3f}, {1, 0.5f}, {2, 0.2f}},
       0.2f,
       {true, false, false},
       3.f,
       {{0, 0.3f}, {1, 0.2f}, {2, 0.5f}}},
      {"a weight below 0.001 becomes 0",
       {{0, 0.5f}, {1, 0.5f}},
       0.0005f,
       {false, false, false},
       3.f,
       {{0, 1.f}}},
      {"several free joints and J1 not at 1: no new influence",
       {{1, 0.9f}},
       0.5f,
       {false, false, false},
       3.f,
       {{1, 0.9f}}},
  };
  std::vector<CJoint*> joints(_joints.begin(), _joints.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVertexWeightArray weights;
    for (auto [joint, weight] : c.before) weights.WeightArray.emplace_back(joint, weight);
    // CompensateWeight expects its caller to gather the free joints: those not locked, without J1
    // itself. A free joint with no weight on the vertex is listed as well, adding 0 to the sum,
    // since it may become the new influence.
    std::vector<uint32_t> free;
    float sumFree = 0.f;
    for (uint32_t j = 0; j < joints.size(); ++j)
      if (j != 1 && !c.locked[j]) {
        free.push_back(j);
        sumFree += weights.GetWeight(j);
      }
    // Holds pointers to the joints and flags, so both must outlive the call.
    const CSkinWeightSharingStuff::JointLocks locks{&joints, &c.locked};
    // Changes the weights in place, which is why J1's old weight is read and passed along with the
    // new one.
    CSkinWeightSharingStuff::CompensateWeight(0, 1, weights.GetWeight(1), c.n, sumFree, free, weights, locks,
                                              Vec4f(0.5f, c.height, 0.f, 1.f), _mesh, _joints[1]);
    const std::map<uint32_t, float> after = AsMap(weights);
    // Comparing the sizes also catches influences left behind at weight 0: when J1 is asked for
    // 0.0005, its entry must be gone and J0 alone remain with 1.
    ASSERT_EQ(after.size(), c.after.size());
    for (auto [joint, weight] : c.after) {
      ASSERT_EQ(after.count(joint), 1u) << "joint " << joint;
      EXPECT_NEAR(after.at(joint), weight, 1e-5f) << "joint " << joint;
    }
  }
}

TEST_F(SkinWeightSharingTest, LockedJointsAreNeverChosenAsTheNewInfluence) {
  std::vector<CJoint*> joints(_joints.begin(), _joints.end());
  const std::vector<bool> childLocked{false, false, true};
  const std::vector<bool> parentLocked{true, false, false};
  const std::vector<bool> bothLocked{true, false, true};
  // Height 3.5 lies beyond the middle of J1 and J2, so J2 would be the choice, and 2.2 lies below
  // it, so J0 would be. Locking the preferred joint makes the search fall back to the neighbour on
  // the other side.
  const Vec4f above(0.f, 3.5f, 0.f, 1.f);
  const Vec4f below(0.f, 2.2f, 0.f, 1.f);
  using Sharing = CSkinWeightSharingStuff;
  EXPECT_EQ(Sharing::FindBestNewInfluenceToGiveWeightTo(_mesh, _joints[1], above, {&joints, &childLocked}),
            _joints[0]);
  EXPECT_EQ(Sharing::FindBestNewInfluenceToGiveWeightTo(_mesh, _joints[1], below, {&joints, &parentLocked}),
            _joints[2]);
  // With both neighbours locked no joint is left to choose, and callers must be ready for a null
  // result.
  EXPECT_EQ(Sharing::FindBestNewInfluenceToGiveWeightTo(_mesh, _joints[1], below, {&joints, &bothLocked}),
            nullptr);
}

}  // namespace
