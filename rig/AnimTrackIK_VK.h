#pragma once

#include "rig/AnimTrackController3D_IK_RF.h"

#include <cstdint>
#include <vector>

class CControllerIK;
class CKeyIK;

// The track of an IK controller: "KeyList", "TInList" and "TOutList" hold CKeyIK, the tangent
// lists are CTangentInfoListIK. Each key names the controller ("TargetControllerIK").
class CAnimTrackIK_VK : public CAnimTrackController3D_IK_RF {
  POM_DATA_OBJECT(CAnimTrackIK_VK)

 public:
  CAnimTrackIK_VK();
  ~CAnimTrackIK_VK() override;

  // Key `key` as an IK key (< GetKeyCount()), or null.
  CKeyIK* GetKeyIK(uint32_t key) const;
  // The track's target as an IK controller, or null.
  CControllerIK* GetControllerIK() const;

  // With `create`, new CKeyIK keys and tangents and CTangentInfoListIK lists for entries
  // [first, first + count); then the move/rotate/scale defaults, and every key names the controller.
  void InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) override;
  // Channels 0 to 8 and the pole angle (9).
  unsigned GetAllTracksMask() const override;
  // The pole angle of key `key` (one value, channel 9).
  void GetAnglesValues(int key, std::vector<float>& values) const override;
  // Channel 9 of key `key` under a "KeyList" accessor that marks the key.
  bool SetAngleValue(unsigned channel, int key, float value) override;
  // The key's IK element: its value and space, pole angle and lock.
  void CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element, bool& created) override;
  // The move/rotate/scale part, then the pole angle with 0x200 in the mask.
  void PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                     unsigned channelMask, bool deduce) override;

  // The interpolated pole angle at each frame of the track's stack (entry i at frame Time(0) + i),
  // rebuilt from the keys on every call; empty without a stack.
  std::vector<float> BuildAngleCache(unsigned channel) const;

  // Per-key update requests for the controller's next update (not stored): `request` is OR-ed into
  // key `key`'s word, the words first brought to the key count.
  void SetKeyUpdateRequest(uint32_t key, uint32_t request);
  uint32_t GetKeyUpdateRequest(uint32_t key) const {
    return key < _keyUpdateRequests.size() ? _keyUpdateRequests[key] : 0u;
  }
  // The per-key words brought to `keyCount` entries (new ones 0).
  std::vector<uint32_t>& KeyUpdateRequests(uint32_t keyCount);
  // `keyCount` zero words.
  void ClearKeyUpdateRequests(uint32_t keyCount);
  // 0x1000 while the controller's update pass runs on the track, 0 otherwise.
  uint32_t GetUpdateGuard() const { return _updateGuard; }
  void SetUpdateGuard(uint32_t guard) { _updateGuard = guard; }
  // Requests applying to every key at the next update.
  uint32_t GetUpdateRequests() const { return _updateRequests; }
  void AddUpdateRequests(uint32_t bits) { _updateRequests |= bits; }
  void ClearUpdateRequests() { _updateRequests = 0; }
  // Drops the per-frame caches of solved chains; `cleaned` is set when one existed.
  virtual void CleanInterpolateCache(bool& cleaned);
  // Frames of locked intervals take the solved chain's keys of joint `jointIndex`.
  void ComputeStringOverride(unsigned jointIndex, std::vector<CMRSKey>& frames);

 protected:
  // Keys are CKeyIK and the tangent lists CTangentInfoListIK.
  void CheckLoadedEntries() const override;

 private:
  std::vector<uint32_t> _keyUpdateRequests;
  uint32_t _updateGuard = 0;
  uint32_t _updateRequests = 0;
};
