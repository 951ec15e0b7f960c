#pragma once

// A stand-in for the FBX library's mesh, skin and blendshape queries: meshes, clusters and shapes
// described by plain structs, whose addresses are the handles the import callback receives.

#include "exchange/FBXImportCallback.h"

#include <QString>

#include <string>
#include <vector>

namespace fakefbx {

struct Shape {
  QString name;
  std::vector<Vector4> points;
};

struct Channel {
  QString name;
  std::vector<Shape*> shapes;
  std::vector<float> fullWeights;
};

struct Cluster {
  void* link = nullptr;
  std::vector<int32_t> indices;
  std::vector<double> weights;
  Mat4f bind{1.f};
  Mat4f meshBind{1.f};
};

struct Mesh {
  std::vector<Vector4> points;
  std::vector<std::vector<int>> polygons;
  std::vector<int> polygonMaterials;
  std::vector<void*> materials;
  // Layers: mapping code, layer count, values, indices.
  int normalCode = 0;
  unsigned normalLayers = 0;
  std::vector<Vector4> normals;
  std::vector<unsigned> normalIndices;
  int uvCode = 0;
  std::vector<std::string> uvNames;
  std::vector<Vector2> uvs;
  std::vector<unsigned> uvIndices;
  int smoothingCode = 0;
  unsigned smoothingLayers = 0;
  std::vector<int> smoothing;
  std::vector<Channel*> channels;  // one blend-shape deformer holding these
  std::vector<Cluster> clusters;   // one skin holding these
};

// The queries over these structs.
const FbxImportQueries* Queries();

// A cube of 8 control points and 6 quads, corners in face order.
Mesh Cube();

}  // namespace fakefbx
