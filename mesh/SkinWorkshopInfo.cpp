#include "mesh/SkinWorkshopInfo.h"

#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/UndoSuspension.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <utility>

// Stored with the scene and never moved; lock changes are document changes, undone with its steps.
POM_DATA_OBJECT_CLASS(CSkinWorkshopInfo, CDataObject, "SkinWorkshopInfo", CDataObjectRegBase::FlagNoReparent,
                      "");
POM_MEMBER(CSkinWorkshopInfo, LockedStateArray, _lockedStateArray, 0);
POM_MEMBER(CSkinWorkshopInfo, LockedJointArray, _lockedJointArray, 0);

CSkinWorkshopInfo::CSkinWorkshopInfo() : _lockedJointArray(this) {
  SetName(CAtom(QStringLiteral("SkinWorkshopInfo")));
}

CSkinWorkshopInfo::~CSkinWorkshopInfo() = default;

CSkinWorkshopInfo* CSkinWorkshopInfo::GetInfo(CScene* scene) {
  if (!scene) return nullptr;
  for (CDataObject* child : scene->GetChildren())
    if (child->IsKindOf(ClassReg())) return static_cast<CSkinWorkshopInfo*>(child);
  // An info without locks stores nothing a user made: adding it (the weight list asks for it
  // when it first draws) is no change of the document and no undo step, so the document does not
  // show as modified, nor does the next command take the addition into its step.
  CUndoSuspension derived(scene->GetFileRoot());
  CSkinWorkshopInfo* info = Create_();
  info->SetParent(scene);
  return info;
}

bool CSkinWorkshopInfo::IsLocked(const CJoint* joint) {
  if (joint && joint->IsLastSelected()) return false;
  if (_lockOverride) return false;
  DoUpdateMemberValue(__LockedJointArray);
  const bool stored = joint && _lockedJointArray.IndexOf(joint) >= 0;
  if (_jointMap.empty()) return stored;
  const auto row = _jointMap.find(joint);
  if (row == _jointMap.end()) return true;
  DoUpdateMemberValue(__LockedStateArray);
  if (!_lockedJointArray.IsEmpty()) return stored;
  // Locks kept only by row (no joint stored with them).
  return row->second < _lockedStateArray.size() && _lockedStateArray[row->second] != 0;
}

void CSkinWorkshopInfo::SetLocked(CJoint* joint, bool locked) {
  if (!joint) return;
  const auto row = _jointMap.find(joint);
  if (row != _jointMap.end()) {
    DoUpdateMemberValue(__LockedStateArray);
    std::vector<uint8_t> states = _lockedStateArray;
    if (states.size() < _weightTable.size()) states.resize(_weightTable.size(), 0);
    if (states[row->second] != (locked ? 1 : 0)) {
      states[row->second] = locked ? 1 : 0;
      SetMemberValue(this, __LockedStateArray, states);
    }
  }
  DoUpdateMemberValue(__LockedJointArray);
  const bool stored = _lockedJointArray.IndexOf(joint) >= 0;
  if (stored == locked) return;
  CRefArrayAccessor<CJoint> accessor(this, __LockedJointArray);
  if (locked)
    accessor.Insert(static_cast<uint32_t>(_lockedJointArray.GetCount()), joint);
  else
    accessor.Remove(joint);
}

void CSkinWorkshopInfo::SetWeightTable(std::vector<JointRow> rows) {
  _weightTable = std::move(rows);
  _jointMap.clear();
  for (uint32_t i = 0; i < _weightTable.size(); ++i) _jointMap.emplace(_weightTable[i].joint, i);
}

std::vector<CJoint*> CSkinWorkshopInfo::GetJointList() const {
  std::vector<CJoint*> joints;
  joints.reserve(_weightTable.size());
  for (const JointRow& row : _weightTable) joints.push_back(row.joint);
  return joints;
}
