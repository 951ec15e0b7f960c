/*
 * Builds the layouts of smart structs and keeps them in one registry keyed by type atom.
 * Constructing a layout enters it in the registry and links it under its parent. Its members are
 * then registered one by one, and OnAfterRegisterMember ends the sequence.
 */
#include "objectmodel/SmartStructReg.h"

#include "objectmodel/AccessorStatic.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/SingletonDestruction.h"

CSmartStructRegManager* CSmartStructRegManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CSmartStructRegManager);

CSmartStructRegBase::CSmartStructRegBase(const CAtom& typeAtom, CSmartStructRegBase* parent)
    : CMemberLayout(typeAtom, parent) {
  // A layout whose atom is already taken stays out of the parent's children too.
  if (CSmartStructRegManager::Get()->Add(this) && parent) parent->_children.push_back(this);
}

void CSmartStructRegBase::RegisterMember(CMemberAtomBase& member) {
  member.InitAccessorStatic();
  member.InitSerializer();
  AppendMember(member);
}

void CSmartStructRegBase::OnAfterRegisterMember() {
  MergeParentMembers();
  UpdateWholeFromSerializer();
}

bool CSmartStructRegBase::UpdateWholeFromSerializer() const {
  CSerializerStaticBase* serializer = CSerializerStaticBase::GetSerializerStaticByType(GetTypeAtom());
  return serializer && serializer->UpdateWhole();
}

uint32_t CSmartStructRegBase::SumMemberSizes(bool& whole) const {
  uint32_t size = GetParent() ? GetParent()->SumMemberSizes(whole) : 0;
  for (const CMemberAtomBase* member : GetOwnMembers()) {
    CSerializerStaticBase* serializer = member->GetSerializer();
    if (!serializer || !serializer->UpdateWhole()) {
      // The loop goes on so that the remaining serializers still get their UpdateWhole call.
      whole = false;
      continue;
    }
    size += serializer->GetSize();
  }
  return size;
}

bool CSmartStructRegBase::IsWhole(uint32_t size) const {
  bool whole = true;
  const uint32_t sum = SumMemberSizes(whole);
  // Padding rules a struct out: members of 4 and 8 bytes in a 16-byte struct sum to 12.
  return whole && sum == size;
}

CSmartStructRegManager* CSmartStructRegManager::Get() {
  if (!_Instance) _Instance = new CSmartStructRegManager;
  return _Instance;
}

void CSmartStructRegManager::Release() {
  delete _Instance;
  // Lets a later Get start a new, empty manager.
  _Instance = nullptr;
}

CSmartStructRegManager::~CSmartStructRegManager() {
  // Layouts live in pooled storage, so each is returned through its own Free, not delete.
  for (auto& entry : _layouts) entry.second->Free();
}

bool CSmartStructRegManager::Add(CSmartStructRegBase* layout) {
  return _layouts.emplace(layout->GetTypeAtom(), layout).second;
}

CSmartStructRegBase* CSmartStructRegManager::FindSmartStructReg(const CAtom& typeAtom) const {
  auto it = _layouts.find(typeAtom);
  return it == _layouts.end() ? nullptr : it->second;
}
