#pragma once
// What leaving the rigging context settles: animations whose reference pose changed, and new
// controllers without tracks.
//
// Keys of non-additive layers are offsets from the character's reference pose ("RefPose"); the
// old reference pose ("RefPoseOld") keeps it as it was when rig mode was last left. When a joint's
// reference matrix changed and animations exist, the modal "REFERENCE POSE" window offers to
// convert the animations (so that they keep their absolute shape), to keep the keys, or to go
// back to the previous reference pose. Every new or copied 3D object carries the new mark ("Flags"
// 0x400); the modal "NEW CONTROLLERS ADDED" window asks whether new controllers get tracks in the
// bottom layer of every existing animation.
//
// The windows post their answers as notifications ("Need To Recompute Animation", "No Need To
// Recompute Animation", "Go Back To Previous Ref Pose") that the mode switch turns into the
// commands below.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/Atom.h"
#include "objectmodel/ValueTypes.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <vector>

class CAnimation;
class CAnimTrackMRS;
class CCharacter;
class CCharacterPose;
class CMRSKey;

namespace leavingrig {
// The notifications posted by the reference-pose window.
const CAtom& NeedToRecomputeAnimation();
const CAtom& NoNeedToRecomputeAnimation();
const CAtom& GoBackToPreviousRefPose();
// Every animation below the character's animations folder, depth first.
std::vector<CAnimation*> AnimationsOf(const CCharacter* character);
}  // namespace leavingrig

// True when the list equals the pose's matrices at the same indices exactly (an empty list too);
// false without a pose.
bool IsRefPoseEqualToBindPose(const std::vector<Mat4f>& matrices, const CCharacterPose* pose);

// Converts the keys of every character of the current scene (with `recompute`) so that they keep
// their absolute pose under the new reference pose, then copies "RefPose" into "RefPoseOld".
// Additive layers and tracks that convert themselves (reverse feet) are left alone. A character
// whose poses do not hold one matrix per controller is skipped with a warning naming it.
// Parameter: recompute (`bool`).
class CActionRecomputeAnimationsAndUpdateRefPoseOld : public CUserAction {
  POM_USER_ACTION(CActionRecomputeAnimationsAndUpdateRefPoseOld)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void RecomputeAnimation(CCharacter* character);
  static void UpdateRefPoseOld(CCharacter* character);
  // Re-expresses every key of the track from the old reference value `o` to the new one `n`.
  static void UpdateTrack(CAnimTrackMRS* track, const CMRSKey& o, const CMRSKey& n);
  // Whether the character's "RefPose" and "RefPoseOld" hold one matrix per controller.
  static bool HasConsistentPoses(const CCharacter* character);
};

// Brings back the reference pose of every character of the current scene from "RefPoseOld": the
// custom reference pose goes when the old one was the bind pose. No parameter.
class CActionPutBackTheOldRefPose : public CUserAction {
  POM_USER_ACTION(CActionPutBackTheOldRefPose)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Gives each new controller (new mark) of the current scene's characters a track in the bottom
// layer of every animation of its character (with `add`; a rig controller brings the missing
// members of its functional group), and clears the marks. Parameter: add (`bool`).
class CActionAddNewControllersToAnimations : public CUserAction {
  POM_USER_ACTION(CActionAddNewControllersToAnimations)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The same for one character.
  static void AddNewControllers(CCharacter* character, bool add);
};

// The modal "REFERENCE POSE" window.
class CRecomputeAnimationDialog : public CGenericDialog {
 public:
  enum : unsigned {
    TitleText = 441,
    WarningText = 445,
    AdviceText = 446,
    DoNotConvertText = 443,
    ConvertText = 439,
    ReturnText = 442,
  };
  static CDialogReg<CRecomputeAnimationDialog> DialogReg;

  // Whether leaving rig mode needs the question: some joint's reference matrix differs from the old
  // one while animations exist. Without animations the old reference poses are brought up to date
  // at once.
  static bool IsAnimationRecomputationNeeded();

  explicit CRecomputeAnimationDialog(CRenderControl* parent);
  void Init() override;
  void OnResize() override;
  void OnMenuButtonClicked(unsigned text) override;
};

// The modal "NEW CONTROLLERS ADDED" window: "YES" gives the new controllers their tracks, any other
// answer only clears the marks.
class CAddNewControllersToAnimationsDialog : public CGenericDialog {
 public:
  enum : unsigned { TitleText = 36, QuestionText = 37, DetailText = 38, YesText = 830, NoText = 367 };
  static CDialogReg<CAddNewControllersToAnimationsDialog> DialogReg;

  // Whether some character with animations has new controllers; the marks of characters without
  // animations are cleared on the way.
  static bool AreNewControllersCreated();

  explicit CAddNewControllersToAnimationsDialog(CRenderControl* parent);
  void Init() override;
  void OnResize() override;
  void OnMenuButtonClicked(unsigned text) override;
};
