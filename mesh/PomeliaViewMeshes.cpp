// The meshes-only walk of a view and its mesh selection overlay, here because they need the mesh
// class.

#include "scene/PomeliaView.h"

#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "render/RenderEngine.h"
#include "scene/Scene.h"

#include <vector>

void CPomeliaView::HierarchyRenderMeshes(CDataObject* object) {
  if (!object) return;
  if (object->IsKindOf(CMesh::ClassReg())) {
    auto* mesh = static_cast<CMesh*>(object);
    if (mesh->GetFlags() & CObject3D::FlagVisible) {
      CRenderEngine* engine = CRenderEngine::GetOrNot();
      if (engine) {
        engine->PushWorldMatrix();
        engine->MultModelViewMatrix(mesh->GetRenderGTM());
      }
      mesh->Render();
      if (engine) engine->PopWorldMatrix();
    }
  }
  // A hidden object does not hide its children.
  for (CDataObject* child : object->GetChildren()) HierarchyRenderMeshes(child);
}

void CPomeliaView::RenderMeshSelectionOverlay(CScene* scene) {
  if (!scene) return;
  std::vector<CMesh*> meshes;
  if (!CSelectionManager::Get(scene)->ComputeMeshesToRedraw(meshes)) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  for (CMesh* mesh : meshes) {
    if (engine) {
      engine->PushWorldMatrix();
      engine->MultModelViewMatrix(mesh->GetRenderGTM());
    }
    const bool skinned = mesh->IsRenderSkinned();
    // The joints' matrices of the drawn frame: no pass may have drawn the mesh in this view.
    if (skinned) mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
    mesh->RenderSelection(mesh->GetBlendshapeInfluenceArray(), nullptr, skinned);
    if (engine) engine->PopWorldMatrix();
  }
}
