#pragma once

#include "objectmodel/Atom.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class CSubscriptionBase;

// The application-wide bus of notifications that carry no data, named by atoms ("After Command",
// "Selection Changed", "Idle" ...). Send calls the atom's subscriptions at once, in subscription
// order; Post collects atoms (each at most once) that SendPostedEvents sends later, which the
// action manager calls after every command. One thread at a time, no lock.
class CNotifyDispatcher {
 public:
  // The atom "Idle".
  static const CAtom IdleNotifier;

  static CNotifyDispatcher* Get();
  static CNotifyDispatcher* GetOrNot() { return _Instance; }
  // Destroys the dispatcher; the subscriptions still present get the empty atom.
  static void Release();

  // Adds an entry after the existing entries of `atom`; adding a subscription twice makes it be
  // called twice.
  void Subscribe(const CAtom& atom, CSubscriptionBase* subscription);
  // Removes every entry of the subscription's own atom that names it.
  void Unsubscribe(CSubscriptionBase* subscription);
  // Calls the subscriptions of `atom` that existed when the send began, skipping those unsubscribed
  // meanwhile; answers whether at least one reacted.
  bool Send(const CAtom& atom);
  // Adds `atom` to the posted set (nothing when it is there already).
  void Post(const CAtom& atom);
  // Sends every posted atom, in ascending order of identifiers, and again those posted meanwhile,
  // until nothing is posted.
  void SendPostedEvents();
  // Send(IdleNotifier).
  bool OnIdle() { return Send(IdleNotifier); }

  bool HasPosted() const { return !_posted.empty(); }

 private:
  CNotifyDispatcher() = default;
  ~CNotifyDispatcher();

  std::map<uint32_t, std::vector<CSubscriptionBase*>> _subscriptions;
  std::set<uint32_t> _posted;
  // Counts unsubscriptions, so that a send re-checks its copy only when one happened.
  uint64_t _unsubscriptions = 0;
  static CNotifyDispatcher* _Instance;
};
