/*
 * Checks three kinds of matrix helper against hand-worked numbers: rebuilding a frame with unit
 * axes at right angles, removing scale from the columns, and dividing by w. Ordinary input is
 * paired with degenerate input, such as a column or a w close to zero, where the expected result
 * is the value left undivided or the matrix left unchanged.
 */
#include "scene/MatrixUtils.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

glm::mat4 Columns(const glm::vec4& c0, const glm::vec4& c1, const glm::vec4& c2, const glm::vec4& c3) {
  glm::mat4 m;
  m[0] = c0;
  m[1] = c1;
  m[2] = c2;
  m[3] = c3;
  return m;
}

// A NaN makes <= false and so fails the check, which is how the tests below show that degenerate
// input stays finite.
testing::AssertionResult MatrixNear(const glm::mat4& expected, const glm::mat4& actual, float tolerance) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!(std::fabs(expected[c][r] - actual[c][r]) <= tolerance))
        return testing::AssertionFailure() << "column " << c << " row " << r << ": expected "
                                           << expected[c][r] << ", actual " << actual[c][r];
  return testing::AssertionSuccess();
}

TEST(MatrixUtilsTest, OrthonormalizeKeepsZAndRebuildsXAndY) {
  // A skewed, scaled frame with junk in the w components.
  glm::mat4 m = Columns(glm::vec4(2.f, 0.5f, 0.f, 0.3f), glm::vec4(0.4f, 3.f, 0.2f, 0.7f),
                        glm::vec4(0.f, 0.f, 5.f, 0.f), glm::vec4(7.f, 8.f, 9.f, 2.f));
  // Z becomes (0, 0, 1). X keeps its direction, (2, 0.5, 0) divided by its length 2.0616, and Y is
  // the cross product of Z and X, so the old Y column has no part in the result. The w components
  // are reset to 0, 0, 0 and 1; the position is kept and not divided by its old w of 2.
  glm::OrthonormalizeMatrix(m);
  EXPECT_TRUE(MatrixNear(
      Columns(glm::vec4(0.9701425f, 0.2425356f, 0.f, 0.f), glm::vec4(-0.2425356f, 0.9701425f, 0.f, 0.f),
              glm::vec4(0.f, 0.f, 1.f, 0.f), glm::vec4(7.f, 8.f, 9.f, 1.f)),
      m, 1e-6f));
  EXPECT_NEAR(glm::determinant(glm::mat3(m)), 1.f, 1e-6f) << "right-handed";

  // Nothing to rebuild from: the matrix stays as it was, finite.
  const glm::mat4 zeroZ = Columns(glm::vec4(1.f, 0.f, 0.f, 0.f), glm::vec4(0.f, 1.f, 0.f, 0.f),
                                  glm::vec4(0.f), glm::vec4(1.f, 2.f, 3.f, 1.f));
  // X and Z lie on one line, so their cross product is zero and gives no direction for Y.
  const glm::mat4 parallel = Columns(glm::vec4(0.f, 0.f, 2.f, 0.f), glm::vec4(0.f, 1.f, 0.f, 0.f),
                                     glm::vec4(0.f, 0.f, 3.f, 0.f), glm::vec4(1.f, 2.f, 3.f, 1.f));
  for (const glm::mat4& input : {zeroZ, parallel}) {
    glm::mat4 copy = input;
    glm::OrthonormalizeMatrix(copy);
    EXPECT_TRUE(MatrixNear(input, copy, 0.f));
  }
}

TEST(MatrixUtilsTest, MatrixNoScale) {
  // The X column (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0), the short Z column is stretched
  // to length 1, and the zero column stays zero. The translation is not touched.
  const glm::mat4 m = Columns(glm::vec4(3.f, 4.f, 0.f, 0.f), glm::vec4(0.f), glm::vec4(0.f, 0.f, 0.5f, 0.f),
                              glm::vec4(10.f, 20.f, 30.f, 1.f));
  EXPECT_TRUE(MatrixNear(Columns(glm::vec4(0.6f, 0.8f, 0.f, 0.f), glm::vec4(0.f),
                                 glm::vec4(0.f, 0.f, 1.f, 0.f), glm::vec4(10.f, 20.f, 30.f, 1.f)),
                         glm::MatrixNoScale(m), 1e-6f));
  // A column shorter than 0.00001 is copied unchanged.
  const glm::mat4 tiny = Columns(glm::vec4(5e-6f, 0.f, 0.f, 0.f), glm::vec4(0.f, 2.f, 0.f, 0.f),
                                 glm::vec4(0.f, 0.f, 2.f, 0.f), glm::vec4(0.f, 0.f, 0.f, 1.f));
  EXPECT_FLOAT_EQ(glm::MatrixNoScale(tiny)[0][0], 5e-6f);
  EXPECT_FLOAT_EQ(glm::MatrixNoScale(tiny)[1][1], 1.f);
}

TEST(MatrixUtilsTest, HomogeneousDivisions) {
  struct Case {
    glm::vec4 v;
    glm::vec3 expected;
  };
  // A w of 0 or 5e-6 is too small to divide by, so x, y and z come back as they are. The limit
  // concerns the size of w, not its sign: with -0.5 the division takes place and 2 becomes -4.
  const Case cases[] = {{glm::vec4(2.f, 4.f, 6.f, 0.f), glm::vec3(2.f, 4.f, 6.f)},
                        {glm::vec4(2.f, 4.f, 6.f, 2.f), glm::vec3(1.f, 2.f, 3.f)},
                        {glm::vec4(2.f, 4.f, 6.f, 5e-6f), glm::vec3(2.f, 4.f, 6.f)},
                        {glm::vec4(2.f, 4.f, 6.f, -0.5f), glm::vec3(-4.f, -8.f, -12.f)}};
  for (const Case& c : cases) {
    const glm::vec3 r = glm::Vec4ToVec3(c.v);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.z, c.expected.z);
  }
  glm::vec2 screen = glm::Vec4ToScreenVec2(glm::mat4(1.f), glm::vec4(3.f, 6.f, 0.f, 3.f));
  EXPECT_FLOAT_EQ(screen.x, 1.f);
  EXPECT_FLOAT_EQ(screen.y, 2.f);
  // The whole product is taken before the division: w comes from the matrix's last row.
  glm::mat4 m(1.f);
  m[2][3] = 1.f;  // w' = z + w
  // Here w' = 3 + 1 = 4, so (4, 8) becomes (1, 2).
  screen = glm::Vec4ToScreenVec2(m, glm::vec4(4.f, 8.f, 3.f, 1.f));
  EXPECT_FLOAT_EQ(screen.x, 1.f);
  EXPECT_FLOAT_EQ(screen.y, 2.f);
  // Here w' = -1 + 1 = 0, so the product's x and y come back undivided.
  screen = glm::Vec4ToScreenVec2(m, glm::vec4(4.f, 8.f, -1.f, 1.f));
  EXPECT_FLOAT_EQ(screen.x, 4.f);
  EXPECT_FLOAT_EQ(screen.y, 8.f);
}

}  // namespace
