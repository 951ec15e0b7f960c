// Objects, classes, properties and connections; destruction; meshes, layer elements and curves
// edited through their interfaces; path texts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxIOSettings.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxNull.h"
#include "Kestrune/fbxsdk/FbxPathUtils.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"

using namespace fbxsdk;

namespace {

// Kestrune hands matrices across as sixteen doubles in memory order.
static_assert(sizeof(FbxAMatrix) == 16 * sizeof(double), "FbxAMatrix must be sixteen packed doubles");
static_assert(sizeof(FbxMatrix) == 16 * sizeof(double), "FbxMatrix must be sixteen packed doubles");

// Each test gets its own manager and scene, so object counts start from the same state whatever
// ran before.
class ObjectModel : public testing::Test {
 protected:
  void SetUp() override {
    mManager = FbxManager::Create();
    mScene = FbxScene::Create(mManager, "scene");
  }
  // Tests leave what they create to the manager; only those about destruction destroy objects
  // themselves.
  void TearDown() override { mManager->Destroy(); }
  // Without a parent the node goes directly below the root, so it is always part of the hierarchy
  // that counts and searches from the root walk through.
  FbxNode* Node(const char* name, FbxNode* parent = nullptr) {
    FbxNode* n = FbxNode::Create(mScene, name);
    (parent ? parent : mScene->GetRootNode())->AddChild(n);
    return n;
  }
  FbxManager* mManager = nullptr;
  FbxScene* mScene = nullptr;
};

TEST_F(ObjectModel, ClassesKnowTheirAncestry) {
  FbxSurfacePhong* phong = FbxSurfacePhong::Create(mScene, "p");
  FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(mScene, "l");
  // Is climbs the chain of base classes: phong, lambert, surface material. It does not go down, so
  // a lambert is no phong.
  EXPECT_TRUE(phong->GetClassId().Is(FbxSurfaceLambert::ClassId));
  EXPECT_TRUE(phong->GetClassId().Is(FbxSurfaceMaterial::ClassId));
  EXPECT_FALSE(lambert->GetClassId().Is(FbxSurfacePhong::ClassId));
  EXPECT_EQ(nullptr, FbxCast<FbxSurfacePhong>(lambert));
  EXPECT_EQ(lambert, FbxCast<FbxSurfaceLambert>(lambert));
  EXPECT_STREQ("FbxSurfacePhong", phong->GetClassId().GetName());
  // Both materials count although no node uses them; belonging to the scene is enough.
  EXPECT_EQ(2, mScene->GetMaterialCount());
  // The cast picks the overload that takes an object as container; a null container gives no
  // object.
  EXPECT_EQ(nullptr, FbxNode::Create(static_cast<FbxObject*>(nullptr), "x"));
}

TEST_F(ObjectModel, HierarchyKeepsOrderAndRefusesLoops) {
  FbxNode* a = Node("a");
  FbxNode* b = Node("b", a);
  FbxNode* c = Node("c", a);
  EXPECT_EQ(b, a->GetChild(0));
  EXPECT_EQ(c, a->GetChild(1));
  EXPECT_FALSE(b->AddChild(a));  // a is b's ancestor
  EXPECT_FALSE(a->AddChild(a));
  EXPECT_TRUE(c->AddChild(b));  // moves b below c
  // b has left a's list, since a node has one parent at a time, and only c remains.
  EXPECT_EQ(1, a->GetChildCount());
  EXPECT_EQ(c, b->GetParent());
  // With true all descendants count: a, c below it and b below c.
  EXPECT_EQ(3, mScene->GetRootNode()->GetChildCount(true));
  EXPECT_EQ(b, mScene->GetRootNode()->FindChild("b"));
  // With false only direct children are searched, and b now sits three levels down.
  EXPECT_EQ(nullptr, mScene->GetRootNode()->FindChild("b", false));
  EXPECT_EQ(4, mScene->GetNodeCount());  // the root counts
}

TEST_F(ObjectModel, AttributesCanBeSharedAndReplaced) {
  FbxNode* a = Node("a");
  FbxNode* b = Node("b");
  FbxSkeleton* joint = FbxSkeleton::Create(mScene, "j");
  a->SetNodeAttribute(joint);
  b->SetNodeAttribute(joint);
  EXPECT_EQ(2, joint->GetNodeCount());
  EXPECT_EQ(joint, a->GetSkeleton());
  // The typed getters check the kind of the attribute and give null on a mismatch.
  EXPECT_EQ(nullptr, a->GetMesh());
  FbxNull* null = FbxNull::Create(mScene, "n");
  // Replacing hands back the previous attribute, which is not destroyed: b still uses it, and its
  // node count falls from 2 to 1.
  EXPECT_EQ(joint, a->SetNodeAttribute(null));
  EXPECT_EQ(null, a->GetNull());
  EXPECT_EQ(1, joint->GetNodeCount());
  EXPECT_EQ(FbxNodeAttribute::eNull, a->GetNodeAttribute()->GetAttributeType());
}

TEST_F(ObjectModel, TargetsAreConnectedToTheLookAtProperty) {
  FbxNode* camera = Node("cam");
  FbxNode* target = Node("target");
  camera->SetTarget(target);
  EXPECT_EQ(target, camera->GetTarget());
  // Asserted rather than expected because the next line reads the property at index 0.
  ASSERT_EQ(1, target->GetDstPropertyCount());
  EXPECT_STREQ("LookAtProperty", target->GetDstProperty(0).GetNameAsCStr());
  camera->SetTarget(nullptr);
  EXPECT_EQ(0, target->GetDstPropertyCount());
  // The target was cleared just before, so the null that follows comes from the refusal and not
  // from a leftover.
  camera->SetTarget(camera);  // a node does not look at itself
  EXPECT_EQ(nullptr, camera->GetTarget());
}

TEST_F(ObjectModel, PropertiesFindConvertAndCompareTypes) {
  FbxSurfacePhong* material = FbxSurfacePhong::Create(mScene, "m");
  EXPECT_TRUE(material->FindProperty(FbxSurfaceMaterial::sDiffuse).IsValid());
  // Names are matched by case unless the second argument is false.
  EXPECT_FALSE(material->FindProperty("diffusecolor").IsValid());
  EXPECT_TRUE(material->FindProperty("diffusecolor", false).IsValid());
  EXPECT_FALSE(material->FindProperty(nullptr).IsValid());
  // A colour is a three-double property; a factor a double one.
  EXPECT_EQ(FbxDouble3DT, material->FindProperty(FbxSurfaceMaterial::sDiffuse).GetPropertyDataType());
  EXPECT_EQ(FbxDoubleDT, material->FindProperty(FbxSurfaceMaterial::sShininess).GetPropertyDataType());
  FbxProperty extra = FbxProperty::Create(material, FbxDoubleDT, "Extra");
  extra.Set(2.5);
  // Creating a property under a name the object already has returns the existing one, and its 2.5
  // survives.
  EXPECT_EQ(extra, FbxProperty::Create(material, FbxDoubleDT, "Extra"));
  EXPECT_DOUBLE_EQ(2.5, material->FindProperty("Extra").Get<double>());
  // Reading the double 2.5 as an int gives 2, hence 3 after the addition.
  EXPECT_EQ(3, material->FindProperty("Extra").Get<int>() + 1);
  FbxNode* node = Node("n");
  node->RotationOrder.Set(eEulerZXY);
  EXPECT_EQ(eEulerZXY, node->RotationOrder.Get());
  // The enum can also be read as a plain number; eEulerZXY is 4.
  EXPECT_DOUBLE_EQ(4.0, node->RotationOrder.GetNumber());
  FbxProperty invalid;
  // An invalid property can be used without a check first: setting reports false, reading gives
  // zero, and GetCurve gives null even when asked to create.
  EXPECT_FALSE(invalid.Set(1.0));
  EXPECT_EQ(0.0, invalid.Get<double>());
  EXPECT_EQ(nullptr, invalid.GetCurve(nullptr, true));
}

TEST_F(ObjectModel, DestroyingObjectsCutsTheirLinks) {
  FbxNode* parent = Node("parent");
  FbxNode* child = Node("child", parent);
  FbxNode* grandchild = Node("grandchild", child);
  FbxPose* pose = FbxPose::Create(mScene, "pose");
  pose->Add(child, FbxMatrix());
  pose->Add(parent, FbxMatrix());
  FbxCluster* cluster = FbxCluster::Create(mScene, "");
  cluster->SetLink(child);
  // The child is linked on four sides: to its parent, its own child, a pose and a cluster. Each of
  // them must forget it. The grandchild itself lives on, without a parent.
  child->Destroy();
  EXPECT_EQ(0, parent->GetChildCount());
  EXPECT_EQ(nullptr, grandchild->GetParent());
  // Only the child's entry is dropped; the one for the parent stays.
  EXPECT_EQ(1, pose->GetCount());
  EXPECT_EQ(-1, pose->Find(child));
  EXPECT_EQ(nullptr, cluster->GetLink());

  FbxIOSettings* settings = FbxIOSettings::Create(mManager, IOSROOT);
  mManager->SetIOSettings(settings);
  // Taken after the settings exist, so that they are in both counts and only the second scene's
  // objects make a difference.
  const int beforeScene = mManager->GetObjectCount();
  FbxScene* other = FbxScene::Create(mManager, "other");
  FbxNode* node = FbxNode::Create(other, "x");
  other->GetRootNode()->AddChild(node);
  node->AddMaterial(FbxSurfaceLambert::Create(other, "m"));
  // Must take everything made inside the scene with it, the root node, x and its material
  // included, or the count would not return to its earlier value.
  other->Destroy();
  EXPECT_EQ(beforeScene, mManager->GetObjectCount());
  // The settings were created under the manager, so the end of a scene leaves them alone;
  // destroying them directly clears the manager's pointer.
  EXPECT_EQ(settings, mManager->GetIOSettings());
  settings->Destroy();
  EXPECT_EQ(nullptr, mManager->GetIOSettings());
}

TEST_F(ObjectModel, ExportSwitchesDefaultOnExceptEmbedding) {
  FbxIOSettings* settings = FbxIOSettings::Create(mManager, IOSROOT);
  // The second argument of GetBoolProp is the fallback for an unknown key. Passing the opposite of
  // the expected value shows that the answer comes from the settings and not from the fallback.
  for (const char* key : {EXP_FBX_MATERIAL, EXP_FBX_TEXTURE, EXP_FBX_SHAPE, EXP_FBX_GOBO, EXP_FBX_ANIMATION,
                          EXP_FBX_GLOBAL_SETTINGS})
    EXPECT_TRUE(settings->GetBoolProp(key, false)) << key;
  EXPECT_FALSE(settings->GetBoolProp(EXP_FBX_EMBEDDED, true));
  EXPECT_TRUE(settings->GetBoolProp("Import|Unknown", true));
  settings->SetBoolProp(EXP_FBX_EMBEDDED, true);
  EXPECT_TRUE(settings->GetBoolProp(EXP_FBX_EMBEDDED, false));
}

TEST_F(ObjectModel, MeshPolygonsEdgesAndElements) {
  FbxMesh* mesh = FbxMesh::Create(mScene, "m");
  // Four points of a quad, split below into the triangles 0-1-2 and 0-2-3.
  mesh->InitControlPoints(4);
  FbxGeometryElementMaterial* materials = mesh->CreateElementMaterial();
  // One material index per polygon. It has to be set before the polygons are built, because the
  // argument of BeginPolygon goes into this element.
  materials->SetMappingMode(FbxLayerElement::eByPolygon);
  mesh->BeginPolygon(2);
  for (int i : {0, 1, 2}) mesh->AddPolygon(i);
  mesh->EndPolygon();
  mesh->BeginPolygon();  // left empty: dropped
  mesh->EndPolygon();
  mesh->BeginPolygon(1);
  for (int i : {0, 2, 3}) mesh->AddPolygon(i);
  mesh->EndPolygon();
  EXPECT_EQ(2, mesh->GetPolygonCount());
  // The indices given for the two real polygons; the dropped empty one leaves no entry behind, so
  // indices and polygons stay in step.
  EXPECT_EQ((std::vector<int>{2, 1}), materials->GetIndexArray().Values());
  EXPECT_EQ(3, mesh->GetPolygonVertex(1, 2));
  // One step outside on each side: polygon -1 and 2 of two, corner 3 and -1 of three.
  for (auto [p, c] : {std::pair{-1, 0}, std::pair{2, 0}, std::pair{0, 3}, std::pair{0, -1}})
    EXPECT_EQ(-1, mesh->GetPolygonVertex(p, c));
  EXPECT_EQ(-1, mesh->GetPolygonSize(5));
  mesh->BuildMeshEdgeArray();
  EXPECT_EQ(5, mesh->GetMeshEdgeCount());  // the shared side 0-2 counts once
  int a = 0, b = 0;
  // Edges are numbered as the polygon sides first appear: 0-1, 1-2, then 2-0. Edge 2 therefore
  // runs from 2 to 0, in the direction of the first triangle.
  mesh->GetMeshEdgeVertices(2, a, b);
  EXPECT_EQ(2, a);
  EXPECT_EQ(0, b);
  // A bad index overwrites the output with -1, so the 2 from the call before does not linger.
  mesh->GetMeshEdgeVertices(9, a, b);
  EXPECT_EQ(-1, a);
  // Element reads outside the arrays give default values rather than failing.
  FbxGeometryElementNormal* normals = mesh->CreateElementNormal();
  EXPECT_EQ(FbxVector4(), normals->GetDirectArray().GetAt(3));
  EXPECT_EQ(0, normals->GetIndexArray().GetAt(-1));
  mesh->CreateElementUV("diffuse");
  mesh->CreateElementUV("bump", FbxLayerElement::eTextureBump);
  EXPECT_EQ(2, mesh->GetElementUVCount());
  EXPECT_EQ(1, mesh->GetElementUVCount(FbxLayerElement::eTextureBump));
  // With a type given, the index counts only elements of that type: bump is second overall but
  // number 0 among the bump elements.
  EXPECT_STREQ("bump", mesh->GetElementUV(0, FbxLayerElement::eTextureBump)->GetName());
  EXPECT_STREQ("diffuse", mesh->GetElementUV("diffuse")->GetName());
  EXPECT_EQ(nullptr, mesh->GetElementUV(2));
}

TEST_F(ObjectModel, CurveKeysStayOrdered) {
  FbxAnimCurve* curve = FbxAnimCurve::Create(mScene, "c");
  curve->SetDefaultValue(7.0);
  // Without keys the curve gives its default value at whatever time is asked.
  EXPECT_FLOAT_EQ(7.0f, curve->Evaluate(FbxTime(5)));
  FbxTimeSpan span;
  EXPECT_FALSE(curve->GetTimeInterval(span));
  const int k1 = curve->KeyAdd(FbxTime(100));
  curve->KeySet(k1, FbxTime(100), 1.0f, FbxAnimCurveDef::eInterpolationLinear);
  const int k0 = curve->KeyAdd(FbxTime(50));
  // Key indices follow time, not insertion: the key at 50 takes index 0 and pushes the one at 100
  // to index 1, so the index held in k1 no longer names it.
  EXPECT_EQ(0, k0);
  EXPECT_EQ(k0, curve->KeyAdd(FbxTime(50)));  // the same time gives the same key
  // Changing a key's time can change its index as well: the times 50 and 100 become 100 and 200,
  // and the edited key ends at index 1.
  curve->KeySet(0, FbxTime(200), 3.0f, FbxAnimCurveDef::eInterpolationLinear);  // moves after the other
  ASSERT_EQ(2, curve->KeyGetCount());
  EXPECT_EQ(FbxTime(100), curve->KeyGetTime(0));
  EXPECT_EQ(FbxTime(200), curve->KeyGetTime(1));
  EXPECT_TRUE(curve->GetTimeInterval(span));
  EXPECT_EQ(FbxTime(100), span.GetStart());
  EXPECT_FALSE(curve->KeyRemove(5));
  curve->KeySetValue(9, 1.0f);  // ignored
  EXPECT_EQ(0.0f, curve->KeyGetValue(9));
}

// A packed array counts its values without unpacking them, unpacks them once for any other use
// (a source that gives more values than it announced is cut), and reads piece by piece without
// storing anything.
TEST(LayerElementArray, PackedValuesUnpackOnceWhenUsed) {
  int calls = 0;
  // Gives five values in two pieces while the arrays below announce four, so the cut falls inside
  // the second piece. Each run is counted in calls.
  auto source = [&calls](const FbxLayerElementArrayTemplate<int>::Sink& sink) {
    ++calls;
    const int first[] = {1, 2}, second[] = {3, 4, 5};
    sink(first, 2);
    sink(second, 3);
  };
  struct Case {
    const char* use;
    // A plain function pointer is enough since the lambdas capture nothing; each must be the first
    // use that needs the values themselves.
    void (*apply)(FbxLayerElementArrayTemplate<int>&);
    std::vector<int> after;
  } cases[] = {
      {"GetAt", [](FbxLayerElementArrayTemplate<int>& a) { EXPECT_EQ(4, a.GetAt(3)); }, {1, 2, 3, 4}},
      {"Add", [](FbxLayerElementArrayTemplate<int>& a) { EXPECT_EQ(4, a.Add(9)); }, {1, 2, 3, 4, 9}},
      {"SetAt", [](FbxLayerElementArrayTemplate<int>& a) { EXPECT_TRUE(a.SetAt(0, 7)); }, {7, 2, 3, 4}},
      {"Resize", [](FbxLayerElementArrayTemplate<int>& a) { a.Resize(2); }, {1, 2}},
      {"Clear", [](FbxLayerElementArrayTemplate<int>& a) { a.Clear(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use);
    calls = 0;
    FbxLayerElementArrayTemplate<int> array;
    // Must be gone after SetPacked, which replaces the contents rather than appending; no expected
    // result contains -1.
    array.Add(-1);
    array.SetPacked(4, source);
    EXPECT_TRUE(array.IsPacked());
    // The announced count, known before the source has run.
    EXPECT_EQ(4, array.GetCount());
    std::vector<int> pieces;
    array.ReadPieces([&pieces](const int* values, size_t count) { pieces.insert(pieces.end(), values, values + count); });
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), pieces);  // as the source gives them
    EXPECT_TRUE(array.IsPacked());
    c.apply(array);
    EXPECT_FALSE(array.IsPacked());
    EXPECT_EQ(c.after, array.Values());
    // The const and the non-const reading must both see the unpacked values without running the
    // source again, which the count below confirms.
    EXPECT_EQ(c.after, std::as_const(array).Values());
    // ReadPieces runs the source once and unpacking once more, so 2. Clear throws the values away
    // and needs no unpacking, which leaves 1. Wrapping the literal in std::string compares the
    // text instead of the pointers.
    EXPECT_EQ(c.use == std::string("Clear") ? 1 : 2, calls);
  }
}

TEST(FbxPathUtils, JoinsCleansAndSplits) {
  struct {
    const char *root, *path, *bound;
  } binds[] = {{"/a/b", "tex/c.png", "/a/b/tex/c.png"},
               {"/a/b/", "../c.png", "/a/c.png"},
               {"/a", "/x/y.png", "/x/y.png"},
               {"/a", "C:\\maps\\y.png", "C:/maps/y.png"},
               {"", "./c.png", "c.png"},
               {"/", "../../c.png", "/c.png"}};
  // A relative path is joined to the root and cleaned; an absolute one, with a leading slash or a
  // drive letter, replaces the root. Backslashes become slashes, and surplus \"..\" steps stop at
  // \"/\", so \"../../c.png\" there gives \"/c.png\".
  for (const auto& b : binds) EXPECT_EQ(b.bound, FbxPathUtils::Bind(b.root, b.path).Str()) << b.path;
  EXPECT_EQ("c.png", FbxPathUtils::GetFileName("D:\\Dev\\maps\\c.png").Str());
  EXPECT_EQ("c", FbxPathUtils::GetFileName("/x/c.png", false).Str());
  // A leading dot belongs to the name and does not start an extension.
  EXPECT_EQ(".hidden", FbxPathUtils::GetFileName("/x/.hidden", false).Str());
  EXPECT_EQ("/x", FbxPathUtils::GetFolderName("/x/c.png").Str());
  EXPECT_EQ("", FbxPathUtils::GetFolderName("c.png").Str());
  EXPECT_EQ("png", FbxPathUtils::GetExtensionName("/x.y/c.png").Str());
  // Only the last part of the path is searched for an extension; the dot in the folder x.y does
  // not count.
  EXPECT_EQ("", FbxPathUtils::GetExtensionName("/x.y/c").Str());
  // \"b/..\" cancels out, but the leading \"..\" has nothing before it to remove and has to stay.
  EXPECT_EQ("../a", FbxPathUtils::Clean("../a/b/..").Str());
  EXPECT_TRUE(FbxPathUtils::IsRelative("a/b"));
  // A drive letter makes a path absolute, with forward slashes too.
  EXPECT_FALSE(FbxPathUtils::IsRelative("c:/a"));
}

}  // namespace
