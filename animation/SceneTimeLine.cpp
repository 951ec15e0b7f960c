// The scene's time line, which reads and writes the animations: the frame and the range the time
// bar shows, taken from the scene with a unified timeline and otherwise from the animation the
// dialog manager follows, and the number of that animation's stacks.

#include "scene/Scene.h"

#include "animation/Animation.h"
#include "app/preferences/TimelinePreferences.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "ui/dialogs/DialogManager.h"

namespace {
// The current animation of the character the dialog manager follows, or null.
CAnimation* CurrentCharacterAnimation() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  if (!character || !character->IsKindOf(CCharacter::ClassReg())) return nullptr;
  return static_cast<CCharacter*>(character)->GetCurrentAnim();
}

// The animation whose time bar the dialog manager follows, or null.
CAnimation* FollowedAnimation() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* animation = manager ? manager->GetCurrentAnimation() : nullptr;
  return animation && animation->IsKindOf(CAnimation::ClassReg()) ? static_cast<CAnimation*>(animation)
                                                                  : nullptr;
}
}  // namespace

int CScene::GetCurrentTimeOnTimeLine() const {
  if (_interfaceContextIndex == 0) return 0;
  if (CTimelinePreferences::IsTimelineUnified()) return _time;
  const CAnimation* animation = CurrentCharacterAnimation();
  return animation ? animation->GetCurrentTime() : 0;
}

void CScene::SetCurrentTimeOnTimeLine(int frame) {
  if (CTimelinePreferences::IsTimelineUnified()) {
    SetMemberValue(this, __Time, static_cast<int32_t>(frame));
  } else if (CAnimation* animation = CurrentCharacterAnimation()) {
    SetMemberValue(animation, CAnimation::__CurrentTime, static_cast<int32_t>(frame));
  }
}

void CScene::GetTimeBarInfo(CTimeBarInfo& info) const {
  if (CTimelinePreferences::IsTimelineUnified()) {
    info = _timeBarInfo;
  } else if (const CAnimation* animation = FollowedAnimation()) {
    info = animation->GetTimeBarInfo();
  } else {
    info = CTimeBarInfo{};
  }
}

void CScene::SetTimeBarInfo(const CTimeBarInfo& info) {
  if (CTimelinePreferences::IsTimelineUnified()) {
    SetMemberValue(this, __TimeBarInfo, info);
  } else if (CAnimation* animation = FollowedAnimation()) {
    SetMemberValue(animation, CAnimation::__TimeBarInfo, info);
  }
}

int CScene::GetFollowedAnimationStackCount() const {
  const CAnimation* animation = FollowedAnimation();
  return animation ? static_cast<int>(animation->GetStackList().GetCount()) : -1;
}
