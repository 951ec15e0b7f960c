#pragma once

// Registration block of a data-object class or smart struct, in its source file (one block per
// file). The class body starts with POM_DATA_OBJECT(C) / POM_SMART_STRUCT(S) and declares one static
// descriptor per registered member, named by two underscores and the member name:
//
//   class CDummy : public CDataObject {
//     POM_DATA_OBJECT(CDummy)
//   public:
//     static CMemberStructAtom<bool> __Opened;
//   private:
//     bool _opened = false;
//   };
//
// The source file then defines the registration and the descriptors, in the order in which the
// members are to be written and copied:
//
//   POM_DATA_OBJECT_CLASS(CDummy, CDataObject, "Folder", 0, "");
//   POM_MEMBER(CDummy, Opened, _opened, 0x05);
//
// These definitions only record plain data during static initialisation (the class identifier and
// the descriptors wait in CDataObjectContentRegManager; the icon enters CObjectIconManager); the
// layouts and registrations are made and completed by CDataObjectContentRegManager::FinalizeAll.
// POM_MEMBER checks at compile time that the field has the descriptor's value type and that the
// class declared its own registration statics.

#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectReg.h"
#include "objectmodel/MemberAtomBinding.h"
#include "objectmodel/ObjectIcon.h"
#include "objectmodel/SmartStructReg.h"

#include <cstddef>
#include <type_traits>

// Members are found by their offset in the object; data objects are not standard-layout, for which
// GCC warns about offsetof although the offsets of non-virtual bases are well defined.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Data-object class C derived from the registered class Parent, with its display name, class flags
// (CDataObjectRegBase) and icon image name.
#define POM_DATA_OBJECT_CLASS(C, Parent, displayName, classFlags, iconName)                           \
  static_assert(std::is_base_of_v<Parent, C> && !std::is_same_v<Parent, C>,                           \
                #C " must derive from " #Parent);                                                     \
  static_assert(std::is_same_v<decltype(C::_id), CDataObjectOrSmartStructRegAtom<C>>,                 \
                #C " must start its body with POM_DATA_OBJECT(" #C ")");                              \
  CDataObjectOrSmartStructRegAtom<C> C::_id;                                                          \
  CDataObjectContentReg* C::_dataObjectContentReg = nullptr;                                          \
  CDataObjectReg<C>* C::_dataObjectReg = nullptr;                                                     \
  CObjectIcon C::_classIcon{QStringLiteral(iconName)};                                                \
  CDataObjectContentReg* C::DataObjectContentReg() {                                                  \
    if (!_dataObjectContentReg) {                                                                     \
      CDataObjectContentReg* parentLayout = Parent::DataObjectContentReg();                           \
      _dataObjectContentReg = CDataObjectContentReg::Create(_id, parentLayout);                       \
      _dataObjectReg = CDataObjectReg<C>::Make(Parent::ClassReg(), _dataObjectContentReg,             \
                                               QStringLiteral(displayName), classFlags, &_classIcon); \
    }                                                                                                 \
    return _dataObjectContentReg;                                                                     \
  }                                                                                                   \
  CDataObjectRegBase* C::ClassReg() {                                                                 \
    DataObjectContentReg();                                                                           \
    return _dataObjectReg;                                                                            \
  }                                                                                                   \
  C* C::Create_() {                                                                                   \
    return static_cast<C*>(ClassReg()->CreateObject());                                               \
  }                                                                                                   \
  CDataObjectRegBase* C::DataObjectRegVirtual() const {                                               \
    return _dataObjectReg ? _dataObjectReg : ClassReg();                                              \
  }                                                                                                   \
  CDataObjectContentReg* C::DataObjectContentRegVirtual() const {                                     \
    return _dataObjectContentReg ? _dataObjectContentReg : DataObjectContentReg();                    \
  }                                                                                                   \
  static_assert(true, "")

// Member `Name` of class or smart struct C, stored in field `field`, with member flags `flags`
// (CMemberAtomBase; smart-struct members take 0). Defines C::__Name.
#define POM_MEMBER(C, Name, field, flags)                                                             \
  static_assert(std::is_same_v<decltype(C::_id), CDataObjectOrSmartStructRegAtom<C>>,                 \
                #C " must declare its own registration statics");                                     \
  decltype(C::__##Name) C::__##Name(#Name, flags, static_cast<uint32_t>(offsetof(C, field)), &C::_id, \
                                    &C::field)

// Smart struct S; POM_SMART_STRUCT_CLASS names its registered parent struct.
#define POM_SMART_STRUCT_ROOT_CLASS(S) POM_SMART_STRUCT_DEFINE(S, nullptr)
#define POM_SMART_STRUCT_CLASS(S, Parent)                                   \
  static_assert(std::is_base_of_v<Parent, S> && !std::is_same_v<Parent, S>, \
                #S " must derive from " #Parent);                           \
  POM_SMART_STRUCT_DEFINE(S, Parent::SmartStructReg())

#define POM_SMART_STRUCT_DEFINE(S, parentLayout)                                      \
  static_assert(std::is_same_v<decltype(S::_id), CDataObjectOrSmartStructRegAtom<S>>, \
                #S " must start its body with POM_SMART_STRUCT(" #S ")");             \
  CDataObjectOrSmartStructRegAtom<S> S::_id;                                          \
  CSmartStructRegBase* S::_smartStructReg = nullptr;                                  \
  CSmartStructRegBase* S::SmartStructReg() {                                          \
    if (!_smartStructReg) _smartStructReg = CSmartStructReg<S>::Make(parentLayout);   \
    return _smartStructReg;                                                           \
  }                                                                                   \
  static_assert(true, "")
