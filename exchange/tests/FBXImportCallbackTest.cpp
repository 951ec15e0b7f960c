// The import callback driven as the FBX library drives it, over a stand-in for the library's mesh,
// skin and blendshape queries: characters and names of joints, dummies and cameras, local matrices
// and scale-inheritance flags, mesh layers, materials and textures, blendshapes, skin weights and
// bind poses.
#include "exchange/FBXImportCallback.h"

#include "app/services/LogProgressManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "cameras/CameraTarget.h"
#include "exchange/tests/FakeFbxLibrary.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "render/Texture.h"
#include "rig/HideJointForLooker.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/MaterialComponents.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/MatrixCompare.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

const Vector4 kZero(0, 0, 0, 1), kOne(1, 1, 1, 1);

Vector4 V(float x, float y, float z) {
  return Vector4(x, y, z, 1.f);
}

class FBXImportCallbackTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    _default = scenedocument::CreateDocumentScene(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    ASSERT_NE(_scene, nullptr);
    CloseSetUpStep();
    _callback =
        std::make_unique<CFBXImportCallback>(_scene, QStringLiteral("/a/b/Hero.fbx"), fakefbx::Queries());
  }
  void TearDown() override {
    _callback.reset();
    ActionTest::TearDown();
  }

  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> found;
    _scene->GetChildrenOfKindRec(found);
    return found;
  }
  static QString NameOf(const CDataObject* object) {
    return object ? object->GetName().GetName() : QString();
  }
  void* Handle() { return &_handles[_next++]; }
  CJoint* Bone(void* parent, const QString& name, Vector4 t = kZero, Vector4 r = kZero, int noScale = 1,
               void* node = nullptr) {
    return static_cast<CJoint*>(
        _callback->AddBone(parent, node ? node : Handle(), name, t, r, kOne, noScale));
  }
  CMesh* AddMesh(fakefbx::Mesh& mesh, void* parent = nullptr, const QString& name = QStringLiteral("Body")) {
    return static_cast<CMesh*>(_callback->AddMesh(parent, name, &mesh, kZero, kZero, kOne, 0));
  }
  static std::vector<QString> Warnings() {
    CLogProgressManager::Get()->Flush();
    std::vector<QString> out;
    const auto& messages = CLogProgressManager::Get()->GetMessages();
    const auto& modes = CLogProgressManager::Get()->GetModes();
    for (size_t i = 0; i < messages.size(); ++i)
      if (modes[i] == CLogProgressManager::LogWarning) out.push_back(messages[i]);
    return out;
  }

  CCharacter* _default = nullptr;
  CScene* _scene = nullptr;
  std::unique_ptr<CFBXImportCallback> _callback;
  int _handles[64] = {};
  int _next = 0;
};

// ---- nodes ----

TEST_F(FBXImportCallbackTest, JointsLandInACharacterNamedAfterTheFileAndKeepTheirNames) {
  CJoint* hips = Bone(nullptr, QStringLiteral("Hips"));
  auto* hero = dynamic_cast<CCharacter*>(hips->GetParent());
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(NameOf(hero), QStringLiteral("Hero"));
  EXPECT_EQ(hero->GetParent(), _scene);
  EXPECT_EQ(_callback->GetFirstCharacter(), hero);
  // Children stay under their parent joint; the file's duplicate names are kept.
  CJoint* spine = Bone(hips, QStringLiteral("Spine"));
  CJoint* twin = Bone(hips, QStringLiteral("Spine"));
  EXPECT_EQ(spine->GetParent(), hips);
  EXPECT_EQ(NameOf(twin), QStringLiteral("Spine"));
  EXPECT_EQ(NameOf(hips), QStringLiteral("Hips"));
  // A second root joint makes a second character, named uniquely; the first stays the first.
  CJoint* other = Bone(nullptr, QStringLiteral("Root"));
  ASSERT_NE(other->GetParent(), hero);
  EXPECT_EQ(NameOf(other->GetParent()), QStringLiteral("Hero_02"));
  EXPECT_EQ(_callback->GetFirstCharacter(), hero);
}

TEST_F(FBXImportCallbackTest, DummiesAboveAJointMoveIntoItsCharacter) {
  auto* group = static_cast<CObject3D*>(
      _callback->AddDummy(nullptr, QStringLiteral("Group"), V(1, 2, 3), kZero, kOne, 0, false, false));
  auto* inner = static_cast<CObject3D*>(
      _callback->AddDummy(group, QStringLiteral("Marker"), kZero, kZero, kOne, 0, false, true));
  EXPECT_EQ(group->GetParent(), _scene);
  EXPECT_TRUE(inner->IsKindOf(CDummy3DUnknownType::ClassReg()));
  EXPECT_EQ(group->GetLTM()[3], Vec4f(1, 2, 3, 1));
  EXPECT_EQ(_callback->GetFirstCharacter(), nullptr);
  CJoint* joint = Bone(inner, QStringLiteral("Hip"));
  EXPECT_EQ(joint->GetParent(), inner);
  auto* hero = dynamic_cast<CCharacter*>(group->GetParent());
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(NameOf(hero), QStringLiteral("Hero"));

  // A dummy with a skeleton below is a character itself: its joints need no other.
  auto* rig = static_cast<CObject3D*>(
      _callback->AddDummy(nullptr, QStringLiteral("Rig"), kZero, kZero, kOne, 0, true, false));
  ASSERT_TRUE(rig->IsKindOf(CCharacter::ClassReg()));
  EXPECT_EQ(Bone(rig, QStringLiteral("Pelvis"))->GetParent(), rig);
  EXPECT_EQ(All<CCharacter>().size(), 3u);  // the default one, Hero and Rig
}

TEST_F(FBXImportCallbackTest, ScaleInheritanceSetsTheCompensationBits) {
  struct Case {
    const char* what;
    bool joint;
    int noScale;
    uint32_t bits;  // of 0x2 | 0x4
  } const cases[] = {
      {"joint inheriting scale", true, 0, 0u},
      {"joint not inheriting scale", true, 1, 0x2u},
      {"dummy not inheriting scale", false, 1, 0x2u},
      {"dummy inheriting scale", false, 0, 0u},
  };
  auto* rig = static_cast<CObject3D*>(
      _callback->AddDummy(nullptr, QStringLiteral("Rig"), kZero, kZero, kOne, 0, true, false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CObject3D* object = c.joint
                            ? static_cast<CObject3D*>(Bone(rig, QStringLiteral("J"), kZero, kZero, c.noScale))
                            : static_cast<CObject3D*>(_callback->AddDummy(
                                  rig, QStringLiteral("D"), kZero, kZero, kOne, c.noScale, false, false));
    EXPECT_EQ(object->GetFlags() & 0x6u, c.bits);
  }
  // Euler (90, 0, 0): the joint's Y axis becomes +Z.
  CJoint* turned = Bone(rig, QStringLiteral("Turned"), V(0, 5, 0), V(90, 0, 0));
  EXPECT_TRUE(pomtest::MatricesNear(
      turned->GetLTM(), Mat4f(Vec4f(1, 0, 0, 0), Vec4f(0, 0, 1, 0), Vec4f(0, -1, 0, 0), Vec4f(0, 5, 0, 1)),
      1e-6f));
}

TEST_F(FBXImportCallbackTest, CamerasGetTheFilesTargetOrADefaultUnlockedOne) {
  void* camera = nullptr;
  void* target = nullptr;
  void* cameraNode = Handle();
  void* targetNode = Handle();
  _callback->AddCameraAndTargetAndHideJoint(nullptr, cameraNode, camera, QStringLiteral("Shot"), V(0, 0, 100),
                                            V(10, 20, 30), kOne, 2.5f, 5000.f, 0, targetNode, target,
                                            QStringLiteral("Aim"), kZero, kZero, kOne, 0);
  auto* shot = static_cast<CCameraAnimated*>(camera);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(NameOf(shot), QStringLiteral("Shot"));
  EXPECT_EQ(NameOf(shot->GetParent()), QStringLiteral("Hero"));
  // Looking at the origin from (0, 0, 100): the identity axes, whatever the file's rotation.
  EXPECT_TRUE(pomtest::MatricesNear(shot->GetLTM(), glm::translate(Mat4f(1.f), Vec3f(0, 0, 100)), 1e-5f));
  auto* aim = static_cast<CCameraTarget*>(target);
  ASSERT_NE(aim, nullptr);
  EXPECT_EQ(NameOf(aim), QStringLiteral("Aim"));
  EXPECT_EQ(aim->GetParent(), shot->GetParent());
  EXPECT_FALSE(aim->IsDefaultTarget());
  auto* hidden = dynamic_cast<CHideJointForLooker*>(aim->GetChainEndObject());
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(NameOf(hidden), QStringLiteral("Hidden Joint"));
  EXPECT_EQ(hidden->GetParent(), shot);
  // The target at the origin, re-expressed below the camera.
  EXPECT_LT(glm::distance(Vec3f(hidden->GetLTM()[3]), Vec3f(0, 0, -100)), 1e-4f);

  void* lone = nullptr;
  void* none = nullptr;
  _callback->AddCameraAndTargetAndHideJoint(shot->GetParent(), Handle(), lone, QStringLiteral("Lone"), kZero,
                                            kZero, kOne, 1.f, 100.f, 0, nullptr, none, QString(), kZero,
                                            kZero, kOne, 0);
  auto* loneCamera = static_cast<CCameraAnimated*>(lone);
  ASSERT_NE(loneCamera, nullptr);
  EXPECT_EQ(none, nullptr);
  auto* defaultTarget = dynamic_cast<CCameraTarget*>(loneCamera->GetCameraTarget());
  ASSERT_NE(defaultTarget, nullptr);
  EXPECT_TRUE(defaultTarget->IsDefaultTarget());
  // Without a target, the file's camera (looking along its X axis) is turned by -90 about its Y.
  EXPECT_LT(glm::distance(Vec3f(loneCamera->GetLTM() * Vec4f(0, 0, -1, 0)), Vec3f(1, 0, 0)), 1e-5f);
}

// ---- meshes ----

TEST_F(FBXImportCallbackTest, ACubesLayersFillEveryCornerSlot) {
  fakefbx::Mesh cube = fakefbx::Cube();
  cube.normalCode = 2;
  cube.normalLayers = 1;
  for (unsigned i = 0; i < 8; ++i) {
    cube.normals.emplace_back(float(i), 1.f, 0.f, 9.f);
    cube.normalIndices.push_back(i);
  }
  cube.uvCode = 1;
  cube.uvNames = {"first", "second"};
  for (unsigned i = 0; i < 48; ++i) {
    cube.uvs.emplace_back(float(i), 0.5f);
    cube.uvIndices.push_back(i);
  }
  cube.polygonMaterials = {-1, 0, 5, 0, 0, 0};
  CMesh* mesh = AddMesh(cube);
  EXPECT_EQ(mesh->GetParent(), _scene);
  ASSERT_EQ(mesh->GetVertexIArray().size(), 24u);
  for (const Vec4f& point : mesh->GetVertexArray()) EXPECT_EQ(point.w, 1.f);
  // Per control point: all 24 corners, each its own point's normal, w 0, NormalIArray[c] = c.
  EXPECT_EQ(mesh->GetNormalLayersCount(), 1u);
  ASSERT_EQ(mesh->GetNormalArray().size(), 24u);
  for (uint32_t c = 0; c < 24; ++c) {
    EXPECT_EQ(mesh->GetNormalArray()[c], Vec4f(float(mesh->GetVertexIArray()[c]), 1, 0, 0));
    EXPECT_EQ(mesh->GetNormalIArray()[c], c);
  }
  // Two UV sets per corner: 48 entries, the second set from 24, with the file's names.
  EXPECT_EQ(mesh->GetUVLayersCount(), 2u);
  ASSERT_EQ(mesh->GetUVArray().size(), 48u);
  EXPECT_EQ(mesh->GetUVArray()[30], Vec2f(30.f, 0.5f));
  EXPECT_EQ(mesh->GetUVLayersNameArray(), (std::vector<QString>{"first", "second"}));
  // No material on the mesh: -1 and 5 both become 0.
  for (const CPolygon& polygon : mesh->GetPolygonArray()) EXPECT_EQ(polygon.MatIndex, 0u);
  EXPECT_EQ(mesh->GetTangentLayersCount(), 0u);
  EXPECT_EQ(mesh->GetBinormalLayersCount(), 0u);
  EXPECT_TRUE(mesh->GetTangentArray().empty());
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(FBXImportCallbackTest, LayerEntriesThatDoNotFitAreSkippedWithAWarning) {
  fakefbx::Mesh cube = fakefbx::Cube();
  cube.normalCode = 2;
  cube.normalLayers = 1;
  cube.normals = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};
  cube.normalIndices = {0, 8, 4000000000u};
  cube.uvCode = 1;
  cube.uvNames = {"only"};
  cube.uvs.assign(40, Vector2(1, 1));
  for (unsigned i = 0; i < 40; ++i) cube.uvIndices.push_back(i);
  cube.polygons[5][2] = 99;  // a corner naming no control point
  CMesh* mesh = AddMesh(cube);
  EXPECT_EQ(mesh->GetNormalArray().size(), 24u);
  EXPECT_EQ(mesh->GetUVArray().size(), 24u);
  for (uint32_t i : mesh->GetUVIArray()) EXPECT_LT(i, 24u);
  for (uint32_t v : mesh->GetVertexIArray()) EXPECT_LT(v, 8u);
  EXPECT_EQ(Warnings().size(), 2u);
}

// A mesh large enough to be built by several threads comes out as a small one does: each
// polygon's corner numbers run on from the polygon before, each corner names its file control
// point (those naming none, some at the first polygons of the later threads' shares, become the
// first point, counted in one warning), and per-corner normals follow the corners.
TEST_F(FBXImportCallbackTest, ALargeMeshIsBuiltCornerByCornerAcrossThreads) {
  fakefbx::Mesh grid;
  const int points = 1000;
  for (int i = 0; i < points; ++i) grid.points.emplace_back(float(i), 0.f, 0.f, 1.f);
  const size_t polygonCount = 70001;
  for (size_t p = 0; p < polygonCount; ++p) {
    std::vector<int> polygon(3 + p % 3);
    for (size_t c = 0; c < polygon.size(); ++c) polygon[c] = int((p * 7 + c) % points);
    grid.polygons.push_back(polygon);
  }
  // Bad corners at the first and last polygons and on both sides of the threads' shares.
  for (size_t p : {size_t(0), polygonCount / 4, polygonCount / 2, polygonCount / 2 + 1,
                   polygonCount / 4 * 3 - 1, polygonCount / 4 * 3, polygonCount - 1})
    grid.polygons[p][0] = p % 2 ? points : -1;
  grid.normalCode = 1;
  grid.normalLayers = 1;
  for (const std::vector<int>& polygon : grid.polygons)
    for (size_t c = 0; c < polygon.size(); ++c) {
      grid.normalIndices.push_back(static_cast<unsigned>(grid.normals.size()));
      grid.normals.emplace_back(float(grid.normals.size()), 0.f, 1.f, 0.f);
    }
  CMesh* mesh = AddMesh(grid);
  ASSERT_EQ(mesh->GetPolygonArray().size(), polygonCount);
  const std::vector<uint32_t>& corners = mesh->GetVertexIArray();
  ASSERT_EQ(corners.size(), grid.normals.size());
  const std::vector<uint32_t>& normalOf = mesh->GetNormalIArray();
  ASSERT_EQ(normalOf.size(), corners.size());
  uint32_t c = 0;
  size_t mismatches = 0;
  for (size_t p = 0; p < polygonCount; ++p) {
    const CPolygon& polygon = mesh->GetPolygonArray()[p];
    mismatches += polygon.IndexArray.size() != grid.polygons[p].size() || polygon.MatIndex != 0;
    for (size_t j = 0; j < polygon.IndexArray.size() && j < grid.polygons[p].size(); ++j, ++c) {
      const int file = grid.polygons[p][j];
      mismatches += polygon.IndexArray[j] != c;
      mismatches += corners[c] != (file < 0 || file >= points ? 0u : uint32_t(file));
      mismatches += normalOf[c] >= mesh->GetNormalArray().size() ||
                    mesh->GetNormalArray()[normalOf[c]] != Vec4f(float(c), 0.f, 1.f, 0.f);
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(c, corners.size());
  const std::vector<QString> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral(" 7 polygon corners"))) << warnings[0].toStdString();
}

// ---- materials and textures ----

TEST_F(FBXImportCallbackTest, MaterialsShareTexturesAndTakeOnlyImageFiles) {
  QTemporaryDir folder;
  const QString png = folder.filePath(QStringLiteral("skin.png"));
  QImage image(4, 4, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png));
  const QString fifo = folder.filePath(QStringLiteral("pipe.png"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QByteArray pngPath = png.toUtf8(), fifoPath = fifo.toUtf8();

  MaterialPhongInfo info{};
  info.name = "Matériau";
  info.diffuse.color = Vector4(0.8f, 0.2f, 0.1f, 0.5f);
  info.diffuse.texture = pngPath.constData();
  info.bump.texture = "/etc/passwd";
  info.ambient.texture = fifoPath.constData();
  info.emissive.texture = "/nowhere/missing.png";
  info.shininess.value = 20.f;
  int first = 0, second = 0;
  _callback->AddMaterial(&first, info, false);
  info.name = "Matériau";
  _callback->AddMaterial(&second, info, true);
  EXPECT_TRUE(_callback->HasUnknownMaterial());

  const std::vector<CMaterial*> materials = All<CMaterial>();
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(NameOf(materials[0]->GetParent()), QStringLiteral("__Materials"));
  for (CMaterial* material : materials) {
    EXPECT_EQ(NameOf(material), QStringLiteral("Matériau"));
    const CColorComponent& diffuse = material->GetColor(1);
    EXPECT_FLOAT_EQ(diffuse.Value.r, 0.8f);
    EXPECT_FLOAT_EQ(diffuse.Value.a, 1.f);
    EXPECT_EQ(material->GetScalar(9).Value, 20.f);  // Shininess
  }
  // One texture for both materials; the password file, the pipe and the missing file give none.
  const std::vector<CTexture*> textures = All<CTexture>();
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(NameOf(textures[0]), QStringLiteral("skin.png"));
  EXPECT_EQ(materials[0]->GetColor(1).Texture.Get(), textures[0]);
  EXPECT_EQ(materials[1]->GetColor(1).Texture.Get(), textures[0]);
  for (size_t i : {0u, 2u, 6u}) EXPECT_EQ(materials[0]->GetColor(i).Texture.Get(), nullptr) << i;
  // Each refused file is reported once, the missing one not at all.
  EXPECT_EQ(Warnings().size(), 2u);
}

// ---- blendshapes ----

TEST_F(FBXImportCallbackTest, BlendshapesBecomeControllersWithShapesAtTheirFullWeights) {
  fakefbx::Mesh cube = fakefbx::Cube();
  fakefbx::Shape shapes[4];
  for (int s = 0; s < 4; ++s) {
    shapes[s].name = QStringLiteral("Shape%1").arg(s);
    shapes[s].points = cube.points;
  }
  shapes[0].points[2].y += 3.f;
  shapes[0].points[2].z += 4.f;
  shapes[3].points.pop_back();  // a point short of the mesh
  fakefbx::Channel smile{QStringLiteral("Smile"), {&shapes[0], &shapes[1], &shapes[2]}, {30.f, 60.f, 100.f}};
  fakefbx::Channel blink{QStringLiteral("Blink"), {&shapes[0], &shapes[3]}, {100.f, 100.f}};
  cube.channels = {&smile, &blink};
  CMesh* mesh = AddMesh(cube, nullptr, QStringLiteral("Face"));

  // Outside any character, the mesh moves into a new one named after it.
  auto* face = dynamic_cast<CCharacter*>(mesh->GetParent());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(NameOf(face), QStringLiteral("Face"));
  EXPECT_EQ(_callback->GetFirstCharacter(), face);

  const std::vector<CBlendshapeController*> controllers = All<CBlendshapeController>();
  ASSERT_EQ(controllers.size(), 2u);
  EXPECT_EQ(NameOf(controllers[0]), QStringLiteral("Smile"));
  EXPECT_EQ(controllers[0]->GetMesh().Get(), mesh);
  EXPECT_EQ(_callback->GetBlendshapeController(&smile), controllers[0]);
  EXPECT_EQ(_callback->GetBlendshapeController(&blink), controllers[1]);
  EXPECT_EQ(_callback->GetBlendshapeController(&cube), nullptr);

  std::vector<CBlendshapeChannel*> channels;
  controllers[0]->GetChildrenOfKindRec(channels);
  ASSERT_EQ(channels.size(), 1u);
  const CReferenceArray<CBlendshapeInfoBlendshape>& entries = channels[0]->GetBlendshapeInfoArray();
  ASSERT_EQ(entries.GetCount(), 3u);
  const float positions[3] = {0.3f, 0.6f, 1.0f};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(entries[i]->GetPosition(), positions[i]);
    EXPECT_EQ(NameOf(entries[i]->GetBlendshape().Get()), QStringLiteral("Shape%1").arg(i));
  }
  // The shared shape is stored once; the short one is skipped with a warning.
  const CReferenceArray<CBlendshape>& targets = mesh->GetBlendshapeTargetArray();
  ASSERT_EQ(targets.GetCount(), 3u);
  CBlendshape* moved = targets[0];
  EXPECT_EQ(All<CBlendshape>().size(), 3u);
  std::vector<CBlendshapeChannel*> blinkChannels;
  controllers[1]->GetChildrenOfKindRec(blinkChannels);
  ASSERT_EQ(blinkChannels.size(), 1u);
  ASSERT_EQ(blinkChannels[0]->GetBlendshapeInfoArray().GetCount(), 1u);
  EXPECT_EQ(blinkChannels[0]->GetBlendshapeInfoArray()[0]->GetBlendshape().Get(), moved);
  EXPECT_EQ(Warnings().size(), 1u);
  // Offsets from the mesh: (0, 3, 4) on the moved point, nothing elsewhere.
  ASSERT_EQ(moved->GetVertexArray().size(), 8u);
  for (uint32_t v = 0; v < 8; ++v)
    EXPECT_EQ(moved->GetVertexArray()[v], v == 2 ? Vec4f(0, 3, 4, 0) : Vec4f(0.f)) << v;
  EXPECT_FLOAT_EQ(glm::length(moved->GetVertexArray()[2]), 5.f);
  // Without stored normals the shapes have no normal offsets.
  EXPECT_TRUE(moved->GetNormalArray().empty());
}

// ---- skins and bind poses ----

class FBXImportSkinTest : public FBXImportCallbackTest {
 protected:
  // A character "Hero" with Hips (at y 10) and Spine (y 15) and two quads skinned to them.
  void Build(const Mat4f& secondSpineBind) {
    _hips = Bone(nullptr, QStringLiteral("Hips"), V(0, 10, 0), kZero, 1, &_hipsNode);
    _spine = Bone(_hips, QStringLiteral("Spine"), V(0, 5, 0), kZero, 1, &_spineNode);
    const Mat4f hipsBind = glm::translate(Mat4f(1.f), Vec3f(0, 10, 0));
    const Mat4f spineBind = glm::translate(Mat4f(1.f), Vec3f(0, 15, 0));
    for (int m = 0; m < 2; ++m) {
      _meshes[m] = fakefbx::Cube();
      fakefbx::Cluster hips{&_hipsNode, {0, 1, 2, 3}, {1, 1, 0.5, 0.5}, hipsBind, Mat4f(1.f)};
      fakefbx::Cluster spine{&_spineNode,
                             {2, 3, 4, 5, 6, 7},
                             {0.5, 0.5, 1, 1, 1, 1},
                             m == 0 ? spineBind : secondSpineBind,
                             Mat4f(1.f)};
      _meshes[m].clusters = {hips, spine};
    }
  }
  void Skin() {
    _body = AddMesh(_meshes[0], nullptr, QStringLiteral("Body"));
    _cloth = AddMesh(_meshes[1], nullptr, QStringLiteral("Cloth"));
    _callback->UpdateSkinningInfo();
  }
  std::vector<CCharacterPose*> BindPoses() const {
    std::vector<CCharacterPose*> poses;
    CCharacter* hero = _hips->FindCharacter_Tmp();
    if (CDummy* folder = hero->GetBindPosesDummy())
      for (CDataObject* child : folder->GetChildren())
        if (child->IsKindOf(CCharacterPose::ClassReg())) poses.push_back(static_cast<CCharacterPose*>(child));
    return poses;
  }

  int _hipsNode = 0, _spineNode = 0;
  CJoint* _hips = nullptr;
  CJoint* _spine = nullptr;
  fakefbx::Mesh _meshes[2];
  CMesh* _body = nullptr;
  CMesh* _cloth = nullptr;
};

// Meshes whose joints' bind matrices agree within 0.001 share one "Bind Pose"; a second pose made
// for a disagreeing mesh is then folded into the character's most used one, with a warning naming
// the character. The reference pose, equal to the kept bind pose, gives way to it.
TEST_F(FBXImportSkinTest, MeshesBoundAlikeShareOneBindPoseThatBecomesTheReferencePose) {
  struct Case {
    const char* what;
    Vec4f change;
    bool secondPose;
  } const cases[] = {
      {"same bind", {0, 0, 0, 0}, false},
      {"0.0009 apart", {0, 0.0009f, 0, 0}, false},
      {"0.002 apart", {0, 0.002f, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Mat4f second = glm::translate(Mat4f(1.f), Vec3f(0, 15, 0));
    second[3] += c.change;
    Build(second);
    Skin();
    CCharacter* hero = _hips->FindCharacter_Tmp();
    // Both meshes moved into the joints' character, skinned, bound to its one bind pose.
    EXPECT_EQ(_body->GetParent(), hero);
    EXPECT_EQ(_cloth->GetParent(), hero);
    EXPECT_TRUE(_body->IsSkinned());
    const std::vector<CCharacterPose*> poses = BindPoses();
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_EQ(NameOf(poses[0]), QStringLiteral("Bind Pose"));
    EXPECT_EQ(_body->GetBindPose(), poses[0]);
    EXPECT_EQ(_cloth->GetBindPose(), poses[0]);
    EXPECT_EQ(Warnings().size(), c.secondPose ? 1u : 0u);
    EXPECT_EQ(hero->GetRefPose(), poses[0]);
    EXPECT_EQ(hero->FindRefPose(), nullptr);
    // The pose's local matrix of Spine: its bind global matrix relative to Hips'.
    const Mat4f* spineLocal = poses[0]->GetMatrix(_spine->GetControllerIndex());
    ASSERT_NE(spineLocal, nullptr);
    EXPECT_TRUE(pomtest::MatricesNear(*spineLocal, glm::translate(Mat4f(1.f), Vec3f(0, 5, 0)), 1e-5f));
  }
}

TEST_F(FBXImportSkinTest, WeightsFollowTheClustersAndBadIndicesAreSkippedOncePerCluster) {
  Build(glm::translate(Mat4f(1.f), Vec3f(0, 15, 0)));
  _meshes[0].clusters[0].indices = {0, 1, 2, 3, -1, 8, 1 << 30};
  _meshes[0].clusters[0].weights = {1, 1, 0.5, 0.5, 1, 1, 1};
  Skin();
  CCharacter* hero = _hips->FindCharacter_Tmp();
  uint32_t hipsIndex = 0, spineIndex = 0;
  ASSERT_TRUE(hero->GetJointIndex(_hips, hipsIndex));
  ASSERT_TRUE(hero->GetJointIndex(_spine, spineIndex));
  const std::vector<CVertexWeightArray>& weights = _body->GetSkinWeightArray();
  ASSERT_EQ(weights.size(), 8u);
  EXPECT_FLOAT_EQ(weights[0].GetWeight(hipsIndex), 1.f);
  EXPECT_FLOAT_EQ(weights[2].GetWeight(hipsIndex), 0.5f);
  EXPECT_FLOAT_EQ(weights[2].GetWeight(spineIndex), 0.5f);
  EXPECT_FLOAT_EQ(weights[7].GetWeight(spineIndex), 1.f);
  EXPECT_EQ(_body->GetRigidSkinWeightArray().size(), 8u);
  EXPECT_EQ(Warnings().size(), 1u);
}

}  // namespace
