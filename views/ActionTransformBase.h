#pragma once

#include "app/actions/UserAction.h"
#include "objectmodel/ValueTypes.h"
#include "scene/Transform.h"

#include <map>
#include <set>
#include <vector>

class CAnimStack;
class CAnimTrackBase;
class CJoint;
class CMRSKey;
class CObject3D;
class CScene;
class SmartGTTComputeAnim;
class SmartGTTComputeRig;

// The base of every command that moves, rotates or scales objects. TransformFromTransMat is the one
// place where a matrix given by the user (gizmo, Spinner, camera navigation, joint alignment, import)
// becomes new local matrices of objects in the rig, or new key values of the current animation
// stack. The first call snapshots every object it will change; later calls on the same command
// object (each re-execution of a mouse drag, after the action manager undid the previous one)
// recompute from that snapshot. Every write goes through member accessors, so that the command is
// one undo step; objects that cannot be edited are skipped silently.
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
  std::vector<unsigned> m_keyIndices;
  int m_transformMode = 0;
};

// An object's new local matrix and global transform once `matrix` is applied in frame `frame` to its
// global transform `gtt` under `spaceGTT`; with `pivot`, the object and its parent are read from
// `changed` when they were changed earlier in the same command. False when the result is not finite.
bool ComputeNewTMs(const CObject3D* object, const Mat4f& matrix, const Transform& spaceGTT,
                   const Transform& gtt, const Mat4f& frame, const std::map<CObject3D*, Transform>& changed,
                   Mat4f& outLTM, Transform& outGTT, bool pivot);
// The local matrix and global transform that keep `child` where it was once `parent` moved from
// `parentOldGTT` to its entry in `changed` (unchanged when absent); `childKey` is its local key.
void CompensateChildLocalMatrixFromGTT(Mat4f& outLTM, Transform& outGTT, const CObject3D* child,
                                       CObject3D* parent, const CMRSKey& childKey,
                                       const std::map<CObject3D*, Transform>& changed,
                                       const Transform& parentOldGTT);
