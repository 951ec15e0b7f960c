#include "Kestrune/fbxsdk/FbxGeometry.h"

#include <algorithm>
#include <unordered_set>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxShape.h"

namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxGeometryBase, FbxNodeAttribute)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxGeometry, FbxGeometryBase)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxMesh, FbxGeometry)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxShape, FbxGeometryBase)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxDeformer, FbxObject)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxSubDeformer, FbxObject)

FbxGeometryBase::FbxGeometryBase(FbxManager* manager, const char* name) : FbxNodeAttribute(manager, name) {}

FbxGeometryBase::~FbxGeometryBase() = default;

void FbxGeometryBase::InitControlPoints(int count) {
  mControlPoints.resize(count > 0 ? count : 0, FbxVector4(0, 0, 0, 1));
}

void FbxGeometryBase::SetControlPointAt(const FbxVector4& point, int index) {
  if (index >= 0 && index < static_cast<int>(mControlPoints.size())) mControlPoints[index] = point;
}

FbxVector4 FbxGeometryBase::GetControlPointAt(int index) const {
  return index >= 0 && index < static_cast<int>(mControlPoints.size()) ? mControlPoints[index] : FbxVector4();
}

namespace {
template <class T>
T* Append(std::vector<std::unique_ptr<T>>& list) {
  list.push_back(std::make_unique<T>());
  return list.back().get();
}
template <class T>
T* At(const std::vector<std::unique_ptr<T>>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index].get() : nullptr;
}
}  // namespace

FbxGeometryElementNormal* FbxGeometryBase::CreateElementNormal() {
  return Append(mNormals);
}
FbxGeometryElementNormal* FbxGeometryBase::GetElementNormal(int index) const {
  return At(mNormals, index);
}
FbxGeometryElementSmoothing* FbxGeometryBase::CreateElementSmoothing() {
  return Append(mSmoothings);
}
FbxGeometryElementSmoothing* FbxGeometryBase::GetElementSmoothing(int index) const {
  return At(mSmoothings, index);
}
FbxGeometryElementVertexColor* FbxGeometryBase::CreateElementVertexColor() {
  return Append(mColors);
}
FbxGeometryElementVertexColor* FbxGeometryBase::GetElementVertexColor(int index) const {
  return At(mColors, index);
}
FbxGeometryElementMaterial* FbxGeometryBase::CreateElementMaterial() {
  return Append(mMaterials);
}
FbxGeometryElementMaterial* FbxGeometryBase::GetElementMaterial(int index) const {
  return At(mMaterials, index);
}

FbxGeometryElementUV* FbxGeometryBase::CreateElementUV(const char* name, FbxLayerElement::EType type) {
  FbxGeometryElementUV* uv = Append(mUVs);
  uv->SetName(name);
  uv->SetTextureType(type == FbxLayerElement::eUnknown ? FbxLayerElement::eTextureDiffuse : type);
  return uv;
}

int FbxGeometryBase::GetElementUVCount(FbxLayerElement::EType type) const {
  if (type == FbxLayerElement::eUnknown) return static_cast<int>(mUVs.size());
  return static_cast<int>(std::count_if(mUVs.begin(), mUVs.end(),
                                        [type](const auto& uv) { return uv->GetTextureType() == type; }));
}

FbxGeometryElementUV* FbxGeometryBase::GetElementUV(int index, FbxLayerElement::EType type) const {
  if (type == FbxLayerElement::eUnknown) return At(mUVs, index);
  for (const auto& uv : mUVs)
    if (uv->GetTextureType() == type && index-- == 0) return uv.get();
  return nullptr;
}

FbxGeometryElementUV* FbxGeometryBase::GetElementUV(const char* name) const {
  for (const auto& uv : mUVs)
    if (name && std::string(uv->GetName()) == name) return uv.get();
  return nullptr;
}

int FbxGeometry::AddDeformer(FbxDeformer* deformer) {
  if (!ConnectSrcObject(deformer)) return -1;
  return GetDeformerCount() - 1;
}

FbxDeformer* FbxGeometry::RemoveDeformer(int index) {
  FbxDeformer* d = GetDeformer(index);
  return d && DisconnectSrcObject(d) ? d : nullptr;
}

int FbxGeometry::GetDeformerCount() const {
  return GetSrcObjectCount<FbxDeformer>();
}

int FbxGeometry::GetDeformerCount(FbxDeformer::EDeformerType type) const {
  if (type == FbxDeformer::eUnknown) return GetDeformerCount();
  int count = 0;
  for (int i = 0; i < GetDeformerCount(); ++i)
    if (GetSrcObject<FbxDeformer>(i)->GetDeformerType() == type) ++count;
  return count;
}

FbxDeformer* FbxGeometry::GetDeformer(int index, FbxDeformer::EDeformerType type) const {
  if (type == FbxDeformer::eUnknown) return GetSrcObject<FbxDeformer>(index);
  for (int i = 0; i < GetDeformerCount(); ++i) {
    FbxDeformer* d = GetSrcObject<FbxDeformer>(i);
    if (d->GetDeformerType() == type && index-- == 0) return d;
  }
  return nullptr;
}

FbxAnimCurve* FbxGeometry::GetShapeChannel(int blendShapeIndex, int channelIndex, FbxAnimLayer* layer,
                                           bool create) {
  auto* shape = static_cast<FbxBlendShape*>(GetDeformer(blendShapeIndex, FbxDeformer::eBlendShape));
  if (!shape) return nullptr;
  FbxBlendShapeChannel* channel = shape->GetBlendShapeChannel(channelIndex);
  if (!channel) return nullptr;
  return channel->DeformPercent.GetCurve(layer, create);
}

FbxGeometry* FbxDeformer::GetGeometry() const {
  return GetDstObject<FbxGeometry>(0);
}

void FbxMesh::BeginPolygon(int material, int, int, bool) {
  if (mInPolygon) EndPolygon();
  mInPolygon = true;
  mPendingMaterial = material;
  mStarts.push_back(static_cast<int>(mVertices.size()));
}

void FbxMesh::AddPolygon(int index, int) {
  if (!mInPolygon) BeginPolygon();
  mVertices.push_back(index);
}

void FbxMesh::EndPolygon() {
  if (!mInPolygon) return;
  mInPolygon = false;
  if (mStarts.back() == static_cast<int>(mVertices.size())) {
    mStarts.pop_back();
    return;
  }
  if (mPendingMaterial >= 0) {
    FbxGeometryElementMaterial* m = GetElementMaterial(0);
    if (m && m->GetMappingMode() == FbxLayerElement::eByPolygon) {
      auto& indices = m->GetIndexArray().Values();
      const size_t polygon = mStarts.size() - 1;
      if (indices.size() <= polygon) indices.resize(polygon + 1, 0);
      indices[polygon] = mPendingMaterial;
    }
  }
}

void FbxMesh::SetPolygons(std::vector<int> vertices, std::vector<int> starts) {
  mVertices = std::move(vertices);
  mStarts = std::move(starts);
  mInPolygon = false;
}

int FbxMesh::GetPolygonSize(int polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  const int end = polygon + 1 < GetPolygonCount() ? mStarts[polygon + 1] : static_cast<int>(mVertices.size());
  return end - mStarts[polygon];
}

int FbxMesh::GetPolygonVertex(int polygon, int corner) const {
  const int size = GetPolygonSize(polygon);
  if (size < 0 || corner < 0 || corner >= size) return -1;
  return mVertices[mStarts[polygon] + corner];
}

int FbxMesh::GetPolygonVertexIndex(int polygon) const {
  return polygon >= 0 && polygon < GetPolygonCount() ? mStarts[polygon] : -1;
}

void FbxMesh::BuildMeshEdgeArray() {
  mEdges.clear();
  std::unordered_set<uint64_t> seen;
  for (int p = 0; p < GetPolygonCount(); ++p) {
    const int size = GetPolygonSize(p);
    for (int c = 0; c < size; ++c) {
      const uint32_t a = static_cast<uint32_t>(GetPolygonVertex(p, c));
      const uint32_t b = static_cast<uint32_t>(GetPolygonVertex(p, (c + 1) % size));
      const uint64_t key = a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
      if (seen.insert(key).second) mEdges.push_back(mStarts[p] + c);
    }
  }
}

void FbxMesh::GetMeshEdgeVertices(int edge, int& startVertex, int& endVertex) const {
  startVertex = endVertex = -1;
  if (edge < 0 || edge >= GetMeshEdgeCount()) return;
  const int pv = mEdges[edge];
  if (pv < 0 || pv >= GetPolygonVertexCount()) return;
  // The polygon holding polygon vertex pv: the last start not after it.
  const auto it = std::upper_bound(mStarts.begin(), mStarts.end(), pv);
  if (it == mStarts.begin()) return;
  const int polygon = static_cast<int>(it - mStarts.begin()) - 1;
  const int size = GetPolygonSize(polygon);
  const int corner = pv - mStarts[polygon];
  startVertex = mVertices[pv];
  endVertex = mVertices[mStarts[polygon] + (corner + 1) % size];
}

}  // namespace fbxsdk
