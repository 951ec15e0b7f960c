/*
 * Adds a pole angle channel to the move/rotate/scale behaviour of the base IK track and keeps the
 * track's keys tied to their controller. Most overrides run the base step and then handle the
 * angle; key access goes through GetKeyIK, whose null result makes callers skip the key. Writes to
 * stored keys go through accessors, while the per-key update words are plain members without one.
 * BuildAngleCache samples the keyed angles into one value per frame of the layer.
 */
#include "rig/AnimTrackIK_VK.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animeditors/ObjectKeyDataElementIK.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/ControllerIK.h"
#include "rig/KeyIK.h"
#include "rig/TangentInfoListIK.h"

POM_DATA_OBJECT_CLASS(CAnimTrackIK_VK, CAnimTrackController3D_IK_RF, "AnimTrackIK", 0, "");

namespace {

using KeyListAccessor = CArrayElementsAccessor<CSmartPointer<CKeyBase>>;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using TangentListAccessor = CArrayElementsAccessor<CSmartPointer<CTangentInfoListBase>>;

// The kind check has to come before the static_cast, which verifies nothing itself; an entry of
// another kind yields null.
CKeyIK* AsKeyIK(const CSmartPointer<CKeyBase>& key) {
  CKeyBase* pointee = key.Get();
  return CAnimTrackMRS::IsKeyOfKind(pointee, CKeyIK::SmartStructReg()) ? static_cast<CKeyIK*>(pointee)
                                                                       : nullptr;
}

// Returns a raw pointer that the caller must hand to a smart pointer, as the creation loop does
// with Reset.
CKeyIK* NewKeyIK() {
  return static_cast<CKeyIK*>(CKeyIK::SmartStructReg()->CreateValue());
}

CTangentInfoListBase* NewTangentInfoListIK() {
  return static_cast<CTangentInfoListBase*>(CTangentInfoListIK::SmartStructReg()->CreateValue());
}

}  // namespace

CAnimTrackIK_VK::CAnimTrackIK_VK() = default;

CAnimTrackIK_VK::~CAnimTrackIK_VK() = default;

// Null covers both an index past the list and an entry that is no IK key, so callers need a single
// test.
CKeyIK* CAnimTrackIK_VK::GetKeyIK(uint32_t key) const {
  return key < GetKeyList().size() ? AsKeyIK(GetKeyList()[key]) : nullptr;
}

CControllerIK* CAnimTrackIK_VK::GetControllerIK() const {
  return dynamic_cast<CControllerIK*>(GetTarget());
}

void CAnimTrackIK_VK::InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) {
  if (create) {
    // Every entry written here is announced first: the undo step keeps only those.
    TangentListAccessor tangents(this, __TangentInfoArray);
    KeyElementsAccessor keys(this, __KeyList);
    KeyListAccessor in(this, __TInList);
    KeyListAccessor out(this, __TOutList);
    // The key list bounds the loop: with 4 keys, first 2 and count 3, only entries 2 and 3 are
    // created.
    for (uint32_t i = first; i < first + count && i < keys.Array().size(); ++i) {
      keys.MarkElement(i);
      in.MarkElement(i);
      out.MarkElement(i);
      tangents.MarkElement(i);
      keys.Array()[i].Reset(NewKeyIK());
      if (i < in.Array().size()) in.Array()[i].Reset(NewKeyIK());
      if (i < out.Array().size()) out.Array()[i].Reset(NewKeyIK());
      if (i < tangents.Array().size()) tangents.Array()[i].Reset(NewTangentInfoListIK());
    }
  }
  // Passes false because the entries, if wanted, were already created above with the IK types.
  CAnimTrackController3D_IK_RF::InitListsOrNotAndSetDefaultValues(false, first, count);
  // May be null when the target is no IK controller; the keys are then given null.
  CControllerIK* controller = GetControllerIK();
  KeyElementsAccessor keys(this, __KeyList);
  for (uint32_t i = first; i < first + count && i < keys.Array().size(); ++i)
    if (CKeyIK* key = AsKeyIK(keys.Array()[i])) key->SetTargetControllerIK(controller);
}

// These are mask bits, whereas SetAngleValue and BuildAngleCache take channel indices: index 9
// corresponds to bit 0x200.
unsigned CAnimTrackIK_VK::GetAllTracksMask() const {
  return TrackTypeMRS::AllTracksMRS | TrackTypeIK_RF::PoleAngle;
}

void CAnimTrackIK_VK::GetAnglesValues(int key, std::vector<float>& values) const {
  const CKeyIK* ik = key >= 0 ? GetKeyIK(static_cast<uint32_t>(key)) : nullptr;
  // Leaves the caller's vector untouched when there is no such key; otherwise its old content is
  // replaced by one value.
  if (!ik) return;
  values.assign(1, ik->PoleAngle);
}

bool CAnimTrackIK_VK::SetAngleValue(unsigned channel, int key, float value) {
  if (channel != TrackTypeIndexIK_RF::PoleAngle || key < 0 || !GetKeyIK(static_cast<uint32_t>(key)))
    return false;
  KeyElementsAccessor accessor(this, __KeyList);
  // Marking precedes the write so that the undo step holds the old angle.
  accessor.MarkElement(static_cast<uint32_t>(key));
  GetKeyIK(static_cast<uint32_t>(key))->SetAngle(channel, value);
  return true;
}

void CAnimTrackIK_VK::CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element,
                                                   bool& created) {
  // An element supplied by the caller is kept. Setting the flag before the base call tells the
  // base that the element already exists.
  if (!created) {
    element = new ObjectKeyDataElementIK;
    created = true;
  }
  CAnimTrackController3D_IK_RF::CopyObjectKeyDataElementBase(frame, element, created);
  auto* ik = dynamic_cast<ObjectKeyDataElementIK*>(element);
  if (!ik) return;
  CAnimStack* stack = GetAnimStack();
  // Defaults are written before the stack test, so an element copied without a stack still has
  // defined values.
  ik->poleAngle = 0.f;
  ik->flag = 0;
  if (!stack) return;
  if (const CControllerIK* controller = GetControllerIK())
    ik->poleAngle = controller->GetInterpolValueAngle(TrackTypeIndexIK_RF::PoleAngle, stack, frame);
  // The lock of the key at or before the frame.
  uint32_t previous = 0;
  uint32_t next = 0;
  bool outside = false;
  stack->FrameToKeyIndex(frame, previous, next, outside);
  if (const CKeyIK* key = GetKeyIK(previous)) ik->flag = key->IsLocked() ? 1 : 0;
}

void CAnimTrackIK_VK::PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                                    unsigned channelMask, bool deduce) {
  CAnimTrackController3D_IK_RF::PasteObjectKeyDataElementBase(key, element, channelMask, deduce);
  const auto* ik = dynamic_cast<const ObjectKeyDataElementIK*>(element);
  if (ik && (channelMask & TrackTypeIK_RF::PoleAngle))
    SetAngleValue(TrackTypeIndexIK_RF::PoleAngle, static_cast<int>(key), ik->poleAngle);
}

// Interpolates linearly without using tangents. No stack, another channel or no time entries gives
// an empty vector.
std::vector<float> CAnimTrackIK_VK::BuildAngleCache(unsigned channel) const {
  std::vector<float> cache;
  const CAnimStack* stack = GetAnimStack();
  if (!stack || channel != TrackTypeIndexIK_RF::PoleAngle) return cache;
  const uint32_t frames = stack->GetNbFrames();
  const uint32_t entries = stack->GetTimeArraySize();
  if (entries == 0) return cache;
  cache.resize(frames);
  const int32_t start = stack->Time(0);
  for (uint32_t f = 0; f < frames; ++f) {
    const int32_t frame = start + static_cast<int32_t>(f);
    // Linear between the keys around the frame (the closing entry stands for key 0 in a loop).
    uint32_t k = 0;
    while (k + 1 < entries && stack->Time(k + 1) <= frame) ++k;
    // With times 10, 20, 30 and key angles 0 and 1, frame 25 lies halfway from key 1 to the
    // closing entry: 0.5 in a loop, 1 otherwise. A lone entry keeps index 0.
    const auto angleAt = [&](uint32_t index) {
      // The closing entry stands for key 0 in a loop, and for the last key otherwise.
      if (index + 1 >= entries && entries >= 2) index = stack->IsLooping() ? 0 : entries - 2;
      const CKeyIK* key = GetKeyIK(index);
      return key ? key->PoleAngle : 0.f;
    };
    // From the last entry on there is no following time, so the angle is held; the equality test
    // protects the division below.
    if (k + 1 >= entries || stack->Time(k + 1) == stack->Time(k)) {
      cache[f] = angleAt(k);
      continue;
    }
    const float s = float(frame - stack->Time(k)) / float(stack->Time(k + 1) - stack->Time(k));
    cache[f] = angleAt(k) + s * (angleAt(k + 1) - angleAt(k));
  }
  return cache;
}

void CAnimTrackIK_VK::SetKeyUpdateRequest(uint32_t key, uint32_t request) {
  // Resizing keeps words already set, and OR accumulates requests: 0x04 followed by 0x20 leaves
  // 0x24.
  _keyUpdateRequests.resize(GetKeyCount(), 0u);
  if (key < _keyUpdateRequests.size()) _keyUpdateRequests[key] |= request;
}

void CAnimTrackIK_VK::CheckLoadedEntries() const {
  CAnimTrackController3D_IK_RF::CheckLoadedEntries();
  CheckKeyKinds(CKeyIK::SmartStructReg());
}

// Hands out the live vector, so edits by the caller change the track's own pending requests.
std::vector<uint32_t>& CAnimTrackIK_VK::KeyUpdateRequests(uint32_t keyCount) {
  _keyUpdateRequests.resize(keyCount, 0u);
  return _keyUpdateRequests;
}

void CAnimTrackIK_VK::ClearKeyUpdateRequests(uint32_t keyCount) {
  // Uses assign because resize would keep the old words of existing keys.
  _keyUpdateRequests.assign(keyCount, 0u);
}

void CAnimTrackIK_VK::CleanInterpolateCache(bool& /*cleaned*/) {}

void CAnimTrackIK_VK::ComputeStringOverride(unsigned /*jointIndex*/, std::vector<CMRSKey>& /*frames*/) {}
