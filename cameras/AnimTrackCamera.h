#pragma once

#include "animation/AnimTrackMRS.h"
#include "animation/LayerMixReaders.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CCameraAnimated;
class CKeyCamera;
class CLooker;
struct FOVCurveInputs;

// The track of an animated camera in one layer: the move/rotate/scale track with one more channel,
// the vertical field of view in degrees (channel 15, bit 0x8000). "KeyList", "TInList" and
// "TOutList" hold CKeyCamera, the tangent lists are CTangentInfoListCamera (entry 9 the FOV).
//
// Not stored: the FOV cache, the FOV of every frame of the layer (entry i at frame Time(0) + i),
// built on first use and dropped with the other caches whenever a member of the track changes.
// The user may never edit scale, nor the FOV in an additive layer, nor the two aiming rotations
// while the camera's target is locked.
class CAnimTrackCamera : public CAnimTrackMRS, public CameraFOVTrackReader {
  POM_DATA_OBJECT(CAnimTrackCamera)

 public:
  static constexpr unsigned FOVChannel = 15;
  static constexpr unsigned FOVChannelBit = 0x8000;
  // The tangent-list entry of the FOV: channel indices are clamped to it.
  static constexpr unsigned FOVTangentEntry = 9;
  static constexpr float DefaultFOV = 30.f;

  // Named "Camera Info".
  CAnimTrackCamera();
  ~CAnimTrackCamera() override;

  // Key `key` as a camera key (< GetKeyCount()), or null.
  CKeyCamera* GetKeyCamera(uint32_t key) const;
  // The track's target as an animated camera, or null.
  CCameraAnimated* GetCamera() const;
  // The look-at target aiming the camera, or null.
  CLooker* GetCameraLooker() const;

  // ---- Lists and members ----
  // With `create`, new CKeyCamera keys and tangents and CTangentInfoListCamera lists for entries
  // [first, first + count), each marked for undo; then the FOV entry of their tangent lists takes
  // the camera's default tangent type on both sides, and the move/rotate/scale defaults follow.
  void InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) override;
  // The move/rotate/scale handling, then every tangent list becomes a camera list of 10 entries.
  void OnFileLoaded() override;
  // The move/rotate/scale set-up, then "ChannelMask" takes the FOV bit as far as the target allows.
  void SetupAdditionalInfo(CDataObject* stack, CObject3D* target) override;
  // The move/rotate/scale upkeep, then the FOV tangents: both sides with "TInList" (whose
  // recomputation writes both lists), the outgoing side with "TOutList".
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  // The move/rotate/scale caches, then the FOV cache.
  void CleanCache() override;

  // ---- Channels ----
  unsigned GetAllTracksMask() const override;
  // The move/rotate/scale indices of `flags` with `includeMRS`, and 15 for 0x8000.
  void GetChannelIndicesFromChannelFlag(std::set<unsigned>& indices, bool includeMRS,
                                        unsigned flags) const override;
  // The base operations on the tangent-list entry min(channel, 9).
  void SetTangentInType(int key, unsigned channel, unsigned type) override;
  void SetTangentOutType(int key, unsigned channel, unsigned type) override;
  int GetTangentInType(int key, unsigned channel) const override;
  int GetTangentOutType(int key, unsigned channel) const override;
  void SetTangentUnified(int key, unsigned channel, bool unified) override;
  bool IsTangentUnified(int key, unsigned channel) const override;
  // 9 for 9, channel / 3 below it, channel - 6 above it (the FOV is group 9).
  unsigned GetChannelGroupIndex(unsigned channel) const override;
  // Scale, and the FOV in an additive layer.
  unsigned UserForbiddenChannelMaskForAllKeys() const override;
  // The mask for all keys, and rotation X and Y while the camera's target is locked at the current
  // frame of the current layer.
  unsigned UserForbiddenChannelMask() const override;
  // True in an additive layer; false without a layer.
  bool IsFOVChannelDisabled() const override;
  // The FOV of key `key`; -1 without such a key.
  float GetKeyFOV(unsigned key) const override;
  // Exactly 16 values: the move/rotate/scale values, then zeros, entry 15 the FOV.
  void ConvertKeyToChannelValues(int key, std::vector<float>& values) const override;
  void ConvertTangentKeyToChannelValues(int key, bool in, std::vector<float>& values) const override;
  // The move/rotate/scale values, then entry 15 into the FOV; each write marked for undo.
  void BuildKeyFromChannelValues(int key, const std::vector<float>& values) override;
  void BuildTangentKeyFromChannelValues(int key, bool in, const std::vector<float>& values) override;
  // The curve editor's values: per cached frame the move/rotate/scale channels of `channelMask`,
  // then the FOV with 0x8000; per key (considering the loop) the incoming and outgoing tangents the
  // same way.
  void ComputeCurveValuesAndKeyTangents(CAnimStack* stack, unsigned channelMask, std::vector<float>& curve,
                                        std::vector<float>& inTangents, std::vector<float>& outTangents) override;
  // Every key `keyMask` selects takes "Flags" 0 and FOV 30 (one undoable write per key). True.
  bool ResetChannel(unsigned channel, CAnimTrackBase* source, unsigned value,
                    const std::vector<uint8_t>& keyMask) override;

  // ---- Clipboard ----
  // An ObjectKeyDataElementCamera: the move/rotate/scale element at `frame`, and the camera's FOV at
  // the same frame.
  void CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element, bool& created) override;
  // The move/rotate/scale paste, then the element's FOV into the key.
  void PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                     unsigned channelMask, bool fromClipboard) override;
  // The paste above, then the lock of the target's key at the same index follows the element's
  // (cleared without an element); nothing more without a target or its track.
  void PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element, unsigned channelMask,
                         unsigned kind) override;

  // ---- Bake ----
  // The move/rotate/scale samples, then the FOV at each frame (a BakeInfosCamera).
  void StoreInfoBeforeBake(CAnimStack* stack, BakeInfos*& infos, unsigned first, unsigned count,
                           bool& created) override;
  // Key i takes the FOV sampled at its time, then the move/rotate/scale samples.
  void Bake(const BakeInfos* infos, unsigned first, unsigned count,
            const std::vector<CAnimStackKey>& times) override;

  // ---- Field of view ----
  // Recomputes the FOV tangents of side `incoming` into "TInList" or "TOutList" (only the changed
  // entries are written, each marked for undo).
  virtual void UpdateMemberValueFOVTangent(bool incoming);
  // Creates the FOV cache of `count` zeros and hands it out.
  virtual void AllocateInterpolationCacheFOV(std::vector<float>*& cache, unsigned channel, size_t count);
  // Channel 15: the FOV cache (null when not built) and true; false otherwise.
  virtual bool GetFOVInfos(std::vector<float>*& cache, unsigned channel) const;
  // Channel 15: writes the FOV of key `key` under a "KeyList" accessor marking the key; true. False
  // for another channel or key.
  virtual bool SetFOVValue(unsigned channel, uint32_t key, float value);
  // Destroys the FOV cache; `cleaned` is set when there was one.
  virtual void CleanInterpolateCache(bool& cleaned);
  // The FOV cache (one value per frame of the layer, GetNbFrames), built when absent and kept until
  // the track's members or its layer's times or flags change; null for another channel. A layer of
  // more than MaxCachedFrames frames keeps an empty cache: its frames are evaluated one by one
  // (GetInterpolFOV).
  const std::vector<float>* GetInterpolationCacheFOV(unsigned channel);
  // The FOV at `frame` of the track's layer: relative to the layer's first key time, wrapped in a
  // looping layer and clamped otherwise; 0 for a track without keys or layer.
  float GetInterpolFOV(int frame);
  // The FOV of `frame` evaluated from the keys alone, without the cache (its tangents brought up
  // to date first).
  float EvaluateFOV(int frame);

 protected:
  // Keys are CKeyCamera.
  void CheckLoadedEntries() const override;

 private:
  // The FOV curve's inputs from the layer's times and the keys.
  FOVCurveInputs ReadFOVInputs(const CAnimStack& stack) const;

  std::unique_ptr<std::vector<float>> _fovCache;
  // The layer's first key time and loop flag when the FOV cache was built.
  int32_t _fovCacheFirstTime = 0;
  bool _fovCacheLoop = false;
};
