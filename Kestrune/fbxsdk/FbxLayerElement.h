#pragma once

#include <string>
#include <vector>

#include "Kestrune/fbxsdk/FbxVector4.h"

namespace fbxsdk {

class FbxSurfaceMaterial;

// An array of layer element values. Reading an index outside the array gives the value type's
// default (a zero vector, index 0, a null pointer) instead of failing.
template <class T>
class FbxLayerElementArrayTemplate {
 public:
  int GetCount() const { return static_cast<int>(mValues.size()); }
  T GetAt(int index) const {
    return index >= 0 && index < static_cast<int>(mValues.size()) ? mValues[index] : T();
  }
  T operator[](int index) const { return GetAt(index); }
  bool SetAt(int index, const T& value) {
    if (index < 0 || index >= static_cast<int>(mValues.size())) return false;
    mValues[index] = value;
    return true;
  }
  // Appends; returns the new value's index.
  int Add(const T& value) {
    mValues.push_back(value);
    return static_cast<int>(mValues.size()) - 1;
  }
  void Resize(int count) { mValues.resize(count > 0 ? count : 0); }
  void Clear() { mValues.clear(); }
  std::vector<T>& Values() { return mValues; }
  const std::vector<T>& Values() const { return mValues; }

 private:
  std::vector<T> mValues;
};

// Per-geometry data laid over the polygons: where each value applies (mapping) and how values are
// found (reference): directly in mapping order, or through an index array into the direct array.
class FbxLayerElement {
 public:
  enum EType {
    eUnknown,
    eNormal,
    eBinormal,
    eTangent,
    eMaterial,
    ePolygonGroup,
    eUV,
    eVertexColor,
    eSmoothing,
    eVertexCrease,
    eEdgeCrease,
    eHole,
    eUserData,
    eVisibility,
    eTextureDiffuse,
    eTextureDiffuseFactor,
    eTextureEmissive,
    eTextureEmissiveFactor,
    eTextureAmbient,
    eTextureAmbientFactor,
    eTextureSpecular,
    eTextureSpecularFactor,
    eTextureShininess,
    eTextureNormalMap,
    eTextureBump,
    eTextureTransparency,
    eTextureTransparencyFactor,
    eTextureReflection,
    eTextureReflectionFactor,
    eTextureDisplacement,
    eTextureDisplacementVector
  };
  enum EMappingMode { eNone, eByControlPoint, eByPolygonVertex, eByPolygon, eByEdge, eAllSame };
  enum EReferenceMode { eDirect, eIndex, eIndexToDirect };

  virtual ~FbxLayerElement() = default;
  void SetMappingMode(EMappingMode mode) { mMapping = mode; }
  EMappingMode GetMappingMode() const { return mMapping; }
  void SetReferenceMode(EReferenceMode mode) { mReference = mode; }
  EReferenceMode GetReferenceMode() const { return mReference; }
  void SetName(const char* name) { mName = name ? name : ""; }
  const char* GetName() const { return mName.c_str(); }

 private:
  EMappingMode mMapping = eNone;
  EReferenceMode mReference = eDirect;
  std::string mName;
};

template <class T>
class FbxLayerElementTemplate : public FbxLayerElement {
 public:
  FbxLayerElementArrayTemplate<T>& GetDirectArray() { return mDirect; }
  const FbxLayerElementArrayTemplate<T>& GetDirectArray() const { return mDirect; }
  FbxLayerElementArrayTemplate<int>& GetIndexArray() { return mIndex; }
  const FbxLayerElementArrayTemplate<int>& GetIndexArray() const { return mIndex; }

 private:
  FbxLayerElementArrayTemplate<T> mDirect;
  FbxLayerElementArrayTemplate<int> mIndex;
};

class FbxLayerElementNormal : public FbxLayerElementTemplate<FbxVector4> {};
class FbxLayerElementSmoothing : public FbxLayerElementTemplate<int> {};
class FbxLayerElementVertexColor : public FbxLayerElementTemplate<FbxColor> {};
// Material indices per polygon (or one for all) into the node's materials; the direct array is
// not used.
class FbxLayerElementMaterial : public FbxLayerElementTemplate<FbxSurfaceMaterial*> {};
class FbxLayerElementUV : public FbxLayerElementTemplate<FbxVector2> {
 public:
  // The texture channel the UV set is meant for (eTextureDiffuse unless said otherwise).
  void SetTextureType(EType type) { mTextureType = type; }
  EType GetTextureType() const { return mTextureType; }

 private:
  EType mTextureType = eTextureDiffuse;
};

using FbxGeometryElementNormal = FbxLayerElementNormal;
using FbxGeometryElementSmoothing = FbxLayerElementSmoothing;
using FbxGeometryElementVertexColor = FbxLayerElementVertexColor;
using FbxGeometryElementMaterial = FbxLayerElementMaterial;
using FbxGeometryElementUV = FbxLayerElementUV;
using FbxGeometryElement = FbxLayerElement;

}  // namespace fbxsdk
