/*
 * Answers the importer's mesh, skin and blendshape queries straight from the structs a test has
 * filled in. Queries() hands out a table of captureless lambdas, and each one casts its opaque
 * handle back to a Mesh, Channel or Shape. Layer data goes out as newly allocated arrays, while
 * names and cluster arrays point into the structs. Those structs must therefore outlive the import
 * and keep their vectors unchanged while it runs.
 */
#include "exchange/tests/FakeFbxLibrary.h"

#include <cstring>

namespace fakefbx {

namespace {

Mesh& M(void* handle) {
  return *static_cast<Mesh*>(handle);
}

// The caller receives an array from new[] that nothing here frees. The spare slot, which this
// function never assigns, gives even an empty list one element.
template <class T>
T* Copy(const std::vector<T>& values) {
  T* out = new T[values.size() + 1];
  for (size_t i = 0; i < values.size(); ++i) out[i] = values[i];
  return out;
}

// Entries are matched to the table's fields by position, so their order must follow the struct's
// declaration. Lookups past the end give a zero point, -1 or null instead of reading outside the
// vectors.
const FBXMeshImportTable kMeshTable = {
    [](void* m) { return int(M(m).points.size()); },
    [](void* m, unsigned i) { return i < M(m).points.size() ? M(m).points[i] : Vector4(0, 0, 0, 0); },
    [](void* m) { return int(M(m).polygons.size()); },
    [](void* m, unsigned p) { return p < M(m).polygons.size() ? int(M(m).polygons[p].size()) : -1; },
    [](void* m, unsigned p) { return p < M(m).polygonMaterials.size() ? M(m).polygonMaterials[p] : -1; },
    [](void* m, unsigned p, unsigned c) {
      return p < M(m).polygons.size() && c < M(m).polygons[p].size() ? M(m).polygons[p][c] : -1;
    },
    [](void* m) { return int(M(m).materials.size()); },
    [](void* m, unsigned i) { return i < M(m).materials.size() ? M(m).materials[i] : nullptr; },
    [](void* m, unsigned& layers, Vector4*& values, unsigned long& count, unsigned*& indices) {
      layers = M(m).normalLayers;
      values = Copy(M(m).normals);
      // The count covers the values only; the index array carries no length of its own.
      count = M(m).normals.size();
      indices = Copy(M(m).normalIndices);
      return M(m).normalCode;
    },
    [](void* m, unsigned& layers, int*& values, unsigned long& count) {
      layers = M(m).smoothingLayers;
      values = Copy(M(m).smoothing);
      count = M(m).smoothing.size();
      return M(m).smoothingCode;
    },
    [](void*, unsigned& layers, Vector4*& values, unsigned long& count, unsigned*& indices) {
      layers = 0;
      values = new Vector4[1];
      count = 0;
      indices = new unsigned[1];
      return 0;
    },
    [](void* m, unsigned& layers, const char**& names, Vector2*& values, unsigned long& count,
       unsigned*& indices) {
      // The layer count follows from the names: two names make two layers. Only the outer array is
      // new, as the strings still belong to the mesh.
      layers = static_cast<unsigned>(M(m).uvNames.size());
      names = new const char*[layers + 1];
      for (unsigned k = 0; k < layers; ++k) names[k] = M(m).uvNames[k].c_str();
      values = Copy(M(m).uvs);
      count = M(m).uvs.size();
      indices = Copy(M(m).uvIndices);
      return M(m).uvCode;
    },
    // No by-corner readers: the fake's layers, astray entries included, go the expanding way.
    nullptr,
    nullptr,
    // Every polygon at once, from the lists the entries above read one at a time.
    [](void* m, int*& sizes, std::vector<unsigned>& corners, int*& materials, unsigned long& polygonCount,
       unsigned long& cornerCount) {
      // Flattens the nested polygons: Cube() gives six sizes of 4, 24 corners and six materials of
      // -1, since it sets none.
      std::vector<int> polygonSizes, polygonCorners, polygonMaterials;
      for (size_t p = 0; p < M(m).polygons.size(); ++p) {
        polygonSizes.push_back(int(M(m).polygons[p].size()));
        polygonCorners.insert(polygonCorners.end(), M(m).polygons[p].begin(), M(m).polygons[p].end());
        polygonMaterials.push_back(p < M(m).polygonMaterials.size() ? M(m).polygonMaterials[p] : -1);
      }
      sizes = Copy(polygonSizes);
      corners.assign(polygonCorners.begin(), polygonCorners.end());
      materials = Copy(polygonMaterials);
      polygonCount = polygonSizes.size();
      cornerCount = polygonCorners.size();
      return true;
    },
};

// Writes m[0] to m[3] in order, so the target needs room for four vectors; a translation lands in
// the last.
void WriteColumns(const Mat4f& m, Vector4* columns) {
  for (int c = 0; c < 4; ++c) columns[c] = Vector4(m[c].x, m[c].y, m[c].z, m[c].w);
}

const FbxImportQueries kQueries = {
    &kMeshTable,
    [](void* m) { return M(m).clusters.empty() ? 0 : 1; },
    [](void* m, unsigned skin) { return skin == 0 ? int(M(m).clusters.size()) : 0; },
    [](void* m, unsigned skin, unsigned cluster, ClusterInfo& info, Vector4* rows) {
      // An index out of range leaves both info and rows as the caller had them.
      if (skin != 0 || cluster >= M(m).clusters.size()) return;
      const Cluster& c = M(m).clusters[cluster];
      info.link = c.link;
      // The count comes from the indices alone, so weights must be at least as long.
      info.count = int32_t(c.indices.size());
      info.indices = c.indices.data();
      info.weights = c.weights.data();
      WriteColumns(c.bind, rows);
    },
    [](void* m, unsigned skin, unsigned cluster, Vector4* rows) {
      if (skin == 0 && cluster < M(m).clusters.size()) WriteColumns(M(m).clusters[cluster].meshBind, rows);
    },
    [](void* m) { return M(m).channels.empty() ? 0 : 1; },
    [](void* m, unsigned index, QString& name) -> void* {
      // The deformer's handle is the mesh itself, which lets the channel queries below cast it
      // back to Mesh.
      name = QStringLiteral("Deformer");
      return index == 0 ? m : nullptr;
    },
    [](void* m) { return int(M(m).channels.size()); },
    [](void* m, unsigned index, QString& name) -> void* {
      if (index >= M(m).channels.size()) return nullptr;
      name = M(m).channels[index]->name;
      return M(m).channels[index];
    },
    [](void* c) { return int(static_cast<Channel*>(c)->shapes.size()); },
    [](void* c, unsigned index, QString& name, float& weight) -> void* {
      Channel& channel = *static_cast<Channel*>(c);
      if (index >= channel.shapes.size()) return nullptr;
      name = channel.shapes[index]->name;
      // Read with the shape's index, so fullWeights needs an entry for every shape.
      weight = channel.fullWeights[index];
      return channel.shapes[index];
    },
    [](void* s) { return int(static_cast<Shape*>(s)->points.size()); },
    [](void*) { return 0; },
    [](void* s, Vector4*& points, Vector4*&) {
      // Fills the caller's array, which must already hold as many points as the shape; the second
      // array stays untouched.
      const Shape& shape = *static_cast<Shape*>(s);
      for (size_t i = 0; i < shape.points.size(); ++i) points[i] = shape.points[i];
    },
};

}  // namespace

const FbxImportQueries* Queries() {
  return &kQueries;
}

Mesh Cube() {
  Mesh cube;
  // Bits 0, 1 and 2 of i become x, y and z, so point 5 is (1, 0, 1).
  for (int i = 0; i < 8; ++i)
    cube.points.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1), 7.f);
  // Faces run z=0, z=1, y=0, y=1, x=0, x=1, wound so that right-hand normals point outwards: 0, 2,
  // 3 gives -Z.
  cube.polygons = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  return cube;
}

}  // namespace fakefbx
