#include "animation/AnimTrackMRS.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/Animation.h"
#include "animation/FrameList.h"
#include "animation/KeyIndexRules.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixFn.h"
#include "animation/MRSTrackReading.h"
#include "animation/StackKeyResolver.h"
#include "animation/TangentInfoListMRS.h"
#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/DataObjectMap.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/Snapshot.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"
#include "scene/Object3D.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <utility>

POM_DATA_OBJECT_CLASS(CAnimTrackMRS, CAnimTrackBase, "AnimTrack", 0, "");

namespace {

using KeyAccessor = CArrayAccessor<CSmartPointer<CKeyBase>>;
using KeyListAccessor = CArrayElementsAccessor<CSmartPointer<CKeyBase>>;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using TangentAccessor = CArrayAccessor<CSmartPointer<CTangentInfoListBase>>;
using TangentListAccessor = CArrayElementsAccessor<CSmartPointer<CTangentInfoListBase>>;

// Context-menu word that hides an entry, and the text of "Unify tangents".
constexpr unsigned HiddenMenuEntry = 0xFFFFFFFE;
constexpr unsigned UnifyTangentsText = 842;

CKeyMRS* NewKeyMRS() {
  return static_cast<CKeyMRS*>(CKeyMRS::SmartStructReg()->CreateValue());
}

CTangentInfoListBase* NewTangentInfoListMRS() {
  return static_cast<CTangentInfoListBase*>(CTangentInfoListMRS::SmartStructReg()->CreateValue());
}

bool IsStructKindOf(const CSmartStructRegBase* registration, const CSmartStructRegBase* base) {
  for (; registration; registration = registration->GetParent())
    if (registration == base) return true;
  return false;
}

// `key` as a move/rotate/scale key, null when it is none; `kind` is CKeyMRS::SmartStructReg(), which
// a walk over many keys fetches once.
CKeyMRS* AsKeyMRS(const CSmartPointer<CKeyBase>& key, const CSmartStructRegBase* kind) {
  CKeyBase* pointee = key.Get();
  return pointee && IsStructKindOf(pointee->SmartStructRegVirtual(), kind) ? static_cast<CKeyMRS*>(pointee)
                                                                          : nullptr;
}

CKeyMRS* AsKeyMRS(const CSmartPointer<CKeyBase>& key) {
  return AsKeyMRS(key, CKeyMRS::SmartStructReg());
}

// The low byte of every mode word of `list` takes type `type` in both fields; bit 8 is kept.
void SetDefaultModes(CTangentInfoListBase& list, uint32_t type) {
  for (CTangentInfo& info : list.TangentInfoChannels)
    info.TangentMode = (info.TangentMode & ~0xFFu) | ((type & 0xFu) * 0x11u);
}

// The time of key `index` of a walk over `times` (at least three entries): one loop length on (or
// back) past the ends of a looping layer, else clamped to the keys before the closing entry.
int64_t WalkKeyTime(const std::vector<int32_t>& times, bool loop, int index) {
  const int last = static_cast<int>(times.size()) - 1;
  if (loop) {
    if (index < 0)
      return int64_t(times[static_cast<size_t>(last + index)]) - times[static_cast<size_t>(last)] + times[0];
    if (index >= last)
      return int64_t(times[static_cast<size_t>(last)]) + times[static_cast<size_t>(index - last)] - times[0];
    return times[static_cast<size_t>(index)];
  }
  return times[static_cast<size_t>(std::min(std::max(index, 0), last - 1))];
}

}  // namespace

CAnimTrackMRS::CAnimTrackMRS() = default;
CAnimTrackMRS::~CAnimTrackMRS() = default;

CKeyMRS* CAnimTrackMRS::GetKeyMRS(uint32_t key) const {
  return key < GetKeyList().size() ? AsKeyMRS(GetKeyList()[key]) : nullptr;
}

CKeyMRS* CAnimTrackMRS::GetTInKey(uint32_t key) const {
  return key < GetTInList().size() ? AsKeyMRS(GetTInList()[key]) : nullptr;
}

CKeyMRS* CAnimTrackMRS::GetTOutKey(uint32_t key) const {
  return key < GetTOutList().size() ? AsKeyMRS(GetTOutList()[key]) : nullptr;
}

// ---- Lists ----

void CAnimTrackMRS::InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) {
  // Every entry written here is announced first: the undo step keeps only those.
  TangentListAccessor tangents(this, __TangentInfoArray);
  {
    KeyElementsAccessor keys(this, __KeyList);
    KeyListAccessor in(this, __TInList);
    KeyListAccessor out(this, __TOutList);
    // The classes are read once for the whole range: a new track makes a key, two tangents and a
    // tangent list per entry, and a class accessor costs about as much as the making of a key.
    const CSmartStructRegBase* keyClass = CKeyMRS::SmartStructReg();
    const CSmartStructRegBase* listClass = CTangentInfoListMRS::SmartStructReg();
    for (uint32_t i = first; i < first + count; ++i) {
      if (i >= keys.Array().size()) break;
      keys.MarkElement(i);
      in.MarkElement(i);
      out.MarkElement(i);
      tangents.MarkElement(i);
      CKeyMRS* key = nullptr;
      if (create) {
        key = static_cast<CKeyMRS*>(keyClass->CreateValue());
        keys.Array()[i].Reset(key);
        if (i < in.Array().size()) in.Array()[i].Reset(static_cast<CKeyMRS*>(keyClass->CreateValue()));
        if (i < out.Array().size()) out.Array()[i].Reset(static_cast<CKeyMRS*>(keyClass->CreateValue()));
        if (i < tangents.Array().size())
          tangents.Array()[i].Reset(static_cast<CTangentInfoListBase*>(listClass->CreateValue()));
      } else {
        CKeyBase* held = keys.Array()[i].Get();
        if (CAnimTrackMRS::IsKeyOfKind(held, keyClass)) key = static_cast<CKeyMRS*>(held);
      }
      if (key) key->SetTrackMRS(this);
    }
  }
  if (count == 0) return;
  const CObject3D* target = GetTarget();
  const uint32_t type = static_cast<uint32_t>(target ? target->GetDefaultTangentType() : 0);
  for (uint32_t i = first; i < first + count && i < tangents.Array().size(); ++i) {
    tangents.MarkElement(i);
    if (CTangentInfoListBase* list = tangents.Array()[i].Get()) SetDefaultModes(*list, type);
  }
}

void CAnimTrackMRS::OnFileLoaded() {
  CAnimTrackBase::OnFileLoaded();
  if (!GetTangentInfoArray().empty()) return;
  const CObject3D* target = GetTarget();
  const uint32_t type = static_cast<uint32_t>(target ? target->GetDefaultTangentType() : 0);
  const uint32_t count = GetKeyCount();
  {
    TangentAccessor tangents(this, __TangentInfoArray);
    tangents.Insert(0, count);
    for (CSmartPointer<CTangentInfoListBase>& list : tangents.Array()) {
      list.Reset(NewTangentInfoListMRS());
      SetDefaultModes(*list, type);
    }
  }
  for (const CMemberArrayStructAtom<CSmartPointer<CKeyBase>>* member : {&__TInList, &__TOutList}) {
    KeyAccessor accessor(this, *member);
    const uint32_t size = static_cast<uint32_t>(accessor.Array().size());
    if (size > count) {
      accessor.Remove(count, size - count);
    } else if (size < count) {
      accessor.Insert(size, count - size);
      for (uint32_t i = size; i < count; ++i) accessor.Array()[i].Reset(NewKeyMRS());
    }
  }
  UpdateMemberValue(__TInList);
  UpdateMemberValue(__TOutList);
}

bool CAnimTrackMRS::IsKeyOfKind(const CKeyBase* key, const CSmartStructRegBase* kind) {
  return key && IsStructKindOf(key->SmartStructRegVirtual(), kind);
}

void CAnimTrackMRS::CheckKeyKinds(const CSmartStructRegBase* kind) const {
  const auto checkKeys = [&](const KeyList& keys, const char* list) {
    for (size_t i = 0; i < keys.size(); ++i)
      if (!IsKeyOfKind(keys[i].Get(), kind))
        ThrowDamaged(QStringLiteral("holds a key of the wrong kind at entry %1 of its \"%2\".")
                         .arg(i)
                         .arg(QString::fromLatin1(list)));
  };
  checkKeys(GetKeyList(), "KeyList");
  checkKeys(GetTInList(), "TInList");
  checkKeys(GetTOutList(), "TOutList");
}

void CAnimTrackMRS::CheckLoadedEntries() const {
  CAnimTrackBase::CheckLoadedEntries();
  CheckKeyKinds(CKeyMRS::SmartStructReg());
  const TangentInfoList& lists = GetTangentInfoArray();
  for (size_t i = 0; i < lists.size(); ++i) {
    const CTangentInfoListBase* list = lists[i].Get();
    if (!IsStructKindOf(list->SmartStructRegVirtual(), CTangentInfoListMRS::SmartStructReg()))
      ThrowDamaged(QStringLiteral("holds a tangent list of the wrong kind at entry %1.").arg(i));
    if (list->GetChannelCount() < CTangentInfoListMRS::ChannelCount)
      ThrowDamaged(QStringLiteral("holds a tangent list of %1 channels at entry %2, fewer than %3.")
                       .arg(list->GetChannelCount())
                       .arg(i)
                       .arg(CTangentInfoListMRS::ChannelCount));
  }
}

// ---- Copies ----

void CAnimTrackMRS::OnAfterCopy(const CDataObject* source) {
  CAnimTrackBase::OnAfterCopy(source);
  KeyElementsAccessor keys(this, __KeyList);
  for (uint32_t i = 0; i < keys.Array().size(); ++i) {
    keys.MarkElement(i);
    if (CKeyMRS* key = AsKeyMRS(keys.Array()[i])) key->SetTrackMRS(this);
  }
}

void CAnimTrackMRS::ReplaceRefsVirtual(const CDataObjectMap& map) {
  CAnimTrackBase::ReplaceRefsVirtual(map);
  KeyElementsAccessor keys(this, __KeyList);
  for (uint32_t i = 0; i < keys.Array().size(); ++i) {
    CKeyMRS* key = AsKeyMRS(keys.Array()[i]);
    if (!key) continue;
    keys.MarkElement(i);
    key->SetTrackMRS(this);
    if (CDataObject* mapped = map.Find(key->GetSpace()))
      key->SetSpace(mapped->IsObject3D() ? static_cast<CObject3D*>(mapped) : nullptr);
  }
}

// ---- Channels ----

void CAnimTrackMRS::GetChannelIndicesFromChannelFlag(std::set<unsigned>& indices, bool,
                                                     unsigned flags) const {
  for (unsigned i = 0; i < TrackTypeIndexMRS::MRSTypesCount; ++i)
    if (flags & (1u << i)) indices.insert(i);
}

void CAnimTrackMRS::WriteKeyValue(unsigned key, const CMRSKey& value) {
  KeyElementsAccessor keys(this, __KeyList);
  if (key >= keys.Array().size()) return;
  keys.MarkElement(key);
  if (CKeyMRS* mrs = AsKeyMRS(keys.Array()[key])) mrs->SetMRS(value);
}

void CAnimTrackMRS::SetBindPose(unsigned key, unsigned channelMask) {
  const CKeyMRS* mrs = GetKeyMRS(key);
  if (!mrs) return;
  CMRSKey value = mrs->GetMRS();
  value.Copy(CMRSKey(), channelMask);
  WriteKeyValue(key, value);
}

void CAnimTrackMRS::SetValue(unsigned key, unsigned channelMask, float value) {
  const CKeyMRS* mrs = GetKeyMRS(key);
  if (!mrs) return;
  std::vector<float> values;
  mrs->GetMRS().ConvertToChannelValues(values);
  for (unsigned i = 0; i < TrackTypeIndexMRS::MRSTypesCount && i < values.size(); ++i)
    if (channelMask & (1u << i)) values[i] = value;
  WriteKeyValue(key, CMRSKey::BuildFromChannelValues(values));
}

void CAnimTrackMRS::ResetValue(unsigned key, unsigned channelMask) {
  const CKeyMRS* mrs = GetKeyMRS(key);
  if (!mrs) return;
  std::vector<float> values;
  std::vector<float> identity;
  mrs->GetMRS().ConvertToChannelValues(values);
  CMRSKey().ConvertToChannelValues(identity);
  for (unsigned i = 0; i < TrackTypeIndexMRS::MRSTypesCount && i < values.size() && i < identity.size(); ++i)
    if (channelMask & (1u << i)) values[i] = identity[i];
  WriteKeyValue(key, CMRSKey::BuildFromChannelValues(values));
  KeyElementsAccessor keys(this, __KeyList);
  keys.MarkElement(key);
  if (CKeyMRS* changed = GetKeyMRS(key)) changed->SetSpace(nullptr);
}

void CAnimTrackMRS::CleanCache() {
  _valueCache.reset();
  _uncachedFrames = 0;
  _uncachedData.reset();
  _uncachedOverride = false;
  _window.reset();
  _spaceCache.reset();
  // The runs' room is kept for the next ones: a layer-wide edit drops every track's runs, and a
  // frame copied into a key has every track make them again (a new allocation per track, with
  // fresh pages, cost more than the copy). A negative frame count marks them dropped.
  if (_spaceRuns) _spaceRuns->clear();
  _spaceRunFrames = -1;
  // The target hears of it once the caches are gone.
  CAnimTrackBase::CleanCache();
}

float CAnimTrackMRS::GetInterpolChannelValue(CAnimStack* stack, unsigned channel) {
  if (!stack || channel >= TrackTypeIndexMRS::MRSTypesCount) return 0.f;
  const CFileObject* document = GetFileRoot<CFileObject>();
  // Channel i is bit i of the track types: the masked conversion writes that one value, without
  // converting the other channels into a list of its own.
  float value = 0.f;
  float* out = &value;
  GetInterpolValue(stack, document ? document->GetCurrentFrame() : 0)
      ->ConvertToChannelValues(1u << channel, out);
  return value;
}

void CAnimTrackMRS::SetupAdditionalInfo(CDataObject* stack, CObject3D* target) {
  uint32_t mask = TrackTypeMRS::AllTracksMRS;
  if (target) target->UpdateAvailableTrackMask(mask);
  SetMemberValue(this, __ChannelMask, mask);
  ChangeTarget(target);
  SetParent(stack);
}

void CAnimTrackMRS::ConvertKeyToChannelValues(int key, std::vector<float>& values) const {
  const_cast<CAnimTrackMRS*>(this)->DoUpdateMemberValue(__KeyList);
  if (key < 0) return;
  if (const CKeyMRS* mrs = GetKeyMRS(static_cast<uint32_t>(key)))
    mrs->GetMRS().ConvertToChannelValues(values);
}

void CAnimTrackMRS::BuildKeyFromChannelValues(int key, const std::vector<float>& values) {
  if (key < 0) return;
  WriteKeyValue(static_cast<unsigned>(key), CMRSKey::BuildFromChannelValues(values));
}

void CAnimTrackMRS::ConvertTangentKeyToChannelValues(int key, bool in, std::vector<float>& values) const {
  // Only the update of "TInList" recomputes the tangents, both lists at once.
  CAnimTrackMRS* self = const_cast<CAnimTrackMRS*>(this);
  self->DoUpdateMemberValue(__TInList);
  if (!in) self->DoUpdateMemberValue(__TOutList);
  if (key < 0) return;
  const CKeyMRS* tangent =
      in ? GetTInKey(static_cast<uint32_t>(key)) : GetTOutKey(static_cast<uint32_t>(key));
  if (tangent) tangent->GetMRS().ConvertToChannelValues(values);
}

void CAnimTrackMRS::BuildTangentKeyFromChannelValues(int key, bool in, const std::vector<float>& values) {
  if (key < 0) return;
  KeyAccessor accessor(this, in ? __TInList : __TOutList);
  if (static_cast<size_t>(key) >= accessor.Array().size()) return;
  if (CKeyMRS* tangent = AsKeyMRS(accessor.Array()[static_cast<size_t>(key)]))
    tangent->SetMRS(CMRSKey::BuildFromChannelValues(values));
  // A tangent written by hand is recomputed with its key next time, unless its side is Custom.
  if (_tangentInputs && static_cast<size_t>(key) < _tangentInputs->changed.size())
    _tangentInputs->changed[static_cast<size_t>(key)] = 1;
}

unsigned CAnimTrackMRS::GetAllTracksMask() const {
  return TrackTypeMRS::AllTracksMRS;
}

void CAnimTrackMRS::RegisterKeyListDepInTrack(CDataObject* selection) {
  RegisterArrayDep(__KeyList, selection);
}

void CAnimTrackMRS::UnregisterKeyListDepInTrack(CDataObject* selection) {
  UnregisterArrayDep(__KeyList, selection);
}

unsigned CAnimTrackMRS::GetChannelGroupIndex(unsigned channel) const {
  return channel < TrackTypeIndexMRS::MRSTypesCount ? channel / 3 : channel - 6;
}

bool CAnimTrackMRS::IsLeftTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                                          const std::vector<uint8_t>& keyMask, bool curveMode, int key,
                                          int channel) const {
  if (key < 0) return false;
  const size_t k = static_cast<size_t>(key);
  if (!curveMode) return k < keyMask.size() && keyMask[k] != 0;
  if (k >= selection.size() || channel < 0) return false;
  const uint32_t bits = channel >= 3 && channel <= 5 ? TrackTypeMRS::RotateXYZ : 1u << channel;
  const std::array<uint32_t, 3>& words = selection[k];
  if ((words[1] & bits) && !(words[2] & bits)) return true;
  return (words[0] & bits) != 0;
}

bool CAnimTrackMRS::IsRightTangentSelected(const std::vector<std::array<uint32_t, 3>>& selection,
                                           const std::vector<uint8_t>& keyMask, bool curveMode, int key,
                                           int channel) const {
  if (key < 0) return false;
  const size_t k = static_cast<size_t>(key);
  if (!curveMode) return k < keyMask.size() && keyMask[k] != 0;
  if (k >= selection.size() || channel < 0) return false;
  const uint32_t bits = channel >= 3 && channel <= 5 ? TrackTypeMRS::RotateXYZ : 1u << channel;
  const std::array<uint32_t, 3>& words = selection[k];
  if ((words[1] & bits) && !(words[0] & bits)) return true;
  return (words[2] & bits) != 0;
}

void CAnimTrackMRS::ModifyCurveboardDisplayContextMenu(unsigned* entries, unsigned channel, int key) const {
  if (channel >= 3 && channel <= 5) {
    entries[0] = HiddenMenuEntry;
    entries[1] = HiddenMenuEntry;
  } else if (!IsTangentUnified(key, channel)) {
    entries[0] = UnifyTangentsText;
  }
  entries[7] = HiddenMenuEntry;
}

void CAnimTrackMRS::ComputeCurveValuesAndKeyTangents(CAnimStack* stack, unsigned channelMask,
                                                     std::vector<float>& curve,
                                                     std::vector<float>& inTangents,
                                                     std::vector<float>& outTangents) {
  const unsigned mrsMask = channelMask & TrackTypeMRS::AllTracksMRS;
  const size_t nc = static_cast<size_t>(std::bitset<32>(mrsMask).count());
  curve.clear();
  inTangents.clear();
  outTangents.clear();
  if (!stack || nc == 0) return;
  const FrameList<CMRSKey>* cache = GetCache(stack);
  const size_t frames = cache ? cache->values.size() : 0;
  curve.assign(nc * frames, 0.f);
  for (size_t i = 0; i < frames; ++i) {
    float* p = curve.data() + i * nc;
    cache->values[i].ConvertToChannelValues(mrsMask, p);
  }
  const size_t keys = static_cast<size_t>(std::max(0, stack->GetNbKeysConsideringLoop()));
  inTangents.assign(nc * keys, 0.f);
  outTangents.assign(nc * keys, 0.f);
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  for (size_t i = 0; i < keys; ++i) {
    for (bool incoming : {true, false}) {
      const CKeyMRS* tangent =
          incoming ? GetTInKey(static_cast<uint32_t>(i)) : GetTOutKey(static_cast<uint32_t>(i));
      if (!tangent) continue;
      float* p = (incoming ? inTangents : outTangents).data() + i * nc;
      tangent->GetMRS().ConvertToChannelValues(mrsMask, p);
    }
  }
}

bool CAnimTrackMRS::SelfHandlesRecomputeAnimation() const {
  return false;
}

// ---- Spaces ----

CObject3D* CAnimTrackMRS::GetTargetParent3D() const {
  const CObject3D* target = GetTarget();
  CDataObject* parent = target ? target->GetParent() : nullptr;
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

CObject3D* CAnimTrackMRS::GetSpaceFromIndex(uint32_t key) const {
  const CKeyMRS* mrs = GetKeyMRS(key);
  if (CObject3D* space = mrs ? mrs->GetSpace() : nullptr) return space;
  return GetTargetParent3D();
}

void CAnimTrackMRS::GetSpaceByKeyIndexArray(std::vector<CObject3D*>& out) const {
  const uint32_t count = GetKeyCount();
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const CKeyMRS* mrs = GetKeyMRS(i);
    out.push_back(mrs ? mrs->GetSpace() : nullptr);
  }
}

std::vector<CObject3D*> CAnimTrackMRS::SpaceFrames(int frames, const std::vector<int32_t>& times, bool loop,
                                                   const std::vector<CObject3D*>& keySpaces) {
  std::vector<CObject3D*> list(frames > 0 ? static_cast<size_t>(frames) : 0, nullptr);
  const size_t n = times.size();
  const auto spaceOf = [&](int index) -> CObject3D* {
    const uint32_t key = ConvertPotentialOutsideToInsideArrayKeyIndex(index, n, loop);
    return key < keySpaces.size() ? keySpaces[key] : nullptr;
  };
  if (n < 2 || list.empty()) return list;
  if (n == 2) {
    list[0] = spaceOf(0);
    return list;
  }
  const auto timeOf = [&](int index) { return WalkKeyTime(times, loop, index); };
  const int64_t t0 = times[0];
  int64_t next = times[1];
  CObject3D* current = spaceOf(0);
  CObject3D* following = spaceOf(1);
  int k = 0;
  for (int i = 0; i < frames; ++i) {
    const int64_t frame = t0 + i;
    if (frame == next) {
      const int64_t time2 = timeOf(k + 2);
      CObject3D* following2 = spaceOf(k + 2);
      if (time2 > t0 + frames) {
        // The last key inside the range: every later frame keeps its space.
        for (int64_t j = next - t0; j < frames; ++j) list[static_cast<size_t>(j)] = following;
        return list;
      }
      ++k;
      current = following;
      next = time2;
      following = following2;
    }
    list[static_cast<size_t>(i)] = current;
  }
  return list;
}

std::vector<CAnimTrackMRS::KeyRun> CAnimTrackMRS::KeyRuns(int frames, const std::vector<int32_t>& times,
                                                          bool loop) {
  // SpaceFrames' walk, taken from one key's frame to the next instead of frame by frame: the same
  // keys are met in the same order, and each key met starts a run.
  std::vector<KeyRun> runs;
  const size_t n = times.size();
  const auto keyOf = [&](int index) -> int64_t {
    return ConvertPotentialOutsideToInsideArrayKeyIndex(index, n, loop);
  };
  if (n < 2 || frames <= 0) return runs;
  if (n == 2) {
    runs.push_back({0, keyOf(0)});
    runs.push_back({1, -1});
    return runs;
  }
  const auto timeOf = [&](int index) { return WalkKeyTime(times, loop, index); };
  const int64_t t0 = times[0];
  const int64_t end = t0 + frames;
  int64_t next = times[1];
  int64_t following = keyOf(1);
  int k = 0;
  int64_t position = t0;  // the first frame the walk has not reached
  runs.push_back({0, keyOf(0)});
  // A key time the walk has passed, or beyond the frames, is never met: the space holds to the end.
  while (next >= position && next < end) {
    const int64_t time2 = timeOf(k + 2);
    const int64_t following2 = keyOf(k + 2);
    runs.push_back({next - t0, following});
    if (time2 > end) break;
    ++k;
    position = next + 1;
    next = time2;
    following = following2;
  }
  return runs;
}

std::vector<CAnimTrackMRS::SpaceRun> CAnimTrackMRS::SpaceRuns(int frames, const std::vector<int32_t>& times,
                                                              bool loop,
                                                              const std::vector<CObject3D*>& keySpaces) {
  std::vector<SpaceRun> runs;
  for (const KeyRun& run : KeyRuns(frames, times, loop))
    runs.push_back({run.first, run.key >= 0 && static_cast<size_t>(run.key) < keySpaces.size()
                                   ? keySpaces[static_cast<size_t>(run.key)]
                                   : nullptr});
  return runs;
}

CObject3D* CAnimTrackMRS::SpaceOfRuns(const std::vector<SpaceRun>& runs, int64_t entry) {
  // The last run starting at or before the entry (a later run at the same start replaces it).
  auto after = std::upper_bound(runs.begin(), runs.end(), entry,
                                [](int64_t at, const SpaceRun& run) { return at < run.first; });
  return after == runs.begin() ? nullptr : std::prev(after)->space;
}

namespace {

void ReadSpaceFrameInputs(const CAnimTrackMRS& track, const std::vector<CAnimStackKey>& times,
                          std::vector<int32_t>& frameTimes, std::vector<CObject3D*>& keySpaces) {
  frameTimes.resize(times.size());
  for (size_t i = 0; i < times.size(); ++i) frameTimes[i] = times[i].Time;
  for (uint32_t i = 0; i < track.GetKeyCount(); ++i) {
    const CKeyMRS* mrs = track.GetKeyMRS(i);
    keySpaces.push_back(mrs ? mrs->GetSpace() : nullptr);
  }
}

}  // namespace

std::vector<CObject3D*> CAnimTrackMRS::BuildFrameListSpace(int frames,
                                                           const std::vector<CAnimStackKey>& times,
                                                           bool loop) const {
  std::vector<int32_t> frameTimes;
  std::vector<CObject3D*> keySpaces;
  ReadSpaceFrameInputs(*this, times, frameTimes, keySpaces);
  return SpaceFrames(frames, frameTimes, loop, keySpaces);
}

// ---- Stored tangents ----

void CAnimTrackMRS::UpdateMemberValue(const CMemberAtomBase& member) {
  CAnimTrackBase::UpdateMemberValue(member);
  if (&member == &__KeyList) {
    if (CObject3D* target = GetTarget()) UpdateMRSKeyValue(target);
  } else if (&member == &__TInList) {
    RecomputeTangents();
  }
}

void CAnimTrackMRS::UpdateMRSKeyValue(CObject3D* target) {
  target->UpdateMRSKeyValue(this);
}

CMRSKey CAnimTrackMRS::ResolveStackMRS(const CMRSKey& wanted, const Transform& /*gtt*/, int frame) {
  return CStackKeyResolver(this).Resolve(wanted, frame);
}

namespace {

// The open undo step's record of single elements of the stale list `member` of `track`, to which
// its recomputed entries are reported: the accessors record nothing for a stale member, and the step
// kept no value of it at the invalidation when it was already recording its elements (after keys
// were inserted, removed or reordered in the step). Null where the step records the member whole,
// or where nothing is recorded (no document, an object added in the step, undo suspended, the
// member current: its accessor records it then).
CArrayElementsRecord* StaleElementsRecord(CAnimTrackMRS& track, const CMemberAtomBase& member) {
  if (!track.IsMemberInvalid(member) || !track.IsInDocument() || track.IsDocumentLoading() ||
      track.IsDocumentUndoSuspended() ||
      (track.GetObjectFlags() &
       (CDataObject::ObjectFlagAddedInOpenStep | CDataObject::ObjectFlagBeingDestroyed)))
    return nullptr;
  return CUndoRedoManager::Get()->OnObjectElementsChange(&track, member,
                                                         CArrayElementOpsT<CSmartPointer<CKeyBase>>::Get());
}

// Writes `value` into tangent key `k` of `list` when its bits differ, `changing(k)` announcing the
// write first; true when it wrote. Only a key's value is written, and its bits are what the key's
// serialized form holds of it.
template <class Changing>
inline bool WriteTangent(const std::vector<CSmartPointer<CKeyBase>>& list, const CSmartStructRegBase* kind,
                         uint32_t k, const CMRSKey& value, const Changing& changing) {
  if (k >= list.size()) return false;
  CKeyMRS* tangent = AsKeyMRS(list[k], kind);
  if (!tangent || MRSSameBits(tangent->GetMRS(), value)) return false;
  changing(k);
  tangent->SetMRS(value);
  return true;
}

// Calls write(i) for each i below `count`, fetching ahead the incoming and outgoing tangent keys
// keys[i + 8]: they lie apart in pooled storage, and the key list of a track has each key's two
// tangent keys beside each other, so that writing both of a key in turn walks the storage forward.
template <class Write>
void WriteTangentPairs(const std::vector<CSmartPointer<CKeyBase>>& inList,
                       const std::vector<CSmartPointer<CKeyBase>>& outList, const std::vector<uint32_t>& keys,
                       size_t count, const Write& write) {
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      const uint32_t ahead = keys[i + kAhead];
      // Each key's kind at its start, its value across its first two lines.
      for (const std::vector<CSmartPointer<CKeyBase>>* list : {&inList, &outList})
        if (ahead < list->size()) {
          const char* key = reinterpret_cast<const char*>((*list)[ahead].Get());
          __builtin_prefetch(key);
          __builtin_prefetch(key + 64);
        }
    }
    write(i);
  }
}

// Writes valuesIn[i] and valuesOut[i] into the incoming and outgoing tangent keys keys[i] of the
// accessors' lists; only the entries whose bits change are announced to the undo step (and to
// `staleIn` or `staleOut`, the records of stale lists) and written, so that a stored tangent holds
// the bits its computation gives (a value of other bits is announced as a change, which spares the
// step's closing a comparison of the key with its former value).
void WriteTangents(KeyListAccessor& in, KeyListAccessor& out, CArrayElementsRecord* staleIn,
                   CArrayElementsRecord* staleOut, const std::vector<uint32_t>& keys,
                   const std::vector<CMRSKey>& valuesIn, const std::vector<CMRSKey>& valuesOut) {
  std::vector<CSmartPointer<CKeyBase>>& inList = in.Array();
  std::vector<CSmartPointer<CKeyBase>>& outList = out.Array();
  const CSmartStructRegBase* kind = CKeyMRS::SmartStructReg();
  const size_t count = std::min({keys.size(), valuesIn.size(), valuesOut.size()});
  WriteTangentPairs(inList, outList, keys, count, [&](size_t i) {
    WriteTangent(inList, kind, keys[i], valuesIn[i], [&](uint32_t k) {
      if (staleIn) staleIn->OnWriteChanging(&inList, k);
      in.MarkElementChanging(k);
    });
    WriteTangent(outList, kind, keys[i], valuesOut[i], [&](uint32_t k) {
      if (staleOut) staleOut->OnWriteChanging(&outList, k);
      out.MarkElementChanging(k);
    });
  });
}

// WriteTangents without accessors, for a document whose undo is suspended: nothing records the
// writes. Answers whether an incoming and whether an outgoing tangent changed.
std::pair<bool, bool> WriteTangentsInPlace(const std::vector<CSmartPointer<CKeyBase>>& inList,
                                           const std::vector<CSmartPointer<CKeyBase>>& outList,
                                           const std::vector<uint32_t>& keys,
                                           const std::vector<CMRSKey>& valuesIn,
                                           const std::vector<CMRSKey>& valuesOut) {
  std::pair<bool, bool> changed(false, false);
  const CSmartStructRegBase* kind = CKeyMRS::SmartStructReg();
  const size_t count = std::min({keys.size(), valuesIn.size(), valuesOut.size()});
  WriteTangentPairs(inList, outList, keys, count, [&](size_t i) {
    changed.first |= WriteTangent(inList, kind, keys[i], valuesIn[i], [](uint32_t) {});
    changed.second |= WriteTangent(outList, kind, keys[i], valuesOut[i], [](uint32_t) {});
  });
  return changed;
}

}  // namespace

namespace {

// Whether the changes of `track`'s members are recorded by undo steps: in a document that is not
// loading and whose undo is not suspended, the track not added in the open step (an object added in
// the step is not recorded member by member) nor being destroyed.
bool ChangesRecorded(const CAnimTrackMRS& track) {
  return track.IsInDocument() && !track.IsDocumentLoading() && !track.IsDocumentUndoSuspended() &&
         !(track.GetObjectFlags() &
           (CDataObject::ObjectFlagAddedInOpenStep | CDataObject::ObjectFlagBeingDestroyed));
}

// Whether writes of `track`'s lists that no undo step records are reported to the track all the
// same: with the document's undo suspended (the track in the document, which is not loading, not
// added in the open step nor being destroyed) an accessor compares the member when it closes and
// reports a change through OnMemberChanged, which asks the inputs for a rescan; an undo or redo
// reports what it restored through OnUndoMemberChange, which drops them. Elsewhere writes go
// unreported.
bool UnrecordedWritesReported(const CAnimTrackMRS& track) {
  return track.IsInDocument() && !track.IsDocumentLoading() && track.IsDocumentUndoSuspended() &&
         !(track.GetObjectFlags() &
           (CDataObject::ObjectFlagAddedInOpenStep | CDataObject::ObjectFlagBeingDestroyed));
}

CSnapshot* OpenStepOf(const CAnimTrackMRS& track) {
  const CUndoRedoStack* history = CUndoRedoManager::Get()->GetStack(track.GetFileRootObject());
  return history ? history->GetOpenSnapshot() : nullptr;
}

// Flags in `inputs` the entries of list `member` of `track` that `step` inserted or wrote; false
// when the step cannot tell which (the list recorded whole) or the list and the inputs differ in
// length.
bool FlagStepChanges(const CSnapshot& step, const CAnimTrackMRS& track, const CMemberAtomBase& member,
                     size_t size, MRSTangentInputs& inputs) {
  if (step.RecordsMemberWhole(&track, member)) return false;
  const CArrayElementsRecord* record = step.FindElementRecord(&track, member);
  if (!record) return true;
  return size == inputs.changed.size() && record->MarkChangedElements(inputs.changed);
}

}  // namespace

void CAnimTrackMRS::FlagEntriesChangedInStep(bool keys, bool modes) {
  if (!_tangentInputs || _tangentInputs->rescan) return;
  if (!ChangesRecorded(*this)) {
    // Where unrecorded writes are reported, the inputs already know of them (a layer's times, read
    // whole each time, excepted): a recomputation after undo or redo then reads only the times.
    if (!UnrecordedWritesReported(*this)) _tangentInputs->rescan = true;
    return;
  }
  const CSnapshot* step = OpenStepOf(*this);
  if (!step) return;
  if ((keys && !FlagStepChanges(*step, *this, __KeyList, GetKeyList().size(), *_tangentInputs)) ||
      (modes &&
       !FlagStepChanges(*step, *this, __TangentInfoArray, GetTangentInfoArray().size(), *_tangentInputs)))
    _tangentInputs->rescan = true;
}

void CAnimTrackMRS::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CAnimTrackBase::OnMemberChanged(name, oldValue);
  if (!_tangentInputs) return;
  const bool keys = name == __KeyList;
  const bool modes = name == __TangentInfoArray;
  if (name.IsNull()) {
    _tangentInputs->rescan = true;
  } else if (keys || modes) {
    // Only the closing step reports from its own records; anything else changed the list behind
    // them.
    const CSnapshot* step = ChangesRecorded(*this) ? OpenStepOf(*this) : nullptr;
    if (step && step->IsNotifying())
      FlagEntriesChangedInStep(keys, modes);
    else
      _tangentInputs->rescan = true;
  }
}

void CAnimTrackMRS::OnParentChanged(CDataObject* oldParent) {
  CAnimTrackBase::OnParentChanged(oldParent);
  if (_tangentInputs) _tangentInputs->rescan = true;
}

void CAnimTrackMRS::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  // A key's space that goes clears the key's reference without a write of the key list.
  if (_tangentInputs) _tangentInputs->rescan = true;
  CAnimTrackBase::OnRefDeleted(reference, target);
}

namespace {

// Whether the tangents that a recomputation of `track` writes can be left out of the open step's
// record of its stale tangent lists, the step recomputing them after undo and redo instead
// (CSnapshot::AddRecomputedMember): the step changed none of the track's entries (no key, space or
// tangent mode flagged in `inputs`, only times that every track reads from its layer), and no
// entry has a Custom side (a stored value, not a computed one), an automatic IK side or a space
// (both answered by other objects, whose state the recomputation after undo may read in another
// order). The stored tangents then hold the bits that the computation gives for the inputs on
// either side of the step.
bool TangentsFollowFromTheLayer(const MRSTangentInputs* inputs, const CAnimStack& stack) {
  if (!inputs || inputs->rescan || inputs->customWords != 0 || inputs->autoIKWords != 0 ||
      inputs->spacedEntries != 0 || inputs->loop != stack.IsLooping())
    return false;
  const size_t n = stack.GetTimeArraySize();
  if (inputs->changed.size() != n || inputs->times.size() != n) return false;
  return std::all_of(inputs->changed.begin(), inputs->changed.end(), [](uint8_t flag) { return flag == 0; });
}

// Appends the closing entry of `stack` to `keys`, with key 0's tangents, recomputed or as stored
// in `track`.
void AppendClosingEntry(const CAnimTrackMRS& track, const CAnimStack& stack, std::vector<uint32_t>& keys,
                        std::vector<CMRSKey>& tangentsIn, std::vector<CMRSKey>& tangentsOut) {
  const uint32_t closing = stack.GetTimeArraySize() - 1;
  if (closing == 0) return;
  const bool first = !keys.empty() && keys[0] == 0;
  const CKeyMRS* in0 = track.GetTInKey(0);
  const CKeyMRS* out0 = track.GetTOutKey(0);
  tangentsIn.push_back(first ? tangentsIn[0] : in0 ? in0->GetMRS() : CMRSKey());
  tangentsOut.push_back(first ? tangentsOut[0] : out0 ? out0->GetMRS() : CMRSKey());
  keys.push_back(closing);
}

}  // namespace

void CAnimTrackMRS::RecomputeTangents() {
  const CAnimStack* stack = GetAnimStack();
  if (!stack || stack->GetTimeArraySize() == 0) {
    _tangentInputs.reset();
    return;
  }
  // Writes of the open step since the report of its changes (a controller's update writing keys
  // while the step closes) are in its records too.
  FlagEntriesChangedInStep(true, true);
  std::vector<uint32_t> keys;
  std::vector<CMRSKey> tangentsIn, tangentsOut;
  // With the document's undo suspended (the step recomputing this track after undo or redo among
  // others) nothing records the writes: the tangents are written in place and reported.
  if (IsInDocument() && IsDocumentUndoSuspended() && !IsDocumentLoading()) {
    RecomputeMRSTrackTangents(*this, *stack, _tangentInputs, keys, tangentsIn, tangentsOut);
    AppendClosingEntry(*this, *stack, keys, tangentsIn, tangentsOut);
    const std::pair<bool, bool> changed =
        WriteTangentsInPlace(GetTInList(), GetTOutList(), keys, tangentsIn, tangentsOut);
    if (changed.first) MemberChange(__TInList, nullptr);
    if (changed.second) MemberChange(__TOutList, nullptr);
    return;
  }
  // Both lists stay under their accessors for the whole computation.
  KeyListAccessor in(this, __TInList);
  KeyListAccessor out(this, __TOutList);
  CArrayElementsRecord* staleIn = StaleElementsRecord(*this, __TInList);
  CArrayElementsRecord* staleOut = StaleElementsRecord(*this, __TOutList);
  if (staleIn && staleOut && TangentsFollowFromTheLayer(_tangentInputs.get(), *stack))
    if (CSnapshot* step = OpenStepOf(*this)) {
      // The step keeps the layer's times; the tangents written here follow from them again.
      step->AddRecomputedMember(this, __TInList);
      staleIn = staleOut = nullptr;
    }
  RecomputeMRSTrackTangents(*this, *stack, _tangentInputs, keys, tangentsIn, tangentsOut);
  AppendClosingEntry(*this, *stack, keys, tangentsIn, tangentsOut);
  WriteTangents(in, out, staleIn, staleOut, keys, tangentsIn, tangentsOut);
}

void CAnimTrackMRS::OnAdd(const CAtom& name, uint32_t index, uint32_t count) {
  CAnimTrackBase::OnAdd(name, index, count);
  if (name == __KeyList && _tangentInputs) _tangentInputs->Insert(index, count);
}

void CAnimTrackMRS::OnRemove(const CAtom& name, uint32_t index, uint32_t count) {
  CAnimTrackBase::OnRemove(name, index, count);
  if (name == __KeyList && _tangentInputs) _tangentInputs->Remove(index, count);
}

void CAnimTrackMRS::OnReorder(const CAtom& name, const std::vector<uint32_t>& order) {
  CAnimTrackBase::OnReorder(name, order);
  if (name == __KeyList) _tangentInputs.reset();
}

void CAnimTrackMRS::OnReorderRCP(const CAtom& name, const std::vector<uint32_t>& sources) {
  CAnimTrackBase::OnReorderRCP(name, sources);
  if (name == __KeyList) _tangentInputs.reset();
}

void CAnimTrackMRS::OnUndoMemberChange(const CAtom& name, CChunk* oldValue) {
  CAnimTrackBase::OnUndoMemberChange(name, oldValue);
  // Undo restores keys and stored tangents together, bypassing the notices above.
  if (name == __KeyList || name == __TInList || name == __TOutList || name == __TangentInfoArray)
    _tangentInputs.reset();
}

// ---- Per-frame values ----

namespace {

// The frame count of the track's layer as the per-frame lists take it: a count beyond the int range
// gives no frame.
int FrameCountOf(const CAnimTrackBase& track, const CAnimStack& stack) {
  const uint32_t frames = track.GetNbFrames(&stack);
  return frames <= static_cast<uint32_t>(INT32_MAX) ? static_cast<int>(frames) : 0;
}

}  // namespace

std::unique_ptr<FrameList<CMRSKey>> CAnimTrackMRS::BuildFrameList(const CAnimStack& stack) const {
  return BuildMRSTrackFrameList(*this, stack, FrameCountOf(*this, stack));
}

bool CAnimTrackMRS::TargetOverridesAnInterval(const CAnimStack& stack) const {
  // Only a constrained object passes the question on (to its constraint).
  CObject3D* target = GetTarget();
  if (!target || !target->GetConstraint()) return false;
  const uint32_t n = stack.GetTimeArraySize();
  for (uint32_t k = 0; k + 1 < n; ++k)
    if (target->OverrideInterpolate(const_cast<CAnimTrackMRS*>(this), static_cast<int>(k))) return true;
  return false;
}

const FrameList<CMRSKey>* CAnimTrackMRS::GetCache(const CAnimStack* stack) {
  if (_valueCache) return _valueCache.get();
  if (!stack) return nullptr;
  if (_uncachedData) {
    // The inputs a read of one frame kept (GetInterpolValue): the list is built from them, as it
    // would have been at that read.
    _valueCache = BuildMRSTrackFrameWindow(*this, *stack, *_uncachedData, _uncachedFrames, 0, _uncachedFrames);
    _uncachedData.reset();
    return _valueCache.get();
  }
  const int frames = FrameCountOf(*this, *stack);
  CObject3D* target = GetTarget();
  if (frames > MaxCachedFrames) {
    // Only the keys and their tangents are kept; GetInterpolValue computes windows of frames.
    _valueCache = std::make_unique<FrameList<CMRSKey>>(0);
    _uncachedFrames = frames;
    _uncachedData = std::make_unique<MRSTrackData>(ReadMRSTrackDataWithTangents(*this, *stack));
    _uncachedOverride = TargetOverridesAnInterval(*stack);
  } else {
    // Every frame is interpolated from the keys; then the target's constraint overwrites the
    // frames it takes over (those of the intervals its OverrideInterpolate claims). The list is
    // kept first, so that a read of this track while the constraint works finds the interpolated
    // values instead of building the list again.
    _valueCache = BuildMRSTrackFrameList(*this, *stack, frames);
    if (target) target->ComputeOverride(this, _valueCache->values);
  }
  if (target) target->ForceConstraintCacheComputation(this);
  const CKeyMRS* first = GetKeyMRS(0);
  _valueWithoutFrame = first ? first->GetMRS() : CMRSKey();
  return _valueCache.get();
}

const CMRSKey* CAnimTrackMRS::GetInterpolValue(const CAnimStack* stack, int frame) {
  static const CMRSKey identity;
  if (!stack) return &identity;
  // Before the list is built, for a layer of 1 to MaxCachedFrames frames whose target has no
  // constraint and whose keys name no space (no frame is overwritten, no key re-expressed through
  // another object): the first read keeps the keys and tangents, as _uncachedData, and computes its
  // own frame alone (a controller's update reads one frame of a track it has just written, and the
  // list is dropped again when its step closes); a read of another frame builds the list from those
  // same inputs (GetCache). Every value is the one the list built at the first read would hold.
  if (!_valueCache) {
    if (!_uncachedData) {
      const int frames = FrameCountOf(*this, *stack);
      CObject3D* target = GetTarget();
      bool alone = stack->GetTimeArraySize() > 0 && frames > 0 && frames <= MaxCachedFrames &&
                   !(target && target->GetConstraint());
      for (uint32_t k = 0; alone && k < GetKeyCount(); ++k)
        if (const CKeyMRS* key = GetKeyMRS(k); key && key->GetSpace()) alone = false;
      if (alone) {
        _uncachedData = std::make_unique<MRSTrackData>(ReadMRSTrackDataWithTangents(*this, *stack));
        _uncachedFrames = frames;
        _window.reset();
        const CKeyMRS* first = GetKeyMRS(0);
        _valueWithoutFrame = first ? first->GetMRS() : CMRSKey();
        for (CObject3D* space : _uncachedData->spaces) alone = alone && !space;
      }
      if (!alone) GetCache(stack);
    }
    if (!_valueCache && stack->GetTimeArraySize() == 0) return &_valueWithoutFrame;
    if (!_valueCache) {
      const int64_t entry = FrameListEntryIndex(frame, stack->Time(0), static_cast<size_t>(_uncachedFrames),
                                                stack->IsLooping());
      if (!_window) {
        // No key names a space: the walk re-expresses no key and needs no hooks into the target.
        _window = BuildMRSFrameWindow(_uncachedFrames, *_uncachedData, nullptr, entry, 1);
        _windowFirst = entry;
      }
      if (entry == _windowFirst) return &_window->values[0];
      // Another frame: the whole list, from the same inputs. The value handed out for the first
      // frame stays allocated until CleanCache.
    }
  }
  const FrameList<CMRSKey>* cache = GetCache(stack);
  if (stack->GetTimeArraySize() == 0) return &_valueWithoutFrame;
  if (!cache->values.empty()) {
    const int64_t entry =
        FrameListEntryIndex(frame, stack->Time(0), cache->values.size(), stack->IsLooping());
    return &cache->values[static_cast<size_t>(entry)];
  }
  if (!_uncachedData) return &_valueWithoutFrame;
  const int64_t entry =
      FrameListEntryIndex(frame, stack->Time(0), static_cast<size_t>(_uncachedFrames), stack->IsLooping());
  if (!_window || entry < _windowFirst ||
      entry >= _windowFirst + static_cast<int64_t>(_window->values.size())) {
    _windowFirst = entry - entry % WindowFrames;
    const int count = static_cast<int>(std::min<int64_t>(WindowFrames, _uncachedFrames - _windowFirst));
    _window = BuildMRSTrackFrameWindow(*this, *stack, *_uncachedData, _uncachedFrames, _windowFirst, count);
    CObject3D* target = _uncachedOverride ? GetTarget() : nullptr;
    if (target) {
      // The constraint answers for the whole list: the window is placed in a list of every frame,
      // which the constraint overwrites as it would the full cache, and taken back.
      std::vector<CMRSKey>& values = _window->values;
      std::vector<CMRSKey> all(static_cast<size_t>(_uncachedFrames));
      const auto at = all.begin() + _windowFirst;
      std::copy(values.begin(), values.end(), at);
      target->ComputeOverride(this, all);
      std::copy(at, at + static_cast<int64_t>(values.size()), values.begin());
    }
  }
  return &_window->values[static_cast<size_t>(entry - _windowFirst)];
}

const std::vector<CObject3D*>* CAnimTrackMRS::GetCacheSpace(const CAnimStack* stack) {
  if (_spaceCache) return _spaceCache.get();
  if (!stack) return nullptr;
  const int frames = FrameCountOf(*this, *stack);
  _spaceCache = std::make_unique<std::vector<CObject3D*>>(
      frames > MaxCachedFrames ? std::vector<CObject3D*>()
                               : BuildFrameListSpace(frames, stack->GetTimeArray(), stack->IsLooping()));
  return _spaceCache.get();
}

CObject3D* CAnimTrackMRS::GetSpaceFromFrame(int frame) {
  CObject3D* parent = GetTargetParent3D();
  const CAnimStack* stack = GetAnimStack();
  // The spaces by runs of frames: built from the keys alone (per-frame spaces cost the layer's
  // length for every track, and a command changing keys drops them again). The frame count is
  // kept with them, as the per-frame list kept it in its length.
  if (!stack || stack->GetTimeArraySize() == 0) return parent;
  if (!_spaceRuns || _spaceRunFrames < 0) {
    _spaceRunFrames = FrameCountOf(*this, *stack);
    // The runs follow the layer's times alone, the same for each of its tracks: the last ones made
    // are kept for the next track that asks with the same times (a layer-wide edit drops every
    // track's runs, and each track asks for one frame again).
    struct LastRuns {
      std::vector<int32_t> times;
      bool loop = false;
      int frames = 0;
      std::vector<KeyRun> runs;
    };
    thread_local LastRuns last;
    const std::vector<CAnimStackKey>& times = stack->GetTimeArray();
    const bool loop = stack->IsLooping();
    bool same = last.times.size() == times.size() && last.loop == loop && last.frames == _spaceRunFrames;
    for (size_t i = 0; i < times.size() && same; ++i) same = last.times[i] == times[i].Time;
    if (!same) {
      last.times.resize(times.size());
      for (size_t i = 0; i < times.size(); ++i) last.times[i] = times[i].Time;
      last.loop = loop;
      last.frames = _spaceRunFrames;
      last.runs = KeyRuns(_spaceRunFrames, last.times, loop);
    }
    if (_spaceRuns)
      _spaceRuns->assign(last.runs.begin(), last.runs.end());
    else
      _spaceRuns = std::make_unique<std::vector<KeyRun>>(last.runs);
  }
  if (_spaceRunFrames <= 0) return parent;
  const int64_t entry =
      FrameListEntryIndex(frame, stack->Time(0), static_cast<size_t>(_spaceRunFrames), stack->IsLooping());
  // The last run starting at or before the entry (a later run at the same start replaces it).
  const std::vector<KeyRun>& runs = *_spaceRuns;
  const auto after = std::upper_bound(runs.begin(), runs.end(), entry,
                                      [](int64_t at, const KeyRun& run) { return at < run.first; });
  CObject3D* space = nullptr;
  if (after != runs.begin() && std::prev(after)->key >= 0 && std::prev(after)->key < int64_t(GetKeyCount()))
    if (const CKeyMRS* key = GetKeyMRS(static_cast<uint32_t>(std::prev(after)->key))) space = key->GetSpace();
  return space ? space : parent;
}
