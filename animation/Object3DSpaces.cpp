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
#include <cstdint>
#include <vector>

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
// with the lookup's default flag. A table of open addressing (linear probing, at most half full):
// a pass asks it a few times per key and fills a few slots per key, and the memo's end empties only
// the slots filled, keeping the room for the next pass on the thread.
class SpaceLookupMemo {
 public:
  struct Slot {
    const CObject3D* node = nullptr;  // null: an empty slot
    const CAnimation* animation = nullptr;
    unsigned frame = 0;
    unsigned isDefault = 1;
    CObject3D* space = nullptr;
  };

  int depth = 0;

  // The slot holding the lookup, or null.
  const Slot* Find(const CObject3D* node, const CAnimation* animation, unsigned frame) const {
    if (_slots.empty()) return nullptr;
    const Slot& slot = _slots[Probe(node, animation, frame)];
    return slot.node ? &slot : nullptr;
  }

  void Keep(const CObject3D* node, const CAnimation* animation, unsigned frame, CObject3D* space,
            unsigned isDefault) {
    if (2 * (_filled.size() + 1) > _slots.size()) Grow();
    const size_t at = Probe(node, animation, frame);
    if (!_slots[at].node) _filled.push_back(static_cast<uint32_t>(at));
    _slots[at] = Slot{node, animation, frame, isDefault, space};
  }

  // Forgets every lookup; a table grown past a large layer's needs gives its room back.
  void Clear() {
    if (_slots.size() > kKeptSlots) {
      std::vector<Slot>().swap(_slots);
      std::vector<uint32_t>().swap(_filled);
      return;
    }
    for (uint32_t at : _filled) _slots[at].node = nullptr;
    _filled.clear();
  }

 private:
  static constexpr size_t kKeptSlots = 4096;

  // The three parts mixed so that every bit of each reaches the low bits the table uses (pointers
  // differ in their middle bits only).
  static size_t Hash(const CObject3D* node, const CAnimation* animation, unsigned frame) {
    uint64_t x = reinterpret_cast<uintptr_t>(node) ^
                 (reinterpret_cast<uintptr_t>(animation) * 0x9E3779B97F4A7C15ull) ^
                 (uint64_t(frame) * 0xC2B2AE3D27D4EB4Full);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return static_cast<size_t>(x);
  }

  // The slot holding the lookup, or the empty slot where it goes; the table has an empty slot.
  size_t Probe(const CObject3D* node, const CAnimation* animation, unsigned frame) const {
    const size_t mask = _slots.size() - 1;
    for (size_t at = Hash(node, animation, frame) & mask;; at = (at + 1) & mask) {
      const Slot& slot = _slots[at];
      if (!slot.node || (slot.node == node && slot.animation == animation && slot.frame == frame)) return at;
    }
  }

  void Grow() {
    std::vector<Slot> kept;
    kept.reserve(_filled.size());
    for (uint32_t at : _filled) kept.push_back(_slots[at]);
    _slots.assign(std::max<size_t>(64, 2 * _slots.size()), Slot{});
    _filled.clear();
    for (const Slot& slot : kept) {
      const size_t at = Probe(slot.node, slot.animation, slot.frame);
      _slots[at] = slot;
      _filled.push_back(static_cast<uint32_t>(at));
    }
  }

  std::vector<Slot> _slots;  // a power of two in size
  std::vector<uint32_t> _filled;
};
thread_local SpaceLookupMemo t_spaceMemo;

}  // namespace

CSpaceLookupMemo::CSpaceLookupMemo() {
  ++t_spaceMemo.depth;
}

CSpaceLookupMemo::~CSpaceLookupMemo() {
  if (--t_spaceMemo.depth == 0) t_spaceMemo.Clear();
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
  SpaceLookupMemo& memo = t_spaceMemo;
  if (memo.depth > 0 && !excluded) {
    if (const SpaceLookupMemo::Slot* found = memo.Find(this, animation, frame)) {
      isDefault = found->isDefault;
      return found->space;
    }
    CObject3D* space = WalkSpaceFromFrame(this, animation, frame, isDefault, nullptr);
    memo.Keep(this, animation, frame, space, isDefault);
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
    if (!space || space->IsKindOf(CCharacter::ClassReg())) return;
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
