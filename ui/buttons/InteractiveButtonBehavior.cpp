/*
 * Lets a button switch an interactive tool on and off without storing any on/off state of its own.
 * Each query asks the action manager which tool is active or suspended and compares that tool's
 * registration with the button's. Drawing, clicking and disabling therefore follow the manager
 * even when the tool was changed elsewhere.
 */
#include "ui/buttons/InteractiveButtonBehavior.h"

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"

namespace {

// Compares addresses, not contents, so both sides must refer to the same registration object; a
// null tool matches nothing.
bool MadeFrom(const CInteractiveUserAction* tool, const CUserActionInfoBase& registration) {
  return tool && &tool->GetActionInfo() == &registration;
}

}  // namespace

CInteractiveButtonBehavior::CInteractiveButtonBehavior(CRenderControl* control,
                                                       const CUserActionInfoBase& registration)
    : CNotifiedButtonBehavior(control, CUserActionManager::InteractiveCommandChangedEvent),
      _registration(registration) {}

bool CInteractiveButtonBehavior::IsActiveTool() const {
  CUserActionManager* manager = CUserActionManager::GetOrNot();
  return manager && MadeFrom(manager->GetActiveTool(), _registration);
}

bool CInteractiveButtonBehavior::CanActivate() {
  return _registration.CanActivate();
}

// Another button's tool may be the active one, so the action is ended only if it belongs to this
// registration.
void CInteractiveButtonBehavior::OnDisable() {
  if (IsActiveTool()) CUserActionManager::Get()->EndInteractiveAction();
}

void CInteractiveButtonBehavior::OnDrop(bool over) {
  if (!over) return;
  if (IsActiveTool()) {
    CUserActionManager::Get()->EndInteractiveAction();
  } else {
    CUserActionManager::Get()->BeginInteractiveAction(_registration);
  }
}

// A suspended tool counts as pushed here but not in IsActiveTool, so a click during suspension
// takes the begin branch of OnDrop.
bool CInteractiveButtonBehavior::IsPushed() {
  CUserActionManager* manager = CUserActionManager::GetOrNot();
  if (!manager) return false;
  return MadeFrom(manager->GetActiveTool(), _registration) ||
         MadeFrom(manager->GetSuspendedTool(), _registration);
}
