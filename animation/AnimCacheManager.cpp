#include "animation/AnimCacheManager.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/LayerMixFn.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "views/PomeliaView.h"

#include <algorithm>

struct CAnimCacheManager::Entry {
  explicit Entry(CRefOwner* owner) : animation(owner) {}

  CReference<CAnimation> animation;
  AnimCacheInfo info;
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

// Where the walk of a frame computation starts: the character's scene, else the top of its tree.
CDataObject* WalkRoot(CCharacter* character) {
  if (CDataObject* scene = character->GetScene()) return scene;
  CDataObject* root = character;
  while (root->GetParent()) root = root->GetParent();
  return root;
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

CAnimCacheManager::CAnimCacheManager(CCharacter* character) {
  _character = character;
}

CAnimCacheManager::~CAnimCacheManager() = default;

// ---- Queries ----

const Transform* CAnimCacheManager::GetOrUpdateCachedMixedGTT(CObject3D* object, CAnimation* animation,
                                                              int frame) {
  static const Transform identity;
  AnimCacheInfo& info = GetMixedCacheOrInitItFor(animation);
  FrameCacheInfo* element = SelectFrameCacheInfo(info, frame);
  UpdateFrameCacheInfoIfNeeded(*element, animation, frame);
  const int32_t index = object ? object->GetControllerIndex() : -1;
  if (index < 0 || static_cast<size_t>(index) >= element->transforms.size()) return &identity;
  return &element->transforms[static_cast<size_t>(index)];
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

void CAnimCacheManager::ComputeCharacterFrameCacheInfo(FrameCacheInfo& info, CAnimation* animation,
                                                       int frame) {
  ++_computedFrames;
  CCharacter* character = _character.Get();
  if (!character) return;
  _pending.clear();
  _spaceStacks.clear();
  CPomeliaView::RecFillInvalidObjects(WalkRoot(character), _pending, _spaceStacks, frame, nullptr, _type == 1,
                                      animation);
  // The layers are read once for the whole frame, not per object.
  _mixStacks.clear();
  if (animation) {
    const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
    for (size_t i = 0; i < stacks.GetCount(); ++i) _mixStacks.push_back(stacks[i]);
  }
  _done.clear();
  size_t before = 0;
  do {
    before = _pending.size();
    ComputeInvalidObjectsCharacterFrameCacheInfo(_pending, _done, character, info, animation, frame);
  } while (!_pending.empty() && _pending.size() < before);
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
