#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/ValueTypes.h"
#include "scene/Clipboard.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class CAnimation;
class CAnimStack;
class CAnimStackSpaceSwitching;
class CAnimTrackBase;
class CAnimTrackMRS;
class CCharacter;
class CCharacterPose;
class CControllerNameIndex;
class CElementPredicate;
class CController3D;
class CMirrorMatch;
class CMRSKey;
class QPoint;
class NodeMergeInfo;
class TransformMatrixAccessBase;
struct Controller3DInfo;
struct SymmetricalInfo;
struct Transform;

// The base of every node of the 3D hierarchy (joints, characters, meshes, cameras, controllers,
// plain 3D folders). It carries the node's flags, its local matrix outside poses and animation, the
// rig controller that constrains it and the controllers that watch it; transiently, its controller
// index (its position in its character's "Controllers", -1 outside) and its owning character.
//
// Most virtual operations are yes/no traits that derived classes answer; callers test the trait,
// not the class.
class CObject3D : public CDataObject {
  POM_DATA_OBJECT(CObject3D)

 public:
  // "Flags" bits.
  enum : uint32_t {
    FlagVisible = 0x1,
    FlagCompensateScale = 0x2,
    FlagCompensateScaleToo = 0x4,
    FlagFixedName = 0x8,
    FlagReadOnlyName = 0x10,
    FlagNotReparentable = 0x20,
    FlagListedOnlyWithChildren = 0x40,
    FlagSpaceable = 0x100,
    FlagBackground = 0x200,
    FlagNewController = 0x400,
    DefaultFlags = FlagVisible | FlagNewController,
  };

  static CMemberStructAtom<uint32_t> __Flags;
  static CMemberStructAtom<Mat4f> __LTM;
  static CMemberRefStructAtom<CReference<CController3D>> __Constraint;
  // Rebuilt on demand (computed, not stored): the controllers whose MustBeWatcher answers true.
  static CMemberRefArrayStructAtom<CObject3D> __Watchers;

  // "Flags" 0x401 through an accessor, "LTM" identity, controller index -1.
  CObject3D();
  ~CObject3D() override;

  uint32_t GetFlags() const { return _flags; }
  const Mat4f& GetLTM() const { return _ltm; }
  // Writes "LTM" through an accessor.
  void SetLTM(const Mat4f& matrix);
  CController3D* GetConstraint() const;
  // Writes "Constraint" through an accessor (null clears it).
  void SetConstraint(CController3D* controller);
  // The watchers, brought up to date first.
  const CReferenceArray<CObject3D>& GetWatchers();

  // Position in the owning character's "Controllers", or -1. Assigned by the character.
  int32_t GetControllerIndex() const { return _controllerIndex; }
  void SetControllerIndex(int32_t index) { _controllerIndex = index; }

  // The cached owning character (the nearest character at or above the object), or null.
  CCharacter* GetOwningCharacter() const { return _owningCharacter; }
  // The owning character (the nearest character at or above the object), cached.
  CCharacter* FindCharacter_Tmp() { return FindCharacterVirtual(); }
  const CCharacter* FindCharacterConst_Tmp() const { return FindCharacterConstVirtual(); }
  // Writes `character` as the owning character of every 3D descendant (parents before children),
  // not of this object; a child that is not a 3D object is skipped with its subtree.
  void SetCurrentCharacterRec(CCharacter* character);

  // Empties `constraints`, fills it with the constraints of the descendants; whether any exists.
  bool HasConstrainedDescendants(std::set<CController3D*>& constraints) const;
  void RecHasConstrainedDescendants(std::set<CController3D*>& constraints) const;
  // Tells every constraint of the subtree and the object's own, other than the object itself, in
  // pointer order, that `pose` changed.
  void ForwardPoseModificationToImpactedOtherObjects(CCharacterPose* pose);
  // OnSpaceKeyChanged on this object, then on every 3D descendant (parents first).
  void NotifySpaceKeyChanged();

  // ---- Tracks ----
  // A new track of the object in `stack` (not null): the stack's own kind of track when it makes
  // one, else CreateTrackVirtual(); bound to the stack and the object (SetupAdditionalInfo), which
  // makes it the stack's child. The document owns it.
  CAnimTrackBase* CreateTrack(CAnimStack* stack);
  // The stack's track at the object's controller index; null outside the track list.
  virtual CAnimTrackBase* GetTrack(const CAnimStack* stack) const;
  // A new unplaced track of the object's kind: a move/rotate/scale track.
  virtual CAnimTrackBase* CreateTrackVirtual(CAnimStack* stack);

  // ---- Transform spaces and poses ----
  // The child's global transform from its parent's and its local key; "Flags" 0x2 or 0x4 make the
  // child compensate the parent's scale.
  void ComputeGTTfromGTTs_LTK(Transform& out, const Transform& parentGTT, const CMRSKey& ltk) const;
  // The local key giving `wantedGTT` under `parentGTT` (the inverse of the above).
  void ComputeLTKfromGTTs_GTT(CMRSKey& out, const Transform& parentGTT, const Transform& wantedGTT) const;
  // Global transform from the "LTM" members alone; the character-space one stops at the character.
  Transform GetNoPoseGTT() const;
  virtual Transform GetNoPoseCTT() const;
  // Reference pose: the character's "RefPose" slot, "LTM" outside characters or without a slot.
  Mat4f GetRefPoseLTM() const;
  CMRSKey GetRefPoseLTK() const;
  Transform GetRefPoseGTT() const;
  Mat4f GetRefPoseGTM() const;
  // Old reference pose ("RefPoseOld"), "LTM" without one.
  Mat4f GetRefPoseOldLTM() const;
  Transform GetRefPoseOldGTT() const;
  // The bind pose's slot, else the reference pose's, else "LTM".
  Mat4f GetBindPoseOrBuildPoseLTM() const;
  void GetBindPoseOrBuildPoseCTM(Mat4f& out) const;
  // The pose rigging tools work on: in the animation context the reference pose; in the rigging
  // context the current pose, else the bind pose, else the reference pose.
  CMRSKey GetUsefulLTK() const;
  CMRSKey GetUsefulLTK(const CCharacter* character) const;
  Transform GetUsefulGTT() const;
  Transform GetUsefulGTT(const CCharacter* character) const;
  Mat4f GetUsefulGTM() const;
  // Base key of a stack's keys: the bind pose's slot when asked and present, else the reference's.
  CMRSKey GetUsefulLTKFromStack(bool useBindPose) const;
  CMRSKey GetUsefulLTKFromStack(const CCharacter* character, bool useBindPose) const;
  // Whether a stack's keys are relative to the bind pose: the character's rig pseudo-animation has
  // no current stack, or `stack` is that current stack.
  bool DeduceBindOrRefPoseFromStack(const CAnimStack* stack) const;
  // Current local key at the document's current frame: outside characters "LTM"; in the rigging
  // context the current pose's slot when there is one, else the layers of the rig pseudo-animation
  // mixed; in the animation context the layers of the character's current animation mixed.
  CMRSKey GetCurrentLTK();
  // How many GetCurrentLTK calls mixed layers for a controller since the program started (any
  // thread): lets a test see that a repaint read a character's transforms from its cache instead.
  static uint64_t GetCurrentLTKMixCount();
  Mat4f GetCurrentLTM();
  // The current space's current global transform composed with the current local key. The space is
  // the parent, except in the animation context inside a character, where it is the space at the
  // current frame of the character's current animation (none: the chain starts at the identity).
  Transform GetCurrentGTT();
  // Stores the render transform from the parent's render transform and the current local key.
  virtual void ComputeRenderGTT(const Transform& parentRender);

  // ---- Spaces across space switching ----
  // A space is the 3D object a node is expressed in at a frame: its parent when that is a 3D
  // object (else none, null) unless a key of a move/rotate/scale track names another object, which
  // may belong to another character. Only visible stacks holding a track of the node are asked; the
  // first of them decides. `isDefault` receives 1 when the answer is the default (the parent) and 0
  // when a track supplied it.
  CObject3D* GetSpaceFromFrameFromStackList(const std::vector<const CAnimStack*>& stacks, unsigned frame,
                                            unsigned& isDefault) const;
  CObject3D* GetSpaceFromFrameFromSpaceSwitchingStackList(
      const std::vector<const CAnimStackSpaceSwitching*>& stacks, unsigned frame, unsigned& isDefault) const;
  // Over the animation's move/rotate/scale stacks without `excluded` (may be null). A null
  // animation gives the default at once and leaves `isDefault` unwritten.
  CObject3D* GetSpaceFromFrame(CAnimation* animation, unsigned frame, CAnimStack* excluded) const;
  CObject3D* GetSpaceFromFrame(CAnimation* animation, unsigned frame, unsigned& isDefault,
                               CAnimStack* excluded) const;
  // Over the animation's legacy space-switching stacks without `excluded`.
  CObject3D* GetSpaceFromFrameFromSpaceSwitchingStack(CAnimation* animation, unsigned frame,
                                                      CAnimStack* excluded) const;
  // Asking `stack` alone (null animation: the default).
  CObject3D* GetSpaceFromFrameFromParticularStack(CAnimation* animation, unsigned frame,
                                                  const CAnimStack* stack) const;
  // The space of key `keyIndex` of the node's track in `stack`; the default with a null animation,
  // an invisible stack, no track or a key that names none.
  CObject3D* GetSpaceFromIndexFromParticularStack(CAnimation* animation, unsigned keyIndex,
                                                  const CAnimStack* stack) const;
  // Appends the chain of spaces above the node at `frame`, nearest first, each followed by its
  // constraining controller; a space of another character adds the spaces found in each of that
  // character's animations. Stops at a null space or a character. Objects may repeat.
  void GetAscendingSpacesAndAscendingSpacesConstraints(std::vector<CObject3D*>& out, CAnimation* animation,
                                                       int frame);
  // The same collected at every distinct key time of the animation's stacks, into `out`.
  void GetAscendingSpacesAndAscendingSpacesConstraintsForAllFrames(std::set<CObject3D*>& out,
                                                                   CAnimation* animation);

  // ---- Animated transforms ----
  // LTK: local key in the node's space; CTT: transform in character space (the chain stops at the
  // owning character); GTT: global transform. Missing tracks fall back to the useful pose.
  // All layers of `animation` mixed at `frame` (outside characters "LTM").
  CMRSKey GetLTK(CAnimation* animation, int frame);
  // The node's key `keyIndex` in `stack` (the useful key without a track of the node there).
  CMRSKey GetLTK(CAnimStack* stack, unsigned keyIndex);
  // Key `keyIndex` of `track` (not null) applied onto the stack's base key in its channels.
  CMRSKey GetLTK(CAnimTrackMRS* track, unsigned keyIndex);
  // The track's interpolated value at `frame` applied onto the useful key in its channels.
  CMRSKey GetLTKInterpol(CAnimStack* stack, int frame);
  CMRSKey GetLTKInterpol(CAnimTrackMRS* track, int frame);
  // The key on a key frame of `stack`, the interpolated value between keys.
  CMRSKey GetPartiallyMixedLTK(CAnimStack* stack, int frame);
  virtual Transform GetAnimCTT(CAnimation* animation, int frame);
  virtual Transform GetAnimGTT(CAnimation* animation, int frame);
  // The transform the node is drawn with (GetAnimCTT here).
  virtual Transform GetAnimTransformRender(CAnimation* animation, int frame);
  // At key `keyIndex` of `stack` (whose parent is its animation), at that key's time.
  virtual Transform GetStackCTT(CAnimStack* stack, unsigned keyIndex);
  virtual Transform GetStackGTT(CAnimStack* stack, unsigned keyIndex);
  virtual Transform GetStackCTTInterpol(CAnimStack* stack, int frame);
  virtual Transform GetPartiallyMixedCTT(CAnimStack* stack, int frame);
  // The transforms of the node's space at `frame`; a space of another character is read in that
  // character's current animation. The node must have a space at the frame (else the identity).
  Transform GetSpaceAnimCTT(CAnimation* animation, int frame);
  Transform GetSpaceAnimGTT(CAnimation* animation, int frame);
  Transform GetSpaceAnimTransformRender(CAnimation* animation, int frame);
  const Mat4f& GetRenderGTM() const { return _renderGTM; }
  // Stores a render transform computed elsewhere (the views' frame reads animated controllers
  // from their character's cache of mixed transforms).
  void SetRenderGTM(const Mat4f& matrix) { _renderGTM = matrix; }

  // Which stored matrix an edit changes: 1 "LTM", 2 the current pose, 3 the reference pose with a
  // bind pose, 4 the reference pose without, 5 none (no current pose), 6 none (keys).
  int GetCurrentTransformMode(bool controllersOnly) const;
  // The handle of the current transform mode (null in modes 5 and 6); the caller deletes it.
  TransformMatrixAccessBase* GetEditMatrixAccess();
  TransformMatrixAccessBase* GetRefPoseEditMatrixAccess();
  TransformMatrixAccessBase* GetRefPoseOldEditMatrixAccess();
  // Every 3D child's editable matrix becomes `change` × its matrix (children without a handle stay).
  void CompensateChildrenPivot(const Mat4f& change);
  // Copies the source's slot into this object's slot in the bind, reference and old reference poses.
  void CopyPoseMatricesFrom_AC(const CObject3D* source);
  // The cached controller index when the character's entry there is this object; else its position
  // in "Controllers", or -1.
  int PoseMatricesAccurateCharacterIndex() const;

  // ---- Key copy, mirror and mixer merge ----
  // Adds the object to the clipboard copy; a constrained object asks its constraint first and is
  // left out (false) when the constraint refuses.
  virtual bool GetObjectsToClipboardCopy(std::set<CObject3D*>& objects, CAnimStack* stack);
  // Copies into `data` (kind 0) from the move/rotate/scale `track` of `stack`: without copied
  // gaps (no key selected) one element at `frame` (value and space of that layer), else one
  // element per non-zero entry of `selection` but the last (the key's value and space, null for
  // the parent).
  virtual void CopyClipboardKeyData(CClipboard::ObjectKeyData& data, const CClipboard::KeyData& request,
                                    const std::vector<uint8_t>& selection, CAnimTrackBase* track,
                                    CAnimStack* stack, int frame);
  // Fills the last entry of `infos` (this object's) with the mirrored character-space change and
  // the spaces of each key of `keyIndices`; `parentReference` is the parent's reference pose in
  // character space, `inverseOwnReference` the inverse of this object's.
  virtual void CopyInfosToMirror(std::vector<SymmetricalInfo>& infos, CAnimStack* stack,
                                 CAnimTrackBase* track, std::vector<Controller3DInfo>& controllerInfos,
                                 const std::vector<unsigned>& keyIndices, const CMRSKey& parentReference,
                                 const CMRSKey& inverseOwnReference, const CCharacter* character,
                                 const CMirrorMatch& match, bool mirror);
  void CopyInfoKeyToMirror(SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* track, unsigned i,
                           unsigned keyIndex, const CMRSKey& parentReference,
                           const CMRSKey& inverseOwnReference, const CCharacter* character,
                           const CMirrorMatch& match, bool mirror);
  // Writes the mirrored values of `info` into this object's keys `keyIndices` of `targetTrack`
  // (channels of `channelMask` only) and gives each key the mirrored space.
  virtual void ApplyMirrorSelectedKeysToSymmetricalObject(
      const SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* targetTrack,
      const std::vector<Controller3DInfo>& controllerInfos, const std::vector<unsigned>& keyIndices,
      unsigned channelMask, const CMRSKey& targetReferenceLTK, const CMRSKey& targetReference,
      const CMRSKey& inverseTargetParentReference, CObject3D* source);
  void ApplyMirrorKeyToSymmetricalObject(const SymmetricalInfo& info, CAnimStack* stack,
                                         CAnimTrackMRS* targetTrack, unsigned i, unsigned keyIndex,
                                         unsigned channelMask, const CMRSKey& targetReferenceLTK,
                                         const CMRSKey& targetReference,
                                         const CMRSKey& inverseTargetParentReference);
  // One key per frame of `frames` (ascending): the object's relative mix of `stacks` there.
  virtual void Mixer_ComputeRelativeMixedKeys(NodeMergeInfo*& info, const std::set<int>& frames,
                                              CAnimation* animation,
                                              const std::vector<const CAnimStack*>& stacks);
  // Creates the object's track in `target` and writes the info's mask and keys into it. Takes
  // ownership of `info` and deletes it on every path. A track that is not a move/rotate/scale
  // track is erased again and false returned.
  virtual bool Mixer_Merge(NodeMergeInfo* info, const std::set<int>& frames, CAnimStack* target);
  // Controllers' own rules for a key read or written by mirroring and chain copies; false here.
  virtual bool ComputeKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain(CMRSKey&,
                                                                                            CAnimStack*,
                                                                                            unsigned) {
    return false;
  }
  virtual bool DeduceKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain(CMRSKey&,
                                                                                           CAnimStack*,
                                                                                           unsigned) {
    return false;
  }

  // ---- Overrides of CDataObject ----
  bool IsObject3D() const override { return true; }
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  // With FlagFixedName the wanted name; inside a character (not the character itself) the
  // character's unique controller name; otherwise the sibling rule of CDataObject.
  CAtom GenerateUniqueName(const CAtom& name) const override;
  void OnAncestorModified(CDataObject* oldParent, CDataObject* newParent) override;
  void OnAncestorChanged(CDataObject* oldParent, CDataObject* newParent) override;
  // A new "LTM" or "Flags" moves the cached transforms of the object's character (unless it is that
  // character, whose cache follows its own placement) and of the characters below it: they are
  // dropped.
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  // Tells the constraining controller.
  void OnAncestorChangedNotificationFromSnapshotCompress() override;
  void OnAfterConstruction() override;
  void OnBeforeDestruction() override;
  void OnAfterCopy(const CDataObject* source) override;
  void OnUndoMemberChangeFirst(const CAtom& name, CChunk* oldValue) override;
  // Negation of class flag 0x100.
  bool CanSelect() const override;
  // Constrained: only while the constraining controller is selected too; then not class flag 0x400.
  bool CanDelete() const override;

  // ---- Traits and hooks that derived classes answer ----
  virtual CCharacter* FindCharacterVirtual() { return _owningCharacter; }
  virtual const CCharacter* FindCharacterConstVirtual() const { return _owningCharacter; }
  virtual void Render() {}
  // Draws the object's pickable elements with consecutive identifiers as colours, the first being
  // `counter`, and advances `counter` by one per element (also per element `elements` rejects,
  // which is not drawn; null accepts all). Draws nothing by default.
  virtual void RenderPick(unsigned& /*counter*/, const CElementPredicate* /*elements*/) {}
  // Mouse input of the 3D views. A press that picks the object reaches it with the picked element
  // (its offset among the object's pick identifiers); an object that takes the view capture
  // (CHostInput::SetCaptureObject) then hears the moves and releases, and OnLoseCapture when the
  // capture goes. Each answers whether it took the event; nothing is taken by default.
  virtual bool OnLButtonDown(unsigned /*flags*/, const QPoint& /*point*/, unsigned /*element*/) { return false; }
  virtual bool OnLButtonUp(unsigned /*flags*/, const QPoint& /*point*/, unsigned /*element*/) { return false; }
  virtual bool OnMButtonDown(unsigned /*flags*/, const QPoint& /*point*/, unsigned /*element*/) { return false; }
  virtual bool OnMButtonUp(unsigned /*flags*/, const QPoint& /*point*/, unsigned /*element*/) { return false; }
  virtual bool OnMouseMove(unsigned /*flags*/, const QPoint& /*point*/, unsigned /*element*/) { return false; }
  virtual void OnLoseCapture() {}
  // A press this object took restarts the views' long-click timer.
  virtual bool SupportsLongClick() const { return false; }
  virtual bool UsesLocatorSpinnerMode() const { return false; }
  virtual bool RotateYOffsetForFBXExportAndImport() const { return false; }
  virtual bool HasFOVChannel() const { return false; }
  virtual bool IsLookAtTarget() const { return false; }
  virtual bool HasStickyAim() const { return false; }
  virtual bool SkipsControllerClipboardGroup() const { return false; }
  virtual bool HasLookAtTargetConstraint() const { return false; }
  virtual void OnSpaceKeyChanged() {}
  virtual bool SelfHandleSymetrical() const { return false; }
  virtual bool ForbidMRSManipulatorWhenLastSelected() const { return false; }
  // Keeps the channels the object can be keyed on; the nine move, rotate and scale channels here.
  virtual void UpdateAvailableTrackMask(uint32_t& channelMask) const { channelMask &= 0x1FF; }
  // Names made unique over the whole scene instead of within the character (cameras).
  virtual bool NeedsSceneUniqueName() const { return false; }
  // False: the wanted name is kept as it is, no uniqueness rule applies (blendshape shapes).
  virtual bool StripsTrailingDigitsFromName() const { return true; }
  // False when constrained, else not class flag 0x20.
  virtual bool CanEditPivot() const;
  // Not class flags 0x1008.
  virtual bool CanDuplicate() const;
  // False when constrained, with class flag 0x10, or with "Flags" 0x20.
  virtual bool CanReparent() const;
  virtual bool CanBeTransformed() const { return true; }
  virtual uint32_t GetAllowedTangentTypeMask() const { return 0x2F; }
  // Lets the object correct the key values of its move/rotate/scale `track` when its stale "KeyList"
  // is brought up to date: a constrained object passes the track to its constraint's
  // UpdateConstrainedMRSKeyValue; otherwise nothing.
  virtual void UpdateMRSKeyValue(CAnimTrackMRS* track);
  // Asked of a constraint (a rig controller) for the track of an object it constrains: corrects the
  // track's key values. Nothing here; the rig controllers answer it.
  virtual void UpdateConstrainedMRSKeyValue(CAnimTrackMRS* /*track*/) {}

  // ---- Notices from the object's own tracks, and the constraint's answers to them ----
  // Keys of `track` (one of the object's tracks) were modified (its "KeyList", or its layer's times
  // or flags): told to the constraint's OnConstrainedKeyModified, then to every watcher's, in
  // "Watchers" order (the watchers also when the object has no constraint).
  virtual void OnKeyModified(CAnimTrackBase* track);
  // A member of `track` changed: told the same way through OnConstrainedKeyChanged.
  virtual void OnKeyChanged(CAnimTrackBase* track);
  // The per-frame caches of `track` were dropped. Nothing here.
  virtual void OnCleanCache(CAnimTrackBase* /*track*/) {}
  // Whether the frames strictly inside the interval that starts at key `key` of `track` are the
  // constraint's to give (its OverrideConstrainedInterpolate); false without a constraint.
  virtual bool OverrideInterpolate(CAnimTrackBase* track, int key);
  // Lets the constraint overwrite entries of `values`, the per-frame values of `track` (entry i at
  // frame Time(0) + i); nothing without a constraint.
  virtual void ComputeOverride(CAnimTrackBase* track, std::vector<CMRSKey>& values);
  // Lets the constraint build what the overridden values of `track` come from; nothing without one.
  virtual void ForceConstraintCacheComputation(CAnimTrackBase* track);
  // The answers of a constraint or a watcher to the calls above, for a track of an object it
  // constrains or watches. Nothing, false here; the rig controllers answer them.
  virtual void OnConstrainedKeyModified(CAnimTrackBase* /*track*/) {}
  virtual void OnConstrainedKeyChanged(CAnimTrackBase* /*track*/) {}
  virtual bool OverrideConstrainedInterpolate(CAnimTrackBase* /*track*/, int /*key*/) { return false; }
  virtual void ForceCacheComputation(CAnimTrackBase* /*track*/) {}
  // True when the controller wrote entries of `values`.
  virtual bool ComputeConstrainedOverride(CAnimTrackBase* /*track*/, std::vector<CMRSKey>& /*values*/) {
    return false;
  }
  virtual bool MixesFromIdentityKey() const { return false; }
  virtual bool SkipsChildrenPivotCompensation() const { return false; }
  virtual bool EditableInBindRefPose() const { return false; }
  virtual bool EditableInOtherPoses() const { return false; }
  virtual bool TakesPartInRefPoseRecomputation() const { return false; }
  virtual bool CanResetChannelValues() const { return true; }
  virtual bool CanBeSwitchingSpace() const { return true; }
  virtual void ReceivePoseModificationFromImpactingOtherObject(CCharacterPose*) {}
  virtual int GetDefaultTangentType() const { return 0; }
  // The tangent type a key uses where `requested` is the automatic IK type: Spline (0) here.
  virtual int GetTangentType(CAnimTrackBase* /*track*/, unsigned /*key*/, unsigned /*requested*/) const {
    return 0;
  }
  virtual int GetDefaultAngleTangentType() const { return 3; }
  virtual bool TakesPartInMirrorSkin() const { return false; }
  // Whether this controller must watch `object`'s keys.
  virtual bool MustBeWatcher(const CObject3D* /*object*/) const { return false; }
  // "Flags" OR `set`, then AND NOT `clear`, each through its own accessor: a bit both set and
  // cleared ends clear.
  virtual void ModifyFlags(uint32_t set, uint32_t clear);
  // Only such objects belong in a character's "Controllers".
  virtual bool IsCharacterController() const { return false; }
  // False: the character gives the controller no joint entry and no pose slot (audio object).
  virtual bool NeedsPoseSlot() const { return true; }
  virtual bool IsRigController() const { return false; }
  virtual bool HasNoMRSTrack() const { return false; }
  virtual bool POAN_IsMatchable() const { return true; }
  virtual bool POAN_IsImported() const { return true; }
  // The object stored under this one in `matches`, or null.
  virtual CObject3D* TryMatchPOAN(const std::map<CObject3D*, CObject3D*>& matches);
  virtual bool CanBeSetAsBackground() const { return false; }
  virtual bool IsBackground() const { return false; }

 protected:
  // Caches the nearest character at or above the object, keeping that character's name index.
  void RefreshOwningCharacter();

 private:
  friend class CCharacter;
  friend class CControllerNameIndex;
  // Moves the object from its former owning character's name index to `character`'s.
  void SetOwningCharacter(CCharacter* character);

  uint32_t _flags = DefaultFlags;
  Mat4f _ltm{1.f};
  CReference<CController3D> _constraint;
  CReferenceArray<CObject3D> _watchers;

  int32_t _controllerIndex = -1;
  CCharacter* _owningCharacter = nullptr;
  Mat4f _renderGTM{1.f};
};

// A 3D node of a type the FBX import does not know.
class CDummy3DUnknownType : public CObject3D {
  POM_DATA_OBJECT(CDummy3DUnknownType)

 public:
  CDummy3DUnknownType();
  ~CDummy3DUnknownType() override;
};
