// Solving an IK controller's key: the chain's base, the goal and the key's reference records are
// gathered for the key's time, the chain solver turns them into local keys, and those are written
// into the chain objects' tracks relative to each object's rig key.
#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/FabrikSolver.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/Transform.h"

#include <glm/gtc/quaternion.hpp>

#include <cassert>
#include <cmath>

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// Its one caller is the assert in WriteKey, which expands to nothing under NDEBUG; the attribute
// keeps such builds free of an unused-function warning.
[[maybe_unused]] bool IsFinite(const CMRSKey& key) {
  const float values[] = {key.translationX, key.translationY, key.translationZ, key.rotation.x,
                          key.rotation.y,   key.rotation.z,   key.rotation.w,   key.scaleX,
                          key.scaleY,       key.scaleZ};
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

// Conjugate over the squared length; the identity for a rotation of no length.
Quatf InverseRotation(const Quatf& q) {
  const float lengthSquared = glm::dot(q, q);
  // The negated test also catches a NaN length, which a plain comparison with zero would let
  // through to the division.
  if (!(lengthSquared > 0.f)) return Quatf(1.f, 0.f, 0.f, 0.f);
  return glm::conjugate(q) / lengthSquared;
}

// `object`'s move/rotate/scale track in `stack`, or null; the class registration is tested, which
// costs less than a dynamic_cast for every object of the chain at every key solved.
CAnimTrackMRS* MRSTrackOf(const CObject3D* object, const CAnimStack* stack) {
  CAnimTrackBase* track = object ? object->GetTrack(stack) : nullptr;
  return track && track->IsKindOf(CAnimTrackMRS::ClassReg()) ? static_cast<CAnimTrackMRS*>(track) : nullptr;
}

// Writes `value` into key `keyIndex` of `track`, marked in the running action's undo step.
void WriteKey(CAnimTrackMRS* track, unsigned keyIndex, const CMRSKey& value) {
  assert(IsFinite(value) && "a solved key is finite");
  KeyElementsAccessor accessor(track, CAnimTrackBase::__KeyList);
  accessor.MarkElement(keyIndex);
  if (CKeyMRS* key = track->GetKeyMRS(keyIndex)) key->SetMRS(value);
}

}  // namespace

// Gathers the base, goal and end rotation at the key's time, has FabrikSolve turn them into one
// local key per chain object, then writes the chain's keys and lastly the rotation of the
// controller's own key. It does not bend straight reference records itself: SubUpdate primes them
// before calling.
void CControllerIK::Solve(CAnimTrackMRS* track, const CKeyIK& key, unsigned keyIndex, unsigned flags) {
  if (!track) return;
  if (track->IsKindOf(CAnimTrackIK_VK::ClassReg()))
    static_cast<CAnimTrackIK_VK*>(track)->HandlePOANImportIfNeeded();
  CAnimStack* stack = track->GetAnimStack();
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  // Time(keyIndex) needs an index inside the time array, and an empty chain would wrap GetCount()
  // - 1 further down.
  if (!stack || keyIndex >= stack->GetTimeArraySize() || chain.GetCount() == 0) return;
  const int t = stack->Time(keyIndex);
  CAnimation* animation = stack->GetAnimation();
  const bool rigFlag = DeduceBindOrRefPoseFromStack(stack);

  // The frame the chain hangs from is that of the root's parent; without such a parent the base
  // stays as constructed.
  CMRSKey base;
  CObject3D* root = chain.GetAt(0);
  if (auto* parent = root ? dynamic_cast<CObject3D*>(root->GetParent()) : nullptr)
    base = CMRSKey::Decompose(parent->GetPartiallyMixedCTT(stack, t).matrix);

  // Left as the identity when the controller has no space or its space is a character, so the
  // solved end rotation is then used unchanged.
  Quatf spaceInverse(1.f, 0.f, 0.f, 0.f);
  CObject3D* space = GetSpaceFromFrame(animation, static_cast<unsigned>(t), nullptr);
  if (space && !space->IsKindOf(CCharacter::ClassReg()))
    spaceInverse = InverseRotation(space->GetPartiallyMixedCTT(stack, t).rotation);

  const CMRSKey goal = CMRSKey::Decompose(GetPartiallyMixedCTT(stack, t).matrix);

  Quatf keepRotation(1.f, 0.f, 0.f, 0.f);
  CObject3D* end = chain.GetAt(chain.GetCount() - 1);
  if ((flags & CKeyIK::FlagKeepEndRotation) && end) {
    const Quatf e = end->GetPartiallyMixedCTT(stack, t).rotation;
    const Quatf g = goal.rotation;
    const Vec4f ev(e.x, e.y, e.z, e.w);
    const Vec4f gv(g.x, g.y, g.z, g.w);
    // A quaternion and its negation are the same rotation, so both the difference and the sum are
    // tested. For (0, 0, 0, 1) and (0, 0, 0, -1) the difference has length 2 but the sum has
    // length 0, which counts as a match.
    if (glm::length(ev - gv) < 0.001f || glm::length(ev + gv) < 0.001f) {
      // Walks from the base down to the object before the end, multiplying each rig rotation by
      // its key rotation. An object without a key at this index adds neither.
      Quatf accumulated = base.rotation;
      for (size_t i = 0; i + 1 < chain.GetCount(); ++i) {
        CObject3D* object = chain.GetAt(i);
        CAnimTrackMRS* objectTrack = MRSTrackOf(object, stack);
        const CKeyMRS* objectKey = objectTrack ? objectTrack->GetKeyMRS(keyIndex) : nullptr;
        if (!objectKey) continue;
        accumulated =
            accumulated * object->GetUsefulLTKFromStack(rigFlag).rotation * objectKey->GetMRS().rotation;
      }
      // The end's rotation relative to the object before it. With turns about one axis, an
      // accumulated 30 degrees and a goal of 90 give 60.
      keepRotation = InverseRotation(accumulated) * goal.rotation;
    }
  }

  // One entry for each chain object except the end, true when neither compensation flag is set. A
  // null object has no flags and so counts as inheriting.
  std::vector<bool> inheritsScale;
  for (size_t i = 0; i + 1 < chain.GetCount(); ++i) {
    const CObject3D* object = chain.GetAt(i);
    const uint32_t objectFlags = object ? object->GetFlags() : 0u;
    inheritsScale.push_back(
        (objectFlags & (CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo)) == 0);
  }

  std::vector<CMRSKey> out;
  Quatf endRotation(1.f, 0.f, 0.f, 0.f);
  // Only the change of pole angle since the records were taken is passed on. StringToController
  // sets RefPoleAngle to PoleAngle, so a key solved right after it gets 0; a reference of 30 and a
  // current 45 give 15.
  FabrikSolve(base, key.RefArray, key.PoleAngle - key.RefPoleAngle, goal, out, endRotation, flags,
              keepRotation, inheritsScale, static_cast<int>(keyIndex));
  endRotation = spaceInverse * endRotation;

  // An empty result leaves the chain's keys untouched, and objects without a key here are skipped
  // without shifting the pairing of out[i] with chain object i.
  for (size_t i = 0; i < out.size() && i < chain.GetCount(); ++i) {
    CObject3D* object = chain.GetAt(i);
    CAnimTrackMRS* objectTrack = MRSTrackOf(object, stack);
    const CKeyMRS* objectKey = objectTrack ? objectTrack->GetKeyMRS(keyIndex) : nullptr;
    if (!objectKey) continue;
    CMRSKey newKey = objectKey->GetMRS();
    CMRSKey::ComputeKey(newKey, out[i], object->GetUsefulLTKFromStack(rigFlag),
                        objectTrack->GetChannelMask());
    WriteKey(objectTrack, keyIndex, newKey);
  }

  // Only the rotation is replaced; translation and scale keep their values. Removing the rig
  // rotation makes the key relative to it: about one axis, a rig turn of 20 degrees and an end
  // rotation of 50 store 30. The qualified GetMRS bypasses any override in a derived key class.
  if (const CKeyMRS* own = track->GetKeyMRS(keyIndex)) {
    CMRSKey newKey = own->CKeyMRS::GetMRS();
    newKey.rotation = InverseRotation(GetUsefulLTKFromStack(rigFlag).rotation) * endRotation;
    WriteKey(track, keyIndex, newKey);
  }
}

void CControllerIK::FabrikSolve(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, float angle,
                                const CMRSKey& goal, std::vector<CMRSKey>& out, Quatf& endRotation,
                                unsigned flags, const Quatf& keepRotation,
                                const std::vector<bool>& inheritsScale, int /*keyIndex*/) {
  // Without reference records there is nothing to solve: the emptied result makes Solve write no
  // chain key, and the controller's rotation is taken from the base.
  if (refs.empty()) {
    out.clear();
    endRotation = base.rotation;
    return;
  }
  Fabrik::Solve(base, refs, angle, goal, out, endRotation, flags, keepRotation, inheritsScale);
}

void CControllerIK::FabrikStep(std::vector<Vec4f>& positions, const std::vector<float>& lengths,
                               const Vec4f& target, int start, int end, int step, int lengthOffset) {
  Fabrik::Step(positions, lengths, target, start, end, step, lengthOffset);
}

bool CControllerIK::IsAligned(const std::vector<IKBaseRefInfo>& refs) {
  return Fabrik::IsAligned(refs);
}

bool CControllerIK::IsAligned(const std::vector<Vec4f>& positions) {
  return Fabrik::IsAligned(positions);
}

// Tries up to three sources of bend in turn, each only while the records are still straight: the
// source's rotations if given, then the chain's rig rotations, then those with an arbitrary turn
// added. Records that already bend are left alone.
void CControllerIK::AlignedArrayPriming(std::vector<IKBaseRefInfo>& refs,
                                        const std::vector<IKBaseRefInfo>* source) const {
  if (!Fabrik::IsAligned(refs)) return;
  if (source) {
    std::vector<Quatf> rotations;
    rotations.reserve(source->size());
    for (const IKBaseRefInfo& record : *source) rotations.push_back(record.Rotation);
    Fabrik::PrimeWithRotations(refs, rotations);
    if (!Fabrik::IsAligned(refs)) return;
  }
  BindPoseAlignedArrayPriming(refs);
  if (Fabrik::IsAligned(refs)) ArbitraryAlignedArrayPriming(refs);
}

void CControllerIK::BindPoseAlignedArrayPriming(std::vector<IKBaseRefInfo>& refs) const {
  std::vector<Quatf> rotations;
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  for (size_t i = 0; i < chain.GetCount(); ++i) {
    const CObject3D* object = chain.GetAt(i);
    // A null object still adds an identity, so that rotation i keeps matching chain object i.
    rotations.push_back(object ? object->GetUsefulLTK().rotation : Quatf(1.f, 0.f, 0.f, 0.f));
  }
  Fabrik::PrimeWithRotations(refs, rotations);
}

void CControllerIK::ArbitraryAlignedArrayPriming(std::vector<IKBaseRefInfo>& refs) const {
  const Quatf turn = Fabrik::ArbitraryPrimingRotation();
  std::vector<Quatf> rotations;
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  for (size_t i = 0; i < chain.GetCount(); ++i) {
    const CObject3D* object = chain.GetAt(i);
    // Multiplying on the right applies the turn in each object's own frame, before its rig
    // rotation.
    rotations.push_back((object ? object->GetUsefulLTK().rotation : Quatf(1.f, 0.f, 0.f, 0.f)) * turn);
  }
  Fabrik::PrimeWithRotations(refs, rotations);
}
