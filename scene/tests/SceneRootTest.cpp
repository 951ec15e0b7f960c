// The scene root: defaults, the grid and frame-rate rules, the upgrade of older documents, the
// material and texture clean-up, the last match tables used, and a save-load-save round trip.
#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "scene/BlendShapesSight.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "render/Texture.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/RetargetingMatching.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/FileVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using scenetest::SceneFixture;

// Compares exactly, without a tolerance. That suits the values used here: 0.5, 0.25 and 0.125 are
// powers of two, which a float holds without rounding.
bool SameColor(const RGBAf& a, const RGBAf& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The names come in child order, so a comparison with this list checks the order and the number of
// children as well as their names.
QStringList ChildNames(const CDataObject* parent) {
  QStringList names;
  for (CDataObject* child : parent->GetChildren()) names << child->GetName().GetName();
  return names;
}

class SceneRootTest : public SceneFixture {};

TEST_F(SceneRootTest, NewSceneDefaults) {
  EXPECT_EQ(_scene->GetName().GetName(), QStringLiteral("Scene"));
  EXPECT_EQ(_scene->GetGridSize(), 4u);
  EXPECT_EQ(_scene->GetLayoutIndex(), 0);
  // The views of all layouts lie end to end: one for layout 0, two each for layouts 1 and 2, four
  // for layout 3. Layout 3 therefore starts at entry 5, and its view 2 is entry 7, which holds
  // camera 4.
  EXPECT_EQ(_scene->GetViewCamIndices(), (std::vector<int32_t>{0, 0, 0, 1, 0, 1, 0, 4, 5}));
  EXPECT_EQ(_scene->GetTimeBarInfo(), CTimeBarInfo{});
  EXPECT_EQ(_scene->GetTimeBarInfo().start, 0x7FFFFFFF);
  EXPECT_EQ(_scene->GetTime(), 0);
  // The expected rate is read from the preferences, not written as a number, because finalizing a
  // scene's rate changes that preference.
  EXPECT_EQ(_scene->GetFrameRate(),
            static_cast<uint32_t>(CPreferences::Get()->GetPreferences()->GetDefaultFramerate()));
  CAccessor unit(_scene, CScene::__SizeUnit);
  EXPECT_EQ(unit.Value(), 3);
  CAccessor toggled(_scene, CScene::__ToggledLayoutIndex);
  EXPECT_EQ(toggled.Value(), 3);
  CAccessor view(_scene, CScene::__ToggledLocalViewIndex);
  EXPECT_EQ(view.Value(), -1);
  CAccessor channels(_scene, CScene::__CurveboardChannelDisplay);
  EXPECT_EQ(channels.Value(), 0xFFFFFFFFu);
  CAccessor pivot(_scene, CScene::__UnselectedPivotRenderSize);
  // Comparing the bits pins the exact float: 0x3ECCCCCD is the one nearest to 0.4.
  uint32_t bits = 0;
  std::memcpy(&bits, &pivot.Value(), 4);
  EXPECT_EQ(bits, 0x3ECCCCCDu);
}

// An odd size is rounded up by the time Finalize returns, so 7 becomes 8. Setting 8 must leave 8,
// which shows that the rule rounds and does not simply add one.
TEST_F(SceneRootTest, GridSizeStaysEvenAndFrameRateBecomesTheDefault) {
  SetMemberValue(_scene, CScene::__GridSize, 7u);
  Finalize();
  EXPECT_EQ(_scene->GetGridSize(), 8u);
  SetMemberValue(_scene, CScene::__GridSize, 8u);
  Finalize();
  EXPECT_EQ(_scene->GetGridSize(), 8u);

  // The rate travels from this scene to the preferences and from there to scenes created later, so
  // 30 reaches a scene on which it was never set.
  SetMemberValue(_scene, CScene::__FrameRate, 30u);
  Finalize();
  EXPECT_EQ(CPreferences::Get()->GetPreferences()->GetDefaultFramerate(), 30);
  EXPECT_EQ(NewScene()->GetFrameRate(), 30u);
}

TEST_F(SceneRootTest, OlderDocumentsAreUpgraded) {
  // The index and the rate disagree on purpose: index 1 stands for 25 in the table, while the
  // stored rate is 60. The rate found after a load tells which of the two was used.
  SetMemberValue(_scene, CScene::__FrameRateIndex, 1);
  SetMemberValue(_scene, CScene::__FrameRate, 60u);
  SetMemberValue(_scene, CScene::__JointRenderSize, 3.f);
  Finalize();
  const QByteArray bytes = SaveBytes();
  ASSERT_FALSE(bytes.isEmpty());

  // 19.2.0.0: the rate from the table, the high-density size from the joint size.
  CScene* old = LoadBytes(pomtest::WithFileVersion(bytes, 19, 2, 0, 0));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->GetFrameRate(), 25u);
  // Half the joint size: 3 gives 1.5. The unchanged document below keeps 1, so the two outcomes
  // cannot be confused.
  CAccessor highDensity(old, CScene::__JointRenderSizeHighDensity);
  EXPECT_EQ(highDensity.Value(), 1.5f);

  // The present version changes nothing.
  CScene* current = LoadBytes(bytes);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->GetFrameRate(), 60u);
  CAccessor kept(current, CScene::__JointRenderSizeHighDensity);
  EXPECT_EQ(kept.Value(), 1.f);

  // Before version headers: index 3, 50 frames per second.
  CScene* headerless = LoadBytes(bytes.mid(10));
  ASSERT_NE(headerless, nullptr);
  EXPECT_EQ(headerless->GetFrameRate(), 50u);

  // An index outside the table keeps the rate.
  SetMemberValue(_scene, CScene::__FrameRateIndex, 9);
  Finalize();
  // The scene is saved again because `bytes` still holds index 1.
  CScene* outside = LoadBytes(pomtest::WithFileVersion(SaveBytes(), 19, 2, 0, 0));
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->GetFrameRate(), 60u);
}

// Use runs along a chain: the mesh lists a material, and the material's channels point to
// textures. "Unused" and "tex_3" hang on no such chain and must go.
TEST_F(SceneRootTest, UnusedMaterialsAndTexturesGoUsedTexturesLoseTheirUnderscore) {
  CDummy* materials = Make<CDummy>(CScene::MaterialDummyName().GetName(), _scene);
  CDummy* textures = Make<CDummy>(CScene::TextureDummyName().GetName(), _scene);
  CMaterial* used = Make<CMaterial>("Skin", materials);
  Make<CMaterial>("Unused", materials);
  CTexture* tex2 = Make<CTexture>("tex_2", textures);
  Make<CTexture>("tex_3", textures);
  // A used texture with no underscore in its name, which the renaming must leave as it is.
  CTexture* twelve = Make<CTexture>("12", textures);
  {
    CAccessor diffuse(used, CMaterial::__Diffuse);
    diffuse.Value().Texture = tex2;
  }
  {
    CAccessor bump(used, CMaterial::__Bump);
    bump.Value().Texture = twelve;
  }
  CCharacter* character = NewCharacter("Hero");
  // This link alone makes "Skin" a used material, and through it "tex_2" and "12" used textures.
  Make<CMesh>("Body", character)->AddMaterial(used);
  Finalize();

  _scene->DeleteMaterialCopy();
  _scene->DeleteTextureCopy();
  Finalize("Clean");
  EXPECT_EQ(ChildNames(materials), QStringList{"Skin"});
  EXPECT_EQ(ChildNames(textures), (QStringList{"tex2", "12"}));
  // A second run must find nothing more to remove or rename.
  _scene->DeleteTextureCopy();
  EXPECT_EQ(ChildNames(textures), (QStringList{"tex2", "12"}));

  // A name already taken is left alone: no "tex2_2", no drift on later loads.
  CTexture* again = Make<CTexture>("tex_2", textures);
  {
    // The ambient channel keeps this texture in use, so it cannot vanish as unused and only the
    // renaming rule is tested. Its new name would be "tex2", which the first texture already has.
    CAccessor ambient(used, CMaterial::__Ambient);
    ambient.Value().Texture = again;
  }
  Finalize();
  for (int load = 0; load < 3; ++load) _scene->DeleteTextureCopy();
  EXPECT_EQ(ChildNames(textures), (QStringList{"tex2", "12", "tex_2"}));

  // Without a material folder nothing happens.
  materials->Erase();
  Finalize();
  _scene->DeleteTextureCopy();
  EXPECT_EQ(ChildNames(textures).size(), 3);
}

TEST_F(SceneRootTest, LastPOANCharacters) {
  CCharacter* a = NewCharacter("A");
  CCharacter* b = NewCharacter("B");
  CCharacter* c = NewCharacter("C");
  // The parent of a table is its source character; the target is set separately. One source can
  // therefore own several tables, as A does here.
  auto table = [](CCharacter* source, CCharacter* target) {
    CRetargetingMatching* matching = CRetargetingMatching::Create_();
    matching->SetParent(source);
    matching->SetTargetCharacter(target);
    return matching;
  };
  CRetargetingMatching* ab = table(a, b);
  CRetargetingMatching* ac = table(a, c);
  CRetargetingMatching* ba = table(b, a);
  CCharacter* source = nullptr;
  CCharacter* target = nullptr;
  _scene->GetLastPOANCharactersUsed(source, target);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(target, nullptr);

  // Both ends must match: `ab` has the same source but another target, and `ba` has A as its
  // target. Only `ac` may carry the mark, and the pair is then read back from the scene.
  _scene->SetLastPOANCharactersUsed(a, c);
  EXPECT_FALSE(ab->IsLastUsed());
  EXPECT_TRUE(ac->IsLastUsed());
  EXPECT_FALSE(ba->IsLastUsed());
  _scene->GetLastPOANCharactersUsed(source, target);
  EXPECT_EQ(source, a);
  EXPECT_EQ(target, c);
}

TEST_F(SceneRootTest, SaveLoadSaveGivesIdenticalBytes) {
  // A document's scene always holds its cameras: a loaded one without them would gain them.
  _scene->CreateLayouts();
  CDummy* materials = Make<CDummy>(CScene::MaterialDummyName().GetName(), _scene);
  CDummy* textures = Make<CDummy>(CScene::TextureDummyName().GetName(), _scene);
  CTexture* texture = Make<CTexture>("Skin", textures);
  texture->SetData({1, 2, 3, 4});
  CMaterial* material = Make<CMaterial>("Skin", materials);
  {
    CAccessor diffuse(material, CMaterial::__Diffuse);
    diffuse.Value().Value = RGBAf{0.5f, 0.25f, 0.125f, 1.f};
    diffuse.Value().Texture = texture;
  }
  {
    CAccessor shininess(material, CMaterial::__Shininess);
    shininess.Value().Value = 12.f;
    shininess.Value().Texture = texture;
  }
  CCharacter* hero = NewCharacter("Hero");
  CCharacter* villain = NewCharacter("Villain");
  CJoint* root = Make<CJoint>("Root", hero);
  CJoint* arm = Make<CJoint>("Arm", root);
  CJoint* other = Make<CJoint>("Root", villain);
  CMesh* body = Make<CMesh>("Body", hero);
  body->AddMaterial(material);
  CRetargetingMatching* table = CRetargetingMatching::Create_();
  table->SetParent(hero);
  table->SetTargetCharacter(villain);
  table->SetMatch(root, other);
  // A joint matched to nothing is stored too, so the round trip covers an entry with a null
  // target.
  table->SetMatch(arm, nullptr);
  _scene->SetCurrentCharacter(hero);
  // An even size, which Finalize leaves alone.
  SetMemberValue(_scene, CScene::__GridSize, 6u);
  Finalize();

  const QByteArray first = SaveBytes();
  ASSERT_FALSE(first.isEmpty());
  CScene* loaded = LoadBytes(first);
  ASSERT_NE(loaded, nullptr);
  // Equal bytes mean that loading neither lost, added nor reordered anything that reaches the
  // file.
  EXPECT_EQ(SaveBytes(loaded), first);

  CCharacter* loadedHero = loaded->GetCurrentCharacter();
  ASSERT_NE(loadedHero, nullptr);
  // One blendshape controller holder, kept from the file, and one fresh point of view.
  int holders = 0;
  // A load that made a new holder beside the one from the file would count 2 here.
  for (CDataObject* child : loadedHero->GetChildren())
    holders += child->IsKindOf(CObject3DHiddenInTree::ClassReg()) ? 1 : 0;
  EXPECT_EQ(holders, 1);
  EXPECT_NE(loadedHero->GetBlendshapeControllersDummy(), nullptr);
  // The points of view are counted among the scene's children, not the character's.
  int sights = 0;
  for (CDataObject* child : loaded->GetChildren())
    sights += child->IsKindOf(CBlendShapesSight::ClassReg()) ? 1 : 0;
  EXPECT_EQ(sights, 1);
  ASSERT_EQ(loadedHero->GetControllers().GetCount(), 2u);
  // The controller's index agrees with its place in the list after loading.
  EXPECT_EQ(loadedHero->GetControllers().GetAt(1)->GetControllerIndex(), 1);
  // The cast relies on "Skin" being the only child put in the material folder.
  auto* loadedMaterial = static_cast<CMaterial*>(loaded->GetMaterialDummy()->GetFirstChild());
  EXPECT_TRUE(SameColor(loadedMaterial->GetColor(1).Value, RGBAf{0.5f, 0.25f, 0.125f, 1.f}));
  // The reference must lead to the texture of the loaded scene, not to the one in the scene that
  // was saved.
  EXPECT_EQ(loadedMaterial->GetColor(1).Texture.GetObject(), loaded->GetTextureDummy()->GetFirstChild());
  // Scalar 9 is the value written through __Shininess above, as color 1 is the one written through
  // __Diffuse.
  EXPECT_EQ(loadedMaterial->GetScalar(9).Value, 12.f);
}

}  // namespace
