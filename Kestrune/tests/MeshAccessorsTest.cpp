// The exported mesh accessor table over the meshes of the generated layer scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "RecordingCallback.h"

using namespace kestrunetest;

namespace {

class MeshAccessors : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, ImportAndWalk(GeneratedFolder() + "meshes.fbx", callback));
    ASSERT_NE(nullptr, callback.Find("Layers"));
    ASSERT_NE(nullptr, callback.Find("PointThenCorner"));
    layers = callback.Find("Layers")->mesh;
    pointThenCorner = callback.Find("PointThenCorner")->mesh;
  }
  void TearDown() override { DeleteImporter(); }

  RecordingCallback callback;
  void* layers = nullptr;
  void* pointThenCorner = nullptr;
};

// A mesh's normals read both ways: expanded to one value per corner, and by corner (each corner
// an index into the stored values).
struct NormalsBothWays {
  std::unique_ptr<Vector4[]> expanded, values;
  std::unique_ptr<unsigned[]> expandedIndices;
  std::vector<unsigned> indices;
  unsigned long expandedCount = 0, valueCount = 0, indexCount = 0;
};

// Reads by corner first, so a library that keeps the values packed until they are used gives them
// unpacked to the by-corner reader.
void ReadNormalsBothWays(void* mesh, NormalsBothWays& out) {
  const FBXMeshImportTable& m = FBXMeshImport;
  Vector4* values = nullptr;
  ASSERT_TRUE(m.ImportNormalsByCorner(mesh, values, out.valueCount, out.indices, out.indexCount));
  out.values.reset(values);
  ASSERT_EQ(out.indexCount, out.indices.size());
  unsigned layers = 0;
  Vector4* expanded = nullptr;
  unsigned* expandedIndices = nullptr;
  ASSERT_EQ(1, m.ImportNormals(mesh, layers, expanded, out.expandedCount, expandedIndices));
  out.expanded.reset(expanded);
  out.expandedIndices.reset(expandedIndices);
}

TEST_F(MeshAccessors, PointsPolygonsAndMaterials) {
  const FBXMeshImportTable& m = FBXMeshImport;
  EXPECT_EQ(4, m.GetVertexSize(layers));
  const Vector4 p = m.GetVertex(layers, 2);
  EXPECT_FLOAT_EQ(1.0f, p.x);
  EXPECT_FLOAT_EQ(1.0f, p.y);
  EXPECT_EQ(2, m.GetPolygonCount(layers));
  struct Corner {
    unsigned polygon, corner;
    int index;
  } corners[] = {{0, 0, 0}, {0, 2, 2}, {1, 1, 2}, {1, 2, 3}, {1, 3, -1}, {2, 0, -1}, {0xffffffffu, 0, -1}};
  for (const Corner& c : corners)
    EXPECT_EQ(c.index, m.GetVertexIndex(layers, c.polygon, c.corner)) << c.polygon << "/" << c.corner;
  EXPECT_EQ(3, m.GetPolygonSize(layers, 1));
  EXPECT_EQ(-1, m.GetPolygonSize(layers, 2));

  // One material index for all polygons; by polygon in the other mesh.
  for (unsigned polygon : {0u, 1u, 7u}) EXPECT_EQ(1, m.GetPolygonMaterial(layers, polygon)) << polygon;
  EXPECT_EQ(0, m.GetPolygonMaterial(pointThenCorner, 0));
  EXPECT_EQ(1, m.GetPolygonMaterial(pointThenCorner, 1));
  EXPECT_EQ(-1, m.GetPolygonMaterial(pointThenCorner, 2));
  ASSERT_EQ(2, m.GetMaterialCount(layers));
  ASSERT_NE(nullptr, callback.FindMaterial("MatA"));
  EXPECT_EQ(callback.FindMaterial("MatA")->handle, m.GetMaterial(layers, 0));
  EXPECT_EQ(callback.FindMaterial("MatB")->handle, m.GetMaterial(layers, 1));
  EXPECT_EQ(nullptr, m.GetMaterial(layers, 2));
}

// The polygons read in one call are those read one polygon and one corner at a time, for every
// mesh of the generated files (material by polygon, one for all, none).
TEST(MeshAccessorsPolygons, InOneCallAsOneAtATime) {
  const FBXMeshImportTable& m = FBXMeshImport;
  for (const char* file : {"meshes.fbx", "cornerlayers.fbx"}) {
    SCOPED_TRACE(file);
    RecordingCallback callback;
    ASSERT_NE(nullptr, ImportAndWalk(GeneratedFolder() + file, callback));
    size_t meshes = 0;
    for (const Created& created : callback.created) {
      if (!created.mesh) continue;
      SCOPED_TRACE(created.name.toStdString());
      ++meshes;
      int *sizes = nullptr, *materials = nullptr;
      std::vector<unsigned> corners(5, 9u);  // whatever it held goes
      unsigned long polygonCount = 0, cornerCount = 0;
      ASSERT_TRUE(m.ImportPolygons(created.mesh, sizes, corners, materials, polygonCount, cornerCount));
      std::unique_ptr<int[]> s(sizes), mt(materials);
      ASSERT_EQ(cornerCount, corners.size());
      ASSERT_EQ(static_cast<unsigned long>(m.GetPolygonCount(created.mesh)), polygonCount);
      unsigned long n = 0;
      for (unsigned p = 0; p < polygonCount; ++p) {
        EXPECT_EQ(std::max(0, m.GetPolygonSize(created.mesh, p)), sizes[p]) << p;
        EXPECT_EQ(m.GetPolygonMaterial(created.mesh, p), materials[p]) << p;
        for (int j = 0; j < sizes[p]; ++j, ++n) {
          ASSERT_LT(n, cornerCount);
          EXPECT_EQ(static_cast<unsigned>(m.GetVertexIndex(created.mesh, p, static_cast<unsigned>(j))), corners[n])
              << p << "/" << j;
        }
      }
      EXPECT_EQ(n, cornerCount);
    }
    EXPECT_GE(meshes, 2u);
    DeleteImporter();
  }
  int *sizes = nullptr, *materials = nullptr;
  std::vector<unsigned> corners(7, 1u);
  unsigned long polygonCount = 7, cornerCount = 7;
  EXPECT_FALSE(m.ImportPolygons(nullptr, sizes, corners, materials, polygonCount, cornerCount));
  EXPECT_EQ(nullptr, sizes);
  EXPECT_EQ(7u, polygonCount);
  EXPECT_EQ(std::vector<unsigned>(7, 1u), corners);
}

TEST_F(MeshAccessors, NormalLayersByCornerRunFromZeroInEachLayer) {
  unsigned int layerCount = 99;
  Vector4* normals = nullptr;
  unsigned long count = 99;
  unsigned int* indices = nullptr;
  // Two layers by polygon vertex (the second through an index) and one by polygon, which adds nothing.
  EXPECT_EQ(1, FBXMeshImport.ImportNormals(layers, layerCount, normals, count, indices));
  std::unique_ptr<Vector4[]> n(normals);
  std::unique_ptr<unsigned int[]> i(indices);
  EXPECT_EQ(3u, layerCount);
  ASSERT_EQ(12u, count);
  for (unsigned k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(1.0f + k, normals[k].z);
    EXPECT_EQ(k, indices[k]);
    EXPECT_EQ(k, indices[6 + k]);
    EXPECT_FLOAT_EQ(k % 2 ? 0.0f : 1.0f, normals[6 + k].x) << k;
  }
}

TEST_F(MeshAccessors, NormalsByPointThenByCornerReturnTheLastLayersCode) {
  unsigned int layerCount = 0;
  Vector4* normals = nullptr;
  unsigned long count = 0;
  unsigned int* indices = nullptr;
  EXPECT_EQ(1, FBXMeshImport.ImportNormals(pointThenCorner, layerCount, normals, count, indices));
  std::unique_ptr<Vector4[]> n(normals);
  std::unique_ptr<unsigned int[]> i(indices);
  ASSERT_EQ(10u, count);
  for (unsigned k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(static_cast<float>(k), normals[k].x);
    EXPECT_EQ(k, indices[k]);  // the direct position
  }
  EXPECT_FLOAT_EQ(5.0f, normals[9].y);
}

TEST_F(MeshAccessors, UVsFlipVAndNumberValuesAcrossLayers) {
  unsigned int layerCount = 0;
  const char** names = nullptr;
  Vector2* uvs = nullptr;
  unsigned long count = 0;
  unsigned int* indices = nullptr;
  // The last set maps by control point.
  EXPECT_EQ(2, FBXMeshImport.ImportUVs(layers, layerCount, names, uvs, count, indices));
  std::unique_ptr<const char*[]> l(names);
  std::unique_ptr<Vector2[]> u(uvs);
  std::unique_ptr<unsigned int[]> i(indices);
  ASSERT_EQ(2u, layerCount);
  EXPECT_STREQ("first", names[0]);
  EXPECT_STREQ("second", names[1]);
  ASSERT_EQ(10u, count);
  for (unsigned k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(0.25f, uvs[k].x);
    EXPECT_FLOAT_EQ(0.25f, uvs[k].y);  // (0.25, 0.75) in the file
  }
  EXPECT_FLOAT_EQ(0.75f, uvs[9].x);
  EXPECT_FLOAT_EQ(0.5f, uvs[9].y);
  for (unsigned k = 0; k < count; ++k) EXPECT_EQ(k, indices[k]);
}

TEST_F(MeshAccessors, ColoursResolveThroughIndicesButNumberFromZero) {
  unsigned int layerCount = 0;
  Vector4* colors = nullptr;
  unsigned long count = 0;
  unsigned int* indices = nullptr;
  EXPECT_EQ(2, FBXMeshImport.ImportColors(layers, layerCount, colors, count, indices));
  std::unique_ptr<Vector4[]> c(colors);
  std::unique_ptr<unsigned int[]> i(indices);
  EXPECT_EQ(2u, layerCount);
  ASSERT_EQ(10u, count);
  // The file's index arrays run backwards.
  EXPECT_NEAR(0.5f, colors[0].x, 1e-6);
  EXPECT_NEAR(0.0f, colors[5].x, 1e-6);
  EXPECT_NEAR(0.3f, colors[6].x, 1e-6);
  EXPECT_FLOAT_EQ(1.0f, colors[6].y);
  EXPECT_FLOAT_EQ(1.0f, colors[6].w);
  for (unsigned k = 0; k < count; ++k) EXPECT_EQ(k, indices[k]);
}

TEST_F(MeshAccessors, SmoothingByEdgeThenByPolygon) {
  unsigned int layerCount = 0;
  int* values = nullptr;
  unsigned long count = 0;
  EXPECT_EQ(1, FBXMeshImport.ImportSmoothings(layers, layerCount, values, count));
  std::unique_ptr<int[]> v(values);
  EXPECT_EQ(2u, layerCount);
  ASSERT_EQ(7u, count);  // five edges, two polygons
  for (unsigned e = 0; e < 5; ++e) EXPECT_EQ(static_cast<int>(e % 2), values[e]);
  EXPECT_EQ(4, values[5]);
  EXPECT_EQ(8, values[6]);

  // No smoothing layer: code 0 as for edges, told apart by the count.
  int* none = nullptr;
  EXPECT_EQ(0, FBXMeshImport.ImportSmoothings(pointThenCorner, layerCount, none, count));
  std::unique_ptr<int[]> n(none);
  EXPECT_EQ(0u, layerCount);
  EXPECT_EQ(0u, count);
  EXPECT_NE(nullptr, none);
}

// The by-corner readers give each corner the value that the expanding readers give it, bit for
// bit, whatever the reference mode and however the entries go astray.
TEST(MeshAccessorsByCorner, GiveEachCornerTheExpandedReadersValue) {
  RecordingCallback callback;
  ASSERT_NE(nullptr, ImportAndWalk(GeneratedFolder() + "cornerlayers.fbx", callback));
  const FBXMeshImportTable& m = FBXMeshImport;
  struct Case {
    const char* mesh;
    unsigned uvLayers;
    unsigned long normalValuesAtMost, uvValuesAtMost;
  } cases[] = {
      // Equal neighbouring normals are stored once (+0 and -0 differ in bits); the shared UV set
      // keeps its three values instead of one per corner.
      {"Astray", 2, 4, 1 + 3 + 8},
      {"IndexOnly", 1, 1, 1 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    ASSERT_NE(nullptr, callback.Find(c.mesh));
    void* mesh = callback.Find(c.mesh)->mesh;
    const unsigned corners = 6;

    NormalsBothWays n;
    ASSERT_NO_FATAL_FAILURE(ReadNormalsBothWays(mesh, n));
    ASSERT_EQ(corners, n.expandedCount);
    ASSERT_EQ(corners, n.indexCount);
    EXPECT_LE(n.valueCount, c.normalValuesAtMost);
    for (unsigned k = 0; k < corners; ++k) {
      ASSERT_LT(n.indices[k], n.valueCount) << k;
      EXPECT_EQ(0, std::memcmp(&n.expanded[k], &n.values[n.indices[k]], sizeof(Vector4))) << k;
    }

    unsigned layers = 0;
    unsigned long count = 0, valueCount = 0, indexCount = 0;
    unsigned* expandedIndices = nullptr;
    const char** names = nullptr;
    Vector2* uvsExpanded = nullptr;
    ASSERT_EQ(1, m.ImportUVs(mesh, layers, names, uvsExpanded, count, expandedIndices));
    std::unique_ptr<const char*[]> en(names);
    std::unique_ptr<Vector2[]> eu(uvsExpanded);
    std::unique_ptr<unsigned[]> eui(expandedIndices);
    ASSERT_EQ(c.uvLayers, layers);
    ASSERT_EQ(corners * c.uvLayers, count);
    const char** byCornerNames = nullptr;
    Vector2* uvs = nullptr;
    std::vector<unsigned> uvIndices;
    layers = 0;
    ASSERT_TRUE(m.ImportUVsByCorner(mesh, layers, byCornerNames, uvs, valueCount, uvIndices, indexCount));
    std::unique_ptr<const char*[]> bn(byCornerNames);
    std::unique_ptr<Vector2[]> u(uvs);
    ASSERT_EQ(c.uvLayers, layers);
    ASSERT_EQ(count, indexCount);
    ASSERT_EQ(count, uvIndices.size());
    EXPECT_LE(valueCount, c.uvValuesAtMost);
    for (unsigned l = 0; l < layers; ++l) EXPECT_STREQ(names[l], byCornerNames[l]);
    for (unsigned k = 0; k < count; ++k) {
      ASSERT_LT(uvIndices[k], valueCount) << k;
      EXPECT_EQ(0, std::memcmp(&uvsExpanded[k], &uvs[uvIndices[k]], sizeof(Vector2))) << k;
    }
  }

  DeleteImporter();

  // Layers that do not all map by corner are left to the expanding readers: three normal layers
  // (one by polygon) and a UV set by control point; normals by control point, then by corner.
  RecordingCallback mixed;
  ASSERT_NE(nullptr, ImportAndWalk(GeneratedFolder() + "meshes.fbx", mixed));
  for (const char* name : {"Layers", "PointThenCorner"}) {
    SCOPED_TRACE(name);
    void* mesh = mixed.Find(name)->mesh;
    unsigned long valueCount = 0, indexCount = 0;
    Vector4* normals = nullptr;
    std::vector<unsigned> indices;
    EXPECT_FALSE(m.ImportNormalsByCorner(mesh, normals, valueCount, indices, indexCount));
    EXPECT_EQ(nullptr, normals);
    EXPECT_TRUE(indices.empty());
  }
  unsigned layers = 0;
  unsigned long valueCount = 0, indexCount = 0;
  const char** names = nullptr;
  Vector2* uvs = nullptr;
  std::vector<unsigned> indices;
  EXPECT_FALSE(
      m.ImportUVsByCorner(mixed.Find("Layers")->mesh, layers, names, uvs, valueCount, indices, indexCount));
  EXPECT_EQ(nullptr, uvs);
  EXPECT_EQ(nullptr, names);
  {
    unsigned long valueCount = 0, indexCount = 0;
    Vector4* normals = nullptr;
    std::vector<unsigned> indices;
    EXPECT_FALSE(m.ImportNormalsByCorner(nullptr, normals, valueCount, indices, indexCount));
  }
  DeleteImporter();
}

// A large binary file's normals, which the library keeps packed until they are needed, read as
// stored give every corner the value the expanding reader gives it, and the file's values.
TEST(MeshAccessorsByCorner, NormalsLeftPackedReadAsTheExpandingReaderGivesThem) {
  RecordingCallback callback;
  ASSERT_NE(nullptr, ImportAndWalk(GeneratedFolder() + "densecorners.fbx", callback));
  ASSERT_NE(nullptr, callback.Find("Dense"));
  void* mesh = callback.Find("Dense")->mesh;
  const unsigned long corners = 18000;
  NormalsBothWays n;
  ASSERT_NO_FATAL_FAILURE(ReadNormalsBothWays(mesh, n));
  ASSERT_EQ(corners, n.indexCount);
  ASSERT_EQ(corners, n.expandedCount);
  // Runs of 100 equal normals in the first half are one value each; the second half all differ.
  EXPECT_EQ(1u + 90u + 9000u, n.valueCount);
  size_t differences = 0;
  for (unsigned long k = 0; k < corners; ++k) {
    const Vector4 file = k < corners / 2 ? Vector4(0.f, 0.f, k / 100 % 2 ? 1.f : -1.f, 0.f)
                                         : Vector4(static_cast<float>(0.001 * k),
                                                   static_cast<float>(1.0 / (k + 1)), 0.5f, 0.f);
    differences += n.indices[k] >= n.valueCount ||
                   std::memcmp(&n.expanded[k], &n.values[n.indices[k]], sizeof(Vector4)) != 0 ||
                   std::memcmp(&n.expanded[k], &file, sizeof(Vector4)) != 0;
  }
  EXPECT_EQ(0u, differences);
  DeleteImporter();
}

TEST_F(MeshAccessors, NullMeshGivesEmptyArraysAndTouchesNoCount) {
  unsigned int layerCount = 7;
  unsigned long count = 7;
  Vector4* v = nullptr;
  unsigned int* indices = nullptr;
  EXPECT_EQ(0, FBXMeshImport.ImportNormals(nullptr, layerCount, v, count, indices));
  EXPECT_EQ(7u, layerCount);
  EXPECT_EQ(0u, count);
  EXPECT_NE(nullptr, v);
  delete[] v;
  delete[] indices;
  const char** names = nullptr;
  Vector2* uvs = nullptr;
  EXPECT_EQ(0, FBXMeshImport.ImportUVs(nullptr, layerCount, names, uvs, count, indices));
  EXPECT_EQ(nullptr, names);
  delete[] uvs;
  delete[] indices;
  EXPECT_EQ(0, FBXMeshImport.GetVertexSize(nullptr));
  EXPECT_EQ(-1, FBXMeshImport.GetPolygonSize(nullptr, 0));
  EXPECT_EQ(-1, FBXMeshImport.GetPolygonMaterial(nullptr, 0));
  EXPECT_EQ(0, FBXMeshImport.GetMaterialCount(nullptr));
}

}  // namespace
