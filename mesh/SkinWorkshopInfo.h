#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/ReferenceArray.h"

#include <cstdint>
#include <map>
#include <vector>

class CJoint;
class CScene;

// The skin workshop's state of one scene, a child of the scene named "SkinWorkshopInfo": the weight
// locks of the joints listed in the weight list ("LockedStateArray", one entry per row, non-zero
// for a locked joint), the locked joints themselves ("LockedJointArray", so that a lock survives a
// reload and a new order of the list) and, not stored, the weight list's rows. Locked joints keep
// their weights while others are painted or edited.
class CSkinWorkshopInfo : public CDataObject {
  POM_DATA_OBJECT(CSkinWorkshopInfo)

 public:
  static CMemberArrayStructAtom<uint8_t> __LockedStateArray;
  static CMemberRefArrayStructAtom<CJoint> __LockedJointArray;

  // One row of the weight list: the joint and its smallest, last-selected and largest weight over
  // the selected vertices (-1 while no vertex is selected).
  struct JointRow {
    CJoint* joint = nullptr;
    float minWeight = -1.f;
    float lastWeight = -1.f;
    float maxWeight = -1.f;
  };

  CSkinWorkshopInfo();
  ~CSkinWorkshopInfo() override;

  // The first direct child of `scene` of this class; one is made and parented to the scene when
  // there is none, outside the undo history (it holds nothing yet). Null for a null scene.
  static CSkinWorkshopInfo* GetInfo(CScene* scene);

  // Whether the joint's weights must stay as they are: never for the last selected object nor
  // while the lock override is on; before the weight list has listed any joint (a new or reloaded
  // scene), exactly the joints of "LockedJointArray"; otherwise always for a joint the list does
  // not show, and for a listed joint its place among the locked joints (its row's entry of
  // "LockedStateArray" while no joint is stored with the locks).
  bool IsLocked(const CJoint* joint);
  // Locks or frees `joint` through accessors (one undoable change of both stored lists): its row's
  // entry of "LockedStateArray" when the list shows it, and its place in "LockedJointArray".
  void SetLocked(CJoint* joint, bool locked);

  // The weight list's rows, in list order, and the row of each joint.
  const std::vector<JointRow>& GetWeightTable() const { return _weightTable; }
  const std::map<const CJoint*, uint32_t>& GetJointMap() const { return _jointMap; }
  // Replaces the rows by `rows` and rebuilds the joint map (a joint listed twice keeps its first
  // row).
  void SetWeightTable(std::vector<JointRow> rows);
  // The listed joints in row order.
  std::vector<CJoint*> GetJointList() const;

  bool GetLockOverride() const { return _lockOverride; }
  void SetLockOverride(bool on) { _lockOverride = on; }
  const std::vector<uint8_t>& GetLockedStateArray() const { return _lockedStateArray; }
  const CReferenceArray<CJoint>& GetLockedJointArray() const { return _lockedJointArray; }

 private:
  std::vector<uint8_t> _lockedStateArray;
  CReferenceArray<CJoint> _lockedJointArray;
  std::vector<JointRow> _weightTable;
  std::map<const CJoint*, uint32_t> _jointMap;
  bool _lockOverride = false;
};
