#pragma once

#include "objectmodel/RefOwner.h"
#include "objectmodel/RegistrationDeclare.h"

#include <cstdint>

// The base of every key a track keeps per time-array entry: a polymorphic smart struct held
// through CSmartPointer<CKeyBase> (stored as "Key") and written with its class. Derived key
// classes keep CKeyBase as their first base and register themselves with their parent's
// registration, so that a track's key list reads each key back with its own class.
//
// The key id numbers the keys of an animation for the editors; it is not stored.
//
// Every key is a reference owner (the handlers do nothing unless a key class overrides them), so
// that a key class holding references shares one class pointer with its owner part: the members
// of a move/rotate/scale key's value then lie in the first 64 bytes of the key, with that pointer,
// and a pass over many keys reads one cache line per key.
class CKeyBase : public CRefOwner {
  POM_SMART_STRUCT(CKeyBase)

 public:
  static constexpr int32_t NoKeyId = -1;

  CKeyBase() = default;
  CKeyBase(const CKeyBase&) = default;
  CKeyBase& operator=(const CKeyBase&) = default;

  // The registration of the key's own class (first virtual operation of every key class).
  virtual CSmartStructRegBase* SmartStructRegVirtual() const;
  ~CKeyBase() override;
  // A new key of this key's class in pooled storage, equal to this one: a default key made by the
  // class's registration, given this key's id and every registered member (the parents' first).
  // The caller owns it (a CSmartPointer destroys it through the registration).
  virtual CKeyBase* CreateCopy() const;

  int32_t GetKeyId() const { return _keyId; }
  void SetKeyId(int32_t id) { _keyId = id; }

 private:
  int32_t _keyId = NoKeyId;
};
