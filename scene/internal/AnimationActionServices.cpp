// The animation part of the services that the action framework calls through its hook table:
// making an animation a character's current one. Installed during static initialisation; the
// installation only stores a function pointer.

#include "animation/Animation.h"
#include "app/actions/UserActionHooks.h"
#include "scene/Character.h"

namespace {

bool Install() {
  UserActionHooks().setCurrentAnim = [](CDataObject* character, CDataObject* animation) {
    if (!character || !character->IsKindOf(CCharacter::ClassReg())) return;
    if (animation && !animation->IsKindOf(CAnimation::ClassReg())) return;
    static_cast<CCharacter*>(character)->SetCurrentAnim(static_cast<CAnimation*>(animation));
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
