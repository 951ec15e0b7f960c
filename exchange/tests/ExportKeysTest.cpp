// What the export's tables report for stored keys and shapes: scales kept away from zero with their
// sign, flat slopes at the key that closes a cycle, a layer's weight, mode and mute, and a shape
// shared by two channels handed to the library once.
#include "exchange/AnimExportInfo.h"
#include "exchange/MeshExportInfo.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfo.h"
#include "app/preferences/ExportPreferences.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "exchange/FBXImportCallback.h"
#include "exchange/StringPool.h"
#include "exchange/tests/FBXImportFixture.h"
#include "exchange/tests/FakeFbxLibrary.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Translation and rotation of the test joint are zero and its scale is one, the values the
// reference pose check expects back.
const Vector4 kZero(0, 0, 0, 1), kOne(1, 1, 1, 1);
constexpr float kSecondsPerFrame = 1.f / 30.f;

// Fixture that builds an animation through the import callback instead of reading a file, then
// asks the export's tables for it as the library would. Tests change keys, tangents or flags
// directly and create the table object afterwards, so that it reports the changed state.
class ExportKeysTest : public FBXImportFixture {
 protected:
  void SetUp() override {
    // The key operations of the running program.
    CMRSKey::BuildAdaptersList();
    FBXImportFixture::SetUp();
  }
  // The flags are restored before the base teardown, and the key statics are released last, after
  // the base teardown has dealt with the scene that holds the keys.
  void TearDown() override {
    SetFlags(CExportPreferences::DefaultFlags);
    StringPool::Release();
    FBXImportFixture::TearDown();
    CMRSKeyStaticsManager::Release();
  }
  static void SetFlags(uint32_t flags) {
    SetMemberValue(CExportPreferences::Find(), CExportPreferences::__ExportFlags, flags);
  }
  // A joint "Hips" whose animation keys translation x at frames 0, 10, 20 and 30.
  void BuildWalk() {
    // The callback is driven by hand in the order an import uses: frame length, bone, animation,
    // keys, and at the end the merge that turns the collected keys into the character's animation.
    CFBXImportCallback callback(_scene, QStringLiteral("/a/Hero.fbx"), fakefbx::Queries());
    callback.SetFrameLength(kSecondsPerFrame);
    int handle = 0;
    _hips = static_cast<CJoint*>(
        callback.AddBone(nullptr, &handle, QStringLiteral("Hips"), kZero, kZero, kOne, 1));
    AnimImport* walk = callback.CreateAnim(QStringLiteral("Walk"));
    // The steps are uneven (10, 20 and 5 units), so the keys do not lie on a straight line.
    const float x[] = {0.f, 10.f, 30.f, 35.f};
    for (int k = 0; k < 4; ++k) {
      // Key times are in seconds: key 2 lies at frame 20, which is 20 / 30 = 0.667 s.
      const double t = k * 10 * double(kSecondsPerFrame);
      walk->AddTransKeyX(_hips, t, x[k]);
      // The other translation axes and the scale get constant keys at the same times, so each key
      // time has a complete set of values for both.
      walk->AddTransKeyY(_hips, t, 0.f);
      walk->AddTransKeyZ(_hips, t, 0.f);
      walk->AddScaleKeyX(_hips, t, 1.f);
      walk->AddScaleKeyY(_hips, t, 1.f);
      walk->AddScaleKeyZ(_hips, t, 1.f);
    }
    // Only after this call does the character have the animation that the lines below look up.
    callback.CreateAnimsMergeLayers();
    _character = CCharacter::FindCharacter(_hips);
    _animation = _character->GetCurrentAnim();
    ASSERT_NE(_animation, nullptr);
    ASSERT_EQ(_animation->GetStackList().GetCount(), 1u);
    _stack = _animation->GetStackList()[0];
    _stack->CleanTrackList();
    // Yields null if the joint has no track in this stack or one of another type, and the next
    // line stops the test then.
    _track = dynamic_cast<CAnimTrackMRS*>(_hips->GetTrack(_stack));
    ASSERT_NE(_track, nullptr);
    // The tests address the joint as controller 0 of the export's tables, which holds only if it
    // is the character's first controller.
    ASSERT_TRUE(_character->GetControllers().GetCount() >= 1 && _character->GetControllers()[0] == _hips);
  }

  // These point into the scene and own nothing. BuildWalk fills them, so a test that doesn't call
  // it finds them null.
  CJoint* _hips = nullptr;
  CCharacter* _character = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
  CAnimTrackMRS* _track = nullptr;
};

TEST_F(ExportKeysTest, ScalesStayAwayFromZeroWithTheirSign) {
  ASSERT_NO_FATAL_FAILURE(BuildWalk());
  // Baking is turned off so that the stored keys themselves are reported, at their own times.
  SetFlags(CExportPreferences::DefaultFlags & ~CExportPreferences::BakeAnimations);
  // A scale closer to zero than 0.001 is moved out to 0.001 on its own side: -0.0002 becomes
  // -0.001 and 0.0005 becomes 0.001. Zero itself counts as positive, while -2 and 3 pass
  // unchanged.
  const struct {
    float stored, written;
  } cases[] = {{0.f, 0.001f},     {-2.f, -2.f},     {-0.0002f, -0.001f},
               {0.0005f, 0.001f}, {0.001f, 0.001f}, {3.f, 3.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CKeyMRS* key = _track->GetKeyMRS(1);
    // The key hands out its values as a copy, so the changed scale must be written back with
    // SetMRS.
    CMRSKey value = key->GetMRS();
    value.scaleX = value.scaleY = value.scaleZ = c.stored;
    key->SetMRS(value);
    // The key was changed behind the track's back, so the values the track keeps in its cache are
    // dropped before the tables read it.
    _track->CleanCache();
    AnimExportInfo info(_animation, _character, kSecondsPerFrame);
    // One entry for each stored key, at frames 0, 10, 20 and 30.
    ASSERT_EQ(AnimExportInfo::GetScaleKeyCount(&info, _stack, 0), 4u);
    float time = 0.f, values[3], out[3], in[3];
    unsigned codes[3];
    AnimExportInfo::GetScaleKeyInfo(&info, _stack, 0, 1, time, values, codes, out, in);
    EXPECT_FLOAT_EQ(time, 10 * kSecondsPerFrame);
    for (float v : values) EXPECT_FLOAT_EQ(v, c.written);
  }
  // The reference pose goes out the same way.
  AnimExportInfo info(_animation, _character, kSecondsPerFrame);
  // Nine floats, of which the last three are the scale. The joint was created with scale one, far
  // from the limit, so it comes back unchanged.
  float reference[9];
  AnimExportInfo::GetRefPoseInfo(&info, 0, reference);
  for (int c = 6; c < 9; ++c) EXPECT_FLOAT_EQ(reference[c], 1.f);
}

TEST_F(ExportKeysTest, TheKeyClosingACycleHasFlatSlopes) {
  ASSERT_NO_FATAL_FAILURE(BuildWalk());
  SetFlags(CExportPreferences::DefaultFlags & ~CExportPreferences::BakeAnimations);
  // Tangents of x set by hand: 2 and 3 units a frame out of and into every key.
  for (unsigned k = 0; k < _track->GetKeyCount(); ++k)
    for (bool in : {true, false}) {
      // The type is set to custom before the values are given, for both sides of each key.
      _track->SetTangentType(int(k), 0, CTangentInfo::Custom, in);
      // One slot per channel, nine in all; only the first, translation x, gets a slope.
      std::vector<float> tangent(9, 0.f);
      tangent[0] = in ? 3.f : 2.f;
      _track->BuildTangentKeyFromChannelValues(int(k), in, tangent);
    }
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "playing once");
    // The first argument sets flags and the second clears them, so each pass states the loop flag
    // explicitly and doesn't depend on the one before.
    _stack->ModifyFlags(loop ? CAnimStack::FlagLoop : 0u, loop ? 0u : CAnimStack::FlagLoop);
    AnimExportInfo info(_animation, _character, kSecondsPerFrame);
    const unsigned count = AnimExportInfo::GetTranslateKeyCount(&info, _stack, 0);
    // At least four, because a looping stack may report a further key that closes the cycle.
    ASSERT_GE(count, 4u);
    const unsigned last = _stack->GetTimeArraySize() - 2;  // the last key of a cycle
    for (unsigned k = 0; k < count; ++k) {
      float time = 0.f, values[3], out[3], in[3];
      unsigned codes[3];
      AnimExportInfo::GetTranslateKeyInfo(&info, _stack, 0, k, time, values, codes, out, in);
      unsigned index = 0;
      // Translates the exported key number into the entry of the stack's time array. The
      // expectations below go by that entry, since the key number alone does not tell which key
      // closes the cycle.
      AnimExportInfo::ComputeKeyIndexAndTimeConsideringLoopKey(_stack, k, kSecondsPerFrame, index, time);
      SCOPED_TRACE(testing::Message() << "key " << k << ", entry " << index);
      if (index == last) {
        // Zero on all three axes, even though x was given slopes of 2 and 3 at this key as at the
        // others.
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(out[c], 0.f);
          EXPECT_EQ(in[c], 0.f);
        }
      } else if (index == 1) {
        // Ten frames to the next key: the tangents over its length in seconds.
        EXPECT_FLOAT_EQ(out[0], 2.f / (10 * kSecondsPerFrame));
        // Stored slopes cover the whole step to the next key, here 10 frames or 1/3 s. The
        // outgoing 2 therefore becomes 6 units a second and the incoming 3 becomes 9.
        EXPECT_FLOAT_EQ(in[0], 3.f / (10 * kSecondsPerFrame));
      }
    }
  }
}

TEST_F(ExportKeysTest, ALayerReportsItsWeightModeAndMute) {
  ASSERT_NO_FATAL_FAILURE(BuildWalk());
  SetFlags(CExportPreferences::DefaultFlags & ~CExportPreferences::BakeAnimations);
  // The rows build on each other: the second clears only the visible flag and relies on the first
  // having cleared the additive one, so the order matters.
  const struct {
    uint32_t set, clear;
    float opacity;
    bool muted, additive;
  } cases[] = {
      {CAnimStack::FlagVisible, CAnimStack::FlagAdditive, 1.f, false, false},
      {0, CAnimStack::FlagVisible, 0.5f, true, false},
      {CAnimStack::FlagVisible | CAnimStack::FlagAdditive, 0, 0.25f, false, true},
      {CAnimStack::FlagAdditive, CAnimStack::FlagVisible, 1.f, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags +" << c.set << " -" << c.clear);
    _stack->ModifyFlags(c.set, c.clear);
    SetMemberValue(_stack, CAnimStack::__Opacity, c.opacity);
    AnimExportInfo info(_animation, _character, kSecondsPerFrame);
    ASSERT_EQ(AnimExportInfo::GetLayerCount(&info), 1);
    void* layer = AnimExportInfo::GetLayerId(&info, 0);
    // The layer's identifier is the stack pointer itself, which the calls below take back to find
    // the layer.
    EXPECT_EQ(layer, _stack);
    // Opacity runs from 0 to 1 and the weight in percent, so 0.25 becomes 25. Muting does not
    // touch it: the hidden layer at 0.5 still reports 50.
    EXPECT_FLOAT_EQ(AnimExportInfo::GetLayerWeight(&info, layer), c.opacity * 100.f);
    EXPECT_EQ(AnimExportInfo::GetLayerMutedInfo(&info, layer), c.muted);
    EXPECT_EQ(AnimExportInfo::IsAdditiveLayer(&info, layer), c.additive);
  }
}

TEST_F(ExportKeysTest, AShapeSharedByTwoChannelsIsHandedOverOnceAndReferencedWithEachWeight) {
  Import(QStringLiteral(KESTRUNE_TEST_DATA "/character.fbx"));
  auto* body = Named<CMesh>(QStringLiteral("Body"));
  auto* smile = Named<CBlendshapeController>(QStringLiteral("Smile"));
  ASSERT_TRUE(body && smile);
  ASSERT_EQ(smile->GetBlendshapeChannelArray().GetCount(), 1u);
  CBlendshape* shape =
      smile->GetBlendshapeChannelArray()[0]->GetBlendshapeInfoArray()[0]->GetBlendshape().Get();
  ASSERT_NE(shape, nullptr);
  // A second controller whose channel holds the same shape at -0.5.
  CBlendshapeSimpleController* grin = CBlendshapeFn::AddBlendshapeSimpleController(
      body->FindCharacter_Tmp(), QStringLiteral("Grin"), body, true, shape);
  ASSERT_NE(grin, nullptr);
  ASSERT_EQ(grin->GetBlendshapeChannelArray().GetCount(), 1u);
  SetMemberValue(grin->GetBlendshapeChannelArray()[0]->GetBlendshapeInfoArray()[0],
                 CBlendshapeInfoBlendshape::__Position, -0.5f);

  // Comes before the channels are counted, as the two steps build on state shared by the static
  // functions rather than on an object.
  MeshExportInfo::FillExportedNodes(nullptr);
  // Smile, Blink and Grin; the shapes of the mesh all go out through these channels.
  const unsigned channels = MeshExportInfo::GetBlendshapeChannelsCountAndAllocateExportTempArrays(body);
  ASSERT_EQ(channels, 3u);
  std::vector<QString> names;
  unsigned written = 0;
  int libraryShape = 0;
  void* smileHandle = nullptr;
  for (unsigned c = 0; c < channels; ++c) {
    QString name;
    ASSERT_EQ(MeshExportInfo::GetBlendshapeChannelNameAndShapesCount(c, name), 1u);
    names.push_back(name);
    QString shapeName;
    // A count of 0 means that the shape went out with an earlier channel and must be referenced
    // instead of written again.
    const unsigned points = MeshExportInfo::GetShapeNameAndPointsCount(body, c, 0, shapeName);
    // Starts at a value that is never expected, so a call that leaves the weight untouched fails
    // the check.
    float weight = -1.f;
    if (points > 0) {
      ++written;
      EXPECT_EQ(points, body->GetVertexArray().size());
      std::vector<Vector4> moved(points);
      // A different address for each channel plays the part of the library's shape object. It is
      // only compared, to see which object a later reference leads to.
      void* handle = &libraryShape + c;
      MeshExportInfo::GetShapePointsAndWeight(body, c, 0, moved.data(), weight, handle);
      EXPECT_FLOAT_EQ(weight, 100.f);
      if (name == QStringLiteral("Smile")) smileHandle = handle;
    } else {
      // The shape already written: referenced, with this channel's own weight.
      EXPECT_EQ(name, QStringLiteral("Grin"));
      // The reference must lead to the object registered for Smile, so Smile has to come before
      // Grin in the channel order.
      EXPECT_EQ(MeshExportInfo::GetCorrespondingFbxShapeAndWeight(c, 0, weight), smileHandle);
      // The position of -0.5 is reported as a weight of 50, its size in percent without the sign.
      EXPECT_FLOAT_EQ(weight, 50.f);
    }
  }
  // Smile and Blink carry points; Grin only refers to the shape of Smile.
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("Grin")), 1);
  MeshExportInfo::ClearBlendshapeExportArrays();
}

}  // namespace

namespace {

TEST_F(ExportKeysTest, ShapeWeightKeysGoOutAtTheirLayersKeysAndCycles) {
  Import(QStringLiteral(KESTRUNE_TEST_DATA "/character.fbx"));
  auto* body = Named<CMesh>(QStringLiteral("Body"));
  auto* smile = Named<CBlendshapeController>(QStringLiteral("Smile"));
  ASSERT_TRUE(body && smile);
  // Weight keys of 0 %, 100 % and 50 % at frames 0, 10 and 20, as an imported file delivers them.
  const float secondsPerFrame = 1.f / static_cast<float>(_scene->GetFrameRate());
  CFBXImportCallback callback(_scene, QStringLiteral("/a/Face.fbx"), fakefbx::Queries());
  callback.SetFrameLength(secondsPerFrame);
  AnimImport* keys = callback.CreateAnim(QStringLiteral("Talk"));
  const float weights[] = {0.f, 100.f, 50.f};
  // Times are in seconds and weights in percent, so the export is expected to give back the same
  // numbers without scaling.
  for (int k = 0; k < 3; ++k) keys->AddShapeWeightKey(smile, 10 * k * secondsPerFrame, weights[k]);
  callback.CreateAnimsMergeLayers();
  CAnimation* talk = smile->FindCharacter_Tmp()->GetCurrentAnim();
  ASSERT_NE(talk, nullptr);
  ASSERT_EQ(talk->GetStackList().GetCount(), 1u);
  CAnimStack* stack = talk->GetStackList()[0];

  SetFlags(CExportPreferences::DefaultFlags & ~CExportPreferences::BakeAnimations);
  MeshExportInfo::FillExportedNodes(nullptr);
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "playing once");
    stack->ModifyFlags(loop ? CAnimStack::FlagLoop : 0u, loop ? 0u : CAnimStack::FlagLoop);
    // Created inside the loop, after the flag is changed, so that each pass reads the stack in its
    // current state.
    AnimExportInfo info(talk, smile->FindCharacter_Tmp(), secondsPerFrame);
    const unsigned channels = MeshExportInfo::GetBlendshapeChannelsCountAndAllocateExportTempArrays(body);
    // The channel count stands for "not found", as no valid index reaches it; the assertion after
    // the loop relies on that.
    unsigned channel = channels;
    for (unsigned c = 0; c < channels; ++c) {
      QString name;
      MeshExportInfo::GetBlendshapeChannelNameAndShapesCount(c, name);
      if (name == QStringLiteral("Smile")) channel = c;
    }
    ASSERT_LT(channel, channels);
    float* times = nullptr;
    float* values = nullptr;
    // Allocates the two arrays and hands them to the caller, who frees them with delete[] below.
    // The returned count is the length of both.
    const unsigned n = MeshExportInfo::GetBlendshapeChannelAnimation(&info, channel, 0, stack, times, values);
    // A loop adds the key that closes it: the first key's weight one frame after the last key.
    const std::vector<int> frames = loop ? std::vector<int>{0, 10, 20, 21} : std::vector<int>{0, 10, 20};
    const std::vector<float> expected =
        loop ? std::vector<float>{0.f, 100.f, 50.f, 0.f} : std::vector<float>{0.f, 100.f, 50.f};
    ASSERT_EQ(n, frames.size());
    for (unsigned k = 0; k < n; ++k) {
      EXPECT_NEAR(times[k], frames[k] * secondsPerFrame, 1e-5f) << k;
      EXPECT_NEAR(values[k], expected[k], 1e-3f) << k;
    }
    delete[] times;
    delete[] values;
    // Paired with the allocating count at the top of each pass, so the second pass starts with new
    // arrays.
    MeshExportInfo::ClearBlendshapeExportArrays();
  }
}

}  // namespace
