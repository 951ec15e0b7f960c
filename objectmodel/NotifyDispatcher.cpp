/*
 * Delivers notifications named by atoms, either at once through Send or batched through Post and
 * SendPostedEvents. Subscriptions are held as unowned pointers under their atom's identifier, and
 * callbacks may subscribe, unsubscribe or post during delivery.
 */
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/ModelChanges.h"

#include "objectmodel/SingletonDestruction.h"
#include "objectmodel/Subscription.h"

#include <algorithm>

const CAtom CNotifyDispatcher::IdleNotifier("Idle");
CNotifyDispatcher* CNotifyDispatcher::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CNotifyDispatcher);

CNotifyDispatcher* CNotifyDispatcher::Get() {
  if (!_Instance) _Instance = new CNotifyDispatcher;
  return _Instance;
}

void CNotifyDispatcher::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CNotifyDispatcher::~CNotifyDispatcher() {
  // Subscriptions outliving the dispatcher must not reach back into it.
  for (auto& entry : _subscriptions)
    for (CSubscriptionBase* subscription : entry.second) subscription->_atom = CAtom::NullAtom;
}

void CNotifyDispatcher::Subscribe(const CAtom& atom, CSubscriptionBase* subscription) {
  _subscriptions[atom.GetId()].push_back(subscription);
}

void CNotifyDispatcher::Unsubscribe(CSubscriptionBase* subscription) {
  // Looks under the atom the subscription holds now, so that atom must not change between
  // Subscribe and Unsubscribe.
  auto it = _subscriptions.find(subscription->GetAtom().GetId());
  if (it == _subscriptions.end()) return;
  std::vector<CSubscriptionBase*>& entries = it->second;
  const auto removed = std::remove(entries.begin(), entries.end(), subscription);
  if (removed == entries.end()) return;
  entries.erase(removed, entries.end());
  if (entries.empty()) _subscriptions.erase(it);
  // Reached only when an entry was really removed; it makes a send in progress re-check its copy.
  ++_unsubscriptions;
}

bool CNotifyDispatcher::Send(const CAtom& atom) {
  auto it = _subscriptions.find(atom.GetId());
  if (it == _subscriptions.end()) return false;
  // Subscriptions added during the send are not called by it.
  const std::vector<CSubscriptionBase*> entries = it->second;
  const uint64_t unsubscriptions = _unsubscriptions;
  bool reacted = false;
  for (CSubscriptionBase* subscription : entries) {
    if (_unsubscriptions != unsubscriptions) {
      // Something was unsubscribed meanwhile: call only entries still present.
      auto current = _subscriptions.find(atom.GetId());
      // Looked up afresh, since a callback may have erased the atom's whole entry.
      if (current == _subscriptions.end() ||
          std::find(current->second.begin(), current->second.end(), subscription) == current->second.end())
        continue;
    }
    // Notify stands first so that it runs even after an earlier subscription reacted.
    reacted = subscription->Notify() || reacted;
  }
  return reacted;
}

void CNotifyDispatcher::Post(const CAtom& atom) {
  NoteModelChange();
  _posted.insert(atom.GetId());
}

void CNotifyDispatcher::SendPostedEvents() {
  while (!_posted.empty()) {
    std::set<uint32_t> posted;
    // Emptying the set first puts atoms posted by callbacks into the next round, even the atom
    // being sent.
    posted.swap(_posted);
    for (uint32_t id : posted) Send(CAtom(id));
  }
}
