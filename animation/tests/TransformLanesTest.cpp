// Four frames of a controller mixed and placed side by side give, lane by lane, what the one-frame
// rules give: the layer mix, the local key after the base and the global transform under the parent.

#include "animation/LayerMixing.h"
#include "animation/internal/TransformLanes.h"
#include "scene/TransformComposition.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <vector>

using namespace keymathtest;
using transformlanes::kLanes;

namespace {

Quatf Turn(float degrees, const Vec3f& axis) {
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

CMRSKey Key(const Vec3f& t, const Quatf& q, const Vec3f& s = Vec3f(1.f)) {
  return CMRSKey(t, q, s);
}

// One layer of one frame.
struct Layer {
  CMRSKey value;
  float weight;
};

// One frame of the controller: its parent's global transform and its layers' values.
struct Frame {
  const char* name;
  Transform parent;
  std::vector<Layer> layers;
};

// Every layer of a frame shares the layer flags of the case.
struct LayerFlags {
  unsigned additive;
  unsigned mask;
};

Transform Placed(const Vec3f& t, const Quatf& q, const Vec3f& s) {
  return Transform(Key(t, q, s).Compose(), s);
}

// What the one-frame rules give for `frame`.
Transform Expected(const Frame& frame, const std::vector<LayerFlags>& flags, const CMRSKey& base,
                   bool compensate) {
  CMRSKey mixed;
  for (size_t l = 0; l < flags.size(); ++l) {
    LayerSample sample;
    sample.contributes = true;
    sample.additive = flags[l].additive;
    sample.opacity = frame.layers[l].weight;
    sample.channelMask = flags[l].mask;
    sample.value = frame.layers[l].value;
    MixLayer(mixed, sample);
  }
  CMRSKey local;
  local.Compose(base, mixed);
  return TransformComposition::ComposeGlobal(frame.parent, local, compensate);
}

// Runs the frames four at a time through the lanes, with and without scale compensation, and
// compares every lane with the one-frame rules.
void ExpectLanesMatch(const std::vector<Frame>& frames, const std::vector<LayerFlags>& flags,
                      const CMRSKey& base) {
  // The one-frame rules act once the channel adapters exist.
  PrepareAdapters();
  for (const bool compensate : {false, true}) {
    for (size_t first = 0; first < frames.size(); first += kLanes) {
      const Frame* lanes[kLanes];
      for (size_t lane = 0; lane < kLanes; ++lane)
        lanes[lane] = &frames[std::min(first + lane, frames.size() - 1)];
      transformlanes::KeyLanes mixed = transformlanes::KeyLanes::Identity();
      for (size_t l = 0; l < flags.size(); ++l) {
        transformlanes::KeyLanes value;
        alignas(16) float weights[kLanes];
        const CMRSKey* values[kLanes];
        for (size_t lane = 0; lane < kLanes; ++lane) {
          values[lane] = &lanes[lane]->layers[l].value;
          weights[lane] = lanes[lane]->layers[l].weight;
        }
        value.SetLanes(values);
        transformlanes::MixLanes(mixed, value, weights, flags[l].additive, flags[l].mask);
      }
      transformlanes::ComposeAfterBase(mixed, base, mixed);
      Transform results[kLanes];
      Transform* out[kLanes];
      const Transform* parents[kLanes];
      for (size_t lane = 0; lane < kLanes; ++lane) {
        // A poison value: every member must be written.
        results[lane].matrix = Mat4f(-7.f);
        results[lane].rotation = Quatf(-7.f, -7.f, -7.f, -7.f);
        results[lane].scale = Vec3f(-7.f);
        out[lane] = &results[lane];
        parents[lane] = &lanes[lane]->parent;
      }
      transformlanes::ComposeGlobalLanes(out, parents, mixed, compensate);
      for (size_t lane = 0; lane < kLanes; ++lane) {
        SCOPED_TRACE(testing::Message() << lanes[lane]->name << (compensate ? ", compensated" : ""));
        const Transform expected = Expected(*lanes[lane], flags, base, compensate);
        EXPECT_TRUE(MatrixNear(expected.matrix, results[lane].matrix, 1e-5f));
        EXPECT_TRUE(QuatNear(expected.rotation, results[lane].rotation, 1e-5f));
        EXPECT_TRUE(Vec3Near(expected.scale, results[lane].scale, 1e-6f));
      }
    }
  }
}

const Transform kIdentityParent;

TEST(TransformLanes, BlendedLayersUnderVariousParents) {
  // Three blended layers on every channel; each frame has its own parent, values and weights. The
  // parents cover the rarer cases the lanes hand to the one-frame rule: a zero scale under
  // compensation, a last row that is not affine, a mirrored or sheared result.
  const std::vector<LayerFlags> flags = {
      {0, TrackTypeMRS::AllTracksMRS}, {0, TrackTypeMRS::AllTracksMRS}, {0, TrackTypeMRS::AllTracksMRS}};
  const auto layers = [](float a, float w) {
    return std::vector<Layer>{
        {Key(Vec3f(a, 2.f, -1.f), Turn(30.f * a, Vec3f(1.f, 2.f, 0.5f)), Vec3f(1.f, 1.5f, 1.f)), 1.f},
        {Key(Vec3f(-a, 0.5f, 3.f), Turn(-70.f + a, Vec3f(0.f, 1.f, 0.f)), Vec3f(2.f, 1.f, 0.5f)), w},
        {Key(Vec3f(1.f, a, 0.f), -Turn(100.f, Vec3f(0.3f, 0.f, 1.f))), 1.f - w}};
  };
  Transform notAffine = Placed(Vec3f(1.f, 2.f, 3.f), Turn(20.f, Vec3f(0.f, 0.f, 1.f)), Vec3f(1.f));
  notAffine.matrix[0][3] = 0.25f;
  const std::vector<Frame> frames = {
      {"under the identity", kIdentityParent, layers(0.5f, 0.3f)},
      {"under a turned parent", Placed(Vec3f(4.f, -2.f, 9.f), Turn(120.f, Vec3f(1.f, 1.f, 0.f)), Vec3f(1.f)),
       layers(1.5f, 0.7f)},
      {"weights 0 and 1", Placed(Vec3f(0.f, 1.f, 0.f), Turn(-45.f, Vec3f(0.f, 1.f, 0.f)), Vec3f(1.f)),
       layers(-2.f, 0.f)},
      {"under an unevenly scaled parent",
       Placed(Vec3f(1.f), Turn(35.f, Vec3f(1.f, 0.f, 1.f)), Vec3f(3.f, 0.5f, 1.f)), layers(0.25f, 1.f)},
      {"under a parent scaled to zero",
       Placed(Vec3f(2.f), Turn(60.f, Vec3f(0.f, 1.f, 1.f)), Vec3f(0.f, 1.f, 1.f)), layers(1.f, 0.5f)},
      {"under a mirroring parent",
       Placed(Vec3f(0.f), Turn(10.f, Vec3f(1.f, 0.f, 0.f)), Vec3f(-1.f, 1.f, 1.f)), layers(0.75f, 0.4f)},
      {"under a parent not affine", notAffine, layers(0.1f, 0.9f)},
      // Half turns about each axis: the rotation's largest term is x, y or z in turn.
      {"half turn about x",
       Placed(Vec3f(0.f), Turn(179.f, Vec3f(1.f, 0.05f, 0.f)), Vec3f(1.f)),
       {{Key(Vec3f(0.f), Quatf(1.f, 0.f, 0.f, 0.f)), 1.f},
        {Key(Vec3f(0.f), Quatf(1.f, 0.f, 0.f, 0.f)), 0.f},
        {Key(Vec3f(0.f), Quatf(1.f, 0.f, 0.f, 0.f)), 0.f}}},
      {"half turn about y", Placed(Vec3f(0.f), Turn(179.f, Vec3f(0.f, 1.f, 0.05f)), Vec3f(1.f)),
       layers(0.f, 0.f)},
      {"half turn about z", Placed(Vec3f(0.f), Turn(179.f, Vec3f(0.05f, 0.f, 1.f)), Vec3f(1.f)),
       layers(0.f, 0.f)},
  };
  for (const CMRSKey& base :
       {CMRSKey(), Key(Vec3f(0.f, 3.f, 0.f), Turn(15.f, Vec3f(0.f, 0.f, 1.f)), Vec3f(2.f))}) {
    SCOPED_TRACE(base.translationY == 0.f ? "identity base" : "turned base");
    ExpectLanesMatch(frames, flags, base);
  }
}

TEST(TransformLanes, ChannelMasksAndAdditiveLayers) {
  // A layer only moving, one only turning and scaling additively, one blending the scale alone, and
  // a turn whose blended sum vanishes (the identity then).
  const std::vector<LayerFlags> flags = {
      {0, TrackTypeMRS::TranslateX | TrackTypeMRS::TranslateZ},
      {1, TrackTypeMRS::RotateXYZ | TrackTypeMRS::ScaleY | TrackTypeMRS::TranslateY},
      {0, TrackTypeMRS::ScaleXYZ},
      {0, TrackTypeMRS::RotateXYZ},
  };
  const auto frame = [](const char* name, float a, float w, const Quatf& last) {
    return Frame{name,
                 Placed(Vec3f(a, 1.f, 0.f), Turn(40.f * a, Vec3f(0.f, 1.f, 0.f)), Vec3f(1.f, 2.f, 1.f)),
                 {{Key(Vec3f(a, 5.f, -a), Turn(90.f, Vec3f(1.f, 0.f, 0.f)), Vec3f(9.f)), w},
                  {Key(Vec3f(2.f, 3.f, 4.f), Turn(50.f * a, Vec3f(1.f, 1.f, 0.f)), Vec3f(2.f, 0.5f, 3.f)), w},
                  {Key(Vec3f(7.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(0.5f, 1.5f, 2.f)), 1.f - w},
                  {Key(Vec3f(0.f), last), 1.f}}};
  };
  const std::vector<Frame> frames = {
      frame("partial weights", 0.5f, 0.25f, Turn(20.f, Vec3f(0.f, 0.f, 1.f))),
      frame("full weight", 1.f, 1.f, Turn(-20.f, Vec3f(0.f, 0.f, 1.f))),
      frame("no weight", -1.f, 0.f, Turn(160.f, Vec3f(1.f, 0.f, 0.f))),
      frame("vanishing blend", 2.f, 0.6f, Quatf(0.f, 0.f, 0.f, 0.f)),
      frame("negative additive angle", -0.5f, 0.8f, Turn(5.f, Vec3f(0.f, 1.f, 0.f))),
  };
  ExpectLanesMatch(frames, flags, Key(Vec3f(1.f, 0.f, 0.f), Turn(-30.f, Vec3f(0.f, 1.f, 0.f)), Vec3f(1.f)));
}

TEST(TransformLanes, KeysGatheredIntoLanesKeepEveryChannelInItsPlace) {
  // Every channel of every lane holds its own value, so that a channel read from a neighbour's place
  // or from another key shows.
  CMRSKey keys[kLanes];
  const CMRSKey* pointers[kLanes];
  for (size_t lane = 0; lane < kLanes; ++lane) {
    const float f = 100.f * static_cast<float>(lane + 1);
    keys[lane] = Key(Vec3f(f + 1.f, f + 2.f, f + 3.f), Quatf(f + 7.f, f + 4.f, f + 5.f, f + 6.f),
                     Vec3f(f + 8.f, f + 9.f, f + 10.f));
    pointers[lane] = &keys[lane];
  }
  transformlanes::KeyLanes lanes;
  lanes.SetLanes(pointers);
  for (size_t lane = 0; lane < kLanes; ++lane) {
    SCOPED_TRACE(lane);
    const CMRSKey got = lanes.Get(lane);
    EXPECT_EQ(got.GetTranslation(), keys[lane].GetTranslation());
    EXPECT_EQ(got.rotation, keys[lane].rotation);
    EXPECT_EQ(got.GetScale(), keys[lane].GetScale());
  }
}

}  // namespace
