// Meshes: control points, polygons, layer elements, material indices, blendshapes and skins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExportScenes.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxShape.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "MockScene.h"
#include "ReadBack.h"
#include "TestCharacter.h"

using namespace exporttest;

namespace {

TEST(ExportMesh, PointsPolygonsAndLayers) {
  MockScene scene;
  BuildLayeredMesh(scene);
  const std::string path = ScratchFolder("layers") + "mesh.fbx";
  ASSERT_TRUE(scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  fbxsdk::FbxMesh* written = file.Node("Mesh")->GetMesh();
  ASSERT_NE(nullptr, written);
  EXPECT_EQ("Mesh", written->Name());
  ASSERT_EQ(4, written->GetControlPointsCount());
  // The z value is rounded to five decimals, and points have w = 1, unlike the normals below with
  // w = 0.
  EXPECT_EQ(fbxsdk::FbxVector4(0, 1, 0.12346, 1), written->GetControlPointAt(3));
  // Two triangles that share the edge between points 0 and 2. They have six corners, the length of
  // each UV index list below.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3}), written->PolygonVertices());

  ASSERT_EQ(2, written->GetElementUVCount());
  const fbxsdk::FbxGeometryElementUV* a = written->GetElementUV(0);
  const fbxsdk::FbxGeometryElementUV* b = written->GetElementUV(1);
  EXPECT_STREQ("uvA", a->GetName());
  EXPECT_STREQ("uvB", b->GetName());
  // Values belong to corners, not points, and each corner reaches its value through the index
  // array.
  EXPECT_EQ(fbxsdk::FbxLayerElement::eByPolygonVertex, a->GetMappingMode());
  EXPECT_EQ(fbxsdk::FbxLayerElement::eIndexToDirect, a->GetReferenceMode());
  // Equal values are stored once: all six corners share this one entry, so their indices are all
  // 0.
  ASSERT_EQ(1, a->GetDirectArray().GetCount());
  EXPECT_EQ(fbxsdk::FbxVector2(0.25, 0.8), a->GetDirectArray().GetAt(0));
  EXPECT_EQ(std::vector<int>(6, 0), a->GetIndexArray().Values());
  EXPECT_EQ(2, b->GetDirectArray().GetCount());
  // The two values alternate from corner to corner. Point 0 is used by corners 0 and 3 and so has
  // value 0 in the first triangle and value 1 in the second, which a mapping by point could not
  // express.
  EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 0, 1}), b->GetIndexArray().Values());

  ASSERT_EQ(1, written->GetElementNormalCount());
  ASSERT_EQ(1, written->GetElementNormal(0)->GetDirectArray().GetCount());
  EXPECT_EQ(fbxsdk::FbxVector4(0, 0, 1, 0), written->GetElementNormal(0)->GetDirectArray().GetAt(0));

  ASSERT_EQ(1, written->GetElementVertexColorCount());
  const fbxsdk::FbxColor color = written->GetElementVertexColor(0)->GetDirectArray().GetAt(0);
  EXPECT_EQ(fbxsdk::FbxColor(0.12346, 0.5, 1.0, 1.0), color);

  ASSERT_EQ(1, written->GetElementSmoothingCount());
  EXPECT_EQ(fbxsdk::FbxLayerElement::eByEdge, written->GetElementSmoothing(0)->GetMappingMode());
  // One entry per edge: two triangles have six sides, and the shared one counts once, which leaves
  // five.
  EXPECT_EQ((std::vector<int>{1, 1, 0, 1, 0}), written->GetElementSmoothing(0)->GetDirectArray().Values());
}

// Every polygon keeps an entry, so a bad index cannot shift the materials of the polygons after it.
TEST(ExportMesh, MaterialIndicesOnePerPolygon) {
  MockScene scene;
  BuildMaterialIndices(scene);
  const std::string path = ScratchFolder("materials") + "mesh.fbx";
  ASSERT_TRUE(scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  fbxsdk::FbxNode* node = file.Node("Mesh");
  // The order matters, because the index array below refers to these slots of the node and not to
  // materials by name.
  ASSERT_EQ(2, node->GetMaterialCount());
  EXPECT_EQ("First", node->GetMaterial(0)->Name());
  EXPECT_EQ("Second", node->GetMaterial(1)->Name());
  ASSERT_EQ(1, node->GetMesh()->GetElementMaterialCount());
  // Three polygons, three entries. Were the middle one dropped, the list would be 1, 1 and the
  // second polygon would take over the third one's material. The peer test's JoinedCorners
  // likewise counts an index outside the list as slot 0.
  EXPECT_EQ((std::vector<int>{1, 0, 1}), node->GetMesh()->GetElementMaterial(0)->GetIndexArray().Values());
  // A mesh without materials has nothing to index.
  EXPECT_EQ(0, file.Node("Bare")->GetMaterialCount());
  EXPECT_EQ(0, file.Node("Bare")->GetMesh()->GetElementMaterialCount());
}

TEST(ExportMesh, BlendshapeChannelsShareShapes) {
  MockScene scene;
  BuildSharedShapes(scene);
  const std::string path = ScratchFolder("shapes") + "face.fbx";
  ASSERT_TRUE(scene.Export(path));
  // FindCall gives a position in the call log, negative when the call is absent. The arrays must
  // be allocated before they are cleared, and a clearing call that never came fails the comparison
  // below as well.
  const int allocated = FindCall("GetBlendshapeChannelsCountAndAllocateExportTempArrays");
  ASSERT_GE(allocated, 0);
  EXPECT_LT(allocated, FindCall("ClearBlendshapeExportArrays"));

  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  fbxsdk::FbxMesh* face = file.Node("Face")->GetMesh();
  ASSERT_EQ(1, face->GetDeformerCount(fbxsdk::FbxDeformer::eBlendShape));
  auto* deformer =
      static_cast<fbxsdk::FbxBlendShape*>(face->GetDeformer(0, fbxsdk::FbxDeformer::eBlendShape));
  ASSERT_EQ(2, deformer->GetBlendShapeChannelCount());
  fbxsdk::FbxBlendShapeChannel* first = deformer->GetBlendShapeChannel(0);
  fbxsdk::FbxBlendShapeChannel* second = deformer->GetBlendShapeChannel(1);
  EXPECT_EQ("Smile", first->Name());
  EXPECT_EQ("Wide", second->Name());
  ASSERT_EQ(1, first->GetTargetShapeCount());
  ASSERT_EQ(2, second->GetTargetShapeCount());
  // The same object, not an equal copy: "Up" is the only target of "Smile" and the first target of
  // "Wide".
  EXPECT_EQ(first->GetTargetShape(0), second->GetTargetShape(0));
  EXPECT_EQ("Up", first->GetTargetShape(0)->Name());
  EXPECT_EQ("Out", second->GetTargetShape(1)->Name());
  // One full weight per target shape, in the same order: "Wide" reaches "Up" at 50 and "Out" at
  // 100.
  EXPECT_EQ((std::vector<double>{50.0, 100.0}), second->FullWeights());
  // The channels refer to shapes three times, one plus two, but only two shape objects exist in
  // the file.
  EXPECT_EQ(2, file.scene->GetSrcObjectCount<fbxsdk::FbxShape>());
  EXPECT_EQ(fbxsdk::FbxVector4(1, 2, 0, 1), first->GetTargetShape(0)->GetControlPointAt(2));
}

TEST(ExportMesh, SkinClustersReachFromWeightedJointsToTheirAncestors) {
  MockScene scene;
  TestCharacter character(scene);
  const std::string path = ScratchFolder("skin") + "skin.fbx";
  ASSERT_TRUE(scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  fbxsdk::FbxMesh* body = file.Node("Body")->GetMesh();
  ASSERT_EQ(1, body->GetDeformerCount(fbxsdk::FbxDeformer::eSkin));
  auto* skin = static_cast<fbxsdk::FbxSkin*>(body->GetDeformer(0, fbxsdk::FbxDeformer::eSkin));
  ASSERT_EQ(3, skin->GetClusterCount());
  const char* links[] = {"Hips", "Spine", "Head"};
  // The order is fixed too: parents come before their children.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(links[c], skin->GetCluster(c)->GetLink()->Name());
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), skin->GetCluster(0)->Indices());
  // Weights run parallel to the indices: points 0 and 1 follow the hips fully, while 2 and 3
  // follow them by half and also appear in the head's cluster.
  EXPECT_EQ((std::vector<double>{1.0, 1.0, 0.5, 0.5}), skin->GetCluster(0)->Weights());
  EXPECT_EQ(0, skin->GetCluster(1)->GetControlPointIndicesCount()) << "the ancestor's cluster has no points";
  EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), skin->GetCluster(2)->Indices());
  fbxsdk::FbxAMatrix link;
  skin->GetCluster(2)->GetTransformLinkMatrix(link);
  // A cluster's link matrix is the joint's global transform at binding time, so this is the head's
  // height in the scene rather than its offset from the spine.
  EXPECT_EQ(120.0, link.GetT()[1]);

  ASSERT_EQ(1, file.scene->GetPoseCount());
  fbxsdk::FbxPose* pose = file.scene->GetPose(0);
  EXPECT_EQ("Bind Pose", pose->Name());
  EXPECT_TRUE(pose->IsBindPose());
  // Find gives a negative index for a node outside the pose. The spine must be in it even though
  // its cluster has no points.
  for (const char* name : links) EXPECT_GE(pose->Find(file.Node(name)), 0) << name;
}

TEST(ExportMesh, OneSkinAndBindPosePerSkinnedMesh) {
  for (const bool secondSkinned : {true, false}) {
    SCOPED_TRACE(secondSkinned);
    MockScene scene;
    TestCharacter character(scene);
    // Weighted, but with its joints left out of the export when not skinned.
    AddHat(scene, character, secondSkinned);
    const std::string path = ScratchFolder("skins") + "skins.fbx";
    ASSERT_TRUE(scene.Export(path));
    ReadBack file(path);
    ASSERT_TRUE(file.ok) << file.error;
    // The character's body accounts for one pose in both passes; the hat adds a second only when
    // it is skinned.
    EXPECT_EQ(secondSkinned ? 2 : 1, file.scene->GetPoseCount());
    for (int p = 0; p < file.scene->GetPoseCount(); ++p)
      EXPECT_EQ("Bind Pose", file.scene->GetPose(p)->Name());
    // The unskinned hat is still written as a mesh, only without a skin deformer.
    EXPECT_EQ(secondSkinned ? 1 : 0,
              file.Node("Hat")->GetMesh()->GetDeformerCount(fbxsdk::FbxDeformer::eSkin));
  }
}

}  // namespace
