#pragma once

#include "objectmodel/RegistrationDeclare.h"
#include "objectmodel/ValueTypes.h"
#include "scene/QuatMath.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>
#include <cstring>

#include <unordered_map>
#include <vector>

class CKeyAdapterBase;

// Channel bits of a move-rotate-scale value: of a key, of a track's channel mask and of every
// channel-wise operation. The three rotation bits are one channel (one quaternion) for every
// computation on keys; they are told apart only where the rotation is seen as Euler angles in
// degrees. Channel index n (translation x, y, z, Euler x, y, z, scale x, y, z) is bit 1 << n.
namespace TrackTypeMRS {
constexpr unsigned TranslateX = 0x1;
constexpr unsigned TranslateY = 0x2;
constexpr unsigned TranslateZ = 0x4;
constexpr unsigned TranslateXYZ = 0x7;
constexpr unsigned RotateX = 0x8;
constexpr unsigned RotateY = 0x10;
constexpr unsigned RotateZ = 0x20;
constexpr unsigned RotateXYZ = 0x38;
constexpr unsigned ScaleX = 0x40;
constexpr unsigned ScaleY = 0x80;
constexpr unsigned ScaleZ = 0x100;
constexpr unsigned ScaleXYZ = 0x1C0;
constexpr unsigned AllTracksMRS = 0x1FF;
}  // namespace TrackTypeMRS

// A move-rotate-scale value: translation, rotation quaternion (x, y, z, w) and scale. Its matrix
// applies scale, then rotation, then translation. A smart struct stored as "CMRSKey" with the seven
// members TranslationX, TranslationY, TranslationZ, Rotation, ScaleX, ScaleY, ScaleZ, in that order,
// which is also the order of the channel adapters and of every channel-value vector.
//
// Every operation is a fixed sequence of single-precision operations without allocation. The
// channel-wise operations compute, for each of the seven channels in adapter order, what that
// channel's adapter computes, with the adapters' own formulas resolved at compile time instead of one
// virtual call per channel; they need BuildAdaptersList() to have run: before it they do nothing
// (ComputeValue gives the identity, IsEqual answers true).
class CMRSKey {
  POM_SMART_STRUCT(CMRSKey)

  static CMemberStructAtom<float> __TranslationX;
  static CMemberStructAtom<float> __TranslationY;
  static CMemberStructAtom<float> __TranslationZ;
  static CMemberStructAtom<Quatf> __Rotation;
  static CMemberStructAtom<float> __ScaleX;
  static CMemberStructAtom<float> __ScaleY;
  static CMemberStructAtom<float> __ScaleZ;

  // The seven adapters in member order, and the same adapters by channel mask (0x1, 0x2, 0x4,
  // 0x38, 0x40, 0x80, 0x100). Filled by BuildAdaptersList, emptied by CMRSKeyStaticsManager.
  static std::vector<CKeyAdapterBase*> AdaptersList;
  static std::unordered_map<unsigned, CKeyAdapterBase*> AdaptersMap;
  // True while the list holds the adapters: set by BuildAdaptersList, cleared with the list by
  // CMRSKeyStaticsManager. The channel-wise operations test it, in one load, before acting.
  inline static bool AdaptersReady = false;

  // The identity key.
  CMRSKey() = default;
  CMRSKey(const Vec3f& translation, const Quatf& rotation, const Vec3f& scale);
  CMRSKey(const CMRSKey&) = default;
  CMRSKey& operator=(const CMRSKey&) = default;

  // The smart-struct registration (the class's only virtual operation).
  virtual CSmartStructRegBase* SmartStructRegVirtual() const;

  Vec3f GetTranslation() const { return Vec3f(translationX, translationY, translationZ); }
  void SetTranslation(const Vec3f& t) {
    translationX = t.x;
    translationY = t.y;
    translationZ = t.z;
  }
  Vec3f GetScale() const { return Vec3f(scaleX, scaleY, scaleZ); }
  void SetScale(const Vec3f& s) {
    scaleX = s.x;
    scaleY = s.y;
    scaleZ = s.z;
  }

  // The matrix of the key (column-major): scale, then rotation (taken as stored, not normalised),
  // then translation.
  Mat4f Compose() const;
  // The key of a matrix: translation from column 3, scale from the column lengths (all three
  // negated when the determinant is negative), rotation by GetQuatFromMatrix. Shear is dropped; a
  // zero basis column gives the identity rotation and a zero scale on that axis.
  static CMRSKey Decompose(const Mat4f& m);
  // Rigid inverse: conjugate rotation over its squared length, translation rotated back; scale 1.
  CMRSKey Inverse() const;

  // Builds the seven channel adapters from the registration's members (after the registries are
  // finalised) and enters them in the statics manager. Called once at start-up; a second call
  // changes nothing.
  static void BuildAdaptersList();

  // Channel-wise operations: each gives what one loop over the adapters gives.

  // Copies from `key` the channels of adapters sharing a bit with `mask`.
  void Copy(const CMRSKey& key, unsigned mask);
  // Weights every channel by f (translation times f, rotation and scale to the power f).
  void Multiply(float f);
  // this = a then b, channel by channel: translation a + b, rotation a·b, scale a·b. Not the rigid
  // product ::Multiply(a, b).
  void Compose(const CMRSKey& a, const CMRSKey& b);
  // this = blend of a and b by w (linear per float channel, normalised blend of rotations).
  void Combine(const CMRSKey& a, const CMRSKey& b, float w);
  // True when every channel's distance is below 1e-5 (q and -q are equal; scales relatively).
  static bool IsEqual(const CMRSKey& a, const CMRSKey& b);
  bool IsEqual(const CMRSKey& b) const { return IsEqual(*this, b); }
  // Cubic Hermite segment from p0 to p1 with the outgoing tangent t0 of p0 and the incoming tangent
  // t1 of p1, at t in [0, 1]; HermiteTangent is its derivative.
  void HermiteInterpolate(const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0, const CMRSKey& t1,
                          float t);
  void HermiteTangent(const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0, const CMRSKey& t1, float t);
  // The channels of `mask` of this key applied after `key`; key's other channels pass unchanged.
  CMRSKey ComputeValue(const CMRSKey& key, unsigned mask) const;
  Mat4f ComputeValueMatrix(const CMRSKey& key, unsigned mask) const;
  // The identity key with the channels of `mask` taken from Decompose(m).
  static CMRSKey FromMatrix(const Mat4f& m, unsigned mask);
  // For each adapter sharing a bit with `mask`, out's channel = x with Compose(b, x) = a
  // (translation a - b, rotation b⁻¹·a, scale a / b). out's other channels are kept.
  static void ComputeKey(CMRSKey& out, const CMRSKey& a, const CMRSKey& b, unsigned mask);
  static void ComputeKey(CMRSKey& out, const Mat4f& m, const CMRSKey& b, unsigned mask);
  // Layer mixing of the channels of the adapters sharing a bit with `mask`: each such channel of dst
  // becomes its adapter's MixMatrix(a, b, w, additive) (the layer value b over the base a with
  // opacity w); dst's other channels are kept. dst may be a or b.
  static void MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive,
                        unsigned mask);
  // The inverse, channel by channel as the adapters' AntiMixMatrix(a, b, w, additive, solveBase), b
  // being the mixed value; dst's channels outside `mask` are kept. dst may be a or b.
  static void AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive,
                            bool solveBase, unsigned mask);
  // The adapter stored under exactly `mask`, or null (a single rotation bit finds nothing).
  static CKeyAdapterBase* GetAdapter(unsigned mask);
  // The adapter whose mask shares a bit with `bit`, writing its mask into `mask`; null and `mask`
  // untouched when none.
  static CKeyAdapterBase* GetAdapterMaskFromBit(unsigned bit, unsigned& mask);
  // Appends the nine channel values (translation, Euler angles in degrees, scale); `values` is not
  // cleared first.
  void ConvertToChannelValues(std::vector<float>& values) const;
  // Writes through p, advancing it, the values of the channels of `mask` in channel order. The
  // caller provides room for up to nine floats.
  void ConvertToChannelValues(unsigned mask, float*& p) const;
  // The key of nine channel values (`values` holds at least nine; fewer give the identity key).
  static CMRSKey BuildFromChannelValues(const std::vector<float>& values);

  float translationX = 0.f;
  float translationY = 0.f;
  float translationZ = 0.f;
  Quatf rotation{1.f, 0.f, 0.f, 0.f};  // glm's constructor order is w, x, y, z
  float scaleX = 1.f;
  float scaleY = 1.f;
  float scaleZ = 1.f;

 private:
  // True once the adapters exist: the channel-wise operations act only then.
  static bool ChannelsReady() { return AdaptersReady; }
  // The out-of-line parts of the inline operations below: any mask, and the additive mix.
  CMRSKey ComputeValueByChannel(const CMRSKey& key, unsigned mask) const;
  static void MixMatrixByChannel(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive,
                                 unsigned mask);
};

namespace keyvectors {

// Four floats in one SSE register (the compilers' vector extension): the key's operations compute a
// quaternion in one register where glm computes its four components one by one.
typedef float Float4 __attribute__((vector_size(16)));

typedef int Int4 __attribute__((vector_size(16)));

inline Float4 Load(const Quatf& q) {
  Float4 v;
  std::memcpy(&v, &q, sizeof v);
  return v;
}

// The lanes A, B, C, D of `v`, in one shuffle instruction.
template <int A, int B, int C, int D>
inline Float4 Shuffle(Float4 v) {
#if defined(__clang__)
  return __builtin_shufflevector(v, v, A, B, C, D);
#else
  return __builtin_shuffle(v, Int4{A, B, C, D});
#endif
}

// `v` with the sign of its last lane flipped (exact, one bitwise operation).
inline Float4 NegateW(Float4 v) {
  return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) ^ Int4{0, 0, 0, static_cast<int>(0x80000000u)});
}

}  // namespace keyvectors

// glm's quaternion product p·q, each component the same sum of the same products in the same order,
// so with glm's bits (a NaN result may differ in its sign). All four components are computed in one
// register: four products of four lanes and three sums, where glm takes sixteen products and twelve
// sums one by one. The w lane, whose second and third terms glm subtracts, adds them negated (the
// product of a negated factor is the negated product, and adding it is exactly subtracting).
inline Quatf QuatProduct(const Quatf& p, const Quatf& q) {
  using keyvectors::Float4;
  using keyvectors::NegateW;
  using keyvectors::Shuffle;
  const Float4 a = keyvectors::Load(p);  // x, y, z, w
  const Float4 b = keyvectors::Load(q);
  const Float4 first = Shuffle<3, 3, 3, 3>(a) * b;
  const Float4 second = NegateW(Shuffle<0, 1, 2, 0>(a)) * Shuffle<3, 3, 3, 0>(b);
  const Float4 third = NegateW(Shuffle<1, 2, 0, 1>(a)) * Shuffle<2, 0, 1, 1>(b);
  const Float4 fourth = Shuffle<2, 0, 1, 2>(a) * Shuffle<1, 2, 0, 2>(b);
  const Float4 product = ((first + second) + third) - fourth;
  Quatf result;
  std::memcpy(&result, &product, sizeof result);
  return result;
}

// glm::determinant(m). For an affine matrix (last row 0, 0, 0, 1), as a key's matrix is, glm's
// cofactor expansion multiplies every term holding the translation by a zero of the last row: its
// value is the basis's 3x3 determinant in glm's order of operations, computed here without those
// terms. The two differ only where such a term overflows, which makes glm's value NaN.
inline float MatrixDeterminant(const Mat4f& m) {
  if (m[0][3] != 0.f || m[1][3] != 0.f || m[2][3] != 0.f || m[3][3] != 1.f) return glm::determinant(m);
  const float cofactor0 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float cofactor1 = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]);
  const float cofactor2 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  return m[0][0] * cofactor0 + m[0][1] * cofactor1 + m[0][2] * cofactor2;
}

// The operations that drawing, track values and the layer mixing run for every key of every frame
// are inline for their common case (every channel), so that the callers' loops compile them in place;
// each computes exactly what the adapters compute for those channels.

inline Mat4f CMRSKey::Compose() const {
  // glm's rotation matrix (mat4_cast) with the products taken of the doubled components: 2·(a·b + c·d)
  // is a·2b + c·2d exactly, since doubling is exact, so every element has glm's bits with half the
  // multiplications. Each basis column then takes its scale in one vector product (the fourth row's
  // zero included, as a scaled column of glm's matrix has it) and is stored whole.
  using keyvectors::Float4;
  const Quatf& q = rotation;
  const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  const Float4 columns[4] = {
      Float4{1.f - (yy + zz), xy + wz, xz - wy, 0.f} * Float4{scaleX, scaleX, scaleX, scaleX},
      Float4{xy - wz, 1.f - (xx + zz), yz + wx, 0.f} * Float4{scaleY, scaleY, scaleY, scaleY},
      Float4{xz + wy, yz - wx, 1.f - (xx + yy), 0.f} * Float4{scaleZ, scaleZ, scaleZ, scaleZ},
      Float4{translationX, translationY, translationZ, 1.f}};
  Mat4f m;
  std::memcpy(&m, columns, sizeof m);
  return m;
}

inline CMRSKey CMRSKey::Decompose(const Mat4f& m) {
  CMRSKey key;
  key.SetTranslation(Vec3f(m[3]));
  const Vec3f lengths(glm::length(m[0]), glm::length(m[1]), glm::length(m[2]));
  // A mirrored matrix gives three negative scales, never one.
  key.SetScale(MatrixDeterminant(m) < 0.f ? -lengths : lengths);
  GetQuatFromMatrix(m, lengths, key.rotation);
  return key;
}

inline CMRSKey CMRSKey::ComputeValue(const CMRSKey& key, unsigned mask) const {
  if ((mask & TrackTypeMRS::AllTracksMRS) != TrackTypeMRS::AllTracksMRS || !ChannelsReady())
    return ComputeValueByChannel(key, mask);
  CMRSKey result;
  result.translationX = key.translationX + translationX;
  result.translationY = key.translationY + translationY;
  result.translationZ = key.translationZ + translationZ;
  result.rotation = QuatProduct(key.rotation, rotation);
  result.scaleX = key.scaleX * scaleX;
  result.scaleY = key.scaleY * scaleY;
  result.scaleZ = key.scaleZ * scaleZ;
  return result;
}

inline void CMRSKey::MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive,
                               unsigned mask) {
  if (additive || (mask & TrackTypeMRS::AllTracksMRS) != TrackTypeMRS::AllTracksMRS || !ChannelsReady()) {
    MixMatrixByChannel(dst, a, b, w, additive, mask);
    return;
  }
  // The blend: linear per float, the rotations' normalised sum on the near hemisphere (the identity
  // when it has no length).
  const float v = 1.f - w;
  dst.translationX = v * a.translationX + w * b.translationX;
  dst.translationY = v * a.translationY + w * b.translationY;
  dst.translationZ = v * a.translationZ + w * b.translationZ;
  const Quatf& p = a.rotation;
  const Quatf& q = b.rotation;
  const float sign = glm::dot(p, q) > 0.f ? 1.f : -1.f;
  const Quatf sum = p * v + q * (sign * w);
  const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z + sum.w * sum.w);
  dst.rotation = length > 0.f ? sum * (1.f / length) : Quatf(1.f, 0.f, 0.f, 0.f);
  dst.scaleX = v * a.scaleX + w * b.scaleX;
  dst.scaleY = v * a.scaleY + w * b.scaleY;
  dst.scaleZ = v * a.scaleZ + w * b.scaleZ;
}

// Rigid product: a then b. Translation a.t + a.rotation(b.t) (a unit rotation assumed), rotation
// a.rotation·b.rotation, scale (1, 1, 1): the operands' scales are ignored.
CMRSKey Multiply(const CMRSKey& a, const CMRSKey& b);

// Euler angles in degrees (x, y, z) of a rotation seen as Rz(z)·Ry(y)·Rx(x): X is applied first.
// Near gimbal lock (|cos y| < 1e-5) the whole turn about the vertical goes to X and Z is 0.
Vec3f GetEulerValues(const Quatf& q);
// The rotation Rz(z)·Ry(y)·Rx(x) of three angles in degrees, by the largest-diagonal method; the
// result is not normalised again.
Quatf GetQuatFromEulerValues(float x, float y, float z);
