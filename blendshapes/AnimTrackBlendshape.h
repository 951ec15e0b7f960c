#pragma once

#include "animation/AnimTrackBase.h"
#include "animation/LayerMixReaders.h"
#include "blendshapes/BlendshapeCurve.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBlendshapeController;
class CKeyBlendshape;
template <class T>
class FrameList;

// The track of a blendshape controller in one layer: "KeyList", "TInList" and "TOutList" hold
// CKeyBlendshape (the values, and the incoming and outgoing slopes), "TangentInfoArray"
// CTangentInfoListBlendshape, one per entry of the layer's "TimeArray". Channel 13 (bit 0x2000) is the
// horizontal value, channel 14 (0x4000) the vertical one; "ChannelMask" is 0x6000.
//
// Not stored: the frame cache, one key per frame of the layer (entry i at frame Time(0) + i), built on
// first read and dropped by CleanCache whenever the track or its layer's times change. A layer of more
// than MaxCachedFrames frames keeps none: each read evaluates its frame from the keys. Also not
// stored: a flat copy of what the curve reads of each key (values, tangent modes, slopes), so that
// reads of a layer too long to cache and repeated builds of frames read consecutive memory instead
// of the keys' own objects; built on first use and kept with the frame cache. A change of the
// lists that the closing undo step reports entry by entry (a key written, its slopes recomputed)
// keeps the copy, and the next use reads those entries again; the slopes are recomputed in the
// copy. Anything else that drops the frame cache (CleanCache), undo, insertions, removals and moves
// of entries, and a new layer drop the copy.
class CAnimTrackBlendshape : public CAnimTrackBase, public BlendshapeTrackReader {
  POM_DATA_OBJECT(CAnimTrackBlendshape)

 public:
  static constexpr int MaxCachedFrames = 1 << 16;

  CAnimTrackBlendshape();
  ~CAnimTrackBlendshape() override;

  // Key `key` (< GetKeyCount()) as a blendshape key, or null.
  CKeyBlendshape* GetKeyBlendshape(uint32_t key) const;
  // The target as a blendshape controller, or null.
  CBlendshapeController* GetController() const;

  // ---- Lists ----
  // With `create`, new keys, slopes and tangent lists for entries [first, first + count), each
  // recorded for undo; then, always, both tangent channels of those keys take the target's default
  // tangent type on both sides.
  void InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) override;
  // A document read without tangent lists gets default ones.
  void OnFileLoaded() override;
  // "TInList": recomputes the slopes of both lists (only the changed entries are written).
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  // Mask 0x6000 narrowed by the target, the target, the parent stack; then every key takes 0, 0.
  void SetupAdditionalInfo(CDataObject* stack, CObject3D* target) override;

  // ---- Channels (13 horizontal, 14 vertical) ----
  void SetTangentInType(int key, unsigned channel, unsigned type) override;
  void SetTangentOutType(int key, unsigned channel, unsigned type) override;
  int GetTangentInType(int key, unsigned channel) const override;
  int GetTangentOutType(int key, unsigned channel) const override;
  void SetTangentUnified(int key, unsigned channel, bool unified) override;
  bool IsTangentUnified(int key, unsigned channel) const override;
  void SetBindPose(unsigned key, unsigned channelMask) override;
  // Bit 0x2000 writes the horizontal value, 0x4000 the vertical one, limited by the controller; each
  // write recorded for undo.
  void SetValue(unsigned key, unsigned channelMask, float value) override;
  void ResetValue(unsigned key, unsigned channelMask) override;
  unsigned GetAllTracksMask() const override { return 0x6000u; }
  unsigned UserForbiddenChannelMask() const override { return 0; }
  unsigned UserForbiddenChannelMaskForAllKeys() const override { return 0; }
  // 15 values: 13 zeros, then the horizontal and vertical values.
  void ConvertKeyToChannelValues(int key, std::vector<float>& values) const override;
  void ConvertTangentKeyToChannelValues(int key, bool in, std::vector<float>& values) const override;
  // Values 13 and 14 into the key, limited by the controller; recorded for undo.
  void BuildKeyFromChannelValues(int key, const std::vector<float>& values) override;
  void BuildTangentKeyFromChannelValues(int key, bool in, const std::vector<float>& values) override;
  void RegisterKeyListDepInTrack(CDataObject* selection) override;
  void UnregisterKeyListDepInTrack(CDataObject* selection) override;
  // 7 for channel 13, 8 for any other.
  unsigned GetChannelGroupIndex(unsigned channel) const override;
  // With `curveMode` bit (channel & 31) of the second word of selection[key]; else whether the key's
  // selection byte is set. Left and right answer alike.
  bool IsLeftTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                             const std::vector<uint8_t>& keyMask, bool curveMode, int key,
                             int channel) const override;
  bool IsRightTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                              const std::vector<uint8_t>& keyMask, bool curveMode, int key,
                              int channel) const override;
  // Entry 0 offers "Unify tangents" (text 842) when the key's tangents on `channel` are not unified;
  // entries 3 to 6 are hidden (0xFFFFFFFE).
  void ModifyCurveboardDisplayContextMenu(unsigned* entries, unsigned channel, int key) const override;
  void ComputeCurveValuesAndKeyTangents(CAnimStack* stack, unsigned channelMask, std::vector<float>& curve,
                                        std::vector<float>& inTangents,
                                        std::vector<float>& outTangents) override;
  // The value of channel 13 or 14 at the document's current frame.
  float GetInterpolChannelValue(CAnimStack* stack, unsigned channel) override;

  // ---- Cache ----
  void CleanCache() override;
  // Keep the key copy in step with the lists (see the class comment).
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  void OnUndoMemberChange(const CAtom& name, CChunk* oldValue) override;
  void OnAdd(const CAtom& name, uint32_t index, uint32_t count) override;
  void OnRemove(const CAtom& name, uint32_t index, uint32_t count) override;
  void OnReorder(const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnReorderRCP(const CAtom& name, const std::vector<uint32_t>& sources) override;
  void OnParentChanged(CDataObject* oldParent) override;
  // A new frame list of `frameCount` values (0, 0) for the layer times `times`: with two entries key
  // 0's values; otherwise the curve of the keys (blendshapecurve::BuildFrames) with the controller's
  // range.
  std::unique_ptr<FrameList<BlendshapeCurveInputs::Pair>> BuildFrameList(
      int frameCount, const std::vector<CAnimStackKey>& times, bool loop);
  // The frame list of `stack` (the track's own layer), built on first use; null outside a layer or
  // beyond MaxCachedFrames frames.
  const FrameList<BlendshapeCurveInputs::Pair>* GetCache(const CAnimStack* stack);
  // The value at `frame` of `stack`: relative to Time(0), wrapped into the loop (the closing frame
  // reads frame 0) in a looping layer with two frames or more, clamped to the ends otherwise. A
  // track without layer or keys answers 0, 0.
  CKeyBlendshape GetInterpolValue(const CAnimStack* stack, int frame);

  // ---- BlendshapeTrackReader ----
  std::vector<float> GetKeyValues(unsigned key) const override;
  std::vector<float> GetInterpolValues(const CAnimStack* stack, int frame) override;

  // ---- Clipboard, bake, mixer ----
  void CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element, bool& created) override;
  // The element's id and values into the key as they are; recorded for undo.
  void PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                     unsigned channelMask, bool fromClipboard) override;
  void StoreInfoBeforeBake(CAnimStack* stack, BakeInfos*& infos, unsigned first, unsigned count,
                           bool& created) override;
  void Bake(const BakeInfos* infos, unsigned first, unsigned count,
            const std::vector<CAnimStackKey>& times) override;
  // The copied elements onto the keys `keyMask` flags (the last entry excluded), in order; a single
  // element goes onto every key. Keys whose channels the data does not share are skipped.
  void PasteKeyCurrentStack(const CClipboard::ObjectKeyData& data, CObject3D* object,
                            const std::vector<unsigned char>& keyMask) override;
  // The same onto keys first to first + count - 1, each appended to `pastedKeys`.
  void PasteKeyDataAfter(CObject3D* object, CAnimStack* stack, CObject3D* sourceObject,
                         std::vector<unsigned>& pastedKeys, const CClipboard::ObjectKeyData& data,
                         unsigned channelMask, unsigned first, unsigned count) override;
  void Mixer_CreateNodeMergeInfo(NodeMergeInfo*& info, unsigned channelMask) override;

  // Writes the values of `key` into key `index` (id and values), unlimited; recorded for undo.
  void CopyKeyInto(unsigned index, const CKeyBlendshape& key);

 protected:
  // Keys and slopes are CKeyBlendshape, tangent lists CTangentInfoListBlendshape.
  void CheckLoadedEntries() const override;

 private:
  // The curve's inputs from the layer's times, the keys, their tangent modes and slopes.
  BlendshapeCurveInputs ReadCurveInputs(const CAnimStack& stack) const;
  // The same into `inputs`, whose lists keep their capacity.
  void ReadCurveInputs(const CAnimStack& stack, BlendshapeCurveInputs& inputs) const;
  // Entry `i` of the values, modes and slopes of `inputs` (sized for the layer) from the lists.
  void ReadCurveEntry(uint32_t i, BlendshapeCurveInputs& inputs) const;
  // Sets changed[i] for each entry of list `name` that the open undo step inserted or wrote, while it
  // reports its changes as it closes; false when no such step can tell (or `name` is no list).
  bool FlagChangedEntries(const CAtom& name, std::vector<uint8_t>& changed) const;
  // The curve's inputs from the key copy, built from the keys of `stack`'s entries when absent or of
  // another length; the times, loop and range are written anew (times and loop from `stack` unless
  // the caller overwrites them). Valid until the next call, CleanCache or a recompute of the slopes.
  BlendshapeCurveInputs& CopiedCurveInputs(const CAnimStack& stack);
  // Writes one clipboard element into key `key` with the channels of `mask`, limited by the target.
  void PasteElement(unsigned key, const ObjectKeyDataElementBase* element, unsigned mask);

  std::unique_ptr<FrameList<BlendshapeCurveInputs::Pair>> _cache;
  // The key copy of CopiedCurveInputs and, per entry, whether a step changed it since it was read.
  struct KeyCopy {
    BlendshapeCurveInputs inputs;
    std::vector<uint8_t> changed;
  };
  // Null when there is none.
  std::unique_ptr<KeyCopy> _keyCopy;
  int32_t _cacheFirstTime = 0;
  bool _cacheLoop = false;
};
