#pragma once
// "Center Joint": moves the one selected joint to the middle of the vertices selected on one or
// more meshes. Up to three vertices give their plain average. From four on, the vertices are
// flattened onto their best-fit plane and the middle is the length-weighted centre of the wire
// linking each selected vertex to its nearest selected vertices across its mesh, so that vertices
// crowded on one side of a ring do not pull the joint toward them; a vertex that reaches no other
// selected vertex counts on its own. Only the joint's translation changes.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/ValueTypes.h"

#include <set>
#include <vector>

class CScene;

class CActionCenterJointAmongVertices : public CUserAction {
  POM_USER_ACTION(CActionCenterJointAmongVertices)
 public:
  // Parameter: the scene (CScene*).
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The scene's current character is in transform mode 2 or 4, exactly one joint is selected, no
  // controller drives it, and a mesh has a vertex selection.
  static bool CanSelfExec();
  static void SelfExec();

  // The selected vertices of one mesh, their positions in the world (w may differ from 1), and
  // for each the selected vertices it links to (filled by SelectedNeighbors).
  struct MeshVertices {
    std::vector<unsigned> selected;
    std::vector<Vec4f> points;
    std::vector<std::set<unsigned>> neighbours;
  };

  // Appends to `out` one set per entry of `selected` (a mesh's selected vertices), in the same
  // order: the selected vertices found by a breadth-first search from that vertex through
  // unselected vertices of `adjacency`, ring by ring, in the first of five rings that reaches two
  // of them or more (the vertex itself may be found again from the second ring on); empty when no
  // ring does (an isolated vertex).
  static void SelectedNeighbors(std::vector<std::set<unsigned>>& out, const std::vector<unsigned>& selected,
                                const std::vector<std::vector<unsigned>>& adjacency);
  // The middle of the vertices of `meshes` (their neighbour sets filled). False, `centre`
  // untouched, when no vertex is given.
  static bool ComputeCentre(const std::vector<MeshVertices>& meshes, Vec3f& centre);
};
