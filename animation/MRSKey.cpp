/*
 * Implements a key of translation, rotation and scale: its conversions to and from matrices and
 * Euler angles, and its channel-wise arithmetic. The arithmetic is delegated to adapters, one per
 * registered member, which BuildAdaptersList creates and stores in shared static containers. It
 * has to run before any method that walks AdaptersList, since over an empty list those methods do
 * nothing and IsEqual returns true. Matrix input goes through Decompose first and then follows the
 * same adapter path.
 */
#include "animation/MRSKey.h"

#include "animation/MRSKeyStaticsManager.h"
#include "animation/QuatMath.h"
#include "animation/internal/KeyAdapter.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

#include <glm/ext/quaternion_geometric.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>

// The position of Rotation among these members matters: BuildAdaptersList treats floats met before
// it as translations and floats met after it as scales. The names must also match the table in
// MemberMask.
POM_SMART_STRUCT_ROOT_CLASS(CMRSKey);
POM_MEMBER(CMRSKey, TranslationX, translationX, 0);
POM_MEMBER(CMRSKey, TranslationY, translationY, 0);
POM_MEMBER(CMRSKey, TranslationZ, translationZ, 0);
POM_MEMBER(CMRSKey, Rotation, rotation, 0);
POM_MEMBER(CMRSKey, ScaleX, scaleX, 0);
POM_MEMBER(CMRSKey, ScaleY, scaleY, 0);
POM_MEMBER(CMRSKey, ScaleZ, scaleZ, 0);
POM_SMART_STRUCT_SERIALIZER(CMRSKey, "CMRSKey");

// The list fixes the order in which channels are processed and serialized to floats; the map finds
// the same adapter objects by their exact mask.
std::vector<CKeyAdapterBase*> CMRSKey::AdaptersList;
std::unordered_map<unsigned, CKeyAdapterBase*> CMRSKey::AdaptersMap;

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kGimbalEpsilon = 1e-5f;
constexpr float kEqualEpsilon = 1e-5f;

// p rotated by q = (v, w), for a unit q: p + 2w(v × p) + 2 v × (v × p).
Vec3f Rotate(const Quatf& q, const Vec3f& p) {
  const Vec3f v(q.x, q.y, q.z);
  const Vec3f vp = glm::cross(v, p);
  return p + 2.f * q.w * vp + 2.f * glm::cross(v, vp);
}

// The channel mask of each registered member.
unsigned MemberMask(const QString& name) {
  static const struct {
    const char* name;
    unsigned mask;
  } kMasks[] = {{"TranslationX", TrackTypeMRS::TranslateX},
                {"TranslationY", TrackTypeMRS::TranslateY},
                {"TranslationZ", TrackTypeMRS::TranslateZ},
                {"Rotation", TrackTypeMRS::RotateXYZ},
                {"ScaleX", TrackTypeMRS::ScaleX},
                {"ScaleY", TrackTypeMRS::ScaleY},
                {"ScaleZ", TrackTypeMRS::ScaleZ}};
  for (const auto& entry : kMasks)
    if (name == QLatin1String(entry.name)) return entry.mask;
  // An adapter with mask 0 would be passed over by every masked operation, yet still take part in
  // the unmasked ones, so a new member needs a row in the table.
  return 0;
}

}  // namespace

CMRSKey::CMRSKey(const Vec3f& translation, const Quatf& rotationValue, const Vec3f& scale)
    : translationX(translation.x),
      translationY(translation.y),
      translationZ(translation.z),
      rotation(rotationValue),
      scaleX(scale.x),
      scaleY(scale.y),
      scaleZ(scale.z) {}

CSmartStructRegBase* CMRSKey::SmartStructRegVirtual() const {
  return SmartStructReg();
}

// Builds translation · rotation · scale. glm indexes columns first, so each scale factor
// multiplies one rotated axis. A 90 degree turn about Z with scaleX 2 gives a first column of (0,
// 2, 0). The rotation must be a unit quaternion, as the formula does not normalize it.
Mat4f CMRSKey::Compose() const {
  const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
  Mat4f m(1.f);
  m[0] = Vec4f(1.f - 2.f * (y * y + z * z), 2.f * (x * y + z * w), 2.f * (x * z - y * w), 0.f) * scaleX;
  m[1] = Vec4f(2.f * (x * y - z * w), 1.f - 2.f * (x * x + z * z), 2.f * (y * z + x * w), 0.f) * scaleY;
  m[2] = Vec4f(2.f * (x * z + y * w), 2.f * (y * z - x * w), 1.f - 2.f * (x * x + y * y), 0.f) * scaleZ;
  m[3] = Vec4f(translationX, translationY, translationZ, 1.f);
  return m;
}

CMRSKey CMRSKey::Decompose(const Mat4f& m) {
  CMRSKey key;
  key.SetTranslation(Vec3f(m[3]));
  // Column lengths lose the signs of the scales, so the determinant has to supply them. Scales
  // (-2, 1, 1) come back as (-2, -1, -1), and (-1, -1, 1), whose determinant is positive, as (1,
  // 1, 1).
  Vec3f scale(glm::length(m[0]), glm::length(m[1]), glm::length(m[2]));
  // A mirrored matrix gives three negative scales, never one.
  if (glm::determinant(m) < 0.f) scale = -scale;
  key.SetScale(scale);
  key.rotation = GetQuatFromMatrix(m);
  return key;
}

// Inverts the rigid part only; the scale stays at the default key's value. Dividing the conjugate
// by the squared length needs a nonzero rotation. The translation is turned back before it is
// negated: (1, 0, 0) with 90 degrees about Z inverts to the translation (0, 1, 0).
CMRSKey CMRSKey::Inverse() const {
  const Quatf& q = rotation;
  const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  const Quatf r = Quatf(q.w, -q.x, -q.y, -q.z) * (1.f / lengthSquared);
  CMRSKey inverse;
  inverse.rotation = r;
  inverse.SetTranslation(-Rotate(r, GetTranslation()));
  return inverse;
}

// Applies b first and then a, as a matrix product would, but ignores both scales and leaves the
// product's at the default.
CMRSKey Multiply(const CMRSKey& a, const CMRSKey& b) {
  CMRSKey product;
  product.SetTranslation(a.GetTranslation() + Rotate(a.rotation, b.GetTranslation()));
  product.rotation = a.rotation * b.rotation;
  return product;
}

// Returns degrees for the same Rz·Ry·Rx order that GetQuatFromEulerValues uses; a, b and -c are
// the first column of that matrix. The square root is never negative, which keeps Y within -90 to
// 90.
Vec3f GetEulerValues(const Quatf& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float a = 1.f - 2.f * (y * y + z * z);
  const float b = 2.f * (x * y + w * z);
  const float c = 2.f * (w * y - x * z);
  const float angleY = std::atan2(c, std::sqrt(a * a + b * b));
  const float cosY = std::cos(angleY);
  float angleX;
  float angleZ;
  if (cosY > -kGimbalEpsilon && cosY < kGimbalEpsilon) {
    // Gimbal lock: X and Z turn about one axis; the whole turn goes to X.
    angleX = std::atan2(2.f * (x * y - w * z), 1.f - 2.f * (x * x + z * z));
    // At Y = 90 the matrix holds only X - Z, at Y = -90 only X + Z, and there the arctangent
    // yields its negative. So (30, 90, 10) reads back as (20, 90, 0), and (30, -90, 10) as (40,
    // -90, 0).
    if (!(std::sin(angleY) > 0.f)) angleX = -angleX;
    angleZ = 0.f;
  } else {
    angleX = std::atan2(2.f * (w * x + y * z), 1.f - 2.f * (x * x + y * y));
    angleZ = std::atan2(b, a);
  }
  return Vec3f(angleX, angleY, angleZ) * kRadToDeg;
}

Quatf GetQuatFromEulerValues(float x, float y, float z) {
  const float rx = x * kDegToRad, ry = y * kDegToRad, rz = z * kDegToRad;
  const float cx = std::cos(rx), sx = std::sin(rx);
  const float cy = std::cos(ry), sy = std::sin(ry);
  const float cz = std::cos(rz), sz = std::sin(rz);
  // M = Rz·Ry·Rx, element m[row][col].
  const float m00 = cz * cy;
  const float m01 = cz * sy * sx - sz * cx;
  const float m02 = cz * sy * cx + sz * sx;
  const float m10 = sz * cy;
  const float m11 = sz * sy * sx + cz * cx;
  const float m12 = sz * sy * cx - cz * sx;
  const float m20 = -sy;
  const float m21 = cy * sx;
  const float m22 = cy * cx;
  // For a rotation matrix these are 4w² - 1, 4x² - 1, 4y² - 1 and 4z² - 1. Choosing the largest
  // keeps `big` at about 0.5 or more, so the division below stays stable. For X = 180 they are -1,
  // 3, -1, -1: x is solved as 1, where starting from w would divide by zero.
  const float candidates[4] = {m00 + m11 + m22, m00 - m11 - m22, m11 - m00 - m22, m22 - m00 - m11};
  int largest = 0;
  for (int i = 1; i < 4; ++i)
    if (candidates[i] > candidates[largest]) largest = i;
  const float big = std::sqrt(candidates[largest] + 1.f) * 0.5f;
  const float f = 0.25f / big;
  // Each off-diagonal sum or difference is four times a product of two components, one of them
  // `big`, so multiplying by 0.25 / big leaves the other. Quatf takes w first.
  switch (largest) {
    case 0:
      return Quatf(big, (m21 - m12) * f, (m02 - m20) * f, (m10 - m01) * f);
    case 1:
      return Quatf((m21 - m12) * f, big, (m10 + m01) * f, (m02 + m20) * f);
    case 2:
      return Quatf((m02 - m20) * f, (m10 + m01) * f, big, (m21 + m12) * f);
    default:
      return Quatf((m10 - m01) * f, (m02 + m20) * f, (m21 + m12) * f, big);
  }
}

void CMRSKey::BuildAdaptersList() {
  CMRSKeyStaticsManager::Get();
  // Repeated calls must not append a second set, or each channel would be processed twice.
  if (!AdaptersList.empty()) return;
  bool afterRotation = false;
  for (CMemberAtomBase* member : SmartStructReg()->GetOwnMembers()) {
    const unsigned mask = MemberMask(member->GetName());
    CKeyAdapterBase* adapter;
    // The floats before the first non-float member compose by addition, those after it by
    // multiplication.
    if (member->GetValueTypeAtom() != CTypeAtom<float>::GetAtom()) {
      adapter = new CKeyAdapterRotation(mask, member->GetOffset());
      afterRotation = true;
    } else if (!afterRotation) {
      adapter = new CKeyAdapterTranslation(mask, member->GetOffset());
    } else {
      adapter = new CKeyAdapterScale(mask, member->GetOffset());
    }
    AdaptersList.push_back(adapter);
    AdaptersMap[mask] = adapter;
  }
}

// Leaves channels outside the mask untouched. One shared bit selects an adapter, so a single
// rotation bit is enough to select the whole rotation.
void CMRSKey::Copy(const CMRSKey& key, unsigned mask) {
  for (CKeyAdapterBase* adapter : AdaptersList)
    if (adapter->GetMask() & mask) adapter->Copy(*this, key);
}

void CMRSKey::Multiply(float f) {
  for (CKeyAdapterBase* adapter : AdaptersList) adapter->Multiply(*this, f);
}

// Works channel by channel, so b's translation is added without being turned by a's rotation,
// unlike the free Multiply. With a at (1, 0, 0) turned 90 degrees about Z and b at (1, 0, 0), this
// gives (2, 0, 0) where Multiply gives (1, 1, 0).
void CMRSKey::Compose(const CMRSKey& a, const CMRSKey& b) {
  for (CKeyAdapterBase* adapter : AdaptersList) adapter->Compose(*this, a, b);
}

void CMRSKey::Combine(const CMRSKey& a, const CMRSKey& b, float w) {
  for (CKeyAdapterBase* adapter : AdaptersList) adapter->Combine(*this, a, b, w);
}

bool CMRSKey::IsEqual(const CMRSKey& a, const CMRSKey& b) {
  for (CKeyAdapterBase* adapter : AdaptersList) {
    const float distance = adapter->Distance(a, b);
    // Written as a negated range test so that a NaN distance counts as different.
    if (!(distance > -kEqualEpsilon && distance < kEqualEpsilon)) return false;
  }
  return true;
}

void CMRSKey::HermiteInterpolate(const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0, const CMRSKey& t1,
                                 float t) {
  for (CKeyAdapterBase* adapter : AdaptersList) adapter->HermiteInterpolate(*this, p0, p1, t0, t1, t);
}

void CMRSKey::HermiteTangent(const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0, const CMRSKey& t1,
                             float t) {
  for (CKeyAdapterBase* adapter : AdaptersList) adapter->HermiteTangent(*this, p0, p1, t0, t1, t);
}

CMRSKey CMRSKey::ComputeValue(const CMRSKey& key, unsigned mask) const {
  // Own channels of mask composed after key; the others compose key with the identity, which is
  // key's channel itself. One adapter call per channel.
  CMRSKey result;
  for (CKeyAdapterBase* adapter : AdaptersList) {
    if (adapter->GetMask() & mask)
      adapter->Compose(result, key, *this);
    else
      adapter->Copy(result, key);
  }
  return result;
}

Mat4f CMRSKey::ComputeValueMatrix(const CMRSKey& key, unsigned mask) const {
  return ComputeValue(key, mask).Compose();
}

// Channels outside the mask keep the default key's values, not the matrix's.
CMRSKey CMRSKey::FromMatrix(const Mat4f& m, unsigned mask) {
  CMRSKey key;
  key.Copy(Decompose(m), mask);
  return key;
}

// Undoes ComputeValue: finds the key that, composed after b, gives a. A translation of 7 over a
// base of 5 yields 2, and a scale of 6 over 3 yields 2. Channels outside the mask keep what `out`
// held.
void CMRSKey::ComputeKey(CMRSKey& out, const CMRSKey& a, const CMRSKey& b, unsigned mask) {
  for (CKeyAdapterBase* adapter : AdaptersList)
    if (adapter->GetMask() & mask) adapter->AntiComposeSecond(out, b, a);
}

void CMRSKey::ComputeKey(CMRSKey& out, const Mat4f& m, const CMRSKey& b, unsigned mask) {
  ComputeKey(out, Decompose(m), b, mask);
}

// Needs the adapter's complete mask; one bit of the rotation's mask finds nothing here, which is
// what GetAdapterMaskFromBit is for.
CKeyAdapterBase* CMRSKey::GetAdapter(unsigned mask) {
  const auto found = AdaptersMap.find(mask);
  return found == AdaptersMap.end() ? nullptr : found->second;
}

// Pass a single bit: with several, more than one adapter could match, and the map's order, which
// is unspecified, would decide. `mask` is written only on success.
CKeyAdapterBase* CMRSKey::GetAdapterMaskFromBit(unsigned bit, unsigned& mask) {
  for (const auto& entry : AdaptersMap) {
    if (entry.first & bit) {
      mask = entry.first;
      return entry.second;
    }
  }
  return nullptr;
}

void CMRSKey::ConvertToChannelValues(std::vector<float>& values) const {
  for (CKeyAdapterBase* adapter : AdaptersList) adapter->AppendChannelValues(*this, values);
}

// Nothing here checks the size, so the caller's buffer must have room for every selected channel.
// The mask goes to the adapter too, since the rotation covers several bits.
void CMRSKey::ConvertToChannelValues(unsigned mask, float*& p) const {
  for (CKeyAdapterBase* adapter : AdaptersList)
    if (adapter->GetMask() & mask) adapter->WriteChannelValues(*this, p, mask);
}

// Reads what the unmasked ConvertToChannelValues produced, in the same list order. Fewer than 9
// values give the default key instead of reading past the end; extra values are ignored.
CMRSKey CMRSKey::BuildFromChannelValues(const std::vector<float>& values) {
  CMRSKey key;
  if (values.size() < 9) return key;
  const float* p = values.data();
  // No index is kept here: each adapter has to advance `p` past the values it reads.
  for (CKeyAdapterBase* adapter : AdaptersList) adapter->ReadChannelValues(key, p);
  return key;
}
