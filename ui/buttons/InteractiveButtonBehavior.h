#pragma once
// Ties a button to an interactive tool: the button looks pushed while the tool is active (or set
// aside by a camera move), a click over it switches the tool on or off, and a refresh that finds
// the tool unavailable disables the button and switches the tool off.

#include "ui/buttons/RenderButtonBehavior.h"

class CInteractiveButtonBehavior : public CNotifiedButtonBehavior {
 public:
  // `registration` is the tool's static registration (not owned, outlives the button).
  CInteractiveButtonBehavior(CRenderControl* control, const CUserActionInfoBase& registration);

  bool ControlsEnabling() override { return true; }
  // The registration's availability test; subclasses narrow it to their mode.
  bool CanActivate() override;
  void OnDisable() override;
  void OnDrop(bool over) override;
  bool IsPushed() override;
  const CUserActionInfoBase* GetRelatedShortcuttableAction() override { return &_registration; }

  const CUserActionInfoBase& GetRegistration() const { return _registration; }

 protected:
  // Whether the manager's active tool was made from this registration.
  bool IsActiveTool() const;

 private:
  const CUserActionInfoBase& _registration;
};
