#pragma once

#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Object3D.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CAnimation;
class CAudioObject;
class CCharacterPose;
class CControllerNameIndex;
class CDummy;
class CJoint;
class CMirrorMatch;
struct Transform;
class CObject3DHiddenInTree;

// The root of one rigged character. "Controllers" lists every object of the character that takes
// part in posing and animation; an object's position there is its controller index, by which stacks
// find its track and poses its matrix. "JointArray" lists the joints among them (skin weights index
// it). The character's fixed children are the "__Anims" and "__BindPoses" folders, the "__RigAnim"
// animation, the "__RefPose" and "__RefPoseOld" poses and the "__BlendshapeControllers" holder.
class CCharacter : public CObject3D {
  POM_DATA_OBJECT(CCharacter)

 public:
  static CMemberRefArrayStructAtom<CObject3D> __Controllers;
  static CMemberRefStructAtom<CReference<CAnimation>> __CurrentAnim;
  static CMemberRefArrayStructAtom<CJoint> __JointArray;
  static CMemberRefStructAtom<CReference<CCharacterPose>> __CurrentPose;
  static CMemberRefStructAtom<CReference<CCharacterPose>> __RefPose;
  static CMemberRefStructAtom<CReference<CCharacterPose>> __RefPoseOld;
  static CMemberRefStructAtom<CReference<CAudioObject>> __AudioObject;
  static CMemberStructAtom<bool> __StartMode;
  static CMemberStructAtom<uint32_t> __HiddenVerticesCounter;
  // Dirty flags (computed): a mesh invalidates them when its rigid or smooth weights change, and
  // their next read finds true; the binding commands write false.
  static CMemberStructAtom<bool> __RigidModified;
  static CMemberStructAtom<bool> __SmoothModified;

  // Names of the fixed children.
  static CAtom AnimDummyName();
  static CAtom RigAnimName();
  static CAtom BindPosesDummyName();
  static CAtom RefPoseName();
  static CAtom RefPoseOldName();

  CCharacter();
  ~CCharacter() override;

  // The nearest character at or above `object` (the object itself or an ancestor), or null.
  static CCharacter* FindCharacter(const CDataObject* object);

  const CReferenceArray<CObject3D>& GetControllers() const { return _controllers; }
  const CReferenceArray<CJoint>& GetJointArray() const { return _jointArray; }

  // ---- Controller registry ----
  // Registers `object` as a new controller (nothing unless it IsCharacterController): appended to
  // "Controllers" with the next index; unless it needs no pose slot, a joint is appended to
  // "JointArray". `model` (the source of a copy, may be null) is the object whose pose matrices the
  // new controller takes over.
  void AddController(CObject3D* object, const CDataObject* model);
  // Deletes the object's tracks, removes it from "Controllers" (index -1) and from "JointArray".
  // The others are renumbered by the change of "Controllers".
  void RemoveController(CObject3D* object);
  // Numbers every controller with its position in "Controllers".
  void UpdateControllerIndices();
  // Position of `joint` in "JointArray" into `index` (the array size when absent); whether found.
  bool GetJointIndex(const CJoint* joint, uint32_t& index) const;

  // ---- Animation and audio ----
  CAnimation* GetCurrentAnim() const;
  void SetCurrentAnim(CAnimation* animation);
  // The same for a data object that the caller knows only as such: an animation or null is made
  // current; an object of another class changes nothing and gives false.
  bool SetCurrentAnimObject(CDataObject* animation);
  CCharacterPose* GetCurrentPose() const;
  CCharacterPose* GetRefPose() const;
  CCharacterPose* GetRefPoseOld() const;
  CAudioObject* GetAudioObject() const;
  void NotifyActionDropToAudioScrub();

  // ---- Skinning state (every mesh below the character) ----
  bool HasASkinnedMesh() const;
  bool HasASkinnedMeshWithPomelia() const;
  bool HasASkinnedMeshWithoutPomelia() const;
  bool HasASkinnedMeshWithPomeliaWithASmoothSkinningProcessed() const;
  // False without meshes; else false as soon as a skinned mesh is not locked.
  bool HasAllSkinnedMeshesLocked() const;
  bool HasAUsefullBindPose() const;
  // False in the animation context; else "StartMode".
  bool IsStartMode() const;
  bool GetStartMode() const { return _startMode; }
  uint32_t GetHiddenVerticesCounter() const { return _hiddenVerticesCounter; }

  // ---- Fixed children (first direct child of the class and name; null when none) ----
  CDummy* GetAnimDummy() const;
  CDummy* GetBindPosesDummy() const;
  CCharacterPose* FindRefPose() const;
  CCharacterPose* FindRefPoseOld() const;
  CAnimation* GetRigPseudoAnim() const;
  CObject3DHiddenInTree* GetBlendshapeControllersDummy() const;
  // The first pose of "__BindPoses", or null.
  CCharacterPose* FindBindPose() const;

  // ---- Default data ----
  // Creates the fixed children that are missing: "__Anims", "__BindPoses" with one "Bind Pose"
  // for the skinned meshes without one (then the reference and old reference poses point at it),
  // or else "__RefPose" and "__RefPoseOld" filled from the controllers' "LTM".
  void BuildCharacterDefaultData();
  // Default-data step of the rig layer: an existing "__RigAnim" has its first layer cut to two
  // entries and the time of the character's document goes back to 0; otherwise "__RigAnim" is made
  // with one layer of two entries holding a track for every controller with a move/rotate/scale
  // track.
  void BuildRigAnimation();
  // Keeps one bind pose: "RefPose" when it is one of them, else the one whose meshes hold the most
  // vertices (the earliest on equal counts); the others are erased, every mesh points at the kept
  // one, and a warning names the character. Nothing with fewer than two bind poses.
  void KeepOnlyTheBindPoseMostUsed();

  // ---- Stored poses ----
  // Appends the poses of "__BindPoses" in child order, then "__RefPose", then "__RefPoseOld".
  void GatherPoses(std::vector<CCharacterPose*>& poses) const;
  // The object's character-space transform in `pose`: its slot at each level (its "LTM" where it
  // has none, and everywhere when `pose` is null), composed up to the character (the identity).
  Transform GetPoseCTT(const CCharacterPose* pose, const CObject3D* object) const;
  Mat4f GetPoseCTM(const CCharacterPose* pose, const CObject3D* object) const;
  // GetPoseCTM in the "RefPose" target.
  Mat4f GetRefPoseCTM(const CObject3D* object) const;
  // The character-space chain stops here.
  Transform GetNoPoseCTT() const override;
  // The character's own space ends every character-space chain: the identity.
  Transform GetAnimCTT(CAnimation* animation, int frame) override;
  Transform GetStackCTT(CAnimStack* stack, unsigned keyIndex) override;
  Transform GetStackCTTInterpol(CAnimStack* stack, int frame) override;
  Transform GetPartiallyMixedCTT(CAnimStack* stack, int frame) override;

  // ---- Joint closeness cache (this character's joints, by "JointArray" index) ----
  // Whether joint `index` has another joint of the character closer than `distance`, from the
  // cache, which is filled from the bind or reference pose on first use. False past the array.
  bool IsHighDensityJoint(uint32_t index, float distance);
  // Emptied by every change of one of the character's poses.
  void ClearHighDensityCache() { _isHighDensityArray.clear(); }

  // ---- Names and symmetry ----
  // The name to give `object` instead of `wanted`: unchanged when it clashes with no candidate
  // (siblings, and objects of the same class below the character, or below the scene for objects
  // that need scene-unique names); else base name, "_" and the next number (two digits at least).
  // Names are compared literally: no character of `wanted` has a special meaning.
  CAtom GenerateUniqueControllerName(const CObject3D* object, const CAtom& wanted) const;
  // The left/right counterpart of `object` among "Controllers" (same class or derived, exact
  // mirrored name); the object itself when its name and its ancestors' names carry no side; null
  // when there is none.
  CObject3D* FindSymmetrical(const CObject3D* object, const CMirrorMatch& match) const;
  // The same search among `candidates`, of any class.
  CObject3D* FindSymmetrical(const CObject3D* object, const CMirrorMatch& match,
                             const std::vector<CObject3D*>& candidates) const;
  // Whether an ancestor of `object` below its character carries a side in its name.
  static bool GetTaggedParent(const CObject3D* object, const CMirrorMatch& match);

  // ---- Transform cache ----
  // The slot of the character's cache of mixed transforms (a CAnimCacheManager, made on first use
  // by CAnimCacheManager::Get); the character deletes it with itself.
  std::unique_ptr<CRefOwner>& AnimCacheSlot() { return _animCache; }
  CRefOwner* GetAnimCache() const { return _animCache.get(); }

  // ---- Overrides ----
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  CObjectIcon* GetIcon() const override;
  // Animation exchange files keep every character, of whatever class, as a CCharacterPOAN.
  CDataObjectRegBase* GetPOANSaveClassReg() const override;
  void OnAfterConstruction() override;
  void OnCreation() override;
  // Refuses (std::runtime_error naming the pose) a document whose poses hold fewer matrices than
  // the character has controllers: their slots would be missing.
  void OnChildrenLoaded() override;
  void OnFileLoaded() override;
  // Undo and redo renumber the controllers in the first pass, before any other object of the step
  // hears of its changes.
  void OnUndoMemberChangeFirst(const CAtom& name, CChunk* oldValue) override;
  void OnUndoMemberChange(const CAtom& name, CChunk* oldValue) override;
  CCharacter* FindCharacterVirtual() override { return this; }
  const CCharacter* FindCharacterConstVirtual() const override { return this; }
  bool CanBeSetAsBackground() const override { return true; }
  bool IsBackground() const override { return (GetFlags() & FlagBackground) != 0; }
  // A character is a scene object the user selects (new and loaded documents select theirs).
  bool CanSelect() const override { return true; }

 private:
  friend class CObject3D;
  CControllerNameIndex& NameIndex() const;
  // Tracks of the controllers (CharacterTracks.cpp). The object's track in the rig layer.
  void CreateRigTrack(CObject3D* object);
  // Erases the object's tracks in every layer of the character.
  void RemoveControllerTracks(const CObject3D* object);
  // Every layer below the character drops its track list, rebuilt by controller index on use.
  void CleanTrackLists();

  // The controller lists hear no hierarchy notices: every move in a skeleton would tell them once
  // for each ancestor of the moved object, and the character keeps them through its own hooks.
  CReferenceArray<CObject3D> _controllers{nullptr, CReferenceBase::ValueNotices::Heard, CReferenceBase::HierarchyNotices::Ignored};
  CReference<CAnimation> _currentAnim;
  CReferenceArray<CJoint> _jointArray{nullptr, CReferenceBase::ValueNotices::Heard, CReferenceBase::HierarchyNotices::Ignored};
  CReference<CCharacterPose> _currentPose;
  CReference<CCharacterPose> _refPose;
  CReference<CCharacterPose> _refPoseOld;
  CReference<CAudioObject> _audioObject;
  std::unique_ptr<CRefOwner> _animCache;
  bool _startMode = false;
  uint32_t _hiddenVerticesCounter = 0;
  bool _rigidModified = false;
  bool _smoothModified = false;

  // The joints' closeness bits, by "JointArray" index; empty until first read.
  std::vector<bool> _isHighDensityArray;
  float _highDensityDistance = 0.f;

  // The controllers as last numbered: those that leave the array lose their index.
  CReferenceArray<CObject3D> _numbered{nullptr, CReferenceBase::ValueNotices::Heard, CReferenceBase::HierarchyNotices::Ignored};
  // The names of the objects whose owning character this is, by base name; kept by the objects.
  mutable std::unique_ptr<CControllerNameIndex> _nameIndex;
};
