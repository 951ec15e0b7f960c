// The key clipboard run through its commands as the Transform window's buttons and the shortcuts
// run them: the gaps of a copy, which record lands on which selected object (one onto all, by
// order, by name), paste after with its new key times, the copy of keys kept in another space, and
// the copy and paste of one vertex's skin weights.

#include "animeditors/KeyClipboardActions.h"

#include "animation/ClipboardData.h"
#include "animation/StackKeyOperationsData.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "scene/Clipboard.h"

#include <glm/gtc/quaternion.hpp>

namespace {

using stackcommandstest::StackCommandsFixture;
using stackcommandstest::Times;

class KeyClipboardTest : public StackCommandsFixture {
 protected:
  void TearDown() override {
    CClipboard::Release();
    StackCommandsFixture::TearDown();
  }
  static void SetX(CAnimStack* stack, CObject3D* object, uint32_t key, float x) {
    CAnimTrackMRS* track = TrackIn(stack, object);
    track->GetKeyMRS(key)->SetMRS(CMRSKey(Vec3f(x, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
    track->CleanCache();
  }
  // Gives `object` key values `xs` (one per key) in `stack`.
  static void Xs(CAnimStack* stack, CObject3D* object, const std::vector<float>& xs) {
    for (uint32_t k = 0; k < xs.size(); ++k) SetX(stack, object, k, xs[k]);
    Finalize("Keys");
  }
  static std::vector<float> XsOf(const CAnimStack* stack, const CObject3D* object) {
    std::vector<float> xs;
    const CAnimTrackMRS* track = TrackIn(stack, object);
    for (uint32_t k = 0; k + 1 < track->GetKeyCount(); ++k)
      xs.push_back(track->GetKeyMRS(k)->GetMRS().translationX);
    return xs;
  }
  static const std::vector<uint32_t>& Gaps() { return CClipboard::Get()->GetKeyData().gaps; }
};

TEST_F(KeyClipboardTest, GapsMeasureFromTheKeyJustBeforeEachCopiedKey) {
  CAnimStack* layer = Layer({0, 10, 20, 30, 40, 50, 60}, {_hip});
  MakeCurrentLayer(layer);
  SelectObjects({_hip});
  const struct {
    const char* name;
    std::vector<uint8_t> selection;  // empty: no key selection child
    std::vector<uint32_t> gaps;
    uint32_t elements;
  } cases[] = {
      {"keys 2 and 5", {0, 0, 1, 0, 0, 1, 0}, {10, 10}, 2},
      {"key 0", {1, 0, 0, 0, 0, 0, 0}, {10}, 1},
      {"the closing entry is never copied", {0, 0, 0, 0, 0, 0, 1}, {}, 1},
      {"no key: the value at the current frame", {0, 0, 0, 0, 0, 0, 0}, {}, 1},
  };
  // Without a key selection child key 0 is copied.
  ASSERT_TRUE(RunSelf("CopyKeys"));
  EXPECT_EQ(Gaps(), (std::vector<uint32_t>{10}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectKeys(layer, c.selection);
    ASSERT_TRUE(RunSelf("CopyKeys"));
    EXPECT_EQ(Gaps(), c.gaps);
    ASSERT_EQ(CClipboard::Get()->GetRecordCount(), 1u);
    EXPECT_EQ(CClipboard::Get()->GetRecord(0).GetElementCount(), c.elements);
    EXPECT_EQ(CClipboard::Get()->GetRecord(0).name, CAtom("Hip"));
  }
}

TEST_F(KeyClipboardTest, ACopyWithoutALayerCarriesTheCurrentPoseOfEachSelectedController) {
  ASSERT_EQ(CDialogManager::Get()->GetCurrentStack(), nullptr);
  SelectObjects({_prop, _hip});
  ASSERT_TRUE(RunSelf("CopyKeys"));
  EXPECT_EQ(Gaps(), (std::vector<uint32_t>{10}));
  ASSERT_EQ(CClipboard::Get()->GetRecordCount(), 2u);
  // In "Controllers" order, each with its local matrix and no element.
  EXPECT_EQ(CClipboard::Get()->GetRecord(0).name, CAtom("Hip"));
  EXPECT_EQ(CClipboard::Get()->GetRecord(1).name, CAtom("Prop"));
  EXPECT_EQ(CClipboard::Get()->GetRecord(0).GetElementCount(), 0u);
  EXPECT_FLOAT_EQ(CClipboard::Get()->GetRecord(0).matrix[3].y, 10.f);
  EXPECT_FLOAT_EQ(CClipboard::Get()->GetRecord(1).matrix[3].x, 9.f);
}

TEST_F(KeyClipboardTest, RecordsGoOntoAllByOrderOrByName) {
  CAnimStack* layer = Layer({0, 10, 20}, {_hip, _hand, _prop});
  Xs(layer, _hip, {1.f, 2.f});
  Xs(layer, _hand, {3.f, 4.f});
  Xs(layer, _prop, {5.f, 6.f});
  MakeCurrentLayer(layer);
  SelectKeys(layer, {1, 0, 0});

  // One record goes onto every selected object.
  SelectObjects({_hand});
  ASSERT_TRUE(RunSelf("CopyKeys"));
  SelectKeys(layer, {0, 1, 0});
  SelectObjects({_hip, _hand, _prop});
  ASSERT_TRUE(RunSelf("PasteKeys"));
  EXPECT_EQ(XsOf(layer, _hip), (std::vector<float>{1.f, 3.f}));
  EXPECT_EQ(XsOf(layer, _hand), (std::vector<float>{3.f, 3.f}));
  EXPECT_EQ(XsOf(layer, _prop), (std::vector<float>{5.f, 3.f}));
  UndoLast();
  EXPECT_EQ(XsOf(layer, _prop), (std::vector<float>{5.f, 6.f}));

  // Three records onto two objects whose names differ from the records': the first two records, in
  // visiting order.
  SelectKeys(layer, {1, 0, 0});
  SelectObjects({_hip, _hand, _prop});
  ASSERT_TRUE(RunSelf("CopyKeys"));
  ASSERT_EQ(CClipboard::Get()->GetRecordCount(), 3u);
  std::vector<float> copied;
  for (size_t r = 0; r < 3; ++r) {
    const auto* element =
        dynamic_cast<const ObjectKeyDataElementMRS*>(CClipboard::Get()->GetRecord(r).GetElement(0));
    ASSERT_NE(element, nullptr);
    copied.push_back(element->value.translationX);
  }
  CCharacter* twin = NewCharacter("Twin");
  CObject3D* a = Joint("A", twin, Vec3f(1.f, 0.f, 0.f));
  CObject3D* b = Joint("B", twin, Vec3f(2.f, 0.f, 0.f));
  auto* animation = Make<CAnimation>("Twin walk", twin->GetAnimDummy());
  twin->SetCurrentAnim(animation);
  CAnimStack* twinLayer = NewKeyedLayer(animation, {0, 10}, {a, b});
  animation->SetCurrentStack(twinLayer);
  _scene->SetCurrentCharacter(twin);
  Finalize("Twin");
  CDialogManager::Get()->OnAfterCommand();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentStack(), twinLayer);
  SelectObjects({a, b});
  ASSERT_TRUE(RunSelf("PasteKeys"));
  std::vector<CObject3D*> order = {a, b};
  std::sort(order.begin(), order.end());
  EXPECT_FLOAT_EQ(XsOf(twinLayer, order[0])[0], copied[0]);
  EXPECT_FLOAT_EQ(XsOf(twinLayer, order[1])[0], copied[1]);

  // Namesakes in the other character take their own record whatever the visiting order.
  CObject3D* prop = Joint("Prop", twin, Vec3f(0.f));
  CObject3D* hand = Joint("Hand", twin, Vec3f(0.f));
  CObject3D* hip = Joint("Hip", twin, Vec3f(0.f));
  CAnimStack* named = NewKeyedLayer(animation, {0, 10}, {prop, hand, hip});
  animation->SetCurrentStack(named);
  Finalize("Named layer");
  CDialogManager::Get()->OnAfterCommand();
  SelectObjects({hip, hand, prop});
  ASSERT_TRUE(RunSelf("PasteKeys"));
  EXPECT_EQ(XsOf(named, hip), (std::vector<float>{1.f}));
  EXPECT_EQ(XsOf(named, hand), (std::vector<float>{3.f}));
  EXPECT_EQ(XsOf(named, prop), (std::vector<float>{5.f}));
}

TEST_F(KeyClipboardTest, PasteAfterInsertsKeysAtTheCopiedGapsAndShiftsTheRest) {
  CAnimStack* source = Layer({0, 5, 13, 20}, {_hip});
  Xs(source, _hip, {1.f, 2.f, 3.f});
  MakeCurrentLayer(source);
  SelectObjects({_hip});
  SelectKeys(source, {0, 1, 1, 0});
  ASSERT_TRUE(RunSelf("CopyKeys"));
  ASSERT_EQ(Gaps(), (std::vector<uint32_t>{5, 8}));

  CAnimStack* target = Layer({0, 10, 20, 30}, {_hip});
  Xs(target, _hip, {7.f, 8.f, 9.f});
  MakeCurrentLayer(target);
  // Without a key selection child there is nothing to insert after.
  EXPECT_FALSE(RunSelf("PasteKeysAfter"));
  SelectKeys(target, {0, 1, 0, 0});
  std::vector<QString> lines;
  ASSERT_TRUE(RunSelf("PasteKeysAfter", &lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].trimmed(), QStringLiteral("PasteKeysAfter"));
  EXPECT_EQ(TimesOf(target), (Times{0, 10, 15, 23, 33, 43}));
  EXPECT_EQ(Now(), 15);
  EXPECT_EQ(XsOf(target, _hip), (std::vector<float>{7.f, 8.f, 2.f, 3.f, 9.f}));
  // The new keys are not selected.
  EXPECT_EQ(KeySelection(target), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0}));
  UndoLast();
  EXPECT_EQ(TimesOf(target), (Times{0, 10, 20, 30}));
}

TEST_F(KeyClipboardTest, PasteAfterByNameNeverHandsARecordToAnotherObject) {
  // The hip's record keys only the translation; the twin's hip keys only the rotation, so the
  // hip's record cannot be pasted there. The prop's record must still reach the twin's prop, and
  // the hip's must not land on it.
  CAnimStack* source = Layer({0, 10}, {_hip, _prop});
  Xs(source, _hip, {1.f});
  Xs(source, _prop, {5.f});
  SetMemberValue(TrackIn(source, _hip), CAnimTrackBase::__ChannelMask, 0x7u);
  Finalize("Mask");
  MakeCurrentLayer(source);
  SelectObjects({_hip, _prop});
  ASSERT_TRUE(RunSelf("CopyKeys"));

  CCharacter* twin = NewCharacter("Twin");
  CObject3D* prop = Joint("Prop", twin, Vec3f(0.f));
  CObject3D* hip = Joint("Hip", twin, Vec3f(0.f));
  auto* animation = Make<CAnimation>("Twin walk", twin->GetAnimDummy());
  twin->SetCurrentAnim(animation);
  CAnimStack* layer = NewKeyedLayer(animation, {0, 10}, {hip, prop});
  SetMemberValue(TrackIn(layer, hip), CAnimTrackBase::__ChannelMask, 0x38u);
  animation->SetCurrentStack(layer);
  _scene->SetCurrentCharacter(twin);
  Finalize("Twin");
  CDialogManager::Get()->OnAfterCommand();
  SelectKeys(layer, {1, 0});
  SelectObjects({hip, prop});
  ASSERT_TRUE(RunSelf("PasteKeysAfter"));
  EXPECT_EQ(TimesOf(layer), (Times{0, 10, 20}));
  EXPECT_FLOAT_EQ(TrackIn(layer, prop)->GetKeyMRS(1)->GetMRS().translationX, 5.f);
  EXPECT_FLOAT_EQ(TrackIn(layer, hip)->GetKeyMRS(1)->GetMRS().translationX, 0.f);
}

TEST_F(KeyClipboardTest, ACopyOfKeysKeptInAnotherSpaceChangesNoKeyAndLeavesNoUndoStep) {
  CAnimStack* layer = Layer({0, 10, 20}, {_hand});
  MakeCurrentLayer(layer);
  // Key 1 of the hand is kept in the prop's space.
  CAnimTrackMRS* track = TrackIn(layer, _hand);
  track->GetKeyMRS(1)->SetMRS(CMRSKey(Vec3f(0.3f, 0.7f, 0.1f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
  track->GetKeyMRS(1)->SetSpace(_prop);
  track->CleanCache();
  Finalize("Space");
  const CMRSKey stored = track->GetKeyMRS(1)->GetMRS();
  SelectObjects({_hand});
  SelectKeys(layer, {0, 1, 0});
  CUndoRedoManager* undo = CUndoRedoManager::Get();
  CFileObject* document = _scene->GetFileRoot<CFileObject>();
  const CAtom before = undo->GetUndoCmdName(document, 0);
  ASSERT_TRUE(RunSelf("CopyKeys"));
  // The key is exactly as it was, still in the prop's space.
  EXPECT_TRUE(CMRSKey::IsEqual(track->GetKeyMRS(1)->GetMRS(), stored));
  EXPECT_EQ(track->GetKeyMRS(1)->GetSpace(), _prop);
  EXPECT_EQ(undo->GetUndoCmdName(document, 0), before);
  // Every channel is copied without a Transform window, the space-switching channel among them:
  // the key is copied as stored, with its space.
  const auto* element =
      dynamic_cast<const ObjectKeyDataElementMRS*>(CClipboard::Get()->GetRecord(0).GetElement(0));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->space, _prop);
  EXPECT_TRUE(CMRSKey::IsEqual(element->value, stored));
}

// ---- Weights ----

class WeightClipboardTest : public KeyClipboardTest {
 protected:
  CMesh* SkinnedMesh(const char* name, CDataObject* parent, const std::vector<CVertexWeightArray>& weights) {
    auto* mesh = Make<CMesh>(name, parent);
    mesh->SetVertexArray(std::vector<Vec4f>(weights.size(), Vec4f(0.f, 0.f, 0.f, 1.f)));
    mesh->SetSkinned(true);
    mesh->SetSkinWeightArray(weights);
    SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, weights);
    Finalize("Mesh");
    return mesh;
  }
  static void SelectVertices(CMesh* mesh, const std::vector<bool>& bits) {
    auto* selection = CSelection::Create_();
    selection->SetParent(mesh);
    selection->SetTargetMember(&CMesh::__VertexArray);
    selection->SelectElements(bits);
    Finalize("Vertices");
  }
  static CVertexWeightArray Influences(const std::vector<CVertexWeight>& list) {
    CVertexWeightArray weights;
    weights.WeightArray = list;
    return weights;
  }
  static const std::vector<CVertexWeightArray>& WeightsOf(const CMesh* mesh) {
    return mesh->GetActiveWeightsMember().Value(mesh);
  }
  uint32_t IndexOf(CCharacter* character, CJoint* joint) {
    uint32_t index = 0;
    EXPECT_TRUE(character->GetJointIndex(joint, index));
    return index;
  }
};

TEST_F(WeightClipboardTest, TheLastSelectedVertexIsCopiedByJointNameAndPastedByName) {
  const uint32_t hip = IndexOf(_character, _hip);
  const uint32_t hand = IndexOf(_character, _hand);
  // The second influence names no joint of the character: it is left out of the copy.
  CMesh* source = SkinnedMesh(
      "Skin", _character,
      {Influences({{hip, 1.f}}), Influences({{hand, 0.75f}, {1000u, 0.1f}, {hip, 0.25f}}), Influences({})});
  SelectVertices(source, {false, true, false});
  CClipboard::Get()->CopyWeightData();
  const std::vector<CClipboard::WeightPair> expected = {{CAtom("Hand"), 0.75f}, {CAtom("Hip"), 0.25f}};
  EXPECT_EQ(CClipboard::Get()->GetWeights(), expected);

  // Another character whose joints carry the names at other indices; and a third lacking one.
  CCharacter* twin = NewCharacter("Twin");
  CJoint* twinHand = Joint("Hand", twin, Vec3f(0.f));
  CJoint* twinHip = Joint("Hip", twin, Vec3f(0.f));
  CCharacter* other = NewCharacter("Other");
  CJoint* otherHip = Joint("Hip", other, Vec3f(0.f));
  CMesh* target = SkinnedMesh("Target", twin, {Influences({}), Influences({}), Influences({})});
  CMesh* lacking = SkinnedMesh("Lacking", other, {Influences({{0, 1.f}}), Influences({{0, 1.f}})});
  SelectVertices(target, {true, false, true});
  SelectVertices(lacking, {true, true});
  CClipboard::Get()->PasteWeightData();
  const std::vector<CVertexWeight> pasted = {{IndexOf(twin, twinHand), 0.75f},
                                             {IndexOf(twin, twinHip), 0.25f}};
  EXPECT_EQ(WeightsOf(target)[0].WeightArray.size(), 2u);
  for (size_t v : {size_t(0), size_t(2)}) {
    ASSERT_EQ(WeightsOf(target)[v].WeightArray.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(WeightsOf(target)[v].WeightArray[i].BoneIndex, pasted[i].BoneIndex);
      EXPECT_FLOAT_EQ(WeightsOf(target)[v].WeightArray[i].Weight, pasted[i].Weight);
    }
  }
  EXPECT_TRUE(WeightsOf(target)[1].WeightArray.empty());
  // The mesh whose character has no "Hand" keeps its weights.
  ASSERT_EQ(WeightsOf(lacking)[0].WeightArray.size(), 1u);
  EXPECT_EQ(WeightsOf(lacking)[0].WeightArray[0].BoneIndex, IndexOf(other, otherHip));
}

}  // namespace
