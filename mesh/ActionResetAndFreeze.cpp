/*
 * Bakes the local matrix of unskinned meshes into their points and normals, so that the matrix can
 * become the identity while the shapes stay in place. The interactive path runs from SelfExec
 * through the action manager to Execute, which picks meshes out of the current selection and hands
 * them to PublicExecute; a caller with its own list can start there. Freeze does the work for one
 * mesh, and its later steps depend on the matrix and arrays it copied before overwriting them.
 */
#include "mesh/ActionResetAndFreeze.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/gtc/matrix_inverse.hpp>

CUserActionInfo<CActionResetAndFreeze> CActionResetAndFreeze::ActionInfo("CActionResetAndFreeze", 0);

namespace {

CDataObject* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? manager->GetCurrentScene() : nullptr;
}

// The selected objects of `scene`, in selection order.
std::vector<CDataObject*> Selected(CDataObject* scene) {
  std::vector<CDataObject*> objects;
  if (!scene || !scene->IsKindOf(CScene::ClassReg())) return objects;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(static_cast<CScene*>(scene))->GetSelectionList(selections, nullptr);
  // A selection entry hangs under the object it selects, so the object is the entry's parent.
  for (CSelection* selection : selections)
    if (selection && selection->GetParent()) objects.push_back(selection->GetParent());
  return objects;
}

bool IsUnskinned(const CDataObject* object) {
  return object && object->IsKindOf(CMesh::ClassReg()) && !static_cast<const CMesh*>(object)->IsSkinned();
}

// The direction `n` (w ignored) through the normal matrix, renormalised; a direction the matrix
// flattens to nothing stays the zero vector.
Vec4f TransformNormal(const glm::mat3& normalMatrix, const Vec4f& n) {
  const glm::vec3 turned = normalMatrix * glm::vec3(n.x, n.y, n.z);
  const float length = glm::length(turned);
  // Dividing only above the threshold keeps a zero-length normal from turning into NaN.
  const glm::vec3 unit = length > 1e-20f ? turned / length : turned;
  return Vec4f(unit.x, unit.y, unit.z, 0.f);
}

void Freeze(CMesh* mesh) {
  const Mat4f l = mesh->GetLTM();
  // Normals turned by L itself would tilt off the surface under uneven scaling. With L doubling x,
  // the normal (0.707, 0.707, 0) becomes (0.354, 0.707, 0) here and (0.447, 0.894, 0) once
  // renormalised.
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(l));
  SetMemberValue(mesh, CObject3D::__LTM, Mat4f(1.f));

  // These must be copies: the blendshape offsets below are relative to the old shape and are still
  // needed after the mesh's own arrays are replaced.
  const std::vector<Vec4f> oldVertices = mesh->GetVertexArray();
  const std::vector<Vec4f> oldNormals = mesh->GetNormalArray();
  const std::vector<uint32_t> normalIndices = mesh->GetNormalIArray();
  std::vector<Vec4f> vertices(oldVertices.size());
  for (size_t i = 0; i < oldVertices.size(); ++i) vertices[i] = l * oldVertices[i];
  std::vector<Vec4f> normals(oldNormals.size());
  for (size_t i = 0; i < oldNormals.size(); ++i) normals[i] = TransformNormal(normalMatrix, oldNormals[i]);
  SetMemberValue(mesh, CMesh::__VertexArray, vertices);
  SetMemberValue(mesh, CMesh::__NormalArray, normals);

  const CReferenceArray<CBlendshape>& targets = mesh->GetBlendshapeTargetArray();
  for (size_t b = 0; b < targets.GetCount(); ++b) {
    CBlendshape* target = targets.GetAt(b);
    if (!target) continue;
    std::vector<Vec4f> deltas = target->GetVertexArray();
    for (size_t j = 0; j < deltas.size() && j < oldVertices.size(); ++j) {
      const Vec4f shaped = oldVertices[j] + Vec4f(deltas[j].x, deltas[j].y, deltas[j].z, 0.f);
      // Both ends are moved and subtracted again, so L's translation cancels out. With L scaling
      // by 2 and moving x by 5, a vertex at x = 1 with offset 1 goes to 7, its shaped point to 9,
      // and the new offset is 2.
      deltas[j] = l * shaped - vertices[j];
    }
    std::vector<Vec4f> normalDeltas = target->GetNormalArray();
    // Normal offsets run parallel to the mesh's normal index list, not to its normal array: entry
    // j belongs to normal normalIndices[j]. An index past the normal array leaves its offset
    // unchanged.
    for (size_t j = 0; j < normalDeltas.size() && j < normalIndices.size(); ++j) {
      const uint32_t i = normalIndices[j];
      if (i >= oldNormals.size()) continue;
      const Vec4f shaped = oldNormals[i] + normalDeltas[j];
      normalDeltas[j] = TransformNormal(normalMatrix, shaped) - normals[i];
    }
    SetMemberValue(target, CBlendshape::__VertexArray, deltas);
    SetMemberValue(target, CBlendshape::__NormalArray, normalDeltas);
  }

  // The mesh's frame became the identity: its children take the old frame into their own.
  for (CDataObject* child : mesh->GetChildren())
    if (child->IsKindOf(CObject3D::ClassReg()))
      SetMemberValue(child, CObject3D::__LTM, Mat4f(l * static_cast<CObject3D*>(child)->GetLTM()));
}

}  // namespace

void CActionResetAndFreeze::Execute(const CParamListBase&, CParamList**) {
  std::vector<CMesh*> meshes;
  for (CDataObject* object : Selected(CurrentScene()))
    if (IsUnskinned(object)) meshes.push_back(static_cast<CMesh*>(object));
  PublicExecute(meshes);
}

bool CActionResetAndFreeze::CanSelfExec() {
  CDataObject* scene = CurrentScene();
  if (!scene || !scene->IsKindOf(CScene::ClassReg()) ||
      static_cast<CScene*>(scene)->GetInterfaceContextIndex() != 0)
    return false;
  const std::vector<CDataObject*> selected = Selected(scene);
  if (selected.empty()) return false;
  // One unsuitable object refuses the whole selection here, whereas Execute merely leaves it out.
  for (CDataObject* object : selected)
    if (!IsUnskinned(object)) return false;
  return true;
}

void CActionResetAndFreeze::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

// A mesh listed twice keeps its points on the second pass, because its matrix is the identity by
// then.
void CActionResetAndFreeze::PublicExecute(const std::vector<CMesh*>& meshes) {
  for (CMesh* mesh : meshes)
    if (mesh && !mesh->IsSkinned()) Freeze(mesh);
}
