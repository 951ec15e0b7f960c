#include "mesh/Mesh.h"

#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/CharacterPose.h"
#include "scene/Material.h"

POM_DATA_OBJECT_CLASS(CMesh, CObject3D, "Mesh", 0, "Mesh");
POM_MEMBER(CMesh, MaterialArray, _materialArray, 0);
POM_MEMBER(CMesh, Skinned, _skinned, 0);
POM_MEMBER(CMesh, SkinnedWithPomelia, _skinnedWithPomelia, 0);
POM_MEMBER(CMesh, SmoothSkinningProcessed, _smoothSkinningProcessed, 0);
POM_MEMBER(CMesh, SkinnedMeshIsLocked, _skinnedMeshIsLocked, 0);
POM_MEMBER(CMesh, BindPose, _bindPose, 0);

CMesh::CMesh() = default;

CMesh::~CMesh() = default;

CCharacterPose* CMesh::GetBindPose() const {
  return _bindPose.Get();
}

void CMesh::AddMaterial(CMaterial* material) {
  CRefArrayAccessor<CMaterial> accessor(this, __MaterialArray);
  accessor.Insert(static_cast<uint32_t>(_materialArray.GetCount()), material);
}
