#include "objectmodel/DataObjectContentRegManager.h"

#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectOrSmartStructRegAtom.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/SingletonDestruction.h"

CDataObjectContentRegManager* CDataObjectContentRegManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CDataObjectContentRegManager);

CDataObjectOrSmartStructRegAtomBase::CDataObjectOrSmartStructRegAtomBase(const CAtom& typeAtom)
    : CAtom(typeAtom) {
  CDataObjectContentRegManager::Get()->AddWaitingClass(this);
}

CDataObjectContentRegManager* CDataObjectContentRegManager::Get() {
  if (!_Instance) _Instance = new CDataObjectContentRegManager;
  return _Instance;
}

void CDataObjectContentRegManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CDataObjectContentRegManager::~CDataObjectContentRegManager() {
  for (CDataObjectContentReg* root : _roots) CDataObjectContentReg::Destroy(root);
}

void CDataObjectContentRegManager::AddWaitingClass(CDataObjectOrSmartStructRegAtomBase* classId) {
  _waitingClasses.push_back(classId);
  _allClasses.push_back(classId);
}

void CDataObjectContentRegManager::AddWaitingMember(CMemberAtomBase* member,
                                                    CDataObjectOrSmartStructRegAtomBase* owner) {
  _waitingMembers.push_back({member, owner});
  _allMembers.push_back(member);
}

void CDataObjectContentRegManager::AddRoot(CDataObjectContentReg* layout) {
  _roots.push_back(layout);
}

namespace {
// Gives each computed member of `layout` the next bit, then lets every child layout continue from
// the counter its parent reached, so sibling classes share bits.
void AssignValidMasks(CDataObjectContentReg* layout, uint32_t counter,
                      void (*set)(CMemberAtomBase*, uint32_t)) {
  for (CMemberAtomBase* member : layout->GetOwnMembers()) {
    if (!member->HasAnyFlag(CMemberAtomBase::FlagComputed)) continue;
    set(member, 1u << (counter % 32));
    ++counter;
  }
  for (CDataObjectContentReg* child : layout->GetChildren()) AssignValidMasks(child, counter, set);
}
}  // namespace

void CDataObjectContentRegManager::FinalizeAll() {
  CDataObjectContentRegManager* manager = Get();
  if (manager->_waitingClasses.empty() && manager->_waitingMembers.empty()) return;

  // Layouts and registrations, parents first (each layout builds its parent chain).
  for (CDataObjectOrSmartStructRegAtomBase* classId : manager->_waitingClasses) classId->GetLayout();
  // Members, in definition order within each class.
  std::vector<WaitingMember> members;
  members.swap(manager->_waitingMembers);
  for (const WaitingMember& waiting : members) waiting.owner->RegisterMember(*waiting.member);
  // Valid masks down the class tree.
  for (CDataObjectContentReg* root : manager->_roots)
    AssignValidMasks(root, 0, [](CMemberAtomBase* member, uint32_t mask) { member->_validMask = mask; });
  // Inherited members by name, once down each class tree; smart structs complete themselves.
  for (CDataObjectContentReg* root : manager->_roots) root->OnAfterRegisterMember();
  std::vector<CDataObjectOrSmartStructRegAtomBase*> classes;
  classes.swap(manager->_waitingClasses);
  for (CDataObjectOrSmartStructRegAtomBase* classId : classes)
    if (classId->IsSmartStruct()) classId->OnAfterRegisterMember();
}
