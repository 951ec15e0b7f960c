#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Kestrune/fbxsdk/FbxVector4.h"

namespace fbxsdk {

class FbxSurfaceMaterial;

// An array of layer element values. Reading an index outside the array gives the value type's
// default (a zero vector, index 0, a null pointer) instead of failing.
//
// A reader may leave a large array packed where the file keeps it (SetPacked): its values are then
// unpacked into the array the first time anything but GetCount, IsPacked or ReadPieces uses it.
// ReadPieces passes them on piece by piece without storing them, for a caller that converts them
// into storage of its own. As for the other members, one thread at a time.
template <class T>
class FbxLayerElementArrayTemplate {
 public:
  // Receives `count` values at `values`, valid during the call only.
  using Sink = std::function<void(const T* values, size_t count)>;
  // Passes the `count` values given to SetPacked to a sink, in order, piece by piece.
  using Source = std::function<void(const Sink& sink)>;

  int GetCount() const { return static_cast<int>(mSource ? mPackedCount : mValues.size()); }
  T GetAt(int index) const {
    Unpack();
    return index >= 0 && index < static_cast<int>(mValues.size()) ? mValues[index] : T();
  }
  T operator[](int index) const { return GetAt(index); }
  bool SetAt(int index, const T& value) {
    Unpack();
    if (index < 0 || index >= static_cast<int>(mValues.size())) return false;
    mValues[index] = value;
    return true;
  }
  // Appends; returns the new value's index.
  int Add(const T& value) {
    Unpack();
    mValues.push_back(value);
    return static_cast<int>(mValues.size()) - 1;
  }
  void Resize(int count) {
    Unpack();
    mValues.resize(count > 0 ? count : 0);
  }
  void Clear() {
    mSource = nullptr;
    mPackedCount = 0;
    mValues.clear();
  }
  std::vector<T>& Values() {
    Unpack();
    return mValues;
  }
  const std::vector<T>& Values() const {
    Unpack();
    return mValues;
  }

  // Replaces the values with `count` values that `source` gives when they are needed. The source
  // must give exactly `count` values each time it is called.
  void SetPacked(size_t count, Source source) {
    mValues = std::vector<T>();
    mPackedCount = count;
    mSource = std::move(source);
  }
  bool IsPacked() const { return static_cast<bool>(mSource); }
  // Passes every value to `sink` in order: a packed array's piece by piece, without storing them;
  // stored values in one piece.
  void ReadPieces(const Sink& sink) const {
    if (mSource) {
      mSource(sink);
    } else if (!mValues.empty()) {
      sink(mValues.data(), mValues.size());
    }
  }

 private:
  void Unpack() const {
    if (!mSource) return;
    const Source source = std::move(mSource);
    mSource = nullptr;
    std::vector<T> values;
    values.reserve(mPackedCount);
    source([&values, this](const T* piece, size_t count) {
      count = std::min(count, mPackedCount - values.size());  // never past the count announced
      values.insert(values.end(), piece, piece + count);
    });
    values.resize(mPackedCount);
    mValues = std::move(values);
  }

  // Unpacking fills the values of a const array: they are its values all along.
  mutable std::vector<T> mValues;
  mutable Source mSource;
  size_t mPackedCount = 0;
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
