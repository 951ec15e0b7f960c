#pragma once

#include "app/text/LocalString.h"
#include "objectmodel/DataObject.h"

// Base of every preference node: one node per registered node class lives in the preferences
// document (CPreferences). A node class is an ordinary data-object class whose registered members
// are the settings; it adds a label that is not stored, the interface text under which the
// preferences window lists the node.
class CPreferenceNode : public CDataObject {
  POM_DATA_OBJECT(CPreferenceNode)

 public:
  // `label` names the node in the preferences window; 0 for a plain node.
  explicit CPreferenceNode(CLocalString label = CLocalString());
  ~CPreferenceNode() override;

  CLocalString GetLabel() const { return _label; }

 private:
  CLocalString _label;
};

// The registration of one preference-node class under its order key. The order key fixes the order
// in which missing nodes are created, the order of the nodes in a new preferences file and the
// order in which the preferences window lists the nodes. Registrations are static objects that live
// for the whole run; their constructor only records them (see CPreferences::RegisterPrefNodeClass).
class CPreferenceNodeRegBase {
 public:
  explicit CPreferenceNodeRegBase(float key);
  CPreferenceNodeRegBase(const CPreferenceNodeRegBase&) = delete;
  CPreferenceNodeRegBase& operator=(const CPreferenceNodeRegBase&) = delete;
  virtual ~CPreferenceNodeRegBase() = default;

  // The class registration of the node class (made on first use; call it after static
  // initialisation).
  virtual CDataObjectRegBase* GetDataObjectReg() const = 0;
};

// The registration of node class T.
template <class T>
class CPreferenceNodeReg : public CPreferenceNodeRegBase {
 public:
  explicit CPreferenceNodeReg(float key) : CPreferenceNodeRegBase(key) {}
  CDataObjectRegBase* GetDataObjectReg() const override { return T::ClassReg(); }
};

// Defines the registration object of node class C under order key `key`, in C's source file:
// PrefNodeRegC.
#define POM_PREFERENCE_NODE(C, key) static CPreferenceNodeReg<C> PrefNodeReg##C(key)
