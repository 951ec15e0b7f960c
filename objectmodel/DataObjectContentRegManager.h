#pragma once

#include "objectmodel/Atom.h"

#include <vector>

class CDataObjectContentReg;
class CDataObjectOrSmartStructRegAtomBase;
class CMemberAtomBase;
class CStream;

// Collects, during static initialisation, the class identifiers and member descriptors of every
// registered data-object class and smart struct, and completes the layouts once at start-up.
// Registration objects only append plain records here; the manager is reached through Get(), which
// builds it on first use whatever the order of static initialisation.
class CDataObjectContentRegManager {
 public:
  static CDataObjectContentRegManager* Get();
  static CDataObjectContentRegManager* GetOrNot() { return _Instance; }
  // Destroys the root layouts, and with them every layout.
  static void Release();

  // Completes every waiting class: builds each layout (parents first), registers the waiting
  // members in definition order, assigns the valid-mask bits of computed members down the class
  // tree, merges inherited members by name, and empties the waiting lists. A later call with
  // nothing waiting changes nothing.
  static void FinalizeAll();

  void AddWaitingClass(CDataObjectOrSmartStructRegAtomBase* classId);
  void AddWaitingMember(CMemberAtomBase* member, CDataObjectOrSmartStructRegAtomBase* owner);
  void AddRoot(CDataObjectContentReg* layout);
  const std::vector<CDataObjectContentReg*>& GetRoots() const { return _roots; }
  size_t GetWaitingClassCount() const { return _waitingClasses.size(); }
  size_t GetWaitingMemberCount() const { return _waitingMembers.size(); }
  // Every class identifier and member descriptor ever registered, in registration order (the
  // registry census walks them).
  const std::vector<CDataObjectOrSmartStructRegAtomBase*>& GetAllClassIds() const { return _allClasses; }
  const std::vector<CMemberAtomBase*>& GetAllMembers() const { return _allMembers; }

  // Container format (defined with the container-format writer and reader): the class-layout
  // table of the layouts the stream used; reading it into the stream's stored layouts.
  void Write(CStream& stream) const;
  void Read(CStream& stream, const CAtom& parent) const;

 private:
  CDataObjectContentRegManager() = default;
  ~CDataObjectContentRegManager();

  struct WaitingMember {
    CMemberAtomBase* member;
    CDataObjectOrSmartStructRegAtomBase* owner;
  };
  std::vector<CDataObjectContentReg*> _roots;
  std::vector<CDataObjectOrSmartStructRegAtomBase*> _waitingClasses;
  // In construction order, which within one source file is definition order.
  std::vector<WaitingMember> _waitingMembers;
  std::vector<CDataObjectOrSmartStructRegAtomBase*> _allClasses;
  std::vector<CMemberAtomBase*> _allMembers;
  static CDataObjectContentRegManager* _Instance;
};
