#pragma once
// Registrations of dialog classes: one static object per dialog class that creates its dialog and
// names it in the saved preferences (the dialog's saved positions are keyed by the name atom).

#include "objectmodel/Atom.h"

#include <QString>

#include <typeinfo>

class CDataObjectRegBase;
class CRenderControl;
class CRenderDialog;

class CDialogRegBase {
 public:
  // The class registration of the preference node that holds the dialog's settings, or null.
  using PrefNodeFunction = const CDataObjectRegBase* (*)();

  // Bit 0 of `flags`: one saved position shared by both interface contexts. `type` names the
  // dialog class: the name atom is the type atom "class <name>".
  CDialogRegBase(PrefNodeFunction prefNode, int flags, const std::type_info& type);
  // A registration named by `nameAtom` directly (tests, and dialogs named by text).
  CDialogRegBase(PrefNodeFunction prefNode, int flags, const CAtom& nameAtom);
  virtual ~CDialogRegBase();
  CDialogRegBase(const CDialogRegBase&) = delete;
  CDialogRegBase& operator=(const CDialogRegBase&) = delete;

  // Creates a dialog of the class under `parent`, sets its registration to this one and runs its
  // Init(); the dialog is owned by the control tree (ended with DestroyWindow). Null when the class
  // cannot be created here.
  virtual CRenderDialog* CreateDialog(CRenderControl* parent) = 0;
  virtual CAtom GetDialogAtom() { return _nameAtom; }
  // True when the registration placed or closed `openDialog` (null when closed) itself; the
  // dialog manager then leaves it alone while restoring a layout.
  virtual bool RestoreForContext(CRenderDialog* /*openDialog*/) { return false; }

  PrefNodeFunction GetPrefNode() const { return _prefNode; }
  int GetFlags() const { return _flags; }
  bool IsSharedByContexts() const { return (_flags & 1) != 0; }

  // The registration of the dialog class named `className` ("CTransformDialog"): every
  // registration enters itself under its name atom while it lives (a later one with the same name
  // hides the earlier until it ends). Null when none is registered.
  static CDialogRegBase* FindByClassName(const QString& className);
  static CDialogRegBase* FindByAtom(const CAtom& nameAtom);

 protected:
  // Sets the dialog's registration to this one and runs its Init(); returns the dialog.
  CRenderDialog* FinishDialog(CRenderDialog* dialog);

 private:
  PrefNodeFunction _prefNode;
  int _flags;
  CAtom _nameAtom;
};

// The registration of dialog class T, constructible as T(CRenderControl* parent).
template <class T>
class CDialogReg : public CDialogRegBase {
 public:
  CDialogReg(PrefNodeFunction prefNode, int flags) : CDialogRegBase(prefNode, flags, typeid(T)) {}
  CRenderDialog* CreateDialog(CRenderControl* parent) override { return FinishDialog(new T(parent)); }
};
