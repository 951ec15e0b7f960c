#pragma once
// What a press, a drag and a release of a button mean, whether it looks pushed, its colour and
// whether it is enabled. A button owns its behaviour; the behaviour points back to the button.

#include "objectmodel/Atom.h"
#include "objectmodel/Colors.h"
#include "objectmodel/Subscription.h"

#include <QPoint>

class CRenderControl;
class CUserActionInfoBase;

class CRenderButtonBehavior {
 public:
  explicit CRenderButtonBehavior(CRenderControl* control) : _control(control) {}
  virtual ~CRenderButtonBehavior() = default;
  CRenderButtonBehavior(const CRenderButtonBehavior&) = delete;
  CRenderButtonBehavior& operator=(const CRenderButtonBehavior&) = delete;

  // At the press; false cancels it (no capture, no pressed look).
  virtual bool OnClicked(QPoint) { return true; }
  // Every move of a pressed button; `over` tells whether the pointer is on it.
  virtual void OnDrag(QPoint, bool) {}
  // Writes a colour and returns true to replace the button's own; false leaves `colour`.
  virtual bool GetDrawColor(RGBAi&) { return false; }
  // Whether CanActivate decides the button's enabled state at each refresh.
  virtual bool ControlsEnabling() { return false; }
  virtual bool CanActivate() { return true; }
  // The button was disabled by a refresh.
  virtual void OnDisable() {}
  // The press ended: over the button (`over`) or away from it, or the capture was lost.
  virtual void OnDrop(bool) {}
  virtual bool IsPushed() { return false; }
  // The action whose keyboard shortcut the button's tooltip shows; null for none.
  virtual const CUserActionInfoBase* GetRelatedShortcuttableAction() { return nullptr; }

  CRenderControl* GetControl() const { return _control; }

 private:
  CRenderControl* _control;
};

// A behaviour that repaints its button when a notification arrives; subclasses show a mode.
class CNotifiedButtonBehavior : public CRenderButtonBehavior {
 public:
  // Subscribes to `notification` at once; the subscription ends with the behaviour.
  CNotifiedButtonBehavior(CRenderControl* control, const CAtom& notification);

  // Invalidates the button.
  virtual void OnNotified();

 private:
  void Notified() { OnNotified(); }
  CSubscription<CNotifiedButtonBehavior> _subscription;
};
