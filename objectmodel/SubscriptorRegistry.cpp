/*
 * Keeps the subscriptors interested in object members, classes or the object hierarchy, and passes
 * changes, accesses and removals on to them. Registering creates the single registry on demand,
 * while unregistering and notifying do nothing when there is none. Each notification first copies
 * its receivers and then calls them, so a callback may register or unregister subscriptors without
 * upsetting the loop. A shared removal counter tells the loops when a copied receiver has to be
 * looked up again before it is called. Nothing is passed on while the root object carries the
 * document-loading flag.
 */
#include "objectmodel/SubscriptorRegistry.h"

#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/SingletonDestruction.h"

CSubscriptorRegistry* CSubscriptorRegistry::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CSubscriptorRegistry);

CSubscriptorRegistry* CSubscriptorRegistry::Get() {
  if (!_Instance) _Instance = new CSubscriptorRegistry;
  return _Instance;
}

void CSubscriptorRegistry::Release() {
  delete _Instance;
  // Clearing the pointer lets a later Get build a fresh, empty registry instead of returning the
  // deleted one.
  _Instance = nullptr;
}

void CSubscriptorRegistry::RegisterGeneralSubscriptor(const CMemberAtomBase* member,
                                                      CAccessorSubscriptor* subscriptor,
                                                      const CDataObjectRegBase* registration) {
  // The entry is the pair of subscriptor and registration, so one subscriptor can follow the same
  // member for several classes, while repeating an identical pair changes nothing. Each pair has
  // to be unregistered with the same registration it was added with.
  Get()->_generalSubscriptors[member].insert({subscriptor, registration});
}

void CSubscriptorRegistry::UnregisterGeneralSubscriptor(const CMemberAtomBase* member,
                                                        CAccessorSubscriptor* subscriptor,
                                                        const CDataObjectRegBase* registration) {
  CSubscriptorRegistry* registry = GetOrNot();
  if (!registry) return;
  auto it = registry->_generalSubscriptors.find(member);
  if (it == registry->_generalSubscriptors.end()) return;
  // Counts only when something was really erased, so a dispatch under way repeats its lookups only
  // after a true removal.
  if (it->second.erase({subscriptor, registration})) ++registry->_removals;
  // Dropping the emptied set keeps the map's emptiness meaningful: DispatchMember returns early
  // only when both maps have no entries.
  if (it->second.empty()) registry->_generalSubscriptors.erase(it);
}

void CSubscriptorRegistry::RegisterClassSubscriptor(const CDataObjectRegBase* registration,
                                                    CAccessorSubscriptor* subscriptor) {
  Get()->_classSubscriptors[registration].insert(subscriptor);
}

void CSubscriptorRegistry::UnregisterClassSubscriptor(const CDataObjectRegBase* registration,
                                                      CAccessorSubscriptor* subscriptor) {
  CSubscriptorRegistry* registry = GetOrNot();
  if (!registry) return;
  auto it = registry->_classSubscriptors.find(registration);
  if (it == registry->_classSubscriptors.end()) return;
  if (it->second.erase(subscriptor)) ++registry->_removals;
  if (it->second.empty()) registry->_classSubscriptors.erase(it);
}

void CSubscriptorRegistry::RegisterHierarchySubscriptor(CHierarchySubscriptor* subscriptor) {
  Get()->_hierarchySubscriptors.insert(subscriptor);
}

void CSubscriptorRegistry::UnregisterHierarchySubscriptor(CHierarchySubscriptor* subscriptor) {
  CSubscriptorRegistry* registry = GetOrNot();
  if (registry && registry->_hierarchySubscriptors.erase(subscriptor)) ++registry->_removals;
}

// Collects who is to be told first, then tells each one that is still registered at its turn.
template <class Tell>
void CSubscriptorRegistry::DispatchMember(const CDataObject* object, const CAtom& name, Tell tell) {
  if (_generalSubscriptors.empty() && _classSubscriptors.empty()) return;
  const CDataObjectRegBase* objectClass = object->DataObjectRegVirtual();
  // May be null when the content registration yields no member for the name; general subscriptors
  // are then passed over, but class subscriptors are still considered.
  const CMemberAtomBase* member = object->DataObjectContentRegVirtual()->GetMemberData(name);

  struct Call {
    CAccessorSubscriptor* subscriptor;
    const CMemberAtomBase* member;           // general subscription
    const CDataObjectRegBase* registration;  // general (may be null) or class subscription
  };
  // A change reaches few subscribers: they are collected on the stack, past that in a vector.
  constexpr size_t kInline = 8;
  // With ten receivers, calls 0 to 7 lie here and calls 8 and 9 become moreCalls[0] and
  // moreCalls[1]; the vector allocates nothing until the ninth.
  Call inlineCalls[kInline];
  size_t count = 0;
  std::vector<Call> moreCalls;
  auto add = [&](const Call& call) {
    if (count < kInline)
      inlineCalls[count] = call;
    else
      moreCalls.push_back(call);
    ++count;
  };
  if (member) {
    auto it = _generalSubscriptors.find(member);
    if (it != _generalSubscriptors.end())
      for (const GeneralEntry& entry : it->second)
        if (!entry.second || entry.second == objectClass) add({entry.first, member, entry.second});
  }
  // Every registered class is tested, as the map is keyed by class and one object may match
  // several. A subscriptor that matches through more than one entry is called once for each.
  for (const auto& entry : _classSubscriptors)
    if (entry.first->IsChild(objectClass))
      for (CAccessorSubscriptor* subscriptor : entry.second) add({subscriptor, nullptr, entry.first});
  if (count == 0) return;

  // Taken after collecting and before the first callback, so any difference later means that a
  // callback removed a subscription.
  const unsigned removals = _removals;
  for (size_t i = 0; i < count; ++i) {
    const Call& call = i < kInline ? inlineCalls[i] : moreCalls[i - kInline];
    if (_removals != removals) {
      bool present = false;
      // A non-null member marks a general subscription and selects the map to search. The lookup
      // compares pointer values only and never dereferences the subscriptor, which may have been
      // destroyed since it was collected.
      if (call.member) {
        auto it = _generalSubscriptors.find(call.member);
        present = it != _generalSubscriptors.end() && it->second.count({call.subscriptor, call.registration});
      } else {
        auto it = _classSubscriptors.find(call.registration);
        present = it != _classSubscriptors.end() && it->second.count(call.subscriptor);
      }
      if (!present) continue;
    }
    tell(call.subscriptor);
  }
}

void CSubscriptorRegistry::OnMemberChange(const CDataObject* root, const CDataObject* object,
                                          const CAtom& name) {
  CSubscriptorRegistry* registry = GetOrNot();
  // A null root does not suppress the notification; only a root that is present and loading does.
  if (!registry || (root && (root->GetObjectFlags() & CDataObject::ObjectFlagDocumentLoading))) return;
  registry->DispatchMember(object, name, [&](CAccessorSubscriptor* s) { s->OnValueChanged(object, name); });
}

void CSubscriptorRegistry::OnMemberAccess(const CDataObject* root, const CDataObject* object,
                                          const CAtom& name) {
  CSubscriptorRegistry* registry = GetOrNot();
  if (!registry || (root && (root->GetObjectFlags() & CDataObject::ObjectFlagDocumentLoading))) return;
  registry->DispatchMember(object, name, [&](CAccessorSubscriptor* s) { s->OnValueAccessed(object, name); });
}

namespace {
// The removal counter comes by reference, because the callbacks raise it while the loop runs; a
// copy would never show a change. The set is likewise the live one, so the lookup sees who is
// still registered.
template <class Tell>
void DispatchHierarchy(const std::set<CHierarchySubscriptor*>& subscriptors, const unsigned& removals,
                       Tell tell) {
  if (subscriptors.empty()) return;
  // Iterating over the set itself would break if a callback erased the current element. A
  // subscriptor added by a callback is not in the copy and first hears of the next event.
  const std::vector<CHierarchySubscriptor*> copy(subscriptors.begin(), subscriptors.end());
  const unsigned before = removals;
  for (CHierarchySubscriptor* subscriptor : copy)
    if (removals == before || subscriptors.count(subscriptor)) tell(subscriptor);
}
}  // namespace

void CSubscriptorRegistry::OnHierarchyModified(const CDataObject* root, CDataObject* object,
                                               CDataObject* oldParent) {
  CSubscriptorRegistry* registry = GetOrNot();
  if (!registry || (root && (root->GetObjectFlags() & CDataObject::ObjectFlagDocumentLoading))) return;
  DispatchHierarchy(registry->_hierarchySubscriptors, registry->_removals,
                    [&](CHierarchySubscriptor* s) { s->OnHierarchyModified(object, oldParent); });
}

void CSubscriptorRegistry::OnObjectRemove(const CDataObject* root, CDataObject* object) {
  CSubscriptorRegistry* registry = GetOrNot();
  if (!registry || (root && (root->GetObjectFlags() & CDataObject::ObjectFlagDocumentLoading))) return;
  DispatchHierarchy(registry->_hierarchySubscriptors, registry->_removals,
                    [&](CHierarchySubscriptor* s) { s->OnObjectRemoved(object); });
}
