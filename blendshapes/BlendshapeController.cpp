/*
 * Implements what a blendshape controller does with its two-value keys: limiting them, copying
 * them to the clipboard, mirroring them, mixing layers and importing. The admitted range is worked
 * out from the shape placements below the controller on each query, so it follows the child tree
 * without a cache. The keys themselves live in a CAnimTrackBlendshape, whose type is tested with
 * dynamic_cast before it is used. Mirroring and mixing each run in two steps, one method filling a
 * carrier object and another writing it to a track. Both steps pair entries by position, so their
 * key or frame lists must correspond.
 */
#include "blendshapes/BlendshapeController.h"

#include "animation/AnimStack.h"
#include "animation/ClipboardData.h"
#include "animation/LayerMixFn.h"
#include "animation/NodeMergeInfo.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/KeyBlendshape.h"
#include "blendshapes/ObjectKeyDataElementBlendshape.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/MirrorMatch.h"
#include "scene/SymmetricalInfo.h"

#include <memory>

POM_DATA_OBJECT_CLASS(CBlendshapeController, CController3D, "BlendshapeController", 0x1200, "");
POM_MEMBER(CBlendshapeController, BlendshapeChannelArray, _blendshapeChannelArray, 0);
POM_MEMBER(CBlendshapeController, Opened, _opened,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored);
POM_MEMBER(CBlendshapeController, Mesh, _mesh, 0);
POM_MEMBER(CBlendshapeController, IsUp, _isUp, 0);

namespace {

// The kind word of the mirror information a blendshape controller fills.
constexpr uint32_t kMirrorKind = 4;

// A placement is added before its own descendants, and the walk goes on below every child whatever
// its kind, which is how placements nested under channels are found. `out` is appended to, not
// cleared.
void CollectInfos(const CDataObject* object, std::vector<CBlendshapeInfoBlendshape*>& out) {
  for (CDataObject* child : object->GetChildren()) {
    if (child->IsKindOf(CBlendshapeInfoBlendshape::ClassReg()))
      out.push_back(static_cast<CBlendshapeInfoBlendshape*>(child));
    CollectInfos(child, out);
  }
}

}  // namespace

// Both reference members are constructed with this controller, and OnRefDeleted later tells them
// apart by address.
CBlendshapeController::CBlendshapeController() : _blendshapeChannelArray(this), _mesh(this) {}

CBlendshapeController::~CBlendshapeController() = default;

std::vector<CBlendshapeInfoBlendshape*> CBlendshapeController::GetBlendshapeInfos() const {
  std::vector<CBlendshapeInfoBlendshape*> infos;
  CollectInfos(this, infos);
  return infos;
}

// Bounds only ever widen, so the order of the placements does not matter. One shape in an up
// channel gives [0, 1] on axis 1; a further shape in a down channel makes it [-1, 1]. Axis 0 stays
// at [0, 0] until a left or right channel has a shape.
void CBlendshapeController::GetAxisRange(unsigned index, float& lower, float& upper) const {
  lower = 0.f;
  upper = 0.f;
  for (const CBlendshapeInfoBlendshape* info : GetBlendshapeInfos()) {
    const CBlendshapeChannel* channel = info->GetBlendshapeChannel();
    // The null test must stay first, because the next condition calls into the channel.
    if (!channel || channel->GetChannelIndex() != index || !info->GetBlendshape().Get()) continue;
    const uint32_t direction = channel->GetDirection();
    // The index test above already fixed the axis, so of the four named directions only right (3)
    // or left (2) arrives here for axis 0, and only up (0) or down (1) for axis 1.
    if (direction == 0 || direction == 3)
      upper = 1.f;
    else
      lower = -1.f;
  }
}

CBlendshapeController::EPositionSide CBlendshapeController::GetPositionSide(const CMirrorMatch& match) const {
  const QString name = GetName().GetName();
  if (match.IsLeft(name)) return EPositionSide::Left;
  if (match.IsRight(name)) return EPositionSide::Right;
  return EPositionSide::Middle;
}

CAnimTrackBlendshape* CBlendshapeController::GetBlendshapeTrack(const CAnimStack* stack) const {
  return dynamic_cast<CAnimTrackBlendshape*>(GetTrack(stack));
}

float CBlendshapeController::LimitAxisValue(unsigned axis, float value) const {
  return CKeyBlendshape::LimitValue(axis, value, *this);
}

void CBlendshapeController::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CController3D::OnRefDeleted(reference, target);
  if (reference == &_blendshapeChannelArray) {
    CRefArrayAccessor<CBlendshapeChannel> accessor(this, __BlendshapeChannelArray);
    accessor.Remove(target);
  } else if (reference == &_mesh && IsInDocument() && !IsDocumentLoading() &&
             !(GetObjectFlags() & ObjectFlagBeingDestroyed)) {
    // Reached only for a controller that is in a document, outside loading. The flag test keeps a
    // controller whose own destruction is under way from being erased once more.
    Erase();
  }
}

RGBAi CBlendshapeController::GetColorInSloughToTargetDialog() const {
  return RGBAi{14, 82, 114, 255};
}

CAnimTrackBase* CBlendshapeController::CreateTrackVirtual(CAnimStack*) {
  return CAnimTrackBlendshape::Create_();
}

void CBlendshapeController::CopyClipboardKeyData(CClipboard::ObjectKeyData& data,
                                                 const CClipboard::KeyData& request,
                                                 const std::vector<uint8_t>& selection, CAnimTrackBase* track,
                                                 CAnimStack* stack, int frame) {
  // Set ahead of the track test, so the kind word is written even when no element follows.
  data.kind = 0;
  auto* blendshapeTrack = dynamic_cast<CAnimTrackBlendshape*>(track);
  if (!blendshapeTrack) return;
  // `selection` is not consulted on this path: the track is sampled at `frame`, which need not be
  // the time of a key.
  if (request.gaps.empty()) {
    auto element = std::make_unique<ObjectKeyDataElementBlendshape>();
    element->key = blendshapeTrack->GetInterpolValue(stack, frame);
    // The unique_ptr gives the element up here, so `data` has to own it from now on.
    data.AddElement(element.release());
    return;
  }
  // With flags {1, 0, 1, 1} keys 0 and 2 are copied. Writing the bound as i + 1 also copes with an
  // empty selection, where size() - 1 would wrap around.
  for (size_t i = 0; i + 1 < selection.size(); ++i) {
    if (!selection[i]) continue;
    const CKeyBlendshape* key = blendshapeTrack->GetKeyBlendshape(static_cast<uint32_t>(i));
    if (!key) continue;
    auto element = std::make_unique<ObjectKeyDataElementBlendshape>();
    element->key.CopyFrom(*key);
    data.AddElement(element.release());
  }
}

void CBlendshapeController::CopyInfosToMirror(std::vector<SymmetricalInfo>& infos, CAnimStack*,
                                              CAnimTrackBase* track, std::vector<Controller3DInfo>&,
                                              const std::vector<unsigned>& keyIndices, const CMRSKey&,
                                              const CMRSKey&, const CCharacter*, const CMirrorMatch&,
                                              bool mirror) {
  // The entry to fill must already have been appended by the caller; without one there is nowhere
  // to write.
  if (infos.empty()) return;
  SymmetricalInfo& info = infos.back();
  info.controllerFlag = kMirrorKind;
  const auto* blendshapeTrack = dynamic_cast<const CAnimTrackBlendshape*>(track);
  for (unsigned key : keyIndices) {
    // A key that cannot be found still gets a row of zeros. Skipping it would shift the later
    // rows, and the apply step pairs rows with keys by position.
    const CKeyBlendshape* source = blendshapeTrack ? blendshapeTrack->GetKeyBlendshape(key) : nullptr;
    std::vector<float> values =
        source ? source->_values : std::vector<float>(CKeyBlendshape::ValueCount, 0.f);
    // Pads or cuts the copied list, so that each row has the same length whatever the key held.
    values.resize(CKeyBlendshape::ValueCount, 0.f);
    // Only the horizontal value changes sign: (0.4, 0.7) becomes (-0.4, 0.7).
    if (mirror) values[0] = -values[0];
    info.channelValues.push_back(values);
  }
}

void CBlendshapeController::ApplyMirrorSelectedKeysToSymmetricalObject(
    const SymmetricalInfo& info, CAnimStack*, CAnimTrackBase* targetTrack,
    const std::vector<Controller3DInfo>&, const std::vector<unsigned>& keyIndices, unsigned channelMask,
    const CMRSKey&, const CMRSKey&, const CMRSKey&, CObject3D*) {
  auto* track = dynamic_cast<CAnimTrackBlendshape*>(targetTrack);
  if (!track) return;
  // Row i goes to key keyIndices[i], and the shorter of the two lists ends the loop.
  for (size_t i = 0; i < keyIndices.size() && i < info.channelValues.size(); ++i) {
    const std::vector<float>& values = info.channelValues[i];
    // Shifting HorizontalBit by the axis gives that axis's channel bit, used both to test the mask
    // and to name the channel to SetValue. An axis missing from the mask keeps the value the
    // target key has.
    for (unsigned index = 0; index < 2 && index < values.size(); ++index)
      if (channelMask & (CKeyBlendshape::HorizontalBit << index))
        track->SetValue(keyIndices[i], CKeyBlendshape::HorizontalBit << index, values[index]);
  }
}

void CBlendshapeController::Mixer_ComputeRelativeMixedKeys(NodeMergeInfo*& info, const std::set<int>& frames,
                                                           CAnimation* animation,
                                                           const std::vector<const CAnimStack*>& stacks) {
  auto* merge = dynamic_cast<NodeMergeInfoBlendshape*>(info);
  if (!merge) return;
  // Sized up front because the loop fills it by index. A std::set iterates in ascending order, so
  // frames 12, 3 and 7 put frame 3 in key 0, frame 7 in key 1 and frame 12 in key 2.
  merge->blendshapeKeys.assign(frames.size(), CKeyBlendshape());
  size_t i = 0;
  for (int frame : frames) {
    const BlendshapeAxisValues mixed = CLayerMixFn::ComputeMixedBlendshapeKey(this, animation, stacks, frame);
    merge->blendshapeKeys[i++]._values = {mixed.values[0], mixed.values[1]};
  }
}

bool CBlendshapeController::Mixer_Merge(NodeMergeInfo* info, const std::set<int>& frames,
                                        CAnimStack* target) {
  // Ownership is taken before any test, so `info` is deleted on the failing return too. `merge`
  // points to the same object and stays valid until the method ends.
  std::unique_ptr<NodeMergeInfo> owned(info);
  const auto* merge = dynamic_cast<const NodeMergeInfoBlendshape*>(info);
  auto* track = dynamic_cast<CAnimTrackBlendshape*>(CreateTrack(target));
  if (!merge || !track) return false;
  SetMemberValue(track, CAnimTrackBase::__ChannelMask, merge->channelMask);
  // Merged key i goes to key i of the track, so the times of the target layer are expected to
  // follow `frames` in ascending order.
  for (size_t i = 0; i < frames.size() && i < merge->blendshapeKeys.size(); ++i)
    track->CopyKeyInto(static_cast<unsigned>(i), merge->blendshapeKeys[i]);
  return true;
}

void CBlendshapeController::POAN_ImportNotification(CAnimTrackBase* track, CObject3D*,
                                                    CAnimTrackBase* imported) {
  auto* target = dynamic_cast<CAnimTrackBlendshape*>(track);
  const auto* source = dynamic_cast<const CAnimTrackBlendshape*>(imported);
  if (!target || !source) return;
  // Keys are paired by index, not by time. With five imported keys and three in the target, keys 0
  // to 2 are copied.
  for (uint32_t i = 0; i < source->GetKeyCount() && i < target->GetKeyCount(); ++i)
    if (const CKeyBlendshape* key = source->GetKeyBlendshape(i)) target->CopyKeyInto(i, *key);
}
