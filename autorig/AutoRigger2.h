#pragma once
// The auto-rigger's second step: it completes the half skeleton of the first step into a whole rig.
// Every mesh of the auto-rigger ends skinned, the skeleton and the skin are mirrored to the other
// side, an IK chain goes on the arm and a reverse foot on the leg, and those controllers are
// mirrored too. When the artist edited both the rigid and the smooth weights, the modal "RIGID AND
// SMOOTH MODIFIED" window first asks which of the two the mirroring starts from.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <QString>

#include <cstdint>
#include <vector>

class CCharacter;
class CJoint;
class CMesh;
template <class T>
class CReferenceArray;

// The entry of the second step, run by the auto-rigger dialog on the GUI thread with no
// parameters: reads the open auto-rigger's character and meshes and either opens the Rigid/Smooth
// question (both weight versions edited) or runs CActionAutoRigger2AfterPopUp at once, starting
// from the rigid weights when only those were edited. Without an open auto-rigger, a character or a
// mesh it warns and changes nothing.
class CActionAutoRigger2 : public CUserAction {
  POM_USER_ACTION(CActionAutoRigger2)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // Whether the rigid (smooth) weights of the character's meshes were edited since they were last
  // computed: its flag, or the flag's pending recomputation (an edit marks it stale, which
  // computes to true).
  static bool IsRigidModified(const CCharacter* character);
  static bool IsSmoothModified(const CCharacter* character);
};

// The work of the second step. Parameters: the character (CCharacter*), the meshes to rig
// (std::vector<CMesh*>*, owned by the caller) and useRigid (bool: recompute the smooth weights from
// the rigid ones before mirroring; false mirrors the current smooth weights). No result. One undo
// step; its information line tells the time taken.
class CActionAutoRigger2AfterPopUp : public CUserAction {
  POM_USER_ACTION(CActionAutoRigger2AfterPopUp)
 public:
  // Positions in the joint lookup's result.
  enum ELookup : size_t { UpperArm = 0, Hand = 1, UpperLeg = 2, Toe = 3, Root = 4, LookupSize = 5 };
  // "Full rig & skin generated in %1 seconds".
  enum : unsigned { GeneratedText = 951 };

  void Execute(const CParamListBase& params, CParamList** results) override;

  // The whole second stage on `character` and `meshes` (see the source); the action runs it.
  static void Run(CCharacter* character, const std::vector<CMesh*>& meshes, bool useRigid);

  // The upper arm, hand, upper leg, toe and root of the character (null where missing), looked up
  // under the joint names of the naming type and side that match the most of those five names; the
  // first such combination (type 0 side 0, type 0 side 1, type 1 side 0, ...) on a tie. `joints`
  // is left empty when no name matches.
  static void GetRootIfExistAndRFAndIKJoints(std::vector<CJoint*>& joints, const CCharacter* character);
  // `found` becomes one entry per name: the last joint of `jointArray` named exactly so, or null.
  // Answers the number of (joint, name) matches.
  static uint32_t CheckJointExistenceAndAddToList(const std::vector<QString>& names,
                                                  const CReferenceArray<CJoint>& jointArray,
                                                  std::vector<CJoint*>& found);
  // The closing information line for a run of `milliseconds`: "... in 12.5 seconds" for 12,500.
  static QString GeneratedMessage(qint64 milliseconds);
};
