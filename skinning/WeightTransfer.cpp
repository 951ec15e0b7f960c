/*
 * Moves skin weights between vertices, through the clipboard for a single copied vertex or by a
 * geometric transfer from marked source selections. Copying sets the marks and records the weight
 * mode; pasting later reads both, so the copy has to come first. Paste splits the scene's
 * selections by the mark, builds a joint map by name and hands it to a separate action. That
 * action splits both sides into islands, pairs them by votes, interpolates weights vertex by
 * vertex, then repairs and sweeps the result and clears the marks.
 */
#include "skinning/WeightTransfer.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "mesh/Polygon.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/HookTables.h"
#include "scene/Character.h"
#include "scene/Clipboard.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "skinning/WeightCommands.h"
#include "skinning/internal/PointTree.h"
#include "ui/dialogs/DialogManager.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>

POM_HOOK_TABLE(CWeightPasteHooks, WeightPasteHooks);

CUserActionInfo<CActionCopyWeights> CActionCopyWeights::ActionInfo("CActionCopyWeights", 0);
CUserActionInfo<CActionPasteWeights> CActionPasteWeights::ActionInfo("CActionPasteWeights",
                                                                     CUserActionInfoBase::FlagSynchronous |
                                                                         CUserActionInfoBase::FlagNoServices);
CUserActionInfo<CActionPasteWeightsClipboard> CActionPasteWeightsClipboard::ActionInfo(
    "CActionPasteWeightsClipboard", 0);
CUserActionInfo<CActionPasteWeightsPostDialog> CActionPasteWeightsPostDialog::ActionInfo(
    "CActionPasteWeightsPostDialog", 0);

bool CActionCopyWeights::_sRigidCopied = false;

QString CParamText<CJointIndexMap>::ToString(const CJointIndexMap& value) {
  QString text(QLatin1Char('{'));
  for (size_t i = 0; i < value.targets.size(); ++i) {
    if (i) text += QLatin1String(", ");
    text += QString::number(value.targets[i]);
  }
  return text + QLatin1Char('}');
}

// Parses into a local list and moves it over only at the end, so a malformed or negative entry
// returns false and leaves the caller's map as it was.
bool CParamText<CJointIndexMap>::FromString(const QString& token, CJointIndexMap& value, CParamValueStore*) {
  std::vector<QString> texts;
  if (!paramtext::SplitList(token, QLatin1Char('{'), QLatin1Char('}'), texts)) return false;
  std::vector<uint32_t> targets;
  for (const QString& text : texts) {
    bool ok = false;
    const uint number = text.toUInt(&ok);
    if (!ok) return false;
    targets.push_back(number);
  }
  value.targets = std::move(targets);
  return true;
}

namespace {

using Selections = CActionPasteWeightsPostDialog::Selections;
using Island = CActionPasteWeightsPostDialog::Island;
using Neighbours = CActionPasteWeightsPostDialog::Neighbours;

// Null when there is no dialog manager or when the current scene object is not a CScene, so
// callers have to test the result.
CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

CCharacter* CurrentCharacter() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CCharacter*>(dialogs->GetCurrentCharacter()) : nullptr;
}

// The walk starts at the object itself, so passing a scene returns that same scene; an object
// outside any scene, or null, gives null.
CScene* SceneOf(const CDataObject* object) {
  for (const CDataObject* o = object; o; o = o->GetParent())
    if (o->IsKindOf(CScene::ClassReg())) return const_cast<CScene*>(static_cast<const CScene*>(o));
  return nullptr;
}

// No flag array means that every vertex counts as selected, while an index past the end of an
// existing array counts as unselected.
bool IsSelected(const std::vector<uint32_t>* flags, uint32_t v) {
  return !flags || (v < flags->size() && (*flags)[v] != 0);
}

void Progress(float percent) {
  CLogProgressManager::Get()->UpdateProgress(percent);
}

// ---- Nearest source vertices ----

// The selected vertices of one island in a point tree, by their index in the mesh, with the mesh's
// global positions they were taken from.
struct IslandTreeEntry {
  skinning::PointTree tree{{}};
  // Points into the caller's list of global positions, so that list must outlive the entry and
  // must not be resized while the tree is in use.
  const std::vector<Vec4f>* global = nullptr;
  uint32_t mesh = 0;
};

// The nearest point of `entry` to `p` (the lower vertex index among equally near ones) and its
// single-precision distance; false for an empty tree.
bool Nearest(const IslandTreeEntry& entry, const Vec4f& p, uint32_t& vertex, float& distance) {
  if (entry.tree.Empty()) return false;
  // The result buffer is kept per thread, so that a query made for each vertex and island does not
  // allocate a new one.
  thread_local std::vector<std::pair<float, uint32_t>> found;
  const float q[3] = {p.x, p.y, p.z};
  entry.tree.Nearest(
      q, 1, [](uint32_t) { return true; }, found);
  if (found.empty()) return false;
  vertex = found.front().second;
  const Vec4f& g = (*entry.global)[vertex];
  // Measured again from the stored position rather than taken from the tree. The source point gets
  // w = 1, so for a `p` whose w is 1 the fourth component cancels and this is the plain 3D
  // distance.
  distance = glm::length(Vec4f(g.x, g.y, g.z, 1.f) - p);
  return true;
}

// Poses each mesh, brings its vertices into global space in place and builds one tree per island.
// The in-place step relies on each vertex belonging to exactly one island, as ComputeIslandArray
// ensures; a vertex listed twice would be transformed twice. Unselected vertices are transformed
// as well, because Vote may sample them, but they stay out of the trees.
void ComputeGlobalVerticesAndTrees(const std::vector<CMesh*>& meshes, const Selections& selections,
                                   const std::vector<Island>& islands,
                                   std::vector<std::vector<Vec4f>>& globals,
                                   std::vector<IslandTreeEntry>& trees, uint32_t& selectedCount) {
  globals.assign(meshes.size(), {});
  for (size_t m = 0; m < meshes.size(); ++m) meshes[m]->ComputeSkinnedVertexArray(globals[m]);
  selectedCount = 0;
  trees.clear();
  // Trees keep the index of their island, so an island without a selected vertex still has an
  // entry, with an empty tree that Nearest refuses.
  trees.resize(islands.size());
  for (size_t i = 0; i < islands.size(); ++i) {
    const Island& island = islands[i];
    const Mat4f m = meshes[island.mesh]->GetRenderGTM();
    const std::vector<uint32_t>* flags = island.mesh < selections.size() ? selections[island.mesh] : nullptr;
    std::vector<Vec4f>& global = globals[island.mesh];
    std::vector<skinning::PointTree::Point> points;
    for (uint32_t v : island.vertices) {
      global[v] = m * global[v];
      if (IsSelected(flags, v)) {
        points.push_back({{global[v].x, global[v].y, global[v].z}, v});
        ++selectedCount;
      }
    }
    trees[i].tree = skinning::PointTree(std::move(points));
    trees[i].global = &global;
    trees[i].mesh = island.mesh;
  }
}

// Every island of `from` votes with up to 50 sampled vertices for the island of `to` nearest to
// them; the island with the most votes is served by it (`targetFirst` says which side `to` is).
void Vote(const std::vector<Island>& from, const std::vector<IslandTreeEntry>& toTrees,
          const std::vector<std::vector<Vec4f>>& fromGlobals, bool fromIsSlough,
          std::vector<std::set<uint32_t>>& association, unsigned& step, unsigned steps, float start,
          float end) {
  for (uint32_t l = 0; l < from.size(); ++l) {
    const Island& island = from[l];
    // At most the first 50 entries of a shuffled order vote, which spreads the sample over the
    // island instead of taking its lowest indices. An island with fewer vertices votes with all of
    // them.
    const std::vector<uint32_t> order =
        CActionPasteWeightsPostDialog::SampleOrder(static_cast<uint32_t>(island.vertices.size()));
    std::vector<uint32_t> votes(toTrees.size(), 0);
    const size_t samples = std::min<size_t>(order.size(), 50);
    for (size_t s = 0; s < samples; ++s) {
      const Vec4f& p = fromGlobals[island.mesh][island.vertices[order[s]]];
      float best = std::numeric_limits<float>::max();
      int winner = -1;
      for (uint32_t t = 0; t < toTrees.size(); ++t) {
        uint32_t vertex = 0;
        float distance = 0.f;
        // The strict comparison keeps the lower island index when two islands are equally near.
        if (Nearest(toTrees[t], p, vertex, distance) && distance < best) {
          best = distance;
          winner = static_cast<int>(t);
        }
      }
      if (winner >= 0) ++votes[winner];
    }
    uint32_t most = 0;
    int chosen = -1;
    // Ties go to the lower index and an island without votes cannot win: votes {25, 25, 0} choose
    // 0, and all zeros leave -1, so no pair is recorded.
    for (uint32_t t = 0; t < votes.size(); ++t)
      if (votes[t] > most) {
        most = votes[t];
        chosen = static_cast<int>(t);
      }
    if (chosen >= 0) {
      // The association is indexed by target island in both directions. A voting source island
      // adds itself to the target it chose; a voting target island adds the chosen source to its
      // own set.
      if (fromIsSlough)
        association[chosen].insert(l);
      else
        association[l].insert(static_cast<uint32_t>(chosen));
    }
    // The counter belongs to the caller and runs on through both votes, which together fill the
    // first three quarters of the range. From 1 to 99 with 4 islands in all, the second one
    // reports 1 + 98 * 0.75 * 2 / 4 = 37.75.
    ++step;
    Progress(start + (end - start) * 0.75f * static_cast<float>(step) / static_cast<float>(steps));
  }
}

// A snapshot of one source mesh. Polygon corners are looked up through `vertexI` to get vertex
// indices, whereas `weights` and `vertexPolygons` are indexed by vertex directly.
struct SloughCopy {
  std::vector<uint32_t> vertexI;
  std::vector<CPolygon> polygons;
  std::vector<CVertexWeightArray> weights;
  std::vector<std::vector<uint32_t>> vertexPolygons;
};

// The weights of target vertex `v` at `position` from the source triangles around source vertex
// `s`: interpolated on the best triangle (true), else the nearest vertex's weights (false).
bool ComputeWeightUsingProjection(uint32_t s, const Vec4f& position, const SloughCopy& slough,
                                  const std::vector<Vec4f>& globals, const std::vector<uint32_t>* selection,
                                  const std::vector<uint32_t>& jointMap, CVertexWeightArray& out) {
  // The two records work together: `bestDistance` stays at its maximum until a triangle really
  // contains the projection, so before that only the outside amount decides.
  float bestOutside = std::numeric_limits<float>::max();
  float bestDistance = std::numeric_limits<float>::max();
  bool found = false;
  uint32_t corners[3] = {0, 0, 0};
  float beta = 0.f, gamma = 0.f;
  if (s < slough.vertexPolygons.size())
    for (uint32_t p : slough.vertexPolygons[s]) {
      if (p >= slough.polygons.size()) continue;
      const std::vector<uint32_t>& index = slough.polygons[p].IndexArray;
      // Polygons are split into a fan around their first corner: a quad gives (0, 1, 2) and (0, 2,
      // 3), and fewer than three corners give no triangle.
      for (size_t h = 1; h + 1 < index.size(); ++h) {
        const uint32_t c[3] = {index[0], index[h], index[h + 1]};
        uint32_t v[3];
        bool usable = true;
        for (int k = 0; k < 3; ++k) {
          // Once one corner fails, the remaining ones are not looked up, which keeps the index
          // reads within bounds. A triangle counts only if all three corners are selected source
          // vertices.
          usable = usable && c[k] < slough.vertexI.size();
          v[k] = usable ? slough.vertexI[c[k]] : 0;
          usable = usable && v[k] < globals.size() && IsSelected(selection, v[k]);
        }
        if (!usable) continue;
        float distance = 0.f;
        Vec4f projected;
        if (!CActionPasteWeightsPostDialog::ComputeProjectedVertex(
                globals[v[0]], globals[v[1]], globals[v[2]], position, distance, projected))
          continue;
        float g = 0.f, b = 0.f, outside = 0.f;
        // The third corner's coefficient comes out before the second's, and InterpolateWeight
        // takes them in that same order; swapping them would blend the wrong corners.
        CActionPasteWeightsPostDialog::GetRelativePositionToTriangle(projected, globals[v[0]], globals[v[1]],
                                                                     globals[v[2]], g, b, outside);
        // The amount is in barycentric units, not in length, so the tolerance grows with the
        // triangle. A projection slightly past an edge is still accepted with its clamped
        // coefficients.
        if (static_cast<double>(outside) > 0.1) continue;
        found = true;
        // A triangle holding the projection beats one that misses it, and among holding ones the
        // nearest plane wins. With (outside, distance) in the order (0.05, 2), (0.02, 4), (0, 3),
        // (0, 1), each replaces the one before; a later (0.01, 0.5) is refused because 0.01 > 0.
        if (outside <= bestOutside && distance < bestDistance) {
          beta = b;
          gamma = g;
          std::copy(v, v + 3, corners);
          bestOutside = outside;
          if (outside == 0.f) bestDistance = distance;
        }
      }
    }
  // A static empty list lets the lambda return a reference even for a vertex that has no weight
  // entry.
  static const CVertexWeightArray none;
  auto weightsOf = [&](uint32_t v) -> const CVertexWeightArray& {
    return v < slough.weights.size() ? slough.weights[v] : none;
  };
  if (found &&
      CActionPasteWeightsPostDialog::InterpolateWeight(weightsOf(corners[0]), weightsOf(corners[1]),
                                                       weightsOf(corners[2]), gamma, beta, jointMap, out))
    return true;
  // Reached when no triangle qualified or the blend left no influence. The vertex still receives
  // weights here; the false result tells the caller to list it for repair.
  CActionPasteWeightsPostDialog::CopySkinWeightArray(weightsOf(s), jointMap, out);
  return false;
}

// The weight list of per-target-joint sums, sorted.
CVertexWeightArray ListOfSums(const std::map<uint32_t, float>& sums) {
  CVertexWeightArray list;
  for (const auto& [joint, weight] : sums) list.SetWeight(joint, weight);
  list.Sort();
  return list;
}

}  // namespace

// ---- Copy ----

bool CActionCopyWeights::MoreThanOneVertexSelected(const std::vector<CSelection*>& selections) {
  // The count runs across all the selections, so one vertex on each of two meshes already makes
  // two. It stops at the second one found.
  bool one = false;
  for (const CSelection* selection : selections) {
    if (!weightedit::SkinnedMeshOf(selection)) continue;
    for (uint32_t flag : selection->GetSelectionArray())
      if (flag) {
        if (one) return true;
        one = true;
      }
  }
  return false;
}

bool CActionCopyWeights::CanSelfExec() {
  CCharacter* character = nullptr;
  bool anyMesh = false;
  for (CSelection* selection : weightedit::VertexSelections(CurrentScene())) {
    auto* mesh = dynamic_cast<CMesh*>(selection->GetParent());
    if (!mesh->IsSkinned()) return false;
    CCharacter* owner = CCharacter::FindCharacter(mesh);
    if (!owner || (character && owner != character)) return false;
    character = owner;
    anyMesh = true;
  }
  // Testing `anyMesh` first guards the pointer: it is set only after a character was found, so
  // without selections `character` is not dereferenced.
  return anyMesh && character->GetJointArray().GetCount() > 0 &&
         character->GetCurrentTransformMode(false) == 5;
}

void CActionCopyWeights::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionCopyWeights::Execute(const CParamListBase&, CParamList**) {
  CCharacter* character = CurrentCharacter();
  // Recorded at copy time because the character's mode may differ by the time of the paste, when
  // PublicExecute uses it to pick which source weights to read.
  _sRigidCopied = character && character->IsStartMode();
  const std::vector<CSelection*> selections = weightedit::VertexSelections(CurrentScene());
  if (MoreThanOneVertexSelected(selections)) {
    // Every vertex selection of the scene is marked, even one with no vertex selected in it.
    for (CSelection* selection : selections) SetMemberValue(selection, CSelection::__ForCopySkin, true);
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("Skinning / Weights copied from vertex selection."),
        CLogProgressManager::LogInformation, true);
    return;
  }
  CClipboard::Get()->CopyWeightData();
  CLogProgressManager::Get()->PostLogMessage(
      QStringLiteral("Skinning / Weights copied from a unique vertex."), CLogProgressManager::LogInformation,
      true);
}

// ---- Paste ----

bool CActionPasteWeights::AtLeastOneSelectionCopySkin() {
  for (CSelection* selection : weightedit::VertexSelections(CurrentScene()))
    if (selection->IsForCopySkin()) return true;
  return false;
}

// Appends to the output lists without clearing them, so callers pass empty ones; after a false
// return they may be partly filled. Meshes and selection arrays are pushed in step, so index i
// means the same mesh in both. The array pointers refer to the selections' own data, which has to
// stay alive throughout the transfer.
bool CActionPasteWeights::GetSloughAndTargetMeshesAndSelectionArray(std::vector<CMesh*>& slough,
                                                                    std::vector<CMesh*>& target,
                                                                    Selections& sloughSelections,
                                                                    Selections& targetSelections) {
  CScene* scene = CurrentScene();
  CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr;
  if (!manager) return false;
  std::vector<CSelection*> selections;
  manager->GetSelectionList(selections, &CMesh::__VertexArray);
  for (CSelection* selection : selections) {
    CMesh* mesh = weightedit::SkinnedMeshOf(selection);
    if (!mesh) return false;
    (selection->IsForCopySkin() ? slough : target).push_back(mesh);
    (selection->IsForCopySkin() ? sloughSelections : targetSelections)
        .push_back(&selection->GetSelectionArray());
  }
  return !slough.empty() && !target.empty();
}

bool CActionPasteWeights::GetSloughToTargetJointIndexArray(const CReferenceArray<CJoint>& sloughJoints,
                                                           const CReferenceArray<CJoint>& targetJoints,
                                                           std::vector<uint32_t>& map) {
  // 0xFFFFFFFF stands for "no match". For source joints {Hip, Arm} and target joints {Arm, Hip}
  // the map is {1, 0}; without Arm in the target it is {0, 0xFFFFFFFF} and the result is false.
  map.assign(sloughJoints.GetCount(), 0xFFFFFFFFu);
  bool complete = true;
  for (uint32_t s = 0; s < sloughJoints.GetCount(); ++s) {
    const CJoint* joint = sloughJoints.GetAt(s);
    for (uint32_t t = 0; t < targetJoints.GetCount(); ++t)
      if (joint && targetJoints.GetAt(t) && targetJoints.GetAt(t)->GetName() == joint->GetName()) map[s] = t;
    complete = complete && map[s] != 0xFFFFFFFFu;
  }
  return complete;
}

bool CActionPasteWeights::CanSelfExec() {
  // Without a marked source the paste depends only on the clipboard holding weights; the mesh
  // checks below concern the transfer.
  if (!AtLeastOneSelectionCopySkin()) return !CClipboard::Get()->GetWeights().empty();
  std::vector<CMesh*> slough, target;
  Selections sloughSelections, targetSelections;
  if (!GetSloughAndTargetMeshesAndSelectionArray(slough, target, sloughSelections, targetSelections))
    return false;
  // All targets must share one character. Targets without any compare equal as null in the loop,
  // so the final test is what refuses them.
  CCharacter* character = CCharacter::FindCharacter(target[0]);
  for (CMesh* mesh : target)
    if (CCharacter::FindCharacter(mesh) != character) return false;
  return character && character->GetCurrentTransformMode(false) == 5;
}

void CActionPasteWeights::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionPasteWeights::Execute(const CParamListBase& params, CParamList**) {
  if (!AtLeastOneSelectionCopySkin()) {
    CUserActionManager::Get()->ExecuteAction(CActionPasteWeightsClipboard::ActionInfo, params, nullptr);
    return;
  }
  std::vector<CMesh*> slough, target;
  Selections sloughSelections, targetSelections;
  if (!GetSloughAndTargetMeshesAndSelectionArray(slough, target, sloughSelections, targetSelections)) return;
  CCharacter* sloughCharacter = CCharacter::FindCharacter(slough[0]);
  CCharacter* targetCharacter = CCharacter::FindCharacter(target[0]);
  if (!sloughCharacter || !targetCharacter) return;
  CJointIndexMap map;
  // Only a complete map goes on to the transfer. An incomplete one is dropped, since the dialog
  // hook takes no argument.
  if (GetSloughToTargetJointIndexArray(sloughCharacter->GetJointArray(), targetCharacter->GetJointArray(),
                                       map.targets)) {
    CUserActionManager::Get()->ExecuteAction(CActionPasteWeightsPostDialog::ActionInfo,
                                             CParamList(1, new CParameterDirect<CJointIndexMap>(map)),
                                             nullptr);
    return;
  }
  if (WeightPasteHooks().openMatchingDialog) WeightPasteHooks().openMatchingDialog();
}

void CActionPasteWeightsClipboard::Execute(const CParamListBase&, CParamList**) {
  if (!CClipboard::Get()->GetWeights().empty()) CClipboard::Get()->PasteWeightData();
  // Runs even when the clipboard was empty, so the copy marks do not outlive this action.
  if (CScene* scene = CurrentScene()) CSelectionManager::Get(scene)->DeselectAll_ForCopySkin_Geometry();
}

// ---- Transfer ----

void CActionPasteWeightsPostDialog::Execute(const CParamListBase& params, CParamList**) {
  CJointIndexMap map;
  params.ReadParams(1, new CReadParameterDirect<CJointIndexMap>(&map));
  std::vector<CMesh*> slough, target;
  Selections sloughSelections, targetSelections;
  if (!CActionPasteWeights::GetSloughAndTargetMeshesAndSelectionArray(slough, target, sloughSelections,
                                                                      targetSelections))
    return;
  // A map from a replayed log names joints by index: it must fit both characters as they stand.
  const CCharacter* sloughCharacter = CCharacter::FindCharacter(slough[0]);
  const CCharacter* targetCharacter = CCharacter::FindCharacter(target[0]);
  if (!sloughCharacter || !targetCharacter ||
      map.targets.size() != sloughCharacter->GetJointArray().GetCount())
    return;
  // An unmatched 0xFFFFFFFF entry fails this test too, so one missing joint refuses the whole
  // transfer before any weight is written.
  for (uint32_t index : map.targets)
    if (index >= targetCharacter->GetJointArray().GetCount()) return;
  PublicExecute(slough, target, sloughSelections, targetSelections, map.targets, 1, 99);
}

// The fixed seed makes the order depend only on `count` within one build, so repeating a paste on
// the same data gives the same votes.
std::vector<uint32_t> CActionPasteWeightsPostDialog::SampleOrder(uint32_t count) {
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  if (count < 2) return order;
  std::minstd_rand generator(1);
  for (uint32_t i = 0; i + 1 < count; ++i) {
    // Draws an offset among the places not yet settled, the current one included: for count 4 and
    // i = 1 it is 0 to 2, swapping with index 1 to 3. Zero leaves the entry in place.
    std::uniform_int_distribution<uint32_t> draw(0, count - 1 - i);
    const uint32_t j = draw(generator);
    if (j != 0) std::swap(order[i], order[i + j]);
  }
  return order;
}

// Flood-fills each mesh from its lowest unvisited vertex, so every vertex lands in exactly one
// island and an isolated vertex forms its own. Islands come out grouped by mesh, in list order.
void CActionPasteWeightsPostDialog::ComputeIslandArray(const std::vector<CMesh*>& meshes,
                                                       std::vector<Island>& islands) {
  islands.clear();
  for (uint32_t m = 0; m < meshes.size(); ++m) {
    Neighbours neighbours;
    meshes[m]->GetVertexNeighbourConnexions(neighbours);
    const size_t count = meshes[m]->GetVertexArray().size();
    std::vector<bool> visited(count, false);
    std::vector<uint32_t> stack;
    for (uint32_t seed = 0; seed < count; ++seed) {
      if (visited[seed]) continue;
      // The set yields the members in increasing order, whatever order the stack visits them in.
      std::set<uint32_t> members;
      stack.push_back(seed);
      while (!stack.empty()) {
        const uint32_t v = stack.back();
        stack.pop_back();
        // A vertex can be pushed by several neighbours before it is first popped; the later copies
        // are dropped here.
        if (visited[v]) continue;
        visited[v] = true;
        members.insert(v);
        if (v < neighbours.size())
          for (uint32_t n : neighbours[v])
            if (n < count && !visited[n]) stack.push_back(n);
      }
      islands.push_back({std::vector<uint32_t>(members.begin(), members.end()), m});
    }
  }
}

bool CActionPasteWeightsPostDialog::ComputeProjectedVertex(const Vec4f& a, const Vec4f& b, const Vec4f& c,
                                                           const Vec4f& point, float& distance,
                                                           Vec4f& projected) {
  // The length of this cross product is twice the triangle's area. Nearly flat triangles are
  // refused before the division, and the outputs are then left untouched.
  const Vec3f n = glm::cross(Vec3f(b - a), Vec3f(c - a));
  const float length = glm::length(n);
  if (length < 1e-5f) return false;
  // With w = 0 the normal ignores the w of the points, and subtracting along it keeps the w of
  // `point`. For a triangle in the plane z = 0, the point (1, 1, 3) projects to (1, 1, 0) at
  // distance 3.
  const Vec4f unit(n / length, 0.f);
  const float d = glm::dot(point - a, unit);
  projected = point - d * unit;
  distance = std::fabs(d);
  return true;
}

void CActionPasteWeightsPostDialog::GetRelativePositionToTriangle(const Vec4f& p, const Vec4f& a,
                                                                  const Vec4f& b, const Vec4f& c,
                                                                  float& coefficientC, float& coefficientB,
                                                                  float& outside) {
  const Vec4f e1 = b - a, e2 = c - a, w = p - a;
  const float e11 = glm::dot(e1, e1), e22 = glm::dot(e2, e2), e12 = glm::dot(e1, e2);
  // This is the determinant of the 2x2 system for the two coefficients, mathematically the squared
  // length of the edges' cross product. The caller therefore runs ComputeProjectedVertex first, to
  // reject degenerate triangles before this division.
  const float d = e11 * e22 - e12 * e12;
  float gamma = (e11 * glm::dot(e2, w) - e12 * glm::dot(e1, w)) / d;
  float beta = (e22 * glm::dot(e1, w) - e12 * glm::dot(e2, w)) / d;
  // Taken before clamping, since the clamped values no longer show a miss. The small tolerances
  // let rounding on an edge still give exactly 0, which ComputeWeightUsingProjection compares
  // against.
  outside = 0.f;
  if (gamma < -1e-5f) outside = std::max(outside, -gamma);
  if (beta < -1e-5f) outside = std::max(outside, -beta);
  if (beta + gamma > 1.00001f) outside = std::max(outside, beta + gamma - 1.f);
  gamma = std::max(gamma, 0.f);
  beta = std::max(beta, 0.f);
  // Scales both back so that they sum to 1 and the first corner gets no share. Beta 0.6 and gamma
  // 0.45 give an outside amount of 0.05 and become about 0.571 and 0.429.
  if (beta + gamma > 1.f) {
    const float sum = beta + gamma;
    beta /= sum;
    gamma /= sum;
  }
  coefficientC = gamma;
  coefficientB = beta;
}

bool CActionPasteWeightsPostDialog::InterpolateWeight(
    const CVertexWeightArray& a, const CVertexWeightArray& b, const CVertexWeightArray& c, float coefficientC,
    float coefficientB, const std::vector<uint32_t>& jointMap, CVertexWeightArray& out) {
  // The union of the three lists is needed because a joint may influence only one or two of the
  // corners.
  std::set<uint32_t> joints;
  for (const CVertexWeightArray* list : {&a, &b, &c})
    for (const CVertexWeight& influence : list->WeightArray) joints.insert(influence.BoneIndex);
  // Several source joints may go to one target joint: their weights add up.
  std::map<uint32_t, float> sums;
  for (uint32_t joint : joints) {
    // Joints beyond the map are dropped, and the remaining weights are not rescaled here to make
    // up for them.
    if (joint >= jointMap.size()) continue;
    const float wa = a.GetWeight(joint), wb = b.GetWeight(joint), wc = c.GetWeight(joint);
    // With corner weights 0.2, 0.8 and 0.5, B = 0.5 and C = 0.25 this gives 0.2 + 0.3 + 0.075 =
    // 0.575. The cap applies to each source joint, before the sums per target joint.
    const float w = std::min(1.f, wa + coefficientB * (wb - wa) + coefficientC * (wc - wa));
    if (w > 1e-5f) sums[jointMap[joint]] += w;
  }
  CVertexWeightArray list = ListOfSums(sums);
  // On failure `out` keeps its old content, so the caller can fall back to copying the nearest
  // vertex's weights.
  if (list.WeightArray.empty()) return false;
  out = std::move(list);
  return true;
}

void CActionPasteWeightsPostDialog::CopySkinWeightArray(const CVertexWeightArray& source,
                                                        const std::vector<uint32_t>& jointMap,
                                                        CVertexWeightArray& out) {
  // Source joints sharing a target are added: with the map {0, 3, 3}, weights 0.3 on joint 1 and
  // 0.2 on joint 2 become 0.5 on joint 3. Unlike InterpolateWeight, this replaces `out` even when
  // the result is empty.
  std::map<uint32_t, float> sums;
  for (const CVertexWeight& influence : source.WeightArray)
    if (influence.BoneIndex < jointMap.size()) sums[jointMap[influence.BoneIndex]] += influence.Weight;
  out = ListOfSums(sums);
}

// Works in a fixed order: snapshot the sources, build islands and trees, vote, write the weights
// per island, then sweep per mesh. The selection arrays are read up to the sweep, so the
// deselection has to come after it.
void CActionPasteWeightsPostDialog::PublicExecute(const std::vector<CMesh*>& slough,
                                                  const std::vector<CMesh*>& target,
                                                  const Selections& sloughSelections,
                                                  const Selections& targetSelections,
                                                  const std::vector<uint32_t>& jointMap,
                                                  unsigned progressStart, unsigned progressEnd) {
  if (slough.empty() || target.empty()) return;
  QElapsedTimer timer;
  timer.start();
  const float start = static_cast<float>(progressStart), end = static_cast<float>(progressEnd);
  Progress(start);
  const CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  const float sweep = preferences ? preferences->GetAutoSweepValue() : 0.01f;

  // The sources are read from copies, so that writing the targets never feeds back.
  std::vector<SloughCopy> copies(slough.size());
  for (size_t m = 0; m < slough.size(); ++m) {
    copies[m].vertexI = slough[m]->GetVertexIArray();
    copies[m].polygons = slough[m]->GetPolygonArray();
    copies[m].weights = CActionCopyWeights::_sRigidCopied ? slough[m]->GetRigidSkinWeightArray()
                                                          : slough[m]->GetSkinWeightArray();
    slough[m]->GetVertex2PrimArray(copies[m].vertexPolygons);
  }
  std::vector<Neighbours> targetNeighbours(target.size());
  for (size_t m = 0; m < target.size(); ++m) target[m]->GetVertexNeighbourConnexions(targetNeighbours[m]);

  std::vector<Island> sloughIslands, targetIslands;
  ComputeIslandArray(slough, sloughIslands);
  ComputeIslandArray(target, targetIslands);

  // The trees built next keep pointers into these lists, so the lists must not be resized from
  // then on.
  std::vector<std::vector<Vec4f>> sloughGlobals, targetGlobals;
  std::vector<IslandTreeEntry> sloughTrees, targetTrees;
  uint32_t sloughSelected = 0, total = 0;
  ComputeGlobalVerticesAndTrees(slough, sloughSelections, sloughIslands, sloughGlobals, sloughTrees,
                                sloughSelected);
  ComputeGlobalVerticesAndTrees(target, targetSelections, targetIslands, targetGlobals, targetTrees, total);

  std::vector<std::set<uint32_t>> association(targetIslands.size());
  unsigned step = 0;
  const unsigned steps = static_cast<unsigned>(sloughIslands.size() + targetIslands.size());
  // Voting in both directions covers uneven splits. Three source islands can all choose one target
  // and serve it together, while a target island that no source chose can still name its own
  // source.
  Vote(sloughIslands, targetTrees, sloughGlobals, true, association, step, steps, start, end);
  Vote(targetIslands, sloughTrees, targetGlobals, false, association, step, steps, start, end);

  const bool rigid = target[0]->IsStartMode();
  const CMemberArrayStructAtom<CVertexWeightArray>& member =
      rigid ? CMesh::__RigidSkinWeightArray : CMesh::__SkinWeightArray;
  uint32_t done = 0;
  for (size_t i = 0; i < targetIslands.size(); ++i) {
    const Island& island = targetIslands[i];
    const std::vector<uint32_t>* flags =
        island.mesh < targetSelections.size() ? targetSelections[island.mesh] : nullptr;
    // Skipping here also keeps `done` in line with `total`, which counts selected vertices only.
    if (targetTrees[i].tree.Empty()) continue;  // no selected vertex: the island stays as it is
    CMesh* mesh = target[island.mesh];
    CArrayAccessor<CVertexWeightArray> accessor(mesh, member);
    std::vector<CVertexWeightArray>& weights = accessor.Array();
    // Grown to one entry per vertex, because the loop below writes by vertex index.
    if (weights.size() < mesh->GetVertexArray().size()) weights.resize(mesh->GetVertexArray().size());
    std::set<uint32_t> notProjected;
    for (uint32_t v : island.vertices) {
      if (!IsSelected(flags, v)) continue;
      const Vec4f& position = targetGlobals[island.mesh][v];
      float best = std::numeric_limits<float>::max();
      int winner = -1;
      uint32_t sloughVertex = 0;
      // Only the source islands paired with this island are searched, so a nearer vertex on an
      // unrelated part does not pass on its weights.
      for (uint32_t l : association[i]) {
        uint32_t vertex = 0;
        float distance = 0.f;
        if (Nearest(sloughTrees[l], position, vertex, distance) && distance < best) {
          best = distance;
          winner = static_cast<int>(l);
          sloughVertex = vertex;
        }
      }
      // No paired island offered a vertex, so the old weights stay and the vertex is only listed
      // for repair.
      if (winner < 0) {
        notProjected.insert(v);
      } else {
        const uint32_t m = sloughTrees[winner].mesh;
        // Writes the target's weights whether it returns true or false; false means they are just
        // a copy of the nearest vertex's.
        if (!ComputeWeightUsingProjection(sloughVertex, position, copies[m], sloughGlobals[m],
                                          m < sloughSelections.size() ? sloughSelections[m] : nullptr,
                                          jointMap, weights[v]))
          notProjected.insert(v);
      }
      ++done;
      // Covers 75 to 99 per cent of the range, following on from the votes. From 1 to 99 with half
      // the vertices done, it reports 1 + 98 * 0.87 = 86.26. `total` is above zero here, since
      // this vertex is counted in it.
      Progress(start +
               (end - start) * (75.f + 24.f * static_cast<float>(done) / static_cast<float>(total)) / 100.f);
    }
    // Repair runs only if the listed vertices are under a fifth of the whole island, unselected
    // vertices included: of 100 vertices, 19 are repaired and 20 are left as they are.
    if (static_cast<float>(notProjected.size()) < 0.2f * static_cast<float>(island.vertices.size()))
      CActionFixWeights::FixWeights(notProjected, targetNeighbours[island.mesh], accessor);
    // The weights of this mesh have just changed, so the skinning data compiled from them has to
    // be rebuilt.
    mesh->InvalidateMember(CMesh::___compiledSkinning);
  }

  // The sweep is a separate pass per mesh because several islands can write into the same weight
  // array.
  for (size_t m = 0; m < target.size(); ++m) {
    CArrayAccessor<CVertexWeightArray> accessor(
        target[m], target[m]->IsStartMode() ? CMesh::__RigidSkinWeightArray : CMesh::__SkinWeightArray);
    // Filled only when the mesh has no selection array, to treat every vertex as selected. It is
    // declared outside the expression so that the reference `flags` can bind to it and stay valid.
    std::vector<uint32_t> all;
    const std::vector<uint32_t>& flags =
        m < targetSelections.size() && targetSelections[m]
            ? *targetSelections[m]
            : (all = std::vector<uint32_t>(target[m]->GetVertexArray().size(), 1u));
    CMeshFn::SweepPostProcess(flags, sweep, accessor);
  }

  if (CScene* scene = SceneOf(target[0])) CSelectionManager::Get(scene)->DeselectAll_ForCopySkin_Geometry();
  const float seconds = static_cast<float>(timer.elapsed()) * 0.001f;
  CLogProgressManager::Get()->PostLogMessage(
      QStringLiteral("Skinning / Weights pasted on vertex selection in %1 seconds.")
          .arg(QString::number(seconds, 'g')),
      CLogProgressManager::LogInformation, true);
}
