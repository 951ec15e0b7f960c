#include "mesh/Mesh.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/CharacterPose.h"
#include "scene/Material.h"

POM_DATA_OBJECT_CLASS(CMesh, CObject3D, "Mesh", 0, "Mesh");
POM_MEMBER(CMesh, VertexArray, _vertexArray, 0);
POM_MEMBER(CMesh, MaterialArray, _materialArray, 0);
POM_MEMBER(CMesh, Skinned, _skinned, 0);
POM_MEMBER(CMesh, SkinnedWithPomelia, _skinnedWithPomelia, 0);
POM_MEMBER(CMesh, SmoothSkinningProcessed, _smoothSkinningProcessed, 0);
POM_MEMBER(CMesh, SkinnedMeshIsLocked, _skinnedMeshIsLocked, 0);
POM_MEMBER(CMesh, BindPose, _bindPose, 0);
POM_MEMBER(CMesh, SkinWeightArray, _skinWeightArray, 0);
POM_MEMBER(CMesh, _compiledSkinning, _compiledSkinning, 0x5D);
POM_MEMBER(CMesh, _compiledBlendshapes, _compiledBlendshapes, 0x5D);
POM_MEMBER(CMesh, _optimizedRenderInfo, _optimizedRenderInfo, 0x1D);
POM_MEMBER(CMesh, _optimizedRenderSelectionInfo, _optimizedRenderSelectionInfo, 0x1D);

CMesh::CMesh() = default;

CMesh::~CMesh() = default;

CCharacterPose* CMesh::GetBindPose() const {
  return _bindPose.Get();
}

void CMesh::SetVertexArray(const std::vector<Vec4f>& vertices) {
  SetMemberValue(this, __VertexArray, vertices);
}

void CMesh::SetSkinWeightArray(const std::vector<CVertexWeightArray>& weights) {
  SetMemberValue(this, __SkinWeightArray, weights);
}

void CMesh::UpdateMemberValue(const CMemberAtomBase& member) {
  CObject3D::UpdateMemberValue(member);
  for (auto* compiled : {&___compiledSkinning, &___compiledBlendshapes, &___optimizedRenderInfo,
                         &___optimizedRenderSelectionInfo})
    if (&member == compiled) {
      CAccessor accessor(this, *compiled);
      ++accessor.Value();
    }
}

void CMesh::AddMaterial(CMaterial* material) {
  CRefArrayAccessor<CMaterial> accessor(this, __MaterialArray);
  accessor.Insert(static_cast<uint32_t>(_materialArray.GetCount()), material);
}
