/*
 * Implements the key's channel-wise arithmetic, its rigid product and inverse, and the conversions
 * between quaternions and Euler degrees. The POM registration feeds BuildAdaptersList, which
 * creates the adapter objects and then opens the gate that the channel-wise operations test. Those
 * operations don't walk the adapter list: ForEachChannel hands a lambda compile-time channel
 * types, and the channel's composer does the arithmetic. Two descriptions of the same channels
 * therefore exist, and ChannelsMatchAdapters compares them in builds with asserts. Inverse, the
 * free Multiply and the Euler functions need no adapters and work before start-up has finished.
 */
#include "scene/MRSKey.h"

#include "scene/MRSKeyStaticsManager.h"
#include "scene/QuatMath.h"
#include "scene/internal/KeyAdapter.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

#include <glm/ext/quaternion_geometric.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cassert>
#include <cmath>
#include <type_traits>

// BuildAdaptersList depends on this member order: a float registered before Rotation gets an
// additive adapter, one after it a multiplicative adapter. Adding, moving or renaming a member
// means changing ForEachChannel and MemberMask as well.
POM_SMART_STRUCT_ROOT_CLASS(CMRSKey);
POM_MEMBER(CMRSKey, TranslationX, translationX, 0);
POM_MEMBER(CMRSKey, TranslationY, translationY, 0);
POM_MEMBER(CMRSKey, TranslationZ, translationZ, 0);
POM_MEMBER(CMRSKey, Rotation, rotation, 0);
POM_MEMBER(CMRSKey, ScaleX, scaleX, 0);
POM_MEMBER(CMRSKey, ScaleY, scaleY, 0);
POM_MEMBER(CMRSKey, ScaleZ, scaleZ, 0);
POM_SMART_STRUCT_SERIALIZER(CMRSKey, "CMRSKey");

std::vector<CKeyAdapterBase*> CMRSKey::AdaptersList;
std::unordered_map<unsigned, CKeyAdapterBase*> CMRSKey::AdaptersMap;

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;
// Compared with cos(Y), so it catches angles within about 0.0006 degrees of +90 or -90.
constexpr float kGimbalEpsilon = 1e-5f;
constexpr float kEqualEpsilon = 1e-5f;

// p rotated by q = (v, w), for a unit q: p + 2w(v × p) + 2 v × (v × p).
Vec3f Rotate(const Quatf& q, const Vec3f& p) {
  const Vec3f v(q.x, q.y, q.z);
  const Vec3f vp = glm::cross(v, p);
  // Example: a quarter turn about Z has w = z = 0.7071. For p = (1, 0, 0), vp = (0, 0.7071, 0),
  // the second term is (0, 1, 0) and the third (-1, 0, 0), so the sum is (0, 1, 0).
  return p + 2.f * q.w * vp + 2.f * glm::cross(v, vp);
}

// One channel of a key as its adapter sees it: the member, its channel bits and the composer policy
// of its kind.
template <auto Member, unsigned Bits, class Ops>
struct Channel {
  using Composer = Ops;
  static constexpr unsigned kMask = Bits;
  static auto& Of(CMRSKey& key) { return key.*Member; }
  static const auto& Of(const CMRSKey& key) { return key.*Member; }
};

using TranslationOps = KeyAddComposer<float>;
using RotationOps = KeyQuatComposer;
using ScaleOps = KeyMulComposer<float>;

// Calls f with each channel in adapter order (member order), each a distinct type, so that every
// operation is chosen at compile time.
template <class F>
inline void ForEachChannel(F&& f) {
  f(Channel<&CMRSKey::translationX, TrackTypeMRS::TranslateX, TranslationOps>());
  f(Channel<&CMRSKey::translationY, TrackTypeMRS::TranslateY, TranslationOps>());
  f(Channel<&CMRSKey::translationZ, TrackTypeMRS::TranslateZ, TranslationOps>());
  f(Channel<&CMRSKey::rotation, TrackTypeMRS::RotateXYZ, RotationOps>());
  f(Channel<&CMRSKey::scaleX, TrackTypeMRS::ScaleX, ScaleOps>());
  f(Channel<&CMRSKey::scaleY, TrackTypeMRS::ScaleY, ScaleOps>());
  f(Channel<&CMRSKey::scaleZ, TrackTypeMRS::ScaleZ, ScaleOps>());
}

// Calls f with each channel whose bits meet `mask`, in adapter order; with every channel in the mask,
// as most tracks have, without a test per channel.
template <class F>
inline void ForEachChannel(unsigned mask, F&& f) {
  // Bits above the nine channel bits are masked off first, so a stray high bit doesn't defeat the
  // shortcut.
  if ((mask & TrackTypeMRS::AllTracksMRS) == TrackTypeMRS::AllTracksMRS) {
    ForEachChannel(f);
    return;
  }
  ForEachChannel([&](auto channel) {
    // One shared bit is enough: mask 0x8 (RotateX) selects the entire quaternion, whose kMask is
    // 0x38.
    if (mask & decltype(channel)::kMask) f(channel);
  });
}

// The channel-wise operations act once the adapters exist, as a loop over them would.
bool AdaptersBuilt() {
  return CMRSKey::AdaptersReady;
}

// True when the adapters built from the registration are the channels ForEachChannel names, in the
// same order, kind, mask and place: the channel-wise operations rely on it.
[[maybe_unused]] bool ChannelsMatchAdapters() {
  const CMRSKey probe;
  size_t i = 0;
  // The size test comes first because it also keeps the index i below within the list.
  bool match = CMRSKey::AdaptersList.size() == 7;
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    using Value = std::decay_t<decltype(C::Of(probe))>;
    if (!match) return;
    const CKeyAdapterBase* adapter = CMRSKey::AdaptersList[i++];
    // Byte distance from the start of the key, measured on a real object because the class has a
    // virtual function and its layout includes more than the seven members.
    const auto offset = reinterpret_cast<const char*>(&C::Of(probe)) - reinterpret_cast<const char*>(&probe);
    // Mask and offset alone would not reveal an adapter with the wrong arithmetic; the cast also
    // ties down the value type and the composer.
    match = adapter->GetMask() == C::kMask && adapter->GetOffset() == static_cast<uint32_t>(offset) &&
            dynamic_cast<const CKeyAdapter<Value, typename C::Composer>*>(adapter) != nullptr;
  });
  return match;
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
  // No channel has mask 0, so an unlisted name makes ChannelsMatchAdapters fail.
  return 0;
}

}  // namespace

// The rotation is stored as given, without normalising; Rotate and the rigid operations expect a
// unit quaternion.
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

CMRSKey CMRSKey::Inverse() const {
  const Quatf& q = rotation;
  const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Dividing the conjugate by the squared length makes q·r the identity rotation even when q has
  // drifted from unit length. The rotation must not be zero, or the components become NaN.
  const Quatf r = Quatf(q.w, -q.x, -q.y, -q.z) * (1.f / lengthSquared);
  CMRSKey inverse;
  inverse.rotation = r;
  // Undoes the rotation on the translation, then negates. Example: translation (1, 0, 0) with a
  // quarter turn about Z gives r a turn of -90 degrees, Rotate gives (0, -1, 0), and the result is
  // (0, 1, 0).
  inverse.SetTranslation(-Rotate(r, GetTranslation()));
  return inverse;
}

CMRSKey Multiply(const CMRSKey& a, const CMRSKey& b) {
  CMRSKey product;
  // b's translation is expressed in a's frame, so it is turned by a before being added; swapping
  // the operands gives a different key.
  product.SetTranslation(a.GetTranslation() + Rotate(a.rotation, b.GetTranslation()));
  product.rotation = a.rotation * b.rotation;
  return product;
}

Vec3f GetEulerValues(const Quatf& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  // a and b are elements m00 and m10 of the rotation matrix and c is -m20, which is sin(Y).
  const float a = 1.f - 2.f * (y * y + z * z);
  const float b = 2.f * (x * y + w * z);
  const float c = 2.f * (w * y - x * z);
  // The square root is |cos Y|, so Y stays within -90 to 90 degrees. Unlike asin, atan2 tolerates
  // a c that rounding has pushed slightly past 1.
  const float angleY = std::atan2(c, std::sqrt(a * a + b * b));
  const float cosY = std::cos(angleY);
  float angleX;
  float angleZ;
  if (cosY > -kGimbalEpsilon && cosY < kGimbalEpsilon) {
    // Gimbal lock: X and Z turn about one axis; the whole turn goes to X.
    angleX = std::atan2(2.f * (x * y - w * z), 1.f - 2.f * (x * x + z * z));
    // At Y = +90 the atan2 above yields X - Z, at Y = -90 it yields -(X + Z), hence the sign
    // change. Example: angles (30, 90, 10) come back as (20, 90, 0), and (30, -90, 10) as (40,
    // -90, 0), which are the same rotations.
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
  // For a rotation matrix these equal 4w²-1, 4x²-1, 4y²-1 and 4z²-1.
  const float candidates[4] = {m00 + m11 + m22, m00 - m11 - m22, m11 - m00 - m22, m22 - m00 - m11};
  int largest = 0;
  for (int i = 1; i < 4; ++i)
    if (candidates[i] > candidates[largest]) largest = i;
  // The squares of a unit quaternion sum to 1, so the largest is at least 1/4 and big is at least
  // about 0.5. Picking it keeps the division below away from zero. Example: X = 180 gives
  // candidates (-1, 3, -1, -1), so big = 1 and f = 0.25, while dividing by w would have divided by
  // zero.
  const float big = std::sqrt(candidates[largest] + 1.f) * 0.5f;
  const float f = 0.25f / big;
  // The chosen component comes out positive, so w may be negative: the result can be the
  // opposite-signed quaternion of the same rotation.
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
  // Without this return a repeated call would append a second set of adapters.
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
    // List and map share the same pointers, so an adapter must be deleted through one of them
    // alone.
    AdaptersMap[mask] = adapter;
  }
  // Compiled out under NDEBUG, so a mismatch between registration and channels shows up in debug
  // builds.
  assert(ChannelsMatchAdapters());
  // Set last, so the channel-wise operations stay inactive until the list and the map are
  // complete.
  AdaptersReady = true;
}

void CMRSKey::Copy(const CMRSKey& key, unsigned mask) {
  if (!AdaptersBuilt()) return;
  ForEachChannel(mask, [&](auto channel) {
    using C = decltype(channel);
    C::Of(*this) = C::Of(key);
  });
}

void CMRSKey::Multiply(float f) {
  if (!AdaptersBuilt()) return;
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    C::Of(*this) = C::Composer::Power(C::Of(*this), f);
  });
}

void CMRSKey::Compose(const CMRSKey& a, const CMRSKey& b) {
  if (!AdaptersBuilt()) return;
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    // A channel reads nothing but its own values in a and b before being written, so this key may
    // itself be a or b.
    C::Of(*this) = C::Composer::Compose(C::Of(a), C::Of(b));
  });
}

void CMRSKey::Combine(const CMRSKey& a, const CMRSKey& b, float w) {
  if (!AdaptersBuilt()) return;
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    C::Of(*this) = C::Composer::Combine(C::Of(a), C::Of(b), w);
  });
}

bool CMRSKey::IsEqual(const CMRSKey& a, const CMRSKey& b) {
  bool equal = true;
  if (!AdaptersBuilt()) return equal;
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    if (!equal) return;
    const float distance = C::Composer::Distance(C::Of(a), C::Of(b));
    // Both comparisons are false for a NaN distance, so a NaN channel makes the keys unequal.
    equal = distance > -kEqualEpsilon && distance < kEqualEpsilon;
  });
  return equal;
}

void CMRSKey::HermiteInterpolate(const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0, const CMRSKey& t1,
                                 float t) {
  if (!AdaptersBuilt()) return;
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    C::Of(*this) = C::Composer::Hermite(C::Of(p0), C::Of(p1), C::Of(t0), C::Of(t1), t);
  });
}

void CMRSKey::HermiteTangent(const CMRSKey& p0, const CMRSKey& p1, const CMRSKey& t0, const CMRSKey& t1,
                             float t) {
  if (!AdaptersBuilt()) return;
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    C::Of(*this) = C::Composer::HermiteSlope(C::Of(p0), C::Of(p1), C::Of(t0), C::Of(t1), t);
  });
}

CMRSKey CMRSKey::ComputeValueByChannel(const CMRSKey& key, unsigned mask) const {
  // The result starts as the identity key and takes this key's channels of mask; then every channel
  // becomes key's channel composed with it. So the channels of mask apply after key and key's other
  // channels pass unchanged (composed with the identity, as the adapters do).
  CMRSKey result;
  if (!AdaptersBuilt()) return result;
  if ((mask & TrackTypeMRS::AllTracksMRS) == TrackTypeMRS::AllTracksMRS) {
    ForEachChannel([&](auto channel) {
      using C = decltype(channel);
      C::Of(result) = C::Composer::Compose(C::Of(key), C::Of(*this));
    });
    return result;
  }
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    // result's channel is still the identity here, since a channel is visited once. Example with
    // mask 0x7: key has translation x 10 and scale x 3, this key 2 and 5; the result has 10 + 2 =
    // 12 and 3 · 1 = 3.
    const auto own = (mask & C::kMask) ? C::Of(*this) : C::Of(result);
    C::Of(result) = C::Composer::Compose(C::Of(key), own);
  });
  return result;
}

Mat4f CMRSKey::ComputeValueMatrix(const CMRSKey& key, unsigned mask) const {
  // Compose() without arguments builds the matrix; it is unrelated to the two-key Compose(a, b).
  return ComputeValue(key, mask).Compose();
}

CMRSKey CMRSKey::FromMatrix(const Mat4f& m, unsigned mask) {
  CMRSKey key;
  // Decompose negates all three scales of a mirrored matrix, so a mask with a single scale bit
  // still picks up a negative scale. Before the adapters exist Copy does nothing and the identity
  // is returned.
  key.Copy(Decompose(m), mask);
  return key;
}

void CMRSKey::ComputeKey(CMRSKey& out, const CMRSKey& a, const CMRSKey& b, unsigned mask) {
  if (!AdaptersBuilt()) return;
  ForEachChannel(mask, [&](auto channel) {
    using C = decltype(channel);
    // b goes first because it is the known first operand and a the composed result. Example: a at
    // x = 12 and b at x = 10 store 2, and out.ComputeValue(b, mask) gives 12 again.
    C::Of(out) = C::Composer::AntiComposeSecond(C::Of(b), C::Of(a));
  });
}

void CMRSKey::ComputeKey(CMRSKey& out, const Mat4f& m, const CMRSKey& b, unsigned mask) {
  ComputeKey(out, Decompose(m), b, mask);
}

// MixMatrix comes here for a partial mask, for a nonzero additive, or before the adapters exist;
// its plain full-mask blend is done inline.
void CMRSKey::MixMatrixByChannel(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive,
                                 unsigned mask) {
  if (!AdaptersBuilt()) return;
  ForEachChannel(mask, [&](auto channel) {
    using C = decltype(channel);
    C::Of(dst) = keycomposers::Mix<typename C::Composer>(C::Of(a), C::Of(b), w, additive);
  });
}

void CMRSKey::AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w, unsigned additive,
                            bool solveBase, unsigned mask) {
  if (!AdaptersBuilt()) return;
  ForEachChannel(mask, [&](auto channel) {
    using C = decltype(channel);
    C::Of(dst) = keycomposers::AntiMix<typename C::Composer>(C::Of(a), C::Of(b), w, additive, solveBase);
  });
}

CKeyAdapterBase* CMRSKey::GetAdapter(unsigned mask) {
  const auto found = AdaptersMap.find(mask);
  // find is used instead of operator[], which would insert a null adapter for an unknown mask.
  return found == AdaptersMap.end() ? nullptr : found->second;
}

CKeyAdapterBase* CMRSKey::GetAdapterMaskFromBit(unsigned bit, unsigned& mask) {
  // Pass a single channel bit: the masks don't overlap, so the match is unique, as 0x10 finds the
  // rotation and writes 0x38. With bits of several channels the answer depends on the map's
  // unspecified iteration order.
  for (const auto& entry : AdaptersMap) {
    if (entry.first & bit) {
      mask = entry.first;
      return entry.second;
    }
  }
  return nullptr;
}

void CMRSKey::ConvertToChannelValues(std::vector<float>& values) const {
  if (!AdaptersBuilt()) return;
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    // The rotation appends three Euler angles, which is how seven channels become nine floats.
    C::Composer::Append(C::Of(*this), values);
  });
}

void CMRSKey::ConvertToChannelValues(unsigned mask, float*& p) const {
  if (!AdaptersBuilt()) return;
  ForEachChannel(mask, [&](auto channel) {
    using C = decltype(channel);
    // The mask is passed on because one rotation bit already selects the quaternion channel, whose
    // own kMask can't tell which angles were asked for.
    C::Composer::Write(C::Of(*this), p, mask);
  });
}

CMRSKey CMRSKey::BuildFromChannelValues(const std::vector<float>& values) {
  CMRSKey key;
  // Checked before the reads because p carries no end; values past the ninth are ignored.
  if (values.size() < 9 || !AdaptersBuilt()) return key;
  const float* p = values.data();
  ForEachChannel([&](auto channel) {
    using C = decltype(channel);
    // Reads in the order Append writes: translation at 0 to 2, Euler degrees at 3 to 5, scale at 6
    // to 8.
    C::Composer::Read(C::Of(key), p);
  });
  return key;
}
