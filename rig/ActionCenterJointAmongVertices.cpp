/*
 * Moves a joint to the middle of selected mesh vertices. SelfExec passes the current scene to
 * Execute, which gathers the selection, takes the vertices to world space, links them with
 * SelectedNeighbors and gets the middle from ComputeCentre. In MeshVertices the three arrays run
 * in parallel: entry i of each belongs to the same vertex, while the neighbour sets hold mesh
 * vertex indices, not places in those arrays.
 */
#include "rig/ActionCenterJointAmongVertices.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/Geo3D.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/TransformMatrixAccess.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/matrix.hpp>

#include <memory>
#include <unordered_map>
#include <unordered_set>

CUserActionInfo<CActionCenterJointAmongVertices> CActionCenterJointAmongVertices::ActionInfo(
    "CActionCenterJointAmongVertices", 0);

namespace {

// The breadth-first search stops after this many rings around a selected vertex.
constexpr int kRings = 5;
// A wire shorter than this in total has no centre of its own: the origin stands for it.
constexpr double kShortestWire = 1e-5;

CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

// What the command works on: the joint (the last one selected) and the meshes with a vertex
// selection, in the selection manager's order, each with its selected vertices in ascending order
// (left empty when `vertices` is false: the enabling rule only asks whether such a mesh exists).
struct Gathered {
  CJoint* joint = nullptr;
  unsigned jointCount = 0;
  std::vector<std::pair<CMesh*, std::vector<unsigned>>> meshes;
};

Gathered Gather(CScene* scene, bool vertices) {
  Gathered gathered;
  CSelectionManager* manager = CSelectionManager::Get(scene);
  std::vector<CSelection*> selections;
  // Both calls fill the same list, so the loop below has to tell element selections from
  // whole-object ones.
  manager->GetSelectionList(selections, &CMesh::__VertexArray);
  manager->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    CDataObject* parent = selection ? selection->GetParent() : nullptr;
    if (!parent) continue;
    if (selection->IsElementSelection()) {
      if (!parent->IsKindOf(CMesh::ClassReg())) continue;
      auto* mesh = static_cast<CMesh*>(parent);
      std::vector<unsigned> selected;
      if (vertices) {
        const std::vector<uint32_t>& flags = selection->GetSelectionArray();
        // The flags and the vertex array may differ in length; the shorter one bounds the loop, so
        // each index kept is valid in the mesh's vertex array when Execute reads it.
        const size_t count = std::min(flags.size(), mesh->GetVertexArray().size());
        for (size_t v = 0; v < count; ++v)
          if (flags[v] != 0) selected.push_back(static_cast<unsigned>(v));
      }
      gathered.meshes.emplace_back(mesh, std::move(selected));
    } else if (parent->IsKindOf(CJoint::ClassReg())) {
      // A later joint replaces an earlier one; the count lets CanSelfExec refuse a selection of
      // several.
      gathered.joint = static_cast<CJoint*>(parent);
      ++gathered.jointCount;
    }
  }
  return gathered;
}

bool PivotEdited() {
  if (CSpinnerDialog::_pivotLikeBehavior) return true;
  const CSpinnerPreferences* spinner = CPreferences::GetOrNot() ? CSpinnerPreferences::Find() : nullptr;
  return spinner && spinner->IsPivotOn();
}

}  // namespace

// Searches outward from each selected vertex, passing only through unselected ones. On a path
// 0-1-2-3-4 with 0, 2 and 4 selected, the search from 2 finds nothing in ring 1 and moves on to 1
// and 3; ring 2 then finds 0, 2 and 4 and stops.
void CActionCenterJointAmongVertices::SelectedNeighbors(std::vector<std::set<unsigned>>& out,
                                                        const std::vector<unsigned>& selected,
                                                        const std::vector<std::vector<unsigned>>& adjacency) {
  const std::unordered_set<unsigned> isSelected(selected.begin(), selected.end());
  std::vector<unsigned> frontier;
  std::vector<unsigned> next;
  std::unordered_set<unsigned> nextSet;
  std::unordered_set<unsigned> visited;
  for (unsigned start : selected) {
    std::set<unsigned> found;
    frontier.assign(1, start);
    visited.clear();
    for (int ring = 1; ring <= kRings; ++ring) {
      // Finds are not carried from ring to ring: a ring that reaches a single selected vertex is
      // discarded, and the next one starts from nothing.
      found.clear();
      next.clear();
      nextSet.clear();
      for (unsigned from : frontier) {
        if (from >= adjacency.size()) continue;
        for (unsigned neighbour : adjacency[from]) {
          if (isSelected.count(neighbour))
            found.insert(neighbour);
          else if (nextSet.insert(neighbour).second)
            next.push_back(neighbour);
        }
      }
      if (found.size() >= 2) break;
      found.clear();
      // Vertices already expanded are kept out of the next frontier, so the search cannot walk
      // back over its own rings.
      visited.insert(frontier.begin(), frontier.end());
      frontier.clear();
      for (unsigned vertex : next)
        if (!visited.count(vertex)) frontier.push_back(vertex);
      if (frontier.empty()) break;
    }
    // An empty set is appended too; skipping it would shift the sets against the selected vertices
    // that ComputeCentre pairs them with.
    out.push_back(std::move(found));
  }
}

bool CActionCenterJointAmongVertices::ComputeCentre(const std::vector<MeshVertices>& meshes, Vec3f& centre) {
  size_t n = 0;
  for (const MeshVertices& mesh : meshes) n += mesh.points.size();
  if (n == 0) return false;

  // Few points are averaged directly, without a plane or links. Each is divided by its w first, as
  // the stored positions need not have w equal to 1.
  if (n < 4) {
    glm::dvec3 sum(0.0);
    for (const MeshVertices& mesh : meshes)
      for (const Vec4f& point : mesh.points) sum += glm::dvec3(Vec3f(point) / point.w);
    centre = Vec3f(sum / double(n));
    return true;
  }

  std::vector<Geo3D::tvec4> all;
  all.reserve(n);
  for (const MeshVertices& mesh : meshes) all.insert(all.end(), mesh.points.begin(), mesh.points.end());
  Geo3D::Plane plane{};
  // One plane is fitted to the points of all meshes together, so lengths on different meshes are
  // measured in the same flattened picture.
  Geo3D::Plane::LeastSquareDistanceBestFitPlane(plane, all);

  glm::dvec3 weighted(0.0);
  glm::dvec3 isolatedSum(0.0);
  double length = 0.0;
  size_t isolated = 0;
  std::vector<glm::dvec3> projected;
  // Maps a mesh vertex index to its place in the projected array. It is refilled for each mesh,
  // because the same index means another vertex on another mesh.
  std::unordered_map<unsigned, size_t> position;
  for (const MeshVertices& mesh : meshes) {
    const size_t count = std::min(mesh.selected.size(), mesh.points.size());
    projected.resize(count);
    position.clear();
    position.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      Geo3D::tvec4 onPlane;
      plane.ProjectVertex(onPlane, mesh.points[i]);
      projected[i] = glm::dvec3(Vec3f(onPlane));
      position.emplace(mesh.selected[i], i);
    }
    for (size_t i = 0; i < count; ++i) {
      // A vertex without a neighbour set is treated like one whose set is empty: it adds its own
      // projected position instead of link midpoints.
      const std::set<unsigned>* links = i < mesh.neighbours.size() ? &mesh.neighbours[i] : nullptr;
      if (!links || links->empty()) {
        ++isolated;
        isolatedSum += projected[i];
        continue;
      }
      // Each link counts from both of its ends; a link back to the vertex itself has no length.
      for (unsigned other : *links) {
        const auto found = position.find(other);
        if (found == position.end()) continue;
        const glm::dvec3& q = projected[found->second];
        const double l = glm::length(projected[i] - q);
        length += l;
        weighted += l * (projected[i] + q) * 0.5;
      }
    }
  }
  // Counting links twice doubles both sums, so the quotient is unchanged. Links of length 2 and 6
  // with midpoints at x = 1 and x = 5 give (2 * 1 + 6 * 5) / 8 = 4, where a plain average of the
  // midpoints would give 3.
  const glm::dvec3 wire = std::abs(length) < kShortestWire ? glm::dvec3(0.0) : weighted / length;
  // The wire's centre stands for all linked vertices, and each isolated one counts once. With five
  // vertices, one isolated at x = 9 and the wire centred at x = 4, the result is (9 + 4 * 4) / 5 =
  // 5. When all are isolated, the wire's weight is zero.
  centre = Vec3f((isolatedSum + double(n - isolated) * wire) / double(n));
  return true;
}

void CActionCenterJointAmongVertices::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  if (!scene) return;
  const Gathered gathered = Gather(scene, true);
  CJoint* joint = gathered.joint;
  if (!joint) return;

  std::vector<MeshVertices> meshes;
  std::vector<std::vector<unsigned>> adjacency;
  for (const auto& [mesh, vertices] : gathered.meshes) {
    if (vertices.empty()) continue;
    // A fresh entry for each mesh is needed because SelectedNeighbors appends to the neighbour
    // list rather than replacing it.
    MeshVertices entry;
    entry.selected = vertices;
    const Mat4f global = mesh->GetCurrentGTT().matrix;
    const std::vector<Vec4f>& stored = mesh->GetVertexArray();
    entry.points.reserve(vertices.size());
    for (unsigned v : vertices) entry.points.push_back(global * stored[v]);
    mesh->GetVertexNeighbourConnexions(adjacency);
    SelectedNeighbors(entry.neighbours, entry.selected, adjacency);
    meshes.push_back(std::move(entry));
  }
  // No selected vertex: no middle, and the joint stays where it is.
  Vec3f centre;
  if (!ComputeCentre(meshes, centre)) return;

  // Kept from before the move, as the children's compensation needs both matrices. If the joint
  // only shifts by +3 along its local X, inverse(after) * before is a shift of -3, which cancels
  // the move for the children.
  const Mat4f before = joint->GetCurrentLTM();
  Mat4f parentGlobal(1.f);
  if (CDataObject* parent = joint->GetParent(); parent && parent->IsObject3D())
    parentGlobal = static_cast<CObject3D*>(parent)->GetCurrentGTT().matrix;
  Mat4f after = before;
  // The centre is in world space and the joint's matrix is relative to its parent, hence the
  // inverse. Under a parent merely shifted by (0, 10, 0), a centre of (2, 13, 0) becomes (2, 3,
  // 0). The other columns keep the joint's rotation and scale.
  after[3] = glm::inverse(parentGlobal) * Vec4f(centre, 1.f);
  const std::unique_ptr<TransformMatrixAccessBase> access(joint->GetEditMatrixAccess());
  // Without an access object the joint's matrix is not written, and the children are left alone as
  // well.
  if (!access) return;
  access->SetMatrix(after);
  // While pivots are edited the children stay where they are in the world; otherwise they follow.
  if (PivotEdited()) joint->CompensateChildrenPivot(glm::inverse(after) * before);
}

bool CActionCenterJointAmongVertices::CanSelfExec() {
  CScene* scene = CurrentScene();
  const CCharacter* character = scene ? scene->GetCurrentCharacter() : nullptr;
  if (!character) return false;
  const int mode = character->GetCurrentTransformMode(false);
  if (mode != 2 && mode != 4) return false;
  const Gathered gathered = Gather(scene, false);
  // The count is tested first because the joint pointer is null when no joint is selected.
  return gathered.jointCount == 1 && !gathered.joint->GetConstraint() && !gathered.meshes.empty();
}

void CActionCenterJointAmongVertices::SelfExec() {
  if (CScene* scene = CurrentScene())
    CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(1, new CParameterDirect<CScene*>(scene)),
                                             nullptr);
}
