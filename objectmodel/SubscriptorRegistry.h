#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

class CAccessorSubscriptor;
class CAtom;
class CDataObject;
class CDataObjectRegBase;
class CHierarchySubscriptor;
class CMemberAtomBase;

// The process-wide member and hierarchy subscriptions shared by all documents (the document class
// offers them as its static RegisterGeneralSubscriptor, ... operations), and their dispatch.
// Subscriptors register and unregister on the GUI thread, typically in their constructors and
// destructors; no lock. A subscriptor that unregisters itself or another one while being told is
// safe: the dispatch works on a copy and skips entries removed meanwhile.
class CSubscriptorRegistry {
 public:
  static CSubscriptorRegistry* Get();
  static CSubscriptorRegistry* GetOrNot() { return _Instance; }
  static void Release();

  // `subscriptor` hears of changes and accesses of `member` on objects of exactly `registration`'s
  // class, or of any class when `registration` is null. Registering the same triple twice keeps one
  // entry.
  static void RegisterGeneralSubscriptor(const CMemberAtomBase* member, CAccessorSubscriptor* subscriptor,
                                         const CDataObjectRegBase* registration);
  static void UnregisterGeneralSubscriptor(const CMemberAtomBase* member, CAccessorSubscriptor* subscriptor,
                                           const CDataObjectRegBase* registration);
  // `subscriptor` hears of every member change and access on objects of `registration`'s class or
  // of a class derived from it.
  static void RegisterClassSubscriptor(const CDataObjectRegBase* registration,
                                       CAccessorSubscriptor* subscriptor);
  static void UnregisterClassSubscriptor(const CDataObjectRegBase* registration,
                                         CAccessorSubscriptor* subscriptor);
  static void RegisterHierarchySubscriptor(CHierarchySubscriptor* subscriptor);
  static void UnregisterHierarchySubscriptor(CHierarchySubscriptor* subscriptor);

  // Dispatch, on behalf of document root `root`, for `object`: the member's subscriptors
  // (registered for the object's exact class or for any class), then the class subscriptors of the
  // object's class and its ancestors. A name that matches no member (the empty name) reaches class
  // subscriptors only.
  static void OnMemberChange(const CDataObject* root, const CDataObject* object, const CAtom& name);
  static void OnMemberAccess(const CDataObject* root, const CDataObject* object, const CAtom& name);
  // Every hierarchy subscriptor, unless `root`'s document is loading.
  static void OnHierarchyModified(const CDataObject* root, CDataObject* object, CDataObject* oldParent);
  static void OnObjectRemove(const CDataObject* root, CDataObject* object);

 private:
  CSubscriptorRegistry() = default;
  template <class Tell>
  void DispatchMember(const CDataObject* object, const CAtom& name, Tell tell);

  using GeneralEntry = std::pair<CAccessorSubscriptor*, const CDataObjectRegBase*>;
  std::map<const CMemberAtomBase*, std::set<GeneralEntry>> _generalSubscriptors;
  std::map<const CDataObjectRegBase*, std::set<CAccessorSubscriptor*>> _classSubscriptors;
  std::set<CHierarchySubscriptor*> _hierarchySubscriptors;
  // Counts removals, so that a dispatch knows when it must re-check its copy.
  unsigned _removals = 0;
  static CSubscriptorRegistry* _Instance;
};
