// Moving a key of an animation's layer from one space to another so that the object keeps its
// global transform at the key (or, in an additive layer, so that its translation offset keeps its
// direction and length in the world).

#include "animation/Animation.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "scene/Character.h"
#include "scene/Object3D.h"

#include <glm/gtc/quaternion.hpp>

namespace {

int KeyTime(const CAnimStack* stack, int keyIndex) {
  return keyIndex >= 0 && static_cast<uint32_t>(keyIndex) < stack->GetTimeArraySize()
             ? stack->Time(static_cast<uint32_t>(keyIndex))
             : 0;
}

// A space's global transform at `frame` in its own character's current animation.
Transform SpaceGTT(CObject3D* space, int frame) {
  if (!space) return Transform();
  CCharacter* character = space->FindCharacter_Tmp();
  return space->GetAnimGTT(character ? character->GetCurrentAnim() : nullptr, frame);
}

CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

}  // namespace

void CAnimation::PreConvertKeyToNewSpace(Transform& out, CObject3D* object, CAnimStack* stack, int keyIndex,
                                         bool full, CObject3D* space) {
  const int time = KeyTime(stack, keyIndex);
  CAnimation* animation = dynamic_cast<CAnimation*>(stack->GetParent());
  const bool lookedUp = space == nullptr;
  if (lookedUp) space = object->GetSpaceFromFrame(animation, static_cast<unsigned>(time), nullptr);
  if (!space || !space->FindCharacter_Tmp()) return;
  const Transform spaceGTT = lookedUp ? object->GetSpaceAnimGTT(animation, time) : SpaceGTT(space, time);
  if (full)
    object->ComputeGTTfromGTTs_LTK(out, spaceGTT, object->GetLTK(stack, static_cast<unsigned>(keyIndex)));
  else
    out = spaceGTT;
}

void CAnimation::PostConvertKeyToNewSpace(CMRSKey& key, const Transform& saved, CObject3D* object,
                                          CObject3D* newSpace, CAnimStack* stack, int keyIndex, bool full) {
  const Transform target = SpaceGTT(newSpace, KeyTime(stack, keyIndex));
  if (full) {
    CMRSKey local;
    object->ComputeLTKfromGTTs_GTT(local, target, saved);
    CMRSKey::ComputeKey(key, local, object->GetUsefulLTK(), 0x1FF);
    return;
  }
  // An additive key is an offset: only its translation moves from the saved space's axes and scale
  // into the new space's.
  const auto* track = dynamic_cast<const CAnimTrackMRS*>(object->GetTrack(stack));
  const CKeyMRS* stored =
      track && keyIndex >= 0 ? track->GetKeyMRS(static_cast<uint32_t>(keyIndex)) : nullptr;
  if (stored) key = stored->GetMRS();
  const Vec3f scaled = saved.scale * key.GetTranslation();
  const Vec3f turned = (glm::inverse(target.rotation) * saved.rotation) * scaled;
  key.SetTranslation(turned / target.scale);
}

void CAnimation::ConvertKeyToNewSpace(CMRSKey& key, CObject3D* target, CAnimStack* stack, int keyIndex,
                                      CObject3D* newSpace, CObject3D* oldSpace) {
  if (!target || !stack) return;
  const bool full = !stack->IsAdditive();
  Transform saved;
  PreConvertKeyToNewSpace(saved, target, stack, keyIndex, full, oldSpace);
  PostConvertKeyToNewSpace(key, saved, target, newSpace ? newSpace : Parent3D(target), stack, keyIndex, full);
}
