#pragma once

#include "objectmodel/Atom.h"

class CMemberAtomBase;
class CMemberLayout;

// The class identifier `_id` of a data-object class or smart struct: the class's type atom. Made
// during static initialisation, it waits in CDataObjectContentRegManager until FinalizeAll, which
// builds the layout through it, registers the members in it and completes it.
class CDataObjectOrSmartStructRegAtomBase : public CAtom {
 public:
  explicit CDataObjectOrSmartStructRegAtomBase(const CAtom& typeAtom);
  CDataObjectOrSmartStructRegAtomBase(const CDataObjectOrSmartStructRegAtomBase&) = delete;
  CDataObjectOrSmartStructRegAtomBase& operator=(const CDataObjectOrSmartStructRegAtomBase&) = delete;
  virtual ~CDataObjectOrSmartStructRegAtomBase() = default;

  // The class's layout, made (with its parents' and its registration) on first use.
  virtual CMemberLayout* GetLayout() = 0;
  // Registers a member descriptor in the layout.
  virtual void RegisterMember(CMemberAtomBase& member) = 0;
  // Completes the layout after every member is registered.
  virtual void OnAfterRegisterMember() = 0;
  virtual bool IsSmartStruct() const = 0;
};

template <class C>
class CDataObjectOrSmartStructRegAtom : public CDataObjectOrSmartStructRegAtomBase {
 public:
  CDataObjectOrSmartStructRegAtom() : CDataObjectOrSmartStructRegAtomBase(CTypeAtom<C>::GetAtom()) {}

  CMemberLayout* GetLayout() override { return C::DataObjectOrSmartStructReg(); }
  void RegisterMember(CMemberAtomBase& member) override {
    C::DataObjectOrSmartStructReg()->RegisterMember(member);
  }
  void OnAfterRegisterMember() override { C::DataObjectOrSmartStructReg()->OnAfterRegisterMember(); }
  bool IsSmartStruct() const override { return C::IsSmartStructClass; }
};
