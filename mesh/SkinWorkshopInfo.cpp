#include "mesh/SkinWorkshopInfo.h"

#include "objectmodel/DataObjectRegistration.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <utility>

// Stored with the scene and never moved; lock changes are document changes, undone with its steps.
POM_DATA_OBJECT_CLASS(CSkinWorkshopInfo, CDataObject, "SkinWorkshopInfo", CDataObjectRegBase::FlagNoReparent,
                      "");
POM_MEMBER(CSkinWorkshopInfo, LockedStateArray, _lockedStateArray, 0);

CSkinWorkshopInfo::CSkinWorkshopInfo() {
  SetName(CAtom(QStringLiteral("SkinWorkshopInfo")));
}

CSkinWorkshopInfo::~CSkinWorkshopInfo() = default;

CSkinWorkshopInfo* CSkinWorkshopInfo::GetInfo(CScene* scene) {
  if (!scene) return nullptr;
  for (CDataObject* child : scene->GetChildren())
    if (child->IsKindOf(ClassReg())) return static_cast<CSkinWorkshopInfo*>(child);
  CSkinWorkshopInfo* info = Create_();
  info->SetParent(scene);
  return info;
}

bool CSkinWorkshopInfo::IsLocked(const CJoint* joint) {
  if (joint && joint->IsLastSelected()) return false;
  if (_lockOverride) return false;
  const auto row = _jointMap.find(joint);
  if (row == _jointMap.end()) return true;
  DoUpdateMemberValue(__LockedStateArray);
  return row->second < _lockedStateArray.size() && _lockedStateArray[row->second] != 0;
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
