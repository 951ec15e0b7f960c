/*
 * Checks the mesh as a document object: its registered members, what it creates when parented,
 * what survives saving and loading, and which documents are refused. Most tests build a small mesh
 * through the fixture, write members directly with SetMemberValue, close the edit with Finalize,
 * and then compare the mesh with a copy loaded from its saved bytes. The upgrade tests take the
 * same path but change the version header between saving and loading. The refusal tests damage one
 * index array before saving and expect the load to fail with a message naming the mesh. Values are
 * set before Finalize and read or saved after it, so that order has to be kept in new tests.
 */
#include "mesh/Mesh.h"

#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/BufferStream.h"
#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/ObjectIcon.h"
#include "render/Texture.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "tests/support/FileVersion.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <iterator>

namespace {

using meshtest::MeshFixture;

// One expected member; its place in the table is compared as well as its name and flags, so a new
// member needs a row at the position where it is registered.
struct MemberRow {
  const char* name;
  uint32_t flags;
};

// The stored layout of a mesh, in order: documents depend on it.
const MemberRow kMembers[] = {
    {"VertexArray", 0},
    {"PolygonArray", 0},
    {"VertexIArray", 0},
    {"NormalArray", 0},
    {"NormalIArray", 0},
    {"NormalLayersCount", 0},
    {"TangentArray", 0},
    {"TangentIArray", 0},
    {"TangentLayersCount", 0},
    {"BinormalArray", 0},
    {"BinormalIArray", 0},
    {"BinormalLayersCount", 0},
    {"SmoothingArray", 0},
    {"SmoothingLayersCount", 0},
    {"ColorArray", 0},
    {"ColorIArray", 0},
    {"ColorLayersCount", 0},
    {"UVArray", 0},
    {"UVIArray", 0},
    {"UVLayersCount", 0},
    {"UVLayersNameArray", 0},
    {"MaterialArray", 0},
    {"Skinned", 0},
    {"SkinnedWithPomelia", 0},
    {"SmoothSkinningProcessed", 0},
    {"SkinnedMeshIsLocked", 0},
    {"SkinWeightArray", 0},
    {"RigidSkinWeightArray", 0},
    {"BlendshapeInteractiveFacesArrayLeftClick", 93},
    {"BlendshapeInteractiveFacesArrayMiddleClick", 93},
    {"BlendshapeInteractiveFacesArrayRightClick", 93},
    {"EdgeArray", 29},
    {"BindPose", 0},
    {"_compiledSkinning", 93},
    {"_compiledBlendshapes", 93},
    {"_compiledBlendshapesInteractiveFaces", 93},
    {"_optimizedRenderInfo", 93},
    {"_optimizedRenderSelectionInfo", 93},
    {"SavedSelectedVerticesToHide", 0},
    {"BlendshapeTargetArray", 0},
    {"BlendshapeCameraPositionFromAnchor", 0},
    {"BlendshapeCameraDistanceFromAnchor", 0},
    {"BlendshapeCameraAnchor", 93},
    {"BlendshapeFaces", 0},
};

class MeshObjectTest : public MeshFixture {};

TEST_F(MeshObjectTest, RegistersItsMembersInDocumentOrderWithTheirFlags) {
  const std::vector<CMemberAtomBase*>& members = CMesh::DataObjectContentReg()->GetOwnMembers();
  // Stops the test when the counts differ, since the loop below indexes kMembers with positions
  // taken from the registered list.
  ASSERT_EQ(members.size(), std::size(kMembers));
  for (size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(kMembers[i].name);
    EXPECT_EQ(members[i]->GetNameAtom().GetName(), QString::fromLatin1(kMembers[i].name));
    EXPECT_EQ(members[i]->GetFlags(), kMembers[i].flags);
  }
}

TEST_F(MeshObjectTest, ANewMeshHasOneLayerOfEachKindAndNoPointOfView) {
  CMesh* mesh = Make<CMesh>("Body", _scene);
  for (uint32_t count :
       {mesh->GetNormalLayersCount(), mesh->GetTangentLayersCount(), mesh->GetBinormalLayersCount(),
        mesh->GetSmoothingLayersCount(), mesh->GetColorLayersCount(), mesh->GetUVLayersCount()})
    EXPECT_EQ(count, 1u);
  EXPECT_TRUE(mesh->GetVertexArray().empty());
  EXPECT_TRUE(mesh->GetPolygonArray().empty());
  EXPECT_EQ(mesh->GetBlendshapeCameraDistanceFromAnchor(), 0.f);
  // Mat4f(1.f) is the identity matrix, not a matrix filled with ones, so an unset camera position
  // means no transformation.
  EXPECT_EQ(mesh->GetBlendshapeCameraPositionFromAnchor(), Mat4f(1.f));
  EXPECT_FALSE(mesh->IsSkinned());
}

TEST_F(MeshObjectTest, ParentingMakesTheTwoChildFoldersOnceAndAReloadNoMore) {
  Make<CMesh>("Body", _scene);
  // Each comparison adds 0 or 1, so the result tells a missing folder (0) from a doubled one (2).
  auto count = [](const CMesh* mesh, const char* name) {
    int found = 0;
    for (CDataObject* child : mesh->GetChildren()) found += child->GetName().GetName() == QLatin1String(name);
    return found;
  };
  const std::vector<CMesh*> made = MeshesOf(_scene);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(count(made[0], "Blendshapes"), 1);
  EXPECT_EQ(count(made[0], "__BlendshapeFaces"), 1);
  ASSERT_NE(made[0]->GetBlendshapesDummy(), nullptr);
  EXPECT_TRUE(made[0]->GetBlendshapesDummy()->IsObject3D());
  ASSERT_NE(made[0]->GetBlendshapeFacesDummy(), nullptr);
  // The saved document already holds both folders and loading parents the mesh again, so a second
  // creation would show here as a count of 2.
  const std::vector<CMesh*> loaded = MeshesOf(LoadBytes(SaveBytes()));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(count(loaded[0], "Blendshapes"), 1);
  EXPECT_EQ(count(loaded[0], "__BlendshapeFaces"), 1);
}

TEST_F(MeshObjectTest, SaveAndLoadKeepEveryStoredMemberAndRebuildTheEdges) {
  // The quad and the triangle have 4 + 3 = 7 corners, which sets the length of the per-corner
  // arrays below. They share the edge 1-2, so 4 + 3 sides give the 6 distinct edges expected at
  // the end.
  CMesh* mesh = NewMesh("Body", 5, {{0, 1, 2, 3}, {2, 1, 4}});
  SetMemberValue(mesh, CMesh::__NormalArray, std::vector<Vec4f>{Vec4f(0, 0, 1, 0), Vec4f(1, 0, 0, 0)});
  SetMemberValue(mesh, CMesh::__NormalIArray, std::vector<uint32_t>{0, 1, 0, 1, 0, 1, 0});
  SetMemberValue(mesh, CMesh::__UVLayersCount, 2u);
  SetMemberValue(mesh, CMesh::__UVArray, std::vector<Vec2f>{Vec2f(0.25f, 0.5f)});
  // One index per corner and layer: 2 layers of 7 corners make 14.
  SetMemberValue(mesh, CMesh::__UVIArray, std::vector<uint32_t>(14, 0));
  SetMemberValue(mesh, CMesh::__UVLayersNameArray, std::vector<QString>{"Diffuse", "Light"});
  // Only the count is set and no tangent values, which shows that the count is stored by itself
  // and not derived from the arrays.
  SetMemberValue(mesh, CMesh::__TangentLayersCount, 3u);
  SetMemberValue(mesh, CMesh::__SmoothingArray, std::vector<int32_t>{-1, 0, 1, 1, 0, 1, 0});
  // This list goes by vertex and not by corner, hence five entries.
  SetMemberValue(mesh, CMesh::__SavedSelectedVerticesToHide, std::vector<uint32_t>{0, 0, 1, 0, 0});
  SetMemberValue(mesh, CMesh::__BlendshapeCameraDistanceFromAnchor, 2.5f);
  SetMemberValue(mesh, CMesh::__BlendshapeCameraPositionFromAnchor, Mat4f(2.f));
  // The lock is checked twice on the copy: through its own getter and through CanReparent, which
  // it turns off.
  SetMemberValue(mesh, CMesh::__SkinnedMeshIsLocked, true);
  Finalize();

  const std::vector<CMesh*> loaded = MeshesOf(LoadBytes(SaveBytes()));
  ASSERT_EQ(loaded.size(), 1u);
  CMesh* copy = loaded[0];
  EXPECT_EQ(copy->GetVertexArray(), mesh->GetVertexArray());
  EXPECT_EQ(copy->GetPolygonArray(), mesh->GetPolygonArray());
  EXPECT_EQ(copy->GetVertexIArray(), mesh->GetVertexIArray());
  EXPECT_EQ(copy->GetNormalArray(), mesh->GetNormalArray());
  EXPECT_EQ(copy->GetNormalIArray(), mesh->GetNormalIArray());
  EXPECT_EQ(copy->GetUVLayersCount(), 2u);
  EXPECT_EQ(copy->GetUVArray(), mesh->GetUVArray());
  EXPECT_EQ(copy->GetUVIArray(), mesh->GetUVIArray());
  EXPECT_EQ(copy->GetUVLayersNameArray(), (std::vector<QString>{"Diffuse", "Light"}));
  EXPECT_EQ(copy->GetTangentLayersCount(), 3u);
  EXPECT_EQ(copy->GetSmoothingArray(), mesh->GetSmoothingArray());
  EXPECT_EQ(copy->GetSavedSelectedVerticesToHide(), mesh->GetSavedSelectedVerticesToHide());
  EXPECT_EQ(copy->GetBlendshapeCameraDistanceFromAnchor(), 2.5f);
  EXPECT_EQ(copy->GetBlendshapeCameraPositionFromAnchor(), Mat4f(2.f));
  EXPECT_TRUE(copy->IsSkinnedMeshLocked());
  EXPECT_FALSE(copy->CanReparent());
  // The edges are not stored: the loaded mesh computes them from its polygons.
  EXPECT_EQ(copy->GetEdgeArray().size(), 6u);
}

TEST_F(MeshObjectTest, TheIconShowsTheSkinnedLockedAndBackgroundStates) {
  struct Case {
    bool skinned, locked, background;
    const char* icon;
    bool canReparent, canBeBackground;
  };
  // The lock alone blocks reparenting but leaves the plain icon; it shows in the icon only
  // together with skinning. Skinning is what stops a mesh from becoming background.
  const Case cases[] = {
      {false, false, false, "Mesh", true, true},
      {false, false, true, "Unpickable_Mesh", true, true},
      {false, true, false, "Mesh", false, true},
      {true, false, false, "Skinned_Mesh", true, false},
      {true, true, false, "L_Skinned_Mesh", false, false},
  };
  CCharacter* character = NewCharacter("Hero");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    // Every case gets a new mesh under the same character, so no state carries over from the row
    // before.
    CMesh* mesh = NewMesh("Body", 3, {{0, 1, 2}}, character);
    if (c.background) mesh->ModifyFlags(CObject3D::FlagBackground, 0);
    if (c.skinned) mesh->SetSkinned(true);
    SetMemberValue(mesh, CMesh::__SkinnedMeshIsLocked, c.locked);
    Finalize();
    ASSERT_NE(mesh->GetIcon(), nullptr);
    EXPECT_EQ(mesh->GetIcon()->GetName(), QString::fromLatin1(c.icon));
    EXPECT_EQ(mesh->CanReparent(), c.canReparent);
    EXPECT_EQ(mesh->CanBeSetAsBackground(), c.canBeBackground);
  }
  // The icon of the class does not follow the states given to the single meshes above.
  EXPECT_EQ(CMesh::ClassReg()->GetIcon()->GetName(), QStringLiteral("Mesh"));
}

TEST_F(MeshObjectTest, ErasingAMeshErasesTheMaterialsAndTexturesOnlyItUsed) {
  CDummy* materials = Make<CDummy>(CScene::MaterialDummyName().GetName(), _scene);
  CDummy* textures = Make<CDummy>(CScene::TextureDummyName().GetName(), _scene);
  CMaterial* skin = Make<CMaterial>("Skin", materials);
  CMaterial* cloth = Make<CMaterial>("Cloth", materials);
  CTexture* weave = Make<CTexture>("Weave", textures);
  CTexture* pores = Make<CTexture>("Pores", textures);
  {
    // The accessor lives in its own block, so this edit has ended before the next accessor is
    // opened and before Finalize.
    CAccessor diffuse(cloth, CMaterial::__Diffuse);
    diffuse.Value().Texture = weave;
  }
  {
    CAccessor diffuse(skin, CMaterial::__Diffuse);
    diffuse.Value().Texture = pores;
  }
  CMesh* shirt = NewMesh("Shirt", 3, {{0, 1, 2}});
  CMesh* body = NewMesh("Body", 3, {{0, 1, 2}});
  // Cloth, and Weave through it, is used by the shirt alone, while Skin, with Pores, is shared
  // with the body. Erasing the shirt must therefore take the first pair and leave the second.
  shirt->AddMaterial(cloth);
  shirt->AddMaterial(skin);
  body->AddMaterial(skin);
  Finalize();
  // Lists names in child order, so the comparisons after the undo also check that each object
  // returns to its old place.
  auto names = [](const CDataObject* folder) {
    QStringList list;
    for (const CDataObject* child : folder->GetChildren()) list << child->GetName().GetName();
    return list;
  };

  shirt->Erase();
  // Closes the erase as a step of its own, which the single Undo below takes back as a whole:
  // mesh, material and texture together.
  Finalize("Erase");
  EXPECT_EQ(MeshesOf(_scene).size(), 1u);
  EXPECT_EQ(names(materials), QStringList{"Skin"});
  EXPECT_EQ(names(textures), QStringList{"Pores"});
  Undo(body);
  ASSERT_EQ(MeshesOf(_scene).size(), 2u);
  EXPECT_EQ(names(materials), (QStringList{"Skin", "Cloth"}));
  // Weave comes back in front of Pores, its original position, and is not appended at the end.
  EXPECT_EQ(names(textures), (QStringList{"Weave", "Pores"}));
}

TEST_F(MeshObjectTest, AnAnimationExchangeFileKeepsAMeshAsAPlainObject) {
  CMesh* mesh = NewMesh("Body", 3, {{0, 1, 2}});
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("body.poan"));
  CFileObject* document = _scene->GetFileRoot<CFileObject>();
  // The third argument is the only one that differs from the second save below; true selects the
  // exchange form, in which the mesh becomes a plain object.
  ASSERT_TRUE(document->Save(path, mesh, true, true));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();

  // The file is read into a separate document made by hand, so the scene under test is not
  // touched; this test destroys it at the end.
  CFileObject* read = CFileObject::Create_();
  CBufferStream stream;
  stream.Resize(static_cast<uint32_t>(bytes.size()));
  std::memcpy(stream.GetData(), bytes.constData(), static_cast<size_t>(bytes.size()));
  // Copying through GetData goes straight into the buffer, so the stream is set to its start and
  // switched to reading before Load uses it.
  stream.SetPosition(0);
  stream.SetWriting(false);
  read->Load(stream, nullptr);
  read->NotifyFileLoaded();
  const CDataObject* object = read->GetFirstChild();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetName().GetName(), QStringLiteral("Body"));
  EXPECT_TRUE(object->IsClassOf(CObject3D::ClassReg()));
  // Together with the class check above this pins the type: still an object of the 3D class, but
  // no longer a mesh.
  EXPECT_EQ(dynamic_cast<const CMesh*>(object), nullptr);
  // A plain document keeps the mesh a mesh.
  ASSERT_TRUE(document->Save(path, mesh, false, true));
  // The second save went to the same path, so a different size shows that the file was replaced by
  // another form of the same mesh.
  EXPECT_NE(QFile(path).size(), bytes.size());
  read->Destroy();
}

// A document saved by this program with its version header rewritten, then loaded.
class MeshUpgradeTest : public MeshFixture {
 protected:
  // Gives the first mesh of the reloaded document, or null when it has none, so callers assert the
  // result before reading it. The source mesh stays in the fixture's scene and can be reloaded
  // under several versions in one test.
  CMesh* Reload(short year, short package, short minor, short wip) {
    const std::vector<CMesh*> meshes =
        MeshesOf(LoadBytes(pomtest::WithFileVersion(SaveBytes(), year, package, minor, wip)));
    return meshes.empty() ? nullptr : meshes[0];
  }
};

TEST_F(MeshUpgradeTest, TextureLayerNamesAreGivenBefore20_3_9_5AndKeptFrom) {
  CMesh* mesh = NewMesh("Body", 3, {{0, 1, 2}});
  SetMemberValue(mesh, CMesh::__UVLayersCount, 2u);
  SetMemberValue(mesh, CMesh::__UVArray, std::vector<Vec2f>{Vec2f(0.f)});
  // Two layers of three corners need six indices.
  SetMemberValue(mesh, CMesh::__UVIArray, std::vector<uint32_t>(6, 0));
  SetMemberValue(mesh, CMesh::__UVLayersNameArray, std::vector<QString>{"Skin", "Detail"});
  Finalize();
  CMesh* older = Reload(20, 3, 9, 4);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->GetUVLayersNameArray(), (std::vector<QString>{"DiffuseUV_0", "DiffuseUV_1"}));
  CMesh* newer = Reload(20, 3, 9, 5);
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(newer->GetUVLayersNameArray(), (std::vector<QString>{"Skin", "Detail"}));
}

TEST_F(MeshUpgradeTest, TextureCoordinatesBefore1_0_7AreExpandedThenMerged) {
  const Vec2f a(0.1f, 0.2f), b(0.7f, 0.8f);
  CMesh* mesh = NewMesh("Body", 3, {{0, 1, 2}});
  SetMemberValue(mesh, CMesh::__UVArray, std::vector<Vec2f>{a, b});
  SetMemberValue(mesh, CMesh::__UVIArray, std::vector<uint32_t>{1, 1, 0});
  Finalize();
  // The expansion alone, on the mesh as it is.
  mesh->UVandNormalsLayersAscendantCompatibility_V_1_0_7();
  // Expansion gives each corner its own value: the old indices 1, 1, 0 pick b, b, a, and the new
  // indices simply count the corners.
  EXPECT_EQ(mesh->GetUVArray(), (std::vector<Vec2f>{b, b, a}));
  EXPECT_EQ(mesh->GetUVIArray(), (std::vector<uint32_t>{0, 1, 2}));
  // The upgrade of a loaded document then merges the values again, sorted.
  SetMemberValue(mesh, CMesh::__UVArray, std::vector<Vec2f>{a, b});
  // The direct call above rewrote both arrays, so they are put back before the document is saved.
  SetMemberValue(mesh, CMesh::__UVIArray, std::vector<uint32_t>{1, 1, 0});
  Finalize();
  CMesh* older = Reload(1, 0, 6, 3);
  ASSERT_NE(older, nullptr);
  // Merging b, b, a leaves the two distinct values, and sorting puts a before b. The result equals
  // the starting arrays because those were already distinct and in order.
  EXPECT_EQ(older->GetUVArray(), (std::vector<Vec2f>{a, b}));
  EXPECT_EQ(older->GetUVIArray(), (std::vector<uint32_t>{1, 1, 0}));
}

TEST_F(MeshUpgradeTest, MissingSmoothWeightsOfASkinnedMeshComeFromTheRigidOnes) {
  CCharacter* character = NewCharacter("Hero");
  Joint("Hip", character, Vec3f(0.f));
  Joint("Spine", character, Vec3f(0.f, 1.f, 0.f));
  CMesh* mesh = NewMesh("Body", 10, {{0, 1, 2}}, character);
  std::vector<CVertexWeightArray> rigid(10);
  // The vertices alternate between joints 0 and 1, both of which the character has, so the copied
  // weights can be told apart by vertex.
  for (uint32_t v = 0; v < 10; ++v) rigid[v].WeightArray = {CVertexWeight(v % 2, 1.f)};
  SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, rigid);
  Finalize();
  // The smooth weights were never set here, so the ten lists found after loading can only have
  // come from the rigid ones. This version is already past the limit for layer names, so the fill
  // does not depend on that upgrade.
  CMesh* loaded = Reload(20, 3, 9, 5);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetSkinWeightArray().size(), 10u);
  for (uint32_t v = 0; v < 10; ++v) {
    ASSERT_EQ(loaded->GetSkinWeightArray()[v].WeightArray.size(), 1u);
    EXPECT_EQ(loaded->GetSkinWeightArray()[v].WeightArray[0].BoneIndex, v % 2);
  }
  EXPECT_TRUE(loaded->IsSkinned());
}

// A damaged document is refused whole, naming the mesh and the member; nothing opens.
TEST_F(MeshObjectTest, DocumentsWithIndicesOutsideTheirArraysAreRefused) {
  // Each case is a change applied to a sound triangle, with the member the refusal has to name.
  struct Case {
    const char* what;
    std::function<void(CMesh*)> damage;
    const char* member;
  };
  // The triangle has three vertices and three corners, so 0 to 2 are the valid indices and each
  // case breaks a single rule.
  const Case cases[] = {
      {"corner vertex one past the end",
       [](CMesh* m) {
         SetMemberValue(m, CMesh::__VertexIArray, std::vector<uint32_t>{0, 1, 3});
       },
       "VertexIArray"},
      {"short normal indices",
       [](CMesh* m) {
         SetMemberValue(m, CMesh::__NormalArray, std::vector<Vec4f>{Vec4f(0.f)});
         // Three corners need three normal indices; both indices given are valid in themselves, so
         // only the length is wrong.
         SetMemberValue(m, CMesh::__NormalIArray, std::vector<uint32_t>{0, 0});
       },
       "NormalIArray"},
      {"second UV layer short",
       [](CMesh* m) {
         SetMemberValue(m, CMesh::__UVLayersCount, 2u);
         SetMemberValue(m, CMesh::__UVArray, std::vector<Vec2f>{Vec2f(0.f)});
         // Two layers of three corners need six indices. Five would be enough for the first layer,
         // so the check has to take the layer count into account.
         SetMemberValue(m, CMesh::__UVIArray, std::vector<uint32_t>{0, 0, 0, 0, 0});
       },
       "UVIArray"},
      {"colour index past the values",
       [](CMesh* m) {
         SetMemberValue(m, CMesh::__ColorArray, std::vector<Vec4f>{Vec4f(1.f)});
         SetMemberValue(m, CMesh::__ColorIArray, std::vector<uint32_t>{0, 1, 0});
       },
       "ColorIArray"},
      {"polygon corner past the corners",
       [](CMesh* m) {
         CPolygon polygon;
         // A polygon's indices point into the corner list and not at the vertices; with three
         // corners, 3 is one past the end.
         polygon.IndexArray = {0, 1, 3};
         SetMemberValue(m, CMesh::__PolygonArray, std::vector<CPolygon>{polygon});
       },
       "PolygonArray"},
      {"material index without materials",
       [](CMesh* m) {
         CPolygon polygon;
         polygon.IndexArray = {0, 1, 2};
         // The mesh has no materials at all. Index 0, the start value of a polygon, is accepted in
         // that state, while 1 is refused.
         polygon.MatIndex = 1;
         SetMemberValue(m, CMesh::__PolygonArray, std::vector<CPolygon>{polygon});
       },
       "PolygonArray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scene for each case keeps the damage of earlier cases out of the saved document.
    CScene* scene = NewScene();
    CMesh* mesh = NewMesh("Body", 3, {{0, 1, 2}}, scene);
    c.damage(mesh);
    Finalize();
    const QByteArray damaged = SaveBytes(scene);
    ExpectLoadFails(damaged, QStringLiteral("\"Body\" has a damaged \"%1\"").arg(c.member));
  }
}

TEST_F(MeshObjectTest, WeightsNamingAJointTheCharacterLacksAreRefused) {
  CCharacter* character = NewCharacter("Hero");
  Joint("Hip", character, Vec3f(0.f));
  Joint("Spine", character, Vec3f(0.f, 1.f, 0.f));
  CMesh* mesh = NewMesh("Body", 3, {{0, 1, 2}}, character);
  std::vector<CVertexWeightArray> weights(3);
  for (auto& w : weights) w.WeightArray = {CVertexWeight(1, 1.f)};
  SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
  SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, weights);
  Finalize();
  const QByteArray sound = SaveBytes();
  // The control: with all weights on joint 1 the document loads, so the refusal below comes from
  // the one list changed after it.
  ASSERT_EQ(MeshesOf(LoadBytes(sound)).size(), 1u);
  // Joint 0 is valid and joint 2 is not, which shows that every influence of a vertex is checked
  // and not just the first. The rigid weights stay sound, so the message must name the smooth
  // ones.
  weights[2].WeightArray = {CVertexWeight(0, 0.5f), CVertexWeight(2, 0.5f)};  // joint count
  SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
  Finalize();
  ExpectLoadFails(SaveBytes(),
                  QStringLiteral("\"Body\" has a damaged \"SkinWeightArray\": vertex 2 names joint 2 of 2"));
}

}  // namespace

namespace {

// Seeded damage to one index of a skinned mesh: every document either loads and computes its
// derived data inside its arrays, or is refused naming the mesh (AddressSanitizer watches reads).
TEST_F(MeshObjectTest, SeededDamagedIndicesAreRefusedOrStayInBounds) {
  // A fixed seed makes each run produce the same mutants, so a failing number from the trace can
  // be repeated. Adding or moving a call to next changes every mutant after it.
  uint32_t state = 2024;
  auto next = [&](uint32_t range) {
    // The unsigned product wraps at 32 bits, which is defined behaviour and part of the generator.
    // The low eight bits are shifted out because they repeat after short periods in this kind of
    // generator.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  for (int mutant = 0; mutant < 24; ++mutant) {
    SCOPED_TRACE(mutant);
    CScene* scene = NewScene();
    CCharacter* character = NewCharacter("Hero", scene);
    Joint("Hip", character, Vec3f(0.f));
    Joint("Head", character, Vec3f(0.f, 1.f, 0.f));
    CMesh* mesh = NewMesh("Body", 5, {{0, 1, 2, 3}, {2, 1, 4}}, character);
    mesh->SetSkinned(true);
    std::vector<CVertexWeightArray> weights(5);
    for (auto& w : weights) w.WeightArray = {CVertexWeight(1, 1.f)};
    std::vector<uint32_t> corners = mesh->GetVertexIArray();
    std::vector<CPolygon> polygons = mesh->GetPolygonArray();
    std::vector<uint32_t> normals(7, 0);
    // About one mutant in three gets the all-ones index, the others 0 to 11. Small values can be
    // valid, for example corner vertex 4 of 5, which is why the outcome below may be a load or a
    // refusal.
    const uint32_t wild = next(3) == 0 ? 0xFFFFFFFFu : next(12);
    switch (next(4)) {
      case 0:
        corners[next(7)] = wild;
        break;
      case 1:
        polygons[next(2)].IndexArray[0] = wild;
        break;
      case 2:
        normals[next(7)] = wild;
        break;
      default:
        // The same list is written to the smooth and the rigid weights below, so this damage
        // reaches both members.
        weights[next(5)].WeightArray[0].BoneIndex = wild;
        break;
    }
    SetMemberValue(mesh, CMesh::__VertexIArray, corners);
    SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
    // Three normals make 0 to 2 the valid normal indices; the undamaged ones are all 0.
    SetMemberValue(mesh, CMesh::__NormalArray, std::vector<Vec4f>(3, Vec4f(0.f)));
    SetMemberValue(mesh, CMesh::__NormalIArray, normals);
    SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
    SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, weights);
    // Two entries for five vertices: the update of hidden vertices below has to work from a list
    // shorter than the vertex array.
    SetMemberValue(mesh, CMesh::__SavedSelectedVerticesToHide, std::vector<uint32_t>{0, 1});
    Finalize();
    const QByteArray bytes = SaveBytes(scene);
    try {
      const std::vector<CMesh*> loaded = MeshesOf(LoadBytes(bytes));
      ASSERT_EQ(loaded.size(), 1u);
      EXPECT_LE(loaded[0]->GetEdgeArray().size(), 7u);  // at most one edge per corner
      // A mutant that loads must also survive the code that follows its indices, so the derived
      // data is computed here and not just counted.
      loaded[0]->UpdateHiddenVerticesData();
      EXPECT_NE(loaded[0]->GetBlendshapeCameraAnchor(), nullptr);
    } catch (const std::runtime_error& error) {
      // Only a runtime error naming the mesh counts as a refusal; an exception of another type
      // leaves the handler and fails the test.
      EXPECT_TRUE(QString::fromStdString(error.what()).contains("\"Body\" has a damaged")) << error.what();
    }
  }
}

}  // namespace
