/*
 * Adds a field of view to a move/rotate/scale animation track; it lives in the keys, in both
 * tangent lists and in a per-frame cache. Most overrides let CAnimTrackMRS do its part and add the
 * FOV as channel 15 or tangent entry 9. GetInterpolFOV answers from the cache, which is built from
 * up-to-date keys and tangents through ReadFOVInputs and the fovcurve functions; a layer too long
 * to cache is evaluated one frame at a time. Writes go through accessors that mark an entry before
 * it changes, so that undo can restore it. Changes to members drop the cache, so a pointer to it
 * must not be held across an edit.
 */
#include "cameras/AnimTrackCamera.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/FrameList.h"
#include "cameras/CameraFOVCurve.h"
#include "cameras/KeyCamera.h"
#include "cameras/ObjectKeyDataElementCamera.h"
#include "cameras/TangentInfoListCamera.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/KeyIK.h"
#include "rig/Looker.h"
#include "scene/CameraAnimated.h"

#include <algorithm>
#include <bitset>

POM_DATA_OBJECT_CLASS(CAnimTrackCamera, CAnimTrackMRS, "TrackCamera", 0, "");

namespace {

using KeyListAccessor = CArrayElementsAccessor<CSmartPointer<CKeyBase>>;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using TangentListAccessor = CArrayElementsAccessor<CSmartPointer<CTangentInfoListBase>>;

// The channel values a key converts to: the nine move/rotate/scale ones, then zeros up to the FOV.
constexpr size_t kChannelValueCount = 16;

// The registration is compared before the static_cast, so a key of another kind comes back as null
// instead of being read as a camera key. Callers must test the result.
CKeyCamera* AsKeyCamera(const CSmartPointer<CKeyBase>& key) {
  CKeyBase* pointee = key.Get();
  return CAnimTrackMRS::IsKeyOfKind(pointee, CKeyCamera::SmartStructReg()) ? static_cast<CKeyCamera*>(pointee)
                                                                           : nullptr;
}

// Made through the registration, which returns the base value type, hence the cast. The callers
// hand the new object straight to a smart pointer in a list.
CKeyCamera* NewKeyCamera() {
  return static_cast<CKeyCamera*>(CKeyCamera::SmartStructReg()->CreateValue());
}

CTangentInfoListBase* NewTangentInfoListCamera() {
  return static_cast<CTangentInfoListBase*>(CTangentInfoListCamera::SmartStructReg()->CreateValue());
}

// Walks up the registration's parents, so a list of a type derived from CTangentInfoListCamera
// counts too. A null list gives false.
bool IsCameraList(const CTangentInfoListBase* list) {
  for (const CSmartStructRegBase* registration = list ? list->SmartStructRegVirtual() : nullptr; registration;
       registration = registration->GetParent())
    if (registration == CTangentInfoListCamera::SmartStructReg()) return true;
  return false;
}

// Channels 0 to 8 are their own tangent entry and anything higher shares entry 9: channel 4 stays
// 4, channel 15 becomes 9.
unsigned TangentEntry(unsigned channel) {
  return std::min(channel, CAnimTrackCamera::FOVTangentEntry);
}

// A null key or one that is not a camera key reads as 30, so curve inputs get a usable angle and
// not 0.
float FOVOf(const CKeyBase* key) {
  const auto* camera = dynamic_cast<const CKeyCamera*>(key);
  return camera ? camera->FOV : CAnimTrackCamera::DefaultFOV;
}

// The open undo step's record of single elements of the stale list `member`, to which recomputed
// entries are reported (the accessors record nothing for a stale member); null where nothing is to
// be reported that way.
CArrayElementsRecord* StaleElementsRecord(CAnimTrackCamera& track, const CMemberAtomBase& member) {
  // Besides the stale test, each condition here rules out a track with no open history to report
  // to: outside a document, while loading, with undo suspended, or when the object itself was
  // added in this step or is being destroyed.
  if (!track.IsMemberInvalid(member) || !track.IsInDocument() || track.IsDocumentLoading() ||
      track.IsDocumentUndoSuspended() ||
      (track.GetObjectFlags() &
       (CDataObject::ObjectFlagAddedInOpenStep | CDataObject::ObjectFlagBeingDestroyed)))
    return nullptr;
  return CUndoRedoManager::Get()->OnObjectElementsChange(&track, member,
                                                         CArrayElementOpsT<CSmartPointer<CKeyBase>>::Get());
}

}  // namespace

CAnimTrackCamera::CAnimTrackCamera() {
  SetName(CAtom(QStringLiteral("Camera Info")));
}

CAnimTrackCamera::~CAnimTrackCamera() = default;

CKeyCamera* CAnimTrackCamera::GetKeyCamera(uint32_t key) const {
  return key < GetKeyList().size() ? AsKeyCamera(GetKeyList()[key]) : nullptr;
}

CCameraAnimated* CAnimTrackCamera::GetCamera() const {
  return dynamic_cast<CCameraAnimated*>(GetTarget());
}

// Null when the track has no animated camera, when the camera has no target, and when the target
// is not a CLooker; callers treat the three alike.
CLooker* CAnimTrackCamera::GetCameraLooker() const {
  CCameraAnimated* camera = GetCamera();
  return camera ? dynamic_cast<CLooker*>(camera->GetCameraTarget()) : nullptr;
}

// ---- Lists and members ----

void CAnimTrackCamera::InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) {
  if (create) {
    // Every entry written here is announced first: the undo step keeps only those.
    TangentListAccessor tangents(this, __TangentInfoArray);
    KeyElementsAccessor keys(this, __KeyList);
    KeyListAccessor in(this, __TInList);
    KeyListAccessor out(this, __TOutList);
    // The key list bounds the loop, and the other three lists are checked one by one below because
    // they may be shorter.
    for (uint32_t i = first; i < first + count && i < keys.Array().size(); ++i) {
      keys.MarkElement(i);
      in.MarkElement(i);
      out.MarkElement(i);
      tangents.MarkElement(i);
      keys.Array()[i].Reset(NewKeyCamera());
      if (i < in.Array().size()) in.Array()[i].Reset(NewKeyCamera());
      if (i < out.Array().size()) out.Array()[i].Reset(NewKeyCamera());
      if (i < tangents.Array().size()) tangents.Array()[i].Reset(NewTangentInfoListCamera());
    }
  }
  if (count > 0) {
    const CObject3D* target = GetTarget();
    // Without a target the default tangent type is 3.
    const uint32_t type = static_cast<uint32_t>(target ? target->GetDefaultTangentType() : 3);
    TangentListAccessor tangents(this, __TangentInfoArray);
    for (uint32_t i = first; i < first + count && i < tangents.Array().size(); ++i) {
      CTangentInfoListBase* list = tangents.Array()[i].Get();
      // A list with fewer than ten entries has no FOV entry to set; OnFileLoaded is what brings
      // loaded lists to that length.
      if (!list || list->GetChannelCount() <= FOVTangentEntry) continue;
      tangents.MarkElement(i);
      CTangentInfo& info = list->TangentInfoChannels[FOVTangentEntry];
      // The low byte holds the tangent types of the two sides, four bits each. Multiplying by 0x11
      // copies the type into both halves and the higher bits are kept: type 3 turns mode 0x0112
      // into 0x0133.
      info.TangentMode = (info.TangentMode & ~0xFFu) | ((type & 0xFu) * 0x11u);
    }
  }
  // The base gets false even when `create` is set: the camera entries already exist by now, and it
  // only has to fill in its own defaults.
  CAnimTrackMRS::InitListsOrNotAndSetDefaultValues(false, first, count);
}

void CAnimTrackCamera::OnFileLoaded() {
  CAnimTrackMRS::OnFileLoaded();
  TangentListAccessor tangents(this, __TangentInfoArray);
  std::vector<CSmartPointer<CTangentInfoListBase>>& lists = tangents.Array();
  for (uint32_t i = 0; i < lists.size(); ++i) {
    CTangentInfoListBase* list = lists[i].Get();
    // Lists that already have the right type and length are left unmarked and untouched.
    if (IsCameraList(list) && list->GetChannelCount() == CTangentInfoListCamera::ChannelCount) continue;
    tangents.MarkElement(i);
    // The stored channels are kept; a shorter list takes default entries, a longer one is cut.
    CTangentInfoListBase* camera = NewTangentInfoListCamera();
    // The channels are copied while the old list is still held by its slot; the Reset below lets
    // go of it, so `list` must not be used after that.
    if (list) camera->TangentInfoChannels = list->TangentInfoChannels;
    camera->TangentInfoChannels.resize(CTangentInfoListCamera::ChannelCount);
    lists[i].Reset(camera);
  }
}

void CAnimTrackCamera::SetupAdditionalInfo(CDataObject* stack, CObject3D* target) {
  CAnimTrackMRS::SetupAdditionalInfo(stack, target);
  // The FOV bit is added before the target is asked, so that the target can take it out of `mask`
  // again. Without a target the bit stays.
  uint32_t mask = GetChannelMask() | FOVChannelBit;
  if (target) target->UpdateAvailableTrackMask(mask);
  SetMemberValue(this, __ChannelMask, mask);
}

// The base has to run first: the FOV tangents are written into the key objects that the lists hold
// once it is done.
void CAnimTrackCamera::UpdateMemberValue(const CMemberAtomBase& member) {
  CAnimTrackMRS::UpdateMemberValue(member);
  // The move/rotate/scale recomputation of "TInList" rewrites "TOutList" too and leaves it current:
  // both sides' FOV tangents are recomputed with it.
  if (&member == &__TInList) {
    UpdateMemberValueFOVTangent(true);
    UpdateMemberValueFOVTangent(false);
  } else if (&member == &__TOutList) {
    UpdateMemberValueFOVTangent(false);
  }
}

// The FOV cache goes together with the base caches, since both derive from the same keys and
// times. Whether there was one to drop does not matter here, so `cleaned` is ignored.
void CAnimTrackCamera::CleanCache() {
  bool cleaned = false;
  CleanInterpolateCache(cleaned);
  CAnimTrackMRS::CleanCache();
}

void CAnimTrackCamera::CheckLoadedEntries() const {
  CAnimTrackMRS::CheckLoadedEntries();
  CheckKeyKinds(CKeyCamera::SmartStructReg());
}

// ---- Channels ----

unsigned CAnimTrackCamera::GetAllTracksMask() const {
  return TrackTypeMRS::AllTracksMRS | FOVChannelBit;
}

// `includeMRS` governs the base channels alone. With it false, flags that contain 0x8000 still
// insert 15, and the other bits insert nothing.
void CAnimTrackCamera::GetChannelIndicesFromChannelFlag(std::set<unsigned>& indices, bool includeMRS,
                                                        unsigned flags) const {
  if (includeMRS) CAnimTrackMRS::GetChannelIndicesFromChannelFlag(indices, true, flags);
  if (flags & FOVChannelBit) indices.insert(FOVChannel);
}

// This and the five tangent methods below clamp the channel before calling the base, because the
// tangent lists have ten entries and FOV channel 15 would lie outside them.
void CAnimTrackCamera::SetTangentInType(int key, unsigned channel, unsigned type) {
  CAnimTrackMRS::SetTangentInType(key, TangentEntry(channel), type);
}

void CAnimTrackCamera::SetTangentOutType(int key, unsigned channel, unsigned type) {
  CAnimTrackMRS::SetTangentOutType(key, TangentEntry(channel), type);
}

int CAnimTrackCamera::GetTangentInType(int key, unsigned channel) const {
  return CAnimTrackMRS::GetTangentInType(key, TangentEntry(channel));
}

int CAnimTrackCamera::GetTangentOutType(int key, unsigned channel) const {
  return CAnimTrackMRS::GetTangentOutType(key, TangentEntry(channel));
}

void CAnimTrackCamera::SetTangentUnified(int key, unsigned channel, bool unified) {
  CAnimTrackMRS::SetTangentUnified(key, TangentEntry(channel), unified);
}

bool CAnimTrackCamera::IsTangentUnified(int key, unsigned channel) const {
  return CAnimTrackMRS::IsTangentUnified(key, TangentEntry(channel));
}

// Channels 0-2, 3-5 and 6-8 form groups 0, 1 and 2. The FOV gives 9 under both of its numbers: 15
// - 6 is 9, and tangent entry 9 is tested first because the subtraction would make it 3.
unsigned CAnimTrackCamera::GetChannelGroupIndex(unsigned channel) const {
  if (channel == FOVTangentEntry) return FOVTangentEntry;
  return channel < FOVTangentEntry ? channel / 3 : channel - 6;
}

unsigned CAnimTrackCamera::UserForbiddenChannelMaskForAllKeys() const {
  return TrackTypeMRS::ScaleXYZ | (IsFOVChannelDisabled() ? FOVChannelBit : 0u);
}

unsigned CAnimTrackCamera::UserForbiddenChannelMask() const {
  unsigned mask = UserForbiddenChannelMaskForAllKeys();
  // While the target is locked it aims the camera: the camera's turns about X and Y are its own.
  if (const CLooker* looker = GetCameraLooker(); looker && looker->OverrideInterpolate())
    mask |= TrackTypeMRS::RotateX | TrackTypeMRS::RotateY;
  return mask;
}

bool CAnimTrackCamera::IsFOVChannelDisabled() const {
  const CAnimStack* stack = GetAnimStack();
  return stack && stack->IsAdditive();
}

// A missing key gives -1, which cannot be mistaken for an angle; the channel conversion below uses
// 30 in the same case.
float CAnimTrackCamera::GetKeyFOV(unsigned key) const {
  const CKeyCamera* camera = GetKeyCamera(key);
  return camera ? camera->FOV : -1.f;
}

void CAnimTrackCamera::ConvertKeyToChannelValues(int key, std::vector<float>& values) const {
  CAnimTrackMRS::ConvertKeyToChannelValues(key, values);
  // The resize pads with zeros, so the entries between the base's values and 15 are defined and
  // index 15 is valid.
  values.resize(kChannelValueCount, 0.f);
  const CKeyCamera* camera = key >= 0 ? GetKeyCamera(static_cast<uint32_t>(key)) : nullptr;
  values[FOVChannel] = camera ? camera->FOV : DefaultFOV;
}

void CAnimTrackCamera::ConvertTangentKeyToChannelValues(int key, bool in, std::vector<float>& values) const {
  // The base brings the tangent lists up to date, the FOV tangents with them.
  CAnimTrackMRS::ConvertTangentKeyToChannelValues(key, in, values);
  values.resize(kChannelValueCount, 0.f);
  const CKeyMRS* tangent = nullptr;
  if (key >= 0) tangent = in ? GetTInKey(static_cast<uint32_t>(key)) : GetTOutKey(static_cast<uint32_t>(key));
  const auto* camera = dynamic_cast<const CKeyCamera*>(tangent);
  // A missing tangent reads as 0, not as the default FOV: this value is a tangent and not an
  // angle.
  values[FOVChannel] = camera ? camera->FOV : 0.f;
}

void CAnimTrackCamera::BuildKeyFromChannelValues(int key, const std::vector<float>& values) {
  // The base takes its channels first. A vector too short to contain entry 15 then leaves the
  // key's FOV as it was.
  CAnimTrackMRS::BuildKeyFromChannelValues(key, values);
  if (key >= 0 && FOVChannel < values.size())
    SetFOVValue(FOVChannel, static_cast<uint32_t>(key), values[FOVChannel]);
}

void CAnimTrackCamera::BuildTangentKeyFromChannelValues(int key, bool in, const std::vector<float>& values) {
  CAnimTrackMRS::BuildTangentKeyFromChannelValues(key, in, values);
  if (key < 0 || FOVChannel >= values.size()) return;
  // The tangent list is written directly, as SetFOVValue reaches only the keys. An index past the
  // list or an entry of another kind leaves the FOV alone.
  KeyListAccessor accessor(this, in ? __TInList : __TOutList);
  if (static_cast<size_t>(key) >= accessor.Array().size()) return;
  CKeyCamera* tangent = AsKeyCamera(accessor.Array()[static_cast<size_t>(key)]);
  if (!tangent) return;
  accessor.MarkElement(static_cast<uint32_t>(key));
  tangent->FOV = values[FOVChannel];
}

void CAnimTrackCamera::ComputeCurveValuesAndKeyTangents(CAnimStack* stack, unsigned channelMask,
                                                        std::vector<float>& curve,
                                                        std::vector<float>& inTangents,
                                                        std::vector<float>& outTangents) {
  const unsigned mrsMask = channelMask & TrackTypeMRS::AllTracksMRS;
  const bool withFOV = (channelMask & FOVChannelBit) != 0;
  // Floats per row: one for each move/rotate/scale bit asked for, plus one for the FOV. With three
  // such bits and the FOV, `nc` is 4, so frame 2 starts at float 8 and its FOV is float 11.
  const size_t nc = std::bitset<32>(mrsMask).count() + (withFOV ? 1 : 0);
  curve.clear();
  inTangents.clear();
  outTangents.clear();
  // The outputs have been emptied before this return, so a caller never sees values from an
  // earlier call.
  if (!stack || nc == 0) return;
  const FrameList<CMRSKey>* cache = GetCache(stack);
  const std::vector<float>* fov = withFOV ? GetInterpolationCacheFOV(FOVChannel) : nullptr;
  const size_t frames = cache ? cache->values.size() : 0;
  curve.assign(nc * frames, 0.f);
  for (size_t i = 0; i < frames; ++i) {
    float* p = curve.data() + i * nc;
    // The conversion has to move `p` past the values it writes, because the FOV is stored where
    // `p` then stands.
    cache->values[i].ConvertToChannelValues(mrsMask, p);
    // The FOV cache can be empty for a very long layer or shorter than the base cache; those
    // frames are asked for individually.
    if (withFOV)
      *p = fov && i < fov->size() ? (*fov)[i] : GetInterpolFOV(stack->Time(0) + static_cast<int>(i));
  }
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // size.
  const size_t keys = static_cast<size_t>(std::max(0, stack->GetNbKeysConsideringLoop()));
  inTangents.assign(nc * keys, 0.f);
  outTangents.assign(nc * keys, 0.f);
  // Both lists are brought up to date before the loop reads them, so the tangents match the
  // current keys.
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  for (size_t i = 0; i < keys; ++i) {
    for (bool incoming : {true, false}) {
      const CKeyMRS* tangent =
          incoming ? GetTInKey(static_cast<uint32_t>(i)) : GetTOutKey(static_cast<uint32_t>(i));
      // The rows were filled with zeros above, so a key without a tangent keeps zeros and later
      // keys keep their position.
      if (!tangent) continue;
      float* p = (incoming ? inTangents : outTangents).data() + i * nc;
      tangent->GetMRS().ConvertToChannelValues(mrsMask, p);
      if (withFOV) *p = FOVOf(tangent);
    }
  }
}

bool CAnimTrackCamera::ResetChannel(unsigned /*channel*/, CAnimTrackBase* /*source*/, unsigned /*value*/,
                                    const std::vector<uint8_t>& keyMask) {
  // A mask shorter than the key list leaves the remaining keys alone, and keys of another kind are
  // skipped. The requested channel makes no difference: the flags and the FOV are reset, while the
  // position, rotation and scale are not written.
  for (uint32_t i = 0; i < keyMask.size() && i < GetKeyCount(); ++i) {
    if (!keyMask[i] || !GetKeyCamera(i)) continue;
    KeyElementsAccessor accessor(this, __KeyList);
    accessor.MarkElement(i);
    CKeyCamera* key = GetKeyCamera(i);
    key->Flags = 0;
    key->FOV = DefaultFOV;
  }
  return true;
}

// ---- Clipboard ----

void CAnimTrackCamera::CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element,
                                                    bool& created) {
  // `created` tells whether the element exists yet. It is made here with the camera type before
  // the base runs, so that the base fills this same object instead of needing one of its own.
  if (!created) {
    element = new ObjectKeyDataElementCamera;
    created = true;
  }
  CAnimTrackMRS::CopyObjectKeyDataElementBase(frame, element, created);
  auto* camera = dynamic_cast<ObjectKeyDataElementCamera*>(element);
  CCameraAnimated* target = GetCamera();
  // The FOV is interpolated at `frame`, so copying between two keys works as well as copying on
  // one.
  if (camera && target) camera->fov = target->GetInterpolValueFOV(FOVChannel, GetAnimStack(), frame);
}

void CAnimTrackCamera::PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                                     unsigned channelMask, bool fromClipboard) {
  CAnimTrackMRS::PasteObjectKeyDataElementBase(key, element, channelMask, fromClipboard);
  // An element copied from something other than a camera has no FOV, and the key keeps its own.
  if (const auto* camera = dynamic_cast<const ObjectKeyDataElementCamera*>(element))
    SetFOVValue(FOVChannel, key, camera->fov);
}

void CAnimTrackCamera::PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element,
                                         unsigned channelMask, unsigned kind) {
  CAnimTrackMRS::PasteClipboardKey(key, element, channelMask, kind);
  const CLooker* looker = GetCameraLooker();
  CAnimTrackIK_VK* track = looker ? looker->GetIKTrack(GetAnimStack()) : nullptr;
  // The lock belongs to a key of the target's track, so both that track and a key at this index
  // must exist.
  if (!track || !track->GetKeyIK(key)) return;
  const auto* camera = dynamic_cast<const ObjectKeyDataElementCamera*>(element);
  const bool locked = camera && camera->locked;
  // The accessor is opened on the target's track and not on this one, so the change is recorded
  // for the object that is written.
  KeyElementsAccessor accessor(track, __KeyList);
  accessor.MarkElement(key);
  CKeyIK* target = track->GetKeyIK(key);
  if (locked)
    target->Flags |= CKeyIK::FlagLocked;
  else
    target->Flags &= ~uint32_t(CKeyIK::FlagLocked);
}

// ---- Bake ----

void CAnimTrackCamera::StoreInfoBeforeBake(CAnimStack* stack, BakeInfos*& infos, unsigned first,
                                           unsigned count, bool& created) {
  // The same arrangement as for the clipboard element: the camera type is created before the base
  // adds its samples to it.
  if (!created) {
    infos = new BakeInfosCamera;
    created = true;
  }
  CAnimTrackMRS::StoreInfoBeforeBake(stack, infos, first, count, created);
  auto* samples = dynamic_cast<BakeInfosCamera*>(infos);
  if (!samples || !stack) return;
  for (unsigned i = 0; i < count; ++i) {
    // `first` carries a signed frame in an unsigned parameter. It is turned back to signed and
    // added in 64 bits: 0xFFFFFFFB is -5, so with i = 7 the frame is 2.
    const int frame = static_cast<int>(int64_t(static_cast<int>(first)) + i);
    samples->fov[frame] = {GetInterpolFOV(frame)};
  }
}

void CAnimTrackCamera::Bake(const BakeInfos* infos, unsigned first, unsigned count,
                            const std::vector<CAnimStackKey>& times) {
  if (const auto* samples = dynamic_cast<const BakeInfosCamera*>(infos)) {
    for (unsigned i = 0; i < count && i < times.size(); ++i) {
      // Samples are found by frame and not by position: if times[2].Time is 10, key 2 takes the
      // FOV stored for frame 10. A time that was not sampled leaves that key's FOV unchanged.
      const auto found = samples->fov.find(times[i].Time);
      if (found != samples->fov.end() && !found->second.empty())
        SetFOVValue(FOVChannel, i, found->second.front());
    }
  }
  CAnimTrackMRS::Bake(infos, first, count, times);
}

// ---- Field of view ----

FOVCurveInputs CAnimTrackCamera::ReadFOVInputs(const CAnimStack& stack) const {
  // Reads the lists as they stand and updates nothing, so callers that need current tangents must
  // refresh them first. The five vectors get one entry per layer time, with a stand-by value
  // wherever a key, tangent or list is absent, and so can be indexed together.
  FOVCurveInputs inputs;
  const uint32_t n = stack.GetTimeArraySize();
  inputs.loop = stack.IsLooping();
  inputs.times.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    inputs.times.push_back(stack.Time(i));
    inputs.values.push_back(FOVOf(i < GetKeyCount() ? GetKey(i) : nullptr));
    const CTangentInfoListBase* list = GetTangentInfoList(i);
    // A list too short to have a FOV entry counts as having the default mode.
    inputs.modes.push_back(list && list->GetChannelCount() > FOVTangentEntry
                               ? list->TangentInfoChannels[FOVTangentEntry].TangentMode
                               : CTangentInfo::DefaultMode);
    inputs.tangentsIn.push_back(i < GetTInList().size() ? FOVOf(GetTInList()[i].Get()) : 0.f);
    inputs.tangentsOut.push_back(i < GetTOutList().size() ? FOVOf(GetTOutList()[i].Get()) : 0.f);
  }
  return inputs;
}

void CAnimTrackCamera::UpdateMemberValueFOVTangent(bool incoming) {
  const CAnimStack* stack = GetAnimStack();
  // Tangents need at least two keys, and keys and times must correspond one to one; otherwise the
  // stored tangents stay as they are.
  if (!stack || stack->GetTimeArraySize() < 2 || GetKeyCount() != stack->GetTimeArraySize()) return;
  FOVCurveInputs inputs = ReadFOVInputs(*stack);
  // Works on the local copy in `inputs`, so the stored tangents are still the old ones when they
  // are compared below.
  fovcurve::ComputeSideTangents(inputs, incoming);
  const std::vector<float>& computed = incoming ? inputs.tangentsIn : inputs.tangentsOut;
  const CMemberArrayStructAtom<CSmartPointer<CKeyBase>>& member = incoming ? __TInList : __TOutList;
  KeyListAccessor accessor(this, member);
  CArrayElementsRecord* stale = StaleElementsRecord(*this, member);
  std::vector<CSmartPointer<CKeyBase>>& list = accessor.Array();
  // Writes only the tangents that change, each announced to the undo step.
  for (uint32_t i = 0; i < computed.size() && i < list.size(); ++i) {
    CKeyCamera* tangent = AsKeyCamera(list[i]);
    if (!tangent || tangent->FOV == computed[i]) continue;
    // Both announcements come before the write, while the entry still holds its old value. `stale`
    // is null when the accessor's own marking is enough.
    if (stale) stale->OnWrite(&list, i);
    accessor.MarkElement(i);
    tangent->FOV = computed[i];
  }
}

void CAnimTrackCamera::AllocateInterpolationCacheFOV(std::vector<float>*& cache, unsigned /*channel*/,
                                                     size_t count) {
  // Replaces and frees any earlier cache, so pointers handed out before become invalid. The track
  // owns the vector and `cache` only borrows it.
  _fovCache = std::make_unique<std::vector<float>>(count, 0.f);
  cache = _fovCache.get();
}

bool CAnimTrackCamera::GetFOVInfos(std::vector<float>*& cache, unsigned channel) const {
  if (channel != FOVChannel) return false;
  cache = _fovCache.get();
  return true;
}

// Edits, pastes and bakes of a key's FOV all come through here. The value is stored without a
// range check, so limits are up to the caller.
bool CAnimTrackCamera::SetFOVValue(unsigned channel, uint32_t key, float value) {
  if (channel != FOVChannel || !GetKeyCamera(key)) return false;
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(key);
  GetKeyCamera(key)->FOV = value;
  return true;
}

// `cleaned` is set but never cleared, so one flag can be passed through several clean-ups.
void CAnimTrackCamera::CleanInterpolateCache(bool& cleaned) {
  if (!_fovCache) return;
  _fovCache.reset();
  cleaned = true;
}

const std::vector<float>* CAnimTrackCamera::GetInterpolationCacheFOV(unsigned channel) {
  std::vector<float>* cache = nullptr;
  if (!GetFOVInfos(cache, channel)) return nullptr;
  // Kept until the next change of the track's members (CleanCache, OnKeyChanged).
  if (cache) return cache;
  const CAnimStack* stack = GetAnimStack();
  size_t frames = stack ? GetNbFrames(stack) : 0;
  // A layer of extreme key times keeps no list of its frames: they are evaluated one by one.
  if (frames > static_cast<size_t>(MaxCachedFrames)) frames = 0;
  // The keys and tangents first: bringing them up to date drops the caches.
  DoUpdateMemberValue(__KeyList);
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  // Has to follow the updates above: a cache allocated earlier would be freed by them and `cache`
  // would dangle.
  AllocateInterpolationCacheFOV(cache, channel, frames);
  // The first time and the loop flag are kept beside the values so that GetInterpolFOV can turn a
  // frame into an entry without the layer.
  _fovCacheFirstTime = stack && stack->GetTimeArraySize() > 0 ? stack->Time(0) : 0;
  _fovCacheLoop = stack && stack->IsLooping();
  // An empty cache is still a built one, so the next call returns it at once. If keys and times
  // differ in number, the zeros from the allocation remain and the FOV reads as 0.
  if (!stack || frames == 0 || GetKeyCount() != stack->GetTimeArraySize()) return cache;
  *cache = fovcurve::BuildFrames(ReadFOVInputs(*stack));
  return cache;
}

float CAnimTrackCamera::GetInterpolFOV(int frame) {
  // Playback reads every frame: a built cache answers without asking the layer again (a change of
  // the layer's times or flags drops it).
  if (_fovCache && !_fovCache->empty())
    return (*_fovCache)[static_cast<size_t>(
        FrameListEntryIndex(frame, _fovCacheFirstTime, _fovCache->size(), _fovCacheLoop))];
  const CAnimStack* stack = GetAnimStack();
  if (!stack || stack->GetTimeArraySize() == 0) return 0.f;
  const std::vector<float>* cache = GetInterpolationCacheFOV(FOVChannel);
  if (cache && !cache->empty()) {
    // Entry 0 is the first key's frame. For a layer that starts at 10, does not loop and has 5
    // entries, frame 12 reads entry 2 and frame 40 is held at entry 4.
    const int64_t entry = FrameListEntryIndex(frame, stack->Time(0), cache->size(), stack->IsLooping());
    return (*cache)[static_cast<size_t>(entry)];
  }
  // The cache is empty for one of two reasons: the layer is too long to be cached and is evaluated
  // here, or it has no frames and the first key's FOV stands for all of them.
  if (GetNbFrames(stack) > static_cast<uint32_t>(MaxCachedFrames)) return EvaluateFOV(frame);
  const CKeyCamera* first = GetKeyCamera(0);
  return first ? first->FOV : 0.f;
}

float CAnimTrackCamera::EvaluateFOV(int frame) {
  const CAnimStack* stack = GetAnimStack();
  if (!stack || stack->GetTimeArraySize() == 0) return 0.f;
  // ReadFOVInputs does not refresh anything, so stale tangents would otherwise shape the result.
  DoUpdateMemberValue(__TInList);
  DoUpdateMemberValue(__TOutList);
  // All keys are read again on each call, which is why this path is left to layers that cannot be
  // cached.
  const FOVCurveInputs inputs = ReadFOVInputs(*stack);
  const size_t frames = fovcurve::FrameCount(inputs.times, inputs.loop);
  if (frames == 0) return inputs.values.empty() ? 0.f : inputs.values.front();
  // The frame is wrapped or clamped to an entry just as for the cache, so both paths agree on
  // which entry a frame means.
  return fovcurve::EvaluateEntry(inputs,
                                 FrameListEntryIndex(frame, stack->Time(0), frames, stack->IsLooping()));
}
