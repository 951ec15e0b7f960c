// The tracks of a character's controllers: each 3D object makes its own track in a layer and finds
// it by its controller index; the character gives every new controller a track in its rig layer,
// erases a leaving controller's tracks and makes the layers rebuild their track lists after a
// renumbering.

#include "scene/Character.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"

CAnimTrackBase* CObject3D::CreateTrack(CAnimStack* stack) {
  if (!stack) return nullptr;
  CAnimTrackBase* track = stack->CreateStackTrack();
  if (!track) track = CreateTrackVirtual(stack);
  if (track) track->SetupAdditionalInfo(stack, this);
  return track;
}

CAnimTrackBase* CObject3D::GetTrack(const CAnimStack* stack) const {
  if (!stack) return nullptr;
  const std::vector<CAnimTrackBase*>& list = *stack->GetTrackList();
  const int32_t index = GetControllerIndex();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  // A layer of another character holds, at this index, the track of one of its own objects.
  CAnimTrackBase* track = list[static_cast<size_t>(index)];
  const CObject3D* target = track ? track->GetTarget() : nullptr;
  return target && target != this ? nullptr : track;
}

CAnimTrackBase* CObject3D::CreateTrackVirtual(CAnimStack*) {
  return CAnimTrackMRS::Create_();
}

void CCharacter::CreateRigTrack(CObject3D* object) {
  const CAnimation* rig = GetRigPseudoAnim();
  CAnimStack* stack = rig ? static_cast<CAnimStack*>(rig->GetChild(CAnimStack::ClassReg())) : nullptr;
  if (!stack) return;
  stack->CleanTrackList();
  object->CreateTrack(stack);
}

void CCharacter::RemoveControllerTracks(const CObject3D* object) {
  RemoveObjectsInHierarchyIf([object](const CDataObject* candidate) {
    return candidate->IsKindOf(CAnimTrackBase::ClassReg()) &&
           static_cast<const CAnimTrackBase*>(candidate)->GetTarget() == object;
  });
}

void CCharacter::CleanTrackLists() {
  std::vector<CAnimStack*> stacks;
  GetChildrenOfKindRec(stacks);
  for (CAnimStack* stack : stacks) stack->CleanTrackList();
}
