// The rotation tangents and the squad that the IK track interpolates its chain references with,
// against an independent numpy transcription (reference/quat_tangent_reference.py, float64) over a
// seeded grid of rotations, times, tensions, continuities and biases; and the squad's plain cases.

#include "scene/QuatMath.h"
#include "tests/support/NumpyRun.h"

#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_exponential.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

Quatf ReadQuat(std::istream& in) {
  float x = 0.f, y = 0.f, z = 0.f, w = 1.f;
  in >> x >> y >> z >> w;
  return Quatf(w, x, y, z);
}

// Component by component, sign included.
float Distance(const Quatf& a, const Quatf& b) {
  return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z), std::fabs(a.w - b.w)});
}

TEST(QuatTangentPeer, NumpyTangentsAndSquadAgree) {
  std::string peerOutput;
  ASSERT_TRUE(pomtest::RunNumpyScript(
      QStringLiteral(POM_SOURCE_DIR "/rig/tests/reference/quat_tangent_reference.py"), peerOutput));
  std::istringstream lines(peerOutput);
  std::string line;
  int tangents = 0;
  int squads = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    SCOPED_TRACE(line);
    if (kind == "kb") {
      const Quatf q0 = ReadQuat(in), q1 = ReadQuat(in), q2 = ReadQuat(in);
      float t0, t1, t2, tension, continuity, bias;
      in >> t0 >> t1 >> t2 >> tension >> continuity >> bias;
      const Quatf out = ReadQuat(in), incoming = ReadQuat(in);
      ASSERT_FALSE(in.fail());
      EXPECT_LT(Distance(ComputeQuatTangentOut(q0, t0, t1, t2, q1, q2, tension, continuity, bias), out),
                1e-5f);
      EXPECT_LT(Distance(ComputeQuatTangentIn(q0, t0, t1, t2, q1, q2, tension, continuity, bias), incoming),
                1e-5f);
      ++tangents;
    } else if (kind == "sq") {
      const Quatf q0 = ReadQuat(in), q1 = ReadQuat(in), m0 = ReadQuat(in), m1 = ReadQuat(in);
      float s = 0.f;
      in >> s;
      const Quatf expected = ReadQuat(in);
      ASSERT_FALSE(in.fail());
      EXPECT_LT(Distance(QuatHermiteInterpolate(q0, q1, m0, m1, s), expected), 1e-5f);
      ++squads;
    }
  }
  EXPECT_EQ(tangents, 243);
  EXPECT_EQ(squads, 1000);
}

// With both tangents equal to the segment's logarithm the control rotations are the ends
// themselves: the squad is glm's spherical blend. Continuity -1 without tension or bias gives
// the segment logarithms, and no turn gives no tangent.
TEST(QuatSquad, EqualSegmentTangentsGiveGlmsMixAndContinuityMinusOneTheSegments) {
  const Quatf q0 = glm::normalize(Quatf(0.9f, 0.1f, -0.3f, 0.2f));
  const Quatf q1 = glm::normalize(Quatf(0.6f, 0.5f, 0.2f, -0.4f));
  const Quatf q2 = glm::normalize(Quatf(0.3f, -0.2f, 0.7f, 0.5f));
  const Quatf d = glm::log(glm::conjugate(q0) * q1);
  for (float s : {0.f, 0.1f, 0.35f, 0.5f, 0.8f, 1.f}) {
    SCOPED_TRACE(s);
    EXPECT_LT(Distance(QuatHermiteInterpolate(q0, q1, d, d, s), glm::mix(q0, q1, s)), 1e-6f);
  }
  struct Case {
    const char* name;
    Quatf a, b, c;
    Quatf out, in;
  };
  const Quatf turn = glm::log(glm::conjugate(q1) * q2);
  const Case cases[] = {
      {"segments", q0, q1, q2, turn, d},
      {"no turn", q1, q1, q1, Quatf(0.f, 0.f, 0.f, 0.f), Quatf(0.f, 0.f, 0.f, 0.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(Distance(ComputeQuatTangentOut(c.a, 0.f, 4.f, 10.f, c.b, c.c, 0.f, -1.f, 0.f), c.out), 1e-6f);
    EXPECT_LT(Distance(ComputeQuatTangentIn(c.a, 0.f, 4.f, 10.f, c.b, c.c, 0.f, -1.f, 0.f), c.in), 1e-6f);
  }
}

}  // namespace
