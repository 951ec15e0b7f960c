#pragma once

#include "objectmodel/Atom.h"

// A subscription to a notification of CNotifyDispatcher. Constructing it with an atom subscribes it
// at once; destroying it unsubscribes it (nothing once its atom is empty, which the dispatcher sets
// on every subscription still present when it is destroyed). Subscribers hold their subscriptions
// as members, so a subscription lives exactly as long as its subscriber.
class CSubscriptionBase {
 public:
  explicit CSubscriptionBase(const CAtom& atom);
  virtual ~CSubscriptionBase();
  CSubscriptionBase(const CSubscriptionBase&) = delete;
  CSubscriptionBase& operator=(const CSubscriptionBase&) = delete;

  // Reacts to the notification; answers whether it did.
  virtual bool Notify() = 0;

  const CAtom& GetAtom() const { return _atom; }

 private:
  friend class CNotifyDispatcher;
  CAtom _atom;
};

// Calls a member function of a T (virtual functions allowed) while enabled.
template <class T>
class CSubscription : public CSubscriptionBase {
 public:
  using Method = void (T::*)();
  CSubscription(const CAtom& atom, T* subscriber, Method method, bool enabled = true)
      : CSubscriptionBase(atom), _subscriber(subscriber), _method(method), _enabled(enabled) {}

  bool Notify() override {
    if (!_enabled) return false;
    (_subscriber->*_method)();
    return true;
  }
  bool IsEnabled() const { return _enabled; }
  // A disabled subscription stays subscribed but is not called and does not count as reacting.
  void SetEnabled(bool enabled) { _enabled = enabled; }

 private:
  T* _subscriber;
  Method _method;
  bool _enabled;
};
