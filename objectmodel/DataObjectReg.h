/*
 * Creates, copies and destroys objects of C, taking their memory from the pool of C and the
 * registration's own memory from a second pool. Make and Free form one pair, CreateObject and
 * DestroyObject the other. CreateCopy starts from CreateObject, so copies are released the same
 * way.
 */
#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/PooledStorage.h"

#include <new>

// The registration of data-object class C: objects of C come from C's pooled storage.
template <class C>
class CDataObjectReg : public CDataObjectRegBase {
 public:
  static CDataObjectReg* Make(CDataObjectRegBase* parent, CDataObjectContentReg* layout,
                              const QString& displayName, uint32_t flags, CObjectIcon* icon) {
    return new (ss_alloc<CDataObjectReg>::Storage()) CDataObjectReg(parent, layout, displayName, flags, icon);
  }

  void Free() override {
    this->~CDataObjectReg();
    ss_alloc<CDataObjectReg>::Storage().deallocate(this, 1);
  }
  void DestroyObject(CDataObject* object) const override {
    C* typed = static_cast<C*>(object);
    typed->~C();
    ss_alloc<C>::Storage().deallocate(typed, 1);
  }
  CDataObject* CreateObject() const override {
    C* object = new (ss_alloc<C>::Storage()) C();
    // Done before the object is handed out, so that CreateCopy runs CopyData on reference members
    // that already have their owner.
    if (GetLayout()->HasReferenceMembers()) GetLayout()->BindReferenceOwners(object);
    return object;
  }
  CDataObject* CreateCopy(const CDataObject* source) const override {
    CDataObject* copy = CreateObject();
    GetLayout()->CopyData(copy, source);
    return copy;
  }

 private:
  using CDataObjectRegBase::CDataObjectRegBase;
  ~CDataObjectReg() override = default;
};
