#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Kestrune/fbxsdk/FbxAMatrix.h"

// Comparison helpers of the object layer's tests: each prints expected and actual side by side.
namespace fbxtest {

testing::AssertionResult VectorNear(const fbxsdk::FbxVector4& expected, const fbxsdk::FbxVector4& actual,
                                    double tolerance, int components = 3);
testing::AssertionResult MatrixNear(const fbxsdk::FbxAMatrix& expected, const fbxsdk::FbxAMatrix& actual,
                                    double tolerance);
std::string ToString(const fbxsdk::FbxVector4& v);
std::string ToString(const fbxsdk::FbxAMatrix& m);

}  // namespace fbxtest

#define EXPECT_VEC_NEAR(expected, actual, tol) EXPECT_TRUE(fbxtest::VectorNear((expected), (actual), (tol)))
#define EXPECT_MATRIX_NEAR(expected, actual, tol) \
  EXPECT_TRUE(fbxtest::MatrixNear((expected), (actual), (tol)))
