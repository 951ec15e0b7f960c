/*
 * Gives one mesh of the application the look of an object, while its data stays behind a table of
 * function pointers. Nothing is cached: a call reads the table and asks the application again, so
 * a count used as a loop bound is best kept in a local. Indices go through unchecked, and the
 * matching count call gives the range. The blendshape calls without a handle rely on state the
 * application keeps between calls, so one mesh's blendshapes must be finished before another's are
 * begun.
 */
#pragma once

// A mesh handle of the application bound to its mesh query table. Each operation forwards to the
// table entry of its name with the handle, except: GetBlendshapeChannelNameAndShapesCount,
// GetCorrespondingFbxShapeAndWeight and ClearBlendshapeExportArrays take no handle (they work on
// the application's export lists of the current mesh); GetBlendshapeChannelAnimation takes the
// caller's animation handle instead; GetMaterial passes the table's material map first. A plain
// value: it owns nothing.
#include "Kestrune/Kestrune/ExchangeTables.h"

class MeshInfoClassI {
 public:
  // Neither pointer is checked. The table is dereferenced on every call, so it must not be null
  // and must outlive each copy of this value, including those in the exporter's mesh lists.
  MeshInfoClassI(const MeshInfoInterface* table, void* handle) : mTable(table), mHandle(handle) {}

  // The pointer comes straight from the application; the wrapper neither copies nor frees what it
  // points to.
  const Vector4* GetVertex(unsigned int i) const { return mTable->GetVertex(mHandle, i); }
  unsigned int GetVertexCount() const { return mTable->GetVertexCount(mHandle); }
  const Vector4* GetNormal(unsigned int i) const { return mTable->GetNormal(mHandle, i); }
  unsigned int GetNormalI(unsigned int i) const { return mTable->GetNormalI(mHandle, i); }
  unsigned int GetNormalIArrayCount() const { return mTable->GetNormalIArrayCount(mHandle); }
  unsigned int GetNormalLayersCount() const { return mTable->GetNormalLayersCount(mHandle); }
  int GetSmoothing(unsigned int i) const { return mTable->GetSmoothing(mHandle, i); }
  unsigned int GetSmoothingCount() const { return mTable->GetSmoothingCount(mHandle); }
  unsigned int GetSmoothingLayersCount() const { return mTable->GetSmoothingLayersCount(mHandle); }
  const Vector4* GetColor(unsigned int i) const { return mTable->GetColor(mHandle, i); }
  unsigned int GetColorI(unsigned int i) const { return mTable->GetColorI(mHandle, i); }
  unsigned int GetColorIArrayCount() const { return mTable->GetColorIArrayCount(mHandle); }
  unsigned int GetColorLayersCount() const { return mTable->GetColorLayersCount(mHandle); }
  const Vector2* GetUV(unsigned int i) const { return mTable->GetUV(mHandle, i); }
  unsigned int GetUVI(unsigned int i) const { return mTable->GetUVI(mHandle, i); }
  unsigned int GetUVIArrayCount() const { return mTable->GetUVIArrayCount(mHandle); }
  unsigned int GetUVLayersCount() const { return mTable->GetUVLayersCount(mHandle); }
  const QString* GetUVLayersNameArray() const { return mTable->GetUVLayersNameArray(mHandle); }
  unsigned int GetPolygonSize(unsigned int p) const { return mTable->GetPolygonSize(mHandle, p); }
  // Polygon first, then corner: both are unsigned int, so swapped arguments would compile
  // silently.
  unsigned int GetPolygonVertexIndex(unsigned int p, unsigned int c) const {
    return mTable->GetPolygonVertexIndex(mHandle, p, c);
  }
  unsigned int GetPolygonMaterial(unsigned int p) const { return mTable->GetPolygonMaterial(mHandle, p); }
  unsigned int GetPolygonCount() const { return mTable->GetPolygonCount(mHandle); }
  const unsigned int* GetVertexIndex(unsigned int i) const { return mTable->GetVertexIndex(mHandle, i); }
  // The map is read from the table at each call, so a later change of the table's materialMap
  // takes effect at once.
  const unsigned int* GetMaterial(unsigned int i) const {
    return mTable->GetMaterial(mTable->materialMap, mHandle, i);
  }
  unsigned int GetMaterialCount() const { return mTable->GetMaterialCount(mHandle); }
  bool HasVertexWeight() const { return mTable->HasVertexWeight(mHandle); }
  unsigned int GetVertexWeightCount(unsigned int v) const { return mTable->GetVertexWeightCount(mHandle, v); }
  // The joints pointer is passed by value, so the table entry cannot hand back an array of its
  // own: the caller supplies the memory, and its size is not checked here.
  void GetVertexWeightInfo(unsigned int v, unsigned int w, unsigned int* joints, unsigned int& count,
                           float& weight) const {
    mTable->GetVertexWeightInfo(mHandle, v, w, joints, count, weight);
  }
  unsigned int GetJointCount() const { return mTable->GetJointCount(mHandle); }
  void* GetJoint(unsigned int i) const { return mTable->GetJoint(mHandle, i); }
  void GetJointBindPoseGTM(unsigned int j, Matrix4& m) const { mTable->GetJointBindPoseGTM(mHandle, j, m); }
  void GetMeshBindPoseGTM(Matrix4& m) const { mTable->GetMeshBindPoseGTM(mHandle, m); }
  bool IsMeshExportedSkinned() const { return mTable->IsMeshExportedSkinned(mHandle); }
  // The const covers only the two pointers held here; the application's own state may still
  // change.
  unsigned int GetBlendshapeChannelsCountAndAllocateExportTempArrays() const {
    return mTable->GetBlendshapeChannelsCountAndAllocateExportTempArrays(mHandle);
  }
  // Only the channel number goes out, so the application must already know which mesh is meant.
  unsigned int GetBlendshapeChannelNameAndShapesCount(unsigned int c, QString& name) const {
    return mTable->GetBlendshapeChannelNameAndShapesCount(c, name);
  }
  unsigned int GetShapeNameAndPointsCount(unsigned int c, unsigned int s, QString& name) const {
    return mTable->GetShapeNameAndPointsCount(mHandle, c, s, name);
  }
  // The caller supplies the points buffer. The shape loses its type as void*, so any later cast
  // must name the same pointer type that was passed in.
  void GetShapePointsAndWeight(unsigned int c, unsigned int s, Vector4* points, float& weight,
                               void* fbxShape) const {
    mTable->GetShapePointsAndWeight(mHandle, c, s, points, weight, fbxShape);
  }
  void* GetCorrespondingFbxShapeAndWeight(unsigned int c, unsigned int s, float& weight) const {
    return mTable->GetCorrespondingFbxShapeAndWeight(c, s, weight);
  }
  // The two arrays come back through references to pointers, so the caller's own pointers are
  // redirected. Nothing here frees them.
  unsigned int GetBlendshapeChannelAnimation(void* animation, unsigned int c, unsigned int s, void* layer,
                                             float*& times, float*& values) const {
    return mTable->GetBlendshapeChannelAnimation(animation, c, s, layer, times, values);
  }
  // The handle plays no part: the call does the same on any wrapper of the same table.
  void ClearBlendshapeExportArrays() const { mTable->ClearBlendshapeExportArrays(); }

 private:
  // The pointers themselves are not const, which keeps the value assignable inside containers.
  const MeshInfoInterface* mTable;
  void* mHandle;
};
