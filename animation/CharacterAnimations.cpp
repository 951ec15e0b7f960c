// A character's animations: the current one and the rig's pseudo-animation, the one-key layer that
// holds the rig's pose while it is edited.

#include "scene/Character.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/preferences/TimelinePreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

// The binding of the character's reference to its current animation (registered in
// scene/Character.cpp).
template class CMemberRefStructAtom<CReference<CAnimation>>;

CAnimation* CCharacter::GetCurrentAnim() const {
  return _currentAnim.Get();
}

void CCharacter::SetCurrentAnim(CAnimation* animation) {
  CAccessor accessor(this, __CurrentAnim);
  accessor.Value() = animation;
}

bool CCharacter::SetCurrentAnimObject(CDataObject* animation) {
  if (animation && !animation->IsKindOf(CAnimation::ClassReg())) return false;
  SetCurrentAnim(static_cast<CAnimation*>(animation));
  return true;
}

CAnimation* CCharacter::GetRigPseudoAnim() const {
  // The name is compared first: an atom comparison costs less than the class test, and every
  // local key read in a layer asks for the rig's animation.
  const CAtom name = RigAnimName();
  for (CDataObject* child : GetChildren())
    if (child->GetName() == name && child->IsKindOf(CAnimation::ClassReg()))
      return static_cast<CAnimation*>(child);
  return nullptr;
}

void CCharacter::BuildRigAnimation() {
  if (CAnimation* rig = GetRigPseudoAnim()) {
    // The time of this character's document goes back to 0, whichever document the interface
    // follows.
    if (CScene* scene = scenedocument::SceneOf(this)) {
      if (CTimelinePreferences::IsTimelineUnified())
        SetMemberValue(scene, CScene::__Time, int32_t(0));
      else if (CAnimation* current = GetCurrentAnim())
        SetMemberValue(current, CAnimation::__CurrentTime, int32_t(0));
    }
    if (rig->GetStackList().GetCount() > 0)
      if (CAnimStack* stack = rig->GetStackList().GetAt(0)) stack->TimeArrayResize(2);
    return;
  }
  CAnimation* rig = CAnimation::Create_();
  rig->SetParent(this);
  rig->SetName(RigAnimName());
  CAnimStack* stack = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(stack, index, rig);
  if (!stack) return;
  for (size_t i = 0; i < _controllers.GetCount(); ++i) {
    CObject3D* controller = _controllers.GetAt(i);
    if (controller && !controller->HasNoMRSTrack()) controller->CreateTrack(stack);
  }
  stack->TimeArrayAddKey(0, 1);
  SetMemberValue(rig, CAnimation::__CurrentStack, stack);
}
