#pragma once

#include "rig/AnimTrackIK_VK.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CControllerReverseFoot;
class CKeyReverseFoot;

// The track of a reverse-foot controller (CControllerReverseFoot): an IK track whose chain is a leg
// and whose keys (CKeyReverseFoot) also hold the foot's roll, twist and bank (channels 10 to 12).
// It keeps every rule of the IK track and differs where the foot needs it: the three angle
// channels with their own per-frame caches, a clipboard element that carries the four angles,
// reset and new keys with the foot angles, a per-frame cache of the seven shoe locators' keys in
// locked intervals, and the leg solved by the controller's reverse-foot solver instead of FABRIK
// alone. The controller's update pass reads the update requests it leaves: 0x10 the roll from the
// leg, 0x20 the shoe from the angles, 0x40 the controller from the leg, 0x100 a pasted pose.
class CAnimTrackReverseFoot_VK : public CAnimTrackIK_VK {
  POM_DATA_OBJECT(CAnimTrackReverseFoot_VK)

 public:
  // Update requests read by the controller's update pass.
  enum : uint32_t {
    RequestLegToAngles = 0x10,
    RequestAnglesToShoe = 0x20,
    RequestLegToShoe = 0x40,
    RequestPastedPose = 0x100,
  };
  // Per frame (entry b at frame Time(0) + b): the seven shoe locators' stack keys, in the
  // controller's "Shoe" order, or empty outside the locked intervals.
  using ShoeCache = std::vector<std::vector<CMRSKey>>;

  CAnimTrackReverseFoot_VK();
  ~CAnimTrackReverseFoot_VK() override;

  // Key `key` as a reverse-foot key (< GetKeyCount()), or null.
  CKeyReverseFoot* GetKeyReverseFoot(uint32_t key) const;
  // The target when it is a reverse-foot controller, else null.
  CControllerReverseFoot* GetTargetRFC() const;

  // Whether the sole lies flat at key `key` (-1: the layer's current key): roll, twist and bank all
  // strictly within 1e-5 of 0. False when -1 finds the current time between keys, or outside the keys.
  bool IsSoleGlued(int key) const;

  // ---- Creation and channels ----
  // With `create`, new CKeyReverseFoot keys (with their reference records) and tangents and
  // CTangentInfoListReverseFoot lists; the foot angles' tangent types become the controller's
  // default angle tangent type; pending per-key requests are dropped; then the IK track's defaults.
  void InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) override;
  // The move/rotate/scale set-up, every angle channel as far as the target allows, and the
  // controller asked for the angles from the leg and the controller from the leg (0x50).
  void SetupAdditionalInfo(CDataObject* stack, CObject3D* target) override;
  // Channels 0 to 8 and the four angle channels.
  unsigned GetAllTracksMask() const override;
  // With `includeMRS` the IK track's answer; then 10, 11, 12 for roll, twist, bank in `flags`.
  void GetChannelIndicesFromChannelFlag(std::set<unsigned>& indices, bool includeMRS,
                                        unsigned flags) const override;
  // Channels 9 to 12 of key `key` under a "KeyList" accessor that marks the key.
  bool SetAngleValue(unsigned channel, int key, float value) override;
  // The scale channels (0x1C0): a foot is never scaled by the user.
  unsigned UserForbiddenChannelMask() const override;

  // ---- Clipboard ----
  // A reverse-foot element at `frame`: the track's value and space, the four interpolated angles and
  // the lock at the frame (angles 0 and no lock when the target is no reverse foot).
  void CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element, bool& created) override;
  // The angle channels of `channelMask` (0 without an element), the records taken from the leg when
  // too few or without `deduce`, the element's lock; then, with move/rotate/scale channels, the
  // value (request 0x100), else the request 0x50.
  void PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                     unsigned channelMask, bool deduce) override;

  // ---- Reset, bake, recomputation ----
  // The IK track's reset, the foot angles 0 too, request 0x50; then the selected keys of the
  // locators' and the leg's tracks return to the bind pose.
  bool ResetChannel(unsigned channel, CAnimTrackBase* source, unsigned value,
                    const std::vector<uint8_t>& keyMask) override;
  void Bake(const BakeInfos* infos, unsigned first, unsigned count,
            const std::vector<CAnimStackKey>& times) override;
  // True: after a rig-pose change the controller's update rebuilds the track (requests 0x70).
  bool SelfHandlesRecomputeAnimation() const override;

  // ---- Interpolation ----
  // The shoe cache, built on first call for `frames` frames, rebuilt when asked for another count.
  ShoeCache* GetInterpolationCacheShoe(size_t frames);
  // Entries of `values` inside locked intervals take locator `locatorIndex`'s cached key.
  void ComputeShoeOverride(unsigned locatorIndex, std::vector<CMRSKey>& values);
  // The string cache entry of `frame`: the leg solved by the controller's reverse-foot solver from
  // the shoe locators and the interpolated reference records.
  void PerformOverrideInterpolation(float s, int frame, int firstFrame, int j, const CKeyIK& from,
                                    const CKeyIK& to, const std::vector<CKeyIK>& inTangents,
                                    const std::vector<CKeyIK>& outTangents) override;
  void AllocateInterpolationCacheAngle(std::vector<float>*& cache, unsigned channel, size_t size) override;
  bool GetAngleInfos(std::vector<float>*& cache, unsigned channel) const override;
  // Drops the shoe, roll, twist and bank caches, then the IK track's.
  void CleanInterpolateCache(bool& cleaned) override;
  // The leg keys that put the controller at the global matrix `target` at key `key`.
  void SolvedMixedString(std::vector<CMRSKey>& out, const CMRSKey& parentKey, const Mat4f& target,
                         unsigned key, const std::vector<bool>& chainMask) override;
  // Turns the resolved global matrix of the ball joint into the controller's and refreshes record N
  // of key `key` (made first when the key has too few records).
  void LeafToController(Mat4f& matrix, unsigned key) override;

 protected:
  void CheckLoadedEntries() const override;

 private:
  std::unique_ptr<ShoeCache> _shoeCache;
  std::unique_ptr<std::vector<float>> _rollCache;
  std::unique_ptr<std::vector<float>> _twistCache;
  std::unique_ptr<std::vector<float>> _bankCache;
};
