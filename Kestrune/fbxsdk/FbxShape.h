#pragma once

#include <vector>

#include "Kestrune/fbxsdk/FbxGeometryBase.h"

namespace fbxsdk {

class FbxBlendShapeChannel;
class FbxGeometry;

// A blend shape target. To the caller its control points are absolute positions, one per control
// point of the base geometry (files store only the moved points, as offsets; reading expands
// them and writing keeps only the points that differ). The control point indices name the
// points the file listed.
class FbxShape : public FbxGeometryBase {
  FBXSDK_LAYER_OBJECT(FbxShape)
 public:
  EType GetAttributeType() const override { return eShape; }

  void AddControlPointIndex(int index) { mIndices.push_back(index); }
  int GetControlPointIndicesCount() const { return static_cast<int>(mIndices.size()); }
  int* GetControlPointIndices() { return mIndices.empty() ? nullptr : mIndices.data(); }
  std::vector<int>& ControlPointIndices() { return mIndices; }

  // The first channel targeting this shape, and that channel's deformed geometry.
  FbxBlendShapeChannel* GetBlendShapeChannel() const;
  FbxGeometry* GetBaseGeometry() const;

 protected:
  FbxShape(FbxManager* manager, const char* name) : FbxGeometryBase(manager, name) {}

 private:
  std::vector<int> mIndices;
};

}  // namespace fbxsdk
