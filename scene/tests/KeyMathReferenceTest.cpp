// Compares the key interpolation maths with reference values computed independently by
// reference/keymath_reference.py (numpy, float32), checked in as reference/keymath_reference.txt.

#include "scene/KeyAdapterBase.h"
#include "scene/MRSKey.h"
#include "scene/QuatMath.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace keymathtest;

namespace {

// One line of the reference text: its first word, the numbers after it, and its line number
// counted from 1 for failure messages.
struct ReferenceLine {
  std::string kind;
  std::vector<float> values;
  int number;
};

std::vector<ReferenceLine> ReadReference() {
  std::vector<ReferenceLine> lines;
  // POM_SOURCE_DIR must be a string literal, as it is joined to the path at compile time. If the
  // file cannot be opened the loop never runs, and the empty result is caught by the test's first
  // assertion.
  std::ifstream file(POM_SOURCE_DIR "/scene/tests/reference/keymath_reference.txt");
  std::string text;
  int number = 0;
  while (std::getline(file, text)) {
    ++number;
    std::istringstream in(text);
    ReferenceLine line{{}, {}, number};
    in >> line.kind;
    // Reading stops at the end of the line or at the first word that is not a number. A line cut
    // short that way fails the size check for its kind, and a blank line ends up as an unknown
    // kind.
    float value;
    while (in >> value) line.values.push_back(value);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Within 1e-5 relative to the reference, absolute below magnitude 1.
testing::AssertionResult Close(float reference, float actual) {
  // A reference of 250 allows a difference of 0.0025, one of 0.5 allows 1e-5. NaN fails.
  if (std::fabs(reference - actual) <= 1e-5f * std::max(1.f, std::fabs(reference)))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "reference " << reference << ", ours " << actual;
}

// The file stores x, y, z, w while the constructor takes w first. The caller must have checked
// that i + 3 is inside the vector.
Quatf QuatAt(const std::vector<float>& v, size_t i) {
  return Quatf(v[i + 3], v[i], v[i + 1], v[i + 2]);
}

// Components are compared with their signs, so the negated quaternion fails even though it is the
// same rotation.
void ExpectQuatClose(const std::vector<float>& v, size_t i, const Quatf& actual) {
  EXPECT_TRUE(Close(v[i], actual.x));
  EXPECT_TRUE(Close(v[i + 1], actual.y));
  EXPECT_TRUE(Close(v[i + 2], actual.z));
  EXPECT_TRUE(Close(v[i + 3], actual.w));
}

class KeyMathReferenceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareAdapters(); }
};

TEST_F(KeyMathReferenceTest, AgreesWithTheNumpyReference) {
  const std::vector<ReferenceLine> lines = ReadReference();
  ASSERT_FALSE(lines.empty()) << "reference file missing";
  // Lines are counted by kind so that a truncated or partly regenerated file cannot pass merely by
  // having less to check.
  std::map<std::string, int> counts;
  // Float channels go through a translation and a scale adapter alike.
  const CKeyAdapterBase* adapters[] = {CMRSKey::GetAdapter(TrackTypeMRS::TranslateY),
                                       CMRSKey::GetAdapter(TrackTypeMRS::ScaleZ)};
  const CKeyAdapterBase* rotation = CMRSKey::GetAdapter(TrackTypeMRS::RotateXYZ);
  for (const ReferenceLine& line : lines) {
    SCOPED_TRACE(testing::Message() << "line " << line.number << " (" << line.kind << ")");
    const std::vector<float>& v = line.values;
    ++counts[line.kind];
    if (line.kind == "float_tangent") {
      // Layout: 0 to 2 the previous, current and next value, 3 to 8 the six tangent parameters, 9
      // the expected incoming tangent and 10 the outgoing one.
      ASSERT_EQ(v.size(), 11u);
      for (const CKeyAdapterBase* adapter : adapters) {
        CMRSKey prev, cur, next, in, out;
        adapter->SetValue(prev, &v[0]);
        adapter->SetValue(cur, &v[1]);
        adapter->SetValue(next, &v[2]);
        adapter->ComputeTangentIn(in, prev, cur, next, v[3], v[4], v[5], v[6], v[7], v[8]);
        adapter->ComputeTangentOut(out, prev, cur, next, v[3], v[4], v[5], v[6], v[7], v[8]);
        // The cast to float holds because both adapters in this loop address a single float
        // channel; the rotation cases read the quaternion member instead.
        EXPECT_TRUE(Close(v[9], *static_cast<float*>(adapter->GetValueAddress(in))));
        EXPECT_TRUE(Close(v[10], *static_cast<float*>(adapter->GetValueAddress(out))));
      }
    } else if (line.kind == "hermite") {
      // Layout: 0 and 1 the end values, 2 and 3 their tangents, 4 the curve parameter, 5 the
      // expected value and 6 the expected slope.
      ASSERT_EQ(v.size(), 7u);
      for (const CKeyAdapterBase* adapter : adapters) {
        CMRSKey p0, p1, t0, t1, value, slope;
        adapter->SetValue(p0, &v[0]);
        adapter->SetValue(p1, &v[1]);
        adapter->SetValue(t0, &v[2]);
        adapter->SetValue(t1, &v[3]);
        adapter->HermiteInterpolate(value, p0, p1, t0, t1, v[4]);
        adapter->HermiteTangent(slope, p0, p1, t0, t1, v[4]);
        EXPECT_TRUE(Close(v[5], *static_cast<float*>(adapter->GetValueAddress(value))));
        EXPECT_TRUE(Close(v[6], *static_cast<float*>(adapter->GetValueAddress(slope))));
      }
    } else if (line.kind == "quat_tangent") {
      // Three quaternions fill 0 to 11 and six parameters 12 to 17; the expected tangents start at
      // 18 and 22, so 12 + 6 + 8 = 26.
      ASSERT_EQ(v.size(), 26u);
      CMRSKey prev, cur, next, in, out;
      prev.rotation = QuatAt(v, 0);
      cur.rotation = QuatAt(v, 4);
      next.rotation = QuatAt(v, 8);
      rotation->ComputeTangentIn(in, prev, cur, next, v[12], v[13], v[14], v[15], v[16], v[17]);
      rotation->ComputeTangentOut(out, prev, cur, next, v[12], v[13], v[14], v[15], v[16], v[17]);
      ExpectQuatClose(v, 18, in.rotation);
      ExpectQuatClose(v, 22, out.rotation);
    } else if (line.kind == "quat_hermite") {
      // Four quaternions, the parameter at 16 and the expected quaternion at 17 make 21. No slope
      // is checked for rotations.
      ASSERT_EQ(v.size(), 21u);
      CMRSKey p0, p1, m0, m1, value;
      p0.rotation = QuatAt(v, 0);
      p1.rotation = QuatAt(v, 4);
      m0.rotation = QuatAt(v, 8);
      m1.rotation = QuatAt(v, 12);
      rotation->HermiteInterpolate(value, p0, p1, m0, m1, v[16]);
      ExpectQuatClose(v, 17, value.rotation);
    } else {
      ADD_FAILURE() << "unknown kind";
    }
  }
  // These totals must change together with the reference file. A kind that never occurred reads as
  // 0 from the map and fails here.
  EXPECT_EQ(counts["float_tangent"], 400);
  EXPECT_EQ(counts["hermite"], 132);
  EXPECT_EQ(counts["quat_tangent"], 360);
  EXPECT_EQ(counts["quat_hermite"], 132);
}

}  // namespace
