#pragma once

#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Object3D.h"

class CCharacterPose;
class CMaterial;

// The polygon mesh: a 3D object with its materials and its skinning state. Geometry, weights and
// drawing come with the mesh subsystem proper.
class CMesh : public CObject3D {
  POM_DATA_OBJECT(CMesh)

 public:
  static CMemberRefArrayStructAtom<CMaterial> __MaterialArray;
  static CMemberStructAtom<bool> __Skinned;
  static CMemberStructAtom<bool> __SkinnedWithPomelia;
  static CMemberStructAtom<bool> __SmoothSkinningProcessed;
  static CMemberStructAtom<bool> __SkinnedMeshIsLocked;
  static CMemberRefStructAtom<CReference<CCharacterPose>> __BindPose;

  CMesh();
  ~CMesh() override;

  const CReferenceArray<CMaterial>& GetMaterialArray() const { return _materialArray; }
  // Appends `material` to "MaterialArray" through an accessor.
  void AddMaterial(CMaterial* material);
  bool IsSkinned() const { return _skinned; }
  bool IsSkinnedWithPomelia() const { return _skinnedWithPomelia; }
  bool IsSmoothSkinningProcessed() const { return _smoothSkinningProcessed; }
  bool IsSkinnedMeshLocked() const { return _skinnedMeshIsLocked; }
  CCharacterPose* GetBindPose() const;

  // Only an unskinned mesh can be set as background.
  bool CanBeSetAsBackground() const override { return !_skinned; }
  bool CanReparent() const override { return true; }

 private:
  CReferenceArray<CMaterial> _materialArray;
  bool _skinned = false;
  bool _skinnedWithPomelia = false;
  bool _smoothSkinningProcessed = false;
  bool _skinnedMeshIsLocked = false;
  CReference<CCharacterPose> _bindPose;
};
