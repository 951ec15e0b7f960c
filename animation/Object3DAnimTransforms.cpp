// The animated transform getters of CObject3D: local keys taken from an animation's mixed layers,
// from one layer's keys or interpolated in one layer, and the transforms chained through the spaces
// a node has at a frame, including spaces that belong to another character.

#include "scene/Object3D.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/AnimTransformMemo.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixFn.h"
#include "animation/internal/SpaceChainDepth.h"
#include "scene/Character.h"
#include "scene/MRSKey.h"
#include "scene/Transform.h"

#include <map>
#include <memory>
#include <tuple>

namespace {

// Set when a walk up the spaces stops at the depth limit: what it gave depends on where it started.
thread_local bool t_spaceChainCut = false;

// The transforms kept by the outermost CAnimTransformMemo of the thread, by node, animation and frame.
struct AnimTransformMemo {
  std::map<std::tuple<const CObject3D*, const CAnimation*, int>, Transform> transforms;
  int depth = 0;
};
thread_local std::unique_ptr<AnimTransformMemo> t_memo;

CAnimation* AnimationOf(const CAnimStack* stack) {
  return stack ? stack->GetAnimation() : nullptr;
}

CAnimTrackMRS* TrackMRS(const CObject3D* node, const CAnimStack* stack) {
  // A test of the class registration: cheaper than a dynamic_cast on this path, which the
  // controllers' updates take for every object of every chain at every key.
  CAnimTrackBase* track = stack ? node->GetTrack(stack) : nullptr;
  return track && track->IsKindOf(CAnimTrackMRS::ClassReg()) ? static_cast<CAnimTrackMRS*>(track) : nullptr;
}

// The time of entry `keyIndex` of the stack (0 outside its time array).
int KeyTime(const CAnimStack* stack, unsigned keyIndex) {
  return stack && keyIndex < stack->GetTimeArraySize() ? stack->Time(keyIndex) : 0;
}

Transform FromKey(const CMRSKey& key) {
  return Transform(key.Compose(), key.GetScale());
}

// The animation a space of another character is read in: that character's current animation.
CAnimation* AnimationOfOtherCharacter(CObject3D* space) {
  CCharacter* character = space->FindCharacter_Tmp();
  return character ? character->GetCurrentAnim() : nullptr;
}

// A character-space transform: the local key `local` composed onto the transform of the node's
// space at `frame` of `animation`. `sameCharacter(space)` gives the space's transform of the same
// kind when the space belongs to the node's character; a space of another character is read with
// GetAnimCTT in that character's current animation.
template <class SameCharacter>
Transform ChainThroughSpace(CObject3D* node, CAnimation* animation, int frame, const CMRSKey& local,
                            const SameCharacter& sameCharacter) {
  // Past the depth limit (spaces leading back to the node) the chain ends as if without space.
  static thread_local int t_depth = 0;
  CObject3D* space = t_depth < kMaxSpaceChainDepth
                         ? node->GetSpaceFromFrame(animation, static_cast<unsigned>(frame), nullptr)
                         : nullptr;
  if (!space) {
    if (t_depth >= kMaxSpaceChainDepth) t_spaceChainCut = true;
    return FromKey(local);
  }
  struct Depth {
    Depth() { ++t_depth; }
    ~Depth() { --t_depth; }
  } depth;
  const Transform spaceCTT = space->FindCharacterVirtual() == node->FindCharacterVirtual()
                                 ? sameCharacter(space)
                                 : space->GetAnimCTT(AnimationOfOtherCharacter(space), frame);
  Transform out;
  node->ComputeGTTfromGTTs_LTK(out, spaceCTT, local);
  return out;
}

// A character-space transform placed by the node's character (the character's own placement is
// never animated); outside characters the transform itself.
Transform PlaceInCharacter(CObject3D* node, const Transform& ctt) {
  const CCharacter* character = node->FindCharacterConst_Tmp();
  if (!character) return ctt;
  Transform out;
  node->ComputeGTTfromGTTs_LTK(out, character->GetNoPoseGTT(), CMRSKey::Decompose(ctt.matrix));
  return out;
}

}  // namespace

bool CObject3D::DeduceBindOrRefPoseFromStack(const CAnimStack* stack) const {
  const CCharacter* character = FindCharacterConst_Tmp();
  const CAnimation* rig = character ? character->GetRigPseudoAnim() : nullptr;
  const CAnimStack* current = rig ? rig->GetCurrentStack() : nullptr;
  return !current || current == stack;
}

// ---- Local keys ----

CMRSKey CObject3D::GetLTK(CAnimation* animation, int frame) {
  if (!FindCharacterConst_Tmp()) return CMRSKey::Decompose(GetLTM());
  return CLayerMixFn::ComputeMixedLTK(this, animation, frame);
}

CMRSKey CObject3D::GetLTK(CAnimStack* stack, unsigned keyIndex) {
  if (CAnimTrackMRS* track = TrackMRS(this, stack)) return GetLTK(track, keyIndex);
  return GetUsefulLTK(FindCharacterConst_Tmp());
}

CMRSKey CObject3D::GetLTK(CAnimTrackMRS* track, unsigned keyIndex) {
  const CMRSKey base =
      GetUsefulLTKFromStack(FindCharacterConst_Tmp(), DeduceBindOrRefPoseFromStack(track->GetAnimStack()));
  const CKeyMRS* key = keyIndex < track->GetKeyCount() ? track->GetKeyMRS(keyIndex) : nullptr;
  const CMRSKey value = key ? key->GetMRS() : CMRSKey();
  return value.ComputeValue(base, track->GetChannelMask());
}

CMRSKey CObject3D::GetLTKInterpol(CAnimStack* stack, int frame) {
  if (CAnimTrackMRS* track = TrackMRS(this, stack)) return GetLTKInterpol(track, frame);
  return GetUsefulLTK(FindCharacterConst_Tmp());
}

CMRSKey CObject3D::GetLTKInterpol(CAnimTrackMRS* track, int frame) {
  const CMRSKey base = GetUsefulLTK(FindCharacterConst_Tmp());
  const CAnimStack* stack = track->GetAnimStack();
  if (!stack) return base;
  return track->GetInterpolValue(stack, frame)->ComputeValue(base, track->GetChannelMask());
}

CMRSKey CObject3D::GetPartiallyMixedLTK(CAnimStack* stack, int frame) {
  if (!FindCharacterConst_Tmp()) return CMRSKey::Decompose(GetLTM());
  uint32_t previous = 0, next = 0;
  bool outside = false;
  stack->FrameToKeyIndex(frame, previous, next, outside);
  if (previous == next) return GetLTK(stack, previous);
  return GetLTKInterpol(stack, frame);
}

// ---- Transforms in an animation, a stack, and of the space ----

Transform CObject3D::GetAnimCTT(CAnimation* animation, int frame) {
  const auto compute = [&] {
    return ChainThroughSpace(this, animation, frame, GetLTK(animation, frame),
                             [&](CObject3D* space) { return space->GetAnimCTT(animation, frame); });
  };
  if (!t_memo) return compute();
  const auto key =
      std::make_tuple(static_cast<const CObject3D*>(this), static_cast<const CAnimation*>(animation), frame);
  const auto found = t_memo->transforms.find(key);
  if (found != t_memo->transforms.end()) return found->second;
  const bool cutBefore = t_spaceChainCut;
  t_spaceChainCut = false;
  const Transform value = compute();
  if (!t_spaceChainCut) t_memo->transforms.emplace(key, value);
  t_spaceChainCut = t_spaceChainCut || cutBefore;
  return value;
}

CAnimTransformMemo::CAnimTransformMemo() {
  if (!t_memo) t_memo = std::make_unique<AnimTransformMemo>();
  ++t_memo->depth;
}

CAnimTransformMemo::~CAnimTransformMemo() {
  if (--t_memo->depth == 0) t_memo.reset();
}

Transform CObject3D::GetAnimGTT(CAnimation* animation, int frame) {
  return PlaceInCharacter(this, GetAnimCTT(animation, frame));
}

Transform CObject3D::GetAnimTransformRender(CAnimation* animation, int frame) {
  return GetAnimCTT(animation, frame);
}

Transform CObject3D::GetStackCTT(CAnimStack* stack, unsigned keyIndex) {
  return ChainThroughSpace(this, AnimationOf(stack), KeyTime(stack, keyIndex), GetLTK(stack, keyIndex),
                           [&](CObject3D* space) { return space->GetStackCTT(stack, keyIndex); });
}

Transform CObject3D::GetStackGTT(CAnimStack* stack, unsigned keyIndex) {
  return PlaceInCharacter(this, GetStackCTT(stack, keyIndex));
}

Transform CObject3D::GetStackCTTInterpol(CAnimStack* stack, int frame) {
  return ChainThroughSpace(this, AnimationOf(stack), frame, GetLTKInterpol(stack, frame),
                           [&](CObject3D* space) { return space->GetStackCTTInterpol(stack, frame); });
}

Transform CObject3D::GetPartiallyMixedCTT(CAnimStack* stack, int frame) {
  return ChainThroughSpace(this, AnimationOf(stack), frame, GetPartiallyMixedLTK(stack, frame),
                           [&](CObject3D* space) { return space->GetPartiallyMixedCTT(stack, frame); });
}

Transform CObject3D::GetSpaceAnimCTT(CAnimation* animation, int frame) {
  CObject3D* space = GetSpaceFromFrame(animation, static_cast<unsigned>(frame), nullptr);
  if (!space) return Transform();
  if (space->FindCharacterVirtual() != FindCharacterVirtual()) animation = AnimationOfOtherCharacter(space);
  return space->GetAnimCTT(animation, frame);
}

Transform CObject3D::GetSpaceAnimGTT(CAnimation* animation, int frame) {
  return PlaceInCharacter(this, GetSpaceAnimCTT(animation, frame));
}

Transform CObject3D::GetSpaceAnimTransformRender(CAnimation* animation, int frame) {
  CObject3D* space = GetSpaceFromFrame(animation, static_cast<unsigned>(frame), nullptr);
  if (!space) return Transform();
  if (space->FindCharacterVirtual() != FindCharacterVirtual())
    return space->GetAnimCTT(AnimationOfOtherCharacter(space), frame);
  return space->GetAnimTransformRender(animation, frame);
}
