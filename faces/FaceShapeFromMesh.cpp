/*
 * Turns selected sculpted meshes into target shapes of the mesh selected last. Execute splits the
 * selection into base and copies, lets CheckTheyAreCompatible refuse a copy of another topology
 * with a logged warning, and passes the rest to ComputeFaceShapeDifferences. The differences fill
 * a new CBlendshape, which is appended to the base's target array and selected before the copy is
 * erased. Vertices and corners are paired purely by index, so the topology test has to come before
 * the subtraction.
 */
#include "faces/FaceShapeFromMesh.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/Blendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>
#include <cmath>

CUserActionInfo<CActionSetMeshAsFaceShape> CActionSetMeshAsFaceShape::ActionInfo("CActionSetMeshAsFaceShape",
                                                                                 0);

namespace {

// Null without a dialog manager, without a current scene, or when that object is not a CScene; the
// kind test is what makes the static_cast valid.
CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

// Differences whose full length is at most this are the copy's rounding noise, not a sculpt.
constexpr float kUnmoved = 1e-5f;

}  // namespace

void ComputeFaceShapeDifferences(const std::vector<Vec4f>& baseVertices,
                                 const std::vector<uint32_t>& baseVertexIndices,
                                 const std::vector<Vec4f>& baseNormals,
                                 const std::vector<uint32_t>& baseNormalIndices,
                                 const std::vector<Vec4f>& shapeVertices,
                                 const std::vector<Vec4f>& shapeNormals,
                                 const std::vector<uint32_t>& shapeNormalIndices, FaceShapeDifferences& out) {
  const size_t vertexCount = shapeVertices.size();
  // Only indices present in both meshes can be subtracted. With 10 shape vertices and 8 base
  // vertices, entries 0 to 7 get differences and 8 and 9 become zero.
  const size_t common = std::min(vertexCount, baseVertices.size());
  out.vertices.resize(vertexCount);
  for (size_t v = 0; v < common; ++v) out.vertices[v] = shapeVertices[v] - baseVertices[v];
  // The tail is filled explicitly because resize keeps old values when the caller passes an `out`
  // that already holds data.
  std::fill(out.vertices.begin() + static_cast<std::ptrdiff_t>(common), out.vertices.end(), Vec4f(0.f));

  // Every used vertex counts once, however many corners share it: the largest length is the same.
  std::vector<uint8_t> used(vertexCount, 0);
  for (uint32_t v : baseVertexIndices)
    if (v < vertexCount) used[v] = 1;
  float largest = 0.f;
  for (size_t v = 0; v < vertexCount; ++v) {
    if (!used[v]) continue;
    const Vec4f& d = out.vertices[v];
    // Squared lengths are compared, so a single square root at the end is enough. The full length
    // decides whether a vertex counts, the length without z is what it contributes: a difference
    // of (3, 4, 12, 0) passes with 13 and contributes 5.
    const float planar = d.x * d.x + d.y * d.y + d.w * d.w;
    if (planar + d.z * d.z <= kUnmoved * kUnmoved) continue;
    largest = std::max(largest, planar);
  }
  out.maxLength = std::sqrt(largest);

  const size_t corners = shapeNormalIndices.size();
  out.normals.resize(corners);
  for (size_t c = 0; c < corners; ++c) {
    const uint32_t b = shapeNormalIndices[c];
    // Normals are matched corner by corner, each side through its own index array. A corner the
    // base lacks gets UINT32_MAX, which fails the range test below and so yields a zero
    // difference.
    const uint32_t a = c < baseNormalIndices.size() ? baseNormalIndices[c] : UINT32_MAX;
    out.normals[c] =
        b < shapeNormals.size() && a < baseNormals.size() ? shapeNormals[b] - baseNormals[a] : Vec4f(0.f);
  }
}

bool CActionSetMeshAsFaceShape::GetSelectedMeshWithAndWithoutBlendshape(CMesh*& base,
                                                                        std::vector<CMesh*>& others) {
  base = nullptr;
  others.clear();
  CScene* scene = CurrentScene();
  if (!scene) return false;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    // A selection is a child of the object it selects, so its parent is the selected object. A
    // single one that is not a mesh voids the whole result: picking two meshes and a joint returns
    // false.
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    auto* mesh = object && object->IsKindOf(CMesh::ClassReg()) ? static_cast<CMesh*>(object) : nullptr;
    if (!mesh) {
      base = nullptr;
      others.clear();
      return false;
    }
    // Being selected last is the only thing that marks the base. With C1, C2 and then A selected,
    // A is the base and `others` is C1, C2.
    if (mesh->IsLastSelected())
      base = mesh;
    else
      others.push_back(mesh);
  }
  if (base && !others.empty()) return true;
  base = nullptr;
  others.clear();
  return false;
}

// The tests go from cheap to costly and the first mismatch chooses the message. Equal counts are
// not enough: corners 0,1,2,3 against 0,3,2,1 use the same four vertices, yet are refused because
// corner 1 would pair different ones.
QString CActionSetMeshAsFaceShape::CheckTheyAreCompatible(uint32_t vertexCountA, uint32_t normalCountA,
                                                          const std::vector<uint32_t>& vertexIndicesA,
                                                          const std::vector<uint32_t>& normalIndicesA,
                                                          uint32_t vertexCountB, uint32_t normalCountB,
                                                          const std::vector<uint32_t>& vertexIndicesB,
                                                          const std::vector<uint32_t>& normalIndicesB,
                                                          const QString& name) {
  if (vertexCountA != vertexCountB || normalCountA != normalCountB)
    return QStringLiteral(
               "The mesh '%1' has not the same number of vertices or normals. Impossible to set this mesh "
               "as face shape.")
        .arg(name);
  if (vertexIndicesA.size() != vertexIndicesB.size() || normalIndicesA.size() != normalIndicesB.size())
    return QStringLiteral(
               "The mesh '%1' has not the same number of vertice or normal index array. Impossible to set "
               "this mesh as face shape.")
        .arg(name);
  if (vertexIndicesA != vertexIndicesB || normalIndicesA != normalIndicesB)
    return QStringLiteral(
               "The mesh '%1' has not the same vertice or normal index array. Impossible to set this mesh as "
               "face shape.")
        .arg(name);
  return QString();
}

// Looks at the selection only, not at the topology, so the command can be offered and still refuse
// every copy with a warning.
bool CActionSetMeshAsFaceShape::CanSelfExec() {
  CMesh* base = nullptr;
  std::vector<CMesh*> others;
  return GetSelectedMeshWithAndWithoutBlendshape(base, others);
}

void CActionSetMeshAsFaceShape::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionSetMeshAsFaceShape::Execute(const CParamListBase&, CParamList**) {
  CMesh* base = nullptr;
  std::vector<CMesh*> others;
  // The meshes are gathered into local storage before the loop, because selecting shapes and
  // erasing copies changes the selection while the loop runs.
  if (!GetSelectedMeshWithAndWithoutBlendshape(base, others)) return;
  for (CMesh* mesh : others) {
    const QString name = mesh->GetName().GetName();
    const QString refusal =
        CheckTheyAreCompatible(static_cast<uint32_t>(base->GetVertexArray().size()),
                               static_cast<uint32_t>(base->GetNormalArray().size()), base->GetVertexIArray(),
                               base->GetNormalIArray(), static_cast<uint32_t>(mesh->GetVertexArray().size()),
                               static_cast<uint32_t>(mesh->GetNormalArray().size()), mesh->GetVertexIArray(),
                               mesh->GetNormalIArray(), name);
    if (!refusal.isEmpty()) {
      CLogProgressManager::Get()->PostLogMessage(refusal, CLogProgressManager::LogWarning, false);
      // A refused copy does not stop the others from being turned into shapes.
      continue;
    }

    // Declared inside the loop, since its vectors are moved into the shape below and the next copy
    // needs fresh ones.
    FaceShapeDifferences differences;
    ComputeFaceShapeDifferences(base->GetVertexArray(), base->GetVertexIArray(), base->GetNormalArray(),
                                base->GetNormalIArray(), mesh->GetVertexArray(), mesh->GetNormalArray(),
                                mesh->GetNormalIArray(), differences);

    CBlendshape* shape = CBlendshape::Create_();
    CDataObject* folder = base->GetBlendshapesDummy();
    // Without a blendshape folder the shape hangs directly below the base mesh.
    shape->SetParent(folder ? folder : static_cast<CDataObject*>(base));
    shape->SetName(CAtom(name));
    SetMemberValue(shape, CBlendshape::__MaxLength, differences.maxLength);
    SetMemberValue(shape, CBlendshape::__VertexArray, std::move(differences.vertices));
    SetMemberValue(shape, CBlendshape::__NormalArray, std::move(differences.normals));
    {
      CRefArrayAccessor<CBlendshape> targets(base, CMesh::__BlendshapeTargetArray);
      // Inserting at the current count appends, so existing targets keep their indices: with three
      // targets, the first new shape gets index 3 and the next 4.
      targets.Insert(static_cast<uint32_t>(targets.Array().GetCount()), shape);
    }
    CSelection::SelectObject(shape);
    // A copy that holds the base would take the base and its new shape with it: it stays.
    if (!mesh->IsAncestor(base)) mesh->Erase();
  }
}
