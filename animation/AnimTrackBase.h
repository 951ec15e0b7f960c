#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/SmartPointer.h"
#include "scene/Clipboard.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

class BakeInfos;
class CAnimStack;
class CKeyBase;
class CObject3D;
class CTangentInfoListBase;
class NodeMergeInfo;
class ObjectKeyDataElementBase;
struct CAnimStackKey;

// Channel bits beyond the nine move/rotate/scale ones (TrackTypeMRS in MRSKey.h), and the channel
// indices: channel index i is bit 1 << i.
namespace TrackTypeIndexMRS {
constexpr unsigned TranslateX = 0;
constexpr unsigned TranslateY = 1;
constexpr unsigned TranslateZ = 2;
constexpr unsigned RotateX = 3;
constexpr unsigned RotateY = 4;
constexpr unsigned RotateZ = 5;
constexpr unsigned ScaleX = 6;
constexpr unsigned ScaleY = 7;
constexpr unsigned ScaleZ = 8;
constexpr unsigned MRSTypesCount = 9;
}  // namespace TrackTypeIndexMRS
namespace TrackTypeIK_RF {
constexpr unsigned PoleAngle = 0x200;
constexpr unsigned RollAngle = 0x400;
constexpr unsigned TwistAngle = 0x800;
constexpr unsigned BankAngle = 0x1000;
constexpr unsigned RollTwistBank = 0x1C00;
constexpr unsigned AllTracksAngle = 0x1E00;
constexpr unsigned AllTracksMRSAndAngle = 0x1FFF;
}  // namespace TrackTypeIK_RF
namespace TrackTypeIndexIK_RF {
constexpr unsigned PoleAngle = 9;
constexpr unsigned RollAngle = 10;
constexpr unsigned TwistAngle = 11;
constexpr unsigned BankAngle = 12;
constexpr unsigned IK_RFTypesCount = 4;
}  // namespace TrackTypeIndexIK_RF
namespace TrackTypeBase {
constexpr unsigned AllTracks = 0xFFFFFFFF;
}
namespace TrackTypeSpaceSwitching {
constexpr unsigned SpaceSwitching = 0x10000;
}

// The keys of one animated object ("Target") in one layer: a child of its CAnimStack. Its four
// per-key lists run parallel to the stack's "TimeArray": entry i of "KeyList" (the key),
// "TInList" and "TOutList" (its incoming and outgoing tangents, held as keys of the same kind,
// derived from the keys) and "TangentInfoArray" (its per-channel tangent modes) belong to time
// entry i. The track registers as a dependant of its stack's "TimeArray" and applies every
// insertion, removal and reorder of the time array to the four lists, each through its own array
// accessor, in the same undo step.
//
// Derived tracks (move/rotate/scale, and the controllers' and cameras' tracks) fill new entries in
// InitListsOrNotAndSetDefaultValues and answer the channel-wise operations. Changed only inside
// actions or on the GUI thread; no locking.
class CAnimTrackBase : public CDataObject {
  POM_DATA_OBJECT(CAnimTrackBase)

 public:
  using KeyList = std::vector<CSmartPointer<CKeyBase>>;
  using TangentInfoList = std::vector<CSmartPointer<CTangentInfoListBase>>;
  // Tangent type answered for a channel outside a key's tangent list.
  static constexpr int NoTangentType = -2;

  static CMemberRefStructAtom<CReference<CObject3D>> __Target;
  static CMemberStructAtom<uint32_t> __ChannelMask;
  static CMemberArrayStructAtom<CSmartPointer<CKeyBase>> __KeyList;
  static CMemberArrayStructAtom<CSmartPointer<CKeyBase>> __TInList;
  static CMemberArrayStructAtom<CSmartPointer<CKeyBase>> __TOutList;
  static CMemberArrayStructAtom<CSmartPointer<CTangentInfoListBase>> __TangentInfoArray;

  // Named "Track", empty lists, channel mask 0, no target.
  CAnimTrackBase();
  ~CAnimTrackBase() override;

  // ---- Members ----
  CObject3D* GetTarget() const;
  uint32_t GetChannelMask() const { return _channelMask; }
  // The lists as stored (no update of stale members; see GetKeyListUpdated).
  const KeyList& GetKeyList() const { return _keyList; }
  const KeyList& GetTInList() const { return _tInList; }
  const KeyList& GetTOutList() const { return _tOutList; }
  const TangentInfoList& GetTangentInfoArray() const { return _tangentInfoArray; }
  uint32_t GetKeyCount() const { return static_cast<uint32_t>(_keyList.size()); }
  // Key `key` (< GetKeyCount()), or null for an empty entry.
  CKeyBase* GetKey(uint32_t key) const;
  // The tangent list of key `key`, or null (no such entry, or an empty one).
  CTangentInfoListBase* GetTangentInfoList(uint32_t key) const;

  // ---- Virtual interface of every track ----
  // Fills entries [first, first + count) of the lists: with `create`, new keys, tangents and
  // tangent lists; always, the keys' owner and the default tangent modes. Nothing here.
  virtual void InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count);
  // Writes "Target" through an accessor.
  virtual void ChangeTarget(CObject3D* target);
  // Frames the layer's per-frame caches cover: 0 for fewer than two time entries, 1 for two; else
  // last considered entry's time (entry n - 2, or n - 1 in a looping stack) minus the first's,
  // plus 1. Null stack: 0.
  virtual uint32_t GetNbFrames(const CAnimStack* stack) const;
  // Writes the low 4 bits of `type` into the incoming (`in`) or outgoing field of the mode word of
  // key `key`, channel `channel`, under a "TangentInfoArray" accessor; nothing (beyond recording
  // the member) when the channel is outside the key's tangent list. `key` < GetKeyCount().
  virtual void SetTangentType(int key, unsigned channel, unsigned type, bool in);
  virtual void SetTangentInType(int key, unsigned channel, unsigned type);
  virtual void SetTangentOutType(int key, unsigned channel, unsigned type);
  // The incoming or outgoing type, NoTangentType outside the key's tangent list.
  virtual int GetTangentInType(int key, unsigned channel) const;
  virtual int GetTangentOutType(int key, unsigned channel) const;
  virtual void SetTangentUnified(int key, unsigned channel, bool unified);
  // False outside the key's tangent list.
  virtual bool IsTangentUnified(int key, unsigned channel) const;
  // Inserts the channel indices of `flags` the track knows; none here.
  virtual void GetChannelIndicesFromChannelFlag(std::set<unsigned>& indices, bool includeMRS,
                                                unsigned flags) const;
  virtual void ForceFKOnTargets();
  virtual bool ResetChannel(unsigned channel, CAnimTrackBase* source, unsigned key,
                            const std::vector<uint8_t>& keyMask);
  // Channel edits of one key (move/rotate/scale and derived tracks); nothing here.
  virtual void SetBindPose(unsigned key, unsigned channelMask);
  virtual void SetValue(unsigned key, unsigned channelMask, float value);
  virtual void ResetValue(unsigned key, unsigned channelMask);
  // Drops the track's per-frame caches, then tells the target (OnCleanCache).
  virtual void CleanCache();
  // The parent stack, or null.
  virtual CAnimStack* GetAnimStack() const;
  // Channel mask, target and parent of a new track; nothing here.
  virtual void SetupAdditionalInfo(CDataObject* stack, CObject3D* target);
  // Channel values of a key or tangent; nothing here.
  virtual void ConvertKeyToChannelValues(int key, std::vector<float>& values) const;
  virtual void BuildKeyFromChannelValues(int key, const std::vector<float>& values);
  virtual void ConvertTangentKeyToChannelValues(int key, bool in, std::vector<float>& values) const;
  virtual void BuildTangentKeyFromChannelValues(int key, bool in, const std::vector<float>& values);
  virtual unsigned GetAllTracksMask() const;
  virtual unsigned UserForbiddenChannelMask() const;
  virtual unsigned UserForbiddenChannelMaskForAllKeys() const;
  // Every key takes the bind pose on `channelMask`, then the bits are set (enable) or cleared in
  // "ChannelMask" under an accessor.
  virtual void EnableOrDisableChannel(bool enable, unsigned channelMask);
  // Makes `selection` (a track selection) a dependant of "KeyList", or stops it; nothing here.
  virtual void RegisterKeyListDepInTrack(CDataObject* selection);
  virtual void UnregisterKeyListDepInTrack(CDataObject* selection);
  // The channel's group (translation, rotation, scale ...), 0xFFFFFFFF here.
  virtual unsigned GetChannelGroupIndex(unsigned channel) const;
  // Curve-editor tangent selection of key `key`, channel `channel`; false here.
  virtual bool IsLeftTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                                     const std::vector<uint8_t>& keyMask, bool curveMode, int key,
                                     int channel) const;
  virtual bool IsRightTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                                      const std::vector<uint8_t>& keyMask, bool curveMode, int key,
                                      int channel) const;
  virtual void ModifyCurveboardDisplayContextMenu(unsigned* entries, unsigned channel, int key) const;
  // The curve editor's samples of `stack` (the track's own layer): with n the channels of
  // `channelMask` in ascending bit order, the value of channel slot c at frame Time(0) + s is
  // curve[s * n + c]; per key (every key of a looping layer, all but the final entry otherwise) the
  // incoming and outgoing tangent channel values the same way. All three empty here.
  virtual void ComputeCurveValuesAndKeyTangents(CAnimStack* stack, unsigned channelMask, std::vector<float>& curve,
                                                std::vector<float>& inTangents, std::vector<float>& outTangents);
  // The curve editor's key icon of a channel: channel / 3 below 9 (move, rotate, scale), channel - 6
  // from 9 on (angles, face shapes, camera).
  virtual unsigned GetCurveboardKeyIconIndex(unsigned channel) const;
  virtual float GetInterpolChannelValue(CAnimStack* stack, unsigned channel);
  // True when a layer listed before this track's layer in the animation's "StackList" fully
  // overrides it for the same controller: it can override lower layers, its opacity is within
  // 0.00001 of 1, it is visible and not additive, and it holds a track of this track's target. An
  // edit of this layer would then not show.
  virtual bool Spinner_MustGrayManipulator() const;
  virtual void OnMixerModification();
  virtual bool SelfHandlesRecomputeAnimation() const;
  // Layer-wide key operations (copy one frame into a key, bake one key per frame); nothing here.
  // Copy: the track's value at `frame` into `element`, made (and `created` set) when `created` is
  // false; a track that copies nothing leaves `created` false. The caller owns the element.
  virtual void CopyObjectKeyDataElementBase(int /*frame*/, ObjectKeyDataElementBase*& /*element*/,
                                            bool& /*created*/) {}
  // Writes the channels of `channelMask` of `element` (the track's own kind) into key `key`
  // (< GetKeyCount()).
  virtual void PasteObjectKeyDataElementBase(unsigned /*key*/, const ObjectKeyDataElementBase* /*element*/,
                                             unsigned /*channelMask*/, bool /*fromClipboard*/) {}
  // Samples frames [first, first + count) of `stack` into `infos`, made (and `created` set) when
  // `created` is false. The caller owns the samples.
  virtual void StoreInfoBeforeBake(CAnimStack* /*stack*/, BakeInfos*& /*infos*/, unsigned /*first*/,
                                   unsigned /*count*/, bool& /*created*/) {}
  // After the layer was rebuilt with `count` entries `times`, writes the samples into keys 0 to
  // count - 1. `infos` stays the caller's.
  virtual void Bake(const BakeInfos* /*infos*/, unsigned /*first*/, unsigned /*count*/,
                    const std::vector<CAnimStackKey>& /*times*/) {}
  // Clipboard pastes and the mixer's merge record; nothing here. `kind` is the copied element kind.
  virtual void PasteClipboardKey(unsigned /*key*/, const ObjectKeyDataElementBase* /*element*/,
                                 unsigned /*channelMask*/, unsigned /*kind*/) {}
  virtual void PasteKeyCurrentStack(const CClipboard::ObjectKeyData& /*data*/, CObject3D* /*object*/,
                                    const std::vector<unsigned char>& /*keyMask*/) {}
  virtual void PasteKeyDataAfter(CObject3D* /*object*/, CAnimStack* /*stack*/, CObject3D* /*sourceObject*/,
                                 std::vector<unsigned>& /*pastedKeys*/,
                                 const CClipboard::ObjectKeyData& /*data*/, unsigned /*channelMask*/,
                                 unsigned /*first*/, unsigned /*count*/) {}
  // Leaves `info` as it is when the track has no merge record.
  virtual void Mixer_CreateNodeMergeInfo(NodeMergeInfo*& /*info*/, unsigned /*channelMask*/) {}

  // ---- Non-virtual ----
  // Invalidates "TInList" and "TOutList" (recomputed on their next read).
  void InvalidateAllTangentMembers();
  // For every channel index of GetChannelIndicesFromChannelFlag(true, AllTracksAngle), ascending:
  // unified, incoming and outgoing type.
  void SetTangentsInfos(int key, unsigned type, bool unified);

  // Checks a track read from a document against the length of its stack's "TimeArray": every
  // list holds one entry per time entry (an empty "TangentInfoArray" is allowed: OnFileLoaded
  // makes it, and the tangents, from the keys), every key and tangent list is present and of the
  // kind the track holds (CheckLoadedEntries). Throws std::runtime_error naming the track, its
  // layer and the list when not (the target is not bound yet while a document is read).
  void CheckLoadedLists(uint32_t timeArrayLength) const;

  // ---- Data-object hooks ----
  void OnAfterConstruction() override;
  void OnBeforeDestruction() override;
  // Follows the "TimeArray" of its new parent stack (and leaves the former one).
  void OnParentChanged(CDataObject* oldParent) override;
  void OnCreation() override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  void OnMemberModified(const CAtom& name) override;
  const CDataObject* GetVicariousCompare() const override;
  void OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepReorder(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnDepReorderRCP(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& sources) override;
  // Refuses a damaged track (CheckLoadedLists against the parent stack), or one whose stack's times no
  // frame range holds (CAnimStack::DescribeUnheldKeyTime, naming the track), before the document is
  // accepted.
  void OnObjectLoaded() override;

 protected:
  // Throws std::runtime_error (through ThrowDamaged, naming the list and the entry) unless every
  // entry of the lists is present and of the kind this track holds; the base accepts any kind.
  virtual void CheckLoadedEntries() const;
  // The error of a damaged track: 'The track "name" of the layer "name" ' followed by `problem`.
  [[noreturn]] void ThrowDamaged(const QString& problem) const;

  // Brings every list to `count` entries (appending empty ones or cutting the tail), each through
  // its accessor.
  void ResizeLists(uint32_t count);

 private:
  void RegisterWithStack();
  void UnregisterFromStack();

  // The track's object: the track hears its deletion, not the moves below it.
  CReference<CObject3D> _target{nullptr, CReferenceBase::ValueNotices::Heard, CReferenceBase::HierarchyNotices::Ignored};
  uint32_t _channelMask = 0;
  KeyList _keyList;
  KeyList _tInList;
  KeyList _tOutList;
  TangentInfoList _tangentInfoArray;
  // The stack whose "TimeArray" the track follows, while it does.
  CDataObject* _followedStack = nullptr;
};
