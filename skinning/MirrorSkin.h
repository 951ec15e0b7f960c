#pragma once
// Mirror skin: for the selected side-named joints and IK chains of a character, finds or creates
// their symmetrical joints (named by the mirror rules), and gives the selected vertices of the other
// side the mirrored smooth and rigid weights of their mirror vertices; vertices on the symmetry
// plane are made symmetric in place.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <map>
#include <vector>

class CCharacter;
class CJoint;
class CMesh;
class CMirrorMatch;
class CObject3D;
class CSelection;
struct CVertexWeightArray;

class UnifiedMeshContainer;

// A position in the vertex index space of a UnifiedMeshContainer: the mesh, the vertex in it and
// the global index. Ordered and compared by the global index alone.
class UnifiedMeshIndex {
 public:
  UnifiedMeshIndex() = default;
  explicit UnifiedMeshIndex(const UnifiedMeshContainer* container);
  UnifiedMeshIndex(const UnifiedMeshIndex&) = default;
  UnifiedMeshIndex& operator=(const UnifiedMeshIndex&) = default;

  UnifiedMeshIndex& operator++();
  void Reset();
  // Moves past meshes without vertices and looks the current mesh's vertex selection up.
  void UpdateMeshVars();
  uint32_t GetIndex() const { return _global; }
  uint32_t GetMeshIndex() const { return _mesh; }
  uint32_t GetVertexIndex() const { return _vertex; }
  CMesh* GetCurrentMesh() const;
  const CSelection* GetSelection() const { return _selection; }

  bool operator<(const UnifiedMeshIndex& other) const { return _global < other._global; }
  bool operator==(const UnifiedMeshIndex& other) const { return _global == other._global; }
  bool operator!=(const UnifiedMeshIndex& other) const { return _global != other._global; }

 private:
  friend class UnifiedMeshContainer;
  const UnifiedMeshContainer* _container = nullptr;
  uint32_t _mesh = 0;
  uint32_t _vertex = 0;
  uint32_t _global = 0;
  const CSelection* _selection = nullptr;
};

// One vertex index space over several meshes (global index = vertices of the earlier meshes + index
// in the mesh), with every position in the character's space.
class UnifiedMeshContainer {
 public:
  explicit UnifiedMeshContainer(const std::vector<CMesh*>& meshes);

  uint32_t GetVerticesCount() const { return static_cast<uint32_t>(_positions.size()); }
  const Vec4f& GetVertexPos(uint32_t index) const { return _positions[index]; }
  // The position with x replaced by -x when x > 1e-5: a vertex and its mirror image share it.
  Vec4f GetVertexGroupPos(uint32_t index) const;
  const CVertexWeightArray& GetSkinWeight(uint32_t index, bool rigid) const;
  // Selected in its mesh's vertex selection; without any vertex selection on the meshes, every
  // vertex is.
  bool IsSelected(uint32_t index) const;
  bool HasVertexSelection() const { return _hasVertexSelection; }
  // Replaces, mesh by mesh through one accessor each, the weight lists of the entries; an empty
  // list leaves its vertex unchanged.
  void UpdateWeights(const std::map<uint32_t, CVertexWeightArray>& weights, bool rigid) const;

  UnifiedMeshIndex begin() const;
  UnifiedMeshIndex end() const;

  const std::vector<CMesh*>& GetMeshes() const { return _meshes; }
  uint32_t GetMeshOf(uint32_t index) const;
  uint32_t GetFirstIndex(uint32_t mesh) const { return _offsets[mesh]; }
  const CSelection* GetSelectionOf(uint32_t mesh) const { return _selections[mesh]; }

 private:
  const std::vector<CMesh*>& _meshes;
  std::vector<Vec4f> _positions;
  std::vector<uint32_t> _offsets;  // first global index of each mesh, then the total
  std::vector<const CSelection*> _selections;
  bool _hasVertexSelection = false;
};

// Parameter: the character (CCharacter*). Without parameters: the current character.
class CActionMirrorSkin : public CUserAction {
  POM_USER_ACTION(CActionMirrorSkin)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  // Mirrors the joints of `objects` (joints and IK chains) and, unless `jointsOnly`, the weights of
  // `meshes`; the joints it creates are appended to `created`. Also the entry of the auto-rigger and
  // of the face controller mirroring, inside their own commands.
  static void PublicExecute(CCharacter* character, std::vector<CObject3D*> objects,
                            std::vector<CMesh*> meshes, bool jointsOnly, std::vector<CJoint*>& created);
  // The symmetrical joint of `joint`, created (with its missing symmetrical parents) when there is
  // none; null when its name or its parent chain cannot be mirrored.
  static CJoint* CreateGetSymmetrical(CCharacter* character, CJoint* joint, const CMirrorMatch& match,
                                      std::vector<CJoint*>& created);
  // `out` becomes the blend of the sources' weights (each times its factor, 1 without factors)
  // moved to the symmetrical bones; untouched unless the moved weights sum to 1 within 1e-5.
  static void SymmetrizeWeights(const CVertexWeightArray* const* sources, CVertexWeightArray& out,
                                uint32_t count, const float* factors);
  // The weights of a vertex on the symmetry plane made symmetric: each side bone and its
  // symmetrical get the same weight; central bones share what is left.
  static void SymmetrizeCentralWeights(const CVertexWeightArray* const* weights, CVertexWeightArray& out);

  // Joint index of the character to the index of its symmetrical joint; central joints map to
  // themselves. Rebuilt by every run.
  static std::map<uint32_t, uint32_t> _sSymmBoneIndexMap;

 private:
  static void MirrorWeights(const std::vector<CMesh*>& meshes, float sideSum, bool acrossMeshes);
};

// False when a side-named joint lies below a central joint that is itself below a side-named joint
// in the subtree of `joint`.
bool CheckSkeletonRec(const CJoint* joint, bool below, bool centralBelow, const CMirrorMatch& match);
