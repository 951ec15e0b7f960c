#include "ui/buttons/RenderButtonBehavior.h"

#include "ui/core/RenderControl.h"

// The subscription subscribes itself when it is built and leaves the dispatcher with the behaviour.
CNotifiedButtonBehavior::CNotifiedButtonBehavior(CRenderControl* control, const CAtom& notification)
    : CRenderButtonBehavior(control), _subscription(notification, this, &CNotifiedButtonBehavior::Notified) {}

void CNotifiedButtonBehavior::OnNotified() {
  if (GetControl()) GetControl()->Invalidate();
}
