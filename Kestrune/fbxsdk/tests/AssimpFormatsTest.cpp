// OBJ, COLLADA and BVH files of Debian's assimp test models come in through the importer with the
// counts that assimp gives for them.
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "TestFiles.h"

using namespace fbxsdk;

namespace {

// What assimp holds, totalled along the node tree, so a mesh shown by two nodes counts twice.
// CountAssimp fills the nodes, materials and bones; vertices and faces are added by the test
// itself. Materials are indices into the scene's list.
struct AssimpCounts {
  int nodes = 0;
  long vertices = 0, faces = 0;
  std::set<unsigned> materials;
  int bones = 0;  // distinct bone names per node, as the layer merges a node's meshes
  int animatedNodes = 0;
};

// Adds a node and everything below it, the starting node included. A bone named by two meshes of
// one node counts once, but counts again when another node's mesh uses it.
void CountAssimp(const aiScene* scene, const aiNode* node, AssimpCounts& counts) {
  ++counts.nodes;
  std::set<std::string> bones;
  for (unsigned m = 0; m < node->mNumMeshes; ++m) {
    // A node stores indices into the scene's mesh array, not the meshes themselves.
    const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
    counts.materials.insert(mesh->mMaterialIndex);
    for (unsigned b = 0; b < mesh->mNumBones; ++b) bones.insert(mesh->mBones[b]->mName.C_Str());
  }
  counts.bones += static_cast<int>(bones.size());
  for (unsigned i = 0; i < node->mNumChildren; ++i) CountAssimp(scene, node->mChildren[i], counts);
}

// The same totals from the object layer. Materials are told apart by pointer, so one assigned to
// several nodes counts once.
struct OurCounts {
  int nodes = 0;
  long points = 0, polygons = 0;
  std::set<FbxSurfaceMaterial*> materials;
  int clusters = 0;
};

// Counts the descendants of `node` but not `node` itself, so starting at the scene's root node
// leaves the root out.
void CountOurs(FbxNode* node, std::set<FbxMesh*>& seen, OurCounts& counts) {
  for (int i = 0; i < node->GetChildCount(); ++i) {
    FbxNode* child = node->GetChild(i);
    ++counts.nodes;
    for (int m = 0; m < child->GetMaterialCount(); ++m) counts.materials.insert(child->GetMaterial(m));
    if (FbxMesh* mesh = child->GetMesh()) {
      // Shared meshes count once per node that shows them, like assimp's mesh references.
      counts.points += mesh->GetControlPointsCount();
      counts.polygons += mesh->GetPolygonCount();
      seen.insert(mesh);
      for (int s = 0; s < mesh->GetDeformerCount(FbxDeformer::eSkin); ++s)
        counts.clusters += static_cast<FbxSkin*>(mesh->GetDeformer(s, FbxDeformer::eSkin))->GetClusterCount();
    }
    CountOurs(child, seen, counts);
  }
}

class AssimpFormats : public testing::TestWithParam<std::string> {};

// Reads one file with both readers and compares totals. Where assimp refuses the file, the
// importer must refuse it too and say why.
TEST_P(AssimpFormats, CountsAgreeWithAssimp) {
  const std::string path = GetParam();
  // The importer owns the scene that ReadFile returns, so it has to stay alive as long as `theirs`
  // is used.
  Assimp::Importer assimp;
  // With no post-processing flags assimp neither triangulates faces nor joins equal vertices, so
  // its counts can be set against the unprocessed mesh. A failed read returns null.
  const aiScene* theirs = assimp.ReadFile(path, 0);

  FbxManager* manager = FbxManager::Create();
  FbxImporter* importer = FbxImporter::Create(manager, "");
  FbxScene* scene = FbxScene::Create(manager, "scene");
  // Import runs only if Initialize succeeded; either failure leaves its reason in the importer's
  // status.
  const bool read = importer->Initialize(path.c_str()) && importer->Import(scene);
  if (!theirs || !theirs->mRootNode) {
    EXPECT_FALSE(read);
    EXPECT_STRNE("", importer->GetStatus().GetErrorString());
    manager->Destroy();
    return;
  }
  ASSERT_TRUE(read) << importer->GetStatus().GetErrorString();

  AssimpCounts expected;
  const aiNode* root = theirs->mRootNode;
  // A root without meshes and with an identity transform carries nothing, so it is expected to
  // coincide with the scene's root node, which CountOurs leaves out. A tree of 5 nodes then has to
  // give 4; with any other root it has to give 5.
  const bool plainRoot = root->mNumMeshes == 0 && root->mTransformation.IsIdentity();
  CountAssimp(theirs, root, expected);
  if (plainRoot) --expected.nodes;
  // Vertices and faces through the node references, as the layer builds them.
  std::function<void(const aiNode*)> sum = [&](const aiNode* n) {
    // Each reference adds the mesh's full size again, in step with CountOurs. The lambda calls
    // itself, which is why it is held in a std::function and captured by reference.
    for (unsigned m = 0; m < n->mNumMeshes; ++m) {
      expected.vertices += theirs->mMeshes[n->mMeshes[m]]->mNumVertices;
      expected.faces += theirs->mMeshes[n->mMeshes[m]]->mNumFaces;
    }
    for (unsigned i = 0; i < n->mNumChildren; ++i) sum(n->mChildren[i]);
  };
  sum(root);

  OurCounts ours;
  std::set<FbxMesh*> meshes;
  CountOurs(scene->GetRootNode(), meshes, ours);
  EXPECT_EQ(expected.nodes, ours.nodes);
  if (importer->GetFileFormat() == 3) {
    // assimp draws BVH skeletons with a mesh of its own; the layer keeps the joints only.
    expected.vertices = expected.faces = 0;
    // The bones and material belong to that drawn mesh and are dropped with it. Nodes and
    // animations are still compared.
    expected.bones = 0;
    expected.materials.clear();
  }
  EXPECT_EQ(expected.vertices, ours.points);
  EXPECT_EQ(expected.faces, ours.polygons);
  // Indices and pointers cannot be matched with each other, so only the number of distinct
  // materials is compared.
  EXPECT_EQ(expected.materials.size(), ours.materials.size());
  EXPECT_EQ(expected.bones, ours.clusters);
  EXPECT_EQ(static_cast<int>(theirs->mNumAnimations), scene->GetSrcObjectCount<FbxAnimStack>());
  // The stack count above is an EXPECT, so the test goes on after a mismatch. Bounding the loop by
  // both counts keeps it from reading past the shorter list.
  for (unsigned a = 0;
       a < theirs->mNumAnimations && a < static_cast<unsigned>(scene->GetSrcObjectCount<FbxAnimStack>());
       ++a) {
    FbxAnimLayer* layer = scene->GetSrcObject<FbxAnimStack>(static_cast<int>(a))->GetMember<FbxAnimLayer>(0);
    // assimp has one channel for a node's translation, rotation and scaling together, while the
    // layer has a curve node for each animated property. Collecting the owning objects in a set
    // turns three curve nodes on one joint into one entry.
    std::set<FbxObject*> animated;
    for (int c = 0; c < layer->GetMemberCount<FbxAnimCurveNode>(); ++c)
      animated.insert(layer->GetMember<FbxAnimCurveNode>(c)->GetDstProperty().GetFbxObject());
    std::set<std::string> channels;
    for (unsigned c = 0; c < theirs->mAnimations[a]->mNumChannels; ++c)
      channels.insert(theirs->mAnimations[a]->mChannels[c]->mNodeName.C_Str());
    EXPECT_EQ(channels.size(), animated.size());
  }
  // Only cameras attached to a node are counted.
  int cameras = 0;
  for (int i = 0; i < scene->GetSrcObjectCount<FbxCamera>(); ++i)
    if (scene->GetSrcObject<FbxCamera>(i)->GetNodeCount() > 0) ++cameras;
  EXPECT_EQ(static_cast<int>(theirs->mNumCameras), cameras);
  manager->Destroy();
}

// One test is made per path returned. A folder without models adds no paths and therefore no
// failure here.
std::vector<std::string> Inputs() {
  std::vector<std::string> files = fbxtest::AssimpTestModels("OBJ", {".obj"});
  for (const std::string& f : fbxtest::AssimpTestModels("Collada", {".dae"})) files.push_back(f);
  for (const std::string& f : fbxtest::AssimpTestModels("BVH", {".bvh"})) files.push_back(f);
  return files;
}

INSTANTIATE_TEST_SUITE_P(TestModels, AssimpFormats, testing::ValuesIn(Inputs()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // gtest allows only letters, digits and underscores in a test name and
                           // wants each one unique, so a path cannot serve as it stands.
                           return fbxtest::TestName(info.param);
                         });

// Uses only the first BVH file and checks where its curves are attached, which the count
// comparison does not look at.
TEST(AssimpFormats, BvhMotionLandsOnSkeletonNodes) {
  const std::vector<std::string> files = fbxtest::AssimpTestModels("BVH", {".bvh"});
  ASSERT_FALSE(files.empty()) << "no BVH test models: install Debian's assimp-testmodels package";
  FbxManager* manager = FbxManager::Create();
  FbxImporter* importer = FbxImporter::Create(manager, "");
  FbxScene* scene = FbxScene::Create(manager, "scene");
  ASSERT_TRUE(importer->Initialize(files[0].c_str()) && importer->Import(scene));
  FbxAnimLayer* layer = scene->GetSrcObject<FbxAnimStack>(0)->GetMember<FbxAnimLayer>(0);
  // Without this check a scene with no curve nodes would pass, as the loop would have nothing to
  // test.
  ASSERT_GT(layer->GetMemberCount<FbxAnimCurveNode>(), 0);
  for (int c = 0; c < layer->GetMemberCount<FbxAnimCurveNode>(); ++c) {
    // The cast gives null if the curve drives something other than a node, so the assertion has to
    // come before the skeleton is asked for.
    FbxNode* node = FbxCast<FbxNode>(layer->GetMember<FbxAnimCurveNode>(c)->GetDstProperty().GetFbxObject());
    ASSERT_NE(nullptr, node);
    EXPECT_NE(nullptr, node->GetSkeleton()) << node->GetName();
  }
  // The frame rate of the motion becomes the scene's.
  EXPECT_GT(scene->GetGlobalSettings().GetFrameRate(), 0.0);
  manager->Destroy();
}

}  // namespace
