#include "rig/IKBaseRefInfo.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "scene/MRSKey.h"
#include "scene/QuatMath.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {
// Degrees to radians in single precision.
constexpr float kDegToRad = 0.017453292f;
}  // namespace

POM_SMART_STRUCT_ROOT_CLASS(IKBaseRefInfo);
POM_MEMBER(IKBaseRefInfo, Translation, Translation, 0);
POM_MEMBER(IKBaseRefInfo, Rotation, Rotation, 0);
POM_MEMBER(IKBaseRefInfo, Scale, Scale, 0);
POM_SMART_STRUCT_SERIALIZER(IKBaseRefInfo, "IKBaseRefInfo");

void IKBaseRefInfo::HermiteInterpolate(const IKBaseRefInfo& p0, const IKBaseRefInfo& p1,
                                       const IKBaseRefInfo& m0, const IKBaseRefInfo& m1, float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
  const float h10 = s3 - 2.f * s2 + s;
  const float h01 = 3.f * s2 - 2.f * s3;
  const float h11 = s3 - s2;
  Translation = h00 * p0.Translation + h01 * p1.Translation + h10 * m0.Translation + h11 * m1.Translation;
  Scale = h00 * p0.Scale + h01 * p1.Scale + h10 * m0.Scale + h11 * m1.Scale;
  // q and -q are the same rotation: interpolating toward the one on p0's side avoids a turn the
  // long way round.
  const Quatf q1 = glm::dot(p0.Rotation, p1.Rotation) <= 0.f ? -p1.Rotation : p1.Rotation;
  Rotation = QuatHermiteInterpolate(p0.Rotation, q1, m0.Rotation, m1.Rotation, s);
}

void IKBaseRefInfo::OperateSymetry() {
  // Mirroring across x = 0 negates translation x and, for the rotation Rz(z)·Ry(y)·Rx(x), keeps the
  // turn about X and reverses the turns about Y and Z.
  Translation.x = -Translation.x;
  const Vec3f euler = GetEulerValues(Rotation) * kDegToRad;
  const Mat4f rz = glm::rotate(Mat4f(1.f), -euler.z, Vec3f(0.f, 0.f, 1.f));
  const Mat4f ry = glm::rotate(Mat4f(1.f), -euler.y, Vec3f(0.f, 1.f, 0.f));
  const Mat4f rx = glm::rotate(Mat4f(1.f), euler.x, Vec3f(1.f, 0.f, 0.f));
  Rotation = glm::quat_cast(rz * ry * rx);
}

IKBaseRefInfo IKBaseRefInfo::FromKey(const CMRSKey& key) {
  IKBaseRefInfo record;
  record.Translation = Vec4f(key.GetTranslation(), 1.f);
  record.Rotation = key.rotation;
  record.Scale = key.GetScale();
  return record;
}
