#include "animation/AnimCacheManager.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/FrameList.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixFn.h"
#include "animation/LayerMixing.h"
#include "animation/internal/TransformLanes.h"
#include "scene/internal/KeyAdapter.h"
#include "objectmodel/FileObject.h"
#include "scene/AnimCacheHooks.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/PomeliaView.h"

#include <glm/ext/quaternion_geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct CAnimCacheManager::Entry {
  explicit Entry(CRefOwner* owner) : animation(owner) {}

  CReference<CAnimation> animation;
  AnimCacheInfo info;
};

// A layer's move/rotate/scale track of one controller as the frame computation reads it: the
// track, the values of its per-frame cache (null when the track has none, then read through the
// track) and its channel mask. `listed` is the layer's track-list entry the binding was made from.
// With `keysBound`, the values of its keys are copied in the plan, key k at firstKey + k · keyStride
// (`keyCount` of them), for the frames that show a key.
struct BoundTrack {
  CAnimTrackBase* listed = nullptr;
  CAnimTrackMRS* track = nullptr;
  const CMRSKey* values = nullptr;
  size_t count = 0;
  unsigned mask = 0;
  bool keysBound = false;
  size_t firstKey = 0;
  size_t keyStride = 1;
  size_t keyCount = 0;
};

// The controllers of the character as a frame computation visits them: flat arrays in placement
// order (a depth-first walk of the character's tree, parents first, nested characters left out),
// each with the slot of its parent when that parent is planned too, and its useful local key. Only
// controllers are kept: their removal changes "Controllers", which drops the plan with the frames.
//
// The plan also binds the layers of one animation to the controllers (tracks[slot * layers + l],
// layers in mixing order) and the tracks that switch a controller's space. Bindings hold pointers
// into the tracks' per-frame caches, valid while no frame list is destroyed, and are checked
// against the layers' track lists on every computation.
struct CAnimCacheManager::Plan {
  bool valid = false;
  size_t controllerCount = 0;
  std::vector<CObject3D*> objects;
  std::vector<CObject3D*> parents;
  std::vector<int32_t> parentSlots;
  std::vector<int32_t> indices;
  std::vector<CMRSKey> bases;
  // Slot of each controller index, -1 when the controller is not planned.
  std::vector<int32_t> slotOfIndex;

  // Layer binding.
  bool bound = false;
  const CAnimation* boundAnimation = nullptr;
  uint64_t boundDestroyedLists = 0;
  std::vector<const CAnimStack*> layers;
  std::vector<BoundTrack> tracks;
  // The bound tracks' key values, read once when binding rather than through every key object on
  // every frame that shows a key, and whether each key exists. A key change drops the frames of its
  // animation, and with them this copy.
  std::vector<CMRSKey> keyValues;
  std::vector<uint8_t> keyPresent;
  // Space binding: the visible space layers it was made from, and per slot the track whose keys
  // switch the controller's space (null: the space is always the parent) with its layer.
  bool spacesBound = false;
  std::vector<const CAnimStack*> spaceLayers;
  std::vector<CAnimTrackMRS*> spaceTracks;
  std::vector<int32_t> spaceTrackLayers;
  // False once a change of an animation dropped the bindings: a new plan then binds again.
  bool bindingKept = true;
};

namespace {

// The layers of the animation as the frame range sees them.
std::vector<AnimCacheLayerTimes> LayerTimesOf(const CAnimation* animation) {
  std::vector<AnimCacheLayerTimes> layers;
  if (!animation) return layers;
  const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
  layers.reserve(stacks.GetCount());
  for (size_t i = 0; i < stacks.GetCount(); ++i)
    if (const CAnimStack* stack = stacks[i]) layers.push_back({&stack->GetTimeArray(), stack->IsLooping()});
  return layers;
}

// The object's parent when it is a 3D object, else null: the space of a node no key switches.
CObject3D* Parent3DOf(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

// Whether tracks of a class are move/rotate/scale tracks, answered once per class: a frame looks
// at every track of every layer, and the few classes met repeat.
class MRSTrackClasses {
 public:
  CAnimTrackMRS* Cast(CAnimTrackBase* track) {
    if (!track) return nullptr;
    const CDataObjectRegBase* reg = track->DataObjectRegVirtual();
    for (const auto& known : _known)
      if (known.first == reg) return known.second ? static_cast<CAnimTrackMRS*>(track) : nullptr;
    const bool mrs = dynamic_cast<CAnimTrackMRS*>(track) != nullptr;
    _known.emplace_back(reg, mrs);
    return mrs ? static_cast<CAnimTrackMRS*>(track) : nullptr;
  }

 private:
  std::vector<std::pair<const CDataObjectRegBase*, bool>> _known;
};

// One layer as every controller reads it at a frame.
struct FrameLayer {
  const CAnimStack* stack = nullptr;
  unsigned additive = 0;
  // The layer's opacity on its key's frame, and times the fade weight between keys.
  float keyOpacity = 1.f;
  float fadedOpacity = 1.f;
  StackKeySearch search;
  int32_t firstTime = 0;
  bool loop = false;
  // The last per-frame cache size met and its entry for the frame: the tracks of a layer share it.
  size_t entryCount = 0;
  int64_t entry = -1;
};

}  // namespace

// One frame being computed.
struct CAnimCacheManager::FrameJob {
  FrameCacheInfo* info = nullptr;
  int frame = 0;
  std::vector<FrameLayer> layers;
  std::vector<uint8_t> placed;
  std::vector<int32_t> deferred;
  std::vector<std::pair<const CObject3D*, Transform>> outerSpaces;
};

namespace {

// Frames computed together when frames are asked in order (playback, an export): each track's
// per-frame values of neighbouring frames are then read together.
constexpr int kReadAheadFrames = 16;

// The rotation adapter's blend, written here so that it inlines: the normalised sum of a and of b
// (on a's side) weighted by 1 - w and w; the identity when the sum is zero.
inline Quatf BlendRotation(const Quatf& a, const Quatf& b, float w) {
  const float sign = glm::dot(a, b) > 0.f ? 1.f : -1.f;
  const Quatf sum = a * (1.f - w) + b * (sign * w);
  const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z + sum.w * sum.w);
  if (!(length > 0.f)) return Quatf(1.f, 0.f, 0.f, 0.f);
  return sum * (1.f / length);
}

// Mixes one layer's value onto `mixed` for the channels of `mask`, as the channel adapters do: a
// blend by `w`, or for an additive layer the value weighted by `w` and composed onto `mixed`.
inline void MixValue(CMRSKey& mixed, const CMRSKey& value, float w, unsigned additive, unsigned mask) {
  using namespace TrackTypeMRS;
  if (!additive) {
    if (mask & TranslateX)
      mixed.translationX = KeyFloatOps::Combine(mixed.translationX, value.translationX, w);
    if (mask & TranslateY)
      mixed.translationY = KeyFloatOps::Combine(mixed.translationY, value.translationY, w);
    if (mask & TranslateZ)
      mixed.translationZ = KeyFloatOps::Combine(mixed.translationZ, value.translationZ, w);
    if (mask & RotateXYZ) mixed.rotation = BlendRotation(mixed.rotation, value.rotation, w);
    if (mask & ScaleX) mixed.scaleX = KeyFloatOps::Combine(mixed.scaleX, value.scaleX, w);
    if (mask & ScaleY) mixed.scaleY = KeyFloatOps::Combine(mixed.scaleY, value.scaleY, w);
    if (mask & ScaleZ) mixed.scaleZ = KeyFloatOps::Combine(mixed.scaleZ, value.scaleZ, w);
    return;
  }
  if (mask & TranslateX) mixed.translationX += value.translationX * w;
  if (mask & TranslateY) mixed.translationY += value.translationY * w;
  if (mask & TranslateZ) mixed.translationZ += value.translationZ * w;
  if (mask & RotateXYZ) mixed.rotation = mixed.rotation * KeyQuatComposer::Power(value.rotation, w);
  if (mask & ScaleX) mixed.scaleX *= std::pow(value.scaleX, w);
  if (mask & ScaleY) mixed.scaleY *= std::pow(value.scaleY, w);
  if (mask & ScaleZ) mixed.scaleZ *= std::pow(value.scaleZ, w);
}

// The interface context of the character's scene (0 rig, otherwise animation); 0 without a scene.
int InterfaceContextOf(const CCharacter* character) {
  const auto* scene = dynamic_cast<const CScene*>(character->GetScene());
  return scene ? scene->GetInterfaceContextIndex() : 0;
}

}  // namespace

CAnimCacheManager* CAnimCacheManager::Get(CCharacter* character) {
  if (!character) return nullptr;
  std::unique_ptr<CRefOwner>& slot = character->AnimCacheSlot();
  if (!slot) slot = std::make_unique<CAnimCacheManager>(character);
  return static_cast<CAnimCacheManager*>(slot.get());
}

CAnimCacheManager* CAnimCacheManager::GetIfAny(const CCharacter* character) {
  return character ? static_cast<CAnimCacheManager*>(character->GetAnimCache()) : nullptr;
}

void CAnimCacheManager::NotifyAnimChanged(CAnimation* animation) {
  if (CAnimCacheManager* manager = GetIfAny(animation ? CCharacter::FindCharacter(animation) : nullptr))
    manager->OnAnimChanged(animation);
}

namespace {
// The scene drops a character's cached frames through its hook when the character changes.
const bool kCharacterChangedInstalled = [] {
  AnimCacheHooks().characterChanged = &CAnimCacheManager::NotifyCharacterChanged;
  return true;
}();
}  // namespace

void CAnimCacheManager::NotifyCharacterChanged(const CCharacter* character) {
  if (CAnimCacheManager* manager = GetIfAny(character)) manager->InvalidateAllLocalCache();
}

CAnimCacheManager::CAnimCacheManager(CCharacter* character) {
  _character = character;
}

CAnimCacheManager::~CAnimCacheManager() = default;

// ---- Queries ----

const Transform* CAnimCacheManager::GetOrUpdateCachedMixedGTT(CObject3D* object, CAnimation* animation,
                                                              int frame) {
  static const Transform identity;
  const FrameCacheInfo& element = GetOrUpdateCachedFrame(animation, frame);
  const int32_t index = object ? object->GetControllerIndex() : -1;
  if (index < 0 || static_cast<size_t>(index) >= element.transforms.size()) return &identity;
  return &element.transforms[static_cast<size_t>(index)];
}

const FrameCacheInfo& CAnimCacheManager::GetOrUpdateCachedFrame(CAnimation* animation, int frame) {
  FollowInterfaceContext();
  AnimCacheInfo& info = GetMixedCacheOrInitItFor(animation);
  FrameCacheInfo* element = SelectFrameCacheInfo(info, frame);
  const bool inRange = element != &info.spare;
  // Frames asked in order are computed a few at a time, the next ones with this one.
  const bool sequel = inRange && _lastAnimation == animation && _lastFrame != INT32_MAX &&
                      frame > INT32_MIN && _lastFrame == frame - 1;
  _lastAnimation = animation;
  _lastFrame = frame;
  if (element->computed) return *element;
  if (!sequel) {
    UpdateFrameCacheInfoIfNeeded(*element, animation, frame);
    return *element;
  }
  const CCharacter* character = _character.Get();
  const size_t controllers = character ? character->GetControllers().GetCount() : 0;
  std::vector<FrameJob> jobs;
  for (int64_t f = frame; f <= info.lastFrame && f < int64_t{frame} + kReadAheadFrames; ++f) {
    FrameCacheInfo& ahead = info.frames[static_cast<size_t>(f - info.firstFrame)];
    if (ahead.computed) break;
    ahead.transforms.resize(controllers);
    FrameJob job;
    job.info = &ahead;
    job.frame = static_cast<int>(f);
    jobs.push_back(std::move(job));
  }
  ComputeFrames(jobs, animation);
  for (FrameJob& job : jobs) job.info->computed = true;
  return *element;
}

void CAnimCacheManager::FollowInterfaceContext() {
  const CCharacter* character = _character.Get();
  const int context = character ? InterfaceContextOf(character) : 0;
  if (context == _context) return;
  _context = context;
  InvalidateAllLocalCache();
}

AnimCacheInfo& CAnimCacheManager::GetMixedCacheOrInitItFor(CAnimation* animation) {
  if (Entry* entry = FindEntryOf(animation)) return entry->info;
  if (_entries.size() >= MaxEntries) {
    // The oldest created leaves, whatever was queried last; its layers drop their caches too.
    CAnimation* oldest = _entries.back()->animation.Get();
    if (oldest) CleanCacheAnim(oldest);
    _entries.pop_back();
  }
  auto entry = std::make_unique<Entry>(this);
  entry->animation = animation;
  _entries.insert(_entries.begin(), std::move(entry));
  AnimCacheInfo& info = _entries.front()->info;
  InitMixedCache(animation, info);
  return info;
}

void CAnimCacheManager::InitMixedCache(CAnimation* animation, AnimCacheInfo& info) {
  InitMixedCacheRange(info, LayerTimesOf(animation));
}

void CAnimCacheManager::UpdateFrameCacheInfoIfNeeded(FrameCacheInfo& info, CAnimation* animation, int frame) {
  if (info.computed) return;
  const CCharacter* character = _character.Get();
  info.transforms.resize(character ? character->GetControllers().GetCount() : 0);
  ComputeCharacterFrameCacheInfo(info, animation, frame);
  info.computed = true;
}

// ---- Frame computation ----

CAnimCacheManager::Plan& CAnimCacheManager::CurrentPlan(CCharacter* character) {
  if (!_plan) _plan = std::make_unique<Plan>();
  Plan& plan = *_plan;
  const size_t count = character->GetControllers().GetCount();
  if (plan.valid && plan.controllerCount == count) return plan;
  // The layer and space bindings outlive a new plan that visits the same controllers under the same
  // parents: they depend on the animation's tracks and keys only, whose changes drop them
  // (OnAnimChanged), and are checked against the layers on every computation.
  Plan previous = std::move(plan);
  plan = Plan();
  plan.controllerCount = count;
  plan.slotOfIndex.assign(count, -1);
  // Depth first, parents before children, as the views walk the scene; a nested character's tree
  // belongs to that character.
  std::vector<CObject3D*> stack;
  const auto pushChildren = [&stack](const CDataObject* parent) {
    const size_t first = stack.size();
    for (CDataObject* child : parent->GetChildren())
      if (child->IsObject3D() && !dynamic_cast<CCharacter*>(child))
        stack.push_back(static_cast<CObject3D*>(child));
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
  };
  pushChildren(character);
  while (!stack.empty()) {
    CObject3D* object = stack.back();
    stack.pop_back();
    pushChildren(object);
    const int32_t index = object->GetControllerIndex();
    if (index < 0 || static_cast<size_t>(index) >= count || plan.slotOfIndex[static_cast<size_t>(index)] >= 0)
      continue;
    CObject3D* parent = Parent3DOf(object);
    int32_t parentSlot = -1;
    if (parent) {
      const int32_t parentIndex = parent->GetControllerIndex();
      if (parentIndex >= 0 && static_cast<size_t>(parentIndex) < count)
        parentSlot = plan.slotOfIndex[static_cast<size_t>(parentIndex)];
      if (parentSlot >= 0 && plan.objects[static_cast<size_t>(parentSlot)] != parent) parentSlot = -1;
    }
    plan.slotOfIndex[static_cast<size_t>(index)] = static_cast<int32_t>(plan.objects.size());
    plan.objects.push_back(object);
    plan.parents.push_back(parent);
    plan.parentSlots.push_back(parentSlot);
    plan.indices.push_back(index);
    plan.bases.push_back(object->MixesFromIdentityKey() ? CMRSKey() : object->GetUsefulLTK(character));
  }
  if (previous.bindingKept && plan.objects == previous.objects && plan.parents == previous.parents &&
      plan.indices == previous.indices) {
    plan.bound = previous.bound;
    plan.boundAnimation = previous.boundAnimation;
    plan.boundDestroyedLists = previous.boundDestroyedLists;
    plan.layers = std::move(previous.layers);
    plan.tracks = std::move(previous.tracks);
    plan.keyValues = std::move(previous.keyValues);
    plan.keyPresent = std::move(previous.keyPresent);
    plan.spacesBound = previous.spacesBound;
    plan.spaceLayers = std::move(previous.spaceLayers);
    plan.spaceTracks = std::move(previous.spaceTracks);
    plan.spaceTrackLayers = std::move(previous.spaceTrackLayers);
  }
  plan.valid = true;
  return plan;
}

namespace {

// The layer's track-list entry of a controller index, or null.
CAnimTrackBase* ListedTrack(const std::vector<CAnimTrackBase*>& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

// Binds every planned controller to its track in each layer (visible layers in mixing order),
// building the tracks' per-frame caches as reading them would. False when frame lists were
// destroyed meanwhile (the binding is then not to be trusted).
template <class Plan>
bool BindLayers(Plan& plan, const CAnimation* animation, const std::vector<const CAnimStack*>& layers) {
  const uint64_t destroyed = FrameListBase::GetDestroyedCount();
  MRSTrackClasses classes;
  plan.boundAnimation = animation;
  plan.layers = layers;
  const size_t count = layers.size();
  plan.tracks.assign(plan.objects.size() * count, BoundTrack());
  // The key values are laid out per layer key index by key index, the layer's bound tracks side by
  // side, so that a frame showing a key reads each layer's values in one run (the tracks of a layer
  // share its key times). A layer whose tracks' key counts differ much keeps each track's keys
  // together instead, so that the layout never holds much more than the keys.
  std::vector<size_t> layerBase(count, 0);
  std::vector<size_t> layerStride(count, 1);
  std::vector<bool> byIndex(count, false);
  size_t total = 0;
  for (size_t l = 0; l < count; ++l) {
    const std::vector<CAnimTrackBase*>& list = *layers[l]->GetTrackList();
    size_t tracks = 0;
    size_t keys = 0;
    size_t longest = 0;
    for (size_t slot = 0; slot < plan.objects.size(); ++slot) {
      if (CAnimTrackMRS* track = classes.Cast(ListedTrack(list, plan.indices[slot]))) {
        ++tracks;
        keys += track->GetKeyCount();
        longest = std::max<size_t>(longest, track->GetKeyCount());
      }
    }
    layerBase[l] = total;
    byIndex[l] = tracks * longest <= keys + keys / 4;
    layerStride[l] = byIndex[l] ? tracks : 1;
    total += byIndex[l] ? tracks * longest : keys;
  }
  plan.keyValues.assign(total, CMRSKey());
  plan.keyPresent.assign(total, 0);
  for (size_t l = 0; l < count; ++l) {
    const CAnimStack* stack = layers[l];
    const std::vector<CAnimTrackBase*>& list = *stack->GetTrackList();
    size_t next = layerBase[l];
    for (size_t slot = 0; slot < plan.objects.size(); ++slot) {
      BoundTrack& bound = plan.tracks[slot * count + l];
      bound.listed = ListedTrack(list, plan.indices[slot]);
      bound.track = classes.Cast(bound.listed);
      if (!bound.track) continue;
      bound.mask = bound.track->GetChannelMask();
      bound.keysBound = true;
      bound.keyCount = bound.track->GetKeyCount();
      bound.firstKey = next;
      bound.keyStride = layerStride[l];
      next += byIndex[l] ? 1 : bound.keyCount;
      for (uint32_t k = 0; k < bound.keyCount; ++k) {
        if (const CKeyMRS* key = bound.track->GetKeyMRS(k)) {
          plan.keyValues[bound.firstKey + k * bound.keyStride] = key->GetMRS();
          plan.keyPresent[bound.firstKey + k * bound.keyStride] = 1;
        }
      }
      const FrameList<CMRSKey>* cache = bound.track->GetCache(stack);
      if (cache && !cache->values.empty() && stack->GetTimeArraySize() != 0) {
        bound.values = cache->values.data();
        bound.count = cache->values.size();
      }
    }
  }
  plan.boundDestroyedLists = destroyed;
  plan.bound = FrameListBase::GetDestroyedCount() == destroyed;
  plan.bindingKept = true;
  return plan.bound;
}

// Whether the binding still matches the layers: same animation, same visible layers, the same
// track-list entries, and no frame list destroyed since.
template <class Plan>
bool LayersStillBound(const Plan& plan, const CAnimation* animation,
                      const std::vector<const CAnimStack*>& layers) {
  if (!plan.bound || plan.boundAnimation != animation || plan.layers != layers ||
      plan.boundDestroyedLists != FrameListBase::GetDestroyedCount())
    return false;
  const size_t count = layers.size();
  for (size_t l = 0; l < count; ++l) {
    const std::vector<CAnimTrackBase*>& list = *layers[l]->GetTrackList();
    for (size_t slot = 0; slot < plan.objects.size(); ++slot)
      if (plan.tracks[slot * count + l].listed != ListedTrack(list, plan.indices[slot])) return false;
  }
  return true;
}

// Binds every planned controller to the track that gives its space (the first visible space layer
// holding its move/rotate/scale track), kept only when one of its keys names a space other than
// the parent.
template <class Plan>
void BindSpaces(Plan& plan, const std::vector<const CAnimStack*>& spaceLayers) {
  MRSTrackClasses classes;
  plan.spaceLayers = spaceLayers;
  plan.spaceTracks.assign(plan.objects.size(), nullptr);
  plan.spaceTrackLayers.assign(plan.objects.size(), -1);
  for (size_t slot = 0; slot < plan.objects.size(); ++slot) {
    CObject3D* object = plan.objects[slot];
    for (size_t l = 0; l < spaceLayers.size(); ++l) {
      CAnimTrackMRS* track = classes.Cast(ListedTrack(*spaceLayers[l]->GetTrackList(), plan.indices[slot]));
      if (!track || track->GetTarget() != object) continue;
      bool switches = false;
      for (uint32_t k = 0; k < track->GetKeyCount() && !switches; ++k) {
        const CKeyMRS* key = track->GetKeyMRS(k);
        const CObject3D* space = key ? key->GetSpace() : nullptr;
        switches = space && space != plan.parents[slot];
      }
      if (switches) {
        plan.spaceTracks[slot] = track;
        plan.spaceTrackLayers[slot] = static_cast<int32_t>(l);
      }
      break;
    }
  }
  plan.spacesBound = true;
}

// Whether the space binding still matches the space layers (the layer binding being valid).
template <class Plan>
bool SpacesStillBound(const Plan& plan, const std::vector<const CAnimStack*>& spaceLayers) {
  if (!plan.spacesBound || plan.spaceLayers != spaceLayers) return false;
  for (size_t slot = 0; slot < plan.objects.size(); ++slot) {
    const int32_t l = plan.spaceTrackLayers[slot];
    if (l >= 0 && ListedTrack(*spaceLayers[static_cast<size_t>(l)]->GetTrackList(), plan.indices[slot]) !=
                      plan.spaceTracks[slot])
      return false;
  }
  return true;
}

}  // namespace

void CAnimCacheManager::ComputeCharacterFrameCacheInfo(FrameCacheInfo& info, CAnimation* animation,
                                                       int frame) {
  std::vector<FrameJob> jobs(1);
  jobs.front().info = &info;
  jobs.front().frame = frame;
  ComputeFrames(jobs, animation);
}

namespace {

// Copies `count` transforms to `to` without reading the memory they overwrite: the cached frames of
// an animation are far larger than the processor's caches, where a plain copy would first load each
// line it writes.
void StreamTransforms(Transform* to, const Transform* from, size_t count) {
  static_assert(std::is_trivially_copyable_v<Transform>, "transforms are copied as bytes");
  char* out = reinterpret_cast<char*>(to);
  const char* in = reinterpret_cast<const char*>(from);
  size_t bytes = count * sizeof(Transform);
#if defined(__SSE2__)
  const size_t head = std::min(bytes, (16 - (reinterpret_cast<uintptr_t>(out) & 15u)) & 15u);
  std::memcpy(out, in, head);
  out += head;
  in += head;
  bytes -= head;
  for (; bytes >= 16; bytes -= 16, out += 16, in += 16)
    _mm_stream_ps(reinterpret_cast<float*>(out), _mm_loadu_ps(reinterpret_cast<const float*>(in)));
  _mm_sfence();
#endif
  std::memcpy(out, in, bytes);
}

}  // namespace

void CAnimCacheManager::ComputeFrames(std::vector<FrameJob>& jobs, CAnimation* animation) {
  if (jobs.size() < 2) {
    ComputeFramesIn(jobs, animation);
    return;
  }
  // A batch is computed in working frames, whose transforms the children of each controller read
  // back at once, then streamed to the cached frames.
  if (_working.size() < jobs.size()) _working.resize(jobs.size());
  std::vector<FrameCacheInfo*> targets(jobs.size());
  for (size_t j = 0; j < jobs.size(); ++j) {
    targets[j] = jobs[j].info;
    _working[j].transforms.resize(targets[j]->transforms.size());
    jobs[j].info = &_working[j];
  }
  ComputeFramesIn(jobs, animation);
  for (size_t j = 0; j < jobs.size(); ++j) {
    StreamTransforms(targets[j]->transforms.data(), _working[j].transforms.data(),
                     targets[j]->transforms.size());
    jobs[j].info = targets[j];
  }
}

void CAnimCacheManager::ComputeFramesIn(std::vector<FrameJob>& jobs, CAnimation* animation) {
  _computedFrames += jobs.size();
  CCharacter* character = _character.Get();
  if (!character || jobs.empty()) return;
  Plan* plan = &CurrentPlan(character);
  // A controller moved under another parent without a change of "Controllers": plan again.
  for (size_t slot = 0; slot < plan->objects.size(); ++slot) {
    if (Parent3DOf(plan->objects[slot]) != plan->parents[slot]) {
      plan->valid = false;
      plan = &CurrentPlan(character);
      break;
    }
  }
  Plan& p = *plan;

  // The visible layers in mixing order (the last "StackList" entry first).
  std::vector<const CAnimStack*> layers;
  if (animation) {
    const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
    for (size_t i = stacks.GetCount(); i-- > 0;) {
      const CAnimStack* stack = stacks[i];
      if (stack && (stack->GetFlags() & CAnimStack::FlagVisible)) layers.push_back(stack);
    }
  }
  if (!LayersStillBound(p, animation, layers)) {
    p.spacesBound = false;
    if (!BindLayers(p, animation, layers)) BindLayers(p, animation, layers);
  }
  // Without a trusted binding every value is read through its track.
  const bool trusted = p.bound;
  const size_t layerCount = layers.size();

  // Spaces: in the animation context from the space switches of the character's current animation
  // (of the cached one for an export of this character), in the rig context the parents. The
  // binding serves when the spaces come from the cached animation itself, whose changes drop it.
  const bool animationContext = InterfaceContextOf(character) != 0;
  const bool restrict = _type == 1;
  std::vector<const CAnimStack*> spaceLayers;
  if (animationContext) {
    CAnimation* source = restrict && animation && CCharacter::FindCharacter(animation) == character
                             ? animation
                             : character->GetCurrentAnim();
    _spaceStacks.clear();
    if (source) source->GetMRSStackList(_spaceStacks);
    for (const CAnimStack* stack : _spaceStacks)
      if (stack && (stack->GetFlags() & CAnimStack::FlagVisible)) spaceLayers.push_back(stack);
    if (source == animation && trusted) {
      if (!SpacesStillBound(p, spaceLayers)) BindSpaces(p, spaceLayers);
    } else {
      p.spacesBound = false;
    }
  }
  const bool spacesBound = animationContext && p.spacesBound;

  for (FrameJob& job : jobs) {
    job.layers.clear();
    for (const CAnimStack* stack : layers) {
      FrameLayer layer;
      layer.stack = stack;
      layer.additive = (stack->GetFlags() & CAnimStack::FlagAdditive) ? 1u : 0u;
      layer.search = SearchStackKey(stack->GetTimeArray(), job.frame);
      layer.keyOpacity = stack->GetOpacity();
      layer.fadedOpacity = layer.keyOpacity * layer.search.weight;
      layer.firstTime = stack->GetTimeArraySize() != 0 ? stack->Time(0) : 0;
      layer.loop = stack->IsLooping();
      job.layers.push_back(layer);
    }
    job.placed.assign(p.objects.size(), 0);
    job.deferred.clear();
    job.outerSpaces.clear();
    // A frame's transforms are kept from one computation to the next: those of controllers left out
    // of the plan read the identity, as unplaced ones do.
    std::vector<Transform>& transforms = job.info->transforms;
    for (size_t index = 0; index < transforms.size(); ++index)
      if (index >= p.slotOfIndex.size() || p.slotOfIndex[index] < 0) transforms[index] = Transform();
  }

  MRSTrackClasses classes;
  // The space of the controller of `slot` at the job's frame, and its slot when it is planned.
  const auto spaceOf = [&](size_t slot, int frame, int32_t& spaceSlot) -> CObject3D* {
    CObject3D* object = p.objects[slot];
    CObject3D* space = p.parents[slot];
    spaceSlot = p.parentSlots[slot];
    CAnimTrackMRS* track = nullptr;
    if (spacesBound) {
      track = p.spaceTracks[slot];
    } else if (animationContext) {
      for (const CAnimStack* stack : spaceLayers) {
        CAnimTrackMRS* candidate = classes.Cast(ListedTrack(*stack->GetTrackList(), p.indices[slot]));
        if (!candidate || candidate->GetTarget() != object) continue;
        track = candidate;
        break;
      }
    }
    CObject3D* switched = track ? track->GetSpaceFromFrame(frame) : nullptr;
    if (!switched || switched == space) return space;
    if (restrict) {
      const CCharacter* owner = CCharacter::FindCharacter(switched);
      if (owner && owner != character) return space;
    }
    spaceSlot = -1;
    const int32_t spaceIndex = switched->GetControllerIndex();
    if (spaceIndex >= 0 && static_cast<size_t>(spaceIndex) < p.slotOfIndex.size()) {
      const int32_t candidate = p.slotOfIndex[static_cast<size_t>(spaceIndex)];
      if (candidate >= 0 && p.objects[static_cast<size_t>(candidate)] == switched) spaceSlot = candidate;
    }
    return switched;
  };

  // The value of the layer's track at the job's frame: its key on a key's frame, else its
  // interpolated value.
  const auto valueOf = [&p](FrameLayer& layer, const BoundTrack& bound, CAnimTrackMRS* track, int frame,
                            float& opacity) -> const CMRSKey& {
    if (layer.search.exact) {
      const uint32_t index = layer.search.index;
      if (bound.keysBound) {
        const size_t at = bound.firstKey + index * bound.keyStride;
        if (index < bound.keyCount && p.keyPresent[at]) {
          opacity = layer.keyOpacity;
          return p.keyValues[at];
        }
      } else if (const CKeyMRS* key = track->GetKeyMRS(index)) {
        opacity = layer.keyOpacity;
        return key->GetMRS();
      }
    }
    opacity = layer.fadedOpacity;
    if (bound.values) {
      if (bound.count != layer.entryCount) {
        layer.entryCount = bound.count;
        layer.entry = FrameListEntryIndex(frame, layer.firstTime, bound.count, layer.loop);
      }
      return bound.values[static_cast<size_t>(layer.entry)];
    }
    return *track->GetInterpolValue(layer.stack, frame);
  };

  // Places the controller of `slot` in the job's frame; false when its space is a controller not
  // placed yet.
  const auto place = [&](FrameJob& job, size_t slot) {
    FrameCacheInfo& info = *job.info;
    int32_t spaceSlot = -1;
    CObject3D* space = spaceOf(slot, job.frame, spaceSlot);
    // No space: nothing is placed, as for any object without one.
    if (!space) {
      info.transforms[static_cast<size_t>(p.indices[slot])] = Transform();
      job.placed[slot] = 1;
      return true;
    }
    const Transform* spaceTransform = nullptr;
    if (spaceSlot >= 0) {
      if (!job.placed[static_cast<size_t>(spaceSlot)]) return false;
      spaceTransform = &info.transforms[static_cast<size_t>(p.indices[static_cast<size_t>(spaceSlot)])];
    } else {
      for (const auto& known : job.outerSpaces)
        if (known.first == space) spaceTransform = &known.second;
      if (!spaceTransform) {
        job.outerSpaces.emplace_back(space, SpaceTransform(space, CCharacter::FindCharacter(space), character,
                                                           info, animation, job.frame));
        spaceTransform = &job.outerSpaces.back().second;
      }
    }

    CMRSKey mixed;
    const int32_t index = p.indices[slot];
    const BoundTrack* row = trusted ? p.tracks.data() + slot * layerCount : nullptr;
    BoundTrack unbound;
    for (size_t l = 0; l < layerCount; ++l) {
      FrameLayer& layer = job.layers[l];
      const BoundTrack* bound = &unbound;
      if (row) {
        bound = row + l;
      } else {
        unbound.track = classes.Cast(ListedTrack(*layer.stack->GetTrackList(), index));
        unbound.mask = unbound.track ? unbound.track->GetChannelMask() : 0;
      }
      if (!bound->track) continue;
      float opacity = 1.f;
      const CMRSKey& value = valueOf(layer, *bound, bound->track, job.frame, opacity);
      MixValue(mixed, value, opacity, layer.additive, bound->mask);
    }
    const CMRSKey& base = p.bases[slot];
    CMRSKey ltk;
    if (animation) {
      // The layers act after the useful local key, channel by channel.
      ltk.translationX = base.translationX + mixed.translationX;
      ltk.translationY = base.translationY + mixed.translationY;
      ltk.translationZ = base.translationZ + mixed.translationZ;
      ltk.rotation = base.rotation * mixed.rotation;
      ltk.scaleX = base.scaleX * mixed.scaleX;
      ltk.scaleY = base.scaleY * mixed.scaleY;
      ltk.scaleZ = base.scaleZ * mixed.scaleZ;
    } else {
      ltk = base;
    }
    p.objects[slot]->ComputeGTTfromGTTs_LTK(info.transforms[static_cast<size_t>(index)], *spaceTransform,
                                            ltk);
    job.placed[slot] = 1;
    return true;
  };

  // The batch's key frames per layer, and per layer the run of cache entries its other frames read
  // (for the cache size of the layer's first bound track; another size is not fetched ahead).
  std::vector<std::pair<size_t, uint32_t>> keyReads;  // (layer, key index)
  struct EntryRun {
    size_t count = 0;
    int64_t first = -1;
    int64_t last = -1;
  };
  std::vector<EntryRun> runs(layerCount);
  if (trusted) {
    for (size_t l = 0; l < layerCount; ++l) {
      for (size_t slot = 0; slot < p.objects.size() && !runs[l].count; ++slot)
        if (p.tracks[slot * layerCount + l].values) runs[l].count = p.tracks[slot * layerCount + l].count;
      for (const FrameJob& job : jobs) {
        const FrameLayer& layer = job.layers[l];
        if (layer.search.exact) {
          keyReads.emplace_back(l, layer.search.index);
          continue;
        }
        if (!runs[l].count) continue;
        const int64_t entry = FrameListEntryIndex(job.frame, layer.firstTime, runs[l].count, layer.loop);
        if (runs[l].first < 0 || entry < runs[l].first) runs[l].first = entry;
        runs[l].last = std::max(runs[l].last, entry);
      }
      // A looping layer may wrap within the batch: only the first run is fetched ahead.
      runs[l].last = std::min<int64_t>(runs[l].last, runs[l].first + static_cast<int64_t>(jobs.size()));
    }
  }
  // The values a controller reads lie in as many memory places as it has layers, far from those of
  // the controller before: they are asked for a few controllers ahead.
  const auto prefetch = [&](size_t slot) {
    const BoundTrack* row = p.tracks.data() + slot * layerCount;
    for (const auto& [l, index] : keyReads) {
      const BoundTrack& bound = row[l];
      if (bound.keysBound && index < bound.keyCount)
        __builtin_prefetch(&p.keyValues[bound.firstKey + index * bound.keyStride]);
    }
    for (size_t l = 0; l < layerCount; ++l) {
      const BoundTrack& bound = row[l];
      if (!bound.values || runs[l].first < 0 || bound.count != runs[l].count) continue;
      const char* begin = reinterpret_cast<const char*>(&bound.values[static_cast<size_t>(runs[l].first)]);
      const char* end =
          reinterpret_cast<const char*>(&bound.values[static_cast<size_t>(runs[l].last)]) + sizeof(CMRSKey);
      // Into the second-level cache: the first-level one keeps the values of the controllers being
      // mixed, and its few line requests stay free for their reads.
      for (const char* line = begin; line < end; line += 64) __builtin_prefetch(line, 0, 1);
      __builtin_prefetch(end - 1, 0, 1);
    }
  };
  constexpr size_t kAhead = 8;
  const size_t slots = p.objects.size();

  // Places the controller of `slot` in the jobs [first, first + groups · kLanes) (the last job
  // repeated past the end) side by side, as `place` would one by one: for a controller whose space is always
  // its planned parent (no space layer, or a space binding without a track that switches it), already placed
  // in each of those frames, with bound tracks. False when it does not apply.
  using transformlanes::kLanes;
  // Two groups of four frames go through the layers together: their mixes do not depend on one
  // another, so the processor overlaps them.
  constexpr size_t kGroups = 2;
  transformlanes::KeyLanes mixed[kGroups];
  transformlanes::KeyLanes value[kGroups];
  alignas(16) float weights[kGroups][kLanes];
  const auto placeLanes = [&](size_t slot, size_t first, size_t groups) {
    const int32_t parentSlot = p.parentSlots[slot];
    const bool parentSpace =
        !animationContext || spaceLayers.empty() || (spacesBound && !p.spaceTracks[slot]);
    if (!trusted || parentSlot < 0 || !parentSpace) return false;
    FrameJob* lanes[kGroups][kLanes];
    for (size_t g = 0; g < groups; ++g) {
      for (size_t lane = 0; lane < kLanes; ++lane) {
        lanes[g][lane] = &jobs[std::min(first + g * kLanes + lane, jobs.size() - 1)];
        if (!lanes[g][lane]->placed[static_cast<size_t>(parentSlot)]) return false;
      }
    }
    static const transformlanes::KeyLanes identity = transformlanes::KeyLanes::Identity();
    for (size_t g = 0; g < groups; ++g) mixed[g] = identity;
    const BoundTrack* row = p.tracks.data() + slot * layerCount;
    for (size_t l = 0; l < layerCount; ++l) {
      const BoundTrack& bound = row[l];
      if (!bound.track) continue;
      for (size_t g = 0; g < groups; ++g) {
        const CMRSKey* values[kLanes];
        for (size_t lane = 0; lane < kLanes; ++lane) {
          FrameJob& job = *lanes[g][lane];
          values[lane] = &valueOf(job.layers[l], bound, bound.track, job.frame, weights[g][lane]);
        }
        value[g].SetLanes(values);
      }
      const unsigned additive = lanes[0][0]->layers[l].additive;
      for (size_t g = 0; g < groups; ++g)
        transformlanes::MixLanes(mixed[g], value[g], weights[g], additive, bound.mask);
    }
    const CMRSKey& base = p.bases[slot];
    const size_t index = static_cast<size_t>(p.indices[slot]);
    const size_t parentIndex = static_cast<size_t>(p.indices[static_cast<size_t>(parentSlot)]);
    const bool compensate = (p.objects[slot]->GetFlags() &
                             (CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo)) != 0;
    for (size_t g = 0; g < groups; ++g) {
      if (animation)
        transformlanes::ComposeAfterBase(mixed[g], base, mixed[g]);
      else
        mixed[g] = transformlanes::KeyLanes::Splat(base);
      Transform* out[kLanes];
      const Transform* parents[kLanes];
      for (size_t lane = 0; lane < kLanes; ++lane) {
        out[lane] = &lanes[g][lane]->info->transforms[index];
        parents[lane] = &lanes[g][lane]->info->transforms[parentIndex];
      }
      transformlanes::ComposeGlobalLanes(out, parents, mixed[g], compensate);
      for (FrameJob* job : lanes[g]) job->placed[slot] = 1;
    }
    return true;
  };

  // Controller by controller, the frames of the batch together, eight or four at a time where they
  // can be.
  for (size_t slot = 0; slot < slots; ++slot) {
    if (trusted && slot + kAhead < slots) prefetch(slot + kAhead);
    for (size_t first = 0; first < jobs.size(); first += kLanes) {
      if (jobs.size() - first > kLanes && placeLanes(slot, first, kGroups)) {
        first += kLanes * (kGroups - 1);
        continue;
      }
      if (placeLanes(slot, first, 1)) continue;
      for (size_t j = first; j < jobs.size() && j < first + kLanes; ++j)
        if (!place(jobs[j], slot)) jobs[j].deferred.push_back(static_cast<int32_t>(slot));
    }
  }
  // Controllers switched into a space placed after them wait for further passes; a cycle of spaces
  // leaves its controllers unplaced.
  for (FrameJob& job : jobs) {
    size_t before = 0;
    while (!job.deferred.empty() && job.deferred.size() != before) {
      before = job.deferred.size();
      size_t kept = 0;
      for (const int32_t slot : job.deferred)
        if (!place(job, static_cast<size_t>(slot))) job.deferred[kept++] = slot;
      job.deferred.resize(kept);
    }
    for (const int32_t slot : job.deferred)
      job.info->transforms[static_cast<size_t>(p.indices[static_cast<size_t>(slot)])] = Transform();
  }
}

void CAnimCacheManager::ComputeInvalidObjectsCharacterFrameCacheInfo(
    std::vector<ObjectAndItsSpaceAndCharacterStruct>& pending,
    std::map<CObject3D*, SpaceAndCharacterStruct>& done, CCharacter* character, FrameCacheInfo& info,
    CAnimation* animation, int frame) {
  size_t kept = 0;
  for (const ObjectAndItsSpaceAndCharacterStruct& entry : pending) {
    CObject3D* object = entry.object;
    const int32_t index = object->GetControllerIndex();
    if (entry.space && index >= 0) {
      const auto space = done.find(entry.space);
      if (space == done.end()) {
        // Its space is not placed yet: it waits for a later pass.
        pending[kept++] = entry;
        continue;
      }
      if (entry.character == character && static_cast<size_t>(index) < info.transforms.size()) {
        const Transform spaceTransform =
            SpaceTransform(entry.space, space->second.character, character, info, animation, frame);
        const CMRSKey ltk = CLayerMixFn::ComputeMixedLTK(object, animation != nullptr, _mixStacks, frame);
        object->ComputeGTTfromGTTs_LTK(info.transforms[static_cast<size_t>(index)], spaceTransform, ltk);
      }
    }
    done[object] = {entry.space, entry.character};
  }
  pending.resize(kept);
}

Transform CAnimCacheManager::SpaceTransform(CObject3D* space, CCharacter* spaceCharacter,
                                            CCharacter* character, const FrameCacheInfo& info,
                                            CAnimation* animation, int frame) const {
  if (spaceCharacter == character) {
    // A controller of the same character was placed earlier in this frame: its transform is the one
    // GetAnimGTT would compute by walking its chain again.
    const int32_t index = space->GetControllerIndex();
    if (index >= 0 && static_cast<size_t>(index) < info.transforms.size())
      return info.transforms[static_cast<size_t>(index)];
    return space->GetAnimGTT(animation, frame);
  }
  // A space of another character moves with that character's current animation; a space outside
  // any character is evaluated without animation.
  return space->GetAnimGTT(spaceCharacter ? spaceCharacter->GetCurrentAnim() : nullptr, frame);
}

// ---- Invalidation ----

void CAnimCacheManager::OnAnimChanged(CAnimation* animation) {
  // Keys, tracks or layers changed: the bindings copied from them go, whichever animation they bind.
  if (_plan) {
    _plan->bound = false;
    _plan->spacesBound = false;
    _plan->bindingKept = false;
  }
  if (Entry* entry = FindEntryOf(animation)) DropFrames(*entry);
}

void CAnimCacheManager::CleanCacheAnim(CAnimation* animation) {
  if (!animation) return;
  for (CDataObject* child : animation->GetChildren()) {
    auto* stack = dynamic_cast<CAnimStack*>(child);
    if (!stack) continue;
    stack->CleanTrackList();
    for (CDataObject* trackChild : stack->GetChildren())
      if (auto* track = dynamic_cast<CAnimTrackMRS*>(trackChild)) track->CleanCache();
  }
  OnAnimChanged(animation);
}

void CAnimCacheManager::ModifyCacheType(const Type& type) {
  _type = type;
  InvalidateAllLocalCache();
}

void CAnimCacheManager::InvalidateAllLocalCache() {
  for (const std::unique_ptr<Entry>& entry : _entries) DropFrames(*entry);
}

void CAnimCacheManager::DropFrames(Entry& entry) {
  if (_plan) _plan->valid = false;
  DropFrameCacheInfo(entry.info, LayerTimesOf(entry.animation.Get()));
}

// ---- Inspection ----

std::vector<CAnimation*> CAnimCacheManager::GetCachedAnimations() const {
  std::vector<CAnimation*> animations;
  for (const std::unique_ptr<Entry>& entry : _entries) animations.push_back(entry->animation.Get());
  return animations;
}

const AnimCacheInfo* CAnimCacheManager::FindEntry(const CAnimation* animation) const {
  const Entry* entry = FindEntryOf(animation);
  return entry ? &entry->info : nullptr;
}

CAnimCacheManager::Entry* CAnimCacheManager::FindEntryOf(const CAnimation* animation) const {
  for (const std::unique_ptr<Entry>& entry : _entries)
    if (entry->animation.Get() == animation) return entry.get();
  return nullptr;
}

// ---- Reference notices ----

void CAnimCacheManager::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CRefOwner::OnRefDeleted(reference, target);
  const auto found = std::find_if(
      _entries.begin(), _entries.end(),
      [reference](const std::unique_ptr<Entry>& entry) { return &entry->animation == reference; });
  if (found != _entries.end()) _entries.erase(found);
}

void CAnimCacheManager::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  CRefOwner::OnRefValueChanged(target, name);
  const CCharacter* character = _character.Get();
  if (!character || target != character) return;
  if (name == CCharacter::__Controllers || name == CAtom::NullAtom) {
    InvalidateAllLocalCache();
  } else if (name == CObject3D::__LTM) {
    if (CAnimation* current = character->GetCurrentAnim()) CleanCacheAnim(current);
  }
}
