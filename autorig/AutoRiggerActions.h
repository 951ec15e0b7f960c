#pragma once
// The commands that open and close the auto-rigger and edit its state (the state object of the
// current scene, CAutoRiggerDialogManager::Get()). The edits are run by the auto-rigger dialog; run
// without an open auto-rigger they change nothing and log a warning.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <vector>

class CMesh;

// Opens the auto-rigger for the selected meshes: the current character receives the skeleton (a
// new one named "Default character" when there is none), the selected meshes are recorded in
// selection order and their transforms are frozen (skinned meshes keep theirs). One undo step.
class CActionOpenAutoRiggerDialog : public CUserAction {
  POM_USER_ACTION(CActionOpenAutoRiggerDialog)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // False while the current character is in transform mode other than 2 or 4, without a selected
  // mesh, or while the auto-rigger is open.
  static bool CanSelfExec();
  static void SelfExec();
  // The selected meshes of the current scene, in selection order (`meshes` is cleared first).
  static void GetSelectedMeshArray(std::vector<CMesh*>& meshes);
};

// Closes the auto-rigger: erases the state with its hot points.
class CActionCloseAutoRiggerDialog : public CUserAction {
  POM_USER_ACTION(CActionCloseAutoRiggerDialog)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// One int: the joint naming type (0 UE4, 1 Unity, 2 custom names).
class CActionEditAutoRiggerSkeletonType : public CUserAction {
  POM_USER_ACTION(CActionEditAutoRiggerSkeletonType)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// One unsigned int: the number of spine joints.
class CActionEditAutoRiggerSpineJointNumber : public CUserAction {
  POM_USER_ACTION(CActionEditAutoRiggerSpineJointNumber)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// One unsigned int: the number of joints in each finger.
class CActionEditAutoRiggerPhalanxJointNumber : public CUserAction {
  POM_USER_ACTION(CActionEditAutoRiggerPhalanxJointNumber)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// One int: the fingers choice as a list index (0 "None", 1 "Auto", k + 1 for k fingers).
class CActionEditAutoRiggerFingerJointNumber : public CUserAction {
  POM_USER_ACTION(CActionEditAutoRiggerFingerJointNumber)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// One int n: keeps the first n hot points, erasing the others from the last one down.
class CActionAutoRiggerUpdateHotPoints : public CUserAction {
  POM_USER_ACTION(CActionAutoRiggerUpdateHotPoints)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
