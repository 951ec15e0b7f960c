#pragma once

#include "objectmodel/ReferenceArray.h"
#include "rig/Controller3D_IK_RF.h"
#include "rig/IKBaseRefInfo.h"

#include <cstdint>
#include <vector>

class CAnimTrackIK_VK;
class CJoint;
class CKeyIK;

// The rig controller that drives a chain of objects (normally joints) from a goal: it sits at the
// chain's end, and moving or keying it makes the chain solver re-orient the chain at locked keys;
// at unlocked keys it follows the chain instead. Every chain object names it as its "Constraint";
// it keeps its chain in "JointsString", root first. Animated by an IK track (CAnimTrackIK_VK) of
// CKeyIK keys.
class CControllerIK : public CController3D_IK_RF {
  POM_DATA_OBJECT(CControllerIK)

 public:
  // "DecoratorAxis" values: the axis of the controller's frame the ring is drawn about.
  enum : uint8_t { AxisX = 0, AxisY = 1, AxisZ = 2 };

  static CMemberRefArrayStructAtom<CObject3D> __JointsString;
  static CMemberRefArrayStructAtom<CObject3D> __Parents;
  static CMemberStructAtom<uint8_t> __DecoratorAxis;
  // Computed: every object whose key or space change can move the chain's base or the goal.
  static CMemberRefArrayStructAtom<CObject3D> __Watcheds;

  // Set while the time bar's button is down, so that a drag does not recompute the watched objects.
  static bool _sDoNotUpdateWatcheds;

  // Named "IK Controller", "DecoratorAxis" 2, each through an accessor.
  CControllerIK();
  ~CControllerIK() override;

  // ---- Creation and chain ----
  // Sets the controller up on the chain from `root` to `end` (root a strict ancestor of end): names
  // it "IK_" + the end's name, places it on the end, fills "JointsString" root first, chooses the
  // decorator axis along the last bone, constrains every chain object, then OnAfterConstruction().
  void Init(CObject3D* root, CObject3D* end);
  const CReferenceArray<CObject3D>& GetJointsString() const { return _jointsString; }
  uint8_t GetDecoratorAxis() const { return _decoratorAxis; }
  CObject3D* GetChainRootObject() const override;
  CObject3D* GetChainEndObject() const override;
  // A new IK track of the controller for `stack`.
  CAnimTrackBase* CreateTrackVirtual(CAnimStack* stack) override;
  // The controller's IK track in `stack`, or null (no slot, an empty one, another kind).
  CAnimTrackIK_VK* GetIKTrack(const CAnimStack* stack) const;

  // ---- Lifetime links ----
  void OnFileLoaded() override;
  // Releases every chain object's "Constraint", then erases the controller.
  void Erase() override;
  // A deleted chain object erases the controller.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  // The chain root: hierarchy comparisons place the controller where its chain starts.
  const CDataObject* GetVicariousCompare() const override;

  // ---- Watched objects ----
  void ComputeWatcheds();
  void TouchWatcheds();
  const CReferenceArray<CObject3D>& GetWatcheds();
  bool MustBeWatcher(const CObject3D* object) const override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  void OnMemberModified(const CAtom& name) override;
  void OnSpaceKeyChanged() override;
  void OnConstrainedObjectAncestorChanged() override;

  // ---- Drawing and picking (ControllerIKDrawing.cpp) ----
  void Render() override;
  void RenderPick(unsigned& pickId, const CElementPredicate* predicate) override;
  void ComputeRenderGTT(const Transform& parentRender) override;
  Transform GetAnimTransformRender(CAnimation* animation, int frame) override;
  // True only while ComputeRenderGTT runs: the track's keys then answer their render keys.
  bool GetRenderMode() const;
  // While drawing, the layers are mixed onto the identity key (the render keys are absolute).
  bool MixesFromIdentityKey() const override { return GetRenderMode(); }

  // ---- Editor answers ----
  // Keeps translation, rotation and the pole angle (0x23F): an IK controller has no scale.
  void UpdateAvailableTrackMask(uint32_t& channelMask) const override;
  bool HasAngleChannel(unsigned channel) const override;
  int GetDefaultTangentType() const override { return 4; }
  // Unlocked key: 0 (spline); locked: 3 (clamped) when both neighbours' locks agree, else 1 (linear).
  int GetTangentType(CAnimTrackBase* track, unsigned keyIndex, unsigned channel) const override;
  // The interpolated value of angle channel `channel` (9 to 12) at `frame` of `stack`; 0 without an
  // IK track there or for another channel.
  float GetInterpolValueAngle(unsigned channel, const CAnimStack* stack, int frame) const;
  // Writes angle channel `channel` of key `keyIndex` through the controller's track in `stack`.
  bool SetAngleValue(unsigned channel, CAnimStack* stack, int keyIndex, float value);
  // 1: `object` may be transformed at key `keyIndex` (no IK track, or an unlocked key); 2: refused,
  // the key is locked.
  virtual int ConstraintAllowsSpinnerTransform(const CObject3D* object, const CAnimStack* stack,
                                               unsigned keyIndex, unsigned channelMask) const;
  // 0: the chain, then the controller; 1: the controller; 3: the chain; then the own constraint's.
  void GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const override;
  // Puts the controller on its chain end in a stored pose.
  void ReceivePoseModificationFromImpactingOtherObject(CCharacterPose* pose) override;

  // ---- Symmetry ----
  bool TakesPartInMirrorSkin() const override { return true; }
  CController3D* HandleMirrorSkin(const CMirrorMatch& match) override;
  RGBAi GetColorInSloughToTargetDialog() const override;

  // ---- Clipboard, mirroring, mixer ----
  void CopyClipboardKeyData(CClipboard::ObjectKeyData& data, const CClipboard::KeyData& request,
                            const std::vector<uint8_t>& selection, CAnimTrackBase* track, CAnimStack* stack,
                            int frame) override;
  void CopyInfosToMirror(std::vector<SymmetricalInfo>& infos, CAnimStack* stack, CAnimTrackBase* track,
                         std::vector<Controller3DInfo>& controllerInfos,
                         const std::vector<unsigned>& keyIndices, const CMRSKey& parentReference,
                         const CMRSKey& inverseOwnReference, const CCharacter* character,
                         const CMirrorMatch& match, bool mirror) override;
  void ApplyMirrorSelectedKeysToSymmetricalObject(
      const SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* targetTrack,
      const std::vector<Controller3DInfo>& controllerInfos, const std::vector<unsigned>& keyIndices,
      unsigned channelMask, const CMRSKey& targetReferenceLTK, const CMRSKey& targetReference,
      const CMRSKey& inverseTargetParentReference, CObject3D* source) override;
  // A new IK element (the caller owns it): the weighted blend of `elements`, walked from the last,
  // whose elements it destroys.
  void Mixer_ExtraInfo(const MixerElements& elements, ObjectKeyDataElementBase*& out) override;
  bool POAN_CreateSetupFunctionalGroupTracksAndKeys(CAnimTrackBase* newTrack,
                                                    CAnimTrackBase* sourceTrack) override;

  // ---- Chain controllers' slots ----
  virtual void CleanAllConstrainedTracks(CAnimStack* /*stack*/) {}
  // The controller of the same kind on the symmetrical chain (the add-IK command's).
  virtual CController3D* CreateSymmetrical(CJoint* root, CJoint* end);
  virtual void SimulateFKAndInvalidateKeylist(CAnimStack* /*stack*/) {}
  virtual void SubUpdate(CAnimTrackMRS* /*track*/, bool /*force*/) {}
  virtual void InvalidateAll(CAnimTrackIK_VK* /*track*/) {}
  virtual void StringToController(CAnimStack* /*stack*/, unsigned /*keyIndex*/, unsigned /*flags*/) {}

  // ---- Solving ----
  // Solves the chain at key `keyIndex` of `track` (the controller's IK track, `key` its key there):
  // writes the chain objects' keys and the controller's own rotation at that key, each marked in
  // the running action's undo step. `flags` is 0 or CKeyIK::FlagKeepEndRotation.
  virtual void Solve(CAnimTrackMRS* track, const CKeyIK& key, unsigned keyIndex, unsigned flags);
  // The chain solver on plain values (no document): `base` the root's parent's character-space
  // key, `refs` the reference records (root first), `angle` the pole twist, `goal` the controller's
  // character-space key; `out` gets one key per record, `endRotation` the end's character-space
  // rotation. `keyIndex` is not used.
  virtual void FabrikSolve(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, float angle,
                           const CMRSKey& goal, std::vector<CMRSKey>& out, Quatf& endRotation, unsigned flags,
                           const Quatf& keepRotation, const std::vector<bool>& inheritsScale, int keyIndex);
  // One damped pass over `positions` toward `target` (see the solver).
  static void FabrikStep(std::vector<Vec4f>& positions, const std::vector<float>& lengths,
                         const Vec4f& target, int start, int end, int step, int lengthOffset);
  // Whether the chain is straight (bends below about 0.57°); fewer than three points never are.
  static bool IsAligned(const std::vector<IKBaseRefInfo>& refs);
  static bool IsAligned(const std::vector<Vec4f>& positions);
  // Bend the rotations of a straight `refs` slightly so that the solver has a bending plane: toward
  // `source`'s rotations when given, else the chain's rig rotations, else an arbitrary turn.
  void AlignedArrayPriming(std::vector<IKBaseRefInfo>& refs, const std::vector<IKBaseRefInfo>* source) const;
  void BindPoseAlignedArrayPriming(std::vector<IKBaseRefInfo>& refs) const;
  void ArbitraryAlignedArrayPriming(std::vector<IKBaseRefInfo>& refs) const;

 private:
  // Whether `target` is one of the chain objects.
  bool IsChainObject(const CDataObject* target) const;

  CReferenceArray<CObject3D> _jointsString;
  CReferenceArray<CObject3D> _parents;
  uint8_t _decoratorAxis = AxisZ;
  CReferenceArray<CObject3D> _watcheds;
  // 1 while ComputeRenderGTT runs.
  uint8_t _renderMode = 0;
};
