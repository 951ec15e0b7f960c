#pragma once

#include "objectmodel/RefOwner.h"

class CAtom;
class CDataObjectContentReg;
class CDataObjectMap;
class CDataObjectRegBase;
class CMemberAtomBase;
class CStream;

// A reflected object: its members are written, read, copied and rebound through its class layout.
class CDataObjectBase : public CRefOwner {
 public:
  // The object's class layout.
  virtual CDataObjectContentReg* DataObjectContentRegVirtual() const = 0;

  // Copies every copyable member from `source`, an object of the same class (CopyData).
  void Copy(const CDataObjectBase* source);
  // Clears every reference member.
  void ClearAllRefs();
  // Rebinds every reference member through `map` (from old to new objects).
  void ReplaceRefs(const CDataObjectMap& map);
  // The descriptor of member `name`, own or inherited, or null.
  CMemberAtomBase* GetMemberData(const CAtom& name) const;
  // The address of member `name` in this object, or null when the class has no such member.
  void* GetMemberPtr(const CAtom& name) const;

  // Container format (defined with the container-format writer and reader): all members through
  // the class layout; WriteAsSpecifiedClass writes them through the layout of `registration`.
  void Write(CStream& stream) const;
  void Read(CStream& stream);
  void WriteAsSpecifiedClass(CStream& stream, const CDataObjectRegBase* registration) const;
};
