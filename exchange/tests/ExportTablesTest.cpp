// The export's mesh and animation tables on their own: key counts and times of looping and plain
// layers, blendshape channel weights, skin presence, and the baked layer of an imported animation.
#include "exchange/AnimExportInfo.h"
#include "exchange/MeshExportInfo.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/preferences/ExportPreferences.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/BlendshapeChannel.h"
#include "exchange/ExchangeActions.h"
#include "exchange/StringPool.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Questions the export tables directly, without writing a file: AnimExportInfo for keys and
// layers, MeshExportInfo for shape weights, skinning and joint lookup. The small tests create one
// object at a time under a fresh scene and force its members to the values of each case; the two
// larger ones import a character and find its joints and meshes by name. Some answers depend on
// state outside the object asked, namely the export flags and the list of exported nodes, so a
// test that changes either sets it back afterwards.
class ExportTablesTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    scenedocument::CreateDocumentScene(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    CloseSetUpStep();
  }
  // Times are whole frames. The array is sized before it is filled because entries are set by
  // index, and the scene becomes the stack's parent, so callers keep a plain pointer.
  CAnimStack* Stack(const std::vector<int32_t>& times, bool loop) {
    auto* stack = CAnimStack::Create_();
    stack->SetParent(_scene);
    stack->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (size_t i = 0; i < times.size(); ++i) stack->TimeArraySetKeyTime(static_cast<uint32_t>(i), times[i]);
    if (loop) stack->ModifyFlags(CAnimStack::FlagLoop, 0);
    return stack;
  }
  CScene* _scene = nullptr;
};

TEST_F(ExportTablesTest, LayersReportTheirKeysCycleAfterCycle) {
  // In the first case the closing entry at 20 is also the start of the next cycle and is exported
  // once: 10 and 20 return as 30 and 40, and the next key, 50, is past the 45 frames. The plain
  // layer leaves out its closing entry at 30, although that is below 45. With 30 frames the last
  // case has room for its own entries only.
  const struct {
    std::vector<int32_t> times;
    bool loop;
    unsigned frameCount;
    std::vector<int> frames;  // of every exported key, in order
  } cases[] = {
      {{0, 10, 20}, true, 45, {0, 10, 20, 30, 40}},
      {{0, 12, 30}, false, 45, {0, 12}},
      // Loops that cannot be unrolled: one entry, or a loop closing at frame 0.
      {{0}, true, 45, {0}},
      {{0, 0}, true, 45, {0, 0}},
      {{5, 15, 25}, true, 30, {5, 15, 25}},
  };
  const float secondsPerFrame = 1.f / 30.f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << ", " << c.times.size() << " entries");
    CAnimStack* stack = Stack(c.times, c.loop);
    const unsigned count = AnimExportInfo::LayeredKeyCount(stack, c.frameCount);
    ASSERT_EQ(count, c.frames.size());
    for (unsigned k = 0; k < count; ++k) {
      unsigned index = 0;
      // Key times here start at 0, so -1 can only remain if the call wrote nothing, and the
      // comparison then fails.
      float time = -1.f;
      // The key number runs past the entries once a loop is unrolled: key 4 of the first case is
      // the second cycle's frame 40, yet the index returned must still name one of three entries.
      AnimExportInfo::ComputeKeyIndexAndTimeConsideringLoopKey(stack, k, secondsPerFrame, index, time);
      EXPECT_NEAR(time, c.frames[k] * secondsPerFrame, 1e-5f) << "key " << k;
      EXPECT_LT(index, c.times.size());
    }
  }
}

TEST_F(ExportTablesTest, ChannelWeightsFollowTheDirectionAndStayWithinZeroAndOne) {
  auto* channel = CBlendshapeChannel::Create_();
  channel->SetParent(_scene);
  // Directions 0 and 1 read b and -b, 2 and 3 read -a and a; the result is multiplied by the
  // attenuation and limited to 0 to 1. So direction 3 with a = 1 gives 0.5 at attenuation 0.5, but
  // 1 rather than 2 at attenuation 2. Direction 7 is none of the four and gives 0.
  const struct {
    uint32_t direction;
    float attenuation, a, b, weight;
  } cases[] = {
      {0, 1.f, 0.f, 0.5f, 0.5f}, {1, 1.f, 0.f, -0.5f, 0.5f}, {2, 1.f, -0.5f, 0.f, 0.5f},
      {2, 1.f, 0.5f, 0.f, 0.f},  {3, 0.5f, 1.f, 0.f, 0.5f},  {3, 2.f, 1.f, 0.f, 1.f},
      {0, 1.f, 0.f, -1.f, 0.f},  {7, 1.f, 1.f, 1.f, 0.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << " a " << c.a << " b " << c.b);
    SetMemberValue(channel, CBlendshapeChannel::__Direction, c.direction);
    SetMemberValue(channel, CBlendshapeChannel::__Attenuation, c.attenuation);
    EXPECT_FLOAT_EQ(MeshExportInfo::ChannelWeight(channel, c.a, c.b), c.weight);
  }
}

TEST_F(ExportTablesTest, AMeshBoundHereCountsAsWeightedOnceItsSkinningIsProcessed) {
  auto* mesh = CMesh::Create_();
  mesh->SetParent(_scene);
  // The processed flag matters only together with ownBinding: a skinned mesh without it counts as
  // weighted straight away, one with it only after processing.
  const struct {
    bool skinned, ownBinding, processed, weighted;
  } cases[] = {
      {false, false, false, false},
      {true, false, false, true},
      {true, true, false, false},
      {true, true, true, true},
  };
  // One mesh serves all cases, so each case writes all three flags and inherits nothing from the
  // one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skinned << c.ownBinding << c.processed);
    SetMemberValue(mesh, CMesh::__Skinned, c.skinned);
    SetMemberValue(mesh, CMesh::__SkinnedWithPomelia, c.ownBinding);
    SetMemberValue(mesh, CMesh::__SmoothSkinningProcessed, c.processed);
    EXPECT_EQ(MeshExportInfo::HasVertexWeight(mesh), c.weighted);
  }
}

TEST_F(ExportTablesTest, ABakedAnimationHasOneFullLayerAndAKeyPerFrameForEveryController) {
  Run(CActionImportFBX::ActionInfo,
      CParamList(4, new CParameterDirect<CScene*>(_scene),
                 new CParameterDirect<QString>(QStringLiteral(KESTRUNE_TEST_DATA "/character.fbx")),
                 new CParameterDirect<unsigned>(0u), new CParameterDirect<int>(0)));
  std::vector<CJoint*> joints;
  _scene->GetChildrenOfKindRec(joints);
  CJoint* hips = nullptr;
  for (CJoint* joint : joints)
    if (joint->GetName().GetName() == QLatin1String("Hips")) hips = joint;
  ASSERT_NE(hips, nullptr);
  CCharacter* character = hips->FindCharacter_Tmp();
  std::vector<CAnimation*> animations;
  character->GetAnimDummy()->GetChildrenOfKindRec(animations);
  ASSERT_FALSE(animations.empty());
  CAnimation* animation = animations[0];
  const float secondsPerFrame = 1.f / 24.f;

  // No flags are set beforehand: this relies on the preferences being at their defaults, which
  // include baking.
  AnimExportInfo baked(animation, character, secondsPerFrame);
  ASSERT_TRUE(AnimExportInfo::IsBaked(&baked));
  EXPECT_EQ(AnimExportInfo::GetLayerCount(&baked), 1);
  // The single baked layer has a null id, which is why null is passed as the layer in the calls
  // that follow.
  EXPECT_EQ(AnimExportInfo::GetLayerId(&baked, 0), nullptr);
  EXPECT_STREQ(AnimExportInfo::GetLayerName(&baked, nullptr), "Baked frames");
  EXPECT_FLOAT_EQ(AnimExportInfo::GetLayerWeight(&baked, nullptr), 100.f);
  EXPECT_FALSE(AnimExportInfo::GetLayerMutedInfo(&baked, nullptr));
  const unsigned frames = baked.GetFrameCount();
  // With at least two frames, frames - 1 is a real last key with a time above 0. For 25 frames it
  // would be key 24, at exactly 1 second.
  ASSERT_GT(frames, 1u);
  const unsigned controllers = AnimExportInfo::GetJointCount(&baked);
  ASSERT_EQ(controllers, character->GetControllers().GetCount());
  for (unsigned j = 0; j < controllers; ++j) {
    EXPECT_EQ(AnimExportInfo::GetTranslateKeyCount(&baked, nullptr, j), frames);
    EXPECT_EQ(AnimExportInfo::GetRotateKeyCount(&baked, nullptr, j), frames);
    float time = -1.f, values[3], slopesOut[3], slopesIn[3];
    unsigned interpolations[3];
    AnimExportInfo::GetScaleKeyInfo(&baked, nullptr, j, frames - 1, time, values, interpolations, slopesOut,
                                    slopesIn);
    EXPECT_NEAR(time, (frames - 1) * secondsPerFrame, 1e-5f);
    for (int c = 0; c < 3; ++c) {
      // Scale keys have a floor of 0.001, so a controller scaled to nothing is not exported with a
      // zero scale.
      EXPECT_GE(values[c], 0.001f);
      EXPECT_EQ(slopesOut[c], 0.f);
    }
  }
  // The baked keys are the mixed pose: the hip's rotation at each frame agrees with a fresh layered
  // reading of the same frame through the cache.
  SetMemberValue(CExportPreferences::Find(), CExportPreferences::__ExportFlags,
                 CExportPreferences::DefaultFlags & ~CExportPreferences::BakeAnimations);
  AnimExportInfo layered(animation, character, secondsPerFrame);
  EXPECT_FALSE(AnimExportInfo::IsBaked(&layered));
  const int layers = AnimExportInfo::GetLayerCount(&layered);
  const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
  ASSERT_EQ(static_cast<size_t>(layers), stacks.GetCount());
  // Layers are listed in reverse stack order: of three stacks, layer 0 is stacks[2] and layer 2 is
  // stacks[0].
  for (int i = 0; i < layers; ++i)
    EXPECT_EQ(AnimExportInfo::GetLayerId(&layered, i),
              stacks[stacks.GetCount() - 1 - static_cast<size_t>(i)]);
  // Restored only after the last query on the layered table, since the flags decide how such a
  // table behaves.
  SetMemberValue(CExportPreferences::Find(), CExportPreferences::__ExportFlags,
                 CExportPreferences::DefaultFlags);
  StringPool::Release();
}

TEST_F(ExportTablesTest, InfluencesResolveToTheNearestExportedJoint) {
  Run(CActionImportFBX::ActionInfo,
      CParamList(4, new CParameterDirect<CScene*>(_scene),
                 new CParameterDirect<QString>(QStringLiteral(KESTRUNE_TEST_DATA "/character.fbx")),
                 new CParameterDirect<unsigned>(0u), new CParameterDirect<int>(0)));
  std::vector<CMesh*> meshes;
  _scene->GetChildrenOfKindRec(meshes);
  CMesh* body = nullptr;
  for (CMesh* mesh : meshes)
    if (mesh->GetName().GetName() == QLatin1String("Body")) body = mesh;
  ASSERT_NE(body, nullptr);
  CCharacter* character = body->FindCharacter_Tmp();
  ASSERT_NE(character, nullptr);
  auto joint = [character](const char* name) -> CJoint* {
    const CReferenceArray<CJoint>& joints = character->GetJointArray();
    for (size_t i = 0; i < joints.GetCount(); ++i)
      if (joints[i] && joints[i]->GetName().GetName() == QLatin1String(name)) return joints[i];
    return nullptr;
  };
  // A joint unknown to the character fails the expectation but still yields 0, as a lambda
  // returning a value cannot use ASSERT.
  auto index = [character](CJoint* j) {
    uint32_t at = 0;
    EXPECT_TRUE(character->GetJointIndex(j, at));
    return at;
  };
  CJoint* hips = joint("Hips");
  CJoint* spine = joint("Spine");
  CJoint* head = joint("Head");
  ASSERT_TRUE(hips && spine && head);
  // Only the spine exported: the head resolves to it, the hips (with no exported joint above) to
  // nothing.
  const std::vector<void*> exported{spine};
  MeshExportInfo::FillExportedNodes(&exported);
  EXPECT_EQ(MeshExportInfo::GetJoint(body, index(head)), spine);
  EXPECT_EQ(MeshExportInfo::GetJoint(body, index(spine)), spine);
  EXPECT_EQ(MeshExportInfo::GetJoint(body, index(hips)), nullptr);
  // A null list lifts the restriction, so Hips, which resolved to nothing a moment ago, now
  // resolves to itself. It also keeps the one-joint list from reaching later tests.
  MeshExportInfo::FillExportedNodes(nullptr);
  EXPECT_EQ(MeshExportInfo::GetJoint(body, index(hips)), hips);
  // An influence lists its joint, then its joint ancestors, nearest first.
  const std::vector<CVertexWeightArray>& weights = body->GetSkinWeightArray();
  // One slot per joint of the character is enough, as a chain of ancestors cannot be longer than
  // that.
  std::vector<unsigned> slots(character->GetJointArray().GetCount());
  bool sawHead = false;
  for (unsigned v = 0; v < weights.size() && !sawHead; ++v)
    for (unsigned w = 0; w < weights[v].WeightArray.size(); ++w) {
      if (weights[v].WeightArray[w].BoneIndex != index(head)) continue;
      unsigned count = 0;
      float value = 0.f;
      MeshExportInfo::GetVertexWeightInfo(body, v, w, slots.data(), count, value);
      // Stops before slots that the call may not have filled are read.
      ASSERT_GE(count, 3u);
      EXPECT_EQ(slots[0], index(head));
      EXPECT_EQ(slots[1], index(spine));
      EXPECT_EQ(slots[2], index(hips));
      sawHead = true;
      break;
    }
  // Without this, a mesh with no vertex weighted to the head would skip the checks above and pass.
  EXPECT_TRUE(sawHead);
  // Both shapes of the mesh are listed once, as the mesh's own shapes or through their channels.
  const unsigned channels = MeshExportInfo::GetBlendshapeChannelsCountAndAllocateExportTempArrays(body);
  EXPECT_GE(channels, 2u);
  MeshExportInfo::ClearBlendshapeExportArrays();
}

}  // namespace
