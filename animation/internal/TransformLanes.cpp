#include "animation/internal/TransformLanes.h"

#include "scene/QuatMath.h"
#include "scene/internal/KeyAdapter.h"
#include "scene/TransformComposition.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace transformlanes {

namespace {

// Four floats side by side and a per-lane truth value, with the few operations the kernels use:
// SSE2 where the target has it (every x86-64 processor), plain loops otherwise. Each operation is
// the single-precision operation of the one-frame code, lane by lane, so the results are the same.
#if defined(__SSE2__)
struct F4 {
  __m128 v;
};
struct M4 {
  __m128 v;
};
inline F4 Load(const float* p) {
  return {_mm_load_ps(p)};
}
inline void Store(float* p, F4 a) {
  _mm_store_ps(p, a.v);
}
inline F4 Splat(float x) {
  return {_mm_set1_ps(x)};
}
inline F4 operator+(F4 a, F4 b) {
  return {_mm_add_ps(a.v, b.v)};
}
inline F4 operator-(F4 a, F4 b) {
  return {_mm_sub_ps(a.v, b.v)};
}
inline F4 operator*(F4 a, F4 b) {
  return {_mm_mul_ps(a.v, b.v)};
}
inline F4 operator/(F4 a, F4 b) {
  return {_mm_div_ps(a.v, b.v)};
}
inline F4 Sqrt(F4 a) {
  return {_mm_sqrt_ps(a.v)};
}
inline M4 Greater(F4 a, F4 b) {
  return {_mm_cmpgt_ps(a.v, b.v)};
}
inline M4 Less(F4 a, F4 b) {
  return {_mm_cmplt_ps(a.v, b.v)};
}
inline M4 LessEqual(F4 a, F4 b) {
  return {_mm_cmple_ps(a.v, b.v)};
}
inline M4 Equal(F4 a, F4 b) {
  return {_mm_cmpeq_ps(a.v, b.v)};
}
inline M4 operator&(M4 a, M4 b) {
  return {_mm_and_ps(a.v, b.v)};
}
inline M4 operator|(M4 a, M4 b) {
  return {_mm_or_ps(a.v, b.v)};
}
// a and not b.
inline M4 AndNot(M4 a, M4 b) {
  return {_mm_andnot_ps(b.v, a.v)};
}
inline F4 Select(M4 m, F4 a, F4 b) {
  return {_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))};
}
// Bit i set when lane i is true.
inline unsigned Bits(M4 m) {
  return static_cast<unsigned>(_mm_movemask_ps(m.v));
}
// Lane i of the results is (x, y, z, w) of `in[i]` (in: four runs of four floats, unaligned).
inline void LoadTransposed(const float* const in[kLanes], F4& x, F4& y, F4& z, F4& w) {
  __m128 a = _mm_loadu_ps(in[0]);
  __m128 b = _mm_loadu_ps(in[1]);
  __m128 c = _mm_loadu_ps(in[2]);
  __m128 d = _mm_loadu_ps(in[3]);
  _MM_TRANSPOSE4_PS(a, b, c, d);
  x.v = a;
  y.v = b;
  z.v = c;
  w.v = d;
}
// The inverse: out[i] receives lane i of x, y, z and w.
inline void StoreTransposed(float* const out[kLanes], F4 x, F4 y, F4 z, F4 w) {
  _MM_TRANSPOSE4_PS(x.v, y.v, z.v, w.v);
  _mm_storeu_ps(out[0], x.v);
  _mm_storeu_ps(out[1], y.v);
  _mm_storeu_ps(out[2], z.v);
  _mm_storeu_ps(out[3], w.v);
}
#else
struct F4 {
  float v[kLanes];
};
struct M4 {
  bool v[kLanes];
};
template <class Op>
inline F4 Map(Op op) {
  F4 r;
  for (size_t i = 0; i < kLanes; ++i) r.v[i] = op(i);
  return r;
}
template <class Op>
inline M4 Test(Op op) {
  M4 r;
  for (size_t i = 0; i < kLanes; ++i) r.v[i] = op(i);
  return r;
}
inline F4 Load(const float* p) {
  return Map([p](size_t i) { return p[i]; });
}
inline void Store(float* p, F4 a) {
  for (size_t i = 0; i < kLanes; ++i) p[i] = a.v[i];
}
inline F4 Splat(float x) {
  return Map([x](size_t) { return x; });
}
inline F4 operator+(F4 a, F4 b) {
  return Map([&](size_t i) { return a.v[i] + b.v[i]; });
}
inline F4 operator-(F4 a, F4 b) {
  return Map([&](size_t i) { return a.v[i] - b.v[i]; });
}
inline F4 operator*(F4 a, F4 b) {
  return Map([&](size_t i) { return a.v[i] * b.v[i]; });
}
inline F4 operator/(F4 a, F4 b) {
  return Map([&](size_t i) { return a.v[i] / b.v[i]; });
}
inline F4 Sqrt(F4 a) {
  return Map([&](size_t i) { return std::sqrt(a.v[i]); });
}
inline M4 Greater(F4 a, F4 b) {
  return Test([&](size_t i) { return a.v[i] > b.v[i]; });
}
inline M4 Less(F4 a, F4 b) {
  return Test([&](size_t i) { return a.v[i] < b.v[i]; });
}
inline M4 LessEqual(F4 a, F4 b) {
  return Test([&](size_t i) { return a.v[i] <= b.v[i]; });
}
inline M4 Equal(F4 a, F4 b) {
  return Test([&](size_t i) { return a.v[i] == b.v[i]; });
}
inline M4 operator&(M4 a, M4 b) {
  return Test([&](size_t i) { return a.v[i] && b.v[i]; });
}
inline M4 operator|(M4 a, M4 b) {
  return Test([&](size_t i) { return a.v[i] || b.v[i]; });
}
inline M4 AndNot(M4 a, M4 b) {
  return Test([&](size_t i) { return a.v[i] && !b.v[i]; });
}
inline F4 Select(M4 m, F4 a, F4 b) {
  return Map([&](size_t i) { return m.v[i] ? a.v[i] : b.v[i]; });
}
inline unsigned Bits(M4 m) {
  unsigned bits = 0;
  for (size_t i = 0; i < kLanes; ++i) bits |= m.v[i] ? 1u << i : 0u;
  return bits;
}
inline void LoadTransposed(const float* const in[kLanes], F4& x, F4& y, F4& z, F4& w) {
  for (size_t i = 0; i < kLanes; ++i) {
    x.v[i] = in[i][0];
    y.v[i] = in[i][1];
    z.v[i] = in[i][2];
    w.v[i] = in[i][3];
  }
}
inline void StoreTransposed(float* const out[kLanes], F4 x, F4 y, F4 z, F4 w) {
  for (size_t i = 0; i < kLanes; ++i) {
    out[i][0] = x.v[i];
    out[i][1] = y.v[i];
    out[i][2] = z.v[i];
    out[i][3] = w.v[i];
  }
}
#endif

constexpr unsigned kAllLanes = (1u << kLanes) - 1;

// A quaternion per lane.
struct Q4 {
  F4 x, y, z, w;
};

// glm's quaternion product a·b, term for term.
inline Q4 Multiply(const Q4& p, const Q4& q) {
  return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
          p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

}  // namespace

KeyLanes KeyLanes::Identity() {
  return Splat(CMRSKey());
}

KeyLanes KeyLanes::Splat(const CMRSKey& key) {
  KeyLanes lanes;
  for (size_t lane = 0; lane < kLanes; ++lane) lanes.Set(lane, key);
  return lanes;
}

CMRSKey KeyLanes::Get(size_t lane) const {
  CMRSKey key;
  key.translationX = tx[lane];
  key.translationY = ty[lane];
  key.translationZ = tz[lane];
  key.rotation = Quatf(qw[lane], qx[lane], qy[lane], qz[lane]);
  key.scaleX = sx[lane];
  key.scaleY = sy[lane];
  key.scaleZ = sz[lane];
  return key;
}

void MixLanes(KeyLanes& mixed, const KeyLanes& value, const float* weights, unsigned additive,
              unsigned mask) {
  using namespace TrackTypeMRS;
  if (additive) {
    // Additive layers weigh rotations and scales by powers, which have no four-lane form here: each
    // lane composes the value weighted by its opacity after the mixed key, as the adapters do.
    for (size_t lane = 0; lane < kLanes; ++lane) {
      const float w = weights[lane];
      if (mask & TranslateX) mixed.tx[lane] += value.tx[lane] * w;
      if (mask & TranslateY) mixed.ty[lane] += value.ty[lane] * w;
      if (mask & TranslateZ) mixed.tz[lane] += value.tz[lane] * w;
      if (mask & RotateXYZ) {
        const Quatf a(mixed.qw[lane], mixed.qx[lane], mixed.qy[lane], mixed.qz[lane]);
        const Quatf b(value.qw[lane], value.qx[lane], value.qy[lane], value.qz[lane]);
        const Quatf q = a * KeyQuatComposer::Power(b, w);
        mixed.qx[lane] = q.x;
        mixed.qy[lane] = q.y;
        mixed.qz[lane] = q.z;
        mixed.qw[lane] = q.w;
      }
      if (mask & ScaleX) mixed.sx[lane] *= std::pow(value.sx[lane], w);
      if (mask & ScaleY) mixed.sy[lane] *= std::pow(value.sy[lane], w);
      if (mask & ScaleZ) mixed.sz[lane] *= std::pow(value.sz[lane], w);
    }
    return;
  }
  const F4 w = Load(weights);
  const F4 rest = Splat(1.f) - w;
  // A blend by w of each float channel: (1 - w)·a + w·b.
  const auto blend = [&](float* a, const float* b) { Store(a, rest * Load(a) + w * Load(b)); };
  if (mask & TranslateX) blend(mixed.tx, value.tx);
  if (mask & TranslateY) blend(mixed.ty, value.ty);
  if (mask & TranslateZ) blend(mixed.tz, value.tz);
  if (mask & ScaleX) blend(mixed.sx, value.sx);
  if (mask & ScaleY) blend(mixed.sy, value.sy);
  if (mask & ScaleZ) blend(mixed.sz, value.sz);
  if (!(mask & RotateXYZ)) return;
  // The normalised sum of a·(1 - w) and b·w, b taken on a's side; the identity when the sum is 0.
  const Q4 a{Load(mixed.qx), Load(mixed.qy), Load(mixed.qz), Load(mixed.qw)};
  const Q4 b{Load(value.qx), Load(value.qy), Load(value.qz), Load(value.qw)};
  const F4 dot = (a.w * b.w + a.x * b.x) + (a.y * b.y + a.z * b.z);
  const F4 zero = Splat(0.f);
  const F4 signedW = Select(Greater(dot, zero), Splat(1.f), Splat(-1.f)) * w;
  const Q4 sum{a.x * rest + b.x * signedW, a.y * rest + b.y * signedW, a.z * rest + b.z * signedW,
               a.w * rest + b.w * signedW};
  const F4 length = Sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z + sum.w * sum.w);
  const M4 some = Greater(length, zero);
  const F4 inverse = Splat(1.f) / length;
  Store(mixed.qx, Select(some, sum.x * inverse, zero));
  Store(mixed.qy, Select(some, sum.y * inverse, zero));
  Store(mixed.qz, Select(some, sum.z * inverse, zero));
  Store(mixed.qw, Select(some, sum.w * inverse, Splat(1.f)));
}

void ComposeAfterBase(KeyLanes& ltk, const CMRSKey& base, const KeyLanes& mixed) {
  Store(ltk.tx, Splat(base.translationX) + Load(mixed.tx));
  Store(ltk.ty, Splat(base.translationY) + Load(mixed.ty));
  Store(ltk.tz, Splat(base.translationZ) + Load(mixed.tz));
  Store(ltk.sx, Splat(base.scaleX) * Load(mixed.sx));
  Store(ltk.sy, Splat(base.scaleY) * Load(mixed.sy));
  Store(ltk.sz, Splat(base.scaleZ) * Load(mixed.sz));
  const Q4 p{Splat(base.rotation.x), Splat(base.rotation.y), Splat(base.rotation.z), Splat(base.rotation.w)};
  const Q4 q{Load(mixed.qx), Load(mixed.qy), Load(mixed.qz), Load(mixed.qw)};
  const Q4 r = Multiply(p, q);
  Store(ltk.qx, r.x);
  Store(ltk.qy, r.y);
  Store(ltk.qz, r.z);
  Store(ltk.qw, r.w);
}

void ComposeGlobalLanes(Transform* const out[kLanes], const Transform* const parents[kLanes],
                        const KeyLanes& ltk, bool compensateScale) {
  const F4 zero = Splat(0.f);
  const F4 one = Splat(1.f);
  const F4 two = Splat(2.f);

  // The parents' matrices, column c of every lane as (x, y, z, w) per lane.
  F4 px[4], py[4], pz[4], pw[4];
  for (int c = 0; c < 4; ++c) {
    const float* columns[kLanes];
    for (size_t lane = 0; lane < kLanes; ++lane) columns[lane] = &parents[lane]->matrix[c][0];
    LoadTransposed(columns, px[c], py[c], pz[c], pw[c]);
  }
  // Only affine parents (last row 0, 0, 0, 1) are composed here: the last row of the result is then
  // 0, 0, 0, 1 as well.
  M4 fast = Equal(pw[0], zero) & Equal(pw[1], zero) & Equal(pw[2], zero) & Equal(pw[3], one);

  // The local matrix: glm's rotation matrix of the key's quaternion, columns scaled, translation.
  const F4 qx = Load(ltk.qx), qy = Load(ltk.qy), qz = Load(ltk.qz), qw = Load(ltk.qw);
  const F4 qxx = qx * qx, qyy = qy * qy, qzz = qz * qz;
  const F4 qxz = qx * qz, qxy = qx * qy, qyz = qy * qz;
  const F4 qwx = qw * qx, qwy = qw * qy, qwz = qw * qz;
  const F4 sx = Load(ltk.sx), sy = Load(ltk.sy), sz = Load(ltk.sz);
  F4 k[3][3];
  k[0][0] = (one - two * (qyy + qzz)) * sx;
  k[0][1] = (two * (qxy + qwz)) * sx;
  k[0][2] = (two * (qxz - qwy)) * sx;
  k[1][0] = (two * (qxy - qwz)) * sy;
  k[1][1] = (one - two * (qxx + qzz)) * sy;
  k[1][2] = (two * (qyz + qwx)) * sy;
  k[2][0] = (two * (qxz + qwy)) * sz;
  k[2][1] = (two * (qyz - qwx)) * sz;
  k[2][2] = (one - two * (qxx + qyy)) * sz;
  const F4 tx = Load(ltk.tx), ty = Load(ltk.ty), tz = Load(ltk.tz);

  // The columns that orient the child: the parent's, or with compensation the parent's divided by
  // its own scale (kept finite only; the others are composed one by one).
  F4 ox[3], oy[3], oz[3];
  for (int c = 0; c < 3; ++c) {
    ox[c] = px[c];
    oy[c] = py[c];
    oz[c] = pz[c];
  }
  if (compensateScale) {
    alignas(16) float scales[3][kLanes];
    for (size_t lane = 0; lane < kLanes; ++lane)
      for (int c = 0; c < 3; ++c) scales[c][lane] = parents[lane]->scale[c];
    F4 drift = zero;
    for (int c = 0; c < 3; ++c) {
      const F4 s = Load(scales[c]);
      ox[c] = px[c] / s;
      oy[c] = py[c] / s;
      oz[c] = pz[c] / s;
      // x - x is 0 for every finite x and NaN otherwise.
      drift = drift + (ox[c] - ox[c]) + (oy[c] - oy[c]) + (oz[c] - oz[c]) + (zero / s - zero / s);
    }
    drift = drift + (px[3] - px[3]) + (py[3] - py[3]) + (pz[3] - pz[3]);
    fast = fast & Equal(drift, zero);
  }

  // Columns 0 to 2: the orienting columns times the local basis (glm's sum order; the parent's
  // translation times the local basis's zero last row adds nothing). Column 3: the parent's matrix
  // times the local translation.
  F4 gx[4], gy[4], gz[4];
  for (int c = 0; c < 3; ++c) {
    gx[c] = ox[0] * k[c][0] + ox[1] * k[c][1] + ox[2] * k[c][2];
    gy[c] = oy[0] * k[c][0] + oy[1] * k[c][1] + oy[2] * k[c][2];
    gz[c] = oz[0] * k[c][0] + oz[1] * k[c][1] + oz[2] * k[c][2];
  }
  if (compensateScale) {
    gx[3] = (px[0] * tx + px[1] * ty) + (px[2] * tz + px[3]);
    gy[3] = (py[0] * tx + py[1] * ty) + (py[2] * tz + py[3]);
    gz[3] = (pz[0] * tx + pz[1] * ty) + (pz[2] * tz + pz[3]);
  } else {
    gx[3] = px[0] * tx + px[1] * ty + px[2] * tz + px[3];
    gy[3] = py[0] * tx + py[1] * ty + py[2] * tz + py[3];
    gz[3] = pz[0] * tx + pz[1] * ty + pz[2] * tz + pz[3];
  }

  // The rotation of the basis, as GetQuatFromMatrix finds it: the columns divided by their lengths,
  // then glm's largest-term conversion. Columns too short, or a basis whose quaternion is not of unit
  // length (shear, mirror), take the one-frame rule.
  F4 lengths[3];
  for (int c = 0; c < 3; ++c) lengths[c] = Sqrt((gx[c] * gx[c] + gy[c] * gy[c]) + gz[c] * gz[c]);
  const F4 epsilon = Splat(0.00001f);
  for (int c = 0; c < 3; ++c)
    fast = AndNot(fast, Greater(lengths[c], zero - epsilon) & Less(lengths[c], epsilon));
  const F4 m00 = gx[0] / lengths[0], m01 = gy[0] / lengths[0], m02 = gz[0] / lengths[0];
  const F4 m10 = gx[1] / lengths[1], m11 = gy[1] / lengths[1], m12 = gz[1] / lengths[1];
  const F4 m20 = gx[2] / lengths[2], m21 = gy[2] / lengths[2], m22 = gz[2] / lengths[2];
  const F4 fourX = m00 - m11 - m22;
  const F4 fourY = m11 - m00 - m22;
  const F4 fourZ = m22 - m00 - m11;
  const F4 fourW = m00 + m11 + m22;
  F4 biggest = fourW;
  const M4 isX = Greater(fourX, biggest);
  biggest = Select(isX, fourX, biggest);
  const M4 isY = Greater(fourY, biggest);
  biggest = Select(isY, fourY, biggest);
  const M4 isZ = Greater(fourZ, biggest);
  biggest = Select(isZ, fourZ, biggest);
  // The last larger candidate wins.
  const M4 pickZ = isZ;
  const M4 pickY = AndNot(isY, isZ);
  const M4 pickX = AndNot(AndNot(isX, isY), isZ);
  const F4 big = Sqrt(biggest + one) * Splat(0.5f);
  const F4 mult = Splat(0.25f) / big;
  const F4 d12 = (m12 - m21) * mult, d20 = (m20 - m02) * mult, d01 = (m01 - m10) * mult;
  const F4 s01 = (m01 + m10) * mult, s20 = (m20 + m02) * mult, s12 = (m12 + m21) * mult;
  const F4 rw = Select(pickZ, d01, Select(pickY, d20, Select(pickX, d12, big)));
  const F4 rx = Select(pickZ, s20, Select(pickY, s01, Select(pickX, big, d12)));
  const F4 ry = Select(pickZ, s12, Select(pickY, big, Select(pickX, s01, d20)));
  const F4 rz = Select(pickZ, big, Select(pickY, s12, Select(pickX, s20, d01)));
  const F4 squared = (rw * rw + rx * rx) + (ry * ry + rz * rz);
  fast = fast & LessEqual(Splat(quatmath::kUnitSquaredLow), squared) &
         LessEqual(squared, Splat(quatmath::kUnitSquaredHigh));

  const unsigned fastLanes = Bits(fast);
  if (fastLanes) {
    for (int c = 0; c < 4; ++c) {
      float* columns[kLanes];
      for (size_t lane = 0; lane < kLanes; ++lane) columns[lane] = &out[lane]->matrix[c][0];
      StoreTransposed(columns, gx[c], gy[c], gz[c], c == 3 ? one : zero);
    }
    float* rotations[kLanes];
    for (size_t lane = 0; lane < kLanes; ++lane) rotations[lane] = &out[lane]->rotation.x;
    StoreTransposed(rotations, rx, ry, rz, rw);
    for (size_t lane = 0; lane < kLanes; ++lane)
      out[lane]->scale = Vec3f(ltk.sx[lane], ltk.sy[lane], ltk.sz[lane]);
  }
  if (fastLanes != kAllLanes) {
    for (size_t lane = 0; lane < kLanes; ++lane)
      if (!(fastLanes & (1u << lane)))
        *out[lane] = TransformComposition::ComposeGlobal(*parents[lane], ltk.Get(lane), compensateScale);
  }
}

}  // namespace transformlanes
