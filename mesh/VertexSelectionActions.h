#pragma once
// The commands that select the vertices of meshes (the views' vertex picks, growing, shrinking,
// filling and inverting every vertex selection of a scene), clear element selections, and lock or
// unlock the skin weights of meshes. Each is an ordinary undoable command; a mesh's vertex
// selection is its CSelection child bound to "VertexArray". Selections marked for a skin copy
// ("ForCopySkin") are only ever grown.

#include "app/actions/ParamListText.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class CMesh;
class CScene;

// The vertices a vertex pick names, as ascending, disjoint, inclusive index ranges. In the action
// log: "{0-3, 7, 9-12}". Only indices travel, never a length or an address: a replayed line that
// names a vertex past the mesh's vertices is refused by the command before anything is allocated
// for it.
class CVertexFlags {
 public:
  using Range = std::pair<uint32_t, uint32_t>;

  CVertexFlags() = default;
  // The set bits of `bits`, one per vertex.
  explicit CVertexFlags(const std::vector<bool>& bits);

  const std::vector<Range>& GetRanges() const { return _ranges; }
  bool IsEmpty() const { return _ranges.empty(); }
  // One past the highest vertex named; 0 when none.
  uint64_t GetEnd() const { return _ranges.empty() ? 0 : uint64_t(_ranges.back().second) + 1; }
  // One bit per vertex of a mesh of `count` vertices. False, `bits` untouched, when a vertex named
  // lies at or past `count`.
  bool ToBits(size_t count, std::vector<bool>& bits) const;

  QString ToString() const;
  // Reads the log form. False, leaving the flags empty, for any other text: ranges out of order,
  // overlapping or reversed, numbers that are not plain unsigned 32-bit decimals.
  bool FromString(const QString& token);

 private:
  std::vector<Range> _ranges;
};

template <>
struct CParamText<CVertexFlags> {
  static QString ToString(const CVertexFlags& value) { return value.ToString(); }
  static bool FromString(const QString& token, CVertexFlags& value, CParamValueStore*) {
    return value.FromString(token);
  }
};

// Selects or deselects vertices of one mesh. Parameters: the mesh (CObject3D*), the vertices
// (CVertexFlags), the pointer-event flags (unsigned int; 0x8000 deselects, other bits are
// ignored). A skinned mesh drops its hidden vertices from the pick and refuses everything while its
// weights are locked; a skin-copy selection is never changed. Selecting gives each picked vertex,
// in index order, a new order number, also when it was selected already.
class CActionSelectVertices : public CUserAction {
  POM_USER_ACTION(CActionSelectVertices)
 public:
  enum : unsigned { FlagDeselect = 0x8000 };
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The change itself; false when it changed nothing.
  static bool Apply(CMesh* mesh, std::vector<bool> bits, unsigned flags);
};

// Grows every vertex selection of the scene by one ring of edges (skin-copy selections too).
// Parameter: the scene. Without parameters: the current scene.
class CActionExpandVerticesSelection : public CUserAction {
  POM_USER_ACTION(CActionExpandVerticesSelection)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static void Apply(CScene* scene);
};

// Deselects the selected vertices that have an unselected neighbour.
class CActionContractVerticesSelection : public CUserAction {
  POM_USER_ACTION(CActionContractVerticesSelection)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static void Apply(CScene* scene);
};

// Fills each vertex selection over the pieces of its mesh that it touches.
class CActionFloodVerticesSelection : public CUserAction {
  POM_USER_ACTION(CActionFloodVerticesSelection)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static void Apply(CScene* scene);
};

// Selects the unselected shown vertices and deselects the selected ones.
class CActionInvertVerticesSelection : public CUserAction {
  POM_USER_ACTION(CActionInvertVerticesSelection)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  static void Apply(CScene* scene);
};

// Erases every element selection of the scene. Parameter: the scene.
class CActionDeselectAllGeometry : public CUserAction {
  POM_USER_ACTION(CActionDeselectAllGeometry)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Erases every element selection not made for a skin copy. Parameter: the scene.
class CActionDeselectAll_NotForCopySkin_Geometry : public CUserAction {
  POM_USER_ACTION(CActionDeselectAll_NotForCopySkin_Geometry)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Erases the skin-copy element selections when no other element selection exists. Parameter: the
// scene.
class CActionDeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection : public CUserAction {
  POM_USER_ACTION(CActionDeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Locks or unlocks the skin weights of meshes. Parameters: the scene, the mode (unsigned int):
// 0 locks the meshes selected as objects, 1 unlocks them, 2 unlocks every mesh of the current
// character, 3 locks every mesh of the current character but the last selected object, which is
// unlocked. Locking erases the mesh's vertex selection. Other modes change nothing.
class CActionLockSkinnedMeshes : public CUserAction {
  POM_USER_ACTION(CActionLockSkinnedMeshes)
 public:
  enum EMode : unsigned { LockSelected = 0, UnlockSelected = 1, UnlockAll = 2, Isolate = 3 };
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void Apply(CScene* scene, unsigned mode);
};
