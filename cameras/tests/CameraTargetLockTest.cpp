// The camera track and the look-at target that aims the camera: the aiming rotations the user may
// not edit while the target is locked, and the target's lock carried by the camera's key copy and
// paste.

#include "animation/ClipboardData.h"
#include "cameras/ObjectKeyDataElementCamera.h"
#include "cameras/tests/CameraTrackFixture.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/HideJointForLooker.h"
#include "rig/KeyIK.h"
#include "rig/Looker.h"

// An animated camera aimed by the look-at controller `target`.
class CCameraAimedForTest : public CCameraAnimated {
  POM_DATA_OBJECT(CCameraAimedForTest)

 public:
  CController3D* GetCameraTarget() override { return target; }

  CLooker* target = nullptr;
};
POM_DATA_OBJECT_CLASS(CCameraAimedForTest, CCameraAnimated, "CameraAimedForTest", 0x80, "");

namespace {

// The fixture's character with a camera whose look-at chain runs from the camera to a hidden joint
// under it, and one layer keyed at 0, 10 and 20 (30 closes it) animating the three of them.
class CameraTargetLockTest : public cameratest::CameraTrackFixture {
 protected:
  void SetUp() override {
    CameraTrackFixture::SetUp();
    _aimed = Make<CCameraAimedForTest>("Aimed", _character);
    _hidden = Make<CHideJointForLooker>("Aim", _aimed);
    _looker = Make<CLooker>("Target", _character);
    _looker->Init(_aimed, _hidden);
    _aimed->target = _looker;
    Finalize("Target");
    _stack = NewKeyedLayer(_animation, {0, 10, 20, 30}, {});
    for (CObject3D* object : {static_cast<CObject3D*>(_aimed), static_cast<CObject3D*>(_hidden),
                              static_cast<CObject3D*>(_looker)})
      object->CreateTrack(_stack);
    _stack->CleanTrackList();
    Finalize("Layer");
    _track = dynamic_cast<CAnimTrackCamera*>(_aimed->GetTrack(_stack));
    _lock = _looker->GetIKTrack(_stack);
    ASSERT_NE(_track, nullptr);
    ASSERT_NE(_lock, nullptr);
    ASSERT_EQ(_track->GetCameraLooker(), _looker);
  }
  void Lock(const std::vector<bool>& locks) {
    for (uint32_t k = 0; k < locks.size(); ++k)
      _lock->GetKeyIK(k)->Flags = locks[k] ? CKeyIK::FlagLocked : 0u;
  }

  CCameraAimedForTest* _aimed = nullptr;
  CHideJointForLooker* _hidden = nullptr;
  CLooker* _looker = nullptr;
  CAnimStack* _stack = nullptr;
  CAnimTrackCamera* _track = nullptr;
  CAnimTrackIK_VK* _lock = nullptr;
};

TEST_F(CameraTargetLockTest, TheAimingRotationsAreForbiddenWhereTheTargetIsLocked) {
  Lock({true, true, false, false});
  struct Case {
    int frame;
    unsigned mask;
  };
  const Case cases[] = {
      {-5, 0x1C0},  // before the first key
      {0, 0x1D8},   // on a locked key
      {5, 0x1D8},   // between two locked keys
      {10, 0x1D8},  //
      {15, 0x1C0},  // toward an unlocked key
      {20, 0x1C0},  // on an unlocked key
      {25, 0x1C0},  // after the last key
      {30, 0x1C0},  // the closing entry of a layer that does not loop ends key 2's interval
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    CurrentAt(_stack, c.frame);
    EXPECT_EQ(_track->UserForbiddenChannelMask(), c.mask);
    // The keys' own mask never holds the aiming rotations.
    EXPECT_EQ(_track->UserForbiddenChannelMaskForAllKeys(), 0x1C0u);
  }
  // In a looping layer the closing entry stands for key 0.
  _stack->ModifyFlags(CAnimStack::FlagLoop, 0);
  CurrentAt(_stack, 30);
  EXPECT_EQ(_track->UserForbiddenChannelMask(), 0x1D8u);
  // Another current layer, where the target has no track: nothing more is forbidden.
  CAnimStack* other = NewKeyedLayer(_animation, {0, 10}, {});
  CurrentAt(other, 0);
  EXPECT_EQ(_track->UserForbiddenChannelMask(), 0x1C0u);
}

TEST_F(CameraTargetLockTest, KeyCopiesCarryTheTargetsLock) {
  Lock({true, false, true, false});
  CClipboard::KeyData request;
  request.gaps = {10, 10, 10};
  CClipboard::ObjectKeyData keys;
  _aimed->CopyClipboardKeyData(keys, request, {1, 1, 1, 0}, _track, _stack, 0);
  ASSERT_EQ(keys.GetElementCount(), 3u);
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_EQ(dynamic_cast<const ObjectKeyDataElementCamera*>(keys.GetElement(k))->locked, k == 1 ? 0u : 1u)
        << k;
  // At a frame: the lock at the document's current frame.
  for (int current : {10, 20}) {
    SCOPED_TRACE(current);
    CurrentAt(_stack, current);
    CClipboard::ObjectKeyData atFrame;
    _aimed->CopyClipboardKeyData(atFrame, CClipboard::KeyData(), {0, 0, 0, 0}, _track, _stack, 3);
    ASSERT_EQ(atFrame.GetElementCount(), 1u);
    EXPECT_EQ(dynamic_cast<const ObjectKeyDataElementCamera*>(atFrame.GetElement(0))->locked,
              current == 20 ? 1u : 0u);
  }

  // A paste sets or clears the target's lock at the pasted key; without an element it clears it.
  _track->PasteClipboardKey(1, keys.GetElement(0), 0x81FF, 0);
  EXPECT_TRUE(_lock->IsLockedKey(1));
  _track->PasteClipboardKey(2, keys.GetElement(1), 0x81FF, 0);
  EXPECT_FALSE(_lock->IsLockedKey(2));
  _track->PasteClipboardKey(0, nullptr, 0x81FF, 0);
  EXPECT_FALSE(_lock->IsLockedKey(0));
  // One undo step brings every lock back.
  Finalize("Paste");
  Undo(_aimed);
  EXPECT_TRUE(_lock->IsLockedKey(0));
  EXPECT_FALSE(_lock->IsLockedKey(1));
  EXPECT_TRUE(_lock->IsLockedKey(2));
}

}  // namespace
