/*
 * Checks the channel adapters of CMRSKey, through which a key's translation, rotation and scale
 * are read, combined, mixed, differentiated and compared. Tests either call one adapter, found by
 * its mask, or a whole-key operation that goes through the adapter list. Translation and scale
 * have one adapter per float, while the three rotation bits share one that works on the
 * quaternion. The adapter list is static state shared by the suite: it is built once before the
 * first test, and the test that releases it must build it again.
 */
#include "scene/KeyAdapterBase.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/QuatMath.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace keymathtest;

namespace {

constexpr float kHalfSqrt2 = 0.70710678f;

class KeyAdapterTest : public testing::Test {
 protected:
  // Runs once for the suite and not per test, so a test that changes the adapter list has to
  // restore it.
  static void SetUpTestSuite() { PrepareAdapters(); }

  // The lookup is by exact mask. A single rotation bit or a union of two adapters gives null, so
  // callers pass 0x38 for rotation.
  static CKeyAdapterBase* Adapter(unsigned mask) { return CMRSKey::GetAdapter(mask); }
};

// The other channels keep the default key's values, which are translation 0, the identity rotation
// and scale 1. A result can therefore be traced to this one channel.
CMRSKey WithTranslationX(float x) {
  CMRSKey key;
  key.translationX = x;
  return key;
}

CMRSKey WithScaleX(float x) {
  CMRSKey key;
  key.scaleX = x;
  return key;
}

// The quaternion is stored as given, without normalising it or fixing its sign. The tests rely on
// this to pass in negated, zero and overlong ones.
CMRSKey WithRotation(const Quatf& q) {
  CMRSKey key;
  key.rotation = q;
  return key;
}

Quatf AboutZ(float degrees) {
  return glm::angleAxis(glm::radians(degrees), Vec3f(0.f, 0.f, 1.f));
}

TEST_F(KeyAdapterTest, SevenAdaptersInMemberOrderFoundByMaskAndByBit) {
  // 0x38 is 0x8 | 0x10 | 0x20, the three rotation bits in one adapter. The bits below it are
  // translation x, y, z and those above it scale x, y, z, so nine channels make seven adapters.
  // The order also fixes the order in which channel values are written.
  const std::vector<unsigned> masks{0x1, 0x2, 0x4, 0x38, 0x40, 0x80, 0x100};
  ASSERT_EQ(CMRSKey::AdaptersList.size(), masks.size());
  for (size_t i = 0; i < masks.size(); ++i) {
    EXPECT_EQ(CMRSKey::AdaptersList[i]->GetMask(), masks[i]) << i;
    EXPECT_EQ(CMRSKey::GetAdapter(masks[i]), CMRSKey::AdaptersList[i]) << i;
  }
  EXPECT_EQ(CMRSKey::AdaptersMap.size(), 7u);
  // 0x10 is a bit inside the rotation mask and 0x3 spans two adapters. Neither equals a registered
  // mask, so the exact lookup fails for both.
  EXPECT_EQ(CMRSKey::GetAdapter(0x10), nullptr);
  EXPECT_EQ(CMRSKey::GetAdapter(0x3), nullptr);

  struct BitCase {
    unsigned bit;
    unsigned mask;  // 0: no adapter
  };
  // Unlike GetAdapter, this search accepts part of a mask: the three rotation bits all lead to
  // 0x38. Bits above 0x100 belong to no channel.
  const BitCase bits[] = {{0x10, 0x38},   {0x8, 0x38}, {0x20, 0x38}, {0x1, 0x1},
                          {0x100, 0x100}, {0x200, 0},  {0x10000, 0}};
  for (const BitCase& c : bits) {
    SCOPED_TRACE(testing::Message() << "bit 0x" << std::hex << c.bit);
    // A marker that is no valid mask, so the failing cases can prove that the output was left
    // alone.
    unsigned found = 0xDEAD;
    CKeyAdapterBase* adapter = CMRSKey::GetAdapterMaskFromBit(c.bit, found);
    if (c.mask) {
      EXPECT_EQ(adapter, CMRSKey::GetAdapter(c.mask));
      EXPECT_EQ(found, c.mask);
    } else {
      EXPECT_EQ(adapter, nullptr);
      EXPECT_EQ(found, 0xDEADu) << "mask untouched";
    }
  }

  // A second build changes nothing.
  CMRSKey::BuildAdaptersList();
  EXPECT_EQ(CMRSKey::AdaptersList.size(), 7u);
}

TEST_F(KeyAdapterTest, ChannelValues) {
  // A value already in the vector, to show that the nine channels are added behind it.
  std::vector<float> values{42.f};
  CMRSKey().ConvertToChannelValues(values);
  EXPECT_EQ(values, (std::vector<float>{42.f, 0, 0, 0, 0, 0, 0, 1, 1, 1})) << "appended, not cleared";
  // Reading starts at the front of the vector, so the marker has to go before the key is rebuilt.
  values.erase(values.begin());
  EXPECT_TRUE(KeyNear(CMRSKey(), CMRSKey::BuildFromChannelValues(values), 0.f));

  const CMRSKey key(Vec3f(1.f, 2.f, 3.f), GetQuatFromEulerValues(10.f, 20.f, 30.f), Vec3f(4.f, 5.f, 6.f));
  struct Case {
    unsigned mask;
    std::vector<float> written;
  };
  // The mask picks single channels here, even within the rotation: 0x28 is 0x8 | 0x20 and writes
  // Euler X and Z without Y. The order is that of the bits, so 0x102 gives translation y and then
  // scale z.
  const Case cases[] = {
      {0x50, {20.f, 4.f}},  // Euler Y, then scale x
      {0x1FF, {1.f, 2.f, 3.f, 10.f, 20.f, 30.f, 4.f, 5.f, 6.f}},
      {0x28, {10.f, 30.f}},
      {0x102, {2.f, 6.f}},
      {0x0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << c.mask);
    // Nine values at most are written. The spare room keeps the check one place past the last
    // value inside the array.
    float buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), -999.f);
    float* p = buffer;
    // The pointer is taken by reference and moved past what was written, so its distance from the
    // buffer start is the count.
    key.ConvertToChannelValues(c.mask, p);
    ASSERT_EQ(p - buffer, static_cast<std::ptrdiff_t>(c.written.size()));
    for (size_t i = 0; i < c.written.size(); ++i) EXPECT_NEAR(buffer[i], c.written[i], 1e-4f) << i;
    EXPECT_EQ(buffer[c.written.size()], -999.f) << "nothing written past the values";
  }

  std::vector<float> nine;
  key.ConvertToChannelValues(nine);
  const CMRSKey rebuilt = CMRSKey::BuildFromChannelValues(nine);
  // Translation and scale must come back exactly. The rotation passes through Euler angles and
  // back, so it gets a small tolerance.
  EXPECT_TRUE(Vec3Near(key.GetTranslation(), rebuilt.GetTranslation(), 0.f));
  EXPECT_TRUE(RotationNear(key.rotation, rebuilt.rotation, 1e-6f));
  EXPECT_TRUE(Vec3Near(key.GetScale(), rebuilt.GetScale(), 0.f));
  // Too few values cannot be read: the identity key, nothing read past the vector.
  EXPECT_TRUE(KeyNear(CMRSKey(), CMRSKey::BuildFromChannelValues({1.f, 2.f}), 0.f));
}

TEST_F(KeyAdapterTest, CombineIsLinearPerFloatAndNormalisedForRotations) {
  CMRSKey out;
  out.Combine(WithTranslationX(0.f), WithTranslationX(10.f), 0.25f);
  EXPECT_FLOAT_EQ(out.translationX, 2.5f);
  out.Combine(WithScaleX(1.f), WithScaleX(3.f), 0.5f);
  // A geometric mean of 1 and 3 would give about 1.73.
  EXPECT_FLOAT_EQ(out.scaleX, 2.f) << "linear, not geometric";

  struct Case {
    const char* what;
    Quatf a, b;
    float w;
    Quatf expected;
  };
  // The second row needs the sign of b turned to match a. Summed as they stand, the two
  // quaternions would normalise to a turn of -135 degrees instead of 45. The last row has nothing
  // to normalise and must not divide by zero.
  const Case cases[] = {
      {"half way to 90 about Z", Quatf(1.f, 0.f, 0.f, 0.f), AboutZ(90.f), 0.5f, AboutZ(45.f)},
      {"the shorter way when b is given with the other sign", Quatf(1.f, 0.f, 0.f, 0.f), -AboutZ(90.f), 0.5f,
       AboutZ(45.f)},
      {"weight 0 gives a", AboutZ(30.f), AboutZ(80.f), 0.f, AboutZ(30.f)},
      {"weight 1 gives b", AboutZ(30.f), AboutZ(80.f), 1.f, AboutZ(80.f)},
      {"a zero sum gives the identity", Quatf(0.f, 0.f, 0.f, 0.f), Quatf(0.f, 0.f, 0.f, 0.f), 0.5f,
       Quatf(1.f, 0.f, 0.f, 0.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Adapter(0x38)->Combine(out, WithRotation(c.a), WithRotation(c.b), c.w);
    EXPECT_TRUE(QuatNear(c.expected, out.rotation, 1e-6f));
  }
}

TEST_F(KeyAdapterTest, MixAndUnmixOneChannel) {
  struct Case {
    const char* what;
    unsigned mask;
    CMRSKey base, layer;
    float opacity;
    unsigned additive;
    float mixed;  // the float channel of the mixed value
  };
  // Additive rows add the weighted layer to the full base: 1 + 4 * 0.5 = 3, and for scale 2 *
  // 4^0.5 = 4. Blended rows share the weight between the two: 1 * 0.5 + 4 * 0.5 = 2.5, and 2 *
  // 0.75 + 4 * 0.25 = 2.5.
  const Case cases[] = {
      {"additive translation", 0x1, WithTranslationX(1.f), WithTranslationX(4.f), 0.5f, 1, 3.f},
      {"blended translation", 0x1, WithTranslationX(1.f), WithTranslationX(4.f), 0.5f, 0, 2.5f},
      {"additive scale: a·b^w", 0x40, WithScaleX(2.f), WithScaleX(4.f), 0.5f, 1, 4.f},
      {"blended scale", 0x40, WithScaleX(2.f), WithScaleX(4.f), 0.25f, 0, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKeyAdapterBase* adapter = Adapter(c.mask);
    const auto value = [&](const CMRSKey& key) { return c.mask == 0x1 ? key.translationX : key.scaleX; };
    CMRSKey mixed;
    adapter->MixMatrix(mixed, c.base, c.layer, c.opacity, c.additive);
    EXPECT_FLOAT_EQ(value(mixed), c.mixed);
    CMRSKey layer, base;
    // The second argument is the known side and the last one says which side is wanted: false
    // solves for the layer, true for the base. In the first row the layer is (3 - 1) / 0.5 = 4 and
    // the base 3 - 4 * 0.5 = 1.
    adapter->AntiMixMatrix(layer, c.base, mixed, c.opacity, c.additive, false);
    adapter->AntiMixMatrix(base, c.layer, mixed, c.opacity, c.additive, true);
    EXPECT_FLOAT_EQ(value(layer), value(c.layer));
    EXPECT_FLOAT_EQ(value(base), value(c.base));
  }
}

TEST_F(KeyAdapterTest, RotationMixRoundTrips) {
  KeyGenerator generator(5);
  CKeyAdapterBase* adapter = Adapter(0x38);
  for (int i = 0; i < 300; ++i) {
    const CMRSKey base = WithRotation(generator.UnitQuat());
    const CMRSKey layer = WithRotation(generator.UnitQuat());
    // Kept away from 0 and 1, where one side of a blend drops out of the mix and cannot be
    // recovered.
    const float opacity = generator.Uniform(0.1f, 0.9f);
    for (unsigned additive : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "case " << i << " additive " << additive << " opacity " << opacity);
      CMRSKey mixed, gotLayer, gotBase;
      adapter->MixMatrix(mixed, base, layer, opacity, additive);
      adapter->AntiMixMatrix(gotLayer, base, mixed, opacity, additive, false);
      adapter->AntiMixMatrix(gotBase, layer, mixed, opacity, additive, true);
      // The tolerance is wide because solving for a side divides by its weight, which enlarges
      // rounding errors up to about tenfold at 0.1.
      EXPECT_TRUE(RotationNear(layer.rotation, gotLayer.rotation, 2e-3f));
      EXPECT_TRUE(RotationNear(base.rotation, gotBase.rotation, 2e-3f));
    }
  }
}

TEST_F(KeyAdapterTest, UnmixWithoutSolutionGivesTheMixedValueUnchanged) {
  struct Case {
    const char* what;
    unsigned mask;
    float w;
    unsigned additive;
    bool solveBase;
  };
  // In these rows the wanted side has no share in the mix. A blend at weight 0 is all base and at
  // weight 1 all layer, so solving would divide by zero.
  const Case cases[] = {
      {"translation layer under weight 0", 0x1, 0.f, 0, false},
      {"translation base under weight 1", 0x1, 1.f, 0, true},
      {"scale layer under weight 0", 0x40, 0.f, 0, false},
      {"additive translation layer under weight 0", 0x1, 0.f, 1, false},
      {"additive scale layer under weight 0", 0x40, 0.f, 1, false},
      {"rotation layer under weight 0", 0x38, 0.f, 0, false},
      {"rotation base under weight 1", 0x38, 1.f, 0, true},
      {"additive rotation layer under weight 0", 0x38, 0.f, 1, false},
  };
  const CMRSKey a(Vec3f(1.f, 2.f, 3.f), AboutZ(20.f), Vec3f(2.f, 2.f, 2.f));
  const CMRSKey b(Vec3f(7.f, 8.f, 9.f), AboutZ(70.f), Vec3f(3.f, 3.f, 3.f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMRSKey out;
    Adapter(c.mask)->AntiMixMatrix(out, a, b, c.w, c.additive, c.solveBase);
    CMRSKey expected;
    // Starts from a default key and takes only the adapter's channels from the mixed key, so the
    // comparison also fails if the adapter writes to other channels.
    expected.Copy(b, c.mask);
    EXPECT_TRUE(KeyNear(expected, out, 1e-6f));
  }
}

TEST_F(KeyAdapterTest, IsEqualTable) {
  struct Case {
    const char* what;
    CMRSKey a, b;
    bool equal;
  };
  const Quatf q = glm::normalize(Quatf(0.3f, -0.5f, 0.7f, 0.1f));
  // Scale is compared relative to its size: a difference of 5e-6 of the value passes and 5e-5 does
  // not. Translation is compared by plain difference: 100 and 100.00002 differ by only 2e-7 of
  // their size and are still unequal, while a difference of 5e-6 at 1 is accepted.
  const Case cases[] = {
      {"q and -q", WithRotation(q), WithRotation(-q), true},
      {"scale 2 and 2.00001 (relative 5e-6)", WithScaleX(2.f), WithScaleX(2.00001f), true},
      {"scale 2 and 2.0001", WithScaleX(2.f), WithScaleX(2.0001f), false},
      {"translation 100 and 100.00002 is not relative", WithTranslationX(100.f), WithTranslationX(100.00002f),
       false},
      {"translation 1 and 1.000005", WithTranslationX(1.f), WithTranslationX(1.000005f), true},
      {"rotations 0.01 degrees apart", WithRotation(AboutZ(10.f)), WithRotation(AboutZ(10.01f)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CMRSKey::IsEqual(c.a, c.b), c.equal);
    EXPECT_EQ(c.a.IsEqual(c.b), c.equal);
  }
}

TEST_F(KeyAdapterTest, FloatTangentTable) {
  struct Case {
    const char* what;
    float p, c, n;
    float tp, tc, tn;
    float tension, continuity, bias;
    float in, out;
  };
  // The value steps are 1 and 3. Evenly spaced, both tangents are their mean, 2. With time steps 1
  // and 2 that mean is scaled by 2 * 1 / 3 and 2 * 2 / 3, giving 4/3 and 8/3. At continuity -1 the
  // same spacing has no effect and the steps 1 and 3 come out as they are. Equal times must give 0
  // and not divide by a zero span.
  const Case cases[] = {
      {"keys 0, 1, 4 evenly spaced", 0.f, 1.f, 4.f, 0.f, 1.f, 2.f, 0.f, 0.f, 0.f, 2.f, 2.f},
      {"uneven spacing scales by the time ratios", 0.f, 1.f, 4.f, 0.f, 1.f, 3.f, 0.f, 0.f, 0.f, 4.f / 3.f,
       8.f / 3.f},
      {"continuity -1: straight segments", 0.f, 1.f, 4.f, 0.f, 1.f, 3.f, 0.f, -1.f, 0.f, 1.f, 3.f},
      {"tension 1: flat", 0.f, 1.f, 4.f, 0.f, 1.f, 2.f, 1.f, 0.f, 0.f, 0.f, 0.f},
      {"bias 1: the previous segment only", 0.f, 1.f, 4.f, 0.f, 1.f, 2.f, 0.f, 0.f, 1.f, 1.f, 1.f},
      {"coincident neighbour times", 0.f, 1.f, 4.f, 5.f, 5.f, 5.f, 0.f, 0.f, 0.f, 0.f, 0.f},
  };
  // One translation and one scale channel run the same table, so scale tangents are linear too and
  // not logarithmic.
  for (unsigned mask : {0x2u, 0x80u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", mask 0x" << std::hex << mask);
      CKeyAdapterBase* adapter = Adapter(mask);
      CMRSKey prev, cur, next, in, out;
      adapter->SetValue(prev, &c.p);
      adapter->SetValue(cur, &c.c);
      adapter->SetValue(next, &c.n);
      adapter->ComputeTangentIn(in, prev, cur, next, c.tp, c.tc, c.tn, c.tension, c.continuity, c.bias);
      adapter->ComputeTangentOut(out, prev, cur, next, c.tp, c.tc, c.tn, c.tension, c.continuity, c.bias);
      // The address is untyped. Reading it as a float is right for these two masks, but the
      // rotation adapter holds a quaternion.
      EXPECT_NEAR(*static_cast<float*>(adapter->GetValueAddress(in)), c.in, 1e-6f);
      EXPECT_NEAR(*static_cast<float*>(adapter->GetValueAddress(out)), c.out, 1e-6f);
    }
  }
}

TEST_F(KeyAdapterTest, HermiteSegmentEndsAndSlopes) {
  const CMRSKey p0(Vec3f(1.f, -2.f, 3.f), AboutZ(10.f), Vec3f(1.f, 2.f, 3.f));
  const CMRSKey p1(Vec3f(5.f, 6.f, -7.f), AboutZ(100.f), Vec3f(2.f, 1.f, 0.5f));
  // The rotation tangents are derivatives of the quaternion's components, so they are neither unit
  // length nor rotations in themselves.
  CMRSKey t0(Vec3f(0.5f, 1.f, -1.f), Quatf(0.f, 0.f, 0.f, 0.3f), Vec3f(0.1f, 0.2f, 0.3f));
  CMRSKey t1(Vec3f(-2.f, 0.f, 4.f), Quatf(0.f, 0.f, 0.f, 0.5f), Vec3f(-0.1f, 0.f, 0.2f));
  CMRSKey value, slope;
  value.HermiteInterpolate(p0, p1, t0, t1, 0.f);
  EXPECT_TRUE(KeyNear(p0, value, 1e-6f));
  value.HermiteInterpolate(p0, p1, t0, t1, 1.f);
  EXPECT_TRUE(Vec3Near(p1.GetTranslation(), value.GetTranslation(), 1e-6f));
  // Compared as a rotation, since interpolation may arrive at p1 with the opposite sign.
  EXPECT_TRUE(RotationNear(p1.rotation, value.rotation, 1e-5f));
  EXPECT_TRUE(Vec3Near(p1.GetScale(), value.GetScale(), 1e-6f));
  // The slope at the start is the first key's tangent and at the end the second key's, taken over
  // the segment parameter from 0 to 1.
  slope.HermiteTangent(p0, p1, t0, t1, 0.f);
  EXPECT_TRUE(Vec3Near(t0.GetTranslation(), slope.GetTranslation(), 1e-6f));
  slope.HermiteTangent(p0, p1, t0, t1, 1.f);
  EXPECT_TRUE(Vec3Near(t1.GetScale(), slope.GetScale(), 1e-6f));
  // A rotation p1 given with the other sign takes the same path.
  CMRSKey flipped = p1;
  flipped.rotation = -p1.rotation;
  CMRSKey a, b;
  // Taken inside the segment, because at its ends the two paths could agree even if one went the
  // long way round.
  a.HermiteInterpolate(p0, p1, t0, t1, 0.4f);
  b.HermiteInterpolate(p0, flipped, t0, t1, 0.4f);
  EXPECT_TRUE(QuatNear(a.rotation, b.rotation, 1e-6f));
}

TEST_F(KeyAdapterTest, RotationPower) {
  struct Case {
    const char* what;
    Quatf q;
    float f;
    Quatf expected;
  };
  // The power scales the angle and keeps the axis: 90 degrees to the power 0.5 is 45. Sign and
  // length of the input must not matter, and a quaternion too short to give a direction yields the
  // identity.
  const Case cases[] = {
      {"half of 90 about Z", AboutZ(90.f), 0.5f, AboutZ(45.f)},
      {"-q gives the same power", -AboutZ(90.f), 0.5f, AboutZ(45.f)},
      {"power 0", AboutZ(90.f), 0.f, Quatf(1.f, 0.f, 0.f, 0.f)},
      {"power 2", AboutZ(30.f), 2.f, AboutZ(60.f)},
      {"the length does not enter", AboutZ(90.f) * 3.f, 1.f, AboutZ(90.f)},
      {"near-zero quaternion", Quatf(1e-6f, 0.f, 0.f, 0.f), 0.5f, Quatf(1.f, 0.f, 0.f, 0.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMRSKey key = WithRotation(c.q);
    Adapter(0x38)->Multiply(key, c.f);
    EXPECT_TRUE(QuatNear(c.expected, key.rotation, 1e-6f));
  }
  CMRSKey scale = WithScaleX(4.f);
  Adapter(0x40)->Multiply(scale, 0.5f);
  EXPECT_FLOAT_EQ(scale.scaleX, 2.f);
}

TEST_F(KeyAdapterTest, ComputeValueAppliesTheMaskedChannelsAfterTheKey) {
  const CMRSKey base(Vec3f(1.f, 2.f, 3.f), AboutZ(30.f), Vec3f(2.f, 2.f, 2.f));
  const CMRSKey own(Vec3f(10.f, 20.f, 30.f), AboutZ(60.f), Vec3f(3.f, 4.f, 5.f));
  // Only the masked channels are applied: x becomes 1 + 10 = 11 and scale z 2 * 5 = 10, while the
  // rest stays as in base.
  const CMRSKey translated = own.ComputeValue(base, TrackTypeMRS::TranslateX | TrackTypeMRS::ScaleZ);
  EXPECT_TRUE(
      KeyNear(CMRSKey(Vec3f(11.f, 2.f, 3.f), AboutZ(30.f), Vec3f(2.f, 2.f, 10.f)), translated, 1e-6f));
  // One rotation bit applies the whole quaternion, so 30 + 60 = 90 degrees about Z result although
  // the mask names Y.
  const CMRSKey rotated = own.ComputeValue(base, TrackTypeMRS::RotateY);
  EXPECT_TRUE(QuatNear(AboutZ(90.f), rotated.rotation, 1e-6f));
  // Tolerance 0: the matrix form has to agree exactly with composing the key.
  EXPECT_TRUE(MatrixNear(rotated.Compose(), own.ComputeValueMatrix(base, TrackTypeMRS::RotateY), 0.f));

  // ComputeKey finds the key that, applied after b, gives a; other channels of out are kept.
  KeyGenerator generator(3);
  for (int i = 0; i < 50; ++i) {
    const CMRSKey a = generator.Key();
    const CMRSKey b = generator.Key();
    CMRSKey out;
    CMRSKey::ComputeKey(out, a, b, TrackTypeMRS::AllTracksMRS);
    CMRSKey composed;
    // The order of arguments is the order of application, b first and then the key found. Swapped,
    // the result would in general not be a.
    composed.Compose(b, out);
    EXPECT_TRUE(KeyNear(a, composed, 1e-4f)) << i;
  }
  // Starts from a key with its own rotation and scale, so that overwriting an unmasked channel
  // would show.
  CMRSKey out = own;
  // Measured against the identity key, the key to find is simply base's own translation.
  CMRSKey::ComputeKey(out, base.Compose(), CMRSKey(), TrackTypeMRS::TranslateXYZ);
  EXPECT_TRUE(KeyNear(CMRSKey(base.GetTranslation(), own.rotation, own.GetScale()), out, 1e-6f));

  // Channels outside the mask keep the identity although the matrix also moves and turns.
  const CMRSKey fromMatrix = CMRSKey::FromMatrix(base.Compose(), TrackTypeMRS::ScaleXYZ);
  EXPECT_TRUE(
      KeyNear(CMRSKey(Vec3f(0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(2.f, 2.f, 2.f)), fromMatrix, 1e-6f));
}

TEST_F(KeyAdapterTest, WithoutAdaptersEveryLoopDoesNothing) {
  // Empties the static list and map that the other tests depend on. They have to be rebuilt before
  // this test ends, or later lookups would return null.
  CMRSKeyStaticsManager::Release();
  EXPECT_TRUE(CMRSKey::AdaptersList.empty());
  EXPECT_TRUE(CMRSKey::AdaptersMap.empty());
  const CMRSKey key(Vec3f(1.f, 2.f, 3.f), AboutZ(40.f), Vec3f(2.f, 2.f, 2.f));
  // With no adapter to fill the result it stays the default key, and does not become a copy of the
  // base.
  EXPECT_TRUE(KeyNear(CMRSKey(), key.ComputeValue(key, TrackTypeMRS::AllTracksMRS), 0.f));
  // Two different keys count as equal here, because no adapter is there to find a difference.
  EXPECT_TRUE(CMRSKey::IsEqual(key, CMRSKey()));
  unsigned mask = 7;
  EXPECT_EQ(CMRSKey::GetAdapterMaskFromBit(0x1, mask), nullptr);
  CMRSKey::BuildAdaptersList();
  EXPECT_EQ(CMRSKey::AdaptersList.size(), 7u);
  // The same comparison now fails again, which shows that the rebuilt adapters are in use.
  EXPECT_FALSE(CMRSKey::IsEqual(key, CMRSKey()));
}

}  // namespace
