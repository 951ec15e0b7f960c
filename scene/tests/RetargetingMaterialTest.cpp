// Retargeting match tables through deletions, and materials with their texture channels.
#include "blendshapes/Blendshape.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "render/Texture.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/RetargetingMatching.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using scenetest::SceneFixture;

// Exact comparison is enough here because the colours are stored and read back, never computed.
bool SameColor(const RGBAf& a, const RGBAf& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Copies the array in order, so that tests compare the positions of entries as well as their
// presence.
std::vector<CDataObject*> Objects(const CReferenceArray<CDataObject>& array) {
  std::vector<CDataObject*> objects;
  for (size_t i = 0; i < array.GetCount(); ++i) objects.push_back(array.GetAt(i));
  return objects;
}

class RetargetingTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    source = NewCharacter("Source");
    target = NewCharacter("Target");
    a = Make<CJoint>("A", source);
    b = Make<CJoint>("B", source);
    c = Make<CJoint>("C", source);
    x = Make<CJoint>("X", target);
    y = Make<CJoint>("Y", target);
    table = CRetargetingMatching::Create_();
    // The table is a child of the source character and only refers to the target, so deleting the
    // target does not remove it as part of a subtree.
    table->SetParent(source);
    table->SetTargetCharacter(target);
    Finalize();
  }
  CCharacter* source = nullptr;
  CCharacter* target = nullptr;
  CJoint *a = nullptr, *b = nullptr, *c = nullptr, *x = nullptr, *y = nullptr;
  CRetargetingMatching* table = nullptr;
};

TEST_F(RetargetingTest, MatchesAndDeletions) {
  struct Case {
    const char* erased;
    std::vector<const char*> sources;
    std::vector<const char*> targets;
    // Indices into the sources, not the targets. A source listed here has no entry among the
    // targets, so A to X, B to nothing and C to Y is stored as three sources, two targets and the
    // null index 1.
    std::vector<uint32_t> nulls;
  };
  // Erasing a source removes its whole match and shifts later null indices down: without A, the
  // null of B moves from 1 to 0. Erasing a target keeps its source and turns the match into a null
  // one: without X, A joins B and the indices become 0 and 1.
  const std::vector<Case> cases = {
      {"", {"A", "B", "C"}, {"X", "Y"}, {1}},
      {"B", {"A", "C"}, {"X", "Y"}, {}},
      {"A", {"B", "C"}, {"Y"}, {0}},
      {"X", {"A", "B", "C"}, {"Y"}, {0, 1}},
  };
  for (const Case& test : cases) {
    SetUp();
    table->SetMatch(a, x);
    table->SetMatch(b, nullptr);
    table->SetMatch(c, y);
    std::map<CDataObject*, CDataObject*> matches;
    table->GetMatches(matches);
    EXPECT_EQ(matches, (std::map<CDataObject*, CDataObject*>{{a, x}, {b, nullptr}, {c, y}}));
    Finalize();
    // Built anew for each case, because SetUp replaces the objects. The expected lists never name
    // the erased one.
    std::map<std::string, CDataObject*> byName{{"A", a}, {"B", b}, {"C", c}, {"X", x}, {"Y", y}};
    if (*test.erased) byName[test.erased]->Erase();
    Finalize("Erase");
    std::vector<CDataObject*> sources, targets;
    for (const char* name : test.sources) sources.push_back(byName[name]);
    for (const char* name : test.targets) targets.push_back(byName[name]);
    EXPECT_EQ(Objects(table->GetSources()), sources) << test.erased;
    EXPECT_EQ(Objects(table->GetTargets()), targets) << test.erased;
    EXPECT_EQ(table->GetNullIndices(), test.nulls) << test.erased;
    TearDown();
  }
  // The last case ended with its own TearDown, so the fixture is built again for the one gtest
  // runs after the body.
  SetUp();
}

TEST_F(RetargetingTest, RepeatedTargetsCleanAndUnmatched) {
  table->SetMatch(a, x);
  table->SetMatch(b, y);
  table->SetMatch(c, x);
  c->Erase();
  // A still maps to X, so erasing C must not take X out of the targets.
  EXPECT_EQ(Objects(table->GetTargets()), (std::vector<CDataObject*>{x, y}));
  // GetMatches adds to the map it is given and leaves unrelated entries in place, as this one
  // shows.
  std::map<CDataObject*, CDataObject*> matches{{y, y}};
  table->GetMatches(matches);
  EXPECT_EQ(matches, (std::map<CDataObject*, CDataObject*>{{a, x}, {b, y}, {y, y}}));

  table->Clean();
  std::map<CDataObject*, CDataObject*> kept{{a, a}};
  table->GetMatches(kept);
  EXPECT_EQ(kept, (std::map<CDataObject*, CDataObject*>{{a, a}}));

  // Matchable controllers not yet listed get a null match.
  table->SetMatch(a, x);
  table->SetNullMatchForUnmatchedObjects();
  // A keeps its match and B is appended behind it as index 1. C was erased above and does not come
  // back.
  EXPECT_EQ(Objects(table->GetSources()), (std::vector<CDataObject*>{a, b}));
  EXPECT_EQ(table->GetNullIndices(), (std::vector<uint32_t>{1}));
}

TEST_F(RetargetingTest, DeletingTheTargetCharacterErasesTheTable) {
  table->SetMatch(a, x);
  Finalize();
  target->Erase();
  Finalize("Erase");
  for (CDataObject* child : source->GetChildren())
    EXPECT_FALSE(child->IsKindOf(CRetargetingMatching::ClassReg()));
}

// A table read from a damaged file may break the invariants: reading and deletions stay in bounds.
TEST_F(RetargetingTest, InconsistentTablesStayInBounds) {
  table->SetMatch(a, x);
  table->SetMatch(b, nullptr);
  table->SetMatch(c, y);
  // Bypasses SetMatch to store what it would not: 7 lies past the three sources, and 0 is listed
  // twice.
  SetMemberValue(table, CRetargetingMatching::__NullIndices, std::vector<uint32_t>{7, 0, 0});
  Finalize();
  std::map<CDataObject*, CDataObject*> matches;
  table->GetMatches(matches);
  EXPECT_EQ(matches.size(), 3u);
  // Mixes targets and sources, so both kinds of removal run on the damaged indices until only B is
  // left.
  for (CDataObject* erased : std::vector<CDataObject*>{y, a, c, x}) {
    erased->Erase();
    Finalize("Erase");
    // The map is not emptied between rounds and its content is not checked; the call only has to
    // read the table without leaving its bounds.
    table->GetMatches(matches);
  }
  EXPECT_EQ(Objects(table->GetSources()), (std::vector<CDataObject*>{b}));
}

class MaterialTest : public SceneFixture {};

TEST_F(MaterialTest, DefaultsAndDeletedTextures) {
  CDummy* materials = Make<CDummy>("__Materials", _scene);
  CDummy* textures = Make<CDummy>("__Textures", _scene);
  CMaterial* first = Make<CMaterial>("First", materials);
  CMaterial* second = Make<CMaterial>("Second", materials);
  for (size_t i = 0; i < CMaterial::ColorCount; ++i) {
    EXPECT_TRUE(SameColor(first->GetColor(i).Value, RGBAf{0.f, 0.f, 0.f, 1.f}));
    EXPECT_EQ(first->GetColor(i).Texture.GetObject(), nullptr);
  }
  // All scalars but the last start at 1; the last starts at 0.
  for (size_t i = 0; i + 1 < CMaterial::ScalarCount; ++i) EXPECT_EQ(first->GetScalar(i).Value, 1.f);
  EXPECT_EQ(first->GetScalar(CMaterial::ScalarCount - 1).Value, 0.f);

  CTexture* texture = Make<CTexture>("Skin", textures);
  // Both materials share one texture, so deleting it has to clear the reference in each of them.
  for (CMaterial* material : {first, second}) {
    CAccessor diffuse(material, CMaterial::__Diffuse);
    diffuse.Value().Value = RGBAf{1.f, 0.5f, 0.f, 1.f};
    diffuse.Value().Texture = texture;
  }
  Finalize();
  texture->Erase();
  Finalize("Erase");
  for (CMaterial* material : {first, second}) {
    // Colour 1 is the diffuse one set above. Losing the texture clears only the reference and
    // keeps the colour value.
    EXPECT_TRUE(SameColor(material->GetColor(1).Value, RGBAf{1.f, 0.5f, 0.f, 1.f}));
    EXPECT_EQ(material->GetColor(1).Texture.GetObject(), nullptr);
  }
  Undo(_scene);
  ASSERT_EQ(textures->GetChildCount(), 1u);
  // Compared with the child now in the folder rather than with the old pointer, so the check holds
  // whether or not undo restores the same object.
  EXPECT_EQ(first->GetColor(1).Texture.GetObject(), textures->GetFirstChild());
}

}  // namespace
