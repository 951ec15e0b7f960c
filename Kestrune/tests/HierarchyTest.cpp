// The node walk: what each kind of node becomes, where it hangs, and the transforms reported.
#include <gtest/gtest.h>

#include "RecordingCallback.h"

using namespace kestrunetest;

namespace {

class Hierarchy : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, importer = ImportAndWalk(GeneratedFolder() + "hierarchy.fbx", callback));
  }
  void TearDown() override { DeleteImporter(); }

  const Created& Get(const char* name) {
    const Created* c = callback.Find(name);
    EXPECT_NE(nullptr, c) << name;
    static Created none;
    return c ? *c : none;
  }

  RecordingCallback callback;
  FBXImporter* importer = nullptr;
};

void ExpectNear(const Vector4& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(x, v.x, 1e-4) << what;
  EXPECT_NEAR(y, v.y, 1e-4) << what;
  EXPECT_NEAR(z, v.z, 1e-4) << what;
}

TEST_F(Hierarchy, NodeKindsBecomeTheirObjects) {
  struct Case {
    const char* name;
    const char* kind;
    const char* parent;  // "" for the top
    bool hasSkeletonBelow;
    bool fromOtherAttribute;
  } cases[] = {
      {"GroupTop", "dummy", "", true, false},  // a skeleton below, no group above
      {"Joint1", "bone", "GroupTop", false, false},
      {"GroupUnderJoint", "dummy", "Joint1", false, false},  // under a joint
      {"GroupInner", "dummy", "GroupTop", false, false},     // under a group
      {"UnderMarker", "bone", "GroupTop", false, false},     // the marker makes nothing
      {"EmptyGroup", "dummy", "", false, false},
      {"BlendGroup", "dummy", "", true, false},  // a mesh with blend shapes counts as a skeleton
      {"Face", "mesh", "BlendGroup", false, false},
      {"AnimatedGroup", "bone", "", false, false},   // animated in the second layer of the second stack
      {"UnderLight", "dummy", "", false, false},     // the light makes nothing
      {"UnderTypeZero", "dummy", "", false, false},  // nor does an attribute of type 0
      {"Nurbs", "dummy", "", false, true},
      {"OffsetMesh", "mesh", "", false, false},
      {"CamVertical", "camera", "", false, false},
      {"UnderCamera", "bone", "CamVertical", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Created& created = Get(c.name);
    EXPECT_EQ(c.kind, created.kind);
    EXPECT_EQ(QString(c.parent), created.parent ? created.parent->name : QString());
    if (created.kind == "dummy") {
      EXPECT_EQ(c.hasSkeletonBelow, created.hasSkeletonBelow);
      EXPECT_EQ(c.fromOtherAttribute, created.fromOtherAttribute);
    }
  }
  for (const char* nothing : {"Light", "Marker", "TypeZero"})
    EXPECT_EQ(nullptr, callback.Find(nothing)) << nothing;
  EXPECT_EQ(0, callback.unexpectedCalls);
}

TEST_F(Hierarchy, CameraTargetIsCreatedOnceThroughItsCamera) {
  int targets = 0;
  for (const Created& c : callback.created)
    if (c.name == "CamTarget") {
      ++targets;
      EXPECT_EQ("target", c.kind);
    }
  EXPECT_EQ(1, targets);
  const Created& camera = Get("CamVertical");
  ASSERT_NE(nullptr, camera.target);
  EXPECT_EQ("CamTarget", camera.target->name);
  // Its global translation plus its rotation pivot.
  ExpectNear(camera.target->t, 1, 30, 0, "target translation");
  ExpectNear(camera.t, 0, 30, 200, "camera translation");
  EXPECT_FLOAT_EQ(2.5f, camera.nearPlane);
  EXPECT_FLOAT_EQ(5000.0f, camera.farPlane);
  EXPECT_EQ(nullptr, Get("CamBoth").target);
  EXPECT_EQ(nullptr, Get("CamFocal").target);
}

TEST_F(Hierarchy, TransformsIncludeGeometricOffsetsAndInheritance) {
  ExpectNear(Get("GroupTop").t, 1, 2, 3, "group");
  ExpectNear(Get("GroupTop").s, 1, 1, 1, "group scaling");
  ExpectNear(Get("Joint1").t, 0, 10, 0, "joint");
  // The mesh node's translation (1, 2, 3) with its geometric offset (0, 10, 0).
  ExpectNear(Get("OffsetMesh").t, 1, 12, 3, "mesh with offset");
  EXPECT_EQ(1, Get("Joint3").noScaleInheritance);
  EXPECT_EQ(0, Get("Joint1").noScaleInheritance);
}

TEST_F(Hierarchy, ProgressRisesAndStaysBelowOneHundred) {
  ASSERT_FALSE(callback.progress.empty());
  // The walk's reports are the last ones; each is above the one before.
  std::vector<float> walk;
  for (size_t i = 0; i < callback.progress.size(); ++i)
    if (callback.statuses[i].isEmpty()) walk.push_back(callback.progress[i]);
  ASSERT_GE(walk.size(), callback.created.size());
  for (size_t i = 1; i < walk.size(); ++i) EXPECT_GT(walk[i], walk[i - 1]);
  EXPECT_LT(walk.back(), 100.0f);
  EXPECT_GT(walk.back(), 90.0f);
}

TEST_F(Hierarchy, MaterialsComeBeforeTheNodes) {
  RecordingCallback withMaterials;
  DeleteImporter();
  ASSERT_NE(nullptr, ImportAndWalk(GeneratedFolder() + "meshes.fbx", withMaterials));
  ASSERT_GE(withMaterials.log.size(), 3u);
  EXPECT_EQ("AddMaterial", withMaterials.log[0]);
  EXPECT_EQ("AddMaterial", withMaterials.log[1]);
  EXPECT_EQ("AddMesh", withMaterials.log[2]);
}

}  // namespace
