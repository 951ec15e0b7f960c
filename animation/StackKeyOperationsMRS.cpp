// The move/rotate/scale track's side of the layer-wide key operations: a frame's value and space
// copied into an element and pasted into a key, and the samples of a bake.

#include "animation/AnimTrackMRS.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/MRSTrackReading.h"
#include "animation/StackKeyOperationsData.h"
#include "animation/TangentInfo.h"
#include "animation/TangentInfoListBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Object3D.h"

#include <algorithm>

// Both destructors are virtual because the layer operations delete elements and samples through
// base pointers.
ObjectKeyDataElementBase::~ObjectKeyDataElementBase() = default;
BakeInfos::~BakeInfos() = default;

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

}  // namespace

void CAnimTrackMRS::CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element,
                                                 bool& created) {
  CAnimStack* stack = GetAnimStack();
  CObject3D* target = GetTarget();
  // A false flag asks for a new element, which the caller then owns; a true one means the caller
  // supplied an element to refill.
  if (!created) {
    element = new ObjectKeyDataElementMRS;
    created = true;
  }
  // A supplied element of another track type fails the cast and is left untouched.
  auto* mrs = dynamic_cast<ObjectKeyDataElementMRS*>(element);
  if (!mrs) return;
  mrs->value = ValueForElement(stack, frame);
  // The space is read at the same frame as the value, because the value means nothing without the
  // space it is expressed in.
  mrs->space = target ? target->GetSpaceFromFrame(stack ? stack->GetAnimation() : nullptr,
                                                  static_cast<unsigned>(frame), nullptr)
                      : nullptr;
}

CMRSKey CAnimTrackMRS::ValueForElement(CAnimStack* stack, int frame) {
  // The value the per-frame cache gives, without building the whole cache for one frame when it
  // is not there: the key about to be written drops it anyway. Frames the target's constraint takes
  // over come from the cache, which holds the constraint's values.
  if (_valueCache || _uncachedData || !stack || TargetOverridesAnInterval(*stack))
    return *GetInterpolValue(stack, frame);
  const int frames = static_cast<int>(GetNbFrames(stack));
  // With no frames to evaluate, the first key's value stands in, or a default value when the track
  // has no key.
  if (frames <= 0 || stack->GetTimeArraySize() == 0) {
    const CKeyMRS* first = GetKeyMRS(0);
    return first ? first->GetMRS() : CMRSKey();
  }
  // Evaluation works on positions in the frame list, so the frame is first mapped relative to the
  // layer's first time, taking looping into account.
  return EvaluateMRSTrackEntry(
      *this, *stack, frames,
      FrameListEntryIndex(frame, stack->Time(0), static_cast<size_t>(frames), stack->IsLooping()));
}

void CAnimTrackMRS::PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                                  unsigned channelMask, bool) {
  const auto* mrs = dynamic_cast<const ObjectKeyDataElementMRS*>(element);
  // An element from another kind of track, a null element or an index past the keys leaves the
  // track unchanged.
  if (!mrs || key >= GetKeyCount()) return;
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(key);
  CKeyMRS* target = GetKeyMRS(key);
  if (!target) return;
  // A null space is copied as null. A space under a different file root object is not recorded,
  // and the key keeps the space it had.
  if (!mrs->space)
    target->SetSpace(nullptr);
  else if (mrs->space->GetFileRootObject() == GetFileRootObject())
    target->SetSpace(mrs->space);
  // With the full mask the value is assigned whole, which avoids the round trip through channel
  // values.
  if ((channelMask & TrackTypeMRS::AllTracksMRS) == TrackTypeMRS::AllTracksMRS) {
    target->SetMRS(mrs->value);
    return;
  }
  std::vector<float> values;
  std::vector<float> pasted;
  target->GetMRS().ConvertToChannelValues(values);
  mrs->value.ConvertToChannelValues(pasted);
  // Bit i of the mask selects channel i: a mask of 5 takes channels 0 and 2 from the element and
  // leaves the others as the key had them.
  for (size_t i = 0; i < values.size() && i < pasted.size(); ++i)
    if (channelMask & (1u << i)) values[i] = pasted[i];
  target->SetMRS(CMRSKey::BuildFromChannelValues(values));
}

void CAnimTrackMRS::StoreInfoBeforeBake(CAnimStack* stack, BakeInfos*& infos, unsigned first, unsigned count,
                                        bool& created) {
  if (!created) {
    infos = new BakeInfosMRS;
    created = true;
  }
  auto* samples = dynamic_cast<BakeInfosMRS*>(infos);
  if (!samples || !stack) return;
  // A negative first frame arrives as a large unsigned number, and this cast restores it, so -5 is
  // -5 again.
  const int start = static_cast<int>(first);
  for (unsigned i = 0; i < count; ++i) {
    const int frame = static_cast<int>(int64_t(start) + i);
    // Samples are stored as copies under their absolute frame, so they outlast the old keys and
    // can be found by time in Bake.
    samples->values[frame] = *GetInterpolValue(stack, frame);
    samples->spaces[frame] = GetSpaceFromFrame(frame);
  }
}

void CAnimTrackMRS::Bake(const BakeInfos* infos, unsigned, unsigned count,
                         const std::vector<CAnimStackKey>& times) {
  const auto* samples = dynamic_cast<const BakeInfosMRS*>(infos);
  // A null or foreign sample object ends the bake here, before keys or tangents are touched.
  if (!samples) return;
  // Limiting the count to the shortest of the request, the key list and the time array keeps both
  // GetKeyMRS(i) and times[i] in range.
  count = std::min<unsigned>(count, std::min<unsigned>(GetKeyCount(), static_cast<unsigned>(times.size())));
  {
    // This accessor is confined to the block so that the key list edit is closed before the
    // tangent edit opens.
    KeyElementsAccessor accessor(this, __KeyList);
    for (unsigned i = 0; i < count; ++i) {
      CKeyMRS* key = GetKeyMRS(i);
      if (!key) continue;
      accessor.MarkElement(i);
      // The lookup uses the entry's time, not its index: when the bake starts at frame 10, key 0
      // takes the sample of frame 10.
      const auto value = samples->values.find(times[i].Time);
      const auto space = samples->spaces.find(times[i].Time);
      // A time without a sample gives a default value and a null space, meaning the target's
      // parent.
      key->SetMRS(value != samples->values.end() ? value->second : CMRSKey());
      key->SetSpace(space != samples->spaces.end() ? space->second : nullptr);
    }
  }
  // Spline in and out, unified, on the nine channels (which SetTangentsInfos does not walk), under
  // one accessor for the whole bake.
  CArrayAccessor<CSmartPointer<CTangentInfoListBase>> tangents(this, __TangentInfoArray);
  std::vector<CSmartPointer<CTangentInfoListBase>>& lists = tangents.Array();
  // Tangent lists may be fewer than the keys, and a slot may be null, so both are checked apart
  // from the key loop.
  for (unsigned i = 0; i < count && i < lists.size(); ++i) {
    CTangentInfoListBase* list = lists[i].Get();
    if (!list) continue;
    for (unsigned channel = 0;
         channel < TrackTypeIndexMRS::MRSTypesCount && channel < list->GetChannelCount(); ++channel) {
      CTangentInfo& info = list->TangentInfoChannels[channel];
      // The flag picks the side of the key, so the type is set once for each side before the two
      // are unified.
      info.SetType(CTangentInfo::Spline, true);
      info.SetType(CTangentInfo::Spline, false);
      info.SetUnified(true);
    }
  }
}
