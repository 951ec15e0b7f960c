#pragma once

#include "objectmodel/ValueTypes.h"
#include "scene/Object3D.h"

#include <cstdint>
#include <vector>

// The holder of one blendshape target shape. It keeps the name it is given: no uniqueness rule of
// its character applies to it. "VertexArray" holds one offset from the mesh's rest position per mesh
// vertex (w = 0), "NormalArray" one normal per normal-index entry of the mesh. The mesh gives each
// target its position among the mesh's targets and the influence list that draws it alone; both
// are transient.
class CBlendshape : public CObject3D {
  POM_DATA_OBJECT(CBlendshape)

 public:
  static CMemberArrayStructAtom<Vec4f> __VertexArray;
  static CMemberArrayStructAtom<Vec4f> __NormalArray;
  static CMemberStructAtom<float> __MaxLength;

  CBlendshape();
  ~CBlendshape() override;

  bool StripsTrailingDigitsFromName() const override { return false; }

  const std::vector<Vec4f>& GetVertexArray() const { return _vertexArray; }
  const std::vector<Vec4f>& GetNormalArray() const { return _normalArray; }
  // The length scale of the displacements (0 until whoever builds the shape writes it): one unit of
  // a face controller's drag moves the face by this length.
  float GetMaxLength() const { return _maxLength; }
  // Whether a shape placement under the owning mesh's character refers to this shape (false for a
  // shape outside a mesh of a character).
  bool IsConnectedToAController() const;
  uint32_t GetIndexInMesh() const { return _indexInMesh; }
  const std::vector<float>& GetInfluenceArray() const { return _influenceArray; }
  // Called by the mesh when it numbers its targets.
  void SetIndexInMesh(uint32_t index, std::vector<float> influences) {
    _indexInMesh = index;
    _influenceArray = std::move(influences);
  }

 private:
  std::vector<Vec4f> _vertexArray;
  std::vector<Vec4f> _normalArray;
  float _maxLength = 0.f;
  uint32_t _indexInMesh = 0;
  std::vector<float> _influenceArray;
};
