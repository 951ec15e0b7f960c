// Every FBX file of Debian's assimp test models read through the library and through assimp:
// mesh, vertex, polygon, material and bone counts, and global transforms composed from the local
// transforms that the walk reports.
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "RecordingCallback.h"

using namespace kestrunetest;

namespace {

// Uses assimp as an independent reference for the library, with one test per model file found in
// the folder. Both readers load the same file; their totals are compared first, then the global
// matrix of each node that can be matched by name and parent. The two sides model a scene
// differently, so the helpers bring them together: some skip assimp's extra nodes, others compose
// global matrices, and Conversion gives the change of axes and unit that the library applies. The
// allowed error grows with the size of the scene.
std::vector<std::string> TestModels() {
  std::vector<std::string> files;
  const QDir dir("/usr/share/assimp/models/FBX");
  for (const QString& name : dir.entryList({"*.fbx", "*.FBX"}, QDir::Files, QDir::Name))
    files.push_back(dir.filePath(name).toStdString());
  return files;
}

// assimp can split the pivot parts of an FBX transform into extra nodes with this marker in their
// names. The library reports no such nodes, so they must not take part in matching.
bool IsHelper(const aiNode* n) {
  return std::string(n->mName.C_Str()).find("$AssimpFbx$") != std::string::npos;
}

// Gives null for the root and for a node with nothing but helpers above it. Use it for comparing
// names only: AssimpGlobal has to go through the helpers, because they carry part of the
// transform.
const aiNode* RealParent(const aiNode* n) {
  const aiNode* p = n->mParent;
  while (p && IsHelper(p)) p = p->mParent;
  return p;
}

aiMatrix4x4 AssimpGlobal(const aiNode* n) {
  aiMatrix4x4 m = n->mTransformation;
  for (const aiNode* p = n->mParent; p; p = p->mParent) m = p->mTransformation * m;
  return m;
}

// Visits parents before children, and emplace keeps the first node of a name. A later duplicate is
// therefore looked up as the first one, and the test's parent check drops the pair if their
// parents' names differ.
void Collect(const aiNode* n, std::map<std::string, const aiNode*>& byName) {
  if (!IsHelper(n)) byName.emplace(n->mName.C_Str(), n);
  for (unsigned i = 0; i < n->mNumChildren; ++i) Collect(n->mChildren[i], byName);
}

// translation * Rz * Ry * Rx * scaling, in assimp's column-vector convention.
aiMatrix4x4 Local(const Created& c) {
  const float k = static_cast<float>(3.14159265358979323846 / 180.0);
  aiMatrix4x4 t, rx, ry, rz, s;
  aiMatrix4x4::Translation(aiVector3D(c.t.x, c.t.y, c.t.z), t);
  aiMatrix4x4::RotationX(c.r.x * k, rx);
  aiMatrix4x4::RotationY(c.r.y * k, ry);
  aiMatrix4x4::RotationZ(c.r.z * k, rz);
  aiMatrix4x4::Scaling(aiVector3D(c.s.x, c.s.y, c.s.z), s);
  // With column vectors the rightmost factor acts first: scaling, then the turns about X, Y and Z,
  // then the translation.
  return t * rz * ry * rx * s;
}

aiMatrix4x4 ComposedGlobal(const Created* c) {
  aiMatrix4x4 m = Local(*c);
  for (const Created* p = c->parent; p; p = p->parent) m = Local(*p) * m;
  return m;
}

// Get leaves the value alone when the key is absent or stored as another type, so the fallback
// comes back in both cases.
template <class T>
T Meta(const aiScene* scene, const char* key, T fallback) {
  T value = fallback;
  if (scene->mMetaData) scene->mMetaData->Get(key, value);
  return value;
}

// The library's conversion to Y up, centimetres: the file's axes turned onto X, Y, Z (applied at
// the top of the tree) and translations scaled to centimetres. False for a mirrored axis system.
bool Conversion(const aiScene* scene, aiMatrix4x4& rotation, float& unitScale) {
  const int up = Meta<int>(scene, "UpAxis", 1), upSign = Meta<int>(scene, "UpAxisSign", 1);
  const int front = Meta<int>(scene, "FrontAxis", 2), frontSign = Meta<int>(scene, "FrontAxisSign", 1);
  const int coord = Meta<int>(scene, "CoordAxis", 0), coordSign = Meta<int>(scene, "CoordAxisSign", 1);
  // assimp stores the factor as a float or a double, depending on its version.
  unitScale = Meta<float>(scene, "UnitScaleFactor", 0.0f);
  // Zero means that the float read found nothing, so the factor is tried as a double, with 1 as
  // the last resort.
  if (unitScale == 0.0f) unitScale = static_cast<float>(Meta<double>(scene, "UnitScaleFactor", 1.0));
  // The negated test also catches NaN, which a plain comparison with <= 0 would let through.
  if (!(unitScale > 0.0f)) unitScale = 1.0f;
  // Starts with an empty 3 x 3 part, in which each row then gets a single 1 or -1. With Z up (up
  // 2, sign 1), front 1 with sign -1 and coord 0, the point (x, y, z) becomes (x, z, -y), and the
  // determinant is 1.
  rotation = aiMatrix4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  if (up == front || up == coord || front == coord) return false;
  rotation[0][coord] = static_cast<float>(coordSign);
  rotation[1][up] = static_cast<float>(upSign);
  rotation[2][front] = static_cast<float>(frontSign);
  return rotation.Determinant() > 0.0f;
}

// The largest absolute number among the global matrices and the placed vertices, and at least 1.
// Float rounding errors grow with such numbers, so a fixed tolerance would be too strict for large
// scenes.
double SceneSize(const aiScene* scene, const aiNode* n) {
  double size = 1.0;
  const aiMatrix4x4 g = AssimpGlobal(n);
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c) size = std::max(size, double(std::abs(g[r][c])));
  for (unsigned m = 0; m < n->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[n->mMeshes[m]];
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D p = g * mesh->mVertices[v];
      size = std::max({size, double(std::abs(p.x)), double(std::abs(p.y)), double(std::abs(p.z))});
    }
  }
  for (unsigned i = 0; i < n->mNumChildren; ++i) size = std::max(size, SceneSize(scene, n->mChildren[i]));
  return size;
}

class AssimpOracle : public testing::TestWithParam<std::string> {
 protected:
  // Runs after an early return or a failed ASSERT as well, so the importer does not stay behind
  // for the next file.
  void TearDown() override { DeleteImporter(); }
};

TEST_P(AssimpOracle, CountsAndComposedGlobalsAgree) {
  const std::string path = GetParam();
  Assimp::Importer assimp;
  // Flags of 0 ask for no post-processing. Triangulating or joining vertices would change the very
  // counts compared below. The scene belongs to the importer object and is valid only as long as
  // that lives.
  const aiScene* theirs = assimp.ReadFile(path, 0);
  RecordingCallback callback;
  FBXImporter* importer = ImportAndWalk(path, callback);
  if (!theirs) {
    // The damaged sample: refused, without a crash.
    EXPECT_EQ(nullptr, importer);
    return;
  }
  ASSERT_NE(nullptr, importer);

  int meshes = 0, bones = 0;
  long vertices = 0, polygons = 0;
  std::set<std::string> materials;
  std::map<void*, std::string> materialNames;
  for (const Reported& m : callback.materials) materialNames[m.handle] = m.name;
  for (const Created& c : callback.created) {
    if (c.kind != "mesh") continue;
    // assimp makes a separate mesh for each material that a mesh's polygons use, so the distinct
    // slots are counted rather than the mesh. A negative slot counts as slot 0, and a mesh without
    // polygons still counts once.
    std::set<int> used;
    const int count = FBXMeshImport.GetPolygonCount(c.mesh);
    for (int p = 0; p < count; ++p) {
      used.insert(std::max(0, FBXMeshImport.GetPolygonMaterial(c.mesh, p)));
      // assimp gives each polygon corner its own vertex here, so polygon sizes are added up: a
      // cube of six quads counts 24, not 8.
      vertices += FBXMeshImport.GetPolygonSize(c.mesh, p);
    }
    polygons += count;
    if (used.empty()) used.insert(0);
    meshes += static_cast<int>(used.size());
    for (int m : used)
      if (void* material = FBXMeshImport.GetMaterial(c.mesh, m)) materials.insert(materialNames[material]);
    for (int s = 0; s < GetSkinDeformerCount(c.mesh); ++s) bones += GetClusterCount(c.mesh, s);
  }
  long theirVertices = 0, theirFaces = 0;
  int theirBones = 0, theirMaterials = 0;
  for (unsigned i = 0; i < theirs->mNumMeshes; ++i) {
    theirVertices += theirs->mMeshes[i]->mNumVertices;
    theirFaces += theirs->mMeshes[i]->mNumFaces;
    theirBones += static_cast<int>(theirs->mMeshes[i]->mNumBones);
  }
  for (unsigned i = 0; i < theirs->mNumMaterials; ++i) {
    aiString name;
    theirs->mMaterials[i]->Get(AI_MATKEY_NAME, name);
    // assimp adds a material of this name for meshes that have none; the library has no
    // counterpart to count.
    if (std::string(name.C_Str()) != AI_DEFAULT_MATERIAL_NAME) ++theirMaterials;
  }
  EXPECT_EQ(static_cast<int>(theirs->mNumMeshes), meshes);
  EXPECT_EQ(theirVertices, vertices);
  EXPECT_EQ(theirFaces, polygons);
  EXPECT_EQ(theirBones, bones);
  EXPECT_EQ(theirMaterials, static_cast<int>(materials.size()));

  aiMatrix4x4 rotation;
  float unitScale = 1.0f;
  if (!Conversion(theirs, rotation, unitScale)) return;  // mirrored axes: counts only
  aiMatrix4x4 scale, inverseScale;
  aiMatrix4x4::Scaling(aiVector3D(unitScale), scale);
  aiMatrix4x4::Scaling(aiVector3D(1.0f / unitScale), inverseScale);
  std::map<std::string, const aiNode*> byName;
  Collect(theirs->mRootNode, byName);
  // The factor unitScale brings the tolerance to centimetres like the compared matrices. A scene
  // of size 200 with a unit scale of 1 is allowed 0.02.
  const double tolerance = 1e-4 * SceneSize(theirs, theirs->mRootNode) * unitScale;
  int compared = 0;
  for (const Created& c : callback.created) {
    const auto match = byName.find(c.name.toStdString());
    // Nameless nodes cannot be matched; a camera target is reported through its camera.
    if (c.name.isEmpty() || match == byName.end() || c.kind == "target") continue;
    // Only where both trees agree on the parent, and not below a mesh (whose reported transform
    // carries its geometric offset, which its children do not inherit).
    bool comparable = true;
    for (const Created* p = c.parent; p; p = p->parent)
      if (p->kind == "mesh") comparable = false;
    const aiNode* theirParent = RealParent(match->second);
    // A parent that is assimp's root becomes the empty name, to equal an object that the walk
    // reports without a parent.
    const std::string parentName =
        theirParent && theirParent != theirs->mRootNode ? theirParent->mName.C_Str() : "";
    if (!comparable || parentName != (c.parent ? c.parent->name.toStdString() : std::string())) continue;
    // assimp puts a mesh node's geometric offset on helper nodes below it, which hold the mesh.
    const aiNode* placed = match->second;
    if (c.kind == "mesh")
      while (placed->mNumMeshes == 0 && placed->mNumChildren > 0 && IsHelper(placed->mChildren[0]))
        placed = placed->mChildren[0];
    // Scaling on both sides changes only the translation: with a unit scale of 100, a node at (0,
    // 1, 0) moves to (0, 100, 0) while its own turn and scaling stay. The axis rotation stands on
    // the left alone, as it is applied once at the top of the tree.
    const aiMatrix4x4 expected = rotation * scale * AssimpGlobal(placed) * inverseScale;
    const aiMatrix4x4 ours = ComposedGlobal(&c);
    double distance = 0.0;
    for (unsigned r = 0; r < 4; ++r)
      for (unsigned k = 0; k < 4; ++k)
        distance = std::max(distance, double(std::abs(ours[r][k] - expected[r][k])));
    EXPECT_LE(distance, tolerance) << c.name.toStdString() << ": translation (" << ours.a4 << ", " << ours.b4
                                   << ", " << ours.c4 << ") against (" << expected.a4 << ", " << expected.b4
                                   << ", " << expected.c4 << "), first row (" << ours.a1 << ", " << ours.a2
                                   << ", " << ours.a3 << ") against (" << expected.a1 << ", " << expected.a2
                                   << ", " << expected.a3 << ")";
    ++compared;
  }
  const bool named = std::any_of(callback.created.begin(), callback.created.end(),
                                 [](const Created& c) { return !c.name.isEmpty(); });
  // Without this, a file in which no node could be matched would pass with nothing compared. Files
  // whose created objects all lack names are exempt.
  if (named) {
    EXPECT_GT(compared, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(TestModels, AssimpOracle, testing::ValuesIn(TestModels()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Test names may hold only letters, digits and underscores, and must
                           // differ from each other. The cast matters because isalnum is undefined
                           // for negative char values.
                           std::string name =
                               QFileInfo(QString::fromStdString(info.param)).completeBaseName().toStdString();
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
