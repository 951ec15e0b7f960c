#pragma once

class CAtom;
class CDataObject;

// Hears of changes and write openings of members of data objects in documents (registered through
// CSubscriptorRegistry).
class CAccessorSubscriptor {
 public:
  virtual ~CAccessorSubscriptor() = default;
  virtual void OnValueChanged(const CDataObject* object, const CAtom& name) = 0;
  virtual void OnValueAccessed(const CDataObject* object, const CAtom& name) = 0;
};

// Hears of reparenting and removal of objects in documents.
class CHierarchySubscriptor {
 public:
  virtual ~CHierarchySubscriptor() = default;
  virtual void OnHierarchyModified(CDataObject* object, CDataObject* oldParent) = 0;
  virtual void OnObjectRemoved(CDataObject* object) = 0;
};
