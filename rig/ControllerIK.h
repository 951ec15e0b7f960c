#pragma once

#include "objectmodel/ReferenceArray.h"
#include "rig/Controller3D_IK_RF.h"
#include "rig/IKBaseRefInfo.h"

#include <cstdint>
#include <vector>

struct ControllerRefRecord;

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
  // The kinds a key copy of this controller takes: of the controller alone, of its chain, and of its
  // chain at the current frame (no key selected).
  struct ClipboardKinds {
    uint32_t controller;
    uint32_t chain;
    uint32_t chainAtFrame;
  };
  virtual ClipboardKinds GetClipboardKinds() const { return {1u, 2u, 5u}; }
  // `refArray`'s records mirrored across the plane x = 0, as the mirror of a key carries them.
  static std::vector<ControllerRefRecord> MirroredRecords(const std::vector<IKBaseRefInfo>& refArray);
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

  // ---- Chain controllers' slots ----
  // The controller of the same kind on the symmetrical chain (the add-IK command's).
  virtual CController3D* CreateSymmetrical(CJoint* root, CJoint* end);

  // ---- Key synchronisation (ControllerIKSync.cpp) ----
  // The controller's IK keys and its chain objects' keys are kept in step, key by key: at a locked
  // key the chain is solved toward the controller, at an unlocked key the controller is put back on
  // the chain's end and the key's reference records are taken again from the chain. Changes only
  // mark the IK track's "KeyList" out of date (InvalidateAll); the update pass (SubUpdate) runs
  // when it is next brought up to date, and reads the running action's written-keys records to
  // learn which side the user changed.
  //
  // Per-key dirty bits of WhoIsDirty, and the action words of the pass.
  enum : unsigned {
    DirtyController = 0x1,            // the controller's key, or a key of a space above the controller
    DirtyChain = 0x2,                 // a key of a chain object
    DirtyRootSpace = 0x4,             // a key of a space above the chain's root
    ActionSolve = 0x10,               // the chain follows the controller
    ActionStringToController = 0x20,  // the controller and the reference records follow the chain
    // Update requests of the IK track (track-wide and per key): a touched space above the root (the
    // Mixer changed the layers), the controller to be put back on its chain, and no putting back.
    RequestRootSpace = 0x04,
    RequestStringToController = 0x20,
    RequestKeepController = 0x100,
    // The IK track's update guard while a pass runs on it.
    UpdateGuardRunning = 0x1000,
  };
  // The update pass of the controller's own IK track, when its stale "KeyList" is brought up to
  // date; other tracks go to the base.
  void UpdateMRSKeyValue(CAnimTrackMRS* track) override;
  // The update pass of `track` (an IK track of this controller; anything else, or a track whose pass
  // is running, is left alone). `fromResolve`: called by the track's resolution of a wanted
  // transform, which never puts the controller back on its chain and leaves the chain tracks'
  // written-keys records empty. The track's update requests are consumed (unless `fromResolve`).
  virtual void SubUpdate(CAnimTrackMRS* track, bool fromResolve);
  // The running action's records of the keys written into the chain objects' tracks in `stack` are
  // cleared: keys the update pass solved were not written by the user.
  void ForgetChainKeysWritten(CAnimStack* stack);
  // One word per key of the controller's IK track in `stack` (Dirty* bits); empty without one. The
  // spaces above the chain's root are looked at only for keys without DirtyChain (the two are read
  // together), those above the controller only where its own key was not written.
  void WhoIsDirty(std::vector<unsigned>& dirty, CAnimStack* stack);
  // With ActionStringToController in `actionWord`: the controller's key `keyIndex` of `stack` takes
  // the place of the chain's end, its reference records the chain objects' local keys and its
  // reference pole angle its pole angle. Nothing otherwise.
  virtual void StringToController(CAnimStack* stack, unsigned keyIndex, unsigned actionWord);
  // The character-space matrix of the controller's space at `time` in `stack` (the stacks mixed up
  // to it); the identity without a space.
  Mat4f GetPartiallyMixedTargetSpaceCTM(CAnimStack* stack, int time);
  // At every key with a non-zero action word, scale components of the chain objects' and the
  // controller's keys within 1e-5 of 0 become 0.001 (a solve or a decomposition divides by them).
  void CleanZeroScale(CAnimTrackMRS* track, const std::vector<unsigned>& actionWords);
  // At every key with a non-zero action word: the key's "RenderKey" becomes the controller's place
  // relative to the chain's end.
  void UpdateRenderKeys(CAnimTrackIK_VK* track, const std::vector<unsigned>& actionWords);
  // The controller's IK track in every layer of `stack`'s animation is brought up to date on its
  // next read (InvalidateAll of the track).
  void InvalidateAll(CAnimStack* stack) override;
  // Marks the "KeyList" and tangents of `track` and the "KeyList" of the chain objects' tracks in
  // its layer out of date.
  virtual void InvalidateAll(CAnimTrackIK_VK* track);
  // Drops the per-frame caches of the chain objects' tracks in `stack`.
  virtual void CleanAllConstrainedTracks(CAnimStack* stack);
  // The chain's joints were re-oriented: every key of every IK track of the controller is put back
  // on the chain at the next update.
  void OnReorient() override;
  void SimulateFKOnChainRoot_MixerDialog(CAnimStack* stack) override;
  virtual void SimulateFKAndInvalidateKeylist(CAnimStack* stack);
  // The base's tracks, then every key of `newTrack` gets default reference records and the lock of
  // `sourceTrack`'s key of the same index, and the track the requests of POANSetupRequests for its
  // next update.
  bool POAN_CreateSetupFunctionalGroupTracksAndKeys(CAnimTrackBase* newTrack,
                                                    CAnimTrackBase* sourceTrack) override;
  // What the next update does with imported keys: the controller is put back on the chain.
  virtual uint32_t POANSetupRequests() const { return RequestStringToController; }
  // Hooks of the object's own tracks and of the chain objects' tracks.
  void OnKeyModified(CAnimTrackBase* track) override;
  void OnKeyChanged(CAnimTrackBase* track) override;
  void OnCleanCache(CAnimTrackBase* track) override;
  void OnConstrainedKeyModified(CAnimTrackBase* track) override;
  void OnConstrainedKeyChanged(CAnimTrackBase* track) override;
  // Answers to a chain object's track (of any layer): the lock of IK key `key` of the same layer.
  bool ConstrainsKey(CAnimTrackBase* track, unsigned key) const override;
  // Whether the interval starting at key `key` is locked (both ends locked; the last interval's
  // second end is key 0): the chain's values there come from the solved chain.
  bool OverrideConstrainedInterpolate(CAnimTrackBase* track, int key) override;
  void ForceCacheComputation(CAnimTrackBase* track) override;
  // The solved chain's values of `track`'s object at the frames of locked intervals.
  bool ComputeConstrainedOverride(CAnimTrackBase* track, std::vector<CMRSKey>& values) override;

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
  // The IK track of this controller in the layer of `track`, or null.
  CAnimTrackIK_VK* IKTrackBeside(const CAnimTrackBase* track) const;

  CReferenceArray<CObject3D> _jointsString;
  CReferenceArray<CObject3D> _parents;
  uint8_t _decoratorAxis = AxisZ;
  CReferenceArray<CObject3D> _watcheds;
  // 1 while ComputeRenderGTT runs.
  uint8_t _renderMode = 0;
  // Set while InvalidateAll marks members: the notices those marks send come back to it.
  bool _invalidating = false;
};
