// What the exporter writes, the library's own importer reads back: the same nodes, local
// transforms, mesh, skin, blendshapes and material.
#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <string>

#include "MockScene.h"
#include "ReadBack.h"
#include "TestCharacter.h"

using namespace exporttest;

namespace {

// One object the importer announced. The mesh handle stays null except for records made by
// AddMesh.
struct Imported {
  std::string kind;
  std::string name;
  Vector4 t, r, s;
  void* mesh = nullptr;
};

// Records what the importer creates; every handle is the address of its record.
class ImportRecorder : public FBXImporterCallback {
 public:
  void* AddBone(void*, void*, const QString& name, Vector4 t, Vector4 r, Vector4 s, int) override {
    return Add("bone", name, t, r, s);
  }
  // The camera handle goes out through the reference; the target's handle is left as the caller
  // set it, since no check here needs it.
  void AddCameraAndTargetAndHideJoint(void*, void*, void*& camera, const QString& name, Vector4 t, Vector4 r,
                                      Vector4 s, float, float, int, void*, void*&, const QString&, Vector4,
                                      Vector4, Vector4, int) override {
    camera = Add("camera", name, t, r, s);
  }
  void AddDefaultCameraTarget(void*) override {}
  AnimImport* CreateAnim(const QString&) override { return nullptr; }
  int CreateLayeredAnim(const QString&, int& animation) override { return animation = 0; }
  AnimImport* AddLayerToAnim(int, const QString&) override { return nullptr; }
  // A null name is stored as an empty string, so materials and diffuse keep one entry per call and
  // share their indices.
  void AddMaterial(void*, const MaterialPhongInfo& info, bool) override {
    materials.emplace_back(info.name ? info.name : "");
    diffuse.push_back(info.diffuse.color);
  }
  void* AddMesh(void*, const QString& name, void* mesh, Vector4 t, Vector4 r, Vector4 s, int) override {
    Imported* record = Add("mesh", name, t, r, s);
    // Kept so that the test can put its mesh, skin and blendshape queries to the importer once
    // EnumContents is done.
    record->mesh = mesh;
    return record;
  }
  void* AddDummy(void*, const QString& name, Vector4 t, Vector4 r, Vector4 s, int, bool, bool) override {
    return Add("dummy", name, t, r, s);
  }
  void UpdateProgress(float, const QString&) override {}
  void* GetBlendshapeController(void*) override { return nullptr; }

  const Imported* Find(const std::string& name) const {
    for (const Imported& i : created)
      if (i.name == name) return &i;
    return nullptr;
  }

  // A deque, because push_back leaves the addresses of earlier elements valid. In a vector, growth
  // would break the handles already given out.
  std::deque<Imported> created;
  std::vector<std::string> materials;
  std::vector<Vector4> diffuse;

 private:
  // Parent handles are not recorded, so Find goes by name alone and gives the first match in
  // creation order.
  Imported* Add(const char* kind, const QString& name, Vector4 t, Vector4 r, Vector4 s) {
    created.push_back(Imported{kind, name.toStdString(), t, r, s});
    return &created.back();
  }
};

// Compares x, y and z within 1e-4; w is left out.
void ExpectVector(const Vector4& expected, const Vector4& actual) {
  EXPECT_NEAR(expected.x, actual.x, 1e-4);
  EXPECT_NEAR(expected.y, actual.y, 1e-4);
  EXPECT_NEAR(expected.z, actual.z, 1e-4);
}

// Exports the character, lets the importer fill the recorder, then compares the records with the
// mock nodes and queries the mesh handle directly. ASSERT guards the pointers and counts that
// later lines rely on, EXPECT the rest.
TEST(ExportRoundTrip, TheLibraryReadsBackWhatItWrote) {
  MockScene scene;
  TestCharacter character(scene);
  const std::string path = ScratchFolder("roundtrip") + "hero.fbx";
  ASSERT_TRUE(scene.Export(path));

  ImportRecorder recorder;
  FBXImporter* importer = CreateImporter(QString::fromStdString(path), &recorder);
  ASSERT_NE(nullptr, importer);
  // Fires the callbacks; until this call the recorder is empty.
  importer->EnumContents();
  for (const MockNode* node : {character.hips, character.spine, character.head, character.legL}) {
    SCOPED_TRACE(node->name);
    const Imported* joint = recorder.Find(node->name);
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ("bone", joint->kind);
    ExpectVector(node->t, joint->t);
    ExpectVector(node->r, joint->r);
    ExpectVector(node->s, joint->s);
  }
  ASSERT_NE(nullptr, recorder.Find("Locator"));
  EXPECT_EQ("dummy", recorder.Find("Locator")->kind);
  ASSERT_NE(nullptr, recorder.Find("Cam"));
  EXPECT_EQ("camera", recorder.Find("Cam")->kind);

  const Imported* body = recorder.Find("Body");
  ASSERT_NE(nullptr, body);
  ASSERT_EQ("mesh", body->kind);
  EXPECT_EQ(6, FBXMeshImport.GetVertexSize(body->mesh));
  EXPECT_EQ(2, FBXMeshImport.GetPolygonCount(body->mesh));
  ExpectVector(Vector4(5, 120, 0, 1), FBXMeshImport.GetVertex(body->mesh, 4));
  EXPECT_EQ(1, GetSkinDeformerCount(body->mesh));
  EXPECT_EQ(3, GetClusterCount(body->mesh, 0));
  ClusterInfo head{};
  Vector4 rows[4];
  // Reads cluster 2 of skin 0: four influences, the third being vertex 4 at full weight. The bind
  // matrix holds its translation in the fourth row, as Translation() in the mock builds it, so
  // rows[3].y is the joint's height, 120.
  GetClusterInfoAndLinkedJointBindGTM(body->mesh, 0, 2, head, rows);
  ASSERT_EQ(4, head.count);
  EXPECT_EQ(4, head.indices[2]);
  EXPECT_DOUBLE_EQ(1.0, head.weights[2]);
  EXPECT_NEAR(120.0, rows[3].y, 1e-4);

  ASSERT_EQ(1, GetBlendshapeCount(body->mesh));
  QString name;
  void* blendshape = GetBlendshape(body->mesh, 0, name);
  ASSERT_EQ(1, GetBlendShapeChannelCount(blendshape));
  GetBlendShapeChannel(blendshape, 0, name);
  EXPECT_EQ("Smile", name.toStdString());

  // Exactly one material must come back; the two lines below index entry 0.
  ASSERT_EQ(1u, recorder.materials.size());
  EXPECT_EQ("Skin", recorder.materials[0]);
  ExpectVector(Vector4(0.8f, 0.6f, 0.5f, 1), recorder.diffuse[0]);
  // Comes last because the checks above still use mesh handles obtained through this importer.
  DeleteImporter();
}

}  // namespace
