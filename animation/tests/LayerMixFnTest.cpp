// Layer mixing on documents: a joint's layers in an animation, read through its tracks.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/FrameList.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixFn.h"
#include "animation/MRSTrackReading.h"
#include "animation/StackKeyResolver.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <functional>

namespace {

class LayerMixFnTest : public scenetest::SceneKeysFixture {
 public:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Runner");
    _hip = Make<CJoint>("Hip", _character);
    _animation = Make<CAnimation>("Run", _character->GetAnimDummy());
    NewStack();
    NewStack();
    // "StackList" lists the top layer first.
    _top = _animation->GetStackList()[0];
    _bottom = _animation->GetStackList()[1];
    Finalize("Build");
  }

  // A new layer holding a track for the hip with keys at 0, 10 (closing entry 20) whose
  // translation x is 0 and 10.
  CAnimStack* NewStack() {
    CAnimStack* stack = NewKeyedLayer(_animation, {0, 10, 20}, {_hip});
    CAnimTrackMRS* track = TrackIn(stack, _hip);
    track->SetValue(0, TrackTypeMRS::TranslateX, 0.f);
    track->SetValue(1, TrackTypeMRS::TranslateX, 10.f);
    return stack;
  }
  CAnimTrackMRS* TrackOf(CAnimStack* stack) const {
    return dynamic_cast<CAnimTrackMRS*>(_hip->GetTrack(stack));
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _bottom = nullptr;
  CAnimStack* _top = nullptr;
};

TEST_F(LayerMixFnTest, TrackValuesOnAndBetweenKeys) {
  ASSERT_NE(TrackOf(_top), nullptr);
  ASSERT_EQ(_animation->GetStackList().GetCount(), 2u);
  const MRSTrackData data = ReadMRSTrackData(*TrackOf(_top), *_top);
  EXPECT_EQ(data.values.size(), 3u);
  EXPECT_EQ(data.spaces.size(), 2u);
  EXPECT_FLOAT_EQ(EvaluateMRSTrackAt(*TrackOf(_top), *_top, 0).translationX, 0.f);
  EXPECT_NEAR(EvaluateMRSTrackAt(*TrackOf(_top), *_top, 5).translationX, 5.f, 1e-4f);
  EXPECT_FLOAT_EQ(EvaluateMRSTrackAt(*TrackOf(_top), *_top, 30).translationX, 10.f);
  // A layer of a single entry has no frame: it shows key 0.
  TrackOf(_top)->SetValue(0, TrackTypeMRS::TranslateX, 4.f);
  _top->TimeArrayResize(1);
  ASSERT_EQ(TrackOf(_top)->GetKeyCount(), 1u);
  EXPECT_FLOAT_EQ(EvaluateMRSTrackAt(*TrackOf(_top), *_top, 7).translationX, 4.f);
}

TEST_F(LayerMixFnTest, TrackCacheServesFramesUntilTheTrackChanges) {
  CAnimTrackMRS* track = TrackOf(_top);
  ASSERT_NE(track, nullptr);
  // Keys at 0 and 10, closing entry 20, not looping: frames 0 to 10.
  ASSERT_NE(track->GetCache(_top), nullptr);
  EXPECT_EQ(track->GetCache(_top)->GetNbFrames(), 11u);
  const CMRSKey* five = track->GetInterpolValue(_top, 5);
  EXPECT_NEAR(five->translationX, 5.f, 1e-4f);
  EXPECT_EQ(track->GetInterpolValue(_top, 5), five);  // read from the cache, not rebuilt
  EXPECT_FLOAT_EQ(track->GetInterpolValue(_top, -4)->translationX, 0.f);
  EXPECT_FLOAT_EQ(track->GetInterpolValue(_top, 30)->translationX, 10.f);
  _hip->GetFileRoot<CFileObject>()->SetCurrentFrame(5);
  EXPECT_NEAR(track->GetInterpolChannelValue(_top, 0), 5.f, 1e-4f);
  EXPECT_FLOAT_EQ(track->GetInterpolValue(nullptr, 5)->translationX, 0.f);

  // A key edit drops the cache: the next read shows the new key.
  track->SetValue(1, TrackTypeMRS::TranslateX, 20.f);
  Finalize("Edit key");
  EXPECT_NEAR(track->GetInterpolValue(_top, 5)->translationX, 10.f, 1e-4f);
  // So does a change of the layer's times: key 1 at 20 (closing entry 30).
  _top->TimeArraySetKeyTime(2, 30);
  _top->TimeArraySetKeyTime(1, 20);
  Finalize("Retime");
  EXPECT_EQ(track->GetCache(_top)->GetNbFrames(), 21u);
  EXPECT_NEAR(track->GetInterpolValue(_top, 10)->translationX, 10.f, 1e-4f);
  // Looping, the last frame is key 0 again and frames wrap.
  _top->ModifyFlags(CAnimStack::FlagLoop, 0);
  Finalize("Loop");
  EXPECT_FLOAT_EQ(track->GetInterpolValue(_top, 30)->translationX,
                  track->GetInterpolValue(_top, 0)->translationX);
  EXPECT_FLOAT_EQ(track->GetInterpolValue(_top, 35)->translationX,
                  track->GetInterpolValue(_top, 5)->translationX);
  // A single-entry layer has no frame and shows key 0.
  track->SetValue(0, TrackTypeMRS::TranslateX, 4.f);
  _top->TimeArrayResize(1);
  Finalize("Cut");
  EXPECT_EQ(track->GetCache(_top)->GetNbFrames(), 0u);
  EXPECT_FLOAT_EQ(track->GetInterpolValue(_top, 7)->translationX, 4.f);
}

// A channel read alone (the Transform window's rows) equals that channel of the whole key's
// conversion, for keys turned about every axis, scaled and moved, on and between keys.
TEST_F(LayerMixFnTest, ChannelValueReadAloneEqualsTheWholeConversion) {
  CAnimTrackMRS* track = TrackOf(_top);
  ASSERT_NE(track, nullptr);
  const std::vector<float> keys[] = {{1.f, -2.f, 3.f, 0.3f, -1.2f, 2.9f, 1.f, 2.f, 0.5f},
                                     {-4.f, 0.f, 7.5f, 3.1f, 1.5707963f, -0.7f, -1.f, 0.25f, 3.f}};
  for (uint32_t k = 0; k < 2; ++k)
    for (unsigned c = 0; c < 9; ++c) track->SetValue(k, 1u << c, keys[k][c]);
  Finalize("Keys");
  CFileObject* document = _hip->GetFileRoot<CFileObject>();
  for (int frame : {0, 3, 7, 10}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    document->SetCurrentFrame(frame);
    std::vector<float> whole;
    track->GetInterpolValue(_top, frame)->ConvertToChannelValues(whole);
    ASSERT_EQ(whole.size(), 9u);
    for (unsigned c = 0; c < 9; ++c) EXPECT_EQ(track->GetInterpolChannelValue(_top, c), whole[c]) << c;
  }
  EXPECT_EQ(track->GetInterpolChannelValue(_top, 9), 0.f);
  EXPECT_EQ(track->GetInterpolChannelValue(nullptr, 0), 0.f);
}

TEST_F(LayerMixFnTest, LayersMixOntoTheUsefulKey) {
  const CMRSKey base = CLayerMixFn::ComputeMixedLTK(_hip, nullptr, 10);
  // The top layer at full opacity hides the bottom one.
  EXPECT_NEAR(CLayerMixFn::ComputeMixedLTK(_hip, _animation, 10).translationX, base.translationX + 10.f,
              1e-4f);

  // Half opacity on the top layer, bottom layer hidden: half of 10 on top of the base key.
  SetMemberValue(_top, CAnimStack::__Opacity, 0.5f);
  _bottom->ModifyFlags(0, CAnimStack::FlagVisible);
  EXPECT_NEAR(CLayerMixFn::ComputeMixedLTK(_hip, _animation, 10).translationX, base.translationX + 5.f,
              1e-4f);

  // Additive: the bottom layer's 10 plus half of the top one's 10.
  _bottom->ModifyFlags(CAnimStack::FlagVisible, 0);
  _top->ModifyFlags(CAnimStack::FlagAdditive, 0);
  EXPECT_NEAR(CLayerMixFn::ComputeMixedLTK(_hip, _animation, 10).translationX, base.translationX + 15.f,
              1e-4f);
  EXPECT_NEAR(CLayerMixFn::ComputeRelativeMixedMRSKey(_hip, _animation, {_top}, 10).translationX, 5.f, 1e-4f);

  // A fade-in of 4 on key 1 of the top layer weighs 0.5 two frames before it.
  _top->TimeArraySetFadeIn(1, 4);
  unsigned additive = 0, mask = 0;
  float opacity = 0.f;
  CMRSKey value;
  ASSERT_TRUE(CLayerMixFn::PrepareMixingData(_top, _hip, 8, additive, opacity, mask, value));
  EXPECT_EQ(additive, 1u);
  EXPECT_FLOAT_EQ(opacity, 0.25f);
  EXPECT_NEAR(value.translationX, 8.f, 1e-4f);
  ASSERT_TRUE(CLayerMixFn::PrepareMixingData(_top, _hip, 10, additive, opacity, mask, value));
  EXPECT_FLOAT_EQ(opacity, 0.5f);

  // An object outside the character (no controller index) shows its useful key alone.
  CJoint* loose = Make<CJoint>("Loose", _character->GetParent());
  ASSERT_LT(loose->GetControllerIndex(), 0);
  EXPECT_TRUE(CMRSKey::IsEqual(CLayerMixFn::ComputeMixedLTK(loose, _animation, 10), loose->GetUsefulLTK()));
  EXPECT_FALSE(CLayerMixFn::PrepareMixingData(_top, loose, 10, additive, opacity, mask, value));

  // The stack's value that gives a wanted mix over what lies beneath.
  CMRSKey beneath;
  CLayerMixFn::MixMatrix(beneath, _hip, _bottom, 10);
  CMRSKey wanted = beneath;
  wanted.translationX += 3.f;
  CMRSKey solved = beneath;
  CLayerMixFn::AntiMixMatrix(solved, wanted, _hip, _top, 10, false);
  EXPECT_NEAR(solved.translationX, 6.f, 1e-4f);
}

// The layer value that gives `wanted` at `frame`, from the mixing primitives: the layers below mixed,
// those above taken off, then the layer itself solved.
CMRSKey SolveWithPrimitives(CObject3D* object, CAnimation* animation, CAnimStack* stack,
                            const CMRSKey& wanted, int frame) {
  const size_t count = animation->GetStackList().GetCount();
  size_t position = 0;
  while (animation->GetStackList()[position] != stack) ++position;
  CMRSKey result;
  for (size_t i = count; i-- > position + 1;)
    CLayerMixFn::MixMatrix(result, object, animation->GetStackList()[i], frame);
  CMRSKey mixed = wanted;
  for (size_t i = 0; i < position; ++i) {
    CMRSKey beneath = mixed;
    CLayerMixFn::AntiMixMatrix(beneath, mixed, object, animation->GetStackList()[i], frame, true);
    mixed = beneath;
  }
  CLayerMixFn::AntiMixMatrix(result, mixed, object, stack, frame, false);
  return result;
}

void ExpectSameBits(const CMRSKey& a, const CMRSKey& b) {
  EXPECT_EQ(a.translationX, b.translationX);
  EXPECT_EQ(a.translationY, b.translationY);
  EXPECT_EQ(a.translationZ, b.translationZ);
  EXPECT_EQ(a.rotation.x, b.rotation.x);
  EXPECT_EQ(a.rotation.y, b.rotation.y);
  EXPECT_EQ(a.rotation.z, b.rotation.z);
  EXPECT_EQ(a.rotation.w, b.rotation.w);
  EXPECT_EQ(a.scaleX, b.scaleX);
  EXPECT_EQ(a.scaleY, b.scaleY);
  EXPECT_EQ(a.scaleZ, b.scaleZ);
}

// A resolver prepared once solves every key of a track as the layers read at that key's time do,
// through the track's own solve as well: under and over another layer, faded, additive, hidden, on
// the closing entry and with times that do not rise.
TEST_F(LayerMixFnTest, ResolverOnEachKeyMatchesTheLayersSolvedAtItsTime) {
  CMRSKey wanted;
  wanted.translationX = 7.f;
  wanted.translationY = -2.f;
  wanted.rotation = glm::angleAxis(0.6f, glm::normalize(Vec3f(0.3f, 1.f, 0.2f)));
  wanted.scaleY = 1.5f;
  TrackOf(_bottom)->SetValue(0, TrackTypeMRS::RotateX, 0.4f);
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"plain layers", [] {}},
      {"half opacity on top, fade-in on the top's key 1",
       [this] {
         SetMemberValue(_top, CAnimStack::__Opacity, 0.5f);
         _top->TimeArraySetFadeIn(1, 4);
       }},
      {"additive top", [this] { _top->ModifyFlags(CAnimStack::FlagAdditive, 0); }},
      {"hidden bottom", [this] { _bottom->ModifyFlags(0, CAnimStack::FlagVisible); }},
      {"top times that do not rise, key 0 faded in",
       [this] {
         _top->TimeArraySetKeyTime(0, 15);
         _top->TimeArraySetFadeIn(0, 10);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    for (CAnimStack* stack : {_top, _bottom}) {
      CAnimTrackMRS* track = TrackOf(stack);
      const CStackKeyResolver resolver(track);
      for (unsigned k = 0; k < stack->GetTimeArraySize(); ++k) {
        SCOPED_TRACE(k);
        const int frame = stack->Time(k);
        const CMRSKey expected = SolveWithPrimitives(_hip, _animation, stack, wanted, frame);
        ExpectSameBits(resolver.ResolveOnKey(wanted, k), expected);
        ExpectSameBits(resolver.Resolve(wanted, frame), expected);
        ExpectSameBits(track->ResolveStackMRS(wanted, Transform(), frame), expected);
      }
      // Between keys the faded layer is solved with its weight.
      ExpectSameBits(resolver.Resolve(wanted, 8), SolveWithPrimitives(_hip, _animation, stack, wanted, 8));
    }
  }
}

}  // namespace
