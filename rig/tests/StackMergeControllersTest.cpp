// The chain controllers in the layer commands: merging two layers that both key a reverse foot
// blends its angles by the layers' weights and keeps its locks; a new layer made with an IK
// controller selected tracks the controller's chain.

#include "animeditors/StackActions.h"

#include "animation/AnimTrackMRS.h"
#include "app/actions/ParamList.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "rig/ActionAddIK.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/ControllerIK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/tests/ReverseFootTestFixture.h"
#include "scene/Scene.h"

#include <set>
#include <vector>

namespace {

class StackMergeControllersTest : public rigtest::ReverseFootFixture {
 protected:
  void SetUp() override {
    ReverseFootFixture::SetUp();
    BuildLeg("Hero", "ball_L", Vec3f(0.f, 0.f, 1.f));
    // A second layer under the first, keyed at the same frames.
    _lower = NewKeyedLayer(_animation, {0, 10, 20, 30}, {_hip, _knee, _ankle, _ball});
    _lower->CleanTrackList();
    Finalize("Lower layer");
    AddFoot();
    ASSERT_NE(_foot, nullptr);
    ASSERT_EQ(_animation->GetStackList().GetAt(0), _stack);
  }
  CAnimTrackReverseFoot_VK* Track(CAnimStack* stack) const { return _foot->GetReverseFootTrack(stack); }

  CAnimStack* _lower = nullptr;
};

TEST_F(StackMergeControllersTest, MergedFootAnglesBlendByTheLayersWeights) {
  ASSERT_NE(Track(_stack), nullptr);
  ASSERT_NE(Track(_lower), nullptr);
  ASSERT_TRUE(Track(_stack)->SetAngleValue(10, 1, 0.6f));
  ASSERT_TRUE(Track(_lower)->SetAngleValue(10, 1, 0.2f));
  Track(_lower)->GetKeyReverseFoot(2)->Flags |= CKeyReverseFoot::FlagLocked;
  SetMemberValue(_stack, CAnimStack::__Opacity, 0.5f);
  _animation->SetCurrentStack(_stack);
  {
    CRefArrayAccessor<CAnimStack> selected(_animation, CAnimation::__SelectedStackList);
    selected.Insert(1, _lower);
  }
  Finalize("Set up");

  CActionMergeStacker merge;
  merge.Execute(CParamList(1, new CParameterDirect<CAnimation*>(_animation)), nullptr);
  Finalize("Merge");
  CAnimStack* merged = _animation->GetCurrentStack();
  ASSERT_NE(merged, nullptr);
  ASSERT_EQ(_animation->GetStackList().GetCount(), 1u);
  CAnimTrackReverseFoot_VK* track = Track(merged);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->GetKeyCount(), 4u);
  // The lower layer at full weight under the upper one at half weight.
  EXPECT_NEAR(track->GetKeyReverseFoot(1)->RollAngle, 0.4f, 1e-5f);
  EXPECT_NEAR(track->GetKeyReverseFoot(0)->RollAngle, 0.f, 1e-5f);
  EXPECT_TRUE(track->GetKeyReverseFoot(2)->IsLocked());
  EXPECT_FALSE(track->GetKeyReverseFoot(1)->IsLocked());
}

}  // namespace

namespace {

TEST_F(StackMergeControllersTest, ANewLayerForASelectedIKControllerTracksItsChain) {
  CControllerIK* ik = CActionAddIK::PublicExecute(_hip, _ankle);
  ASSERT_NE(ik, nullptr);
  CSelectionManager::Get(_scene)->DeselectAllControllers();
  CSelection::SelectObject(ik);
  Finalize("IK");
  CActionCreateStacker create;
  create.Execute(CParamList(1, new CParameterDirect<CAnimation*>(_animation)), nullptr);
  Finalize("New layer");
  CAnimStack* made = _animation->GetCurrentStack();
  ASSERT_NE(made, nullptr);
  std::set<CObject3D*> tracked;
  for (CAnimTrackBase* track : *made->GetTrackList())
    if (track) tracked.insert(track->GetTarget());
  std::vector<CObject3D*> group;
  ik->GetFunctionalObjectsGroup(0, group);
  const std::set<CObject3D*> expected(group.begin(), group.end());
  EXPECT_TRUE(expected.count(_hip) && expected.count(_knee) && expected.count(ik));
  EXPECT_EQ(tracked, expected);
  EXPECT_EQ(ik->GetTrack(made)->GetKeyCount(), 2u);
}

}  // namespace
