/*
 * Holds a shape's points and its per-kind lists of layer elements, which the geometry owns.
 * Control points are stored by value in one array and reached by index, by raw pointer or as the
 * whole vector. Layer elements are made through the Create methods and handed out as plain
 * pointers, while ownership stays in the private lists. The counts are read straight from those
 * lists, so they follow each change at once.
 */
#pragma once

#include <memory>
#include <vector>

#include "Kestrune/fbxsdk/FbxLayerElement.h"
#include "Kestrune/fbxsdk/FbxNodeAttribute.h"

namespace fbxsdk {

// Control points and layer elements, shared by meshes and blend shape targets. Element number i
// of each kind forms layer i.
class FbxGeometryBase : public FbxNodeAttribute {
  FBXSDK_LAYER_OBJECT(FbxGeometryBase)
 public:
  ~FbxGeometryBase() override;

  // Resizes the control points; new points are (0, 0, 0, 1).
  void InitControlPoints(int count);
  // The size is narrowed to int because indices in this interface are int.
  int GetControlPointsCount() const { return static_cast<int>(mControlPoints.size()); }
  // Null when there are no control points.
  FbxVector4* GetControlPoints() { return mControlPoints.empty() ? nullptr : mControlPoints.data(); }
  const FbxVector4* GetControlPoints() const {
    return mControlPoints.empty() ? nullptr : mControlPoints.data();
  }
  // Index outside the points: ignored / (0, 0, 0, 0).
  void SetControlPointAt(const FbxVector4& point, int index);
  FbxVector4 GetControlPointAt(int index) const;
  // Gives the live array, not a copy. Growing it can move the points, after which a pointer taken
  // earlier from GetControlPoints no longer points at them.
  std::vector<FbxVector4>& ControlPoints() { return mControlPoints; }
  const std::vector<FbxVector4>& ControlPoints() const { return mControlPoints; }

  FbxGeometryElementNormal* CreateElementNormal();
  int GetElementNormalCount() const { return static_cast<int>(mNormals.size()); }
  FbxGeometryElementNormal* GetElementNormal(int index = 0) const;
  FbxGeometryElementSmoothing* CreateElementSmoothing();
  int GetElementSmoothingCount() const { return static_cast<int>(mSmoothings.size()); }
  FbxGeometryElementSmoothing* GetElementSmoothing(int index = 0) const;
  FbxGeometryElementVertexColor* CreateElementVertexColor();
  int GetElementVertexColorCount() const { return static_cast<int>(mColors.size()); }
  FbxGeometryElementVertexColor* GetElementVertexColor(int index = 0) const;
  FbxGeometryElementMaterial* CreateElementMaterial();
  int GetElementMaterialCount() const { return static_cast<int>(mMaterials.size()); }
  FbxGeometryElementMaterial* GetElementMaterial(int index = 0) const;
  // UV sets; `type` eUnknown counts and finds sets of every texture channel.
  FbxGeometryElementUV* CreateElementUV(const char* name,
                                        FbxLayerElement::EType type = FbxLayerElement::eTextureDiffuse);
  int GetElementUVCount(FbxLayerElement::EType type = FbxLayerElement::eUnknown) const;
  FbxGeometryElementUV* GetElementUV(int index = 0,
                                     FbxLayerElement::EType type = FbxLayerElement::eUnknown) const;
  FbxGeometryElementUV* GetElementUV(const char* name) const;

 protected:
  FbxGeometryBase(FbxManager* manager, const char* name);

 private:
  std::vector<FbxVector4> mControlPoints;
  // Each element is a separate heap object, so growing a list moves only the owning pointers and
  // an element's address stays the same. Removing an entry or destroying the list deletes the
  // element.
  std::vector<std::unique_ptr<FbxGeometryElementNormal>> mNormals;
  std::vector<std::unique_ptr<FbxGeometryElementSmoothing>> mSmoothings;
  std::vector<std::unique_ptr<FbxGeometryElementVertexColor>> mColors;
  std::vector<std::unique_ptr<FbxGeometryElementMaterial>> mMaterials;
  // One list serves all texture channels, so a set's number under a type filter can differ from
  // its position here.
  std::vector<std::unique_ptr<FbxGeometryElementUV>> mUVs;
};

}  // namespace fbxsdk
