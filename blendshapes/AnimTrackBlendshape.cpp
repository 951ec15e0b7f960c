/*
 * Evaluates an animation track whose keys hold two values, on channels 13 and 14, and keeps an
 * incoming and an outgoing slope key and a tangent list beside each key. Key edits make slopes
 * stale; UpdateMemberValue recomputes both slope lists when TInList is brought up to date, so
 * callers update TInList first and TOutList second. Two caches serve reads: _cache holds one pair
 * per frame, and _keyCopy holds plain copies of keys, modes and slopes. The change handlers decide
 * whether _keyCopy survives an edit with a few entries flagged or is dropped. Paste, bake and
 * channel setters write through accessors, marking each entry before changing it.
 */
#include "blendshapes/AnimTrackBlendshape.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackKey.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/ClipboardData.h"
#include "animation/FrameList.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/KeyBlendshape.h"
#include "blendshapes/ObjectKeyDataElementBlendshape.h"
#include "blendshapes/TangentInfoListBlendshape.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/Snapshot.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"

#include <QString>

#include <algorithm>
#include <bitset>

POM_DATA_OBJECT_CLASS(CAnimTrackBlendshape, CAnimTrackBase, "CAnimTrackBlendshape", 0, "");

namespace {

using KeyListAccessor = CArrayElementsAccessor<CSmartPointer<CKeyBase>>;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using TangentListAccessor = CArrayElementsAccessor<CSmartPointer<CTangentInfoListBase>>;
using Pair = BlendshapeCurveInputs::Pair;

// The channel values a key converts to: 13 unused entries, then the two values.
constexpr size_t kChannelValueCount = 15;
constexpr unsigned kHiddenMenuEntry = 0xFFFFFFFEu;
constexpr unsigned kUnifyTangentsText = 842;

// Climbs the parent chain from the given registration, so a class derived from the wanted kind
// matches too. A null registration ends the loop at once and gives false.
bool IsKind(const CSmartStructRegBase* registration, const CSmartStructRegBase* kind) {
  for (; registration; registration = registration->GetParent())
    if (registration == kind) return true;
  return false;
}

// The registration is tested before the static_cast, which checks nothing itself. A null entry and
// a key of another kind both come back as null, so callers need a single test.
CKeyBlendshape* AsKeyBlendshape(const CSmartPointer<CKeyBase>& key) {
  CKeyBase* pointee = key.Get();
  return pointee && IsKind(pointee->SmartStructRegVirtual(), CKeyBlendshape::SmartStructReg())
             ? static_cast<CKeyBlendshape*>(pointee)
             : nullptr;
}

// The new key belongs to nobody until a smart pointer takes it; the callers here pass it straight
// to Reset.
CKeyBlendshape* NewKeyBlendshape() {
  return static_cast<CKeyBlendshape*>(CKeyBlendshape::SmartStructReg()->CreateValue());
}

CTangentInfoListBase* NewTangentList() {
  return static_cast<CTangentInfoListBase*>(CTangentInfoListBlendshape::SmartStructReg()->CreateValue());
}

// The tangent-list entry of a track channel: 0 for 13, 1 for 14; channels below 13 fall outside.
unsigned Entry(unsigned channel) {
  // The upper side is not cut off: channel 15 would give entry 2, while channel 12 gives 0xFFFF
  // instead of wrapping round below zero.
  return channel >= CKeyBlendshape::HorizontalChannel ? channel - CKeyBlendshape::HorizontalChannel : 0xFFFFu;
}

// The open undo step's record of single elements of the stale list `member`, to which recomputed
// entries are reported (accessors record nothing for a stale member); null where there is none.
CArrayElementsRecord* StaleElementsRecord(CAnimTrackBlendshape& track, const CMemberAtomBase& member) {
  // A member that is not stale is covered by its accessor's own marks. No record is asked for
  // either when the track is outside the document, loading, has undo suspended, was added in the
  // open step or is being destroyed.
  if (!track.IsMemberInvalid(member) || !track.IsInDocument() || track.IsDocumentLoading() ||
      track.IsDocumentUndoSuspended() ||
      (track.GetObjectFlags() &
       (CDataObject::ObjectFlagAddedInOpenStep | CDataObject::ObjectFlagBeingDestroyed)))
    return nullptr;
  return CUndoRedoManager::Get()->OnObjectElementsChange(&track, member,
                                                         CArrayElementOpsT<CSmartPointer<CKeyBase>>::Get());
}

// A missing key reads as zero on both axes, so curve inputs can be filled without a special case
// for gaps.
Pair PairOf(const CKeyBlendshape* key) {
  return key ? Pair{key->GetValue(0), key->GetValue(1)} : Pair{0.f, 0.f};
}

// The range of each axis: what `controller` admits, or -1 to 1 without one.
void ReadAxisRange(const CBlendshapeController* controller, BlendshapeCurveInputs& inputs) {
  // The defaults are written first on purpose: without a controller they are the result, and with
  // one each axis is passed to GetAxisRange already holding a value.
  inputs.lower = {-1.f, -1.f};
  inputs.upper = {1.f, 1.f};
  if (controller)
    for (unsigned k = 0; k < 2; ++k) controller->GetAxisRange(k, inputs.lower[k], inputs.upper[k]);
}

}  // namespace

CAnimTrackBlendshape::CAnimTrackBlendshape() = default;

// Destroying a unique_ptr needs the complete type it points to, so the destructor is defined here,
// where FrameList.h is included, and should not move to a place that only has forward
// declarations.
CAnimTrackBlendshape::~CAnimTrackBlendshape() = default;

// Tolerates an index past the end and an entry of another kind, giving null for both; most setters
// use it as their guard before they open an accessor.
CKeyBlendshape* CAnimTrackBlendshape::GetKeyBlendshape(uint32_t key) const {
  return key < GetKeyList().size() ? AsKeyBlendshape(GetKeyList()[key]) : nullptr;
}

// Null when the track has no target or the target is another class. The curve then falls back to
// the range -1 to 1.
CBlendshapeController* CAnimTrackBlendshape::GetController() const {
  return dynamic_cast<CBlendshapeController*>(GetTarget());
}

// ---- Lists ----

void CAnimTrackBlendshape::InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) {
  // With create set, fresh keys, slope keys and tangent lists replace whatever the range held.
  // Without it only the tangent modes in the range are reset.
  if (create) {
    // Every entry written here is announced first: the undo step keeps only those.
    TangentListAccessor tangents(this, __TangentInfoArray);
    KeyElementsAccessor keys(this, __KeyList);
    KeyListAccessor in(this, __TInList);
    KeyListAccessor out(this, __TOutList);
    // The key list bounds the loop, and the other three lists are tested one by one because they
    // may be shorter than it.
    for (uint32_t i = first; i < first + count && i < keys.Array().size(); ++i) {
      keys.MarkElement(i);
      keys.Array()[i].Reset(NewKeyBlendshape());
      if (i < in.Array().size()) {
        in.MarkElement(i);
        in.Array()[i].Reset(NewKeyBlendshape());
      }
      if (i < out.Array().size()) {
        out.MarkElement(i);
        out.Array()[i].Reset(NewKeyBlendshape());
      }
      if (i < tangents.Array().size()) {
        tangents.MarkElement(i);
        tangents.Array()[i].Reset(NewTangentList());
      }
    }
  }
  if (count == 0) return;
  const CObject3D* target = GetTarget();
  // Only the low four bits of the target's default type are kept, so that it fits one half of the
  // mode byte set below. Without a target the type is 0.
  const uint32_t type = static_cast<uint32_t>(target ? target->GetDefaultTangentType() : 0) & 0xFu;
  TangentListAccessor tangents(this, __TangentInfoArray);
  // Multiplying by 0x11 writes the type into both halves of the low byte, and the higher bits
  // stay. With type 3, a mode of 0x1AB becomes 0x133.
  for (uint32_t i = first; i < first + count && i < tangents.Array().size(); ++i) {
    CTangentInfoListBase* list = tangents.Array()[i].Get();
    if (!list) continue;
    tangents.MarkElement(i);
    for (CTangentInfo& info : list->TangentInfoChannels)
      info.TangentMode = (info.TangentMode & ~0xFFu) | (type * 0x11u);
  }
}

// Completes a loaded track that has keys but no tangent lists. One that already has tangent lists,
// or has no keys, is left as the base loaded it.
void CAnimTrackBlendshape::OnFileLoaded() {
  CAnimTrackBase::OnFileLoaded();
  if (!GetTangentInfoArray().empty() || GetKeyCount() == 0) return;
  const uint32_t count = GetKeyCount();
  {
    TangentListAccessor tangents(this, __TangentInfoArray);
    tangents.Insert(0, count);
    for (CSmartPointer<CTangentInfoListBase>& list : tangents.Array()) list.Reset(NewTangentList());
  }
  for (const CMemberArrayStructAtom<CSmartPointer<CKeyBase>>* member : {&__TInList, &__TOutList}) {
    KeyListAccessor list(this, *member);
    // A slope list of another length cannot be matched to the keys entry by entry, so it is
    // emptied and refilled to the key count. A list of the right length keeps its usable keys.
    if (list.Array().size() != count) {
      list.Remove(0, static_cast<uint32_t>(list.Array().size()));
      list.Insert(0, count);
    }
    for (CSmartPointer<CKeyBase>& key : list.Array())
      if (!AsKeyBlendshape(key)) key.Reset(NewKeyBlendshape());
  }
  // The slope keys made above hold no computed slopes yet. Marking the lists stale lets the next
  // update derive them from the keys.
  InvalidateAllTangentMembers();
}

// Stops at the first bad entry by throwing, with the entry counted from 0. Empty lists pass, and
// the lengths of the four lists are not compared with each other.
void CAnimTrackBlendshape::CheckLoadedEntries() const {
  const auto check = [this](const KeyList& list, const char* name) {
    for (size_t i = 0; i < list.size(); ++i)
      if (!AsKeyBlendshape(list[i]))
        ThrowDamaged(QStringLiteral("holds no blendshape key at entry %1 of \"%2\".")
                         .arg(i)
                         .arg(QString::fromLatin1(name)));
  };
  check(GetKeyList(), "KeyList");
  check(GetTInList(), "TInList");
  check(GetTOutList(), "TOutList");
  const TangentInfoList& tangents = GetTangentInfoArray();
  for (size_t i = 0; i < tangents.size(); ++i) {
    const CTangentInfoListBase* list = tangents[i].Get();
    // A longer list is accepted; only a missing one or one with too few channels is refused.
    if (!list || list->GetChannelCount() < CTangentInfoListBlendshape::ChannelCount)
      ThrowDamaged(
          QStringLiteral("holds no blendshape tangent list at entry %1 of \"TangentInfoArray\".").arg(i));
  }
}

BlendshapeCurveInputs CAnimTrackBlendshape::ReadCurveInputs(const CAnimStack& stack) const {
  BlendshapeCurveInputs inputs;
  ReadCurveInputs(stack, inputs);
  return inputs;
}

// Every array is sized by the stack's time count, not by the key list, so that times, values,
// modes and slopes share one index. Entries without a key are filled with zeros by ReadCurveEntry.
void CAnimTrackBlendshape::ReadCurveInputs(const CAnimStack& stack, BlendshapeCurveInputs& inputs) const {
  const uint32_t n = stack.GetTimeArraySize();
  inputs.loop = stack.IsLooping();
  inputs.times.clear();
  inputs.times.reserve(n);
  for (uint32_t i = 0; i < n; ++i) inputs.times.push_back(stack.Time(i));
  inputs.values.resize(n);
  inputs.modes.resize(n);
  inputs.slopesIn.resize(n);
  inputs.slopesOut.resize(n);
  for (uint32_t i = 0; i < n; ++i) ReadCurveEntry(i, inputs);
  ReadAxisRange(GetController(), inputs);
}

// Reads one index from all four lists. It expects the arrays in inputs to be sized already, since
// it assigns by index and does not grow them.
void CAnimTrackBlendshape::ReadCurveEntry(uint32_t i, BlendshapeCurveInputs& inputs) const {
  inputs.values[i] = PairOf(GetKeyBlendshape(i));
  const CTangentInfoListBase* list = GetTangentInfoList(i);
  // Default modes stand in for a missing tangent list, and for the second axis when the list has
  // only one channel.
  std::array<uint32_t, 2> modes{CTangentInfo::DefaultMode, CTangentInfo::DefaultMode};
  for (unsigned k = 0; list && k < 2 && k < list->GetChannelCount(); ++k)
    modes[k] = list->TangentInfoChannels[k].TangentMode;
  inputs.modes[i] = modes;
  inputs.slopesIn[i] = i < GetTInList().size() ? PairOf(AsKeyBlendshape(GetTInList()[i])) : Pair{0.f, 0.f};
  inputs.slopesOut[i] = i < GetTOutList().size() ? PairOf(AsKeyBlendshape(GetTOutList()[i])) : Pair{0.f, 0.f};
}

// Returns a reference into _keyCopy, which is valid only until that pointer is reset or replaced.
// Callers may change the inputs in place, and what they leave in values, modes and slopes is seen
// by the next caller.
BlendshapeCurveInputs& CAnimTrackBlendshape::CopiedCurveInputs(const CAnimStack& stack) {
  if (!_keyCopy) _keyCopy = std::make_unique<KeyCopy>();
  BlendshapeCurveInputs& inputs = _keyCopy->inputs;
  std::vector<uint8_t>& changed = _keyCopy->changed;
  // Covers both a copy made just now, which is empty, and a stack whose time count has changed.
  // Everything is read again, so all flags start at zero.
  if (inputs.values.size() != stack.GetTimeArraySize()) {
    ReadCurveInputs(stack, inputs);
    changed.assign(inputs.values.size(), 0);
    return inputs;
  }
  // Entries that steps changed since the copy was made are read again from their keys.
  for (size_t i = 0; i < changed.size(); ++i)
    if (changed[i]) {
      ReadCurveEntry(static_cast<uint32_t>(i), inputs);
      changed[i] = 0;
    }
  // The controller's range follows its channels' shapes, which the track does not hear of.
  ReadAxisRange(GetController(), inputs);
  // Loop flag and times are refreshed on every call, because BuildFrameList puts its own into the
  // copy and the stack can change them without touching a key.
  inputs.loop = stack.IsLooping();
  inputs.times.clear();
  for (uint32_t i = 0; i < stack.GetTimeArraySize(); ++i) inputs.times.push_back(stack.Time(i));
  return inputs;
}

void CAnimTrackBlendshape::UpdateMemberValue(const CMemberAtomBase& member) {
  CAnimTrackBase::UpdateMemberValue(member);
  // An update of TOutList ends here. If it were brought up to date before TInList, its entries
  // would not have been recomputed yet.
  if (&member != &__TInList) return;
  // Both lists are rewritten together (readers bring "TInList" up to date before "TOutList").
  const CAnimStack* stack = GetAnimStack();
  // A slope needs at least two times, and the keys must pair one to one with them. Otherwise both
  // lists keep what they hold.
  if (!stack || stack->GetTimeArraySize() < 2 || GetKeyCount() != stack->GetTimeArraySize()) return;
  // The slopes are computed in the key copy, which holds the keys' slopes until then and the written
  // ones after: only the slopes that change are read from their keys and written.
  BlendshapeCurveInputs& inputs = CopiedCurveInputs(*stack);
  // ComputeSlopes overwrites the slopes inside inputs, so the former ones must be saved before the
  // call to tell which entries differ.
  const std::vector<Pair> formerIn = inputs.slopesIn;
  const std::vector<Pair> formerOut = inputs.slopesOut;
  blendshapecurve::ComputeSlopes(inputs);
  for (bool incoming : {true, false}) {
    const CMemberArrayStructAtom<CSmartPointer<CKeyBase>>& list = incoming ? __TInList : __TOutList;
    std::vector<Pair>& computed = incoming ? inputs.slopesIn : inputs.slopesOut;
    const std::vector<Pair>& former = incoming ? formerIn : formerOut;
    KeyListAccessor accessor(this, list);
    CArrayElementsRecord* stale = StaleElementsRecord(*this, list);
    std::vector<CSmartPointer<CKeyBase>>& keys = accessor.Array();
    for (uint32_t i = 0; i < computed.size(); ++i) {
      // The comparison is exact, so an unchanged entry is neither marked nor written and adds
      // nothing to the undo step. If just one axis differs, both are written.
      if (former[i][0] == computed[i][0] && former[i][1] == computed[i][1]) continue;
      CKeyBlendshape* slope = i < keys.size() ? AsKeyBlendshape(keys[i]) : nullptr;
      if (!slope) {
        // No slope key to take it: the copy keeps what the list holds.
        computed[i] = former[i];
        continue;
      }
      // Both reports come before SetValue, while the key still holds its former slope. Moving them
      // below the writes would announce a value that is already gone.
      if (stale) stale->OnWrite(&keys, i);
      accessor.MarkElement(i);
      slope->SetValue(0, computed[i][0], false, nullptr);
      slope->SetValue(1, computed[i][1], false, nullptr);
    }
  }
}

// The target must be set before the bind pose, because SetValue takes its controller from it. The
// mask starts with both channels, is handed to the target to adjust, and the result also decides
// which channels are reset.
void CAnimTrackBlendshape::SetupAdditionalInfo(CDataObject* stack, CObject3D* target) {
  uint32_t mask = CKeyBlendshape::ChannelMask;
  if (target) target->UpdateAvailableTrackMask(mask);
  SetMemberValue(this, __ChannelMask, mask);
  ChangeTarget(target);
  if (stack) SetParent(stack);
  for (uint32_t key = 0; key < GetKeyCount(); ++key) SetBindPose(key, mask);
}

// ---- Channels ----

void CAnimTrackBlendshape::SetTangentInType(int key, unsigned channel, unsigned type) {
  // The base counts tangent-list entries from 0, while callers here use track channels. Channel 13
  // thus reaches the base as 0 and channel 14 as 1, as in the other tangent methods below.
  CAnimTrackBase::SetTangentInType(key, Entry(channel), type);
}

void CAnimTrackBlendshape::SetTangentOutType(int key, unsigned channel, unsigned type) {
  CAnimTrackBase::SetTangentOutType(key, Entry(channel), type);
}

int CAnimTrackBlendshape::GetTangentInType(int key, unsigned channel) const {
  return CAnimTrackBase::GetTangentInType(key, Entry(channel));
}

int CAnimTrackBlendshape::GetTangentOutType(int key, unsigned channel) const {
  return CAnimTrackBase::GetTangentOutType(key, Entry(channel));
}

void CAnimTrackBlendshape::SetTangentUnified(int key, unsigned channel, bool unified) {
  CAnimTrackBase::SetTangentUnified(key, Entry(channel), unified);
}

bool CAnimTrackBlendshape::IsTangentUnified(int key, unsigned channel) const {
  return CAnimTrackBase::IsTangentUnified(key, Entry(channel));
}

// The rest position is zero on both axes, so resetting a key and setting its bind pose are the
// same operation.
void CAnimTrackBlendshape::SetBindPose(unsigned key, unsigned channelMask) {
  SetValue(key, channelMask, 0.f);
}

void CAnimTrackBlendshape::SetValue(unsigned key, unsigned channelMask, float value) {
  if (!GetKeyBlendshape(key)) return;
  const CBlendshapeController* controller = GetController();
  for (unsigned index = 0; index < 2; ++index) {
    // Shifting the horizontal bit by the axis index gives the bit of each axis. An axis whose bit
    // is clear is skipped, so its value stays and no accessor is opened for it.
    if (!(channelMask & (CKeyBlendshape::HorizontalBit << index))) continue;
    KeyElementsAccessor accessor(this, __KeyList);
    accessor.MarkElement(key);
    GetKeyBlendshape(key)->SetValue(index, value, true, controller);
  }
}

void CAnimTrackBlendshape::ResetValue(unsigned key, unsigned channelMask) {
  SetBindPose(key, channelMask);
}

void CAnimTrackBlendshape::ConvertKeyToChannelValues(int key, std::vector<float>& values) const {
  // The vector is indexed by channel number, so the values land at 13 and 14. A negative or
  // missing key gives 15 zeros, not an empty vector.
  values.assign(kChannelValueCount, 0.f);
  const CKeyBlendshape* k = key >= 0 ? GetKeyBlendshape(static_cast<uint32_t>(key)) : nullptr;
  values[13] = k ? k->GetValue(0) : 0.f;
  values[14] = k ? k->GetValue(1) : 0.f;
}

void CAnimTrackBlendshape::ConvertTangentKeyToChannelValues(int key, bool in,
                                                            std::vector<float>& values) const {
  // Bringing stale slopes up to date writes to the lists, which a const method cannot do directly.
  // Without it the caller could receive slopes from before the last key edit.
  auto* self = const_cast<CAnimTrackBlendshape*>(this);
  self->DoUpdateMemberValue(__TInList);
  self->DoUpdateMemberValue(__TOutList);
  values.assign(kChannelValueCount, 0.f);
  const KeyList& list = in ? GetTInList() : GetTOutList();
  const CKeyBlendshape* slope = key >= 0 && static_cast<size_t>(key) < list.size()
                                    ? AsKeyBlendshape(list[static_cast<size_t>(key)])
                                    : nullptr;
  values[13] = slope ? slope->GetValue(0) : 0.f;
  values[14] = slope ? slope->GetValue(1) : 0.f;
}

void CAnimTrackBlendshape::BuildKeyFromChannelValues(int key, const std::vector<float>& values) {
  // All refusals come before the accessor is opened, so a bad key index or a vector shorter than
  // 15 leaves the track untouched and unmarked.
  if (key < 0 || values.size() < kChannelValueCount || !GetKeyBlendshape(static_cast<uint32_t>(key))) return;
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(static_cast<uint32_t>(key));
  CKeyBlendshape* k = GetKeyBlendshape(static_cast<uint32_t>(key));
  const CBlendshapeController* controller = GetController();
  k->SetValue(0, values[13], true, controller);
  k->SetValue(1, values[14], true, controller);
}

void CAnimTrackBlendshape::BuildTangentKeyFromChannelValues(int key, bool in,
                                                            const std::vector<float>& values) {
  if (key < 0 || values.size() < kChannelValueCount) return;
  KeyListAccessor accessor(this, in ? __TInList : __TOutList);
  if (static_cast<size_t>(key) >= accessor.Array().size()) return;
  CKeyBlendshape* slope = AsKeyBlendshape(accessor.Array()[static_cast<size_t>(key)]);
  if (!slope) return;
  // Marked only once a slope key is known to exist. Slopes are set without a controller, unlike
  // the key values in BuildKeyFromChannelValues.
  accessor.MarkElement(static_cast<uint32_t>(key));
  slope->SetValue(0, values[13], false, nullptr);
  slope->SetValue(1, values[14], false, nullptr);
}

void CAnimTrackBlendshape::RegisterKeyListDepInTrack(CDataObject* selection) {
  RegisterArrayDep(__KeyList, selection);
}

void CAnimTrackBlendshape::UnregisterKeyListDepInTrack(CDataObject* selection) {
  UnregisterArrayDep(__KeyList, selection);
}

unsigned CAnimTrackBlendshape::GetChannelGroupIndex(unsigned channel) const {
  // Any channel other than the horizontal one falls into group 8, not just channel 14.
  return channel == CKeyBlendshape::HorizontalChannel ? 7u : 8u;
}

namespace {

// In curve mode the second word of the key's selection entry holds one bit per channel, so channel
// 13 tests 0x2000. Otherwise the key's mask byte answers for all channels. The & 31 keeps the
// shift defined, and an index outside the vector counts as not selected.
bool TangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                     const std::vector<uint8_t>& keyMask, bool curveMode, int key, int channel) {
  if (key < 0) return false;
  const auto index = static_cast<size_t>(key);
  if (curveMode)
    return index < selection.size() && (selection[index][1] & (1u << (static_cast<unsigned>(channel) & 31u)));
  return index < keyMask.size() && keyMask[index] != 0;
}

}  // namespace

bool CAnimTrackBlendshape::IsLeftTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                                                 const std::vector<uint8_t>& keyMask, bool curveMode, int key,
                                                 int channel) const {
  // Left and right give the same answer for the same arguments, since the selection data read here
  // does not separate the two sides.
  return TangentSelected(selection, keyMask, curveMode, key, channel);
}

bool CAnimTrackBlendshape::IsRightTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                                                  const std::vector<uint8_t>& keyMask, bool curveMode,
                                                  int key, int channel) const {
  return TangentSelected(selection, keyMask, curveMode, key, channel);
}

// The array must have at least seven entries, as indices 3 to 6 are written without a check. Entry
// 0 is replaced only when the tangent is not unified.
void CAnimTrackBlendshape::ModifyCurveboardDisplayContextMenu(unsigned* entries, unsigned channel,
                                                              int key) const {
  if (!entries) return;
  if (!IsTangentUnified(key, channel)) entries[0] = kUnifyTangentsText;
  for (unsigned i = 3; i <= 6; ++i) entries[i] = kHiddenMenuEntry;
}

// Output is interleaved by channel. With both channels and 3 frames the curve holds 6 floats, the
// two values of frame 0 first; with one channel it holds 3. The tangent vectors follow the same
// order, key by key.
void CAnimTrackBlendshape::ComputeCurveValuesAndKeyTangents(CAnimStack* stack, unsigned channelMask,
                                                            std::vector<float>& curve,
                                                            std::vector<float>& inTangents,
                                                            std::vector<float>& outTangents) {
  curve.clear();
  inTangents.clear();
  outTangents.clear();
  // A channel must be requested, present on the track, one of the two handled here and not
  // forbidden by the user. If none is left, the three vectors stay empty.
  const unsigned mask =
      channelMask & GetChannelMask() & CKeyBlendshape::ChannelMask & ~UserForbiddenChannelMask();
  const size_t nc = std::bitset<32>(mask).count();
  if (!stack || nc == 0) return;
  const FrameList<Pair>* cache = GetCache(stack);
  // With no cache, for a layer too long or a stack that is not the track's own, the curve stays
  // empty while the tangents are still filled in.
  const size_t frames = cache ? cache->values.size() : 0;
  curve.reserve(nc * frames);
  for (size_t f = 0; f < frames; ++f)
    for (unsigned k = 0; k < 2; ++k)
      if (mask & (CKeyBlendshape::HorizontalBit << k)) curve.push_back(cache->values[f][k]);
  // GetCache returns early when a cache already exists, without updating the slopes, so they are
  // brought up to date here before being read.
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // loop bound.
  const size_t keys = static_cast<size_t>(std::max(0, stack->GetNbKeysConsideringLoop()));
  for (size_t i = 0; i < keys; ++i) {
    const CKeyBlendshape* in = i < GetTInList().size() ? AsKeyBlendshape(GetTInList()[i]) : nullptr;
    const CKeyBlendshape* out = i < GetTOutList().size() ? AsKeyBlendshape(GetTOutList()[i]) : nullptr;
    for (unsigned k = 0; k < 2; ++k) {
      if (!(mask & (CKeyBlendshape::HorizontalBit << k))) continue;
      // A missing slope still adds a zero, so that entry i * nc + k keeps belonging to key i.
      inTangents.push_back(in ? in->GetValue(k) : 0.f);
      outTangents.push_back(out ? out->GetValue(k) : 0.f);
    }
  }
}

float CAnimTrackBlendshape::GetInterpolChannelValue(CAnimStack* stack, unsigned channel) {
  const CFileObject* root = GetFileRoot<CFileObject>();
  // Uses the file's current frame, or frame 0 when the track has no file root.
  const int frame = root ? root->GetCurrentFrame() : 0;
  return GetInterpolValue(stack, frame).GetValue(Entry(channel));
}

// ---- Cache ----

void CAnimTrackBlendshape::CleanCache() {
  _cache.reset();
  _keyCopy.reset();
  CAnimTrackBase::CleanCache();
}

// Returns true when the flags in changed now tell the whole change, so the key copy can be kept,
// and false when the copy must go. Names other than the four lists give false.
bool CAnimTrackBlendshape::FlagChangedEntries(const CAtom& name, std::vector<uint8_t>& changed) const {
  const CMemberAtomBase* lists[] = {&__KeyList, &__TInList, &__TOutList, &__TangentInfoArray};
  const CMemberAtomBase* const* member =
      std::find_if(std::begin(lists), std::end(lists), [&](const CMemberAtomBase* m) { return m->GetNameAtom() == name; });
  if (member == std::end(lists)) return false;
  // Only the step that reports its own changes as it closes knows which entries they were.
  if (!IsInDocument() || IsDocumentLoading() || IsDocumentUndoSuspended() ||
      (GetObjectFlags() & (CDataObject::ObjectFlagAddedInOpenStep | CDataObject::ObjectFlagBeingDestroyed)))
    return false;
  const CUndoRedoStack* history = CUndoRedoManager::Get()->GetStack(GetFileRootObject());
  const CSnapshot* step = history ? history->GetOpenSnapshot() : nullptr;
  // A list recorded as a whole cannot say which of its entries changed, and a step that is not
  // notifying is not the one reporting this change.
  if (!step || !step->IsNotifying() || step->RecordsMemberWhole(this, **member)) return false;
  const CArrayElementsRecord* record = step->FindElementRecord(this, **member);
  // No record for the list means that no entry of it was changed, so there is nothing to flag and
  // the copy still holds.
  return !record || record->MarkChangedElements(changed);
}

void CAnimTrackBlendshape::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  // The base drops the frame cache and the key copy; a change of the lists that the closing step
  // tells entry by entry keeps the copy, those entries to be read again from their keys.
  std::unique_ptr<KeyCopy> copy = std::move(_keyCopy);
  CAnimTrackBase::OnMemberChanged(name, oldValue);
  // The copy goes back only if the base call left no newer one in place and its flags still match
  // the key count, since they are matched by index.
  if (copy && !_keyCopy && copy->changed.size() == GetKeyCount() && FlagChangedEntries(name, copy->changed))
    _keyCopy = std::move(copy);
}

void CAnimTrackBlendshape::OnUndoMemberChange(const CAtom& name, CChunk* oldValue) {
  CAnimTrackBase::OnUndoMemberChange(name, oldValue);
  // Undo restores the lists without telling which entries.
  _keyCopy.reset();
}

void CAnimTrackBlendshape::OnAdd(const CAtom& name, uint32_t index, uint32_t count) {
  CAnimTrackBase::OnAdd(name, index, count);
  // Inserted, removed or reordered entries shift the indices, so flags for single entries could no
  // longer repair the copy. It is dropped and read anew when next needed.
  _keyCopy.reset();
}

void CAnimTrackBlendshape::OnRemove(const CAtom& name, uint32_t index, uint32_t count) {
  CAnimTrackBase::OnRemove(name, index, count);
  _keyCopy.reset();
}

void CAnimTrackBlendshape::OnReorder(const CAtom& name, const std::vector<uint32_t>& order) {
  CAnimTrackBase::OnReorder(name, order);
  _keyCopy.reset();
}

void CAnimTrackBlendshape::OnReorderRCP(const CAtom& name, const std::vector<uint32_t>& sources) {
  CAnimTrackBase::OnReorderRCP(name, sources);
  _keyCopy.reset();
}

void CAnimTrackBlendshape::OnParentChanged(CDataObject* oldParent) {
  CAnimTrackBase::OnParentChanged(oldParent);
  _keyCopy.reset();
}

// The caller supplies times and loop flag, and they replace those of the stack in the key copy.
// Keys, modes, slopes and axis ranges come from the track itself.
std::unique_ptr<FrameList<Pair>> CAnimTrackBlendshape::BuildFrameList(int frameCount,
                                                                      const std::vector<CAnimStackKey>& times,
                                                                      bool loop) {
  auto list = std::make_unique<FrameList<Pair>>(static_cast<size_t>(std::max(0, frameCount)));
  if (frameCount <= 0) return list;
  const uint32_t keys = GetKeyCount();
  // With two keys, the second being the closing entry, only frame entry 0 takes the first key's
  // value. With fewer, nothing is filled in.
  if (keys < 3) {
    if (keys == 2)
      if (const CKeyBlendshape* first = GetKeyBlendshape(0))
        list->values[0] = {first->GetValue(0), first->GetValue(1)};
    return list;
  }
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  const CAnimStack* stack = GetAnimStack();
  if (!stack) return list;
  BlendshapeCurveInputs& inputs = CopiedCurveInputs(*stack);
  inputs.loop = loop;
  inputs.times.clear();
  for (const CAnimStackKey& time : times) inputs.times.push_back(time.Time);
  blendshapecurve::BuildFrames(inputs, list->values.data(), list->values.size());
  return list;
}

const FrameList<Pair>* CAnimTrackBlendshape::GetCache(const CAnimStack* stack) {
  // The frame list describes the track's own stack only. Any other stack gets null and is
  // evaluated from the keys instead.
  if (!stack || stack != GetAnimStack()) return nullptr;
  if (_cache) return _cache.get();
  const uint32_t frames = GetNbFrames(stack);
  // Above the limit no list is built, and GetInterpolValue computes single frames on request.
  if (frames > static_cast<uint32_t>(MaxCachedFrames)) return nullptr;
  // Bringing the keys' slopes up to date may drop the caches: they come first.
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  // The key copy stays for the rebuild after the next edit (see OnMemberChanged).
  _cache = BuildFrameList(static_cast<int>(frames), stack->GetTimeArray(), stack->IsLooping());
  // First time and loop flag are kept with the list, so that GetInterpolValue turns a frame into
  // an entry by the same values the list was built with.
  _cacheFirstTime = stack->GetTimeArraySize() > 0 ? stack->Time(0) : 0;
  _cacheLoop = stack->IsLooping();
  return _cache.get();
}

// Answers with a default key when there is no stack, no time or no matching entry. Otherwise it
// reads the frame list, or evaluates the one frame when GetCache gives none.
CKeyBlendshape CAnimTrackBlendshape::GetInterpolValue(const CAnimStack* stack, int frame) {
  if (!stack) stack = GetAnimStack();
  if (!stack || stack->GetTimeArraySize() == 0) return CKeyBlendshape();
  if (const FrameList<Pair>* cache = GetCache(stack)) {
    const int64_t entry = FrameListEntryIndex(frame, _cacheFirstTime, cache->values.size(), _cacheLoop);
    CKeyBlendshape value;
    // A negative entry means that the frame has no place in the list, so the default key is
    // returned before the index is used.
    if (entry < 0) return value;
    // One key and the closing entry: the cache holds that key, answered whole (its id too).
    if (entry == 0 && GetKeyCount() == 2)
      if (const CKeyBlendshape* first = GetKeyBlendshape(0)) {
        value.CopyFrom(*first);
        return value;
      }
    const Pair& cached = cache->values[static_cast<size_t>(entry)];
    // The values are assigned directly, without going through SetValue or a controller; apart from
    // them the result stays a default key.
    value._values = {cached[0], cached[1]};
    return value;
  }
  // A layer too long to cache: the frame alone, from the keys.
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  // Times and loop flag are those of the stack passed in, which need not be the track's own, while
  // keys and slopes still come from this track.
  const BlendshapeCurveInputs& inputs = CopiedCurveInputs(*stack);
  const size_t frames = blendshapecurve::FrameCount(inputs.times, inputs.loop);
  CKeyBlendshape value;
  if (frames == 0) return value;
  const Pair pair = blendshapecurve::EvaluateEntry(
      inputs, FrameListEntryIndex(frame, stack->Time(0), frames, stack->IsLooping()));
  value._values = {pair[0], pair[1]};
  return value;
}

// ---- BlendshapeTrackReader ----

std::vector<float> CAnimTrackBlendshape::GetKeyValues(unsigned key) const {
  const CKeyBlendshape* k = GetKeyBlendshape(key);
  return k ? k->_values : std::vector<float>();
}

std::vector<float> CAnimTrackBlendshape::GetInterpolValues(const CAnimStack* stack, int frame) {
  return GetInterpolValue(stack, frame)._values;
}

// ---- Clipboard, bake, mixer ----

void CAnimTrackBlendshape::CopyKeyInto(unsigned index, const CKeyBlendshape& key) {
  if (!GetKeyBlendshape(index)) return;
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(index);
  GetKeyBlendshape(index)->CopyFrom(key);
}

void CAnimTrackBlendshape::CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element,
                                                        bool& created) {
  // The created flag lets several calls share one element: the first allocates it and sets the
  // flag, later ones fill it. An element of another class is left alone.
  if (!created) {
    element = new ObjectKeyDataElementBlendshape;
    created = true;
  }
  if (auto* blendshape = dynamic_cast<ObjectKeyDataElementBlendshape*>(element))
    blendshape->key._values = GetInterpolValue(GetAnimStack(), frame)._values;
}

void CAnimTrackBlendshape::PasteObjectKeyDataElementBase(unsigned key,
                                                         const ObjectKeyDataElementBase* element, unsigned,
                                                         bool) {
  if (const auto* blendshape = dynamic_cast<const ObjectKeyDataElementBlendshape*>(element))
    CopyKeyInto(key, blendshape->key);
}

// Samples the curve before baking changes the keys, and stores each result under its frame number
// for Bake to look up. It must therefore run before Bake.
void CAnimTrackBlendshape::StoreInfoBeforeBake(CAnimStack* stack, BakeInfos*& infos, unsigned first,
                                               unsigned count, bool& created) {
  if (!created) {
    infos = new BakeInfosBlendshape;
    created = true;
  }
  auto* samples = dynamic_cast<BakeInfosBlendshape*>(infos);
  if (!samples || !stack) return;
  for (unsigned i = 0; i < count; ++i) {
    // The first frame arrives unsigned but may stand for a negative one: 0xFFFFFFFE becomes -2,
    // and with i at 3 the frame is 1. The sum is made in 64 bits so that it cannot overflow on the
    // way.
    const int frame = static_cast<int>(int64_t(static_cast<int>(first)) + i);
    samples->values[frame] = GetInterpolValue(stack, frame);
  }
}

void CAnimTrackBlendshape::Bake(const BakeInfos* infos, unsigned, unsigned count,
                                const std::vector<CAnimStackKey>& times) {
  const auto* samples = dynamic_cast<const BakeInfosBlendshape*>(infos);
  if (!samples) return;
  // Key i takes the sample stored for the frame in times[i]. A key whose frame was not sampled
  // keeps its value, and the shorter of count and times ends the loop.
  for (unsigned i = 0; i < count && i < times.size(); ++i) {
    const auto found = samples->values.find(times[i].Time);
    if (found != samples->values.end()) CopyKeyInto(i, found->second);
  }
}

void CAnimTrackBlendshape::PasteElement(unsigned key, const ObjectKeyDataElementBase* element,
                                        unsigned mask) {
  if (!GetKeyBlendshape(key)) return;
  const auto* blendshape = dynamic_cast<const ObjectKeyDataElementBlendshape*>(element);
  // A null element, or one of another class, pastes a default key's values into the masked
  // channels instead of leaving them alone.
  const CKeyBlendshape copied = blendshape ? blendshape->key : CKeyBlendshape();
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(key);
  CKeyBlendshape* target = GetKeyBlendshape(key);
  const CBlendshapeController* controller = GetController();
  for (unsigned index = 0; index < 2; ++index)
    if (mask & (CKeyBlendshape::HorizontalBit << index))
      target->SetValue(index, copied.GetValue(index), true, controller);
}

// One element is repeated on every selected key, several are dealt out in order, and none pastes
// default values. With 2 elements and keys 1, 3 and 4 selected in a mask of six, key 1 gets the
// first, key 3 the second, and the loop stops at key 4.
void CAnimTrackBlendshape::PasteKeyCurrentStack(const CClipboard::ObjectKeyData& data, CObject3D*,
                                                const std::vector<unsigned char>& keyMask) {
  const uint32_t elements = data.GetElementCount();
  const unsigned mask = data.channelMask & GetChannelMask();
  uint32_t e = 0;
  // The last mask entry is never pasted to, so a mask of 5 covers keys 0 to 3. Writing the test as
  // key + 1 also keeps an empty mask from wrapping below zero.
  for (size_t key = 0; key + 1 < keyMask.size(); ++key) {
    if (!keyMask[key]) continue;
    if (elements > 0 && e >= elements) break;
    if (mask == 0) continue;
    PasteElement(static_cast<unsigned>(key), elements ? data.GetElement(e) : nullptr, mask);
    if (elements > 1) ++e;
  }
}

void CAnimTrackBlendshape::PasteKeyDataAfter(CObject3D*, CAnimStack*, CObject3D*,
                                             std::vector<unsigned>& pastedKeys,
                                             const CClipboard::ObjectKeyData& data, unsigned, unsigned first,
                                             unsigned count) {
  // Elements are dealt out as in PasteKeyCurrentStack, but over a run of keys without a selection.
  // With 2 elements and a count of 3, only the first two keys are filled in and listed.
  const uint32_t elements = data.GetElementCount();
  const unsigned mask = data.channelMask & GetChannelMask();
  uint32_t e = 0;
  for (unsigned key = first; key < first + count; ++key) {
    if (elements > 0 && e >= elements) break;
    // The key is listed before anything is pasted, so pastedKeys also names keys whose values do
    // not change because no channel is shared.
    pastedKeys.push_back(key);
    if (mask != 0) {
      PasteElement(key, elements ? data.GetElement(e) : nullptr, mask);
    } else if (GetKeyBlendshape(key)) {
      // No channel is left to paste, yet the key is still marked as an element of the open edit,
      // without a value being written.
      KeyElementsAccessor accessor(this, __KeyList);
      accessor.MarkElement(key);
    }
    if (elements > 1) ++e;
  }
}

void CAnimTrackBlendshape::Mixer_CreateNodeMergeInfo(NodeMergeInfo*& info, unsigned channelMask) {
  // Each call allocates a new object and stores it in info whatever the pointer held before;
  // nothing in the track keeps hold of it.
  info = new NodeMergeInfoBlendshape(channelMask);
}
