#include "objectmodel/Subscription.h"

#include "objectmodel/NotifyDispatcher.h"

// A subscription with the empty atom is inactive: it is not subscribed.
CSubscriptionBase::CSubscriptionBase(const CAtom& atom) : _atom(atom) {
  if (!atom.IsNull()) CNotifyDispatcher::Get()->Subscribe(atom, this);
}

CSubscriptionBase::~CSubscriptionBase() {
  if (_atom.IsNull()) return;
  if (CNotifyDispatcher* dispatcher = CNotifyDispatcher::GetOrNot()) dispatcher->Unsubscribe(this);
}
