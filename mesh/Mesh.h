#pragma once

#include "mesh/VertexWeightArray.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Object3D.h"

#include <cstdint>
#include <vector>

class CCharacterPose;
class CMaterial;

// The polygon mesh: a 3D object with its materials and its skinning state. Geometry, weights and
// drawing come with the mesh subsystem proper.
class CMesh : public CObject3D {
  POM_DATA_OBJECT(CMesh)

 public:
  // One 16-byte element per vertex.
  static CMemberArrayStructAtom<Vec4f> __VertexArray;
  static CMemberRefArrayStructAtom<CMaterial> __MaterialArray;
  static CMemberStructAtom<bool> __Skinned;
  static CMemberStructAtom<bool> __SkinnedWithPomelia;
  static CMemberStructAtom<bool> __SmoothSkinningProcessed;
  static CMemberStructAtom<bool> __SkinnedMeshIsLocked;
  static CMemberRefStructAtom<CReference<CCharacterPose>> __BindPose;
  // Smooth skin weights: one influence list per vertex while skinned, empty otherwise.
  static CMemberArrayStructAtom<CVertexWeightArray> __SkinWeightArray;
  // Compiled data for skinning, blendshapes and drawing (never stored, recomputed once invalidated):
  // until the mesh draws, each holds the number of times it was recomputed.
  static CMemberStructAtom<uint32_t> ___compiledSkinning;
  static CMemberStructAtom<uint32_t> ___compiledBlendshapes;
  static CMemberStructAtom<uint32_t> ___optimizedRenderInfo;
  static CMemberStructAtom<uint32_t> ___optimizedRenderSelectionInfo;

  CMesh();
  ~CMesh() override;

  const std::vector<Vec4f>& GetVertexArray() const { return _vertexArray; }
  // Writes "VertexArray" through an accessor.
  void SetVertexArray(const std::vector<Vec4f>& vertices);
  const CReferenceArray<CMaterial>& GetMaterialArray() const { return _materialArray; }
  // Appends `material` to "MaterialArray" through an accessor.
  void AddMaterial(CMaterial* material);
  bool IsSkinned() const { return _skinned; }
  bool IsSkinnedWithPomelia() const { return _skinnedWithPomelia; }
  bool IsSmoothSkinningProcessed() const { return _smoothSkinningProcessed; }
  bool IsSkinnedMeshLocked() const { return _skinnedMeshIsLocked; }
  CCharacterPose* GetBindPose() const;
  const std::vector<CVertexWeightArray>& GetSkinWeightArray() const { return _skinWeightArray; }
  // Writes "SkinWeightArray" through an accessor.
  void SetSkinWeightArray(const std::vector<CVertexWeightArray>& weights);

  // Only an unskinned mesh can be set as background.
  bool CanBeSetAsBackground() const override { return !_skinned; }
  bool CanReparent() const override { return true; }
  void UpdateMemberValue(const CMemberAtomBase& member) override;

 private:
  std::vector<Vec4f> _vertexArray;
  CReferenceArray<CMaterial> _materialArray;
  bool _skinned = false;
  bool _skinnedWithPomelia = false;
  bool _smoothSkinningProcessed = false;
  bool _skinnedMeshIsLocked = false;
  CReference<CCharacterPose> _bindPose;
  std::vector<CVertexWeightArray> _skinWeightArray;
  uint32_t _compiledSkinning = 0;
  uint32_t _compiledBlendshapes = 0;
  uint32_t _optimizedRenderInfo = 0;
  uint32_t _optimizedRenderSelectionInfo = 0;
};
