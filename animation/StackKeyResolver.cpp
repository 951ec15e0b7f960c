#include "animation/StackKeyResolver.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackKey.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/LayerMixFn.h"
#include "scene/Object3D.h"

CStackKeyResolver::CStackKeyResolver(CAnimTrackMRS* track) {
  CAnimStack* stack = track ? track->GetAnimStack() : nullptr;
  m_animation = stack ? stack->GetAnimation() : nullptr;
  m_target = track ? track->GetTarget() : nullptr;
  if (!m_animation || !m_target) return;
  // The animation mixes its layers from the last of the list to the first.
  const CReferenceArray<CAnimStack>& layers = m_animation->GetStackList();
  m_position = layers.GetCount();
  for (size_t i = 0; i < layers.GetCount(); ++i)
    if (layers.GetAt(i) == stack) m_position = i;
  if (m_position == layers.GetCount()) return;
  m_passThrough = false;
  m_stack = stack;
  // As CLayerMixFn::PrepareMixingData reads the layer, but for the key's value, which the solve
  // does not use.
  if (!(stack->GetFlags() & CAnimStack::FlagVisible)) return;
  m_own.additive = (stack->GetFlags() & CAnimStack::FlagAdditive) ? 1u : 0u;
  m_own.opacity = stack->GetOpacity();
  m_ownTrack = dynamic_cast<CAnimTrackMRS*>(m_target->GetTrack(stack));
  if (!m_ownTrack) return;
  m_own.channelMask = m_ownTrack->GetChannelMask();
  m_own.contributes = true;
  const std::vector<CAnimStackKey>& times = stack->GetTimeArray();
  m_timesRise = true;
  for (size_t i = 1; i < times.size() && m_timesRise; ++i) m_timesRise = times[i - 1].Time < times[i].Time;
}

CMRSKey CStackKeyResolver::Resolve(const CMRSKey& wanted, int frame) const {
  if (m_passThrough) return wanted;
  LayerSample own = m_own;
  if (own.contributes) {
    // Away from a key of the layer its fade weight counts.
    const StackKeySearch search = SearchStackKey(m_stack->GetTimeArray(), frame);
    if (!(search.exact && m_ownTrack->GetKeyMRS(search.index))) own.opacity *= search.weight;
  }
  return Solve(wanted, frame, own);
}

CMRSKey CStackKeyResolver::ResolveOnKey(const CMRSKey& wanted, unsigned keyIndex) const {
  if (m_passThrough) return wanted;
  const int frame = m_stack->Time(keyIndex);
  // On a key's own time the layer weighs its plain opacity (the fade weight there is 1).
  if (m_timesRise && keyIndex + 1 < m_stack->GetTimeArraySize()) return Solve(wanted, frame, m_own);
  return Resolve(wanted, frame);
}

CMRSKey CStackKeyResolver::Solve(const CMRSKey& wanted, int frame, const LayerSample& own) const {
  const CReferenceArray<CAnimStack>& layers = m_animation->GetStackList();
  // The layers below, mixed: the key beneath the track's layer.
  CMRSKey result;
  for (size_t i = layers.GetCount(); i-- > m_position + 1;)
    if (const CAnimStack* layer = layers.GetAt(i)) CLayerMixFn::MixMatrix(result, m_target, layer, frame);
  if (m_position == 0) {
    AntiMixLayer(result, wanted, own, false);
    return result;
  }
  // The layers above, taken off `wanted`.
  CMRSKey mixed = wanted;
  for (size_t i = 0; i < m_position; ++i) {
    const CAnimStack* layer = layers.GetAt(i);
    if (!layer) continue;
    CMRSKey beneath = mixed;
    CLayerMixFn::AntiMixMatrix(beneath, mixed, m_target, layer, frame, true);
    mixed = beneath;
  }
  AntiMixLayer(result, mixed, own, false);
  return result;
}
