// What the Transform window's rows ask of meshes.
#include "mesh/Mesh.h"
#include "transformui/TransformChannelRows.h"

namespace transformrows {

bool IsUnskinnedMesh(const CObject3D* object) {
  return object && object->IsKindOf(CMesh::ClassReg()) && !static_cast<const CMesh*>(object)->IsSkinned();
}

}  // namespace transformrows
