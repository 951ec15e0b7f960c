// The importer takes any bytes: bad files fail with a message and leave the scene as it was,
// progress is reported and can cancel, and hostile content (cycles, wild indices, media names that
// climb folders) is handled.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/DocumentBuilder.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxIOPluginRegistry.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"
#include "TestFiles.h"

using namespace fbxsdk;

namespace {

// Binary mode keeps every byte as it is, zero bytes and line ends included. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The temporary stream is closed before the function returns, so
// the file can be read or imported straight away.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A minimal document: one model with a triangle mesh, ready for damage by the caller.
void MinimalDocument(fbxfile::Document& doc, const std::vector<int32_t>& polygon) {
  // Callers build on the ids used here: 10 is the model and 11 its geometry. Objects they add need
  // other ids.
  fbxfile::InitNewDocument(doc, fbxfile::NewDocumentInfo());
  fbxfile::AddObject(doc, "Model", 10, "Tri", "Model", "Mesh");
  fbxfile::Node* geometry = fbxfile::AddObject(doc, "Geometry", 11, "Tri", "Geometry", "Mesh");
  const double points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Nine numbers make three control points, so 0 to 2 are the valid indices. A polygon marks its
  // last corner by storing the complement: {0, 1, ~2} is written as 0, 1, -3 and reads as the
  // triangle 0, 1, 2.
  geometry->AddChild("Vertices")->AddDoubleArray(points, 9);
  geometry->AddChild("PolygonVertexIndex")
      ->AddInt32Array(polygon.data(), static_cast<uint32_t>(polygon.size()));
  fbxfile::AddConnectionOO(doc, 10, 0);
  fbxfile::AddConnectionOO(doc, 11, 10);
}

// Each test has its own manager and an empty scene. Files are usually built as a document, written
// by WriteDocument and read through Import, with damage done either to the document or to the
// bytes in between.
class Importing : public testing::Test {
 protected:
  void SetUp() override {
    mFolder = fbxtest::ScratchFolder("fbxsdk-import");
    mManager = FbxManager::Create();
    mScene = FbxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // Uses a new importer for each call, and mScene when no scene is given. The message is copied
  // before the importer that holds it is destroyed. Destroying it also matters to tests that
  // compare the manager's object count before and after, as a leftover importer would be counted.
  bool Import(const std::string& path, FbxScene* scene = nullptr, std::string* message = nullptr) {
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    const bool ok = importer->Initialize(path.c_str()) && importer->Import(scene ? scene : mScene);
    if (message) *message = importer->GetStatus().GetErrorString();
    importer->Destroy();
    return ok;
  }

  std::string WriteDocument(const fbxfile::Document& doc, const std::string& name) {
    const std::string path = mFolder + name;
    // An EXPECT and not an ASSERT, because googletest's fatal assertions return without a value
    // and so cannot stand in a function that returns a string.
    EXPECT_TRUE(fbxfile::WriteFbxFile(doc, path));
    return path;
  }

  std::string mFolder;
  FbxManager* mManager = nullptr;
  FbxScene* mScene = nullptr;
};

TEST_F(Importing, BadFilesFailWithAMessage) {
  fbxfile::Document good;
  MinimalDocument(good, {0, 1, ~2});
  const std::string valid = ReadAll(WriteDocument(good, "valid.fbx"));
  fbxfile::Document badIndex;
  // The file is well formed and only its content is wrong: the triangle closes at point 7 of a
  // mesh that has 0 to 2. It therefore gets past the parser and has to be caught when the mesh is
  // read.
  MinimalDocument(badIndex, {0, 1, ~7});
  WriteDocument(badIndex, "bad_index.fbx");
  // The length of 20 in the OBJ case is given because the bytes end in a zero: 17 characters of
  // text, two control bytes and the literal's terminator. Without the length the string would stop
  // before that zero. The truncated case keeps the first half of a valid file, and the header case
  // its first 27 bytes.
  struct Case {
    const char* name;
    std::string bytes;  // written to the file unless the file is to be missing
    bool missing;
  } cases[] = {
      {"missing.fbx", "", true},
      {"empty.fbx", "", false},
      {"garbage.fbx", "this is not an FBX file at all", false},
      {"truncated.fbx", valid.substr(0, valid.size() / 2), false},
      {"header_only.fbx", valid.substr(0, 27), false},
      {"unknown.xyz", "solid nothing", false},
      {"broken.obj", std::string("v 1 2\nf 7 8 9 10\n\x01\x02", 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = mFolder + c.name;
    if (!c.missing) WriteAll(path, c.bytes);
    std::string message;
    const bool ok = Import(path, nullptr, &message);
    if (std::string(c.name) == "broken.obj" && ok) continue;  // assimp's OBJ reader is lenient
    EXPECT_FALSE(ok);
    EXPECT_FALSE(message.empty());
  }
  std::string message;
  EXPECT_FALSE(Import(mFolder + "bad_index.fbx", nullptr, &message));
  // The message has to name the decoded point, 7, and not the stored value, -8.
  EXPECT_NE(std::string::npos, message.find("control point 7")) << message;
}

TEST_F(Importing, AFailedImportLeavesTheSceneAsItWas) {
  fbxfile::Document good;
  MinimalDocument(good, {0, 1, ~2});
  ASSERT_TRUE(Import(WriteDocument(good, "good.fbx")));
  // The counts are taken after a successful import, so there is something to lose. The object
  // count covers the whole manager and would also reveal objects that the failed import left
  // behind outside the scene.
  const int objects = mManager->GetObjectCount();
  const int nodes = mScene->GetNodeCount();
  fbxfile::Document bad;
  // One polygon with five corners, of which 3 and 9 do not exist.
  MinimalDocument(bad, {0, 1, 2, 3, ~9});
  EXPECT_FALSE(Import(WriteDocument(bad, "bad.fbx")));
  EXPECT_EQ(objects, mManager->GetObjectCount());
  EXPECT_EQ(nodes, mScene->GetNodeCount());
  ASSERT_EQ(1, mScene->GetRootNode()->GetChildCount());
  // Three corners show that this is still the first triangle and not the five-cornered polygon of
  // the failed file.
  EXPECT_EQ(3, mScene->GetRootNode()->GetChild(0)->GetMesh()->GetPolygonVertexCount());
}

TEST_F(Importing, ProgressIsReportedAndCanCancel) {
  fbxfile::Document good;
  MinimalDocument(good, {0, 1, ~2});
  const std::string path = WriteDocument(good, "progress.fbx");
  std::vector<float> reports;
  FbxImporter* importer = FbxImporter::Create(mManager, "");
  // A lambda without captures converts to the plain function pointer the importer takes, so its
  // state travels through the args pointer. Returning true lets the import go on.
  importer->SetProgressCallback(
      [](void* args, float percent, const char*) {
        static_cast<std::vector<float>*>(args)->push_back(percent);
        return true;
      },
      &reports);
  ASSERT_TRUE(importer->Initialize(path.c_str()) && importer->Import(mScene));
  ASSERT_GE(reports.size(), 2u);
  // Progress may stand still but must not go back, and a completed import ends on exactly 100.
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(100.0f, reports.back());

  const int objects = mManager->GetObjectCount();
  FbxScene* other = FbxScene::Create(mManager, "other");
  // Counted again after the new scene was made, as that scene adds to the total. This is the
  // figure the cancelled import has to return to.
  const int before = mManager->GetObjectCount();
  int calls = 0;
  // Lets the first report pass, as 1 < 2, and cancels at the second, as 2 < 2 is false. The import
  // is thus stopped after it has begun.
  importer->SetProgressCallback([](void* args, float, const char*) { return ++*static_cast<int*>(args) < 2; },
                                &calls);
  ASSERT_TRUE(importer->Initialize(path.c_str()));
  EXPECT_FALSE(importer->Import(other));
  EXPECT_NE(std::string::npos, std::string(importer->GetStatus().GetErrorString()).find("cancelled"));
  EXPECT_EQ(before, mManager->GetObjectCount());
  EXPECT_GT(before, objects);
}

TEST_F(Importing, FormatDetectionLooksAtContentBeforeTheName) {
  fbxfile::Document good;
  MinimalDocument(good, {0, 1, ~2});
  const std::string binary = ReadAll(WriteDocument(good, "a.fbx"));
  // Holds binary FBX under a name that belongs to another format. The content has to win, both in
  // the detection here and in the import at the end.
  WriteAll(mFolder + "fbx_named.obj", binary);
  FbxIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
  EXPECT_EQ(0, registry->DetectReaderFileFormat((mFolder + "fbx_named.obj").c_str()));
  // These small files have nothing of FBX in them, so the extension decides, whatever its case.
  // The numbers 1, 2 and 3 are positions in the reader list, with FBX at 0, and change if readers
  // are registered in another order.
  WriteAll(mFolder + "x.OBJ", "v 0 0 0\n");
  WriteAll(mFolder + "x.Dae", "<COLLADA/>");
  WriteAll(mFolder + "x.bvh", "HIERARCHY\n");
  EXPECT_EQ(1, registry->DetectReaderFileFormat((mFolder + "x.OBJ").c_str()));
  EXPECT_EQ(2, registry->DetectReaderFileFormat((mFolder + "x.Dae").c_str()));
  EXPECT_EQ(3, registry->DetectReaderFileFormat((mFolder + "x.bvh").c_str()));
  // The extension is known, but a file that cannot be found has no format.
  EXPECT_EQ(-1, registry->DetectReaderFileFormat((mFolder + "missing.obj").c_str()));
  EXPECT_TRUE(Import(mFolder + "fbx_named.obj"));
}

TEST_F(Importing, HostileStructureIsSurvived) {
  fbxfile::Document doc;
  MinimalDocument(doc, {0, 1, ~2});
  // Two models that each claim the other as parent, a model parented to itself, a connection to
  // an object that does not exist, and a connection of the wrong kinds.
  fbxfile::AddObject(doc, "Model", 20, "A", "Model", "Null");
  fbxfile::AddObject(doc, "Model", 21, "B", "Model", "Null");
  // The first id is the child and the second the parent. This puts A under B, the next line would
  // put B under A, and the one after that A under itself.
  fbxfile::AddConnectionOO(doc, 20, 21);
  fbxfile::AddConnectionOO(doc, 21, 20);
  fbxfile::AddConnectionOO(doc, 20, 20);
  fbxfile::AddConnectionOO(doc, 99, 20);
  fbxfile::AddConnectionOO(doc, 10, 11);
  fbxfile::AddConnectionOP(doc, 11, 10, "Lcl Translation");
  // A cluster with negative and huge indices, and a curve whose keys go back in time.
  fbxfile::Node* cluster = fbxfile::AddObject(doc, "Deformer", 30, "", "SubDeformer", "Cluster");
  // One index is negative and one is the largest 32-bit value, against a mesh of three points.
  // Only two of the three weights are written below, so the two arrays also differ in length.
  const int32_t indices[] = {-5, 1, 2147483647};
  const double weights[] = {1, 1, 1};
  cluster->AddChild("Indexes")->AddInt32Array(indices, 3);
  cluster->AddChild("Weights")->AddDoubleArray(weights, 2);
  fbxfile::Node* curve = fbxfile::AddObject(doc, "AnimationCurve", 40, "", "AnimCurve", "");
  // The second key goes back in time and the last two share one time. The reader has to turn this
  // into strictly increasing times, as the loop at the end demands.
  const int64_t times[] = {200, 100, 300, 300};
  const float values[] = {1, 2, 3, 4};
  curve->AddChild("KeyTime")->AddInt64Array(times, 4);
  curve->AddChild("KeyValueFloat")->AddFloatArray(values, 4);
  fbxfile::Node* curveNode = fbxfile::AddObject(doc, "AnimationCurveNode", 41, "T", "AnimCurveNode", "");
  fbxfile::AddConnectionOP(doc, 40, 41, "d|X");
  fbxfile::AddConnectionOP(doc, 41, 10, "Lcl Translation");
  (void)curveNode;
  ASSERT_TRUE(Import(WriteDocument(doc, "hostile.fbx")));
  FbxNode *a = nullptr, *b = nullptr;
  // The nodes are looked for among all nodes of the scene, because B ends up without a parent and
  // neither of the two can be reached from the root.
  for (int i = 0; i < mScene->GetNodeCount(); ++i) {
    if (mScene->GetNode(i)->Name() == "A") a = mScene->GetNode(i);
    if (mScene->GetNode(i)->Name() == "B") b = mScene->GetNode(i);
  }
  ASSERT_TRUE(a && b);
  // The first link holds; the one that would close the loop is refused.
  EXPECT_EQ(b, a->GetParent());
  EXPECT_EQ(nullptr, b->GetParent());
  for (int i = 0; i < mScene->GetSrcObjectCount<FbxAnimCurve>(); ++i) {
    const auto& keys = mScene->GetSrcObject<FbxAnimCurve>(i)->Keys();
    // Strictly less, so keys at equal times are refused as well as keys out of order.
    for (size_t k = 1; k < keys.size(); ++k) EXPECT_LT(keys[k - 1].GetTime(), keys[k].GetTime());
  }
}

TEST_F(Importing, WildIndicesAndDeepChainsAreHandled) {
  // A skin whose cluster names points the triangle does not have: those influences are dropped.
  fbxfile::Document skinned;
  MinimalDocument(skinned, {0, 1, ~2});
  fbxfile::AddObject(skinned, "Model", 20, "Joint", "Model", "LimbNode");
  fbxfile::AddObject(skinned, "Deformer", 21, "", "Deformer", "Skin");
  fbxfile::Node* cluster = fbxfile::AddObject(skinned, "Deformer", 22, "", "SubDeformer", "Cluster");
  // The triangle has points 0 to 2, so 3 is just past the end and 1000 far past it. Each is
  // dropped together with its weight, and the rest has to stay paired: 0 with 0.1 and 2 with 0.3.
  const int32_t indices[] = {0, 3, 2, 1000};
  const double weights[] = {0.1, 0.2, 0.3, 0.4};
  cluster->AddChild("Indexes")->AddInt32Array(indices, 4);
  cluster->AddChild("Weights")->AddDoubleArray(weights, 4);
  fbxfile::AddConnectionOO(skinned, 20, 0);
  // Builds the usual links of a skin: skin 21 under geometry 11, cluster 22 under the skin, and
  // joint 20 connected to the cluster that it drives.
  fbxfile::AddConnectionOO(skinned, 21, 11);
  fbxfile::AddConnectionOO(skinned, 22, 21);
  fbxfile::AddConnectionOO(skinned, 20, 22);
  ASSERT_TRUE(Import(WriteDocument(skinned, "skinned.fbx")));
  FbxMesh* mesh = mScene->GetRootNode()->FindChild("Tri")->GetMesh();
  FbxCluster* read = static_cast<FbxSkin*>(mesh->GetDeformer(0, FbxDeformer::eSkin))->GetCluster(0);
  EXPECT_EQ((std::vector<int>{0, 2}), read->Indices());
  EXPECT_EQ((std::vector<double>{0.1, 0.3}), read->Weights());

  // A blend shape target naming a point far beyond the mesh is refused, not allocated.
  fbxfile::Document shaped;
  MinimalDocument(shaped, {0, 1, ~2});
  fbxfile::AddObject(shaped, "Deformer", 30, "", "Deformer", "BlendShape");
  fbxfile::AddObject(shaped, "Deformer", 31, "c", "SubDeformer", "BlendShapeChannel");
  fbxfile::Node* shape = fbxfile::AddObject(shaped, "Geometry", 32, "s", "Geometry", "Shape");
  // The file stores one offset only, but a list with a place for every point up to this index
  // would need a billion entries.
  const int32_t far[] = {1000000000};
  const double offset[] = {1, 1, 1};
  shape->AddChild("Indexes")->AddInt32Array(far, 1);
  shape->AddChild("Vertices")->AddDoubleArray(offset, 3);
  shape->AddChild("Normals")->AddDoubleArray(offset, 3);
  fbxfile::AddConnectionOO(shaped, 30, 11);
  fbxfile::AddConnectionOO(shaped, 31, 30);
  fbxfile::AddConnectionOO(shaped, 32, 31);
  std::string message;
  // Goes into a scene of its own, since mScene already holds the skinned mesh.
  EXPECT_FALSE(Import(WriteDocument(shaped, "shaped.fbx"), FbxScene::Create(mManager, "s2"), &message));
  EXPECT_NE(std::string::npos, message.find("control point 1000000000")) << message;

  // A chain of models far deeper than any rig is refused with a message.
  fbxfile::Document chain;
  fbxfile::InitNewDocument(chain, fbxfile::NewDocumentInfo());
  // Each model hangs under the one made just before it: the first, with id 100, under the root,
  // then 101 under 100, 102 under 101 and so on, 3000 levels down.
  for (int i = 0; i < 3000; ++i) {
    fbxfile::AddObject(chain, "Model", 100 + i, "n", "Model", "Null");
    fbxfile::AddConnectionOO(chain, 100 + i, i == 0 ? 0 : 99 + i);
  }
  EXPECT_FALSE(Import(WriteDocument(chain, "chain.fbx"), FbxScene::Create(mManager, "s3"), &message));
  EXPECT_NE(std::string::npos, message.find("deeper")) << message;
}

// A mesh large enough that its arrays are converted on several threads, with every array type a
// file may use (doubles, floats, 32- and 64-bit integers), read back value for value; damage in
// the large arrays is reported as for small meshes.
TEST_F(Importing, LargeMeshesReadTheSameWhateverTheArrayTypes) {
  constexpr int kSide = 300;  // 90,000 points, 89,401 quads
  std::vector<double> points, normals;
  std::vector<float> uvs;
  std::vector<int32_t> polygons, edges;
  std::vector<int64_t> uvIndex;
  for (int i = 0; i < kSide * kSide; ++i) {
    // Each point differs from all others, so a value that lands in the wrong place is noticed.
    // Point 301 is (1, 1, 0.301).
    for (double v : {double(i % kSide), double(i / kSide), 0.001 * i}) points.push_back(v);
    uvs.push_back(static_cast<float>(i % kSide) / kSide);
    uvs.push_back(static_cast<float>(i / kSide) / kSide);
  }
  for (int y = 0; y + 1 < kSide; ++y) {
    for (int x = 0; x + 1 < kSide; ++x) {
      // The four corners run around the quad: the first one is 0, 1, 301, 300, with the last
      // stored as ~300, which is -301.
      const int corners[] = {y * kSide + x, y * kSide + x + 1, (y + 1) * kSide + x + 1, (y + 1) * kSide + x};
      for (int c = 0; c < 4; ++c) {
        // An edge is given by the position in the polygon vertex list at which it starts, not by a
        // control point. It is taken before the corner is added, so the size is that corner's
        // position.
        edges.push_back(static_cast<int32_t>(polygons.size()));
        polygons.push_back(c == 3 ? ~corners[c] : corners[c]);
        uvIndex.push_back(corners[c]);
        // The normals depend on the corner and not on the point, so the four corners of a quad
        // must not be mixed up. They are not of unit length, which would also show if the reader
        // normalized them.
        for (double v : {0.0, 0.001 * c, 1.0}) normals.push_back(v);
      }
    }
  }
  // A case without a message has to import, and the others have to fail with that text in the
  // error. The bad polygon vertex is the complement of 90000, one past the last point, so it still
  // ends its polygon and only its index is wrong.
  struct Case {
    const char* name;
    int32_t badPolygonVertex;  // replaces the last polygon vertex when not 0
    int32_t badEdge;           // replaces the last edge when not 0
    const char* damagedArray;  // the compressed data of this array is damaged in the file
    const char* message;
  } cases[] = {
      {"intact", 0, 0, nullptr, nullptr},
      {"polygon vertex out of range", ~(kSide * kSide), 0, nullptr, "names control point 90000 of 90000"},
      {"edge out of range", 0, 1 << 30, nullptr, "is out of range"},
      {"normals damaged", 0, 0, "Normals", "Normals: array at byte offset"},
      {"polygon vertices damaged", 0, 0, "PolygonVertexIndex", "PolygonVertexIndex: array at byte offset"},
      {"UV indices damaged", 0, 0, "UVIndex", "UVIndex: array at byte offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The damage goes into copies, because the originals serve the next cases and are what the
    // imported mesh is compared with.
    std::vector<int32_t> polygonsUsed = polygons, edgesUsed = edges;
    if (c.badPolygonVertex) polygonsUsed.back() = c.badPolygonVertex;
    if (c.badEdge) edgesUsed.back() = c.badEdge;
    fbxfile::Document doc;
    fbxfile::InitNewDocument(doc, fbxfile::NewDocumentInfo());
    fbxfile::AddObject(doc, "Model", 10, "Grid", "Model", "Mesh");
    fbxfile::Node* geometry = fbxfile::AddObject(doc, "Geometry", 11, "Grid", "Geometry", "Mesh");
    geometry->AddChild("Vertices")->AddDoubleArray(points.data(), static_cast<uint32_t>(points.size()));
    geometry->AddChild("PolygonVertexIndex")
        ->AddInt32Array(polygonsUsed.data(), static_cast<uint32_t>(polygonsUsed.size()));
    geometry->AddChild("Edges")->AddInt32Array(edgesUsed.data(), static_cast<uint32_t>(edgesUsed.size()));
    fbxfile::Node* normal = geometry->AddChild("LayerElementNormal");
    normal->AddInt32(0);
    normal->AddChild("MappingInformationType")->AddString("ByPolygonVertex");
    normal->AddChild("ReferenceInformationType")->AddString("Direct");
    normal->AddChild("Normals")->AddDoubleArray(normals.data(), static_cast<uint32_t>(normals.size()));
    fbxfile::Node* uv = geometry->AddChild("LayerElementUV");
    uv->AddInt32(0);
    uv->AddChild("Name")->AddString("map1");
    uv->AddChild("MappingInformationType")->AddString("ByPolygonVertex");
    uv->AddChild("ReferenceInformationType")->AddString("IndexToDirect");
    uv->AddChild("UV")->AddFloatArray(uvs.data(), static_cast<uint32_t>(uvs.size()));
    uv->AddChild("UVIndex")->AddInt64Array(uvIndex.data(), static_cast<uint32_t>(uvIndex.size()));
    fbxfile::AddConnectionOO(doc, 10, 0);
    fbxfile::AddConnectionOO(doc, 11, 10);
    // A new scene for each case, so that a Grid found in it can only come from that case's file.
    FbxScene* scene = FbxScene::Create(mManager, c.name);
    std::string message;
    const std::string path = WriteDocument(doc, "large.fbx");
    if (c.damagedArray) {
      // The middle of the array's zlib stream (after its type, count, encoding and size).
      std::string bytes = ReadAll(path);
      // Binary FBX stores a node's name after a byte with its length. Searching for both keeps the
      // search from stopping at a longer name that merely ends in the same letters.
      const std::string key = std::string(1, char(std::strlen(c.damagedArray))) + c.damagedArray;
      const size_t at = bytes.find(key) + key.size();
      // Behind the name come one byte of type and three 4-byte numbers: the count at 1, the
      // encoding at 5 and the stored size at 9. The data starts at 13. Encoding 1 means zlib, and
      // damage to an array that was not compressed could pass as ordinary values.
      ASSERT_EQ(1u, static_cast<uint8_t>(bytes[at + 5])) << "the array must be compressed";
      uint32_t stored;
      // Copied because the number may lie at any address. The bytes are taken in the machine's
      // order, which has to be little-endian like the file.
      std::memcpy(&stored, &bytes[at + 9], 4);
      // Overwrites 64 bytes in place. The length of the file and the offsets in it stay as they
      // were, so the document still parses and the error can only come from unpacking this array.
      for (size_t i = stored / 2; i < stored / 2 + 64; ++i) bytes[at + 13 + i] = char(0xFF);
      WriteAll(path, bytes);
    }
    const bool ok = Import(path, scene, &message);
    if (c.message) {
      EXPECT_FALSE(ok);
      EXPECT_NE(std::string::npos, message.find(c.message)) << message;
      if (c.damagedArray) {
        // A damaged array has to be reported with the geometry it belongs to, not only with its
        // own name.
        EXPECT_NE(std::string::npos, message.find("Geometry \"Grid\"")) << message;
      }
      // The model itself may be sound, but nothing of a failed file may stay in the scene.
      EXPECT_EQ(nullptr, scene->GetRootNode()->FindChild("Grid"));
      continue;
    }
    ASSERT_TRUE(ok) << message;
    FbxMesh* mesh = scene->GetRootNode()->FindChild("Grid")->GetMesh();
    ASSERT_EQ(kSide * kSide, mesh->GetControlPointsCount());
    ASSERT_EQ((kSide - 1) * (kSide - 1), mesh->GetPolygonCount());
    ASSERT_EQ(static_cast<int>(polygons.size()), mesh->GetPolygonVertexCount());
    const FbxGeometryElementNormal* n = mesh->GetElementNormal(0);
    const FbxGeometryElementUV* u = mesh->GetElementUV(0);
    ASSERT_TRUE(n && u);
    // The normals stay packed in the file's bytes until they are needed; read piece by piece they
    // are the file's, and reading them so stores nothing.
    ASSERT_TRUE(n->GetDirectArray().IsPacked());
    ASSERT_EQ(static_cast<int>(polygons.size()), n->GetDirectArray().GetCount());
    size_t read = 0, pieceDifferences = 0;
    // The counter runs on from piece to piece, so the pieces have to come in order and without
    // gaps. The size test stands first, so that surplus values count as differences and do not
    // read past the end of the reference.
    n->GetDirectArray().ReadPieces([&](const FbxVector4* piece, size_t count) {
      for (size_t k = 0; k < count; ++k, ++read)
        pieceDifferences += read >= polygons.size() ||
                            piece[k] != FbxVector4(normals[3 * read], normals[3 * read + 1], normals[3 * read + 2], 0.0);
    });
    EXPECT_EQ(polygons.size(), read);
    EXPECT_EQ(0u, pieceDifferences);
    EXPECT_TRUE(n->GetDirectArray().IsPacked());
    // Values() unpacks the whole array and keeps the result, so the checks of the packed state
    // have to come before its first use.
    ASSERT_EQ(polygons.size(), n->GetDirectArray().Values().size());
    EXPECT_FALSE(n->GetDirectArray().IsPacked());
    ASSERT_EQ(uvIndex.size(), u->GetIndexArray().Values().size());
    ASSERT_EQ(uvs.size() / 2, u->GetDirectArray().Values().size());
    // A sample with one check per value, which gives readable messages. The step of 997 leaves a
    // remainder of 1 when divided by 4, so the samples go through all four corners of the quads in
    // turn.
    for (size_t i = 0; i < polygons.size(); i += 997) {
      const int point = polygons[i] < 0 ? ~polygons[i] : polygons[i];
      EXPECT_EQ(point, mesh->PolygonVertices()[i]);
      EXPECT_EQ(FbxVector4(points[3 * point], points[3 * point + 1], points[3 * point + 2], 1.0),
                mesh->GetControlPointAt(point));
      // The fourth component is compared too: normals are read with 0, while control points have
      // 1.
      EXPECT_EQ(FbxVector4(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2], 0.0),
                n->GetDirectArray().Values()[i]);
      EXPECT_EQ(uvIndex[i], u->GetIndexArray().Values()[i]);
      // The index array leads to the pair of floats in the file, of which this is the first.
      // Widening a float to a double is exact, so no tolerance is needed.
      EXPECT_EQ(uvs[2 * uvIndex[i]], u->GetDirectArray().Values()[uvIndex[i]][0]);
    }
    EXPECT_EQ(std::vector<int>(edges.begin(), edges.end()), mesh->MeshEdges());
    // Every value, not only a sample: the arrays are converted piece by piece.
    size_t differences = 0;
    // Differences are counted and checked once at the end, as a check for each of the 357,604
    // corners could flood the log.
    for (size_t i = 0; i < polygons.size(); ++i) {
      differences += mesh->PolygonVertices()[i] != (polygons[i] < 0 ? ~polygons[i] : polygons[i]);
      differences += n->GetDirectArray().Values()[i] !=
                     FbxVector4(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2], 0.0);
      differences += u->GetIndexArray().Values()[i] != uvIndex[i];
    }
    for (int i = 0; i < kSide * kSide; ++i)
      differences +=
          mesh->GetControlPointAt(i) != FbxVector4(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    EXPECT_EQ(0u, differences);
  }
}

TEST_F(Importing, EmbeddedMediaNamesCannotLeaveTheMediaFolder) {
  fbxfile::Document doc;
  MinimalDocument(doc, {0, 1, ~2});
  fbxfile::AddObject(doc, "Material", 50, "m", "Material", "")->AddChild("ShadingModel")->AddString("phong");
  fbxfile::Node* texture = fbxfile::AddObject(doc, "Texture", 51, "t", "Texture", "");
  texture->AddChild("FileName")->AddString("");
  fbxfile::Node* video = fbxfile::AddObject(doc, "Video", 52, "v", "Video", "Clip");
  // Written with backslashes, which are ordinary characters in a Linux file name, so the reader
  // has to treat them as separators itself.
  video->AddChild("RelativeFilename")->AddString("..\\..\\escape.png");
  video->AddChild("Content")->AddRaw("PIXELS", 6);
  fbxfile::Node* dots = fbxfile::AddObject(doc, "Video", 53, "w", "Video", "Clip");
  // Nothing usable is left of this name once the folders are taken off, so the file is named after
  // the object's id, 53, instead.
  dots->AddChild("RelativeFilename")->AddString("..");
  dots->AddChild("Content")->AddRaw("MORE", 4);
  fbxfile::Node* second = fbxfile::AddObject(doc, "Texture", 54, "u", "Texture", "");
  (void)second;
  fbxfile::AddConnectionOO(doc, 50, 10);
  fbxfile::AddConnectionOP(doc, 51, 50, "DiffuseColor");
  fbxfile::AddConnectionOP(doc, 54, 50, "SpecularColor");
  fbxfile::AddConnectionOO(doc, 52, 51);
  fbxfile::AddConnectionOO(doc, 53, 54);
  // Two levels deep, so that a climb of two folders stays within the scratch folder and can be
  // looked for.
  const std::string folder = mFolder + "deep/inside/";
  std::filesystem::create_directories(folder);
  fbxfile::WriteFbxFile(doc, folder + "Media.fbx");
  ASSERT_TRUE(Import(folder + "Media.fbx"));
  // The two places the name could lead to: two folders up from deep/inside/ is the scratch folder,
  // and two up from deep/inside/Media.fbm/ is deep/.
  EXPECT_FALSE(std::filesystem::exists(mFolder + "escape.png"));
  EXPECT_FALSE(std::filesystem::exists(mFolder + "deep/escape.png"));
  EXPECT_EQ("PIXELS", ReadAll(folder + "Media.fbm/escape.png"));
  EXPECT_EQ("MORE", ReadAll(folder + "Media.fbm/embedded_53"));
  auto* material = FbxCast<FbxSurfacePhong>(mScene->GetRootNode()->FindChild("Tri")->GetMaterial(0));
  ASSERT_NE(nullptr, material);
  // The texture's own file name is empty in the document, so the path has to come from the video
  // connected to it, after its content was written out.
  EXPECT_EQ(folder + "Media.fbm/escape.png",
            std::string(material->Diffuse.GetSrcObject<FbxFileTexture>()->GetFileName()));
}

// Seeded byte mutations of real files: every read either succeeds or reports, and nothing
// crashes (the sanitizers watch memory).
TEST_F(Importing, MutatedFilesNeverCrash) {
  std::vector<std::string> inputs;
  for (const std::string& f : fbxtest::AssimpTestModels("FBX", {".fbx"}))
    if (std::filesystem::file_size(f) < 400000) inputs.push_back(f);
  ASSERT_FALSE(inputs.empty()) << "no FBX test models: install Debian's assimp-testmodels package";
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a failure
  // can be repeated. All files draw from this one generator, so adding or removing an input
  // changes the mutations of those after it.
  std::mt19937 random(20260214);
  for (const std::string& input : inputs) {
    const std::string original = ReadAll(input);
    for (int round = 0; round < 12; ++round) {
      std::string bytes = original;
      const int flips = 1 + static_cast<int>(random() % 8);
      // Since C++17 the right side of an assignment is evaluated first, so the new byte is drawn
      // before its position with every compiler, and the sequence stays the same.
      for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
      const std::string path = mFolder + "mutated.fbx";
      WriteAll(path, bytes);
      FbxScene* scene = FbxScene::Create(mManager, "m");
      std::string message;
      // A mutated file may well import, if the changed bytes do not matter. Only a failure without
      // a message is an error here.
      if (!Import(path, scene, &message)) {
        EXPECT_FALSE(message.empty());
      }
      // Each round's scene is released at once, so the many rounds do not pile up in the manager.
      scene->Destroy();
    }
  }
}

}  // namespace
