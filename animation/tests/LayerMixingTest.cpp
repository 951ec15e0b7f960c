// Mixing an animation's layers: key search, fade weights, blends, additive layers and their inverse.

#include "animation/AnimStackKey.h"
#include "animation/LayerMixing.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <gtest/gtest.h>

using namespace keymathtest;

namespace {

CAnimStackKey Entry(int time, uint16_t fadeIn = 0, uint16_t fadeOut = 0) {
  CAnimStackKey key;
  key.Time = time;
  key.FadeIn = fadeIn;
  key.FadeOut = fadeOut;
  return key;
}

TEST(LayerMixing, FadeWeights) {
  struct Case {
    const char* name;
    std::vector<CAnimStackKey> times;
    int frame;
    float weight;
  };
  const std::vector<CAnimStackKey> fadeIn = {Entry(10, 4), Entry(20)};
  const std::vector<CAnimStackKey> overlap = {Entry(0, 0, 10), Entry(20, 10), Entry(30)};
  const std::vector<CAnimStackKey> inOnly = {Entry(0), Entry(20, 5), Entry(30)};
  const Case cases[] = {
      {"fade-in half way", fadeIn, 8, 0.5f},
      {"fade-in quarter", fadeIn, 7, 0.25f},
      {"fade-in start", fadeIn, 6, 0.f},
      {"before the fade-in", fadeIn, -20, 0.f},
      {"fade-out only", overlap, 2, 0.8f},
      {"between the fades", overlap, 10, 0.f},
      {"fade-in only", overlap, 18, 0.8f},
      {"fade-in without fade-out after key", inOnly, 1, 0.f},
      {"fade-in window start", inOnly, 15, 0.f},
      {"fade-in window", inOnly, 16, 0.2f},
      {"last entry, fade-out before it", {Entry(0, 0, 20), Entry(10)}, 10, 0.5f},
      {"single entry", {Entry(10, 4)}, 3, 1.f},
  };
  for (const Case& c : cases) {
    const StackKeySearch search = SearchStackKey(c.times, c.frame);
    EXPECT_FALSE(search.exact) << c.name;
    EXPECT_FLOAT_EQ(search.weight, c.weight) << c.name;
    float opacity = 0.5f;
    ComputeOpacity(opacity, search.index, c.frame, c.times);
    EXPECT_FLOAT_EQ(opacity, 0.5f * c.weight) << c.name;
  }
  // On a key the layer shows that key unfaded, whatever the fades around it.
  for (int frame : {0, 20}) {
    const StackKeySearch search = SearchStackKey(overlap, frame);
    EXPECT_TRUE(search.exact);
    EXPECT_EQ(search.index, frame == 0 ? 0u : 1u);
    EXPECT_EQ(search.weight, 1.f);
  }
  // The closing entry is never a key: past the keys the index is the last entry.
  const StackKeySearch past = SearchStackKey(overlap, 30);
  EXPECT_FALSE(past.exact);
  EXPECT_EQ(past.index, 2u);
}

LayerSample Layer(const CMRSKey& value, float opacity, unsigned additive = 0,
                  unsigned mask = TrackTypeMRS::AllTracksMRS) {
  LayerSample layer;
  layer.contributes = true;
  layer.additive = additive;
  layer.opacity = opacity;
  layer.channelMask = mask;
  layer.value = value;
  return layer;
}

CMRSKey Key(float tx, float sx = 1.f) {
  CMRSKey key;
  key.translationX = tx;
  key.scaleX = sx;
  return key;
}

TEST(LayerMixing, BlendsAndAdditiveLayers) {
  PrepareAdapters();
  // Half a blend toward 2 from the identity gives 1; composed after a useful key of 1, 2.
  const std::vector<LayerSample> half = {Layer(Key(2.f), 0.5f)};
  EXPECT_FLOAT_EQ(MixLayers(half).translationX, 1.f);
  EXPECT_FLOAT_EQ(ComputeMixedLTK(Key(1.f), half).translationX, 2.f);

  // Additive at half opacity: translation 2 adds 1, scale 4 doubles.
  const CMRSKey additive = MixLayers({Layer(Key(2.f, 4.f), 0.5f, 1)});
  EXPECT_FLOAT_EQ(additive.translationX, 1.f);
  EXPECT_FLOAT_EQ(additive.scaleX, 2.f);
  const CMRSKey onBase = ComputeMixedLTK(Key(3.f, 3.f), {Layer(Key(2.f, 4.f), 0.5f, 1)});
  EXPECT_FLOAT_EQ(onBase.translationX, 4.f);
  EXPECT_FLOAT_EQ(onBase.scaleX, 6.f);

  // Two full layers on one channel: the top one (entry 0) wins; a hidden one changes nothing.
  LayerSample hidden = Layer(Key(9.f), 1.f);
  hidden.contributes = false;
  EXPECT_FLOAT_EQ(MixLayers({Layer(Key(5.f), 1.f), Layer(Key(7.f), 1.f), hidden}).translationX, 5.f);
  EXPECT_FLOAT_EQ(MixLayers({hidden}).translationX, 0.f);

  // A mask without the scale bits keeps the accumulated scale.
  const CMRSKey translated =
      MixLayers({Layer(Key(2.f, 4.f), 1.f, 0, TrackTypeMRS::TranslateXYZ), Layer(Key(0.f, 3.f), 1.f)});
  EXPECT_FLOAT_EQ(translated.translationX, 2.f);
  EXPECT_FLOAT_EQ(translated.scaleX, 3.f);
}

TEST(LayerMixing, AntiMixUndoesMixing) {
  PrepareAdapters();
  CMRSKey beneath = Key(1.5f, 2.f);
  beneath.rotation = Quatf(0.9f, 0.1f, 0.3f, -0.2f) / glm::length(Quatf(0.9f, 0.1f, 0.3f, -0.2f));
  CMRSKey value = Key(-3.f, 0.5f);
  value.rotation = Quatf(0.7f, -0.4f, 0.1f, 0.5f) / glm::length(Quatf(0.7f, -0.4f, 0.1f, 0.5f));
  for (unsigned additive : {0u, 1u}) {
    SCOPED_TRACE(additive ? "additive" : "blend");
    const LayerSample layer = Layer(value, 0.4f, additive);
    CMRSKey mixed = beneath;
    MixLayer(mixed, layer);
    // The key beneath from the mixed result and the layer's value.
    CMRSKey base;
    AntiMixLayer(base, mixed, layer, true);
    EXPECT_NEAR(base.translationX, beneath.translationX, 1e-5f);
    EXPECT_NEAR(base.scaleX, beneath.scaleX, 1e-5f);
    EXPECT_TRUE(QuatNear(beneath.rotation, base.rotation, 1e-4f) ||
                QuatNear(-beneath.rotation, base.rotation, 1e-4f));
    // The layer value from the key beneath and the mixed result, written in place.
    CMRSKey solved = beneath;
    AntiMixLayer(solved, mixed, layer, false);
    EXPECT_NEAR(solved.translationX, value.translationX, 1e-5f);
    EXPECT_NEAR(solved.scaleX, value.scaleX, 1e-5f);
  }
  // No answer under a full blend: the mixed channel is written.
  CMRSKey result = Key(8.f);
  AntiMixLayer(result, Key(4.f), Layer(Key(4.f), 1.f), true);
  EXPECT_FLOAT_EQ(result.translationX, 4.f);
}

TEST(LayerMixing, FieldOfView) {
  EXPECT_EQ(ComputeFOVValue({}), 30.f);
  // Bottom layer 40 in full, top layer 60 at half: 50.
  EXPECT_FLOAT_EQ(ComputeFOVValue({{60.f, 0.5f}, {40.f, 1.f}}), 50.f);
  EXPECT_EQ(ComputeFOVValue({{60.f, 0.f}}), 30.f);
}

}  // namespace
