// What the scene reads of its meshes: the mesh whose blendshapes are edited, and the erasure of the
// material copies that no mesh uses.

#include "scene/Scene.h"

#include "mesh/Mesh.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "scene/Material.h"

#include <set>
#include <vector>

// The binding of the scene's reference to the mesh whose blendshapes are edited (registered in
// scene/Scene.cpp).
template class CMemberRefStructAtom<CReference<CMesh>>;

CMesh* CScene::GetCurrentBlendshapeMesh() const {
  return _currentBlendshapeMesh.Get();
}

void CScene::DeleteMaterialCopy() {
  CDummy* folder = GetMaterialDummy();
  if (!folder) return;
  std::vector<CMesh*> meshes;
  GetChildrenOfKindRec(meshes);
  std::set<const CDataObject*> used;
  for (const CMesh* mesh : meshes)
    for (size_t i = 0; i < mesh->GetMaterialArray().GetCount(); ++i)
      used.insert(mesh->GetMaterialArray().GetAt(i));
  std::vector<CDataObject*> unused;
  for (CDataObject* child : folder->GetChildren())
    if (child->IsKindOf(CMaterial::ClassReg()) && !used.count(child)) unused.push_back(child);
  for (CDataObject* material : unused) material->Erase();
}
