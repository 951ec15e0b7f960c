#pragma once

#include "animation/AnimTrackBase.h"
#include "scene/MRSKey.h"

#include <memory>

class CDataObjectMap;
class CKeyMRS;
struct CAnimStackKey;
struct MRSTangentInputs;
struct MRSTrackData;
struct Transform;
template <class T>
class FrameList;

// The track of an object's local move/rotate/scale value in one layer: "KeyList", "TInList" and
// "TOutList" hold CKeyMRS, "TangentInfoArray" holds CTangentInfoListMRS (nine channels). Also
// answers where the target lives (its space) at each key and frame.
//
// Not stored: the value cache, one interpolated value per frame of the stack, built by the first
// value query; the space cache, one space per frame of the stack (null: the target's parent), built
// by the first space query. Every change of the track or of its stack's times drops both
// (CleanCache). A stack of more than MaxCachedFrames frames keeps neither: its values are computed
// in windows of WindowFrames frames around the frame asked, so that a document with extreme key
// times costs memory by its keys, not by its frames.
class CAnimTrackMRS : public CAnimTrackBase {
  POM_DATA_OBJECT(CAnimTrackMRS)

 public:
  CAnimTrackMRS();
  ~CAnimTrackMRS() override;

  // Key `key` as a move/rotate/scale key (< GetKeyCount()), or null.
  CKeyMRS* GetKeyMRS(uint32_t key) const;
  CKeyMRS* GetTInKey(uint32_t key) const;
  CKeyMRS* GetTOutKey(uint32_t key) const;

  // ---- Overrides ----
  void ReplaceRefsVirtual(const CDataObjectMap& map) override;
  // Brings a stale computed member up to date. "KeyList": the target corrects the key values
  // (UpdateMRSKeyValue; nothing without a target). "TInList": the incoming and outgoing tangents are
  // recomputed from the keys, their spaces and tangent modes, the same computation as the per-frame
  // values use (only for the keys whose own or neighbouring entries changed since the last
  // recomputation, with the same result as recomputing every key), and written into "TInList" and "TOutList"
  // under their accessors (only the entries whose bits change are recorded); a Custom side keeps its stored
  // tangent and the closing entry takes entry 0's tangents. When the open step changed none of the track's
  // entries and no entry has a Custom or automatic IK side or a space, the tangents follow from the layer's
  // times alone: the step keeps none of them and recomputes them after undo and redo
  // (CSnapshot::AddRecomputedMember). With the document's undo suspended they are written in place and
  // reported as changed. Nothing without a stack. "TOutList" and other members: nothing, so readers of the
  // outgoing tangents bring "TInList" up to date first.
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  // The key list's insertions, removals and reorders are followed by the inputs kept for the next
  // tangent recomputation; an undone or redone change of the lists forgets them (the next
  // recomputation reads every key).
  void OnAdd(const CAtom& name, uint32_t index, uint32_t count) override;
  void OnRemove(const CAtom& name, uint32_t index, uint32_t count) override;
  void OnReorder(const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnReorderRCP(const CAtom& name, const std::vector<uint32_t>& sources) override;
  void OnUndoMemberChange(const CAtom& name, CChunk* oldValue) override;
  // A change of the key list or the tangent-mode lists reported by the closing undo step flags the
  // entries the step inserted or wrote for the next tangent recomputation; any other report of such
  // a change (undo suspended, the open step undone, a hierarchy change), a reparenting or a deleted
  // key space makes it compare every entry.
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  void OnParentChanged(CDataObject* oldParent) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnAfterCopy(const CDataObject* source) override;
  // A document track without tangent modes gets them from the target's default tangent type, and
  // tangent lists of the key count; then the tangents are recomputed.
  void OnFileLoaded() override;
  // With `create`, new CKeyMRS keys and tangents and CTangentInfoListMRS lists for entries
  // [first, first + count); always the keys' "TrackMRS" and the low byte of every mode word from
  // the target's default tangent type (both fields), keeping the unified bit.
  void InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) override;
  // Inserts i for each bit i from 0 to 8 of `flags`.
  void GetChannelIndicesFromChannelFlag(std::set<unsigned>& indices, bool includeMRS,
                                        unsigned flags) const override;
  // Channels of `channelMask` take the identity value (a rotation bit resets the whole rotation).
  void SetBindPose(unsigned key, unsigned channelMask) override;
  // Each channel of `channelMask` (translation, Euler angles in degrees, scale) takes `value`.
  void SetValue(unsigned key, unsigned channelMask, float value) override;
  // Each channel of `channelMask` takes the identity's channel value; then the key's space is
  // cleared.
  void ResetValue(unsigned key, unsigned channelMask) override;
  // Drops the value and space caches, then tells the target (OnCleanCache).
  void CleanCache() override;
  // The current frame's channel value (0 to 8, as in CMRSKey::ConvertToChannelValues); 0 without a
  // stack or for another channel.
  float GetInterpolChannelValue(CAnimStack* stack, unsigned channel) override;
  // Channel mask (all nine channels narrowed by the target), target, then parent `stack`.
  void SetupAdditionalInfo(CDataObject* stack, CObject3D* target) override;
  void ConvertKeyToChannelValues(int key, std::vector<float>& values) const override;
  void BuildKeyFromChannelValues(int key, const std::vector<float>& values) override;
  // Appends the nine channel values of the incoming (`in`) or outgoing tangent of key `key`, after
  // bringing "TInList" (whose update recomputes both lists), then "TOutList", up to date.
  void ConvertTangentKeyToChannelValues(int key, bool in, std::vector<float>& values) const override;
  void BuildTangentKeyFromChannelValues(int key, bool in, const std::vector<float>& values) override;
  unsigned GetAllTracksMask() const override;
  void RegisterKeyListDepInTrack(CDataObject* selection) override;
  void UnregisterKeyListDepInTrack(CDataObject* selection) override;
  // channel / 3 below 9 (translation, rotation, scale), channel - 6 from 9 on.
  unsigned GetChannelGroupIndex(unsigned channel) const override;
  // Without curveMode, whether the key is selected; in curve mode from the key's selection words.
  bool IsLeftTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                             const std::vector<uint8_t>& keyMask, bool curveMode, int key,
                             int channel) const override;
  bool IsRightTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                              const std::vector<uint8_t>& keyMask, bool curveMode, int key,
                              int channel) const override;
  void ModifyCurveboardDisplayContextMenu(unsigned* entries, unsigned channel, int key) const override;
  // Per cached frame the move/rotate/scale channels of `channelMask` (angles in degrees); per key
  // the tangents the same way. Empty for a layer of more than MaxCachedFrames frames.
  void ComputeCurveValuesAndKeyTangents(CAnimStack* stack, unsigned channelMask, std::vector<float>& curve,
                                        std::vector<float>& inTangents, std::vector<float>& outTangents) override;
  bool SelfHandlesRecomputeAnimation() const override;
  // The interpolated value and the space at `frame` over all the animation's layers; the element
  // is an ObjectKeyDataElementMRS.
  void CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element, bool& created) override;
  // The element's space when it belongs to this document (another document's leaves the key's
  // space as it is; none clears it), then its channels of `channelMask`.
  void PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                     unsigned channelMask, bool fromClipboard) override;
  // The value and the track's own space at each frame (a BakeInfosMRS).
  void StoreInfoBeforeBake(CAnimStack* stack, BakeInfos*& infos, unsigned first, unsigned count,
                           bool& created) override;
  // Key i takes the samples at the time of entry i (identity and no space where none was taken)
  // and spline tangents, unified, on its nine channels.
  void Bake(const BakeInfos* infos, unsigned first, unsigned count,
            const std::vector<CAnimStackKey>& times) override;
  // PasteObjectKeyDataElementBase as a clipboard paste (`kind` not read).
  void PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element, unsigned channelMask,
                         unsigned kind) override;
  // Pastes onto the keys `keyMask` selects (one byte per time-array entry; the closing entry is
  // never pasted onto), with the data's channels this track has: one element onto every selected
  // key, several onto the selected keys in order until they run out. Data without elements pastes
  // the key of the copied matrix relative to `object`'s useful local key.
  void PasteKeyCurrentStack(const CClipboard::ObjectKeyData& data, CObject3D* object,
                            const std::vector<unsigned char>& keyMask) override;
  // Pastes onto keys [first, first + count) with `channelMask`, as above, appending each pasted key
  // to `pastedKeys`. Keys past the track's keys are not written.
  void PasteKeyDataAfter(CObject3D* object, CAnimStack* stack, CObject3D* sourceObject,
                         std::vector<unsigned>& pastedKeys, const CClipboard::ObjectKeyData& data,
                         unsigned channelMask, unsigned first, unsigned count) override;
  // A new NodeMergeInfoMRS with `channelMask` and no key; the caller owns it.
  void Mixer_CreateNodeMergeInfo(NodeMergeInfo*& info, unsigned channelMask) override;
  // Lets `target` (the track's target) correct the key values: its UpdateMRSKeyValue(this), which
  // a constrained object passes to its constraint.
  virtual void UpdateMRSKeyValue(CObject3D* target);
  // The value this layer's key must hold at `frame` so that the animation's layers, mixed, give
  // `wanted` (a key relative to the target's rig key): the layers below this one are mixed first and
  // those above are taken off `wanted`. `gtt` is not read here (the chain controllers' tracks resolve
  // a wanted global transform). Without a layer in an animation, or a target, `wanted` itself.
  virtual CMRSKey ResolveStackMRS(const CMRSKey& wanted, const Transform& gtt, int frame);

  // ---- Per-frame values ----
  // The most frames a per-frame list of the track spans, and the frames of a window beyond it.
  static constexpr int MaxCachedFrames = 1 << 16;
  static constexpr int WindowFrames = 1 << 12;

  // The value of every frame of `stack` (the track's own stack), entry i at frame Time(0) + i: built
  // on first use (tangents recomputed from the keys) and kept until CleanCache. Null without a
  // stack. Empty for a layer without frame (fewer than two entries) and for a layer of more than
  // MaxCachedFrames frames, whose values GetInterpolValue computes by windows. The target then
  // overwrites the frames its constraint takes over (ComputeOverride; every window too), and is
  // asked to build what they come from (ForceConstraintCacheComputation).
  const FrameList<CMRSKey>* GetCache(const CAnimStack* stack);
  // Whether the target takes over the frames inside any interval of the track's keys in `stack`
  // (its OverrideInterpolate, which a constrained object asks its constraint).
  bool TargetOverridesAnInterval(const CAnimStack& stack) const;
  // A new list of `stack`'s GetNbFrames() values from the keys, their spaces and tangent modes.
  std::unique_ptr<FrameList<CMRSKey>> BuildFrameList(const CAnimStack& stack) const;
  // The cached value at `frame`: wrapped in a looping layer, clamped to the ends otherwise. A layer
  // without frame gives key 0's value, a track without key or a null stack the identity. Valid
  // until the next CleanCache; beyond MaxCachedFrames frames, until the next call for a frame
  // outside the window held (callers copy the value).
  const CMRSKey* GetInterpolValue(const CAnimStack* stack, int frame);

  // ---- Spaces ----
  // The space list of the track's stack, built on first use; null without a stack. Empty for a
  // stack of more than MaxCachedFrames frames (GetSpaceFromFrame answers any frame).
  const std::vector<CObject3D*>* GetCacheSpace(const CAnimStack* stack);
  // A new space list of `frames` frames from the stack's times and the keys' spaces.
  std::vector<CObject3D*> BuildFrameListSpace(int frames, const std::vector<CAnimStackKey>& times,
                                              bool loop) const;
  // The target's space at frame `frame` of the track's stack (its parent where no key names one).
  CObject3D* GetSpaceFromFrame(int frame);
  // Key `key`'s space, or the target's parent when the key names none.
  CObject3D* GetSpaceFromIndex(uint32_t key) const;
  // Appends the space of each usable key (0 to n - 2 of n entries), null for an empty space.
  void GetSpaceByKeyIndexArray(std::vector<CObject3D*>& out) const;
  // The target's parent when it is a 3D object, else null.
  CObject3D* GetTargetParent3D() const;

  // Pure step of BuildFrameListSpace: with `times` the n entry times and `keySpaces` the spaces of
  // the keys (at least min(n, n - 1) entries), the space of each of `frames` frames from Time(0):
  // the space of the last key at or before it, reading key indices through the layer's index
  // rules (wrapping in a looping layer). n < 2 gives `frames` nulls; n = 2 sets frame 0 only.
  static std::vector<CObject3D*> SpaceFrames(int frames, const std::vector<int32_t>& times, bool loop,
                                             const std::vector<CObject3D*>& keySpaces);
  // The same spaces by runs: entry e of SpaceFrames is the space of the last run starting at or
  // before e (SpaceOfRuns; null before the first run). Built from the keys, not frame by frame.
  struct SpaceRun {
    int64_t first;
    CObject3D* space;
  };
  static std::vector<SpaceRun> SpaceRuns(int frames, const std::vector<int32_t>& times, bool loop,
                                         const std::vector<CObject3D*>& keySpaces);
  static CObject3D* SpaceOfRuns(const std::vector<SpaceRun>& runs, int64_t entry);

 public:
  // Whether `key` is present and its struct is `kind` or derives from it.
  static bool IsKeyOfKind(const CKeyBase* key, const CSmartStructRegBase* kind);

 protected:
  // Every entry of the lists is present, the keys are CKeyMRS and the tangent lists
  // CTangentInfoListMRS of at least nine channels.
  void CheckLoadedEntries() const override;
  // Throws through ThrowDamaged, naming the list and the entry, unless every entry of "KeyList",
  // "TInList" and "TOutList" is a key of `kind` (IsKeyOfKind).
  void CheckKeyKinds(const CSmartStructRegBase* kind) const;

 private:
  // Writes `value` into key `key` under a "KeyList" accessor that marks the key.
  void WriteKeyValue(unsigned key, const CMRSKey& value);
  // The tangent recomputation of UpdateMemberValue("TInList"): only the keys whose inputs (their
  // own entry or a neighbour's) changed since the last recomputation are recomputed, giving what a
  // recomputation of every key gives.
  void RecomputeTangents();
  // Flags in _tangentInputs the entries that the open undo step recorded as inserted or written in
  // the key list and the tangent-mode lists; asks for a rescan where the step cannot tell (a list
  // recorded whole, a track whose writes are neither recorded nor reported to it, as while loading).
  // Outside recorded changes, as after undo or redo, only the layer's times are read again. Nothing
  // without inputs.
  void FlagEntriesChangedInStep(bool keys, bool modes);
  // GetInterpolValue's value at `frame`, computed alone when the per-frame cache is not built.
  CMRSKey ValueForElement(CAnimStack* stack, int frame);

  // The inputs the stored tangents were last computed from, entry by entry; null: unknown (every
  // key is recomputed next time).
  std::unique_ptr<MRSTangentInputs> _tangentInputs;
  std::unique_ptr<FrameList<CMRSKey>> _valueCache;
  // Beyond MaxCachedFrames frames: the layer's frame count, the evaluation inputs with their
  // tangents (built with the empty value cache) and the window of values last computed, from entry
  // _windowFirst on.
  int _uncachedFrames = 0;
  std::unique_ptr<MRSTrackData> _uncachedData;
  std::unique_ptr<FrameList<CMRSKey>> _window;
  int64_t _windowFirst = 0;
  // Whether the target takes over some frames (TargetOverridesAnInterval when the layer's data was
  // kept): each window then passes through the target's ComputeOverride.
  bool _uncachedOverride = false;
  // What GetInterpolValue answers when the cache holds no frame.
  CMRSKey _valueWithoutFrame;
  std::unique_ptr<std::vector<CObject3D*>> _spaceCache;
  // The spaces of the frames by runs (GetSpaceFromFrame), until CleanCache.
  // A run of frames in the space of one key: from entry `first` on, the space key `key` has (none
  // when negative). The runs come from the key times alone; the spaces are read from the keys
  // when asked, so that a frame's space costs one key, not a read of every key.
  struct KeyRun {
    int64_t first;
    int64_t key;
  };
  static std::vector<KeyRun> KeyRuns(int frames, const std::vector<int32_t>& times, bool loop);
  std::unique_ptr<std::vector<KeyRun>> _spaceRuns;
  // The layer's frame count when _spaceRuns was built.
  int _spaceRunFrames = 0;
};
