#pragma once

#include "objectmodel/Atom.h"

#include <QString>

#include <cstdint>

class CDataObject;
class CDataObjectContentReg;
class CInterfaceInformation;
class CObjectIcon;
class CStream;

// The registration of a data-object class: its layout, parent registration, display name, class
// flags and icon; it creates and destroys the class's objects in pooled storage. Made together with
// the layout on the first call of the class's DataObjectContentReg(); entered in CClassRegManager
// under the class's type atom; freed at exit.
class CDataObjectRegBase {
 public:
  // Class flags.
  enum : uint32_t {
    // Objects are not stored in files, and changes to them are not modifications of the document.
    FlagNotStored = 0x01,
    // Member changes, reparenting and removal of objects are not recorded for undo.
    FlagNoUndo = 0x02,
    // Changes to objects are not modifications of the document.
    FlagNotModification = 0x04,
    // Objects are not copied (CopyHierarchy, duplication).
    FlagNotCopied = 0x08,
    // Objects cannot be reparented.
    FlagNoReparent = 0x10,
    // The pivot cannot be edited.
    FlagPivotNotEditable = 0x20,
    // Objects cannot be selected.
    FlagNotSelectable = 0x100,
    // Objects are not shown in the tree window.
    FlagHiddenInTree = 0x200,
    // Objects cannot be deleted.
    FlagNotDeletable = 0x400,
    // Objects belong to their character: copied only together with it.
    FlagCopiedWithCharacter = 0x1000,
    // Controller classes (controller list and iterator).
    FlagController = 0x2000,
    // An object is stored only while at least one reference points at it.
    FlagStoredWhileReferenced = 0x4000,
  };

  // Fills the fields and enters the registration in CClassRegManager under the layout's type atom.
  CDataObjectRegBase(CDataObjectRegBase* parent, CDataObjectContentReg* layout, const QString& displayName,
                     uint32_t flags, CObjectIcon* icon);
  CDataObjectRegBase(const CDataObjectRegBase&) = delete;
  CDataObjectRegBase& operator=(const CDataObjectRegBase&) = delete;

  // Frees the registration (it lives in pooled storage).
  virtual void Free() = 0;
  // Runs the object's destructor and returns its memory to the class's pooled storage. `object`
  // must be of exactly this class.
  virtual void DestroyObject(CDataObject* object) const = 0;
  // A new default object of the class, outside any tree, its reference members owned by it.
  virtual CDataObject* CreateObject() const = 0;
  // A new object of the class made as a copy of `source` (same class): default construction, then
  // the layout's CopyData.
  virtual CDataObject* CreateCopy(const CDataObject* source) const = 0;

  // The registration of `classAtom`, or null.
  static CDataObjectRegBase* GetDataObjectReg(const CAtom& classAtom);
  // True when `registration` is this registration or descends from it.
  bool IsChild(const CDataObjectRegBase* registration) const;

  CDataObjectContentReg* GetLayout() const { return _layout; }
  CDataObjectRegBase* GetParent() const { return _parent; }
  const CAtom& GetTypeAtom() const;
  const QString& GetDisplayName() const { return _displayName; }
  uint32_t GetFlags() const { return _flags; }
  bool HasAnyFlag(uint32_t flags) const { return (_flags & flags) != 0; }
  CObjectIcon* GetIcon() const { return _icon; }
  // The property-page description of the class, set by the interface at start-up; null when the
  // class has none.
  CInterfaceInformation* GetInterfaceInformation() const { return _interfaceInformation; }
  void SetInterfaceInformation(CInterfaceInformation* information) { _interfaceInformation = information; }

  // Container format (defined with the container-format writer): the class's type atom.
  void Write(CStream& stream) const;
  static void Read(CStream& stream, CAtom& classAtom);

 protected:
  virtual ~CDataObjectRegBase();

 private:
  CDataObjectContentReg* _layout;
  CDataObjectRegBase* _parent;
  QString _displayName;
  uint32_t _flags;
  CObjectIcon* _icon;
  CInterfaceInformation* _interfaceInformation = nullptr;
};
