// Every FBX file of Debian's assimp test models read through the object layer and through assimp:
// node, mesh, vertex, polygon, material, cluster and animation counts, and global transforms.
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "TestFiles.h"

using namespace fbxsdk;

namespace {

bool IsHelper(const aiNode* n) {
  return std::string(n->mName.C_Str()).find("$AssimpFbx$") != std::string::npos;
}

// The children that stand for FBX models: helper nodes that assimp inserts for pivots, offsets,
// pre-rotations and geometric transforms are looked through.
void RealChildren(const aiNode* n, std::vector<const aiNode*>& out) {
  for (unsigned i = 0; i < n->mNumChildren; ++i) {
    if (IsHelper(n->mChildren[i]))
      RealChildren(n->mChildren[i], out);
    else
      out.push_back(n->mChildren[i]);
  }
}

aiMatrix4x4 AssimpGlobal(const aiNode* n) {
  aiMatrix4x4 m = n->mTransformation;
  for (const aiNode* p = n->mParent; p; p = p->mParent) m = p->mTransformation * m;
  return m;
}

double Distance(const FbxAMatrix& ours, const aiMatrix4x4& theirs) {
  double d = 0.0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(ours[r][c] - theirs[c][r]));
  return d;
}

struct Counts {
  int nodes = 0, meshes = 0, bones = 0, animatedNodes = 0, animations = 0;
  long vertices = 0, polygons = 0;
  std::set<std::string> materials;
};

bool HasGeometricTransform(FbxNode* n) {
  return FbxVector4(n->GeometricTranslation.Get()) != FbxVector4(0, 0, 0) ||
         FbxVector4(n->GeometricRotation.Get()) != FbxVector4(0, 0, 0) ||
         FbxVector4(n->GeometricScaling.Get()) != FbxVector4(1, 1, 1);
}

class OracleWalk {
 public:
  explicit OracleWalk(double tolerance) : mTolerance(tolerance) {}

  // Walks both trees side by side, counting ours and comparing global transforms of nodes that
  // both readers place the same way (assimp wrongly lets children inherit a geometric offset,
  // so the subtrees below one are not compared).
  void Walk(FbxNode* ours, const aiNode* theirs, bool compare) {
    std::vector<const aiNode*> children;
    RealChildren(theirs, children);
    ASSERT_EQ(static_cast<size_t>(ours->GetChildCount()), children.size())
        << "children of " << ours->GetName();
    for (int i = 0; i < ours->GetChildCount(); ++i) {
      FbxNode* child = ours->GetChild(i);
      const aiNode* match = children[i];
      EXPECT_EQ(std::string(child->GetName()), std::string(match->mName.C_Str()));
      ++mCounts.nodes;
      if (compare) {
        FbxAMatrix global = child->EvaluateGlobalTransform();
        if (HasGeometricTransform(child))
          global = global * ComputeGeometricTransform(child->GeometricTranslation.Get(),
                                                      child->GeometricRotation.Get(),
                                                      child->GeometricScaling.Get());
        const double d = Distance(global, AssimpGlobal(match));
        EXPECT_LE(d, mTolerance) << "global transform of " << child->GetName();
        ++mCompared;
      }
      if (FbxMesh* mesh = child->GetMesh()) CountMesh(child, mesh);
      Walk(child, match, compare && !HasGeometricTransform(child));
    }
  }

  void CountMesh(FbxNode* node, FbxMesh* mesh) {
    // assimp splits a mesh by material: one mesh per material that polygons use.
    std::set<int> used;
    FbxGeometryElementMaterial* element = mesh->GetElementMaterial(0);
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
      int m = 0;
      if (element && element->GetMappingMode() == FbxLayerElement::eByPolygon)
        m = element->GetIndexArray().GetAt(p);
      used.insert(m);
    }
    if (used.empty()) used.insert(0);
    mCounts.meshes += static_cast<int>(used.size());
    mCounts.vertices += mesh->GetPolygonVertexCount();
    mCounts.polygons += mesh->GetPolygonCount();
    for (int m : used)
      if (FbxSurfaceMaterial* material = node->GetMaterial(m)) mCounts.materials.insert(material->GetName());
    for (int s = 0; s < mesh->GetDeformerCount(FbxDeformer::eSkin); ++s) {
      auto* skin = static_cast<FbxSkin*>(mesh->GetDeformer(s, FbxDeformer::eSkin));
      mCounts.bones += skin->GetClusterCount();
    }
  }

  Counts mCounts;
  int mCompared = 0;

 private:
  double mTolerance;
};

// The largest coordinate of the scene: node positions, matrix entries and mesh vertices placed
// by their nodes.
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

class AssimpOracle : public testing::TestWithParam<std::string> {};

TEST_P(AssimpOracle, CountsAndGlobalTransformsAgree) {
  const std::string path = GetParam();
  Assimp::Importer assimp;
  const aiScene* theirs = assimp.ReadFile(path, 0);

  FbxManager* manager = FbxManager::Create();
  FbxImporter* importer = FbxImporter::Create(manager, "");
  FbxScene* scene = FbxScene::Create(manager, "scene");
  const bool read = importer->Initialize(path.c_str()) && importer->Import(scene);
  if (!theirs) {
    // A file assimp refuses (the corrupted sample) must be refused with a message, not crash.
    EXPECT_FALSE(read);
    EXPECT_STRNE("", importer->GetStatus().GetErrorString());
    manager->Destroy();
    return;
  }
  ASSERT_TRUE(read) << importer->GetStatus().GetErrorString();

  OracleWalk walk(1e-4 * SceneSize(theirs, theirs->mRootNode));
  walk.Walk(scene->GetRootNode(), theirs->mRootNode, true);
  Counts& ours = walk.mCounts;

  long vertices = 0, faces = 0;
  int bones = 0;
  for (unsigned i = 0; i < theirs->mNumMeshes; ++i) {
    vertices += theirs->mMeshes[i]->mNumVertices;
    faces += theirs->mMeshes[i]->mNumFaces;
    bones += static_cast<int>(theirs->mMeshes[i]->mNumBones);
  }
  int materials = 0;
  for (unsigned i = 0; i < theirs->mNumMaterials; ++i) {
    aiString name;
    theirs->mMaterials[i]->Get(AI_MATKEY_NAME, name);
    if (std::string(name.C_Str()) != AI_DEFAULT_MATERIAL_NAME) ++materials;
  }
  EXPECT_EQ(static_cast<int>(theirs->mNumMeshes), ours.meshes);
  EXPECT_EQ(vertices, ours.vertices);
  EXPECT_EQ(faces, ours.polygons);
  EXPECT_EQ(materials, static_cast<int>(ours.materials.size()));
  EXPECT_EQ(bones, ours.bones);

  // Animation: per stack, the nodes whose translation, rotation or scaling has curves, and their
  // distinct key times.
  int stacksWithNodeCurves = 0;
  for (int s = 0; s < scene->GetSrcObjectCount<FbxAnimStack>(); ++s) {
    FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(s);
    std::map<std::string, std::set<FbxLongLong>> times[3];
    for (int l = 0; l < stack->GetMemberCount<FbxAnimLayer>(); ++l) {
      FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
      for (int c = 0; c < layer->GetMemberCount<FbxAnimCurveNode>(); ++c) {
        FbxAnimCurveNode* curveNode = layer->GetMember<FbxAnimCurveNode>(c);
        FbxProperty target = curveNode->GetDstProperty();
        FbxNode* node = target.IsValid() ? FbxCast<FbxNode>(target.GetFbxObject()) : nullptr;
        if (!node) continue;
        const std::string property = target.GetName().Str();
        const int kind = property == "Lcl Translation" ? 0
                         : property == "Lcl Rotation"  ? 1
                         : property == "Lcl Scaling"   ? 2
                                                       : -1;
        if (kind < 0) continue;
        for (unsigned ch = 0; ch < curveNode->GetChannelsCount(); ++ch)
          if (FbxAnimCurve* curve = curveNode->GetCurve(ch))
            for (int k = 0; k < curve->KeyGetCount(); ++k)
              times[kind][node->GetName()].insert(curve->KeyGetTime(k).Get());
      }
    }
    std::set<std::string> animated;
    for (auto& kind : times)
      for (auto& [name, keyTimes] : kind)
        if (!keyTimes.empty()) animated.insert(name);
    if (animated.empty()) continue;
    const aiAnimation* animation = theirs->mAnimations[stacksWithNodeCurves++];
    EXPECT_EQ(animated.size(), animation->mNumChannels) << stack->GetName();
    for (unsigned c = 0; c < animation->mNumChannels; ++c) {
      const aiNodeAnim* channel = animation->mChannels[c];
      const std::string name = channel->mNodeName.C_Str();
      // assimp keys every kind at all key times of the node, and adds rotation keys between keys
      // that turn far.
      std::set<FbxLongLong> all;
      for (auto& kind : times) all.insert(kind[name].begin(), kind[name].end());
      EXPECT_EQ(all.size(), channel->mNumPositionKeys) << name;
      EXPECT_LE(all.size(), channel->mNumRotationKeys) << name;
      EXPECT_EQ(all.size(), channel->mNumScalingKeys) << name;
    }
  }
  EXPECT_EQ(static_cast<int>(theirs->mNumAnimations), stacksWithNodeCurves);
  EXPECT_GT(walk.mCompared, 0);
  manager->Destroy();
}

// The tests above and the per-model format tests exist only for the files found: without the
// package they would silently vanish, so this check fails instead.
TEST(AssimpTestModels, AreInstalled) {
  const struct {
    const char* folder;
    const char* extension;
  } kinds[] = {{"FBX", ".fbx"}, {"OBJ", ".obj"}, {"Collada", ".dae"}, {"BVH", ".bvh"}};
  for (const auto& k : kinds)
    EXPECT_FALSE(fbxtest::AssimpTestModels(k.folder, {k.extension}).empty())
        << "no " << k.folder << " test models: install Debian's assimp-testmodels package";
}

INSTANTIATE_TEST_SUITE_P(TestModels, AssimpOracle,
                         testing::ValuesIn(fbxtest::AssimpTestModels("FBX", {".fbx"})),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return fbxtest::TestName(info.param);
                         });

}  // namespace
