#pragma once

#include <vector>

#include "Kestrune/fbxsdk/FbxGeometry.h"

namespace fbxsdk {

// A polygon mesh: polygons of any size over the control points, and the mesh's edges (each edge
// named by the polygon vertex where it starts, running to the next corner of that polygon).
class FbxMesh : public FbxGeometry {
  FBXSDK_LAYER_OBJECT(FbxMesh)
 public:
  EType GetAttributeType() const override { return eMesh; }

  // Polygon building: BeginPolygon, one AddPolygon per corner, EndPolygon. `material` >= 0 also
  // sets that polygon's entry of the first material element when it maps by polygon. A polygon
  // left with no corner is dropped.
  void BeginPolygon(int material = -1, int texture = -1, int group = -1, bool legacy = true);
  void AddPolygon(int index, int textureUVIndex = -1);
  void EndPolygon();
  // Replaces all polygons at once: `starts` holds the first polygon vertex of each polygon.
  void SetPolygons(std::vector<int> vertices, std::vector<int> starts);

  int GetPolygonCount() const { return static_cast<int>(mStarts.size()); }
  // Corners of polygon p; -1 when p is outside the polygons.
  int GetPolygonSize(int polygon) const;
  // Control point of corner c of polygon p; -1 when either is outside.
  int GetPolygonVertex(int polygon, int corner) const;
  // Index of polygon p's first polygon vertex; -1 outside.
  int GetPolygonVertexIndex(int polygon) const;
  int GetPolygonVertexCount() const { return static_cast<int>(mVertices.size()); }
  // All polygon vertices, polygon after polygon (null when there are none).
  int* GetPolygonVertices() { return mVertices.empty() ? nullptr : mVertices.data(); }
  const std::vector<int>& PolygonVertices() const { return mVertices; }
  const std::vector<int>& PolygonStarts() const { return mStarts; }

  // Edges: BuildMeshEdgeArray makes one edge per distinct pair of control points linked by a
  // polygon side, in the order first met.
  void BuildMeshEdgeArray();
  void SetMeshEdges(std::vector<int> edgeStarts) { mEdges = std::move(edgeStarts); }
  int GetMeshEdgeCount() const { return static_cast<int>(mEdges.size()); }
  // Control points of edge e; -1, -1 outside.
  void GetMeshEdgeVertices(int edge, int& startVertex, int& endVertex) const;
  const std::vector<int>& MeshEdges() const { return mEdges; }

 protected:
  FbxMesh(FbxManager* manager, const char* name) : FbxGeometry(manager, name) {}

 private:
  std::vector<int> mVertices;
  std::vector<int> mStarts;
  std::vector<int> mEdges;
  int mPendingMaterial = -1;
  bool mInPolygon = false;
};

}  // namespace fbxsdk
