#pragma once

#include "rig/ControllerIK.h"

// The look-at controller: turns one object (the chain root J, a joint) so that its axis toward its
// hidden joint H (a CHideJointForLooker under J, the chain's end) points at the controller, which
// is the target the animator moves and keys. A solve turns J with the chain solver and puts H on
// the target; when J moves at an unlocked key, the target follows H instead. Drawn as a disc facing
// the viewer. Animated by a CAnimTrackLooker_VK.
class CLooker : public CControllerIK {
  POM_DATA_OBJECT(CLooker)

 public:
  CLooker();
  ~CLooker() override;

  // A one-shot request (not stored, copied or undone) that the target's keys stay where they are
  // during the next update pass: the chain's moves then refresh the keys' reference records only.
  // Cleared when an update of one of the controller's tracks returns.
  void SetIgnoreLookerPositionReplace(bool ignore) override;
  bool GetIgnoreLookerPositionReplace() const { return _ignoreLookerPositionReplace; }
  bool IsLookAtTarget() const override { return true; }

  // Whether the controller is locked at the document's current frame in the current layer: on a
  // key, that key's lock (the loop-closing entry stands for key 0); before the first key, false;
  // between keys or after the last, the lock of the interval that starts at the key before. False
  // without a current layer, without the controller's look-at track in it, or without keys.
  bool OverrideInterpolate() const;
  // The drawing colour, alpha 127: the lock colours when OverrideInterpolate() holds, else grey;
  // brighter when the controller is selected.
  void GetColor(RGBAi& colour) const;
  // Draws the disc, radius 0.15 x the scene's "TargetRenderSize" x "TargetRenderSizeRatio", facing
  // the camera that draws, in the render engine's current colour.
  void RenderCommon();

  // Releases J's "Constraint" unless J is selected, then erases the controller as any object; the
  // hidden joint then erases itself.
  void Erase() override;
  // Drawn in every interface context, also while playing.
  void Render() override;
  void RenderPick(unsigned& pickId, const CElementPredicate* predicate) override;
  // True while the chain turns an animated camera that is the scene's current camera.
  bool ForbidMRSManipulatorWhenLastSelected() const override;
  // The IK controller's update, then the one-shot request is cleared.
  void UpdateMRSKeyValue(CAnimTrackMRS* track) override;
  // A new look-at track.
  CAnimTrackBase* CreateTrackVirtual(CAnimStack* stack) override;
  // Clamped.
  int GetDefaultTangentType() const override { return 3; }
  // 1 for the chain root, which may always be turned; otherwise the IK controller's answer.
  int ConstraintAllowsSpinnerTransform(const CObject3D* object, const CAnimStack* stack, unsigned keyIndex,
                                       unsigned channelMask) const override;
  // None of the angle channels: only the nine move, rotate and scale channels.
  bool HasAngleChannel(unsigned channel) const override;
  // No key of the chain objects is reported as driven by the controller.
  bool ConstrainsKey(CAnimTrackBase* /*track*/, unsigned /*key*/) const override { return false; }
  // Refreshes key `keyIndex`'s reference pole angle and its first reference record (every record
  // with 0x20) from the chain objects' keys; with 0x20, unless the one-shot request is set, puts the
  // target's key on the hidden joint.
  void StringToController(CAnimStack* stack, unsigned keyIndex, unsigned actionWord) override;
  // The IK solve, then H's key is written so that H sits exactly on the target.
  void Solve(CAnimTrackMRS* track, const CKeyIK& key, unsigned keyIndex, unsigned flags) override;
  // The IK solver, then H's key is the goal relative to J as solved.
  void FabrikSolve(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, float angle,
                   const CMRSKey& goal, std::vector<CMRSKey>& out, Quatf& endRotation, unsigned flags,
                   const Quatf& keepRotation, const std::vector<bool>& inheritsScale, int keyIndex) override;

 private:
  bool _ignoreLookerPositionReplace = false;
};
