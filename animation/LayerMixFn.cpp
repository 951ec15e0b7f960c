#include "animation/LayerMixFn.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixing.h"
#include "scene/Object3D.h"

namespace {

// The stack's contribution as a layer sample; not contributing when PrepareMixingData says so.
LayerSample Sample(const CAnimStack* stack, CObject3D* object, int frame) {
  LayerSample layer;
  layer.contributes = CLayerMixFn::PrepareMixingData(stack, object, frame, layer.additive, layer.opacity,
                                                     layer.channelMask, layer.value);
  return layer;
}

}  // namespace

bool CLayerMixFn::PrepareMixingData(const CAnimStack* stack, CObject3D* object, int frame, unsigned& additive,
                                    float& opacity, unsigned& channelMask, CMRSKey& value) {
  if (!stack || !object || !(stack->GetFlags() & CAnimStack::FlagVisible)) return false;
  additive = (stack->GetFlags() & CAnimStack::FlagAdditive) ? 1u : 0u;
  opacity = stack->GetOpacity();
  auto* track = dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack));
  if (!track) return false;
  channelMask = track->GetChannelMask();
  const StackKeySearch search = SearchStackKey(stack->GetTimeArray(), frame);
  const CKeyMRS* key = search.exact ? track->GetKeyMRS(search.index) : nullptr;
  if (key) {
    value = key->GetMRS();
  } else {
    opacity *= search.weight;
    value = *track->GetInterpolValue(stack, frame);
  }
  return true;
}

void CLayerMixFn::ComputeOpacity(float& opacity, unsigned keyIndex, int frame,
                                 const std::vector<CAnimStackKey>& times) {
  ::ComputeOpacity(opacity, keyIndex, frame, times);
}

void CLayerMixFn::MixMatrix(CMRSKey& key, CObject3D* object, const CAnimStack* stack, int frame) {
  MixLayer(key, Sample(stack, object, frame));
}

void CLayerMixFn::AntiMixMatrix(CMRSKey& result, const CMRSKey& mixed, CObject3D* object,
                                const CAnimStack* stack, int frame, bool solveBase) {
  AntiMixLayer(result, mixed, Sample(stack, object, frame), solveBase);
}

CMRSKey CLayerMixFn::ComputeMixedLTK(CObject3D* object, CAnimation* animation, int frame) {
  std::vector<const CAnimStack*> stacks;
  if (animation)
    for (size_t i = 0; i < animation->GetStackList().GetCount(); ++i)
      stacks.push_back(animation->GetStackList()[i]);
  return ComputeMixedLTK(object, animation != nullptr, stacks, frame);
}

CMRSKey CLayerMixFn::ComputeMixedLTK(CObject3D* object, bool animated,
                                     const std::vector<const CAnimStack*>& stacks, int frame) {
  const CMRSKey base = object->MixesFromIdentityKey() ? CMRSKey() : object->GetUsefulLTK();
  if (!animated || object->GetControllerIndex() < 0) return base;
  std::vector<LayerSample> layers;
  layers.reserve(stacks.size());
  for (const CAnimStack* stack : stacks) layers.push_back(Sample(stack, object, frame));
  return ::ComputeMixedLTK(base, layers);
}

CMRSKey CLayerMixFn::ComputeRelativeMixedMRSKey(CObject3D* object, CAnimation* animation,
                                                const std::vector<const CAnimStack*>& stacks, int frame) {
  if (!animation || object->GetControllerIndex() < 0) return CMRSKey();
  std::vector<LayerSample> layers;
  for (const CAnimStack* stack : stacks) layers.push_back(Sample(stack, object, frame));
  return MixLayers(layers);
}
