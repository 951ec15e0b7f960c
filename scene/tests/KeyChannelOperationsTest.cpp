// The key's channel-wise operations against loops over the channel adapters, bit for bit: every
// operation of CMRSKey must give what calling each adapter in turn gives, for every kind of channel
// mask, with signed zeros, mirrored scales and unnormalised or zero rotations among the keys, and with
// the destination being one of the operands.

#include "scene/KeyAdapterBase.h"
#include "scene/MRSKey.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace keymathtest;

namespace {

// The list is filled by PrepareAdapters, so loops over it are valid only once SetUpTestSuite has
// run.
const std::vector<CKeyAdapterBase*>& Adapters() {
  return CMRSKey::AdaptersList;
}

// The keys: random ones, and keys that make the formulas take their edge branches.
std::vector<CMRSKey> Keys() {
  KeyGenerator generator(11);
  std::vector<CMRSKey> keys;
  // Twelve random and five special keys make 17. The tests pair keys by offsets between 2 and 8
  // modulo 17, so no key meets itself and each special key takes a turn in every operand position.
  for (int i = 0; i < 12; ++i) keys.push_back(generator.Key());
  keys.push_back(CMRSKey());
  // Quatf takes w first, so this is w = -1: the identity rotation with its sign flipped. The scale
  // mirrors x and z.
  keys.push_back(CMRSKey(Vec3f(-0.f, 0.f, -0.f), Quatf(-1.f, -0.f, 0.f, -0.f), Vec3f(-1.f, 1.f, -0.5f)));
  // A zero quaternion has no length to divide by, so a formula that normalises without a check
  // yields NaN. SameBits accepts that only if both sides do it.
  keys.push_back(CMRSKey(Vec3f(1e-8f, -3.f, 7.f), Quatf(0.f, 0.f, 0.f, 0.f), Vec3f(2.f, 2.f, 2.f)));
  keys.push_back(CMRSKey(Vec3f(5.f), Quatf(2.f, 0.5f, -1.f, 0.25f), Vec3f(-2.f, -3.f, -4.f)));
  // In float the squared length is exactly 1, as 1e-18 vanishes beside 1, yet the vector part is
  // not zero.
  keys.push_back(CMRSKey(Vec3f(5.f), Quatf(1.f, 1e-9f, 0.f, 0.f), Vec3f(1.f)));
  return keys;
}

// The single channels, the groups, a single rotation bit, mixed sets, nothing, everything, and bits
// outside the channels.
const unsigned kMasks[] = {0x0,  0x1,   0x2,   0x4,   0x7,  0x8,   0x10,  0x20,  0x38, 0x40,
                           0x80, 0x100, 0x1C0, 0x155, 0xAA, 0x1FE, 0x1FF, 0x3FF, 0x200};

class KeyChannelOperationsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareAdapters(); }
};

TEST_F(KeyChannelOperationsTest, MaskedOperationsMatchTheAdapterLoops) {
  const std::vector<CMRSKey> keys = Keys();
  // 0x155 and 0xAA share no bit and together make 0x1FF. For 0x3FF and 0x200 the adapter loop
  // decides the expected result, so a stray high bit must change nothing that the loop leaves
  // alone.
  for (unsigned mask : kMasks) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const CMRSKey& a = keys[i];
      const CMRSKey& b = keys[(i + 5) % keys.size()];
      // Destinations begin as this third key rather than the default one, so a write to a channel
      // outside the mask shows up as a difference. For i = 15, b is key 20 % 17 = 3 and start is
      // key 0.
      const CMRSKey& start = keys[(i + 2) % keys.size()];
      SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask << std::dec << ", key " << i);

      // ComputeValue: identity, mask's channels of a, then every channel composed after b.
      CMRSKey value;
      for (CKeyAdapterBase* adapter : Adapters())
        if (adapter->GetMask() & mask) adapter->Copy(value, a);
      // There is no mask test here, because channels outside the mask must also take b's value,
      // composed with the identity left in them. The copying loop has to finish first, since this
      // one reads value as an operand while writing to it.
      for (CKeyAdapterBase* adapter : Adapters()) adapter->Compose(value, b, value);
      EXPECT_TRUE(SameBits(value, a.ComputeValue(b, mask))) << "ComputeValue";
      // This compares with ==, under which 0 and -0 are equal, whereas SameBits above tells them
      // apart.
      EXPECT_EQ(value.Compose(), a.ComputeValueMatrix(b, mask)) << "ComputeValueMatrix";

      CMRSKey copied = start, copiedExpected = start;
      copied.Copy(a, mask);
      for (CKeyAdapterBase* adapter : Adapters())
        if (adapter->GetMask() & mask) adapter->Copy(copiedExpected, a);
      EXPECT_TRUE(SameBits(copiedExpected, copied)) << "Copy";

      CMRSKey solved = start, solvedExpected = start;
      // The operand order differs between the two interfaces: ComputeKey takes a before b, while
      // AntiComposeSecond takes b before a.
      CMRSKey::ComputeKey(solved, a, b, mask);
      for (CKeyAdapterBase* adapter : Adapters())
        if (adapter->GetMask() & mask) adapter->AntiComposeSecond(solvedExpected, b, a);
      EXPECT_TRUE(SameBits(solvedExpected, solved)) << "ComputeKey";

      for (unsigned additive : {0u, 1u}) {
        // At weights 0 and 1 a mix could be shortcut by returning an operand; such a shortcut must
        // still give the adapters' exact bits.
        for (float w : {0.f, 0.35f, 1.f}) {
          SCOPED_TRACE(testing::Message() << "additive " << additive << ", weight " << w);
          CMRSKey mixed = start, mixedExpected = start;
          CMRSKey::MixMatrix(mixed, a, b, w, additive, mask);
          for (CKeyAdapterBase* adapter : Adapters())
            if (adapter->GetMask() & mask) adapter->MixMatrix(mixedExpected, a, b, w, additive);
          EXPECT_TRUE(SameBits(mixedExpected, mixed)) << "MixMatrix";
          // Two additive modes, three weights and two solveBase values give 12 comparisons for
          // each pair of mask and key.
          for (bool solveBase : {false, true}) {
            CMRSKey unmixed = start, unmixedExpected = start;
            CMRSKey::AntiMixMatrix(unmixed, a, b, w, additive, solveBase, mask);
            for (CKeyAdapterBase* adapter : Adapters())
              if (adapter->GetMask() & mask)
                adapter->AntiMixMatrix(unmixedExpected, a, b, w, additive, solveBase);
            EXPECT_TRUE(SameBits(unmixedExpected, unmixed)) << "AntiMixMatrix, solveBase " << solveBase;
          }
        }
      }

      // Both writers advance the pointer they are given, so its distance from the array start is
      // the number of floats written. WriteChannelValues takes the mask as well, unlike the other
      // adapter calls in this test.
      float written[12], writtenExpected[12];
      float* p = written;
      float* q = writtenExpected;
      a.ConvertToChannelValues(mask, p);
      for (CKeyAdapterBase* adapter : Adapters())
        if (adapter->GetMask() & mask) adapter->WriteChannelValues(a, q, mask);
      // The counts must agree before the bytes are compared: the arrays are not initialised, so
      // beyond the shorter run memcmp would read indeterminate floats. With mask 0 both counts are
      // 0 and nothing is compared.
      ASSERT_EQ(p - written, q - writtenExpected) << "channel values written";
      EXPECT_EQ(0, std::memcmp(written, writtenExpected, sizeof(float) * static_cast<size_t>(p - written)));
    }
  }
}

TEST_F(KeyChannelOperationsTest, WholeKeyOperationsMatchTheAdapterLoops) {
  const std::vector<CMRSKey> keys = Keys();
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "key " << i);
    const CMRSKey& a = keys[i];
    const CMRSKey& b = keys[(i + 3) % keys.size()];
    const CMRSKey& c = keys[(i + 7) % keys.size()];
    // Offsets 0, 3, 7 and 8 give four different keys, so swapped operands can show up. For i = 9
    // they are keys 9, 12, 16 and 0.
    const CMRSKey& d = keys[(i + 8) % keys.size()];

    CMRSKey composed, composedExpected;
    composed.Compose(a, b);
    for (CKeyAdapterBase* adapter : Adapters()) adapter->Compose(composedExpected, a, b);
    EXPECT_TRUE(SameBits(composedExpected, composed)) << "Compose";

    // -0.5 and 2.5 lie outside the usual 0 to 1 range, so clamping the weight on one side only
    // would fail here.
    for (float w : {-0.5f, 0.f, 0.3f, 1.f, 2.5f}) {
      SCOPED_TRACE(testing::Message() << "weight " << w);
      CMRSKey weighted = a, weightedExpected = a;
      weighted.Multiply(w);
      for (CKeyAdapterBase* adapter : Adapters()) adapter->Multiply(weightedExpected, w);
      EXPECT_TRUE(SameBits(weightedExpected, weighted)) << "Multiply";

      CMRSKey blended, blendedExpected;
      blended.Combine(a, b, w);
      for (CKeyAdapterBase* adapter : Adapters()) adapter->Combine(blendedExpected, a, b, w);
      EXPECT_TRUE(SameBits(blendedExpected, blended)) << "Combine";

      CMRSKey hermite, hermiteExpected, slope, slopeExpected;
      hermite.HermiteInterpolate(a, b, c, d, w);
      slope.HermiteTangent(a, b, c, d, w);
      for (CKeyAdapterBase* adapter : Adapters()) {
        adapter->HermiteInterpolate(hermiteExpected, a, b, c, d, w);
        adapter->HermiteTangent(slopeExpected, a, b, c, d, w);
      }
      EXPECT_TRUE(SameBits(hermiteExpected, hermite)) << "HermiteInterpolate";
      EXPECT_TRUE(SameBits(slopeExpected, slope)) << "HermiteTangent";
    }

    bool equalExpected = true;
    for (CKeyAdapterBase* adapter : Adapters()) {
      const float distance = adapter->Distance(a, b);
      // Keys are equal only if every adapter's distance lies strictly inside both bounds. A
      // distance of -2e-5 therefore counts as different, and so does NaN, which fails both
      // comparisons.
      equalExpected = equalExpected && distance > -1e-5f && distance < 1e-5f;
    }
    EXPECT_EQ(equalExpected, CMRSKey::IsEqual(a, b));
    EXPECT_TRUE(CMRSKey::IsEqual(a, a));

    // The leading -1 checks that the conversion appends to the vector: clearing it first would
    // leave it one element shorter than the expected one.
    std::vector<float> values{-1.f}, valuesExpected{-1.f};
    a.ConvertToChannelValues(values);
    for (CKeyAdapterBase* adapter : Adapters()) adapter->AppendChannelValues(a, valuesExpected);
    ASSERT_EQ(valuesExpected.size(), values.size());
    EXPECT_EQ(0, std::memcmp(values.data(), valuesExpected.data(), values.size() * sizeof(float)));
    // The marker has to go before rebuilding, or every channel would be read one place too early.
    values.erase(values.begin());
    CMRSKey rebuiltExpected;
    const float* p = values.data();
    // The loop never moves p itself; each adapter advances it past its own values. The adapters
    // must therefore read in the same order in which they appended.
    for (CKeyAdapterBase* adapter : Adapters()) adapter->ReadChannelValues(rebuiltExpected, p);
    EXPECT_TRUE(SameBits(rebuiltExpected, CMRSKey::BuildFromChannelValues(values)))
        << "BuildFromChannelValues";
  }
}

// The layer mixing writes into the key it reads: the destination may be either operand.
TEST_F(KeyChannelOperationsTest, DestinationMayBeAnOperand) {
  const std::vector<CMRSKey> keys = Keys();
  // 0xC5 selects bits 0, 2, 6 and 7, so it shares none with 0x38.
  for (unsigned mask : {0x1FFu, 0x38u, 0xC5u}) {
    for (size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask << std::dec << ", key " << i);
      const CMRSKey& base = keys[i];
      const CMRSKey& layer = keys[(i + 4) % keys.size()];
      for (unsigned additive : {0u, 1u}) {
        CMRSKey expected = base;
        // The reference result has a destination separate from both operands. It starts as a copy
        // of base, as intoBase does, so the channels outside the mask agree as well.
        CMRSKey::MixMatrix(expected, base, layer, 0.6f, additive, mask);
        CMRSKey intoBase = base;
        CMRSKey::MixMatrix(intoBase, intoBase, layer, 0.6f, additive, mask);
        EXPECT_TRUE(SameBits(expected, intoBase)) << "mixed into the base, additive " << additive;

        for (bool solveBase : {false, true}) {
          CMRSKey intoMixed = expected;
          CMRSKey::AntiMixMatrix(intoMixed, base, intoMixed, 0.6f, additive, solveBase, mask);
          CMRSKey intoFirst = base;
          CMRSKey::AntiMixMatrix(intoFirst, intoFirst, expected, 0.6f, additive, solveBase, mask);
          // Two expectations are needed because channels outside the mask keep what the
          // destination held before, which is the mixed key in one case and the base in the other.
          // The loops read only base and expected, which they never write.
          CMRSKey expectedOverMixed = expected, expectedOverBase = base;
          for (CKeyAdapterBase* adapter : Adapters())
            if (adapter->GetMask() & mask) {
              adapter->AntiMixMatrix(expectedOverMixed, base, expected, 0.6f, additive, solveBase);
              adapter->AntiMixMatrix(expectedOverBase, base, expected, 0.6f, additive, solveBase);
            }
          EXPECT_TRUE(SameBits(expectedOverMixed, intoMixed))
              << "into the mixed key, solveBase " << solveBase;
          EXPECT_TRUE(SameBits(expectedOverBase, intoFirst))
              << "into the first operand, solveBase " << solveBase;
        }
      }

      CMRSKey composed = base;
      composed.Compose(composed, layer);
      // This can start as a default key since Compose takes no mask and writes every channel.
      CMRSKey composedExpected;
      composedExpected.Compose(base, layer);
      EXPECT_TRUE(SameBits(composedExpected, composed)) << "Compose into its first operand";
    }
  }
}

}  // namespace
