#pragma once

// Declarations that a registered class puts in its body: POM_DATA_OBJECT(C) for a data-object
// class, POM_SMART_STRUCT(S) for a smart struct, first in the class body. The matching definitions
// go in the class's source file (DataObjectRegistration.h).

#include "objectmodel/DataObjectOrSmartStructRegAtom.h"
#include "objectmodel/MemberAtom.h"

class CDataObjectContentReg;
class CDataObjectRegBase;
class CObjectIcon;
class CSmartStructRegBase;
template <class C>
class CDataObjectReg;

// Registration statics of data-object class C: the class identifier `_id`, the layout and the
// registration (made on the first call of DataObjectContentReg()), the class icon, the factory
// Create_() and the two virtual getters of the registration and the layout. Leaves the class body
// in private access.
#define POM_DATA_OBJECT(C)                                             \
 public:                                                               \
  static constexpr bool IsSmartStructClass = false;                    \
  static CDataObjectOrSmartStructRegAtom<C> _id;                       \
  static CDataObjectContentReg* _dataObjectContentReg;                 \
  static CDataObjectReg<C>* _dataObjectReg;                            \
  static CObjectIcon _classIcon;                                       \
  static CDataObjectContentReg* DataObjectContentReg();                \
  static CDataObjectContentReg* DataObjectOrSmartStructReg() {         \
    return DataObjectContentReg();                                     \
  }                                                                    \
  static CDataObjectRegBase* ClassReg();                               \
  static C* Create_();                                                 \
  CDataObjectRegBase* DataObjectRegVirtual() const override;           \
  CDataObjectContentReg* DataObjectContentRegVirtual() const override; \
                                                                       \
 private:

// Registration statics of smart struct S: the identifier `_id` and the layout, made on the first
// call of SmartStructReg(). Leaves the struct body in public access.
#define POM_SMART_STRUCT(S)                                  \
 public:                                                     \
  static constexpr bool IsSmartStructClass = true;           \
  static CDataObjectOrSmartStructRegAtom<S> _id;             \
  static CSmartStructRegBase* _smartStructReg;               \
  static CSmartStructRegBase* SmartStructReg();              \
  static CSmartStructRegBase* DataObjectOrSmartStructReg() { \
    return SmartStructReg();                                 \
  }
