// Skin clusters, bind matrices, bind poses and blend shapes of the generated skin scene.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingCallback.h"

using namespace kestrunetest;

namespace {

// Imports the generated skin scene afresh for each test and checks what the library's exported
// functions report about its skins, bind matrices, bind pose and blend shapes. The walk records
// each created object in the callback, and the mesh handle recorded for "Body" is what the tests
// pass back to the library. Handles are used while the importer is open, so it is deleted only in
// teardown.
class SkinBlendshape : public testing::Test {
 protected:
  // The assertions stop at the first failure, so a missing "Body" is reported before its pointer
  // is read. A fatal failure here also makes gtest skip the test body.
  void SetUp() override {
    ASSERT_NE(nullptr, importer = ImportAndWalk(GeneratedFolder() + "skins.fbx", callback));
    ASSERT_NE(nullptr, callback.Find("Body"));
    mesh = callback.Find("Body")->mesh;
  }
  // Gtest runs this even after a failed setup, so an importer opened by one test does not stay
  // open into the next.
  void TearDown() override { DeleteImporter(); }

  RecordingCallback callback;
  FBXImporter* importer = nullptr;
  void* mesh = nullptr;
};

TEST_F(SkinBlendshape, TwoSkinsReachedByTheirNumber) {
  ASSERT_EQ(2, GetSkinDeformerCount(mesh));
  EXPECT_EQ(2, GetClusterCount(mesh, 0));
  EXPECT_EQ(2, GetClusterCount(mesh, 1));
  // Skin 2 is one past the last, and the answer is zero clusters.
  EXPECT_EQ(0, GetClusterCount(mesh, 2));

  // Each row names a cluster by skin and cluster number, then gives the joint it must link to, its
  // point indices with matching weights, and the height of that joint in its bind matrix.
  struct Case {
    unsigned skin, cluster;
    const char* joint;
    std::vector<int> indices;
    std::vector<double> weights;
    float jointHeight;
  } cases[] = {
      {0, 0, "Hips", {0, 1, 2, 3}, {0.25, 0.5, 0.75, 1.0}, 10.0f},
      {0, 1, "Spine", {}, {}, 15.0f},  // a cluster that influences no point
      {1, 1, "Spine", {2}, {1.0}, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.skin) + "/" + std::to_string(c.cluster));
    ClusterInfo info{};
    Vector4 rows[4];
    GetClusterInfoAndLinkedJointBindGTM(mesh, c.skin, c.cluster, info, rows);
    EXPECT_EQ(callback.Find(c.joint)->fbxNode, info.link);
    // This must be fatal, because the loop below indexes the expected vectors up to the reported
    // count. For the empty Spine cluster the count is 0 and neither array is read.
    ASSERT_EQ(static_cast<int>(c.indices.size()), info.count);
    for (int i = 0; i < info.count; ++i) {
      EXPECT_EQ(c.indices[i], info.indices[i]);
      EXPECT_DOUBLE_EQ(c.weights[i], info.weights[i]);
    }
    // The matrix comes as four rows with the translation in the last, so Hips gives 10 and Spine
    // 15 here.
    EXPECT_FLOAT_EQ(c.jointHeight, rows[3].y);
    EXPECT_FLOAT_EQ(1.0f, rows[0].x);
  }
}

TEST_F(SkinBlendshape, MeshBindMatrixIncludesTheGeometricOffset) {
  Vector4 rows[4];
  GetMeshBindGTM(mesh, 0, 0, rows);
  // The cluster stores the node's global matrix (identity); the node has the offset (0, 10, 0).
  EXPECT_FLOAT_EQ(0.0f, rows[3].x);
  // Identity combined with the offset gives 0 + 10 = 10; without the offset this would be 0.
  EXPECT_FLOAT_EQ(10.0f, rows[3].y);
  EXPECT_FLOAT_EQ(1.0f, rows[3].w);
  EXPECT_FLOAT_EQ(1.0f, rows[1].y);
  // The walk reported the same offset.
  EXPECT_FLOAT_EQ(10.0f, callback.Find("Body")->t.y);
}

TEST_F(SkinBlendshape, NumbersOutsideTheCountsChangeNothing) {
  ClusterInfo info{};
  // 77 is a marker no real cluster here has, so finding it afterwards shows that the calls
  // returned without writing.
  info.count = 77;
  Vector4 rows[4] = {};
  GetClusterInfoAndLinkedJointBindGTM(mesh, 5, 0, info, rows);
  GetClusterInfoAndLinkedJointBindGTM(mesh, 0, 9, info, rows);
  GetMeshBindGTM(mesh, 0, 9, rows);
  EXPECT_EQ(77, info.count);
  EXPECT_FLOAT_EQ(0.0f, rows[3].y);
  QString name = "unchanged";
  EXPECT_EQ(nullptr, GetBlendshape(mesh, 3, name));
  EXPECT_EQ(nullptr, GetBlendShapeChannel(nullptr, 0, name));
  EXPECT_EQ("unchanged", name);
  EXPECT_EQ(0, GetSkinDeformerCount(nullptr));
}

TEST_F(SkinBlendshape, BindPoseOfTheMeshAndItsJoints) {
  void* pose = importer->GetBindPose(mesh);
  ASSERT_NE(nullptr, pose);
  // The nines differ from the expected 15, 1 and 0, so each check below also proves that the value
  // was written.
  Vector4 t(9, 9, 9, 9), r(9, 9, 9, 9), s(9, 9, 9, 9);
  ASSERT_TRUE(importer->GetBindPoseLocation(pose, callback.Find("Spine")->fbxNode, t, r, s));
  EXPECT_FLOAT_EQ(15.0f, t.y);
  EXPECT_FLOAT_EQ(1.0f, s.x);
  EXPECT_FLOAT_EQ(0.0f, r.z);
  Vector4 untouched(7, 7, 7, 7), u2 = untouched, u3 = untouched;
  EXPECT_FALSE(importer->GetBindPoseLocation(pose, nullptr, untouched, u2, u3));
  EXPECT_FLOAT_EQ(7.0f, untouched.x);
  EXPECT_EQ(nullptr, importer->GetBindPose(nullptr));
}

TEST_F(SkinBlendshape, ChannelsShapesWeightsAndPoints) {
  ASSERT_EQ(1, GetBlendshapeCount(mesh));
  QString name;
  void* blendshape = GetBlendshape(mesh, 0, name);
  ASSERT_NE(nullptr, blendshape);
  EXPECT_EQ("Expressions", name);
  // Fatal because the loop below relies on three channels to match its two tables.
  ASSERT_EQ(3, GetBlendShapeChannelCount(blendshape));
  // " ." before a name goes; a name that is nothing else keeps it.
  const char* channelNames[] = {"Smile", " .", "Frown"};
  const int shapeCounts[] = {1, 1, 2};
  for (int c = 0; c < 3; ++c) {
    void* channel = GetBlendShapeChannel(blendshape, c, name);
    ASSERT_NE(nullptr, channel);
    EXPECT_EQ(channelNames[c], name);
    EXPECT_EQ(shapeCounts[c], GetTargetShapeCount(channel));
  }
  void* frown = GetBlendShapeChannel(blendshape, 2, name);
  float weight = 0;
  void* second = GetTargetShape(frown, 1, name, weight);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ("Frown1", name);
  EXPECT_FLOAT_EQ(100.0f, weight);
  GetTargetShape(frown, 0, name, weight);
  EXPECT_FLOAT_EQ(50.0f, weight);

  void* smile = GetTargetShape(GetBlendShapeChannel(blendshape, 0, name), 0, name, weight);
  // The buffers below hold four entries each, so both counts must be confirmed before the library
  // fills them.
  ASSERT_EQ(4, GetShapeVertexCount(smile));
  // The points the file lists: at least the three that move.
  EXPECT_GE(GetShapeVertexIndexCount(smile), 3);
  EXPECT_LE(GetShapeVertexIndexCount(smile), 4);
  ASSERT_EQ(4, GetShapeNormalCount(smile));
  std::vector<Vector4> points(4, Vector4(0, 0, 0, 0)), normals(4, Vector4(0, 0, 0, 0));
  Vector4* p = points.data();
  Vector4* n = normals.data();
  GetShapeVerticesAndNormals(smile, p, n);
  EXPECT_EQ(points.data(), p);
  EXPECT_FLOAT_EQ(3.0f, points[3].y);
  EXPECT_FLOAT_EQ(1.0f, points[3].z);
  EXPECT_FLOAT_EQ(1.0f, normals[2].y);

  // A caller without room for normals gets the points only.
  void* bare = GetTargetShape(GetBlendShapeChannel(blendshape, 1, name), 0, name, weight);
  Vector4* noNormals = nullptr;
  GetShapeVerticesAndNormals(bare, p, noNormals);
  EXPECT_FLOAT_EQ(3.0f, points[3].y);
}

}  // namespace
