/*
 * Turns user actions into changes of the vertex selections and locks of a scene's meshes, and
 * gives vertex sets a text form that can travel as an action parameter. An action's Execute reads
 * its parameters and usually hands them to a static-style Apply, which does the work. The grow,
 * shrink, fill and invert actions can also start themselves: SelfExec sends the current scene
 * through the action manager, which leads back to Execute. They share one pattern: list the vertex
 * selections, compute marks from a selection's entries, then apply the marks in one call.
 * Selections are child objects of their mesh and can vanish when emptied, so the order of the
 * steps matters.
 */
#include "mesh/VertexSelectionActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

// Each info carries its class name as a string; the SelfExec methods pass theirs to the action
// manager to say which action to run.
CUserActionInfo<CActionSelectVertices> CActionSelectVertices::ActionInfo("CActionSelectVertices", 0);
CUserActionInfo<CActionExpandVerticesSelection> CActionExpandVerticesSelection::ActionInfo(
    "CActionExpandVerticesSelection", 0);
CUserActionInfo<CActionContractVerticesSelection> CActionContractVerticesSelection::ActionInfo(
    "CActionContractVerticesSelection", 0);
CUserActionInfo<CActionFloodVerticesSelection> CActionFloodVerticesSelection::ActionInfo(
    "CActionFloodVerticesSelection", 0);
CUserActionInfo<CActionInvertVerticesSelection> CActionInvertVerticesSelection::ActionInfo(
    "CActionInvertVerticesSelection", 0);
CUserActionInfo<CActionDeselectAllGeometry> CActionDeselectAllGeometry::ActionInfo(
    "CActionDeselectAllGeometry", 0);
CUserActionInfo<CActionDeselectAll_NotForCopySkin_Geometry>
    CActionDeselectAll_NotForCopySkin_Geometry::ActionInfo("CActionDeselectAll_NotForCopySkin_Geometry", 0);
CUserActionInfo<CActionDeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection>
    CActionDeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection::ActionInfo(
        "CActionDeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection", 0);
CUserActionInfo<CActionLockSkinnedMeshes> CActionLockSkinnedMeshes::ActionInfo("CActionLockSkinnedMeshes", 0);

// ---- CVertexFlags ----

CVertexFlags::CVertexFlags(const std::vector<bool>& bits) {
  // Builds the shortest list of inclusive ranges in increasing order: a set bit just after the
  // last range extends it, any other opens a new one. Bits 0,1,1,0,1 give (1,1), then (1,2), then
  // (4,4) as a second range.
  for (size_t v = 0; v < bits.size(); ++v) {
    if (!bits[v]) continue;
    const auto vertex = static_cast<uint32_t>(v);
    if (!_ranges.empty() && _ranges.back().second + 1 == vertex)
      _ranges.back().second = vertex;
    else
      _ranges.emplace_back(vertex, vertex);
  }
}

// Refuses a set that reaches past `count` instead of clipping it, and then leaves `bits` as it
// was. On success the old content of `bits` is replaced.
bool CVertexFlags::ToBits(size_t count, std::vector<bool>& bits) const {
  if (GetEnd() > count) return false;
  bits.assign(count, false);
  // The counter is 64 bits wide because a range may end at 4294967295: a 32-bit counter would wrap
  // to 0 there and the loop would not end.
  for (const Range& range : _ranges)
    for (uint64_t v = range.first; v <= range.second; ++v) bits[v] = true;
  return true;
}

// Vertices 1, 2 and 4 are written as {1-2, 4}; a range of one vertex has no dash, and an empty set
// is {}.
QString CVertexFlags::ToString() const {
  QString text(QLatin1Char('{'));
  for (size_t i = 0; i < _ranges.size(); ++i) {
    if (i) text += QLatin1String(", ");
    text += QString::number(_ranges[i].first);
    if (_ranges[i].second != _ranges[i].first) text += QLatin1Char('-') + QString::number(_ranges[i].second);
  }
  return text + QLatin1Char('}');
}

namespace {

// A plain unsigned decimal of at most 32 bits (no sign, blank or base prefix).
bool ReadIndex(const QString& text, uint32_t& value) {
  // Ten digits are enough for 4294967295, and a text that short cannot overflow the 64-bit
  // conversion below. The range test then turns down ten-digit values such as 4294967296.
  if (text.isEmpty() || text.size() > 10) return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  const qulonglong number = text.toULongLong();
  if (number > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

bool CVertexFlags::FromString(const QString& token) {
  // Cleared first, so a token that fails to parse leaves an empty set, not the previous one. The
  // new ranges are gathered in a local list and moved in only once every element has been
  // accepted.
  _ranges.clear();
  std::vector<QString> elements;
  if (!paramtext::SplitList(token, QLatin1Char('{'), QLatin1Char('}'), elements)) return false;
  std::vector<Range> ranges;
  ranges.reserve(elements.size());
  for (const QString& element : elements) {
    // Splits at the first dash. In "1-2-3" the second part is "2-3", which ReadIndex rejects for
    // its dash; "-3" fails on its empty first part, and "5-3" because it runs backwards.
    const int dash = element.indexOf(QLatin1Char('-'));
    Range range;
    if (dash < 0) {
      if (!ReadIndex(element, range.first)) return false;
      range.second = range.first;
    } else if (!ReadIndex(element.left(dash), range.first) ||
               !ReadIndex(element.mid(dash + 1), range.second) || range.second < range.first) {
      return false;
    }
    // Ranges must increase without overlapping, so {1-4, 4} is refused. Adjacent ones such as
    // {1-2, 3} pass and stay two ranges.
    if (!ranges.empty() && range.first <= ranges.back().second) return false;
    ranges.push_back(range);
  }
  _ranges = std::move(ranges);
  return true;
}

namespace {

// Null when there is no dialog manager or when its current scene is not a CScene; the CanSelfExec
// methods rest on this.
CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

// Passes the scene as the single parameter, the form ReadScene expects on the other side. Without
// a current scene nothing is run.
void RunOnCurrentScene(const CUserActionInfoBase& info) {
  if (CScene* scene = CurrentScene())
    CUserActionManager::Get()->ExecuteAction(info, CParamList(1, new CParameterDirect<CScene*>(scene)),
                                             nullptr);
}

CScene* ReadScene(const CParamListBase& params) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  return scene;
}

// The first CSelection child of `object`, in child order, or null.
CSelection* FirstSelection(CDataObject* object) {
  for (CDataObject* child : object->GetChildren())
    if (child->IsKindOf(CSelection::ClassReg())) return static_cast<CSelection*>(child);
  return nullptr;
}

// A vertex selection of a mesh, with the mesh.
struct MeshSelection {
  CMesh* mesh;
  CSelection* selection;
};

// The vertex selections of the scene whose parent is a mesh, skin-copy ones only when asked.
std::vector<MeshSelection> VertexSelections(CScene* scene, bool withCopySkin) {
  // The result is a separate list, so callers can change selections while they walk it, even when
  // one erases itself. A null scene gives an empty list, which lets the Apply methods take one
  // without a test of their own.
  std::vector<MeshSelection> found;
  CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr;
  if (!manager) return found;
  std::vector<CSelection*> selections;
  manager->GetSelectionList(selections, &CMesh::__VertexArray);
  for (CSelection* selection : selections) {
    if (!selection || (!withCopySkin && selection->IsForCopySkin())) continue;
    auto* mesh = dynamic_cast<CMesh*>(selection->GetParent());
    if (mesh) found.push_back({mesh, selection});
  }
  return found;
}

// One bit per entry of the selection: selected (`selected` true) or not.
std::vector<bool> SelectedBits(const CSelection* selection, bool selected) {
  // Any nonzero entry counts as selected. Calls with true and with false on the same selection
  // give exact complements.
  const std::vector<uint32_t>& entries = selection->GetSelectionArray();
  std::vector<bool> bits(entries.size());
  for (size_t v = 0; v < entries.size(); ++v) bits[v] = (entries[v] != 0) == selected;
  return bits;
}

bool Any(const std::vector<bool>& bits) {
  for (bool bit : bits)
    if (bit) return true;
  return false;
}

}  // namespace

// ---- CActionSelectVertices ----

void CActionSelectVertices::Execute(const CParamListBase& params, CParamList**) {
  CObject3D* object = nullptr;
  CVertexFlags vertices;
  unsigned flags = 0;
  params.ReadParams(3, new CReadParameterDirect<CObject3D*>(&object),
                    new CReadParameterDirect<CVertexFlags>(&vertices),
                    new CReadParameterDirect<unsigned>(&flags));
  // Only meshes have vertices to select.
  auto* mesh = dynamic_cast<CMesh*>(object);
  if (!mesh) return;
  // The vertex array is brought up to date before its size is used to check the set. A set with a
  // vertex past the end drops the whole action.
  mesh->DoUpdateMemberValue(CMesh::__VertexArray);
  std::vector<bool> bits;
  if (!vertices.ToBits(mesh->GetVertexArray().size(), bits)) return;
  Apply(mesh, std::move(bits), flags);
}

bool CActionSelectVertices::Apply(CMesh* mesh, std::vector<bool> bits, unsigned flags) {
  // `bits` is taken by value because the visibility filter below edits it. The result is true only
  // when the request reached the selection.
  if (!mesh) return false;
  // The flag word's low half, read as a signed value: its sign bit asks for a deselection.
  const bool deselect = static_cast<int16_t>(flags & 0xFFFFu) < 0;
  // These tests come before any selection is created, so a refused request on a skinned mesh does
  // not leave a new empty selection behind.
  if (mesh->IsSkinned()) {
    if (!mesh->ClearSelectedVerticesNotVisibleAndCheckThereIsOneToSelect(bits)) return false;
    if (mesh->IsSkinnedMeshLocked()) return false;
  }
  CSelection* selection = FirstSelection(mesh);
  if (selection && selection->IsForCopySkin()) return false;
  if (!selection) {
    // With no selection there is nothing to deselect, so none is created for it.
    if (deselect) return false;
    selection = CSelection::Create_();
    selection->SetParent(mesh);
  }
  // Covers a selection just created as well as an existing one without a target; a target already
  // set is kept.
  if (!selection->GetTargetMember()) selection->SetTargetMember(mesh->GetMemberData(CMesh::__VertexArray));
  if (deselect)
    selection->DeselectElements(bits);
  else
    selection->SelectElements(bits);
  return true;
}

// ---- Grow, shrink, fill, invert ----

void CActionExpandVerticesSelection::Execute(const CParamListBase& params, CParamList**) {
  Apply(ReadScene(params));
}

bool CActionExpandVerticesSelection::CanSelfExec() {
  return CurrentScene() != nullptr;
}

void CActionExpandVerticesSelection::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}

// Marks each unselected vertex that has a selected neighbour. On a chain 0-1-2-3 with 1 selected,
// it adds 0 and 2; 3 has to wait for another run. Skin-copy selections grow too, unlike in the
// shrink, fill and invert actions.
void CActionExpandVerticesSelection::Apply(CScene* scene) {
  std::vector<std::vector<uint32_t>> neighbours;
  for (const MeshSelection& each : VertexSelections(scene, true)) {
    // A reference to the selection's own array, so the marks are collected apart and applied after
    // the loop. The bounds tests allow for entry and neighbour lists of different lengths.
    const std::vector<uint32_t>& entries = each.selection->GetSelectionArray();
    std::vector<bool> marks(entries.size(), false);
    each.mesh->GetVertexNeighbourConnexions(neighbours);
    // Marks do not count as selected: one ring of edges per run.
    for (size_t v = 0; v < entries.size() && v < neighbours.size(); ++v) {
      if (entries[v]) continue;
      for (uint32_t next : neighbours[v])
        if (next < entries.size() && entries[next]) {
          marks[v] = true;
          break;
        }
    }
    // Hidden vertices are dropped from the marks; the returned answer is not used, as Any decides
    // afterwards whether something is left.
    each.mesh->ClearSelectedVerticesNotVisibleAndCheckThereIsOneToSelect(marks);
    if (Any(marks)) each.selection->SelectElements(marks);
  }
}

void CActionContractVerticesSelection::Execute(const CParamListBase& params, CParamList**) {
  Apply(ReadScene(params));
}

bool CActionContractVerticesSelection::CanSelfExec() {
  return CurrentScene() != nullptr;
}

void CActionContractVerticesSelection::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}

// Removes the rim of the selection: selected vertices with an unselected neighbour. On a chain
// 0-1-2-3-4 with 1, 2 and 3 selected, only 2 remains. The mesh's own border does not count as a
// rim: with 0 and 1 selected, 0 stays, and a fully selected mesh is unchanged.
void CActionContractVerticesSelection::Apply(CScene* scene) {
  std::vector<std::vector<uint32_t>> neighbours;
  for (const MeshSelection& each : VertexSelections(scene, false)) {
    const std::vector<uint32_t>& entries = each.selection->GetSelectionArray();
    std::vector<bool> marks(entries.size(), false);
    each.mesh->GetVertexNeighbourConnexions(neighbours);
    for (size_t v = 0; v < entries.size() && v < neighbours.size(); ++v) {
      if (!entries[v]) continue;
      for (uint32_t next : neighbours[v])
        if (next < entries.size() && !entries[next]) {
          marks[v] = true;
          break;
        }
    }
    // The selection erases itself when this empties it.
    if (Any(marks)) each.selection->DeselectElements(marks);
  }
}

void CActionFloodVerticesSelection::Execute(const CParamListBase& params, CParamList**) {
  Apply(ReadScene(params));
}

bool CActionFloodVerticesSelection::CanSelfExec() {
  return CurrentScene() != nullptr;
}

void CActionFloodVerticesSelection::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}

// Uses the selected vertices as seeds. Filtering after the flood, not before, lets it reach
// visible vertices that are connected to the seeds only through hidden ones.
void CActionFloodVerticesSelection::Apply(CScene* scene) {
  std::vector<std::vector<uint32_t>> neighbours;
  for (const MeshSelection& each : VertexSelections(scene, false)) {
    each.mesh->GetVertexNeighbourConnexions(neighbours);
    // The flood runs through hidden vertices; only the marks are filtered.
    std::vector<bool> marks = CMeshFn::FloodMarks(SelectedBits(each.selection, true), neighbours);
    each.mesh->ClearSelectedVerticesNotVisibleAndCheckThereIsOneToSelect(marks);
    if (Any(marks)) each.selection->SelectElements(marks);
  }
}

void CActionInvertVerticesSelection::Execute(const CParamListBase& params, CParamList**) {
  Apply(ReadScene(params));
}

bool CActionInvertVerticesSelection::CanSelfExec() {
  return CurrentScene() != nullptr;
}

void CActionInvertVerticesSelection::SelfExec() {
  RunOnCurrentScene(ActionInfo);
}

void CActionInvertVerticesSelection::Apply(CScene* scene) {
  for (const MeshSelection& each : VertexSelections(scene, false)) {
    // Both sets are copied before anything changes, since the first call below alters the entries.
    // With 0 and 1 selected out of four, 2 and 3 are added, then 0 and 1 removed. Hidden vertices
    // are not added, but those already selected are removed.
    const std::vector<bool> selected = SelectedBits(each.selection, true);
    std::vector<bool> unselected = SelectedBits(each.selection, false);
    each.mesh->ClearSelectedVerticesNotVisibleAndCheckThereIsOneToSelect(unselected);
    if (Any(unselected)) each.selection->SelectElements(unselected);
    // Last: deselecting everything erases the selection.
    each.selection->DeselectElements(selected);
  }
}

// ---- Deselections ----

void CActionDeselectAllGeometry::Execute(const CParamListBase& params, CParamList**) {
  // A null scene makes this and the two deselections below do nothing; what counts as deselectable
  // is decided by the selection manager.
  if (CScene* scene = ReadScene(params)) CSelectionManager::Get(scene)->DeselectAllGeometry();
}

void CActionDeselectAll_NotForCopySkin_Geometry::Execute(const CParamListBase& params, CParamList**) {
  if (CScene* scene = ReadScene(params)) CSelectionManager::Get(scene)->DeselectAll_NotForCopySkin_Geometry();
}

void CActionDeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection::Execute(const CParamListBase& params,
                                                                                 CParamList**) {
  if (CScene* scene = ReadScene(params))
    CSelectionManager::Get(scene)->DeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection();
}

// ---- Locks ----

namespace {

void Lock(CMesh* mesh) {
  // CActionSelectVertices::Apply refuses a locked skinned mesh, so the vertex selection is erased
  // before the lock is set. Only the mesh's first selection is looked at, and one with another
  // target stays.
  CSelection* selection = FirstSelection(mesh);
  if (selection && selection->GetTargetMemberName() == CMesh::__VertexArray) selection->Erase();
  SetMemberValue(mesh, CMesh::__SkinnedMeshIsLocked, true);
}

void Unlock(CMesh* mesh) {
  // The vertex selection erased by Lock is not brought back.
  SetMemberValue(mesh, CMesh::__SkinnedMeshIsLocked, false);
}

// The meshes selected as objects, in selection order.
std::vector<CMesh*> SelectedMeshes(CScene* scene) {
  // A list of meshes, not selections, is returned, so Lock can erase selections while the caller
  // loops. A mesh may appear twice; the lock tests in Apply make the second pass harmless.
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  std::vector<CMesh*> meshes;
  for (CSelection* selection : selections)
    if (auto* mesh = selection ? dynamic_cast<CMesh*>(selection->GetParent()) : nullptr)
      meshes.push_back(mesh);
  return meshes;
}

std::vector<CMesh*> CharacterMeshes(CScene* scene) {
  std::vector<CMesh*> meshes;
  // Without a current character the list is empty, so UnlockAll and Isolate then change nothing.
  if (CCharacter* character = scene->GetCurrentCharacter()) character->GetChildrenOfKindRec(meshes);
  return meshes;
}

}  // namespace

void CActionLockSkinnedMeshes::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  unsigned mode = 0;
  params.ReadParams(2, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<unsigned>(&mode));
  Apply(scene, mode);
}

void CActionLockSkinnedMeshes::Apply(CScene* scene, unsigned mode) {
  // Each mode tests a mesh's state first and writes only to meshes whose lock has to change.
  if (!scene) return;
  switch (mode) {
    case LockSelected:
      for (CMesh* mesh : SelectedMeshes(scene))
        if (!mesh->IsLockedSkinned()) Lock(mesh);
      break;
    case UnlockSelected:
      for (CMesh* mesh : SelectedMeshes(scene))
        if (mesh->IsLockedSkinned()) Unlock(mesh);
      break;
    case UnlockAll:
      for (CMesh* mesh : CharacterMeshes(scene))
        if (mesh->IsLockedSkinned()) Unlock(mesh);
      break;
    case Isolate: {
      // Read before the loop, because Lock may erase selections on the way; afterwards only the
      // parent's pointer is compared. The mesh owning the last selection ends up unlocked and the
      // character's others locked. If there is no last selection, or its parent is not one of
      // these meshes, all of them are locked.
      CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
      CDataObject* lastObject = last ? last->GetParent() : nullptr;
      for (CMesh* mesh : CharacterMeshes(scene)) {
        if (mesh == lastObject) {
          if (mesh->IsLockedSkinned()) Unlock(mesh);
        } else if (!mesh->IsLockedSkinned()) {
          Lock(mesh);
        }
      }
      break;
    }
    // An unknown mode is ignored.
    default:
      break;
  }
}
