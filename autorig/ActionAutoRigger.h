#pragma once
// "CActionAutoRigger": the first step of the auto-rigger. From the hot points of the open
// auto-rigger (pelvis, neck, ankle, shoulder, wrist, then optional finger tips) and a voxelisation
// of its meshes it builds, inside the auto-rigger's character, half a biped skeleton: root, hips,
// spine, neck, head and, on the side of the lateral hot points, shoulder, arm, hand with optional
// fingers, leg, foot and toe; it names and orients every joint, puts the fingers next to the hand
// in the controller order and binds the meshes (rigid, then smooth). One undo step.
//
// The character is expected upright along +y, its left-right axis along x, its centre plane at
// x = 0, and placed at the origin without rotation.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/ValueTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

class CCharacter;
class CDataObject;
class CHotPoint;
class CJoint;
class CMesh;
class CObject3D;
template <class T>
class CReferenceArray;

class CActionAutoRigger : public CUserAction {
  POM_USER_ACTION(CActionAutoRigger)
 public:
  // The side the skeleton is generated on: its names end with "_R" or "_L".
  enum SkeletonSide { SideRight = 0, SideLeft = 1 };
  // The naming types, as the dialog's list offers them.
  enum SkeletonType { UE4Skeleton = 0, UnitySkeleton = 1, CustomSkeleton = 2 };
  // The roles of the table's entries; also the first 13 entries of the generated joint list.
  enum ENameIndex {
    RootIndex = 0,
    HipsIndex = 1,
    LastSpineIndex = 2,
    NeckIndex = 3,
    HeadIndex = 4,
    ShoulderIndex = 5,
    UpperArmIndex = 6,
    LowerArmIndex = 7,
    HandIndex = 8,
    UpperLegIndex = 9,
    LowerLegIndex = 10,
    FootIndex = 11,
    ToeIndex = 12,
    ThumbIndex = 13,
    ExtraFingerIndex = 18,
    SpineIndex = 19,
    BeforeLastSpineIndex = 20,
    FirstPhalanxIndex = 21,
    MiddlePhalanxIndex = 22,
    LastPhalanxIndex = 23,
    TipIndex = 24,
    NameTableSize = 25
  };
  // The voxel budgets of the body and of the hand region.
  static constexpr int32_t BodyVoxelBudget = 60000000;
  static constexpr int32_t HandVoxelBudget = 1800000;
  // The body budget the runs use (BodyVoxelBudget unless set); tests lower it to keep the grid
  // small.
  static void SetBodyVoxelBudget(int32_t budget);
  static int32_t GetBodyVoxelBudget();
  // Centre-line positions nearer the plane x = 0 than this are put on it.
  static constexpr float SnapDistance = 10.f;

  // Parameters: the naming type (int), the number of spine joints (int), build the fingers
  // (bool), the joints per finger (int), erase the hot points afterwards (bool). When the run is
  // refused (lateral hot points on both sides, or no character, mesh or first five hot points),
  // a warning is posted, nothing changes and `results` receives a list holding true.
  void Execute(const CParamListBase& params, CParamList** results) override;

  // ---- Joint naming (JointNaming.cpp) ----
  // Resizes `names` to exactly 25 entries and fills them for `type` and `side`: the UE4 or Unity
  // names, or the custom names of the auto-rigger preferences (an empty custom name reads as its
  // default, with a warning). Entries 5 to 12 end with the side suffix. Another type leaves the
  // entries as they were. Entries 2 and 13 to 24 may hold "%1", filled with a number when used.
  static void GenerateJointsNames(std::vector<QString>& names, int type, SkeletonSide side);
  // The name of phalanx `phalanx` (0 next to the hand; `count` for the tip joint) of finger
  // `finger` (0 the thumb) in a finger of `count` phalanges, from a table filled by
  // GenerateJointsNames.
  static QString GetFingerJointName(const std::vector<QString>& names, int finger, int phalanx, int count,
                                    SkeletonSide side);

  // ---- Shared operations (ActionAutoRigger.cpp) ----
  // A joint named `name` under `parent` with the identity rotation and the local translation.
  static CJoint* ManualJointFit(const QString& name, CDataObject* parent, const Vec3f& translation);
  // A joint's world position: its bind pose (or reference pose) matrix once it is a controller of
  // a character, else the product of its ancestors' local matrices.
  static Vec3f JointPosition(const CObject3D* joint);
  // A hot point's world position (the translation of its global transform).
  static Vec3f HotPointPosition(const CObject3D* hotPoint);
  // From the joint's world position to the hot point (not normalised).
  static Vec3f GetJointToHotPointDirection(const CObject3D* joint, const CObject3D* hotPoint);
  // Whether the ankle, shoulder and wrist hot points (positions 2, 3, 4) lie on one side of
  // x = 0; `side` is taken from the ankle. Needs five hot points.
  static bool AreHotPointsOnTheSameSide(const CReferenceArray<CHotPoint>& hotPoints, SkeletonSide& side);
  // Whether every hot point lies in a non-useless voxel of the current grid.
  static bool AreHotPointsInUsefulVoxel(const CReferenceArray<CHotPoint>& hotPoints);

  // ---- Spine, neck and head (AutoRigSpine.cpp) ----
  static Vec3f GetYZPlaneSnapPosition(const CObject3D* object);
  static Vec3f GetYZPlaneSnapPosition(const Vec3f& position);
  // `count` spine joints (at least one) between the hips and the neck hot point; the topmost.
  CJoint* CreateSpines(CObject3D* hips, CObject3D* neckHotPoint, int count);
  // The head half way between the neck and the top of the skull.
  CJoint* CreateHead(CJoint* neck);
  // The mean of the voxels between `b` (ratio 0) and `a` (ratio 1) whose ratio lies within one
  // voxel edge of `t`; the point at `t` on the segment when no voxel does.
  static Vec3f GetJointPositionBetweenPositions(const Vec3f& a, const Vec3f& b, float t);
  static Vec3f GetJointPositionBetweenPositions(const CObject3D* a, const CObject3D* b, float t);

  // ---- Arm and leg (AutoRigLimbs.cpp) ----
  CJoint* CreateShoulder(CObject3D* topmostSpine, const CObject3D* shoulderHotPoint);
  CJoint* CreateElbow(const CObject3D* wristHotPoint, CObject3D* upperArm);
  CJoint* CreateUpperLeg(const CObject3D* ankleHotPoint, const CObject3D* shoulderHotPoint, CObject3D* hips,
                         SkeletonSide side);
  CJoint* CreateKnee(const CObject3D* ankleHotPoint, CObject3D* upperLeg);
  CJoint* CreateToe(CJoint* foot, CJoint* upperLeg);
  // The nearest of the 26 grid directions (normalised); zero for a zero vector.
  static Vec3f SnapToCardinalAxis(const Vec3f& v);

  // ---- Hand and fingers (AutoRigHand.cpp) ----
  // Voxelises again, finer, the part of the combined mesh around the hand: the surface voxels that
  // a search from the hand reaches without stepping back along the arm select the vertices within
  // one voxel edge of them, and the polygons using those. Keeps the body grid when nothing is
  // selected.
  static void VoxelizeHand(const CMesh& combinedMesh, const CJoint* hand, const Vec3f& armDirection,
                           unsigned nx, unsigned ny, unsigned nz);
  // The selection of VoxelizeHand for the given surface voxels: for each voxel in order, every
  // entry of the mesh's "VertexIArray" (ascending) whose vertex lies within one voxel edge of the
  // voxel's centre, with that vertex's position. Found through a spatial grid of the vertices.
  static void SelectVerticesNearVoxels(const CMesh& mesh, const std::vector<Vec3f>& centres, float edge,
                                       std::vector<Vec4f>& vertices, std::vector<uint32_t>& entries);
  // The same selection by testing every entry against every voxel.
  static void SelectVerticesNearVoxelsBruteForce(const CMesh& mesh, const std::vector<Vec3f>& centres,
                                                 float edge, std::vector<Vec4f>& vertices,
                                                 std::vector<uint32_t>& entries);
  // Appends the fingers' first joints to `joints`: one finger per tip hot point, or the tips found
  // in the hand volume when there is none (the thumb first).
  void CreateHand(std::vector<CJoint*>& joints, int phalanxCount, int, SkeletonSide side,
                  const std::vector<CHotPoint*>& tipHotPoints);
  // Reduces local maxima of the hand to one tip per finger: `thumb` the kept tip nearest to
  // `centre`, `points` the others from the farthest (at most maxFingers - 1). False when no tip is
  // kept (the points are then emptied and the thumb left as it was).
  static bool GetBestFingerCandidates(std::vector<Vec3f>& points, const Vec3f& centre, Vec3f& thumb,
                                      int maxFingers);
  // The point farthest from `centre` (the first one when all lie on it), removed when asked.
  static Vec3f GetFurthestPoint(std::vector<Vec3f>& points, const Vec3f& centre, bool remove);
  static Vec3f ExtractThumb(std::vector<Vec3f>& points, const Vec3f& centre);
  CJoint* CreateFinger(const Vec3f& tip, CJoint* hand, int phalanxCount, int finger, SkeletonSide side);
  static void GetFingerPhalanxes(std::vector<Vec3f>& positions, const Vec3f& tip, const Vec3f& hand,
                                 int phalanxCount, bool thumb);
  static bool GetKnuckle(const Vec3f& tip, const Vec3f& hand, Vec3f& knuckle);

  // ---- Orientation and order (AutoRigOrientation.cpp) ----
  // The wanted X axis per entry of the generated joint list (19 entries).
  static void GetJointsDesiredXOrientations(std::vector<Vec4f>& out, int type, SkeletonSide side);
  // The roll of the thumb's joints about their Z: -90 degrees on the right side, 90 on the left.
  static Mat4f ThumbRoll(SkeletonSide side);
  // Turns the joint so that its Z aims along the bone (or `aim`, or its parent's Z) and its X lies
  // as near `desiredX` as that allows, then by `roll`; its children keep their places.
  static void OrientAutoriggerJoint(CCharacter* character, CJoint* joint, const Vec4f& desiredX,
                                    const Mat4f& roll, bool alongParent, const Vec4f* aim);
  static void OrientAutoriggerJoints(CCharacter* character, std::vector<CJoint*> joints, int type,
                                     SkeletonSide side);
  // Moves the controllers made after the toe (the fingers) before the upper leg.
  static void ReorderJoints(CCharacter* character, std::vector<CJoint*> joints);

  // The joint name table of the last run.
  std::vector<QString> JointNames;

 private:
  // The finger tip joints this run made, erased after the orientation.
  std::vector<CJoint*> _tipJoints;
};
