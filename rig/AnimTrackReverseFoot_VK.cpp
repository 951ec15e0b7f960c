/*
 * Gives the IK track its reverse-foot keys, the roll, twist and bank channels, the clipboard
 * transfer of the foot angles and one per-frame cache per angle. Set-up, paste and bake finish by
 * leaving request bits on the track or on one key, and the controller's update pass does the
 * recomputation later. Writes to the key list go through accessors that mark an element before it
 * changes. Code that needs the controller takes it only when the target is a reverse foot;
 * otherwise keys get no controller, copied angles are 0 and a paste goes to the base class.
 */
#include "rig/AnimTrackReverseFoot_VK.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animeditors/ObjectKeyDataElementReverseFoot.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/ControllerIK.h"
#include "rig/KeyReverseFoot.h"
#include "scene/Object3D.h"

POM_DATA_OBJECT_CLASS(CAnimTrackReverseFoot_VK, CAnimTrackIK_VK, "TrackRF", 0, "");

namespace {

using KeyListAccessor = CArrayElementsAccessor<CSmartPointer<CKeyBase>>;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using TangentListAccessor = CArrayElementsAccessor<CSmartPointer<CTangentInfoListBase>>;

// Requests left for the controller's update pass.
constexpr uint32_t kAnglesAndControllerFromLeg = 0x50;
// 0x70 is 0x50 with RequestAnglesToShoe (0x20) added, so a recomputation also asks for the shoe
// from the angles, which the 0x50 request leaves out.
constexpr uint32_t kRecomputeFromLeg = 0x70;

// The cast is reached only after the kind test, so a key of another kind comes back as null.
// Callers therefore test the result and cannot rely on the list size alone.
CKeyReverseFoot* AsKeyReverseFoot(const CSmartPointer<CKeyBase>& key) {
  CKeyBase* pointee = key.Get();
  return CAnimTrackMRS::IsKeyOfKind(pointee, CKeyReverseFoot::SmartStructReg())
             ? static_cast<CKeyReverseFoot*>(pointee)
             : nullptr;
}

// Keys are made through the registered structure. The raw pointer has no owner yet, so each caller
// puts it into a smart pointer of a list with Reset straight away.
CKeyReverseFoot* NewKeyReverseFoot() {
  return static_cast<CKeyReverseFoot*>(CKeyReverseFoot::SmartStructReg()->CreateValue());
}

CTangentInfoListBase* NewTangentInfoListReverseFoot() {
  return static_cast<CTangentInfoListBase*>(CTangentInfoListReverseFoot::SmartStructReg()->CreateValue());
}

}  // namespace

CAnimTrackReverseFoot_VK::CAnimTrackReverseFoot_VK() {
  SetMemberValue(this, __Name, CAtom(QStringLiteral("Reverse Foot Track")));
}

CAnimTrackReverseFoot_VK::~CAnimTrackReverseFoot_VK() = default;

// Null has two meanings here: the index lies past the end of the list, or the key there is not a
// reverse-foot key.
CKeyReverseFoot* CAnimTrackReverseFoot_VK::GetKeyReverseFoot(uint32_t key) const {
  return key < GetKeyList().size() ? AsKeyReverseFoot(GetKeyList()[key]) : nullptr;
}

bool CAnimTrackReverseFoot_VK::IsSoleGlued(int key) const {
  if (key == -1) {
    const CAnimStack* stack = GetAnimStack();
    // A track without a layer is treated like a layer without a current key: both give NoKey and
    // the answer false.
    const uint32_t current = stack ? stack->GetCurrentKeyIndex() : CAnimStack::NoKey;
    if (current == CAnimStack::NoKey) return false;
    key = static_cast<int>(current);
  }
  // A negative key other than -1, such as -2, gets null here instead of being cast to a huge
  // unsigned index.
  const CKeyReverseFoot* foot = key >= 0 ? GetKeyReverseFoot(static_cast<uint32_t>(key)) : nullptr;
  return foot && foot->IsSoleGlued();
}

// ---- Creation and channels ----

void CAnimTrackReverseFoot_VK::InitListsOrNotAndSetDefaultValues(bool create, uint32_t first,
                                                                 uint32_t count) {
  // Keys only name a reverse-foot controller: their record N is taken from it.
  CControllerIK* controller = GetTargetRFC() ? GetControllerIK() : nullptr;
  {
    // This accessor serves both loops below, and the second one also runs when create is false.
    // The enclosing block ends it before the base class works on the same lists.
    TangentListAccessor tangents(this, __TangentInfoArray);
    if (create) {
      // Every entry written here is announced first: the undo step keeps only those.
      KeyElementsAccessor keys(this, __KeyList);
      KeyListAccessor in(this, __TInList);
      KeyListAccessor out(this, __TOutList);
      // The range is clipped to the key list: first 2 and count 5 on a list of 4 keys handle keys
      // 2 and 3. The tangent lists may be shorter than the key list, so each one is tested
      // separately.
      for (uint32_t i = first; i < first + count && i < keys.Array().size(); ++i) {
        keys.MarkElement(i);
        CKeyReverseFoot* key = NewKeyReverseFoot();
        keys.Array()[i].Reset(key);
        // The controller has to be set before the default records are made, because record N is
        // taken from it. Without a controller that step is skipped.
        key->SetTargetControllerIK(controller);
        if (controller) key->SetRefArrayDefaultValues();
        if (i < in.Array().size()) {
          in.MarkElement(i);
          CKeyReverseFoot* tangent = NewKeyReverseFoot();
          in.Array()[i].Reset(tangent);
          tangent->SetTargetControllerIK(controller);
        }
        if (i < out.Array().size()) {
          out.MarkElement(i);
          CKeyReverseFoot* tangent = NewKeyReverseFoot();
          out.Array()[i].Reset(tangent);
          tangent->SetTargetControllerIK(controller);
        }
        if (i < tangents.Array().size()) {
          tangents.MarkElement(i);
          tangents.Array()[i].Reset(NewTangentInfoListReverseFoot());
        }
      }
    }
    // The foot angles' tangent types, in (low nibble) and out (high nibble).
    const uint32_t type = static_cast<uint32_t>(controller ? controller->GetDefaultAngleTangentType() : 3);
    // This loop runs for existing keys too, so calling with create false still resets the tangent
    // types of the three foot angles. Entries without a list are passed over unmarked.
    for (uint32_t i = first; i < first + count && i < tangents.Array().size(); ++i) {
      CTangentInfoListBase* list = tangents.Array()[i].Get();
      if (!list) continue;
      tangents.MarkElement(i);
      // The list only grows here; one that already has more channels keeps them.
      if (list->TangentInfoChannels.size() < CTangentInfoListReverseFoot::ChannelCount)
        list->TangentInfoChannels.resize(CTangentInfoListReverseFoot::ChannelCount);
      // The pole angle is not among these channels, so this loop leaves its tangent type alone.
      for (unsigned channel : {TrackTypeIndexIK_RF::RollAngle, TrackTypeIndexIK_RF::TwistAngle,
                               TrackTypeIndexIK_RF::BankAngle}) {
        CTangentInfo& info = list->TangentInfoChannels[channel];
        // Multiplying the nibble by 0x11 copies it into both halves of the low byte: type 3 gives
        // 0x33, so a mode of 0x1202 becomes 0x1233. The bits above the low byte are kept.
        info.TangentMode = (info.TangentMode & ~0xFFu) | ((type & 0xFu) * 0x11u);
      }
    }
  }
  // Requests pending for the keys before are dropped: the keys are new.
  ClearKeyUpdateRequests(GetKeyCount());
  // The base is called with create false because the keys and tangents made above must stay; with
  // true it would be asked to create them a second time.
  CAnimTrackIK_VK::InitListsOrNotAndSetDefaultValues(false, first, count);
}

void CAnimTrackReverseFoot_VK::SetupAdditionalInfo(CDataObject* stack, CObject3D* target) {
  // The move/rotate/scale set-up alone: the IK track's would ask for a re-placement of every key.
  CAnimTrackMRS::SetupAdditionalInfo(stack, target);
  // The angle bits are added to the channels already enabled, and the target gets to restrict the
  // mask before it is stored. Storing it earlier would record channels the target does not offer.
  uint32_t mask = GetChannelMask() | TrackTypeIK_RF::AllTracksAngle;
  if (target) target->UpdateAvailableTrackMask(mask);
  SetMemberValue(this, __ChannelMask, mask);
  if (GetTargetRFC()) AddUpdateRequests(kAnglesAndControllerFromLeg);
}

unsigned CAnimTrackReverseFoot_VK::GetAllTracksMask() const {
  return TrackTypeIK_RF::AllTracksMRSAndAngle;
}

void CAnimTrackReverseFoot_VK::GetChannelIndicesFromChannelFlag(std::set<unsigned>& indices, bool includeMRS,
                                                                unsigned flags) const {
  // The set is not cleared here, so indices add up over several calls. Without includeMRS the pole
  // angle is not reported even when its flag is set, since only the base call could add it.
  if (includeMRS) CAnimTrackIK_VK::GetChannelIndicesFromChannelFlag(indices, true, flags);
  if (flags & TrackTypeIK_RF::RollAngle) indices.insert(TrackTypeIndexIK_RF::RollAngle);
  if (flags & TrackTypeIK_RF::TwistAngle) indices.insert(TrackTypeIndexIK_RF::TwistAngle);
  if (flags & TrackTypeIK_RF::BankAngle) indices.insert(TrackTypeIndexIK_RF::BankAngle);
}

bool CAnimTrackReverseFoot_VK::SetAngleValue(unsigned channel, int key, float value) {
  // The checks come before the accessor is opened, so a refused call marks no key. The range test
  // relies on the four angle channels being consecutive, 9 to 12.
  if (channel < TrackTypeIndexIK_RF::PoleAngle || channel > TrackTypeIndexIK_RF::BankAngle || key < 0 ||
      !GetKeyReverseFoot(static_cast<uint32_t>(key)))
    return false;
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(static_cast<uint32_t>(key));
  return GetKeyReverseFoot(static_cast<uint32_t>(key))->SetAngle(channel, value);
}

unsigned CAnimTrackReverseFoot_VK::UserForbiddenChannelMask() const {
  return TrackTypeMRS::ScaleXYZ;
}

// ---- Clipboard ----

void CAnimTrackReverseFoot_VK::CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element,
                                                            bool& created) {
  // A caller that already made an element passes created as true and keeps it. Setting the flag
  // here tells the base call below that the element exists, so the foot type is not replaced by a
  // plainer one.
  if (!created) {
    element = new ObjectKeyDataElementReverseFoot;
    created = true;
  }
  // The move/rotate/scale value and space alone: unlike the IK element, the value stays the track's.
  CAnimTrackMRS::CopyObjectKeyDataElementBase(frame, element, created);
  auto* foot = dynamic_cast<ObjectKeyDataElementReverseFoot*>(element);
  if (!foot) return;
  // The angles and the lock are zeroed before the early return, so an element copied without a
  // layer or controller still holds defined values.
  foot->poleAngle = foot->rollAngle = foot->twistAngle = foot->bankAngle = 0.f;
  foot->flag = 0;
  CAnimStack* stack = GetAnimStack();
  CControllerIK* controller = GetTargetRFC() ? GetControllerIK() : nullptr;
  if (!stack || !controller) return;
  // The angles are interpolated at the frame, not read from a key, so a copy between two keys
  // works as well.
  foot->poleAngle = controller->GetInterpolValueAngle(TrackTypeIndexIK_RF::PoleAngle, stack, frame);
  foot->rollAngle = controller->GetInterpolValueAngle(TrackTypeIndexIK_RF::RollAngle, stack, frame);
  foot->twistAngle = controller->GetInterpolValueAngle(TrackTypeIndexIK_RF::TwistAngle, stack, frame);
  foot->bankAngle = controller->GetInterpolValueAngle(TrackTypeIndexIK_RF::BankAngle, stack, frame);
  foot->flag = IsLockedAtFrame(frame) ? 1 : 0;
}

void CAnimTrackReverseFoot_VK::PasteObjectKeyDataElementBase(unsigned key,
                                                             const ObjectKeyDataElementBase* element,
                                                             unsigned channelMask, bool deduce) {
  CControllerIK* controller = GetTargetRFC() ? GetControllerIK() : nullptr;
  if (!controller) {
    CAnimTrackController3D_IK_RF::PasteObjectKeyDataElementBase(key, element, channelMask, deduce);
    return;
  }
  // An index without a reverse-foot key ends the paste here, before the move, rotate and scale
  // channels are looked at.
  if (!GetKeyReverseFoot(key)) return;
  const auto* foot = dynamic_cast<const ObjectKeyDataElementReverseFoot*>(element);
  CAnimStack* stack = GetAnimStack();
  // Only the angle channels the paste carries; a missing element pastes 0.
  const struct {
    unsigned mask;
    unsigned channel;
    float value;
  } angles[] = {
      {TrackTypeIK_RF::PoleAngle, TrackTypeIndexIK_RF::PoleAngle, foot ? foot->poleAngle : 0.f},
      {TrackTypeIK_RF::RollAngle, TrackTypeIndexIK_RF::RollAngle, foot ? foot->rollAngle : 0.f},
      {TrackTypeIK_RF::TwistAngle, TrackTypeIndexIK_RF::TwistAngle, foot ? foot->twistAngle : 0.f},
      {TrackTypeIK_RF::BankAngle, TrackTypeIndexIK_RF::BankAngle, foot ? foot->bankAngle : 0.f},
  };
  // The angles are written before the lock is handled below, because a locked key copies its
  // PoleAngle into RefPoleAngle and should take the pasted one.
  for (const auto& angle : angles)
    if (channelMask & angle.mask)
      controller->SetAngleValue(angle.channel, stack, static_cast<int>(key), angle.value);

  {
    KeyElementsAccessor accessor(this, __KeyList);
    accessor.MarkElement(key);
    CKeyReverseFoot* target = GetKeyReverseFoot(key);
    // Too few records are always retaken from the leg. With enough records, deduce keeps the
    // existing ones and its absence replaces them.
    if (target->RefArray.size() < target->RefRecordCount() || !deduce) {
      std::vector<CMRSKey> current;
      // One local key per chain object is collected, in chain order. Without a layer the vector
      // stays empty and is handed over like that.
      if (stack)
        for (CObject3D* object : ChainObjects()) current.push_back(object->GetLTK(stack, key));
      target->SetRefArrayCurrentValues(current);
    }
    // The lock is looked for through the controller element type, apart from the foot cast above.
    // A null element, an element of another type or a flag of 0 all unlock the key.
    const auto* controllerElement = dynamic_cast<const ObjectKeyDataElementController*>(element);
    if (controllerElement && controllerElement->flag) {
      target->RefPoleAngle = target->PoleAngle;
      target->Flags |= CKeyIK::FlagLocked;
    } else {
      target->Flags &= ~uint32_t(CKeyIK::FlagLocked);
    }
  }
  // A paste that carries angles alone has no pose to apply, so its key gets the 0x50 request and
  // the base paste is not called.
  if (channelMask & TrackTypeMRS::AllTracksMRS) {
    SetKeyUpdateRequest(key, RequestPastedPose);
    CAnimTrackController3D_IK_RF::PasteObjectKeyDataElementBase(key, element, channelMask, deduce);
  } else {
    SetKeyUpdateRequest(key, kAnglesAndControllerFromLeg);
  }
}

// ---- Bake and recomputation ----

void CAnimTrackReverseFoot_VK::Bake(const BakeInfos* infos, unsigned first, unsigned count,
                                    const std::vector<CAnimStackKey>& times) {
  CAnimTrackIK_VK::Bake(infos, first, count, times);
  AddUpdateRequests(kAnglesAndControllerFromLeg);
}

// Asking this question has a side effect: each call adds the three request bits 0x10, 0x20 and
// 0x40 to the track.
bool CAnimTrackReverseFoot_VK::SelfHandlesRecomputeAnimation() const {
  // The requests are bookkeeping of the update pass, not a member of the track.
  const_cast<CAnimTrackReverseFoot_VK*>(this)->AddUpdateRequests(kRecomputeFromLeg);
  return true;
}

// ---- Angle caches ----

void CAnimTrackReverseFoot_VK::AllocateInterpolationCacheAngle(std::vector<float>*& cache, unsigned channel,
                                                               size_t size) {
  // The track owns the three foot caches and hands out a plain pointer. That pointer goes stale
  // when the same channel is allocated again or CleanInterpolateCache runs. The pole angle and
  // other channels are left to the IK track.
  std::unique_ptr<std::vector<float>>* own = nullptr;
  switch (channel) {
    case TrackTypeIndexIK_RF::RollAngle:
      own = &_rollCache;
      break;
    case TrackTypeIndexIK_RF::TwistAngle:
      own = &_twistCache;
      break;
    case TrackTypeIndexIK_RF::BankAngle:
      own = &_bankCache;
      break;
    default:
      CAnimTrackIK_VK::AllocateInterpolationCacheAngle(cache, channel, size);
      return;
  }
  *own = std::make_unique<std::vector<float>>(size, 0.f);
  cache = own->get();
}

// True means that the channel is known, not that its cache exists: before allocation and after a
// clean-up the pointer returned for a foot angle is null.
bool CAnimTrackReverseFoot_VK::GetAngleInfos(std::vector<float>*& cache, unsigned channel) const {
  switch (channel) {
    case TrackTypeIndexIK_RF::RollAngle:
      cache = _rollCache.get();
      return true;
    case TrackTypeIndexIK_RF::TwistAngle:
      cache = _twistCache.get();
      return true;
    case TrackTypeIndexIK_RF::BankAngle:
      cache = _bankCache.get();
      return true;
    default:
      return CAnimTrackIK_VK::GetAngleInfos(cache, channel);
  }
}

// The flag is only ever raised here, so a caller can pass the same variable through several tracks
// and learn whether at least one cache was dropped.
void CAnimTrackReverseFoot_VK::CleanInterpolateCache(bool& cleaned) {
  if (_shoeCache) {
    _shoeCache.reset();
    cleaned = true;
  }
  for (std::unique_ptr<std::vector<float>>* cache : {&_rollCache, &_twistCache, &_bankCache}) {
    if (!*cache) continue;
    cache->reset();
    cleaned = true;
  }
  CAnimTrackIK_VK::CleanInterpolateCache(cleaned);
}

void CAnimTrackReverseFoot_VK::CheckLoadedEntries() const {
  CAnimTrackIK_VK::CheckLoadedEntries();
  // The kind required here is the one AsKeyReverseFoot tests for; a key of another kind would be
  // invisible to the foot code.
  CheckKeyKinds(CKeyReverseFoot::SmartStructReg());
}
