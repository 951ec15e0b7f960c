#pragma once

#include "animation/StackKeyOperationsData.h"
#include "objectmodel/ReferenceArray.h"
#include "rig/AnimTrackController3D_IK_RF.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CControllerIK;
class CKeyIK;
struct Transform;

// What an IK track samples before its layer is baked: besides the move/rotate/scale samples, the
// angle-channel values at each frame (increasing channel order).
class BakeInfosIK : public BakeInfosMRS {
 public:
  std::map<int, std::vector<float>> angles;
};

// The track of an IK controller: "KeyList", "TInList" and "TOutList" hold CKeyIK, the tangent
// lists are CTangentInfoListIK. Each key names the controller ("TargetControllerIK").
//
// Besides the nine move/rotate/scale channels the track animates the pole angle (channel 9). A key's
// bit 0 of "Flags" is its lock: between two locked keys the chain is solved by IK at every frame
// instead of being interpolated joint by joint. Not stored: the string cache (per frame, the solved
// chain keys of locked intervals), the angle cache (per frame, the interpolated pole angle), and the
// update words the controller's update pass reads and clears. Both caches are built on first use and
// dropped on any change of the track's members.
class CAnimTrackIK_VK : public CAnimTrackController3D_IK_RF {
  POM_DATA_OBJECT(CAnimTrackIK_VK)

 public:
  // Per frame (entry b at frame Time(0) + b): one key per chain object, or empty where the joints
  // keep their own interpolation.
  using StringCache = std::vector<std::vector<CMRSKey>>;

  CAnimTrackIK_VK();
  ~CAnimTrackIK_VK() override;

  // Key `key` as an IK key (< GetKeyCount()), or null.
  CKeyIK* GetKeyIK(uint32_t key) const;
  // The track's target as an IK controller, or null.
  CControllerIK* GetControllerIK() const;

  // ---- Creation, copy and re-targeting ----
  // With `create`, new CKeyIK keys and tangents and CTangentInfoListIK lists for entries
  // [first, first + count), each naming the controller; then the move/rotate/scale defaults, and the
  // angle channels' tangent types become the controller's default angle tangent type (in and out).
  void InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) override;
  // The copied keys and tangents name the track's target (null when it is no IK controller).
  void OnAfterCopy(const CDataObject* source) override;
  void ChangeTarget(CObject3D* target) override;
  // The move/rotate/scale set-up, then the pole angle channel as far as the target allows; asks the
  // controller's next update to re-place every key (0x20).
  void SetupAdditionalInfo(CDataObject* stack, CObject3D* target) override;

  // ---- Member upkeep ----
  // Any change drops the string and angle caches (and the chain tracks' per-frame values).
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  // Key changes schedule the controller's update of every IK track of the animation.
  void OnMemberModified(const CAtom& name) override;
  // The move/rotate/scale upkeep, then the angle channels' tangents: both lists' with "TInList" (whose
  // recomputation writes both lists), the outgoing ones with "TOutList".
  void UpdateMemberValue(const CMemberAtomBase& member) override;

  // ---- Locks ----
  // Bit 0 of "Flags" of key `key` (false outside the keys).
  bool IsLockedKey(int key) const;
  // The lock of the interval starting at key `key`: from the last entry on, that key's own lock;
  // otherwise both ends locked, the interval ending at the closing entry taking key 0 as its end.
  bool OverrideInterpolate(int key) const;
  // The lock at `frame`: a frame on a key answers that key's lock, any other frame the lock of the
  // interval it lies in (before the first key: interval 0).
  bool IsLockedAtFrame(int frame) const;

  // ---- Update bookkeeping for the controller's update pass (not stored, not undone) ----
  // 0x1000 while the update pass runs on the track, 0 otherwise.
  uint32_t GetUpdateGuard() const { return _updateGuard; }
  void SetUpdateGuard(uint32_t guard) { _updateGuard = guard; }
  // Requests applying to every key at the next update.
  uint32_t GetUpdateRequests() const { return _updateRequests; }
  void AddUpdateRequests(uint32_t bits) { _updateRequests |= bits; }
  void ClearUpdateRequests() { _updateRequests = 0; }
  // Per-key requests: `request` is OR-ed into key `key`'s word, the words first brought to the key
  // count.
  void SetKeyUpdateRequest(uint32_t key, uint32_t request);
  uint32_t GetKeyUpdateRequest(uint32_t key) const {
    return key < _keyUpdateRequests.size() ? _keyUpdateRequests[key] : 0u;
  }
  // The per-key words brought to `keyCount` entries (new ones 0).
  std::vector<uint32_t>& KeyUpdateRequests(uint32_t keyCount);
  // `keyCount` zero words.
  void ClearKeyUpdateRequests(uint32_t keyCount);

  // ---- Channels for the editors ----
  // Channels 0 to 8 and the pole angle (9).
  unsigned GetAllTracksMask() const override;
  // The move/rotate/scale channels of `flags` (with `includeMRS`), and 9 when `flags` has the pole
  // angle.
  void GetChannelIndicesFromChannelFlag(std::set<unsigned>& indices, bool includeMRS,
                                        unsigned flags) const override;
  // The nine move/rotate/scale values, then each angle channel in degrees.
  void ConvertKeyToChannelValues(int key, std::vector<float>& values) const override;
  // `values` indexed by channel: the angle channels are read from their own indices, in degrees.
  void BuildKeyFromChannelValues(int key, const std::vector<float>& values) override;
  void ConvertTangentKeyToChannelValues(int key, bool in, std::vector<float>& values) const override;
  void BuildTangentKeyFromChannelValues(int key, bool in, const std::vector<float>& values) override;
  // The pole angle of key `key` (one value per angle channel, radians).
  void GetAnglesValues(int key, std::vector<float>& values) const override;
  // Channel 9 of key `key` under a "KeyList" accessor that marks the key.
  bool SetAngleValue(unsigned channel, int key, float value) override;

  // ---- Clipboard ----
  // The IK element at `frame`: the controller's local value there, its space, the interpolated pole
  // angle and the lock at the frame.
  void CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element, bool& created) override;
  // The pole angle (with 0x200 in the mask), the key's records taken from the chain when it has too
  // few (or without `deduce`), the element's lock (a locked element also takes the pole angle as the
  // records' angle), then the move/rotate/scale part; marks the key for the controller's update.
  void PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                     unsigned channelMask, bool deduce) override;
  // The base paste, after which the key's lock is the element's when "CopyPasteIKColor" is on and
  // stays as it was otherwise (also without a transform preference node).
  void PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element, unsigned channelMask,
                         unsigned kind) override;

  // ---- Reset, mixer and Spinner ----
  // Clears lock, flags, angles and space of the keys `keyMask` selects, then resets the chain
  // objects' keys there. True.
  bool ResetChannel(unsigned channel, CAnimTrackBase* source, unsigned value,
                    const std::vector<uint8_t>& keyMask) override;
  // ResetConcernedObject for every object of `objects`, in order.
  void ResetConcernedObjectsReferenceArray(const CReferenceArray<CObject3D>& objects,
                                           const std::vector<CAnimTrackBase*>& tracks, unsigned value,
                                           const std::vector<uint8_t>& keyMask);
  void ForceFKOnTargets() override;
  // The base answer, or any chain object's track in the same layer answering true.
  bool Spinner_MustGrayManipulator() const override;
  // The mixer changed the layers: the next update treats every key as changed (0x04).
  void OnMixerModification() override;

  // ---- Older documents ----
  // Every key's "PoleAngle" doubled / "RefPoleAngle" zeroed.
  void PoleAngleAscendCompatibility();
  void RefPoleAngleAscendCompatibility();

  // ---- Interpolation (AnimTrackIKInterpolation.cpp) ----
  // The string cache for `frames` frames, built when missing or kept for another frame count.
  virtual StringCache* GetInterpolationCacheString(size_t frames);
  // Entries of `frames` inside locked intervals take chain object `jointIndex`'s solved key.
  void ComputeStringOverride(unsigned jointIndex, std::vector<CMRSKey>& frames);
  // Fills the string cache entry of `frame` at parameter `s` of interval `j` between the key
  // snapshots `from` and `to`.
  virtual void PerformOverrideInterpolation(float s, int frame, int firstFrame, int j, const CKeyIK& from,
                                            const CKeyIK& to, const std::vector<CKeyIK>& inTangents,
                                            const std::vector<CKeyIK>& outTangents);
  // Whether interval `j` holds its first key's chain records (outgoing Step tangent on channel 0).
  virtual bool StepInterpolationNeeded(int j, CObject3D* object, CAnimStack* stack) const;
  // Tangents of the chain records of key snapshot k1 between k0 and k2.
  virtual void ComputeStringTangent(CKeyIK& outTangent, CKeyIK& inTangent,
                                    const std::vector<CObject3D*>& chain, int key, CAnimStack* stack,
                                    float t0, const CKeyIK& k0, float t1, const CKeyIK& k1, float t2,
                                    const CKeyIK& k2);
  // Drops both caches, setting `cleaned` for each that existed; when `cleaned` ends true the chain
  // objects' per-frame values are dropped as well.
  virtual void CleanInterpolateCache(bool& cleaned);
  // The angle cache of `channel` (one value per frame of the layer), built when missing or of
  // another size; null for a channel the track does not animate.
  const std::vector<float>* GetInterpolationCacheAngle(unsigned channel);
  // Creates the angle cache of `size` zeros into `cache`.
  virtual void AllocateInterpolationCacheAngle(std::vector<float>*& cache, unsigned channel, size_t size);
  // For the pole angle: the angle cache (possibly null) in `cache`, true; false otherwise.
  virtual bool GetAngleInfos(std::vector<float>*& cache, unsigned channel) const;
  // Entry `index` of the angle cache of `channel`; 0 outside it or for another channel.
  float GetInterpolAngle(int index, unsigned channel);
  // Recomputes the angle-channel tangents of every key into "TInList" (`incoming`) or "TOutList".
  virtual void UpdateMemberValueAnglesTangent(bool incoming);
  void UpdateMemberValueAngleTangentChannel(unsigned channel, int key, const CKeyIK& prev, const CKeyIK& cur,
                                            const CKeyIK& next, CKeyIK& tangentKey, float tPrev, float tCur,
                                            float tNext, bool incoming);
  // The chain keys (one local key per chain object) that put the chain's end on the global matrix
  // `target` at key `key`, the chain's parent at `parentKey` (character space).
  virtual void SolvedMixedString(std::vector<CMRSKey>& out, const CMRSKey& parentKey, const Mat4f& target,
                                 unsigned key, const std::vector<bool>& chainMask);
  // Moves the chain end's resolved global matrix to the controller's; nothing for the IK track.
  virtual void LeafToController(Mat4f& /*matrix*/, unsigned /*key*/) {}
  // The controller key, at the key at or before `frame`, that puts the controller at the global
  // transform `gtt`; the chain is solved and the key's records re-posed when the controller could not
  // reach it otherwise. `wanted` is not read.
  CMRSKey ResolveStackMRS(const CMRSKey& wanted, const Transform& gtt, int frame) override;
  // The curve editor's values: per frame the channels of `channelMask` (angles in degrees), per key
  // the incoming and outgoing tangents the same way.
  void ComputeCurveValuesAndKeyTangents(CAnimStack* stack, unsigned channelMask, std::vector<float>& curve,
                                        std::vector<float>& inTangents, std::vector<float>& outTangents) override;

  // ---- Bake ----
  // The move/rotate/scale samples, then the angle values at each frame (a BakeInfosIK).
  void StoreInfoBeforeBake(CAnimStack* stack, BakeInfos*& infos, unsigned first, unsigned count,
                           bool& created) override;
  // The angle values at `frame` from the angle caches, one per angle channel.
  void GetAnglesValuesInterpol(int frame, std::vector<float>& values);
  // Key i takes the angle samples at its time, then the move/rotate/scale samples.
  void Bake(const BakeInfos* infos, unsigned first, unsigned count,
            const std::vector<CAnimStackKey>& times) override;
  // Angle channel values of key `key`, in increasing channel order.
  void SetAnglesValues(int key, const std::vector<float>& values);

 protected:
  // Keys are CKeyIK and the tangent lists CTangentInfoListIK.
  void CheckLoadedEntries() const override;

  // The chain objects, root first (empty without controller).
  std::vector<CObject3D*> ChainObjects() const;
  // Per chain object but the last: whether it takes its parent's scale.
  std::vector<bool> ChainMask() const;
  // The angle channels of the track, in increasing order.
  std::vector<unsigned> AngleChannels() const;
  // The string cache PerformOverrideInterpolation writes into (the one being built, else the kept one).
  StringCache* StringCacheBeingFilled() { return _fillingCache ? _fillingCache : _stringCache.get(); }

 private:
  // The layer's key reader: the usable key a key position stands for, and its time.
  int KeyIndex(int position) const;
  int KeyTime(int position) const;
  // Writes "TargetControllerIK" of every key and tangent.
  void PointKeysAt(CControllerIK* controller);

  std::unique_ptr<StringCache> _stringCache;
  // The cache being filled while GetInterpolationCacheString builds it (PerformOverrideInterpolation
  // writes there), else null.
  StringCache* _fillingCache = nullptr;
  std::unique_ptr<std::vector<float>> _angleCache;
  uint32_t _updateGuard = 0;
  uint32_t _updateRequests = 0;
  std::vector<uint32_t> _keyUpdateRequests;
};
