// What the writer puts in files and what the reader takes from them, looked at in the document
// tree: sparse shapes, bind matrices relative to the joint, key attributes, layer element
// spellings, time settings, and property templates.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/DocumentBuilder.h"
#include "Kestrune/fbxfile/DocumentIndex.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/GlobalSettings.h"
#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxExporter.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "SampleScene.h"
#include "TestFiles.h"
#include "TestHelpers.h"

using namespace fbxsdk;
using fbxfile::DocumentIndex;

namespace {

// Returns the first match in file order, or null. Only an empty name stands for any name. An empty
// subclass is compared like any other, so it finds objects whose subclass is empty. The document
// has to have an Objects section.
const fbxfile::Node* FindObject(const fbxfile::Document& doc, std::string_view type,
                                std::string_view subclass, std::string_view name = {}) {
  for (const fbxfile::Node* o = doc.Find("Objects")->FirstChild(); o; o = o->NextSibling())
    if (o->Name() == type && DocumentIndex::ObjectSubclass(*o) == subclass &&
        (name.empty() || DocumentIndex::ObjectName(*o) == name))
      return o;
  return nullptr;
}

// Each test gets a newly exported sample scene in two forms: mScene as it was built and mDoc as
// the tree of the written file. The file is read with ReadFbxFile and not with FbxImporter, so a
// mistake of the writer cannot be hidden by a matching one in the importer.
class FileForm : public testing::Test {
 protected:
  void SetUp() override {
    mFolder = fbxtest::ScratchFolder("fbxsdk-fileform");
    // The temporary stream is closed at the end of this statement, so the texture file is complete
    // before the scene that names it is built and exported.
    std::ofstream(mFolder + "t.png") << "x";
    mManager = FbxManager::Create();
    mScene = FbxScene::Create(mManager, "scene");
    fbxtest::BuildSampleScene(mScene, mFolder + "t.png");
    FbxExporter* exporter = FbxExporter::Create(mManager, "");
    ASSERT_TRUE(exporter->Initialize((mFolder + "s.fbx").c_str()) && exporter->Export(mScene));
    ASSERT_TRUE(fbxfile::ReadFbxFile(mFolder + "s.fbx", mDoc));
  }
  void TearDown() override { mManager->Destroy(); }

  std::string mFolder;
  FbxManager* mManager = nullptr;
  FbxScene* mScene = nullptr;
  // Owns the tree, so the node pointers and property references in the tests are good only as long
  // as it is.
  fbxfile::Document mDoc;
};

TEST_F(FileForm, ShapesListOnlyTheMovedPoints) {
  const fbxfile::Node* shape = FindObject(mDoc, "Geometry", "Shape");
  ASSERT_NE(nullptr, shape);
  const fbxfile::Property& indexes = shape->FindChild("Indexes")->Prop(0);
  // The counts go together: two moved points need two indexes and 2 * 3 = 6 offsets. They are
  // asserted first because the lines after them index into the arrays.
  ASSERT_EQ(2u, indexes.Count());
  EXPECT_EQ(6, indexes.Int32s()[0]);
  EXPECT_EQ(7, indexes.Int32s()[1]);
  const fbxfile::Property& offsets = shape->FindChild("Vertices")->Prop(0);
  ASSERT_EQ(6u, offsets.Count());
  // The offsets follow the order of Indexes, three per point: entry 1 is the y of point 6 and
  // entry 3 the x of point 7.
  EXPECT_DOUBLE_EQ(2.5, offsets.Doubles()[1]);
  EXPECT_DOUBLE_EQ(0.0, offsets.Doubles()[3]);
  EXPECT_EQ(6u, shape->FindChild("Normals")->Prop(0).Count());  // always there, as readers require
}

TEST_F(FileForm, ClusterTransformIsTheMeshSeenFromTheJoint) {
  const fbxfile::Node* cluster = FindObject(mDoc, "Deformer", "Cluster");
  ASSERT_NE(nullptr, cluster);
  FbxAMatrix transform, link;
  // A plain copy works because the matrix keeps its 16 doubles in one block, in the order the file
  // uses. No transposing is needed.
  std::memcpy(transform.Buffer(), cluster->FindChild("Transform")->Prop(0).Doubles(), 16 * sizeof(double));
  std::memcpy(link.Buffer(), cluster->FindChild("TransformLink")->Prop(0).Doubles(), 16 * sizeof(double));
  // The cast relies on the eSkin filter, which lets GetDeformer return skins only.
  auto* skin = static_cast<FbxSkin*>(
      mScene->GetRootNode()->FindChild("Körper")->GetMesh()->GetDeformer(0, FbxDeformer::eSkin));
  FbxAMatrix meshBind, jointBind;
  skin->GetCluster(0)->GetTransformMatrix(meshBind);
  skin->GetCluster(0)->GetTransformLinkMatrix(jointBind);
  EXPECT_MATRIX_NEAR(jointBind, link, 1e-12);
  // The cluster in memory keeps the mesh's own bind matrix, while the file holds it relative to
  // the joint. The right factor acts first: mesh to world, then world to joint. With an unrotated
  // joint at x = 3 and mesh at x = 5, the file has to say x = 2. Swapping the factors goes
  // unnoticed until there is rotation or scale.
  EXPECT_MATRIX_NEAR(jointBind.Inverse() * meshBind, transform, 1e-12);
}

TEST_F(FileForm, KeysCarryTheirAttributesAndSlopes) {
  // Hips translation Y: cubic user keys with right slope 2 and next-left slope -2.
  const fbxfile::Node* curve = nullptr;
  // The curve is recognised by its content, three keys with 12 in the middle. The key count is
  // tested first, so that the second value is there to be read. If several curves matched, the
  // last would be taken.
  for (const fbxfile::Node* o = mDoc.Find("Objects")->FirstChild(); o; o = o->NextSibling())
    if (o->Name() == "AnimationCurve" && o->FindChild("KeyTime")->Prop(0).Count() == 3 &&
        o->FindChild("KeyValueFloat")->Prop(0).Floats()[1] == 12.0f)
      curve = o;
  ASSERT_NE(nullptr, curve);
  const fbxfile::Property& flags = curve->FindChild("KeyAttrFlags")->Prop(0);
  const fbxfile::Property& data = curve->FindChild("KeyAttrDataFloat")->Prop(0);
  const fbxfile::Property& refs = curve->FindChild("KeyAttrRefCount")->Prop(0);
  // Keys with the same attributes share one entry: a flag, four floats and the number of keys that
  // use it. Two entries for three keys would mean 2 flags, 8 floats and counts such as 2 and 1.
  ASSERT_EQ(flags.Count() * 4, data.Count());
  ASSERT_EQ(flags.Count(), refs.Count());
  EXPECT_EQ(FbxAnimCurveDef::eInterpolationCubic | FbxAnimCurveDef::eTangentUser, flags.Int32s()[0]);
  EXPECT_FLOAT_EQ(2.0f, data.Floats()[0]);
  EXPECT_FLOAT_EQ(-2.0f, data.Floats()[1]);
  // The third float is really two 16-bit weights packed together, so its bytes are copied and not
  // converted. Each half is 0x0D05, which is 3333.
  uint32_t weights = 0;
  std::memcpy(&weights, &data.Floats()[2], 4);
  EXPECT_EQ(0x0D050D05u, weights);  // one third each side
  int total = 0;
  // The counts of all entries have to add up to the number of keys, or some keys would have no
  // attributes or too many.
  for (uint32_t i = 0; i < refs.Count(); ++i) total += refs.Int32s()[i];
  EXPECT_EQ(3, total);
}

TEST_F(FileForm, LayerElementsTimeAndLayersUseTheSpellingsReadersExpect) {
  const fbxfile::Node* mesh = FindObject(mDoc, "Geometry", "Mesh");
  ASSERT_NE(nullptr, mesh);
  int byVertice = 0, layers = 0;
  for (const fbxfile::Node* c = mesh->FirstChild(); c; c = c->NextSibling()) {
    // Children such as the vertex array have no mapping type, so the lookup may return null. The
    // text is compared exactly, with the spelling that lacks the x.
    if (const fbxfile::Node* m = c->FindChild("MappingInformationType"))
      if (m->Prop(0).String() == "ByVertice") ++byVertice;
    if (c->Name() == "Layer") ++layers;
  }
  EXPECT_EQ(2, byVertice);  // the smooth normals and the second UV set
  EXPECT_EQ(2, layers);
  const fbxfile::GlobalSettings settings = fbxfile::ReadGlobalSettings(mDoc);
  EXPECT_EQ(14, settings.timeMode);
  EXPECT_DOUBLE_EQ(24.0, settings.customFrameRate);
  const fbxfile::Node* detail = FindObject(mDoc, "AnimationLayer", "", "Détail");
  ASSERT_NE(nullptr, detail);
  DocumentIndex index(mDoc);
  // The fallback of -1 makes a missing BlendMode fail here, where a fallback of 0 would look like
  // the expected value.
  EXPECT_EQ(0, index.Properties(*detail).GetInt("BlendMode", -1));
  EXPECT_DOUBLE_EQ(50.0, index.Properties(*detail).GetDouble("Weight"));
  // The enumeration is written without the animatable flag, which some readers refuse.
  EXPECT_EQ("", index.Properties(*detail).Find("BlendMode").FlagsText());
}

// The document is built by hand so that the template differs from the class defaults. Plain writes
// no properties and has to take all from the template. Own writes a scaling of 1, which has to win
// over the template's 2 although it equals the usual default.
TEST(FileReading, TemplatesFillPropertiesObjectsLeaveOut) {
  fbxfile::Document doc;
  fbxfile::InitNewDocument(doc, fbxfile::NewDocumentInfo());
  fbxfile::Node* p70 = fbxfile::AddPropertyTemplate(doc, "Model", "FbxNode");
  const double twice[] = {2, 2, 2};
  fbxfile::AddPVector(p70, "Lcl Scaling", "Lcl Scaling", "", "A", twice);
  fbxfile::AddPEnum(p70, "InheritType", 1);
  fbxfile::Node* plain = fbxfile::AddObject(doc, "Model", 10, "Plain", "Model", "Null");
  fbxfile::Node* own = fbxfile::AddObject(doc, "Model", 11, "Own", "Model", "Null");
  const double once[] = {1, 1, 1};
  fbxfile::AddPVector(fbxfile::Properties70(own), "Lcl Scaling", "Lcl Scaling", "", "A", once);
  fbxfile::AddPString(fbxfile::Properties70(own), "Note", "hello", "");
  (void)plain;
  // Id 0 stands for the scene's root. Without these connections the nodes would not be found below
  // it.
  fbxfile::AddConnectionOO(doc, 10, 0);
  fbxfile::AddConnectionOO(doc, 11, 0);
  // The Definitions section of an FBX file lists the object types with their counts, so it is
  // updated once the last object has been added.
  fbxfile::UpdateDefinitions(doc);
  const std::string path = fbxtest::ScratchFolder("fbxsdk-templates") + "t.fbx";
  ASSERT_TRUE(fbxfile::WriteFbxFile(doc, path));
  FbxManager* manager = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(manager, "s");
  FbxImporter* importer = FbxImporter::Create(manager, "");
  ASSERT_TRUE(importer->Initialize(path.c_str()) && importer->Import(scene));
  FbxNode* a = scene->GetRootNode()->FindChild("Plain");
  FbxNode* b = scene->GetRootNode()->FindChild("Own");
  EXPECT_EQ(FbxDouble3(2, 2, 2), a->LclScaling.Get());
  EXPECT_EQ(FbxDouble3(1, 1, 1), b->LclScaling.Get());
  // Own has a property list but no InheritType in it, so the template's 1 has to come through:
  // templates fill in property by property, not object by object.
  EXPECT_EQ(FbxTransform::eInheritRSrs, b->GetTransformationInheritType());
  // Properties of the file that the class does not declare are kept as they were written.
  FbxProperty note = b->FindProperty("Note");
  ASSERT_TRUE(note.IsValid());
  EXPECT_EQ("hello", note.Get<FbxString>().Str());
  // The extra property belongs to the one object that wrote it and does not spread to others of
  // its type.
  EXPECT_FALSE(a->FindProperty("Note").IsValid());
  manager->Destroy();
}

}  // namespace
