// The chain controllers' shared behaviour: their default target size, their angle channels, which
// objects a key copy takes, what a clipboard paste writes into their keys and how the keys of an
// imported animation get back the equal values the file had.

#include "animation/StackKeyOperationsData.h"
#include "animeditors/ObjectKeyDataElementIK.h"
#include "app/selection/Selection.h"
#include "rig/tests/IKRigFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using rigtest::IKRigFixture;

class ControllerBasesTest : public IKRigFixture {};

TEST_F(ControllerBasesTest, ANewControllerDrawsItsTargetAtTheScenesSize) {
  EXPECT_EQ(_ik->GetTargetRenderSizeRatio(), 1.0f);
  EXPECT_EQ(CControllerIK::Create_()->GetTargetRenderSizeRatio(), 1.0f);
}

TEST_F(ControllerBasesTest, AnIKControllerHasThePoleAngleChannelOnly) {
  for (unsigned channel = 0; channel < 16; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(_ik->HasAngleChannel(channel), channel == 9);
  }
  struct Case {
    uint32_t mask, kept;
  };
  for (const Case& c : {Case{0x1FF, 0x3F}, Case{0x3FF, 0x23F}, Case{0x1FFF, 0x23F}, Case{0x1C0, 0x0}}) {
    SCOPED_TRACE(c.mask);
    uint32_t mask = c.mask;
    _ik->UpdateAvailableTrackMask(mask);
    EXPECT_EQ(mask, c.kept);
  }
  EXPECT_EQ(_ik->GetAllowedTangentTypeMask(), 0x3Fu);
}

TEST_F(ControllerBasesTest, ACopyTakesTheChainOnlyWithATrackAndASelectedChain) {
  const auto copied = [&](CAnimStack* stack) {
    std::set<CObject3D*> objects;
    EXPECT_TRUE(_ik->GetObjectsToClipboardCopy(objects, stack));
    return objects;
  };
  const std::set<CObject3D*> alone = {_ik};
  const std::set<CObject3D*> all = {_ik, _shoulder, _elbow, _hand};

  // No layer of the controller: the controller alone, even with its chain selected.
  CSelection::SelectObject(_elbow);
  Finalize("Select");
  EXPECT_EQ(_ik->GetSelectionMode(), CController3D::SelectionChain);
  EXPECT_EQ(copied(nullptr), alone);

  CAnimStack* stack = NewArmLayer({0, 10, 20});
  Finalize("Layer");
  EXPECT_EQ(copied(stack), all);

  // The controller selected instead of its chain.
  CSelection::DeselectObject(_elbow);
  CSelection::SelectObject(_ik);
  Finalize("Select");
  EXPECT_EQ(_ik->GetSelectionMode(), CController3D::SelectionController);
  EXPECT_EQ(copied(stack), alone);
}

TEST_F(ControllerBasesTest, AChainCopyPastesOnlyTheAngleChannels) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  Finalize("Layer");
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  const CMRSKey before = IKKey(stack, 0)->GetMRS();

  ObjectKeyDataElementIK element;
  element.value = CMRSKey(Vec3f(1.f, 2.f, 3.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
  element.poleAngle = 0.7f;

  struct Case {
    const char* name;
    unsigned kind;
    unsigned mask;
    float pole;
    bool movesX;
    bool movesY;
  };
  // Kinds 2, 4, 5 and 6 are chain copies; kind 1 writes what the caller's mask allows.
  const Case cases[] = {
      {"IK chain at a frame", 5, 0x1FFF, 0.7f, false, false},
      {"IK chain", 2, 0x1FFF, 0.7f, false, false},
      {"reverse-foot chain", 4, 0x1FF, 0.f, false, false},
      {"controller alone, x and pole", 1, 0x201, 0.7f, true, false},
      {"controller alone, x only", 1, 0x1, 0.f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IKKey(stack, 0)->SetMRS(before);
    IKKey(stack, 0)->PoleAngle = 0.f;
    track->PasteClipboardKey(0, &element, c.mask, c.kind);
    const CKeyIK* key = IKKey(stack, 0);
    EXPECT_EQ(key->PoleAngle, c.pole);
    // The pasted value is a parent-space value: the key holds it relative to the controller's rig key.
    const float expectedX = c.movesX ? 1.f - _ik->GetUsefulLTK().translationX : before.translationX;
    EXPECT_NEAR(key->GetMRS().translationX, expectedX, 1e-5f);
    EXPECT_NEAR(key->GetMRS().translationY, before.translationY, 1e-5f);
    EXPECT_TRUE(CMRSKey::IsEqual(CMRSKey(Vec3f(0.f), key->GetMRS().rotation, Vec3f(1.f)),
                                 CMRSKey(Vec3f(0.f), before.rotation, Vec3f(1.f))));
  }
}

TEST_F(ControllerBasesTest, ImportedKeysGetBackTheEqualValuesTheFileHad) {
  CAnimStack* stack = NewArmLayer({0, 10, 20, 30, 40, 50});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  // The file's values of translation x: 0.0, 0.0006 and 0.0012 are one group through the middle
  // key; 5.0 and 5.002 stay apart; the closing entry stands alone.
  const float file[] = {0.f, 0.0006f, 0.0012f, 5.f, 5.002f, 9.f};
  CAnimTrackMRS* source = TrackIn(stack, _shoulder);
  for (uint32_t i = 0; i < 6; ++i) {
    const CMRSKey value(Vec3f(file[i], 1.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
    source->GetKeyMRS(i)->SetMRS(value);
    track->GetKeyMRS(i)->SetMRS(value);
  }
  Finalize("Import");

  _ik->POAN_ImportNotification(track, _shoulder, source);
  const auto& groups = track->GetPOANEqualValueGroups();
  ASSERT_EQ(groups.count(0), 1u);
  EXPECT_EQ(groups.at(0), (std::set<std::vector<uint32_t>>{{0, 1, 2}}));

  track->HandlePOANImportIfNeeded();
  const float expected[] = {0.0006f, 0.0006f, 0.0006f, 5.f, 5.002f, 9.f};
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(track->GetKeyMRS(i)->GetMRS().translationX, expected[i], 1e-6f);
    EXPECT_NEAR(track->GetKeyMRS(i)->GetMRS().translationY, 1.f, 1e-6f);
  }
  EXPECT_TRUE(track->GetPOANEqualValueGroups().empty());

  // A source without keys leaves nothing to restore.
  track->SetPOANEqualValueGroups({{9, {{0, 1}}}});
  CAnimTrackMRS* empty = CAnimTrackMRS::Create_();
  _ik->POAN_ImportNotification(track, _shoulder, empty);
  EXPECT_TRUE(track->GetPOANEqualValueGroups().empty());
  empty->Destroy();
}

TEST_F(ControllerBasesTest, AngleGroupsAreAveragedThroughTheTrack) {
  CAnimStack* stack = NewArmLayer({0, 10, 20});
  CAnimTrackIK_VK* track = IKTrack(stack);
  ASSERT_NE(track, nullptr);
  track->GetKeyIK(0)->PoleAngle = 0.2f;
  track->GetKeyIK(1)->PoleAngle = 0.4f;
  const CMRSKey value0 = track->GetKeyMRS(0)->GetMRS();
  Finalize("Keys");
  track->SetPOANEqualValueGroups({{9, {{0, 1}}}});
  track->HandlePOANImportIfNeeded();
  EXPECT_NEAR(track->GetKeyIK(0)->PoleAngle, 0.3f, 1e-6f);
  EXPECT_NEAR(track->GetKeyIK(1)->PoleAngle, 0.3f, 1e-6f);
  EXPECT_TRUE(CMRSKey::IsEqual(track->GetKeyMRS(0)->GetMRS(), value0));
}

}  // namespace
