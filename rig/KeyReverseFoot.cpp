/*
 * Extends the IK key with three foot angles and one more reference record, the offset of the
 * controller from the ball joint. Angle channels are tried here first and the rest are passed to
 * the IK key. The reference records are filled in layers: the IK key writes the chain's part, then
 * this class computes the extra record behind it. The same unit sizes the matching tangent list.
 */
#include "rig/KeyReverseFoot.h"

#include "animation/AnimTrackBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "rig/ControllerIK.h"
#include "scene/Object3D.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cassert>
#include <cmath>

POM_SMART_STRUCT_CLASS(CKeyReverseFoot, CKeyIK);
POM_MEMBER(CKeyReverseFoot, RollAngle, RollAngle, 0);
POM_MEMBER(CKeyReverseFoot, TwistAngle, TwistAngle, 0);
POM_MEMBER(CKeyReverseFoot, BankAngle, BankAngle, 0);
POM_MEMBER(CKeyReverseFoot, LocalDrivingRefPoleAngle, LocalDrivingRefPoleAngle, 0);
POM_SMART_STRUCT_SERIALIZER(CKeyReverseFoot, "CKeyReverseFoot");

POM_SMART_STRUCT_CLASS(CTangentInfoListReverseFoot, CTangentInfoListIK);
POM_SMART_STRUCT_SERIALIZER(CTangentInfoListReverseFoot, "CTangentInfoListReverseFoot");

namespace {

// Strictly inside this distance of 0 an angle counts as none.
constexpr float kGluedEpsilon = 1e-5f;

}  // namespace

CKeyReverseFoot::CKeyReverseFoot() = default;

CKeyReverseFoot::CKeyReverseFoot(const CKeyReverseFoot& other)
    : CKeyIK(other),
      RollAngle(other.RollAngle),
      TwistAngle(other.TwistAngle),
      BankAngle(other.BankAngle),
      LocalDrivingRefPoleAngle(other.LocalDrivingRefPoleAngle) {}

CKeyReverseFoot& CKeyReverseFoot::operator=(const CKeyReverseFoot& other) {
  if (this == &other) return *this;
  CKeyIK::operator=(other);
  RollAngle = other.RollAngle;
  TwistAngle = other.TwistAngle;
  BankAngle = other.BankAngle;
  LocalDrivingRefPoleAngle = other.LocalDrivingRefPoleAngle;
  return *this;
}

CKeyReverseFoot::~CKeyReverseFoot() = default;

CSmartStructRegBase* CKeyReverseFoot::SmartStructRegVirtual() const {
  return SmartStructReg();
}

bool CKeyReverseFoot::SetAngle(unsigned channel, float value) {
  switch (channel) {
    case TrackTypeIndexIK_RF::RollAngle:
      RollAngle = value;
      return true;
    case TrackTypeIndexIK_RF::TwistAngle:
      TwistAngle = value;
      return true;
    case TrackTypeIndexIK_RF::BankAngle:
      BankAngle = value;
      return true;
    default:
      return CKeyIK::SetAngle(channel, value);
  }
}

bool CKeyReverseFoot::GetAngle(unsigned channel, float& value) const {
  switch (channel) {
    case TrackTypeIndexIK_RF::RollAngle:
      value = RollAngle;
      return true;
    case TrackTypeIndexIK_RF::TwistAngle:
      value = TwistAngle;
      return true;
    case TrackTypeIndexIK_RF::BankAngle:
      value = BankAngle;
      return true;
    default:
      return CKeyIK::GetAngle(channel, value);
  }
}

size_t CKeyReverseFoot::RefRecordCount() const {
  const CControllerIK* controller = GetTargetControllerIK();
  // For a chain of 3 joints this gives 4: records 0 to 2 belong to the joints and record 3 to the
  // controller's offset.
  return controller ? controller->GetJointsString().GetCount() + 1 : 0;
}

bool CKeyReverseFoot::IsSoleGlued() const {
  // Both bounds are exclusive, so an angle of exactly 1e-5 already lifts the sole. A NaN fails
  // both comparisons and does not count as flat either.
  const auto none = [](float angle) { return angle > -kGluedEpsilon && angle < kGluedEpsilon; };
  return none(RollAngle) && none(TwistAngle) && none(BankAngle);
}

void CKeyReverseFoot::SetRefArrayDefaultValues() {
  // The IK key fills records 0 to N - 1 first; its resize never shortens the array, so an existing
  // record N survives until it is rewritten below.
  CKeyIK::SetRefArrayDefaultValues();
  const CControllerIK* controller = GetTargetControllerIK();
  assert(controller && "record N is taken from the key's controller");
  if (!controller) return;
  const size_t n = controller->GetJointsString().GetCount();
  if (RefArray.size() < n + 1) RefArray.resize(n + 1);
  const CObject3D* ball = controller->GetChainEndObject();
  // Without a chain end the array already has its full length, but record N keeps its earlier
  // value or the defaults of a fresh record.
  if (!ball) return;
  // The controller relative to the ball joint in the bind (or build) pose.
  Mat4f ballMatrix(1.f);
  Mat4f controllerMatrix(1.f);
  ball->GetBindPoseOrBuildPoseCTM(ballMatrix);
  controller->GetBindPoseOrBuildPoseCTM(controllerMatrix);
  // Multiplying by the inverse on the left expresses the controller in the ball joint's space, so
  // ball matrix times offset gives the controller's matrix again.
  const Mat4f offset = glm::inverse(ballMatrix) * controllerMatrix;
  // A scaled ball joint leaves its scale in the offset's columns: the rotation is taken from the
  // normalised columns and the scale is kept, so that the record composes back to the offset.
  Vec3f scale(glm::length(Vec3f(offset[0])), glm::length(Vec3f(offset[1])), glm::length(Vec3f(offset[2])));
  glm::mat3 rotation(1.f);
  for (int c = 0; c < 3; ++c) {
    // The negated comparison also catches NaN. Such a column, or one of almost no length, keeps
    // the identity axis and scale 1 instead of being divided by. A column (0, 0, 2) gives scale 2
    // and axis (0, 0, 1).
    if (!(scale[c] > 1e-12f) || !std::isfinite(scale[c])) {
      scale[c] = 1.f;
      continue;
    }
    rotation[c] = Vec3f(offset[c]) / scale[c];
  }
  IKBaseRefInfo& record = RefArray[n];
  record.Translation = offset[3];
  record.Rotation = glm::normalize(glm::quat_cast(rotation));
  record.Scale = scale;
}

void CKeyReverseFoot::SetRefArrayCurrentValues(const std::vector<CMRSKey>& keys) {
  // This test must precede the IK key's, which compares only with the number of keys. With 3
  // joints, 3 keys and 3 records the IK key would find enough room and record 3 would be missing.
  // The keys may number at most N, since a longer list would overwrite record N.
  if (RefArray.size() < RefRecordCount()) SetRefArrayDefaultValues();
  CKeyIK::SetRefArrayCurrentValues(keys);
}

CTangentInfoListReverseFoot::CTangentInfoListReverseFoot() {
  TangentInfoChannels.resize(ChannelCount);
}

CTangentInfoListReverseFoot::~CTangentInfoListReverseFoot() = default;

CSmartStructRegBase* CTangentInfoListReverseFoot::SmartStructRegVirtual() const {
  return SmartStructReg();
}
