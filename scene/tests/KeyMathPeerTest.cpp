// The key maths against independent implementations: glm, Eigen and Blender's mathutils, over
// seeded random keys.

#include "scene/MRSKey.h"
#include "scene/QuatMath.h"
#include "scene/tests/KeyMathTestSupport.h"
#include "tests/support/BlenderRun.h"
#include "tests/support/TestHome.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/ext/matrix_transform.hpp>
#include <glm/ext/quaternion_exponential.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <Eigen/Geometry>

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <vector>

using namespace keymathtest;

namespace {

// Samples per test. The checks are ASSERTs, so a broken formula stops its test at the first bad
// sample instead of printing a thousand failures.
constexpr int kKeys = 1000;
constexpr float kTolerance = 1e-5f;

class KeyMathPeerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareAdapters(); }
};

// Within 1e-5, relative to the magnitude for values above 1.
bool Close(float expected, float actual) {
  // An expected 50 allows a difference of 5e-4, an expected 0.01 allows 1e-5. A NaN on either side
  // makes the comparison false and so fails.
  return std::fabs(expected - actual) <= kTolerance * std::max(1.f, std::fabs(expected));
}

testing::AssertionResult MatrixClose(const Mat4f& expected, const Mat4f& actual) {
  // glm indexes the column first, so c = 3 is the translation.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!Close(expected[c][r], actual[c][r]))
        return testing::AssertionFailure()
               << "column " << c << " row " << r << ": peer " << expected[c][r] << ", ours " << actual[c][r];
  return testing::AssertionSuccess();
}

struct EulerAngles {
  float x, y, z;  // degrees
};

// Seeded angles away from gimbal lock (|y| < 89 degrees).
std::vector<EulerAngles> SeededAngles(unsigned seed) {
  // At y = 90 degrees x and z turn about the same axis and only their combination is defined.
  // Staying clear of that lets a test compare the angles themselves, not just the rotation.
  KeyGenerator generator(seed);
  std::vector<EulerAngles> angles;
  for (int i = 0; i < kKeys; ++i)
    angles.push_back(
        {generator.Uniform(-180.f, 180.f), generator.Uniform(-89.f, 89.f), generator.Uniform(-180.f, 180.f)});
  return angles;
}

TEST_F(KeyMathPeerTest, ComposeMatchesGlmTranslateRotateScale) {
  KeyGenerator generator(1);
  for (int i = 0; i < kKeys; ++i) {
    const CMRSKey key = generator.Key();
    // The product is translation * rotation * scale, so a point is scaled first and moved last.
    // glm::scale multiplies on the right, which puts the scale at that end.
    const Mat4f peer = glm::scale(
        glm::translate(Mat4f(1.f), key.GetTranslation()) * glm::mat4_cast(key.rotation), key.GetScale());
    ASSERT_TRUE(MatrixClose(peer, key.Compose())) << "key " << i;
  }
}

TEST_F(KeyMathPeerTest, EulerConversionsMatchGlmAndEigen) {
  int index = 0;
  for (const EulerAngles& a : SeededAngles(2)) {
    SCOPED_TRACE(testing::Message() << "key " << index++ << ": " << a.x << ", " << a.y << ", " << a.z);
    const Quatf ours = GetQuatFromEulerValues(a.x, a.y, a.z);
    // The product Rz * Ry * Rx turns about x first. glm and Eigen take radians, our functions
    // degrees.
    const Quatf glmPeer =
        glm::quat_cast(glm::eulerAngleZYX(glm::radians(a.z), glm::radians(a.y), glm::radians(a.x)));
    ASSERT_TRUE(RotationNear(glmPeer, ours, kTolerance));
    const Eigen::Quaternionf eigenPeer(Eigen::AngleAxisf(glm::radians(a.z), Eigen::Vector3f::UnitZ()) *
                                       Eigen::AngleAxisf(glm::radians(a.y), Eigen::Vector3f::UnitY()) *
                                       Eigen::AngleAxisf(glm::radians(a.x), Eigen::Vector3f::UnitX()));
    // Both quaternion constructors take w first, so the components are passed on one by one in
    // that order.
    ASSERT_TRUE(
        RotationNear(Quatf(eigenPeer.w(), eigenPeer.x(), eigenPeer.y(), eigenPeer.z()), ours, kTolerance));
    // The Euler values of the rotation rebuild it.
    const Vec3f euler = GetEulerValues(ours);
    ASSERT_TRUE(RotationNear(ours, GetQuatFromEulerValues(euler.x, euler.y, euler.z), kTolerance));
    // Near y = 89 degrees the cosine of y is about 0.017, which magnifies rounding in x and z by
    // up to about 57 times. The angles therefore get a wider bound than the rotations.
    ASSERT_TRUE(Vec3Near(Vec3f(a.x, a.y, a.z), euler, 2e-2f)) << "degrees";
  }
}

// The rotation of a rotation matrix carrying a positive scale per axis is the rotation alone: glm
// converts the unscaled matrix, Eigen takes the rotation out of the scaled one by its polar
// decomposition.
TEST_F(KeyMathPeerTest, RotationOfScaledMatricesMatchesGlmAndEigen) {
  KeyGenerator generator(11);
  for (int i = 0; i < kKeys; ++i) {
    SCOPED_TRACE(i);
    const Quatf rotation = generator.UnitQuat();
    // The scales stay positive: a mirrored axis would make the matrix something no quaternion can
    // represent. Axis lengths may differ by a factor of up to 10000.
    const Vec3f scale(generator.Uniform(0.01f, 100.f), generator.Uniform(0.01f, 100.f),
                      generator.Uniform(0.01f, 100.f));
    Mat4f pure = glm::mat4_cast(rotation);
    // The translation is there to show that it does not leak into the extracted rotation.
    pure[3] = Vec4f(generator.Uniform(-50.f, 50.f), generator.Uniform(-50.f, 50.f),
                    generator.Uniform(-50.f, 50.f), 1.f);
    const Mat4f scaled = glm::scale(pure, scale);
    const Quatf ours = GetQuatFromMatrix(scaled);
    ASSERT_TRUE(RotationNear(glm::quat_cast(pure), ours, kTolerance));
    Eigen::Matrix3f eigenScaled;
    // Eigen addresses elements as (row, column), glm as [column][row].
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) eigenScaled(r, c) = scaled[c][r];
    // The matrix is a rotation times a positive diagonal scale, and its polar decomposition is
    // unique, so the rotation factor must be the original one.
    const Eigen::Quaternionf eigenPeer(
        Eigen::Affine3f(Eigen::Affine3f::LinearMatrixType(eigenScaled)).rotation());
    ASSERT_TRUE(
        RotationNear(Quatf(eigenPeer.w(), eigenPeer.x(), eigenPeer.y(), eigenPeer.z()), ours, kTolerance));
  }
}

TEST_F(KeyMathPeerTest, EulerValuesOfRandomRotationsRebuildThem) {
  KeyGenerator generator(4);
  for (int i = 0; i < kKeys; ++i) {
    const Quatf q = generator.UnitQuat();
    const Vec3f euler = GetEulerValues(q);
    // These rotations may come close to gimbal lock, where different angles describe the same
    // rotation, so only the rebuilt rotation is compared.
    ASSERT_TRUE(RotationNear(q, GetQuatFromEulerValues(euler.x, euler.y, euler.z), kTolerance))
        << "key " << i;
  }
}

TEST_F(KeyMathPeerTest, HermiteWithSegmentTangentsIsGlmSlerp) {
  KeyGenerator generator(3);
  for (int i = 0; i < kKeys; ++i) {
    const Quatf q0 = generator.UnitQuat();
    Quatf q1 = generator.UnitQuat();
    // q1 and -q1 are the same rotation, but glm::mix does not choose the shorter arc itself.
    // Flipping the sign here makes the dot product non-negative, so the comparison is made along
    // the short way.
    if (glm::dot(q0, q1) < 0.f) q1 = -q1;
    const float s = generator.Uniform(0.f, 1.f);
    // The logarithm of the step from q0 to q1 is its axis times half its angle: for a 90 degree
    // step its length is about 0.785. Using it as both tangents asks for constant speed, which is
    // what slerp gives.
    const Quatf d = glm::log(glm::conjugate(q0) * q1);
    ASSERT_TRUE(QuatNear(glm::mix(q0, q1, s), QuatHermiteInterpolate(q0, q1, d, d, s), kTolerance))
        << "key " << i << " s " << s;
  }
}

TEST_F(KeyMathPeerTest, EulerToQuaternionMatchesBlenderMathutils) {
  const std::vector<EulerAngles> angles = SeededAngles(6);
  const QString folder = pomtest::MakeTempFolder("blender-euler");
  const QString input = folder + "angles.txt";
  {
    // The block ends before Blender starts: the stream is destroyed first and flushes, then the
    // file closes, so the script finds all the lines.
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&file);
    // Nine significant digits are enough to restore any float exactly; the stream's default of six
    // is not.
    out.setRealNumberPrecision(9);
    for (const EulerAngles& a : angles) out << a.x << ' ' << a.y << ' ' << a.z << '\n';
  }
  // Blender quaternions are (w, x, y, z); the result lines are marked to skip Blender's own output.
  const QString script = QStringLiteral(
                             "import math, mathutils\n"
                             "for line in open(%1):\n"
                             "    x, y, z = (math.radians(float(v)) for v in line.split())\n"
                             "    q = mathutils.Euler((x, y, z), 'XYZ').to_quaternion()\n"
                             "    print('Q', repr(q.x), repr(q.y), repr(q.z), repr(q.w))\n")
                             .arg("'" + input + "'");
  QString output;
  ASSERT_TRUE(pomtest::RunBlender(script, output, 300000, true));
  std::vector<Quatf> peers;
  for (const QString& line : output.split('\n')) {
    const QStringList parts = line.trimmed().split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 5 || parts[0] != "Q") continue;
    // The script prints x, y, z, w after the mark, while Quatf takes w first: "Q 0.1 0.2 0.3 0.9"
    // becomes Quatf(0.9, 0.1, 0.2, 0.3).
    peers.push_back(Quatf(parts[4].toFloat(), parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat()));
  }
  // Peers and angles are matched by index alone, so one lost or extra line would pair every later
  // result with the wrong input.
  ASSERT_EQ(peers.size(), angles.size());
  for (size_t i = 0; i < angles.size(); ++i) {
    const EulerAngles& a = angles[i];
    // Blender's 'XYZ' order turns about x first, then y, then z, the same order as in the glm
    // comparison.
    ASSERT_TRUE(RotationNear(peers[i], GetQuatFromEulerValues(a.x, a.y, a.z), kTolerance))
        << "key " << i << ": " << a.x << ", " << a.y << ", " << a.z;
  }
}

}  // namespace
