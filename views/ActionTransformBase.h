#pragma once

#include "app/actions/UserAction.h"
#include "objectmodel/ValueTypes.h"
#include "scene/Transform.h"
#include "scene/TransformComposition.h"

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class CAnimStack;
class CAnimTrackBase;
class CJoint;
class CMRSKey;
class CObject3D;
class CScene;
class SmartGTTComputeAnim;
class SmartGTTComputeRig;
class TransformMatrixAccessBase;

// The base of every command that moves, rotates or scales objects. TransformFromTransMat is the one
// place where a matrix given by the user (gizmo, Spinner, camera navigation, joint alignment, import)
// becomes new local matrices of objects in the rig, or new key values of the current animation
// stack. The first call snapshots every object it will change; later calls on the same command
// object (each re-execution of a mouse drag, after the action manager undid the previous one)
// recompute from that snapshot, and from what the first execution prepared for the others: the
// inverses, child places and editable matrices of NodeInfo and the slots of ChangedGTTs. Every write
// goes through member accessors, so that the command is one undo step; objects that cannot be edited
// are skipped silently.
class CActionTransformBase : public CUserAction {
 public:
  // Transform kinds (equal to the Spinner's modes); any other value (-1, a free matrix) gets none of
  // the kind-specific steps.
  enum : int {
    KindMove = 0,
    KindRotate = 1,
    KindScale = 2,
    KindRotateKeepChildren = 3,
    KindCompensatedScale = 4
  };
  // Orientation codes: the frame `matrix` is expressed in.
  enum : unsigned { OrientationLocal = 0, OrientationWorld = 1, OrientationScreen = 2 };
  // Flag bits. The sticky bits count only while AreStickyAimModesAvailable() is true.
  enum : unsigned char {
    FlagPivotEdition = 0x1,
    FlagStickyAim = 0x2,
    FlagStickySecondAxis = 0x4,
    FlagKeepSecondAxisDirection = 0x8,
  };
  // The rotation channels, always written in the animation path.
  static constexpr unsigned RotateXYZ = 0x38;
  // The nine move, rotate and scale channels.
  static constexpr unsigned AllMRSChannels = 0x1FF;

  // A global matrix and the object's own scale: what an execution records of the objects it
  // changed (the rotation of such a transform is never asked).
  struct ChangedGTT {
    Mat4f matrix{1.f};
    Vec3f scale{1.f, 1.f, 1.f};
  };

  // What the command snapshots of one object.
  struct NodeInfo {
    // Per edited key (one element in the rig path): the space's and the object's global transforms
    // and the orthonormal transform frame.
    std::vector<Transform> m_spaceGtts;
    std::vector<Transform> m_gtts;
    std::vector<Mat4f> m_frames;
    // Rig path: the object's and its 3D parent's global transforms in the reference pose and the
    // old reference pose (identity otherwise).
    Transform m_refPoseGtt;
    Transform m_refPoseOldGtt;
    Transform m_parentRefPoseGtt;
    Transform m_parentRefPoseOldGtt;
    // Animation path: the object's track in the edited stack; null in the rig path.
    CAnimTrackBase* m_track = nullptr;
    // Rig path, taken with the snapshot since every execution asks them again: per pose (current,
    // reference, old reference) the transform frame, its inverse and the inverses of the 3D
    // parent's global transform; and the current frame in the object's own axes.
    struct PoseFrame {
      Mat4f frame{1.f};
      Mat4f frameInverse{1.f};
      TransformComposition::ParentInverse space;
    };
    PoseFrame m_poseFrames[3];
    Mat4f m_localFrame{1.f};
    // The slots of the object and of its 3D parent in the command's changed transforms (-1: none).
    int m_slot = -1;
    int m_parentSlot = -1;
    // Pivot edition, per 3D child in order: its global transform under the object's snapshot
    // transform in each pose (bit p of `known`), the same at every execution in which nothing
    // wrote the child before the object; its editable matrices in the three poses, made at the
    // first execution and kept (the same poses at every execution), `usable` when the child can be
    // compensated in every pose edited.
    struct ChildPlace {
      const CObject3D* child = nullptr;
      unsigned char known = 0;
      ChangedGTT gtts[3];
      bool accessesMade = false;
      bool usable = false;
      std::shared_ptr<TransformMatrixAccessBase> accesses[3];
    };
    std::vector<ChildPlace> m_childPlaces;
    // Rig path, made at the first execution and kept for the others: the object's editable
    // matrices in the current, reference and old reference poses (null where it has none), its
    // transform mode and whether its character has a reference pose.
    bool m_accessesMade = false;
    std::shared_ptr<TransformMatrixAccessBase> m_accesses[3];
    int m_mode = 0;
    bool m_hasRef = false;
    // Animation path, per edited key, taken with the snapshot: the frame's inverse, the inverses of
    // the space's global transform and the rotation of the key the snapshot gives the object.
    std::vector<Mat4f> m_frameInverses;
    std::vector<TransformComposition::ParentInverse> m_spaceInverses;
    std::vector<Quatf> m_oldRotations;
  };

  // The transforms one execution gave the objects it changed, per pose (0 current, 1 reference,
  // 2 old reference). Each object that may change has a slot, kept between the executions of a
  // drag: an execution looks its objects up without searching and records them without allocating.
  class ChangedGTTs {
   public:
    // Forgets the transforms, keeps the slots.
    void Clear();
    // The object's slot, made when it has none.
    int SlotOf(const CObject3D* object);
    // The object's slot, or -1.
    int FindSlot(const CObject3D* object) const;
    // The transform recorded in `slot` for `pose`; null for slot -1 or none recorded.
    const ChangedGTT* Get(int slot, int pose) const;
    // Records `value` in `slot` for `pose`; an earlier value stays unless `replace`.
    void Set(int slot, int pose, const ChangedGTT& value, bool replace);

   private:
    std::unordered_map<const CObject3D*, int> m_slots;
    std::vector<unsigned char> m_recorded;  // per slot, one bit per pose
    std::vector<ChangedGTT> m_values;       // three per slot
  };

  // Applies `matrix` (expressed in each object's transform frame `orientation`) with the given
  // `kind` and `flags`:
  // - `channelMask`: the key channels written in the animation path (the rotation channels always
  //   are);
  // - `object`: this object only; null for the scene's selection (less `excluded`);
  // - `keyIndices`: the "TimeArray" positions of the keys to edit; null for the stack's key
  //   selection (without a selection object, key 0);
  // - `stack`: the stack to edit; null for the current stack;
  // - `showNonUniformScaleMessage`: post the pending warning lines at once after a pivot rotation;
  // - `orthonormalize`: drop scale and shear from the new local and global matrices (rig path);
  // - `checkTransformable`: skip objects the Spinner could not transform.
  // The rig path is taken when the object (or the last selected object) edits a matrix (transform
  // modes 1 to 4), the animation path otherwise. The animation path without any stack changes
  // nothing.
  void TransformFromTransMat(CScene* scene, int kind, unsigned orientation, unsigned char flags,
                             const Mat4f& matrix, unsigned channelMask, CObject3D* object = nullptr,
                             const std::vector<unsigned>* keyIndices = nullptr,
                             bool showNonUniformScaleMessage = false, CAnimStack* stack = nullptr,
                             bool orthonormalize = false, const std::set<CObject3D*>* excluded = nullptr,
                             bool checkTransformable = false);

  // Fills the maps on the first call (nothing once m_nodeInfos holds an object).
  void InitNodeInfoMap(CScene* scene, CObject3D* object, const std::vector<unsigned>* keyIndices,
                       unsigned orientation, CAnimStack* stack, const std::set<CObject3D*>* excluded);
  static void AddNodeInfoRig(CObject3D* object, std::map<CObject3D*, NodeInfo>& nodes,
                             SmartGTTComputeRig& rig);
  static void AddNodeInfoAnim(CObject3D* object, std::map<CObject3D*, NodeInfo>& nodes,
                              SmartGTTComputeAnim& anim, const std::vector<CAnimTrackBase*>& tracks);

  // The rotation that keeps a child's global orientation when `object`'s local rotation goes from
  // its key under (spaceGTT, gtt) to the one giving F × M × inverse(F) × gtt; also that new key and
  // global transform.
  static void ComputeTransform(const CObject3D* object, const Mat4f& matrix, const Transform& spaceGTT,
                               const Transform& gtt, const Mat4f& frame, Mat4f& outCompensation,
                               CMRSKey& outKey, Transform& outGTT);

  // After a joint's pivot turned by R (in its local space): every key of its move-rotate-scale
  // tracks in the character's animations has its rotation turned by R, its child joints' keys their
  // translations; the controllers constrained below are told.
  static void RecomputeAnimationAfterPivotReorientation(CJoint* joint, const Mat4f& r, bool isPivotJoint);
  // Whether a key of the joint's tracks in the character's animations has a non-uniform scale.
  static bool HasAnimationNonUniformScale(CJoint* joint);
  // Posts one warning line (text 1502) per pending joint, in address order, and empties the set.
  static void DisplayMessageAboutAnimationNoRecomputedBecauseTheyHaveJointWithNonUniformScale();

  // The current character (dialog manager) is in its bind or build pose and every selected object of
  // the current scene is a joint (a non-empty selection).
  static bool AreStickyAimModesAvailable();
  // The current character is in its bind or build pose and the selection holds an object that is not
  // a reverse-foot locator.
  static bool IsPivotModeAvailable();
  static bool IsInBindOrBuildPose();

  // The joints whose animation was left unchanged after a pivot rotation, until the warning shows.
  static std::set<CJoint*> _jointArrayWithNonUniformScaleInAnimation;

  // Sticky aim (the moved joint's parent turns to keep aiming at it) and sticky second axis; no-ops
  // until the sticky modes are built.
  void ComputeStickyAim(CObject3D* object, const NodeInfo& info);
  void ComputeStickySecondAxis(CObject3D* object, const NodeInfo& info, bool keepDirection);

 protected:
  std::map<CObject3D*, NodeInfo> m_nodeInfos;
  std::map<CObject3D*, NodeInfo> m_childNodeInfos;
  ChangedGTTs m_changed;
  std::vector<unsigned> m_keyIndices;
  int m_transformMode = 0;
};

// An object's new local matrix and global transform once `matrix` is applied in the frame `frame`
// (whose inverse is `frameInverse`) to its global matrix `global` under the parent whose inverses
// are `space`. False when the result is not finite.
bool ComputeNewTMs(const CObject3D* object, const Mat4f& matrix, const Mat4f& global, const Mat4f& frame,
                   const Mat4f& frameInverse, const TransformComposition::ParentInverse& space, Mat4f& outLTM,
                   CActionTransformBase::ChangedGTT& outGTT);
// The global transform of `child` (local key `childKey`) under a parent at `parentGTT`.
CActionTransformBase::ChangedGTT ChildGTTUnder(const CObject3D* child, const CMRSKey& childKey,
                                               const Transform& parentGTT);
// The local matrix that gives `child` the global matrix `global` under a parent at `parent`: with
// the parent's new transform, the child stays where it was.
Mat4f ChildLTMUnder(const CObject3D* child, const Mat4f& global,
                    const CActionTransformBase::ChangedGTT& parent);
