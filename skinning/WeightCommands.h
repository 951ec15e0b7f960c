#pragma once
// The commands that edit the skin weights of the selected vertices (set, spin, attach, prune, fix)
// and select vertices and joints by influence. Each is an ordinary undoable command: one run is one
// undo step named after the command, and a run that changes nothing leaves none.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>
#include <set>
#include <vector>

class CJoint;
class CMesh;
class CScene;
class CSelection;
struct CVertexWeightArray;
template <class T>
class CArrayAccessor;

namespace weightedit {

// The vertex selections of `scene` (selections bound to a mesh's "VertexArray"), in selection order.
std::vector<CSelection*> VertexSelections(CScene* scene);
// The selection's mesh when it is a skinned CMesh, else null.
CMesh* SkinnedMeshOf(const CSelection* selection);

}  // namespace weightedit

// Selects every vertex of the character's unlocked skinned meshes that one of the joints
// influences, after clearing the geometry selections not kept for a skin copy. Parameter: the
// joints (std::vector<CJoint*>*, logged "{a, b}"), all of the first joint's character.
class CActionSelectInfluencedVertices : public CUserAction {
  POM_USER_ACTION(CActionSelectInfluencedVertices)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Adds to the object selection the joints that share a vertex with the joint, in joint order, and
// then the joint itself. Parameter: the joint (CJoint*).
class CActionSelectPartnerInfluences : public CUserAction {
  POM_USER_ACTION(CActionSelectPartnerInfluences)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Moves the joint's weight on every selected vertex by an increment, clamped to 0..1, the
// difference shared among the unlocked joints. Parameters: the joint (CJoint*), the increment
// (float).
class CActionSpinnerWeight : public CUserAction {
  POM_USER_ACTION(CActionSpinnerWeight)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Gives every selected vertex the single weight 1 on the joint; a mesh of no character is put under
// the joint's character, and a mesh not yet skinned is skinned and bound to the current pose.
// Parameter: the joint (CJoint*).
class CActionAttachVertices : public CUserAction {
  POM_USER_ACTION(CActionAttachVertices)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Sets the joint's weight on every selected vertex, the difference shared among the unlocked
// joints. Parameters: the joint (CJoint*), the weight (float).
class CActionSetWeight : public CUserAction {
  POM_USER_ACTION(CActionSetWeight)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Removes the influences below a limit from every selected vertex, spreading their sum evenly over
// the influences kept. Parameters: the scene (CScene*), the limit (float). Without parameters: the
// current scene and the skin settings' prune limit.
class CActionPruneWeights : public CUserAction {
  POM_USER_ACTION(CActionPruneWeights)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Rebuilds the smooth weights of the selected vertices from their unselected neighbours, from the
// edge of the selection inwards. Parameter: the scene (CScene*). Without parameters: the current
// scene.
class CActionFixWeights : public CUserAction {
  POM_USER_ACTION(CActionFixWeights)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
  // Fills the vertices of `pending` from their neighbours that are not pending: a vertex with at
  // least two such neighbours (one, when a whole pass fixed nothing) takes their mean weights and
  // leaves the set. Vertices that cannot be reached stay in it, their weights untouched.
  static void FixWeights(std::set<uint32_t>& pending, const std::vector<std::vector<uint32_t>>& neighbours,
                         CArrayAccessor<CVertexWeightArray>& weights);
};
