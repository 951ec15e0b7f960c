// The meshes whose selection a selection manager redraws.

#include "app/selection/SelectionManager.h"

#include "app/selection/Selection.h"
#include "mesh/Mesh.h"

// Appends to `meshes` without clearing it, walking the selections from last to first. A copy-skin
// selection only raises the flag.
bool CSelectionManager::ComputeMeshesToRedraw(std::vector<CMesh*>& meshes) {
  bool copySkin = false;
  for (size_t i = _selections.GetCount(); i-- > 0;) {
    CSelection* selection = _selections[i];
    if (!selection) continue;
    if (selection->IsForCopySkin()) {
      copySkin = true;
      continue;
    }
    CDataObject* parent = selection->GetParent();
    if (!parent || !parent->IsKindOf(CMesh::ClassReg())) continue;
    auto* mesh = static_cast<CMesh*>(parent);
    mesh->DoUpdateMemberValue(CObject3D::__Flags);
    if (mesh->GetFlags() & 1u) meshes.push_back(mesh);
  }
  // Needs both a copy-skin selection and a non-empty list, counting entries the caller already had
  // there.
  return copySkin && !meshes.empty();
}
