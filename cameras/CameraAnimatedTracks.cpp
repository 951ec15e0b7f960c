// What an animated camera does with its tracks: the camera track it makes in every layer, its field
// of view mixed over the layers, read and written per layer, and its key copy to the clipboard.

#include "scene/CameraAnimated.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animation/ClipboardData.h"
#include "animation/LayerMixFn.h"
#include "cameras/AnimTrackCamera.h"
#include "cameras/KeyCamera.h"
#include "cameras/ObjectKeyDataElementCamera.h"
#include "objectmodel/FileObject.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/Looker.h"
#include "scene/Character.h"

#include <algorithm>
#include <memory>

namespace {

// The camera's track in `stack` when it is a camera track.
CAnimTrackCamera* CameraTrackIn(const CCameraAnimated& camera, const CAnimStack* stack) {
  // A null layer, a layer without a track for this camera and a track of another class all come
  // back as null, so callers need a single test.
  return stack ? dynamic_cast<CAnimTrackCamera*>(camera.GetTrack(stack)) : nullptr;
}

}  // namespace

float CCameraAnimated::GetFOV(int frame) {
  // CurrentFrame is a marker, not a real frame, so it is swapped for the document's frame before
  // the layers are mixed; a camera outside a document uses frame 0.
  if (frame == CurrentFrame) {
    const auto* document = dynamic_cast<const CFileObject*>(GetFileRootObject());
    frame = document ? document->GetCurrentFrame() : 0;
  }
  CCharacter* character = FindCharacter_Tmp();
  return CLayerMixFn::ComputeFOVValue(this, character ? character->GetCurrentAnim() : nullptr, frame);
}

float CCameraAnimated::GetInterpolValueFOV(unsigned channel, const CAnimStack* stack, int frame) {
  // Other channels read as 0, and so does a layer without a camera track, so a result of 0 doesn't
  // prove that a key holds 0.
  if (channel != FOVChannel) return 0.f;
  CAnimTrackCamera* track = CameraTrackIn(*this, stack);
  return track ? track->GetInterpolFOV(frame) : 0.f;
}

float CCameraAnimated::GetInterpolValueFOV(const CAnimStack* stack, int frame) {
  return GetInterpolValueFOV(FOVChannel, stack, frame);
}

void CCameraAnimated::SetFOVValue(unsigned channel, CAnimStack* stack, uint32_t key, float value) {
  // Without a camera track in the layer the value is dropped silently; no track is created here.
  if (CAnimTrackCamera* track = CameraTrackIn(*this, stack)) track->SetFOVValue(channel, key, value);
}

// The casts to CAnimTrackCamera throughout these methods find a track only because this creates
// that class, whatever the layer.
CAnimTrackBase* CCameraAnimated::CreateTrackVirtual(CAnimStack* /*stack*/) {
  return CAnimTrackCamera::Create_();
}

void CCameraAnimated::OnKeyChanged(CAnimTrackBase* track) {
  CCamera::OnKeyChanged(track);
  // Cached interpolated values were computed from the old key, so they are dropped once the base
  // class has handled the change.
  if (auto* camera = dynamic_cast<CAnimTrackCamera*>(track)) {
    bool cleaned = false;
    camera->CleanInterpolateCache(cleaned);
  }
}

// The given layer only serves to find its animation: every layer of that animation that has a
// camera track is invalidated, not just this one.
void CCameraAnimated::InvalidateAll(CAnimStack* stack) {
  const CDataObject* parent = stack ? stack->GetParent() : nullptr;
  const auto* animation = dynamic_cast<const CAnimation*>(parent);
  if (!animation) return;
  const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
  for (size_t i = 0; i < stacks.GetCount(); ++i)
    if (CAnimTrackCamera* track = CameraTrackIn(*this, stacks.GetAt(i))) InvalidateAll(track);
}

void CCameraAnimated::InvalidateAll(CAnimTrackCamera* track) {
  if (!track) return;
  track->InvalidateMember(CAnimTrackBase::__KeyList);
  track->InvalidateMember(CAnimTrackBase::__TInList);
  track->InvalidateMember(CAnimTrackBase::__TOutList);
}

void CCameraAnimated::UpdateAvailableTrackMask(uint32_t& channelMask) const {
  // The mask is only narrowed: a bit the caller left clear stays clear.
  channelMask &= TrackTypeMRS::AllTracksMRS | FOVChannelBit;
}

// With no gaps in the request, one element is sampled at `frame`, whether or not a key lies there;
// otherwise each selected key gives one element with its stored values.
void CCameraAnimated::CopyClipboardKeyData(CClipboard::ObjectKeyData& data,
                                           const CClipboard::KeyData& request,
                                           const std::vector<uint8_t>& selection, CAnimTrackBase* track,
                                           CAnimStack* stack, int frame) {
  auto* camera = dynamic_cast<CAnimTrackCamera*>(track);
  if (!camera) return;
  data.kind = 0;
  const CLooker* looker = camera->GetCameraLooker();
  const CAnimTrackIK_VK* lock = looker ? looker->GetIKTrack(stack) : nullptr;
  if (request.gaps.empty()) {
    auto element = std::make_unique<ObjectKeyDataElementCamera>();
    element->value = *camera->GetInterpolValue(stack, frame);
    // The frame is clamped before the cast because a negative one, such as -5, would become a huge
    // unsigned number.
    element->space = GetSpaceFromFrameFromParticularStack(stack ? stack->GetAnimation() : nullptr,
                                                          static_cast<unsigned>(std::max(frame, 0)), stack);
    element->fov = GetInterpolValueFOV(FOVChannel, stack, frame);
    const auto* document = dynamic_cast<const CFileObject*>(GetFileRootObject());
    element->locked = lock && lock->IsLockedAtFrame(document ? document->GetCurrentFrame() : 0) ? 1u : 0u;
    // release() gives up the unique_ptr's ownership, so the element must not be deleted here.
    data.AddElement(element.release());
    return;
  }
  const CDataObject* parent = GetParent();
  // The last selection entry is the closing entry of the layer, which is no key.
  for (size_t key = 0; key + 1 < selection.size() && key < camera->GetKeyCount(); ++key) {
    if (!selection[key]) continue;
    const CKeyCamera* stored = camera->GetKeyCamera(static_cast<uint32_t>(key));
    if (!stored) continue;
    auto element = std::make_unique<ObjectKeyDataElementCamera>();
    element->value = stored->GetMRS();
    // A null space stands for the camera's own parent; any other space is kept as a pointer.
    element->space = stored->GetSpace() == parent ? nullptr : stored->GetSpace();
    element->fov = stored->FOV;
    // Without a looker or its IK track in this layer, `lock` is null and the key is copied as
    // unlocked.
    element->locked = lock && lock->IsLockedKey(static_cast<int>(key)) ? 1u : 0u;
    data.AddElement(element.release());
  }
}
