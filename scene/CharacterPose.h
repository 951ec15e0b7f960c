#pragma once

#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class CCharacter;
class CObject3D;
struct Transform;

// A stored pose of one character: one local matrix per controller, in controller-index order. The
// pose follows every insertion, removal and reorder of its character's "Controllers", computes on
// demand the inverse global matrices of the character's joints in the pose (skinning reads them),
// and collects the controller indices edited during an action so that the controllers depending on
// them are told at the end of the action.
//
// Every index into "Matrices" is checked: the array's length comes from files, and an object whose
// index is -1 or past the end has no slot (reads give its "LTM", writes do nothing).
class CCharacterPose : public CDataObject, public CAccessorSubscriptor {
  POM_DATA_OBJECT(CCharacterPose)

 public:
  static CMemberArrayStructAtom<Mat4f> __Matrices;
  // Computed, never stored: inverse global matrix of each joint of the character's "JointArray".
  static CMemberStructAtom<std::vector<Mat4f>> ___jointsInvBindPoseGTM;

  CCharacterPose();
  ~CCharacterPose() override;

  // A new pose named "Bind Pose" (made unique) under the character's "__BindPoses" folder, entry i
  // composed from controller i's current local key, or from its reference-pose key. Null when the
  // character has no "__BindPoses" folder.
  static CCharacterPose* BuildPoseFromCurrentState(CCharacter* character);
  static CCharacterPose* BuildPoseFromRefPoseState(CCharacter* character);

  const std::vector<Mat4f>& GetMatrices() const { return _matrices; }
  // The slot at `index`, or null when the pose has none.
  const Mat4f* GetMatrix(int32_t index) const;
  // The object's slot (its controller index), or its "LTM" when the pose has no such slot.
  Mat4f GetMatrixOrLTM(const CObject3D* object) const;
  // Writes `matrix` into the object's slot through an accessor and records the index. Nothing when
  // the pose has no slot for the object. Whether it wrote.
  bool EditMatrix(const CObject3D* object, const Mat4f& matrix);
  // Writes slot `index` through an accessor; nothing (false) when the pose has no such slot.
  bool SetMatrix(int32_t index, const Mat4f& matrix);
  // Records an edited controller index, except in the old reference pose ("__RefPoseOld").
  void StoreModifiedObject(uint32_t index);
  const std::set<uint32_t>& GetModifiedIndices() const { return _modifiedIndices; }
  // Tells the controllers at the recorded indices (ascending, each once, those still below the
  // controller count) that the pose changed, then forgets the indices. Without a character the
  // indices are kept.
  void ForwardInfoFromModifiedCharacterIndices();

  // The inverse global matrices of the character's joints in this pose, brought up to date first.
  const std::vector<Mat4f>& GetJointsInvBindPoseGTM();
  // The character whose "Controllers" the pose follows (the nearest character above it), or null.
  CCharacter* GetCharacter() const;

  // Recursive step of the inverse-bind computation: for every 3D child of `object`, its local
  // matrix is its entry of `matrices` when present, else its "LTM" (which is entered); its global
  // transform from `global` replaces its entry, and the walk goes on below it.
  static void RecComputeCharacterTM(const CObject3D* object, const Transform& global,
                                    std::map<const CObject3D*, Mat4f>& matrices);

  const std::vector<Vec4f>& GetAimChildVectors() const { return _aimChildVectors; }
  std::vector<Vec4f>& AimChildVectors() { return _aimChildVectors; }

  // ---- Overrides ----
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  void OnCreation() override;
  void OnAfterConstruction() override;
  void OnBeforeDestruction() override;
  void OnAncestorChanged(CDataObject* oldParent, CDataObject* newParent) override;
  void OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepReorder(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnDepReorderRCP(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& sources) override;
  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject* object, const CAtom& name) override;

 private:
  // Registers as array dependant of the character's "Controllers" (once), leaving a former one.
  // Runs whenever the pose or one of its ancestors moves, so that the pose always follows the
  // character above it.
  void FollowCharacter();
  void LeaveCharacter();
  // "Matrices" resized to the controller count: identities appended, surplus removed from the end.
  void MatchControllerCount();
  // Drops what the matrices feed: the inverse bind matrices and the joints' closeness answers.
  // Writers call it at once, since an undoable member reports its change only when the action ends.
  void InvalidatePoseCaches();
  static CCharacterPose* BuildPose(CCharacter* character, bool fromReferencePose);

  std::vector<Mat4f> _matrices;
  std::vector<Mat4f> _jointsInvBindPoseGTM;
  std::vector<Vec4f> _aimChildVectors;
  std::set<uint32_t> _modifiedIndices;
  // The character whose "Controllers" the pose is registered with. A reference, not an address:
  // the character may be destroyed while the pose lives on elsewhere (a pose moved out of it by
  // undo), and a character re-created by undo is another object that holds no registration.
  CReference<CCharacter> _followed{nullptr, CReferenceBase::ValueNotices::Heard, CReferenceBase::HierarchyNotices::Ignored};
  // Between OnAfterConstruction and OnBeforeDestruction: the pose follows its character.
  bool _following = false;
};
