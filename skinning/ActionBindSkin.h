#pragma once
// "BindSkin": binds meshes to a character's joints with rigid weights (every taking-part vertex
// gets its nearest joint, through a voxelisation of the merged meshes or by direct distances to
// the bones), cleans the weights edge loop by edge loop, then lets the smooth refinement
// (CActionBindSkinEx) turn them into the final smooth weights. One undo step.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <set>
#include <vector>

class CCharacter;
class CCharacterPose;
class CJoint;
class CMesh;
template <class T>
class CReferenceArray;

class CActionBindSkin : public CUserAction {
  POM_USER_ACTION(CActionBindSkin)
 public:
  static constexpr float _sBuildingPercent = 3.f;
  static constexpr float _sSearchingNearestPercent = 87.f;

  // Parameter: the character (CCharacter*).
  void Execute(const CParamListBase& params, CParamList** results) override;
  // Rigging context, a current character without a stored pose current, one of its joints
  // selected and a mesh to bind.
  static bool CanSelfExec();
  static void SelfExec();
  // Whether the character is in the rigging state the bindings run in: no current pose, or its
  // reference pose current.
  static bool RiggingWithoutStoredPose(const CCharacter& character);

  // The binding's input from the selection of the character's scene: the selected joints of the
  // character (and their JointArray indices), the meshes to bind (selected ones, else those this
  // program bound to the character before) and one flag per vertex of them (non-zero: taking
  // part). Answers the number of taking-part vertices; 0 with nothing to bind.
  static uint32_t GetJointArrayAndJointIndexArrayAndMeshArrayAndVerticesArray(
      CCharacter* character, std::vector<CJoint*>& joints, std::vector<uint32_t>& jointIndices,
      std::vector<CMesh*>& meshes, std::vector<uint32_t>& flags);

  // The whole rigid binding of `meshes` to `character` (see the source). Locked meshes are left
  // out with their flags. Leaves the meshes bound (under the character, skinned, with a bind pose
  // and rigid weights), the character in start mode and without current pose. The auto-rigger
  // calls it directly.
  static void PublicExecute(uint32_t count, CCharacter* character, std::vector<CJoint*>& joints,
                            std::vector<uint32_t>& jointIndices, std::vector<CMesh*>& meshes,
                            std::vector<uint32_t>& flags, uint32_t progressStart, uint32_t progressEnd);

  // Rigid weights by geodesic voxel distance, written into the merged mesh's rigid weights.
  static void VoxelRigidSkinning(CCharacter* character, CMesh* merged, std::vector<CJoint*>& joints,
                                 const std::vector<uint32_t>& flags);
  // Rigid (or blended, with more than one joint) weights by distance to the bones.
  static void DistanceRigidSkinning(CCharacter* character, const std::vector<CJoint*>& joints,
                                    const std::vector<uint32_t>& jointIndices, CMesh* mesh,
                                    const std::vector<uint32_t>& flags, uint32_t nbMaxJoints,
                                    bool ignoreLeaves, float fallOff, bool useHierarchy, uint32_t count,
                                    uint32_t progressStart, uint32_t progressEnd);
  // Distance from a scene-space point to the bone of `joint`, the joints placed in `pose`.
  static float GetJointDist(const CCharacter& character, const CJoint& joint, const CCharacterPose* pose,
                            const Vec4f& position, bool ignoreLeaves, bool useParent);
  // For every joint of the character's JointArray (rows) and every joint of `joints` (columns),
  // the number of parent links between them.
  static void GetJointHierarchy(const CCharacter& character, const std::vector<CJoint*>& joints,
                                std::vector<std::vector<uint32_t>>& table);
  // Cleans the rigid weights of one mesh loop by loop: a loop on which more than 60 % of the
  // vertices follow its dominant joint is given that joint alone.
  static void RingPostProcess(CMesh* mesh, const CCharacter& character, const Mat4f& characterMatrix,
                              const CReferenceArray<CJoint>& jointArray, const CCharacterPose* pose,
                              const std::vector<uint32_t>& flags,
                              CArrayAccessor<CVertexWeightArray>& accessor);
  static bool AlmostAllVertexDependOfTheSameJointInTheRigidSkinArray(
      const std::set<uint32_t>& vertices, const std::vector<CVertexWeightArray>& weights, uint32_t joint);
};
