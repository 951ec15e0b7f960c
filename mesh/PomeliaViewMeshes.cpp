// The meshes-only walk of a view, here because it needs the mesh class.

#include "scene/PomeliaView.h"

#include "mesh/Mesh.h"
#include "render/RenderEngine.h"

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
