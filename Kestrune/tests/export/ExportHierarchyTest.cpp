// The node tree: which application objects become nodes, where they hang, their attributes and
// local transforms, and the order in which the node table is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExportScenes.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxNull.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "MockScene.h"
#include "ReadBack.h"
#include "TestCharacter.h"

using namespace exporttest;

namespace {

// The written tree as "parent>child" lines in depth-first order.
std::string Tree(fbxsdk::FbxNode* node, const std::string& parent = "") {
  // A node without children adds nothing, which ends the recursion. The first call has an empty
  // parent, printed as "root"; deeper calls get the name of their node. A chain of Hips and Spine
  // gives "root>Hips", then "Hips>Spine".
  std::string out;
  for (int i = 0; i < node->GetChildCount(); ++i) {
    fbxsdk::FbxNode* child = node->GetChild(i);
    out += (parent.empty() ? "root" : parent) + ">" + child->Name() + "\n";
    out += Tree(child, child->Name());
  }
  return out;
}

TEST(ExportHierarchy, FirstAndExportedNodeLists) {
  // Each case needs its own scene and character, because the resolved lists refer to nodes of that
  // character. A failed ASSERT leaves the whole test, so later cases do not run.
  for (const ListCase& c : HierarchyListCases()) {
    SCOPED_TRACE(c.name);
    MockScene scene;
    TestCharacter character(scene);
    const NodeLists lists = ResolveLists(character, c);
    const std::string path = ScratchFolder("lists") + "tree.fbx";
    ASSERT_TRUE(scene.Export(path, lists.first, lists.exported));
    ReadBack file(path);
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(c.tree, Tree(file.scene->GetRootNode()));
  }
}

TEST(ExportHierarchy, AttributesByKind) {
  MockScene scene;
  TestCharacter character(scene);
  // Must be set before the export. It makes the spine differ from the hips, so the last two checks
  // see both inheritance types.
  character.spine->inherit = 1;
  const std::string path = ScratchFolder("kinds") + "kinds.fbx";
  ASSERT_TRUE(scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;

  fbxsdk::FbxSkeleton* skeleton = file.Node("Hips")->GetSkeleton();
  ASSERT_NE(nullptr, skeleton);
  EXPECT_EQ(fbxsdk::FbxSkeleton::eLimbNode, skeleton->GetSkeletonType());
  // The size is the six-digit number itself: 2/3 differs from it by about 7e-7, far more than
  // EXPECT_DOUBLE_EQ accepts.
  EXPECT_DOUBLE_EQ(0.666666, skeleton->Size.Get());
  EXPECT_DOUBLE_EQ(1.0, skeleton->LimbLength.Get());

  fbxsdk::FbxNull* null = file.Node("Locator")->GetNull();
  ASSERT_NE(nullptr, null);
  EXPECT_EQ("Locator", null->Name());

  fbxsdk::FbxCamera* camera = file.Node("Cam")->GetCamera();
  ASSERT_NE(nullptr, camera);
  EXPECT_DOUBLE_EQ(2.5, camera->GetNearPlane());
  EXPECT_DOUBLE_EQ(4000.0, camera->GetFarPlane());

  EXPECT_NE(nullptr, file.Node("Body")->GetMesh());
  EXPECT_EQ(nullptr, file.Node("Hero"));

  EXPECT_EQ(fbxsdk::FbxTransform::eInheritRSrs, file.Node("Hips")->GetTransformationInheritType());
  EXPECT_EQ(fbxsdk::FbxTransform::eInheritRrs, file.Node("Spine")->GetTransformationInheritType());
}

TEST(ExportHierarchy, LocalTransformsAreRoundedToFiveDecimals) {
  MockScene scene;
  BuildRoundedJoint(scene);
  const std::string path = ScratchFolder("transform") + "t.fbx";
  ASSERT_TRUE(scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  fbxsdk::FbxNode* node = file.Node("Joint");
  ASSERT_NE(nullptr, node);
  const fbxsdk::FbxDouble3 t = node->LclTranslation.Get(), r = node->LclRotation.Get(),
                           s = node->LclScaling.Get();
  // The comparisons are exact, so a component must be the very double of the five-decimal literal.
  // The mirrored pair in y and z shows both signs rounded alike: a tie such as -0.015625 gives
  // -0.01563, where rounding half up would give -0.01562.
  EXPECT_EQ(0.33333, t[0]);
  EXPECT_EQ(0.01563, t[1]);
  EXPECT_EQ(-0.01563, t[2]);
  EXPECT_EQ(0.0, r[0]);
  EXPECT_EQ(45.0, r[1]);
  EXPECT_EQ(-90.0, r[2]);
  EXPECT_EQ(2.5, s[0]);
  EXPECT_EQ(0.12346, s[2]);
}

// Per created node: kind, name, inheritance, then the transform calls in a fixed order.
TEST(ExportHierarchy, NodeTableIsAskedInOrder) {
  MockScene scene;
  scene.AddNode(scene.Root(), "Joint", 2);
  const std::string path = ScratchFolder("order") + "o.fbx";
  ASSERT_TRUE(scene.Export(path));
  std::vector<std::string> nodeCalls;
  // Only the calls that read nodes are kept, in logged order, so other calls may come between them
  // without failing the test.
  for (const std::string& c : Calls())
    if (c == "GetType" || c == "GetName" || c == "GetInheritTransformType" || c == "ComputeMRSKey" ||
        c == "GetTranslation" || c == "GetRotation" || c == "GetScale" || c == "DeleteCurrentMRSKey" ||
        c == "GetChildrenCount" || c == "GetChild")
      nodeCalls.push_back(c);
  // The first three calls concern the root, which makes no node and is asked for no name or
  // transform. The rest concern the joint: its key is computed before the three reads and deleted
  // after them, and having no children it causes no further GetChild.
  const std::vector<std::string> expected = {"GetType",         "GetChildrenCount", "GetChild",
                                             "GetType",         "GetName",          "GetInheritTransformType",
                                             "GetName",         "ComputeMRSKey",    "GetTranslation",
                                             "GetRotation",     "GetScale",         "DeleteCurrentMRSKey",
                                             "GetChildrenCount"};
  EXPECT_EQ(expected, nodeCalls);
  // The walk down already knows each parent. This searches the whole log, not the filtered list.
  EXPECT_FALSE(Called("GetParent"));
}

}  // namespace
