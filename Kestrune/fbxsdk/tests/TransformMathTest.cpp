// Matrices, Euler orders, the local transform formula and the inherit types, against values
// worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Kestrune/fbxsdk/TransformMath.h"
#include "TestHelpers.h"

using namespace fbxsdk;

namespace {

constexpr double kEps = 1e-9;

TEST(FbxAMatrix, ProductAppliesRightOperandFirst) {
  const FbxAMatrix translate(FbxVector4(10, 0, 0), FbxVector4(0, 0, 0), FbxVector4(1, 1, 1));
  const FbxAMatrix turn(FbxVector4(0, 0, 0), FbxVector4(0, 0, 90), FbxVector4(1, 1, 1));
  // Turn first, then move: (1,0,0) -> (0,1,0) -> (10,1,0).
  EXPECT_VEC_NEAR(FbxVector4(10, 1, 0), (translate * turn).MultT(FbxVector4(1, 0, 0)), kEps);
  // Move first, then turn: (1,0,0) -> (11,0,0) -> (0,11,0).
  EXPECT_VEC_NEAR(FbxVector4(0, 11, 0), (turn * translate).MultT(FbxVector4(1, 0, 0)), kEps);
  // The translation lies in row 3, as in the file's 16 values.
  EXPECT_DOUBLE_EQ(10.0, translate[3][0]);
}

TEST(FbxAMatrix, DecomposesWhatItComposed) {
  struct Case {
    FbxVector4 t, r, s;
  } cases[] = {
      {{1, 2, 3}, {10, 20, 30}, {1, 1, 1}},
      {{-5, 0, 7}, {-170, 45, 95}, {2, 0.5, 3}},
      {{0, 0, 0}, {0, 89.9, 0}, {1, 1, 1}},
      {{0, 0, 0}, {30, 0, 0}, {-1, -1, -1}},  // a mirror comes back with all three scalings negative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fbxtest::ToString(c.r));
    const FbxAMatrix m(c.t, c.r, c.s);
    EXPECT_VEC_NEAR(c.t, m.GetT(), kEps);
    EXPECT_VEC_NEAR(c.r, m.GetR(), 1e-7);
    EXPECT_VEC_NEAR(c.s, m.GetS(), kEps);
    EXPECT_MATRIX_NEAR(FbxAMatrix(), m * m.Inverse(), 1e-9);
  }
}

TEST(FbxAMatrix, MirroredScalingRebuildsTheSameMatrix) {
  const FbxAMatrix m(FbxVector4(1, 2, 3), FbxVector4(10, 20, 30), FbxVector4(-2, 1, 1));
  const FbxAMatrix rebuilt(m.GetT(), m.GetR(), m.GetS());
  EXPECT_MATRIX_NEAR(m, rebuilt, 1e-9);
}

TEST(FbxAMatrix, SingularInverseIsIdentity) {
  const FbxAMatrix flat(FbxVector4(1, 2, 3), FbxVector4(0, 0, 0), FbxVector4(0, 0, 0));
  EXPECT_MATRIX_NEAR(FbxAMatrix(), flat.Inverse(), 0.0);
}

TEST(EulerRotation, OrderMeansFirstAxisAppliedFirst) {
  // Order ABC turns about A first. Turning (0,1,0) by X 90 then Z 90 (XYZ order): (0,0,1) then
  // unchanged. With ZYX the Z turn comes first: (-1,0,0), then X leaves it.
  const FbxVector4 angles(90, 0, 90);
  EXPECT_VEC_NEAR(FbxVector4(0, 0, 1), ComposeEulerRotation(angles, eEulerXYZ).MultT(FbxVector4(0, 1, 0)),
                  kEps);
  EXPECT_VEC_NEAR(FbxVector4(-1, 0, 0), ComposeEulerRotation(angles, eEulerZYX).MultT(FbxVector4(0, 1, 0)),
                  kEps);
  // ZXY: Z first, then X, then Y. (1,0,0) -Z90-> (0,1,0) -X90-> (0,0,1) -Y90-> (1,0,0).
  EXPECT_VEC_NEAR(FbxVector4(1, 0, 0),
                  ComposeEulerRotation(FbxVector4(90, 90, 90), eEulerZXY).MultT(FbxVector4(1, 0, 0)), kEps);
}

TEST(EulerRotation, DecomposeInvertsComposeInEveryOrder) {
  // The middle axis of each order must stay within -90..90 for the angles to come back as given;
  // otherwise an equivalent set comes back that rebuilds the same rotation.
  const struct {
    EFbxRotationOrder order;
    int middle;
  } orders[] = {{eEulerXYZ, 1}, {eEulerXZY, 2}, {eEulerYZX, 2},
                {eEulerYXZ, 0}, {eEulerZXY, 0}, {eEulerZYX, 1}};
  const FbxVector4 angles[] = {{10, 20, 30}, {-120, 45, 170}, {0, -89, 0}, {179, 1, -179}, {-150, 60, -100}};
  for (const auto& o : orders) {
    for (const FbxVector4& given : angles) {
      FbxVector4 a = given;
      std::swap(a[1], a[o.middle]);
      SCOPED_TRACE(std::to_string(o.order) + " " + fbxtest::ToString(a));
      const FbxAMatrix m = ComposeEulerRotation(a, o.order);
      EXPECT_VEC_NEAR(a, DecomposeEulerRotation(m, o.order), 1e-7);
      FbxVector4 wide = a;
      wide[o.middle] = 180.0 - a[o.middle];  // beyond 90: another set, the same rotation
      const FbxAMatrix w = ComposeEulerRotation(wide, o.order);
      EXPECT_MATRIX_NEAR(w, ComposeEulerRotation(DecomposeEulerRotation(w, o.order), o.order), 1e-7);
    }
    // Gimbal lock: the decomposition differs but rebuilds the same rotation.
    FbxVector4 lockAngles(30, 40, 50);
    lockAngles[o.middle] = 90;
    const FbxAMatrix locked = ComposeEulerRotation(lockAngles, o.order);
    const FbxAMatrix rebuilt = ComposeEulerRotation(DecomposeEulerRotation(locked, o.order), o.order);
    EXPECT_MATRIX_NEAR(locked, rebuilt, 1e-7);
  }
}

TEST(LocalTransform, PivotsOffsetsAndPrePostRotation) {
  struct Case {
    const char* name;
    FbxLocalTransformInput in;
    FbxVector4 point;
    FbxVector4 expected;
  };
  FbxLocalTransformInput pivot;
  pivot.translation = FbxVector4(1, 2, 3);
  pivot.rotation = FbxVector4(0, 0, 90);
  pivot.rotationPivot = FbxVector4(1, 0, 0);

  FbxLocalTransformInput scalePivot;
  scalePivot.scaling = FbxVector4(2, 2, 2);
  scalePivot.scalingPivot = FbxVector4(1, 0, 0);

  FbxLocalTransformInput offsets;
  offsets.rotationOffset = FbxVector4(0, 5, 0);
  offsets.scalingOffset = FbxVector4(0, 0, 7);
  offsets.scaling = FbxVector4(3, 1, 1);

  FbxLocalTransformInput pre;
  pre.preRotation = FbxVector4(90, 0, 0);
  pre.rotation = FbxVector4(0, 0, 90);

  FbxLocalTransformInput post;
  post.postRotation = FbxVector4(0, 0, 90);

  FbxLocalTransformInput inactive = pre;
  inactive.rotationActive = false;
  inactive.rotationOrder = eEulerZYX;

  FbxLocalTransformInput preOrder;
  preOrder.preRotation = FbxVector4(90, 0, 90);  // always XYZ, whatever the node's order
  preOrder.rotationOrder = eEulerZYX;

  const Case cases[] = {
      // The pivot stays fixed under the rotation; (2,0,0) turns about it to (1,1,0).
      {"rotation pivot, pivot point", pivot, {1, 0, 0}, {2, 2, 3}},
      {"rotation pivot, other point", pivot, {2, 0, 0}, {2, 3, 3}},
      {"scaling pivot fixed", scalePivot, {1, 0, 0}, {1, 0, 0}},
      {"scaling pivot, other point", scalePivot, {2, 0, 0}, {3, 0, 0}},
      {"offsets add after scaling", offsets, {1, 0, 0}, {3, 5, 7}},
      // Z 90 first: (1,0,0) -> (0,1,0); then the pre-rotation X 90: (0,0,1).
      {"pre-rotation applies after the rotation", pre, {1, 0, 0}, {0, 0, 1}},
      // The post-rotation is applied inverted: Z -90 takes (1,0,0) to (0,-1,0).
      {"post-rotation inverted", post, {1, 0, 0}, {0, -1, 0}},
      // Inactive: no pre-rotation, XYZ order: only Z 90.
      {"rotation inactive", inactive, {1, 0, 0}, {0, 1, 0}},
      // Pre-rotation (90,0,90) in XYZ: (0,1,0) -X90-> (0,0,1) -Z90-> unchanged.
      {"pre-rotation keeps XYZ order", preOrder, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_VEC_NEAR(c.expected, ComputeLocalTransform(c.in).MultT(c.point), kEps);
  }
}

// The local transform as the plain product of its eleven factors, left to right.
FbxAMatrix LocalByProducts(const FbxLocalTransformInput& in, const FbxAMatrix& pre, const FbxAMatrix& postInverse) {
  const auto move = [](const FbxVector4& t) {
    FbxAMatrix m;
    m.SetT(t);
    return m;
  };
  FbxAMatrix scale;
  for (int i = 0; i < 3; ++i) scale.mData[i][i] = in.scaling[i];
  const FbxAMatrix rotation = in.rotationActive
                                  ? pre * ComposeEulerRotation(in.rotation, in.rotationOrder) * postInverse
                                  : ComposeEulerRotation(in.rotation, eEulerXYZ);
  return move(in.translation) * move(in.rotationOffset) * move(in.rotationPivot) * rotation *
         move(-in.rotationPivot) * move(in.scalingOffset) * move(in.scalingPivot) * scale *
         move(-in.scalingPivot);
}

TEST(LocalTransform, ShortenedProductEqualsTheWholeProductBitForBit) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    FbxLocalTransformInput in;
    const FbxAMatrix* postInverse = nullptr;  // instead of the post-rotation's inverse
  };
  std::vector<Case> cases;
  const auto add = [&cases](const char* name, auto change) {
    Case c{name, {}};
    change(c.in);
    cases.push_back(c);
  };
  add("identity", [](FbxLocalTransformInput&) {});
  add("translation and rotation only", [](FbxLocalTransformInput& in) {
    in.translation = FbxVector4(1.25, -3.5, 1e-7);
    in.rotation = FbxVector4(33.3, -71.9, 150.2);
  });
  add("negative zeros everywhere", [](FbxLocalTransformInput& in) {
    in.translation = FbxVector4(-0.0, -0.0, -0.0);
    in.rotation = FbxVector4(-0.0, 180.0, -0.0);
    in.rotationPivot = FbxVector4(-0.0, -0.0, -0.0);
    in.scaling = FbxVector4(-1.0, 1.0, -0.0);
  });
  add("every factor, mirrored scaling", [](FbxLocalTransformInput& in) {
    in.translation = FbxVector4(0.1, 0.2, 0.3);
    in.rotation = FbxVector4(10.1, 20.2, 30.3);
    in.scaling = FbxVector4(-2.5, 0.3, 7.0);
    in.rotationOffset = FbxVector4(0.7, -0.1, 3.3);
    in.rotationPivot = FbxVector4(-1.1, 2.2, 0.01);
    in.scalingOffset = FbxVector4(0.5, 0.0, -0.25);
    in.scalingPivot = FbxVector4(9.9, -8.8, 7.7);
    in.preRotation = FbxVector4(-90, 12.5, 0.3);
    in.postRotation = FbxVector4(45, 0, -33);
    in.rotationOrder = eEulerZXY;
  });
  for (int order = eEulerXYZ; order <= eSphericXYZ; ++order)
    add("each rotation order with a pre-rotation", [order](FbxLocalTransformInput& in) {
      in.rotation = FbxVector4(91.0, -44.4, 269.5);
      in.preRotation = FbxVector4(0, 0, 90);
      in.rotationOrder = static_cast<EFbxRotationOrder>(order);
    });
  add("rotation inactive ignores pre and post", [](FbxLocalTransformInput& in) {
    in.rotation = FbxVector4(5, 6, 7);
    in.preRotation = FbxVector4(30, 0, 0);
    in.postRotation = FbxVector4(0, 40, 0);
    in.rotationActive = false;
    in.rotationOrder = eEulerYZX;
  });
  add("gimbal lock and a collapsed axis", [](FbxLocalTransformInput& in) {
    in.rotation = FbxVector4(30, 90, -30);
    in.scaling = FbxVector4(1, 0, 1);
    in.scalingPivot = FbxVector4(0, 1, 0);
  });
  add("translations that cancel", [](FbxLocalTransformInput& in) {
    in.translation = FbxVector4(1e16, -3, 0.5);
    in.rotationOffset = FbxVector4(-1e16, 3, -0.5);
    in.rotationPivot = FbxVector4(1, 1, 1);
  });
  add("overflow to infinity", [](FbxLocalTransformInput& in) {
    in.translation = FbxVector4(1.7e308, 0, 0);
    in.rotationOffset = FbxVector4(1.7e308, 0, 0);
  });
  add("scaling overflows", [](FbxLocalTransformInput& in) {
    in.scaling = FbxVector4(1e300, 1, 1);
    in.scalingPivot = FbxVector4(1e10, 0, 0);
  });
  add("infinite translation", [inf](FbxLocalTransformInput& in) { in.translation = FbxVector4(inf, 0, 0); });
  add("NaN rotation", [nan](FbxLocalTransformInput& in) { in.rotation = FbxVector4(0, nan, 0); });
  add("infinite scaling pivot", [inf](FbxLocalTransformInput& in) { in.scalingPivot = FbxVector4(0, 0, -inf); });
  // A post-rotation inverse whose last element is not exactly 1 scales the translation in the whole
  // product.
  static FbxAMatrix loose = ComposeEulerRotation(FbxVector4(0, 0, 30), eEulerXYZ);
  loose.mData[3][3] = 0.9999999999999999;
  add("post-rotation inverse with w below 1", [](FbxLocalTransformInput& in) {
    in.translation = FbxVector4(3, 4, 5);
    in.rotation = FbxVector4(1, 2, 3);
  });
  cases.back().postInverse = &loose;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FbxAMatrix pre = ComposeEulerRotation(c.in.preRotation, eEulerXYZ);
    const FbxAMatrix post =
        c.postInverse ? *c.postInverse : ComposeEulerRotation(c.in.postRotation, eEulerXYZ).Inverse();
    const FbxAMatrix expected = LocalByProducts(c.in, pre, post);
    const FbxLocalTransformComposer composer(c.in, pre, post);
    const FbxAMatrix results[] = {ComputeLocalTransform(c.in, pre, post),
                                  composer.Compose(c.in.translation, c.in.rotation, c.in.scaling)};
    for (const FbxAMatrix& got : results)
      for (int e = 0; e < 16; ++e) {
        const double a = expected.Buffer()[e], b = got.Buffer()[e];
        // NaNs match any NaN; every other value, the sign of zero included, bit for bit.
        if (std::isnan(a) && std::isnan(b)) continue;
        EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << "element " << e << ": " << b << ", expected " << a;
      }
  }
  // A composer serves many times: the same answers as a fresh one each time.
  FbxLocalTransformInput fixed = cases[3].in;
  const FbxAMatrix pre = ComposeEulerRotation(fixed.preRotation, eEulerXYZ);
  const FbxAMatrix post = ComposeEulerRotation(fixed.postRotation, eEulerXYZ).Inverse();
  const FbxLocalTransformComposer composer(fixed, pre, post);
  for (int i = 0; i < 50; ++i) {
    fixed.translation = FbxVector4(i * 0.37, -i * 1.1, 2.0);
    fixed.rotation = FbxVector4(i * 7.3, i * -3.1, 45.0 + i);
    fixed.scaling = FbxVector4(1.0, 1.0 + i * 0.01, i % 5 == 0 ? 1.0 : -1.0);
    const FbxAMatrix expected = LocalByProducts(fixed, pre, post);
    const FbxAMatrix got = composer.Compose(fixed.translation, fixed.rotation, fixed.scaling);
    EXPECT_EQ(0, std::memcmp(expected.Buffer(), got.Buffer(), 16 * sizeof(double))) << "sample " << i;
  }
}

TEST(GlobalTransform, InheritTypesTreatParentScalingDifferently) {
  // Parent scaled (2,1,1); the child sits at (1,0,0) turned 90 degrees about Z. The child's
  // point (1,0,0) ends at (2,1,0) with RSrs (the parent's scaling shears the turned child),
  // at (2,2,0) with RrSs (the parent's scaling acts along the child's axes) and at (2,1,0) with
  // Rrs, which ignores the parent's scaling but still scales the child's position.
  const FbxAMatrix parent(FbxVector4(0, 0, 0), FbxVector4(0, 0, 0), FbxVector4(2, 1, 1));
  FbxLocalTransformInput child;
  child.translation = FbxVector4(1, 0, 0);
  child.rotation = FbxVector4(0, 0, 90);
  const FbxVector4 p(1, 0, 0);
  EXPECT_VEC_NEAR(FbxVector4(2, 1, 0),
                  ComputeGlobalTransform(parent, child, FbxTransform::eInheritRSrs).MultT(p), kEps);
  EXPECT_VEC_NEAR(FbxVector4(2, 2, 0),
                  ComputeGlobalTransform(parent, child, FbxTransform::eInheritRrSs).MultT(p), kEps);
  EXPECT_VEC_NEAR(FbxVector4(2, 1, 0),
                  ComputeGlobalTransform(parent, child, FbxTransform::eInheritRrs).MultT(p), kEps);
  const FbxVector4 q(0, 1, 0);  // tells RSrs and Rrs apart: (-1,0,0) scaled by 2 only in RSrs
  EXPECT_VEC_NEAR(FbxVector4(0, 0, 0),
                  ComputeGlobalTransform(parent, child, FbxTransform::eInheritRSrs).MultT(q), kEps);
  EXPECT_VEC_NEAR(FbxVector4(1, 0, 0),
                  ComputeGlobalTransform(parent, child, FbxTransform::eInheritRrs).MultT(q), kEps);
}

TEST(GlobalTransform, UniformParentScalingMakesInheritTypesAgree) {
  const FbxAMatrix parent(FbxVector4(3, 1, 2), FbxVector4(10, 20, 30), FbxVector4(2, 2, 2));
  FbxLocalTransformInput child;
  child.translation = FbxVector4(1, 2, 3);
  child.rotation = FbxVector4(40, -10, 5);
  child.scaling = FbxVector4(1, 3, 1);
  child.rotationPivot = FbxVector4(0.5, 0, 0);
  const FbxAMatrix rsrs = ComputeGlobalTransform(parent, child, FbxTransform::eInheritRSrs);
  EXPECT_MATRIX_NEAR(rsrs, ComputeGlobalTransform(parent, child, FbxTransform::eInheritRrSs), 1e-9);
}

}  // namespace
