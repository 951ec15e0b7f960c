/*
 * Works out what an object shows at a frame when several animation layers act on it, for
 * transforms, blendshape axes and camera fields of view. Transforms go through PrepareMixingData,
 * which turns a stack into a LayerSample; the samples are then handed to the free mixing
 * functions. Blendshapes and fields of view have no sample step: each stack is mixed straight onto
 * the running value, from the last list entry to the first. In all three, a frame that hits a key
 * takes the key's value at plain opacity, and other frames take an interpolated value at faded
 * opacity.
 */
#include "animation/LayerMixFn.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixing.h"
#include "objectmodel/FileObject.h"
#include "scene/Object3D.h"
#include "ui/dialogs/DialogManager.h"

namespace {

// The field of view of a camera that no layer gives one.
constexpr float kDefaultFOV = 30.f;
// The transform mode in which a camera outside an animation shows the current layer's field of view.
constexpr int kAnimatedTransformMode = 5;

// A null stack counts as hidden, so callers need no null test of their own.
bool IsVisible(const CAnimStack* stack) {
  return stack && (stack->GetFlags() & CAnimStack::FlagVisible);
}

// The stacks of the animation's "StackList", top layer first.
std::vector<const CAnimStack*> StacksOf(const CAnimation* animation) {
  std::vector<const CAnimStack*> stacks;
  if (animation)
    for (size_t i = 0; i < animation->GetStackList().GetCount(); ++i)
      stacks.push_back(animation->GetStackList()[i]);
  return stacks;
}

// The stack's contribution as a layer sample; not contributing when PrepareMixingData says so.
LayerSample Sample(const CAnimStack* stack, CObject3D* object, int frame) {
  LayerSample layer;
  // On failure the additive flag and opacity may already be filled in, so whoever reads the sample
  // has to go by `contributes`.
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
  // Null both when the object has no track in this stack and when the track is of another kind.
  auto* track = dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack));
  if (!track) return false;
  channelMask = track->GetChannelMask();
  const StackKeySearch search = SearchStackKey(stack->GetTimeArray(), frame);
  // An exact hit without a key object leaves this null and falls through to interpolation.
  const CKeyMRS* key = search.exact ? track->GetKeyMRS(search.index) : nullptr;
  if (key) {
    value = key->GetMRS();
  } else {
    // The fade scales the layer's own opacity: 0.8 with a weight of 0.5 mixes at 0.4.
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

// Takes its sample the same way as MixMatrix, so undoing a mix at a frame uses the opacity, mask
// and additive flag that the forward mix used.
void CLayerMixFn::AntiMixMatrix(CMRSKey& result, const CMRSKey& mixed, CObject3D* object,
                                const CAnimStack* stack, int frame, bool solveBase) {
  AntiMixLayer(result, mixed, Sample(stack, object, frame), solveBase);
}

namespace {

// The object's useful key with the layers mixed onto it, `stackAt(i)` giving the i-th of `count`
// stacks, top layer first.
template <class StackAt>
CMRSKey MixedLTK(CObject3D* object, bool animated, size_t count, const StackAt& stackAt, int frame) {
  // The object is used here without a null test, so callers must pass one.
  const CMRSKey base = object->MixesFromIdentityKey() ? CMRSKey() : object->GetUsefulLTK();
  if (!animated || object->GetControllerIndex() < 0) return base;
  // A drag evaluates every selected joint at every selected key: the samples go into a buffer kept
  // from one call to the next instead of a vector allocated per call. A call made while the buffer
  // is in use (a layer's value read through another object's mix) fills a vector of its own.
  thread_local std::vector<LayerSample> kept;
  // Being locals of a template, the buffer and this flag exist once per StackAt type as well as
  // per thread: the two ComputeMixedLTK overloads pass different lambdas and so never share a
  // buffer.
  thread_local bool inUse = false;
  std::vector<LayerSample> own;
  struct Claim {
    // Read before the constructor body sets the flag, so it is true only for the outermost call.
    // Only that call clears the flag again; if a nested one did, the next nested call would empty
    // the buffer still being filled. The destructor runs after the return value is computed, so
    // the samples stay claimed while they are mixed.
    bool first = !inUse;
    Claim() { inUse = true; }
    ~Claim() {
      if (first) inUse = false;
    }
  } claim;
  std::vector<LayerSample>& layers = claim.first ? kept : own;
  // Drops the previous call's samples but keeps the capacity, which is what saves the allocation.
  layers.clear();
  layers.reserve(count);
  for (size_t i = 0; i < count; ++i) layers.push_back(Sample(stackAt(i), object, frame));
  return ::ComputeMixedLTK(base, layers);
}

}  // namespace

CMRSKey CLayerMixFn::ComputeMixedLTK(CObject3D* object, CAnimation* animation, int frame) {
  // The animation's stacks are read in place rather than copied into a vector at every call.
  const size_t count = animation ? animation->GetStackList().GetCount() : 0;
  return MixedLTK(
      object, animation != nullptr, count,
      [animation](size_t i) -> const CAnimStack* { return animation->GetStackList()[i]; }, frame);
}

CMRSKey CLayerMixFn::ComputeMixedLTK(CObject3D* object, bool animated,
                                     const std::vector<const CAnimStack*>& stacks, int frame) {
  return MixedLTK(
      object, animated, stacks.size(), [&stacks](size_t i) { return stacks[i]; }, frame);
}

CMRSKey CLayerMixFn::ComputeRelativeMixedMRSKey(CObject3D* object, CAnimation* animation,
                                                const std::vector<const CAnimStack*>& stacks, int frame) {
  // The animation serves only as a switch here; the layers come from `stacks` alone, and the
  // object's useful local key plays no part.
  if (!animation || object->GetControllerIndex() < 0) return CMRSKey();
  std::vector<LayerSample> layers;
  for (const CAnimStack* stack : stacks) layers.push_back(Sample(stack, object, frame));
  return MixLayers(layers);
}

void CLayerMixFn::MixBlendshape(BlendshapeAxisValues& key, CObject3D* controller, const CAnimStack* stack,
                                int frame) {
  if (!controller || !IsVisible(stack)) return;
  auto* track = dynamic_cast<BlendshapeTrackReader*>(controller->GetTrack(stack));
  if (!track) return;
  const std::vector<CAnimStackKey>& times = stack->GetTimeArray();
  const StackKeySearch search = SearchStackKey(times, frame);
  float opacity = stack->GetOpacity();
  std::vector<float> values;
  if (search.exact) values = track->GetKeyValues(search.index);
  // Empty either because the frame is not on a key or because the key holds no values; both cases
  // fall back to the faded interpolated value.
  if (values.empty()) {
    ::ComputeOpacity(opacity, search.index, frame, times);
    values = track->GetInterpolValues(stack, frame);
  }
  const unsigned additive = (stack->GetFlags() & CAnimStack::FlagAdditive) ? 1u : 0u;
  const auto* limits = dynamic_cast<const BlendshapeAxisLimits*>(controller);
  for (unsigned axis = 0; axis < 2 && axis < values.size(); ++axis) {
    const float mixed = MixBlendshapeValue(key.values[axis], values[axis], opacity, additive);
    // The limit applies after each layer, so the next one builds on the limited value. In a range
    // ending at 1, 0.9 plus 0.4 becomes 1, and a further -0.3 gives 0.7, not 1.
    key.values[axis] = limits ? limits->LimitAxisValue(axis, mixed) : mixed;
  }
}

BlendshapeAxisValues CLayerMixFn::ComputeMixedBlendshapeKey(CObject3D* object, CAnimation* animation,
                                                            const std::vector<const CAnimStack*>& stacks,
                                                            int frame) {
  BlendshapeAxisValues key;
  if (!animation || !object || object->GetControllerIndex() < 0) return key;
  // The list has the top layer first, so walking it backwards mixes the bottom layer first and
  // lets upper layers act on the result.
  for (auto it = stacks.rbegin(); it != stacks.rend(); ++it) MixBlendshape(key, object, *it, frame);
  return key;
}

void CLayerMixFn::MixFOV(float& fov, CObject3D* camera, const CAnimStack* stack, int frame) {
  if (!camera || !IsVisible(stack)) return;
  auto* track = dynamic_cast<CameraFOVTrackReader*>(camera->GetTrack(stack));
  auto* reader = dynamic_cast<CameraFOVReader*>(camera);
  if (!track || !reader || track->IsFOVChannelDisabled()) return;
  const std::vector<CAnimStackKey>& times = stack->GetTimeArray();
  const StackKeySearch search = SearchStackKey(times, frame);
  float opacity = stack->GetOpacity();
  // -1 stands for "no key value" both off a key and on a key that holds none, so one test below
  // covers the two.
  float value = search.exact ? track->GetKeyFOV(search.index) : -1.f;
  if (value == -1.f) {
    ::ComputeOpacity(opacity, search.index, frame, times);
    value = reader->GetInterpolValueFOV(stack, frame);
  }
  ::MixFOV(fov, value, opacity);
}

float CLayerMixFn::ComputeFOVValue(CObject3D* object, CAnimation* animation, int frame) {
  if (!object) return kDefaultFOV;
  if (animation && object->GetControllerIndex() >= 0) {
    float fov = 0.f;
    const std::vector<const CAnimStack*> stacks = StacksOf(animation);
    for (auto it = stacks.rbegin(); it != stacks.rend(); ++it) MixFOV(fov, object, *it, frame);
    // The mix starts at 0, so a result of exactly 0 is taken to mean that no layer supplied a
    // field of view.
    return fov == 0.f ? kDefaultFOV : fov;
  }
  // Also reached with an animation when the object has no controller index.
  auto* camera = dynamic_cast<CameraFOVReader*>(object);
  if (!camera || object->GetCurrentTransformMode(false) != kAnimatedTransformMode) return kDefaultFOV;
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* current = manager ? manager->GetCurrentStack() : nullptr;
  // This kind check is what makes the static_cast to CAnimStack below valid.
  if (!current || !current->IsKindOf(CAnimStack::ClassReg())) return kDefaultFOV;
  const CFileObject* document = current->GetFileRoot<CFileObject>();
  // A stack without a file root is read at frame 0.
  return camera->GetInterpolValueFOV(static_cast<const CAnimStack*>(current),
                                     document ? document->GetCurrentFrame() : 0);
}
