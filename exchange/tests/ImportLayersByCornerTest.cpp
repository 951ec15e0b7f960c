// Normals and texture coordinates read as the file keeps them and merged while the mesh is built
// give the meshes that the expanding readers and the merge after the import give, bit for bit.
#include "exchange/FBXImportCallback.h"

#include "Kestrune/Kestrune/Kestrune.h"
#include "exchange/tests/FBXImportFixture.h"
#include "mesh/Mesh.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

int g_normalsByCorner = 0, g_uvsByCorner = 0;

// The library's mesh table with its by-corner readers counted, or without them.
const FBXMeshImportTable& CountingTable() {
  static FBXMeshImportTable table = [] {
    FBXMeshImportTable t = FBXMeshImport;
    t.ImportNormalsByCorner = [](void* mesh, Vector4*& values, unsigned long& valueCount,
                                 std::vector<unsigned>& indices, unsigned long& indexCount) {
      const bool read = FBXMeshImport.ImportNormalsByCorner(mesh, values, valueCount, indices, indexCount);
      g_normalsByCorner += read;
      return read;
    };
    t.ImportUVsByCorner = [](void* mesh, unsigned& layers, const char**& names, Vector2*& values,
                             unsigned long& valueCount, std::vector<unsigned>& indices, unsigned long& indexCount) {
      const bool read =
          FBXMeshImport.ImportUVsByCorner(mesh, layers, names, values, valueCount, indices, indexCount);
      g_uvsByCorner += read && layers > 0;
      return read;
    };
    return t;
  }();
  return table;
}

const FBXMeshImportTable& ExpandingTable() {
  static FBXMeshImportTable table = [] {
    FBXMeshImportTable t = FBXMeshImport;
    t.ImportNormalsByCorner = nullptr;
    t.ImportUVsByCorner = nullptr;
    return t;
  }();
  return table;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

class ImportLayersByCornerTest : public FBXImportFixture {
 protected:
  // Imports `path` into the scene through `table`, merged as the import command merges, and
  // answers the new meshes in the scene's order.
  std::vector<CMesh*> Import(const QString& path, const FBXMeshImportTable& table) {
    FbxImportQueries queries = *FbxImportQueries::Kestrune();
    queries.mesh = &table;
    CFBXImportCallback callback(_scene, path, &queries);
    callback.SetFrameLength(1.f / 30.f);
    std::vector<CMesh*> meshes;
    FBXImporter* importer = CreateImporter(path, &callback);
    if (!importer) return meshes;
    importer->EnumContents();
    callback.OptimizeMeshes();
    DeleteImporter();
    std::vector<CMesh*> found;
    _scene->GetChildrenOfKindRec(found);
    for (CMesh* mesh : found)
      if (_seen.insert(mesh).second) meshes.push_back(mesh);
    return meshes;
  }
  std::set<CMesh*> _seen;
};

// The Blender-made character (shape keys: its normals go the expanding way) and assimp's FBX test
// models, readable or not.
TEST_F(ImportLayersByCornerTest, FilesGiveTheSameMeshesEitherWay) {
  QStringList paths = {QStringLiteral(KESTRUNE_TEST_DATA "/character.fbx")};
  QDirIterator models(QStringLiteral("/usr/share/assimp/models/FBX"), {QStringLiteral("*.fbx")}, QDir::Files,
                      QDirIterator::Subdirectories);
  while (models.hasNext()) paths << models.next();
  ASSERT_GT(paths.size(), 10) << "assimp's FBX test models are missing (Debian package assimp-testmodels)";
  paths.sort();
  g_normalsByCorner = g_uvsByCorner = 0;
  for (const QString& path : paths) {
    SCOPED_TRACE(path.toStdString());
    const std::vector<CMesh*> expanded = Import(path, ExpandingTable());
    const std::vector<CMesh*> byCorner = Import(path, CountingTable());
    ASSERT_EQ(expanded.size(), byCorner.size());
    for (size_t i = 0; i < expanded.size(); ++i) {
      const CMesh* mesh = expanded[i];
      const CMesh* other = byCorner[i];
      SCOPED_TRACE(mesh->GetName().GetName().toStdString());
      EXPECT_EQ(mesh->GetName(), other->GetName());
      EXPECT_EQ(mesh->GetNormalLayersCount(), other->GetNormalLayersCount());
      EXPECT_TRUE(SameBits(mesh->GetNormalArray(), other->GetNormalArray()));
      EXPECT_EQ(mesh->GetNormalIArray(), other->GetNormalIArray());
      EXPECT_EQ(mesh->GetUVLayersCount(), other->GetUVLayersCount());
      EXPECT_EQ(mesh->GetUVLayersNameArray(), other->GetUVLayersNameArray());
      EXPECT_TRUE(SameBits(mesh->GetUVArray(), other->GetUVArray()));
      EXPECT_EQ(mesh->GetUVIArray(), other->GetUVIArray());
      EXPECT_TRUE(SameBits(mesh->GetColorArray(), other->GetColorArray()));
      EXPECT_EQ(mesh->GetColorIArray(), other->GetColorIArray());
    }
  }
  // Both readers took part.
  EXPECT_GT(g_normalsByCorner, 0);
  EXPECT_GT(g_uvsByCorner, 0);
}

}  // namespace
