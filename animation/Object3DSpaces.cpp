// Where a 3D node lives at a frame when keys switch its parent space: the space lookups over an
// animation's stacks and the collection of the chain of spaces above a node. The lookups over the
// space-switching layers of older documents are with those layers' classes
// (legacy/Object3DSpaceSwitchingLayers.cpp).

#include "scene/Object3D.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/SpaceLookupMemo.h"
#include "animation/internal/SpaceChainDepth.h"
#include "objectmodel/Dummy.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// The parent when it is a 3D object, else null: the space of a node no key switches.
CObject3D* DefaultSpace(const CObject3D* node) {
  CDataObject* parent = node->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

// The node's move/rotate/scale track in `stack` when the stack is visible, else null. A stack of
// another character's animation holds at the node's controller index the track of another object,
// which never answers for the node.
CAnimTrackMRS* VisibleTrack(const CObject3D* node, const CAnimStack* stack) {
  if (!stack || !(stack->GetFlags() & CAnimStack::FlagVisible)) return nullptr;
  // A test of the class registration: cheaper than a dynamic_cast on this path, which every space
  // lookup takes for each layer it walks.
  CAnimTrackBase* track = node->GetTrack(stack);
  return track && track->GetTarget() == node && track->IsKindOf(CAnimTrackMRS::ClassReg())
             ? static_cast<CAnimTrackMRS*>(track)
             : nullptr;
}

// Whether `stack` holds a visible track of the node; if so, `space` is the space the track gives at
// `frame`, or the node's default space (with `isDefault` left as it is) where it names none.
bool StackSpace(const CObject3D* node, const CAnimStack* stack, unsigned frame, CObject3D*& space,
                unsigned& isDefault) {
  CAnimTrackMRS* track = VisibleTrack(node, stack);
  if (!track) return false;
  space = track->GetSpaceFromFrame(static_cast<int>(frame));
  if (space)
    isDefault = 0;
  else
    space = DefaultSpace(node);
  return true;
}

// The space the node's track in the first visible stack of `stacks` that holds one gives; later
// stacks are never asked.
CObject3D* SpaceFromStacks(const CObject3D* node, const std::vector<const CAnimStack*>& stacks,
                           unsigned frame, unsigned& isDefault) {
  CObject3D* fallback = DefaultSpace(node);
  isDefault = 1;
  CObject3D* space = nullptr;
  for (const CAnimStack* stack : stacks)
    if (StackSpace(node, stack, frame, space, isDefault)) return space;
  return fallback;
}

// The space of `node` at `frame` of `animation`: SpaceFromStacks over the animation's
// move/rotate/scale stacks less the first `excluded`.
CObject3D* WalkSpaceFromFrame(const CObject3D* node, CAnimation* animation, unsigned frame,
                              unsigned& isDefault, const CAnimStack* excluded) {
  // Walked in place: the controllers' updates ask this for every key of every chain, and a list made on
  // every call cost more than the walk.
  CObject3D* fallback = DefaultSpace(node);
  isDefault = 1;
  bool skipped = false;
  const CReferenceArray<CAnimStack>& list = animation->GetStackList();
  const CDataObjectRegBase* mrs = CAnimStack::ClassReg();
  for (size_t i = 0; i < list.GetCount(); ++i) {
    const CAnimStack* stack = list.GetAt(i);
    if (!stack || !stack->IsClassOf(mrs)) continue;
    if (excluded && !skipped && stack == excluded) {
      skipped = true;
      continue;
    }
    CObject3D* space = nullptr;
    if (StackSpace(node, stack, frame, space, isDefault)) return space;
  }
  return fallback;
}

// The spaces kept by the outermost CSpaceLookupMemo of the thread, by node, animation and frame,
// with the lookup's default flag.
struct SpaceLookupMemo {
  struct Key {
    const CObject3D* node;
    const CAnimation* animation;
    unsigned frame;
    bool operator==(const Key& other) const {
      return node == other.node && animation == other.animation && frame == other.frame;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      const size_t a = std::hash<const void*>()(key.node);
      const size_t b = std::hash<const void*>()(key.animation);
      return a ^ (b * 0x9E3779B97F4A7C15ull) ^ (size_t(key.frame) * 0xC2B2AE3D27D4EB4Full);
    }
  };
  struct Found {
    CObject3D* space;
    unsigned isDefault;
  };
  std::unordered_map<Key, Found, KeyHash> spaces;
  int depth = 0;
};
thread_local std::unique_ptr<SpaceLookupMemo> t_spaceMemo;

}  // namespace

CSpaceLookupMemo::CSpaceLookupMemo() {
  if (!t_spaceMemo) t_spaceMemo = std::make_unique<SpaceLookupMemo>();
  ++t_spaceMemo->depth;
}

CSpaceLookupMemo::~CSpaceLookupMemo() {
  if (--t_spaceMemo->depth == 0) t_spaceMemo.reset();
}

CObject3D* CObject3D::GetSpaceFromFrameFromStackList(const std::vector<const CAnimStack*>& stacks,
                                                     unsigned frame, unsigned& isDefault) const {
  return SpaceFromStacks(this, stacks, frame, isDefault);
}

CObject3D* CObject3D::GetSpaceFromFrame(CAnimation* animation, unsigned frame, CAnimStack* excluded) const {
  unsigned isDefault = 1;
  return GetSpaceFromFrame(animation, frame, isDefault, excluded);
}

CObject3D* CObject3D::GetSpaceFromFrame(CAnimation* animation, unsigned frame, unsigned& isDefault,
                                        CAnimStack* excluded) const {
  if (!animation) return DefaultSpace(this);
  if (t_spaceMemo && !excluded) {
    const SpaceLookupMemo::Key key{this, animation, frame};
    const auto found = t_spaceMemo->spaces.find(key);
    if (found != t_spaceMemo->spaces.end()) {
      isDefault = found->second.isDefault;
      return found->second.space;
    }
    CObject3D* space = WalkSpaceFromFrame(this, animation, frame, isDefault, nullptr);
    t_spaceMemo->spaces.emplace(key, SpaceLookupMemo::Found{space, isDefault});
    return space;
  }
  return WalkSpaceFromFrame(this, animation, frame, isDefault, excluded);
}

CObject3D* CObject3D::GetSpaceFromFrameFromParticularStack(CAnimation* animation, unsigned frame,
                                                           const CAnimStack* stack) const {
  // The one-stack walk of SpaceFromStacks, without a list made on every call (the switch-key and
  // warning-frame scans ask this for every key of every controller).
  if (!animation) return DefaultSpace(this);
  CAnimTrackMRS* track = VisibleTrack(this, stack);
  CObject3D* space = track ? track->GetSpaceFromFrame(static_cast<int>(frame)) : nullptr;
  return space ? space : DefaultSpace(this);
}

CObject3D* CObject3D::GetSpaceFromIndexFromParticularStack(CAnimation* animation, unsigned keyIndex,
                                                           const CAnimStack* stack) const {
  CAnimTrackMRS* track = animation ? VisibleTrack(this, stack) : nullptr;
  CObject3D* space = track ? track->GetSpaceFromIndex(keyIndex) : nullptr;
  return space ? space : DefaultSpace(this);
}

void CObject3D::GetAscendingSpacesAndAscendingSpacesConstraints(std::vector<CObject3D*>& out,
                                                                CAnimation* animation, int frame) {
  // Spaces leading back to an object already walked end the walk; the descent into other
  // characters' animations ends at the depth limit.
  static thread_local int t_depth = 0;
  if (t_depth >= kMaxSpaceChainDepth) return;
  struct Depth {
    Depth() { ++t_depth; }
    ~Depth() { --t_depth; }
  } depth;
  std::vector<const CObject3D*> walked{this};
  CObject3D* node = this;
  CCharacter* character = FindCharacter_Tmp();
  for (;;) {
    CObject3D* space = node->GetSpaceFromFrame(animation, static_cast<unsigned>(frame), nullptr);
    if (!space || dynamic_cast<CCharacter*>(space)) return;
    if (std::find(walked.begin(), walked.end(), space) != walked.end()) return;
    walked.push_back(space);
    out.push_back(space);
    if (CController3D* constraint = space->GetConstraint()) out.push_back(constraint);
    CCharacter* spaceCharacter = space->FindCharacter_Tmp();
    if (spaceCharacter != character && spaceCharacter) {
      std::vector<CAnimation*> animations;
      if (CDummy* folder = spaceCharacter->GetAnimDummy()) folder->GetChildrenOfKindRec(animations);
      for (CAnimation* other : animations)
        space->GetAscendingSpacesAndAscendingSpacesConstraints(out, other, frame);
    }
    node = space;
    character = spaceCharacter;
  }
}

void CObject3D::GetAscendingSpacesAndAscendingSpacesConstraintsForAllFrames(std::set<CObject3D*>& out,
                                                                            CAnimation* animation) {
  if (!animation) return;
  std::set<int32_t> times;
  for (size_t i = 0; i < animation->GetStackList().GetCount(); ++i)
    if (const CAnimStack* stack = animation->GetStackList()[i])
      for (const CAnimStackKey& entry : stack->GetTimeArray()) times.insert(entry.Time);
  for (int32_t time : times) {
    std::vector<CObject3D*> spaces;
    GetAscendingSpacesAndAscendingSpacesConstraints(spaces, animation, time);
    out.insert(spaces.begin(), spaces.end());
  }
}
