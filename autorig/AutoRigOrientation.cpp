// The axes of the generated joints and their controller order. Every joint's Z points along its
// bone and its X as near a fixed direction per body part as that allows, so that every generated
// skeleton follows the same axis conventions. The rotation goes through the transform core as a
// pivot edition, as the joint axis alignment does: the joint turns, its children keep their
// places.
#include "autorig/ActionAutoRigger.h"

#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/SceneDocument.h"
#include "scene/TransformComposition.h"
#include "views/ActionTransformAxis.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSameDistance = 0.00001f;
constexpr size_t kDesiredCount = 19;
constexpr size_t kLastFingerEntry = 18;

Mat4f WorldMatrix(const CObject3D* object) {
  Mat4f matrix(1.f);
  object->GetBindPoseOrBuildPoseCTM(matrix);
  return matrix;
}

const CJoint* AsJoint(const CDataObject* object) {
  return object && object->IsKindOf(CJoint::ClassReg()) ? static_cast<const CJoint*>(object) : nullptr;
}

// The frame whose Z is `z` and whose X is `desired` made perpendicular to it. When `desired` lies
// along Z, the next world axis after its largest component that does not is taken instead.
Mat4f FrameFrom(const Vec3f& z, const Vec3f& desired) {
  Vec3f y = glm::cross(z, desired);
  if (!(glm::length(y) > 1e-6f)) {
    const Vec3f a = glm::abs(desired);
    int axis = a.x >= a.y && a.x >= a.z ? 0 : a.y >= a.z ? 1 : 2;
    for (int tries = 0; tries < 3 && !(glm::length(y) > 1e-6f); ++tries) {
      axis = (axis + 1) % 3;
      Vec3f next(0.f);
      next[axis] = 1.f;
      y = glm::cross(z, next);
    }
  }
  y = glm::normalize(y);
  const Vec3f x = glm::normalize(glm::cross(y, z));
  Mat4f frame(1.f);
  frame[0] = Vec4f(x, 0.f);
  frame[1] = Vec4f(y, 0.f);
  frame[2] = Vec4f(z, 0.f);
  return frame;
}

}  // namespace

void CActionAutoRigger::GetJointsDesiredXOrientations(std::vector<Vec4f>& out, int type, SkeletonSide side) {
  out.assign(kDesiredCount, Vec4f(0.f));
  if (type != UE4Skeleton && type != UnitySkeleton && type != CustomSkeleton) return;
  const float s = side == SideRight ? 1.f : -1.f;
  const float diagonal = 1.f / std::sqrt(2.f);
  const Vec4f x(1.f, 0.f, 0.f, 0.f);
  for (size_t i = RootIndex; i <= HeadIndex; ++i) out[i] = x;
  out[ShoulderIndex] = Vec4f(0.f, 0.f, -s, 0.f);
  out[UpperArmIndex] = Vec4f(-diagonal, s * diagonal, 0.f, 0.f);
  out[LowerArmIndex] = out[UpperArmIndex];
  out[HandIndex] = Vec4f(0.f, 0.f, s, 0.f);
  out[UpperLegIndex] = -x;
  out[LowerLegIndex] = x;
  out[FootIndex] = x;
  out[ToeIndex] = x;
  for (size_t i = ThumbIndex; i <= kLastFingerEntry; ++i) out[i] = Vec4f(0.f, 0.f, s, 0.f);
}

Mat4f CActionAutoRigger::ThumbRoll(SkeletonSide side) {
  const float degrees = side == SideRight ? -90.f : 90.f;
  return glm::rotate(Mat4f(1.f), glm::radians(degrees), Vec3f(0.f, 0.f, 1.f));
}

void CActionAutoRigger::OrientAutoriggerJoint(CCharacter* character, CJoint* joint, const Vec4f& desiredX,
                                              const Mat4f& roll, bool alongParent, const Vec4f* aim) {
  if (!character || !joint) return;
  const Vec3f j = JointPosition(joint);
  const CJoint* firstChild = nullptr;
  for (CDataObject* child : joint->GetChildren())
    if ((firstChild = AsJoint(child))) break;
  const CJoint* parent = AsJoint(joint->GetParent());

  // A leaf without anything to aim at takes its parent's axes; under a non-joint, the world's.
  Mat4f frame(1.f);
  if (!aim && !alongParent && !firstChild) {
    if (parent) {
      frame = WorldMatrix(parent);
      frame[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
    }
  } else {
    Vec3f z(0.f);
    if (alongParent && parent) {
      z = Vec3f(WorldMatrix(parent)[2]);
    } else if (aim) {
      z = Vec3f(*aim);
    } else if (firstChild) {
      const Vec3f toChild = JointPosition(firstChild) - j;
      if (glm::length(toChild) < kSameDistance) return;
      z = glm::normalize(toChild);
    }
    if (glm::length(z) > 0.f) frame = FrameFrom(glm::normalize(z), Vec3f(desiredX));
  }
  const Mat4f wanted = joint->GetBindPoseOrBuildPoseLTM() * (frame * roll);
  const CCharacterPose* current = character->GetCurrentPose();
  const Mat4f* slot = current ? current->GetMatrix(joint->GetControllerIndex()) : nullptr;
  const Mat4f now = slot ? *slot : joint->GetBindPoseOrBuildPoseLTM();
  Mat4f change = glm::inverse(now) * wanted;
  change[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  if (!TransformComposition::IsFinite(change)) return;
  CActionTransformAxis transient;
  transient.TransformFromTransMat(
      scenedocument::SceneOf(joint), CActionTransformBase::KindRotate, CActionTransformBase::OrientationLocal,
      CActionTransformBase::FlagPivotEdition, change, CActionTransformBase::RotateXYZ, joint, nullptr, true,
      nullptr, false, nullptr, true);
}

void CActionAutoRigger::OrientAutoriggerJoints(CCharacter* character, std::vector<CJoint*> joints, int type,
                                               SkeletonSide side) {
  if (joints.size() <= ToeIndex) return;
  std::vector<Vec4f> desired;
  GetJointsDesiredXOrientations(desired, type, side);
  const Mat4f identity(1.f);
  for (size_t i = RootIndex; i <= ToeIndex; ++i) {
    if (i == HandIndex) {
      // The hand continues the lower arm.
      OrientAutoriggerJoint(character, joints[i], desired[i], identity, true, nullptr);
    } else if (i == ToeIndex) {
      // The toe aims along the ground, from the foot towards the toe.
      const Vec3f d = JointPosition(joints[ToeIndex]) - JointPosition(joints[FootIndex]);
      const Vec3f flat(d.x, 0.f, d.z);
      if (glm::length(flat) > 0.f) {
        const Vec4f aim(glm::normalize(flat), 0.f);
        OrientAutoriggerJoint(character, joints[i], desired[i], identity, false, &aim);
      } else {
        OrientAutoriggerJoint(character, joints[i], desired[i], identity, false, nullptr);
      }
    } else {
      OrientAutoriggerJoint(character, joints[i], desired[i], identity, false, nullptr);
    }
  }
  for (size_t f = ThumbIndex; f < joints.size(); ++f) {
    std::vector<CJoint*> finger{joints[f]};
    joints[f]->GetChildrenOfKindRec<CJoint>(finger);
    const Mat4f roll = f == ThumbIndex ? ThumbRoll(side) : identity;
    for (CJoint* joint : finger)
      OrientAutoriggerJoint(character, joint, desired[std::min(f, kLastFingerEntry)], roll, false, nullptr);
  }
  // The spine joints below the topmost one, down to the hips (not included).
  const QString hipsName = joints[HipsIndex]->GetName().GetName();
  for (CDataObject* walk = joints[LastSpineIndex]->GetParent(); walk && walk != joints[HipsIndex];
       walk = walk->GetParent()) {
    CJoint* spine = walk->IsKindOf(CJoint::ClassReg()) ? static_cast<CJoint*>(walk) : nullptr;
    if (!spine || spine->GetName().GetName() == hipsName) break;
    OrientAutoriggerJoint(character, spine, desired[HipsIndex], identity, false, nullptr);
  }
}

void CActionAutoRigger::ReorderJoints(CCharacter* character, std::vector<CJoint*> joints) {
  if (!character || joints.size() <= ToeIndex) return;
  const int32_t toe = joints[ToeIndex]->GetControllerIndex();
  const int32_t upperLeg = joints[UpperLegIndex]->GetControllerIndex();
  const auto count = static_cast<uint32_t>(character->GetControllers().GetCount());
  if (toe < 0 || upperLeg < 0 || upperLeg > toe) return;
  std::vector<uint32_t> order, after;
  for (uint32_t i = 0; i < count; ++i) (int64_t(i) > toe ? after : order).push_back(i);
  order.insert(order.begin() + upperLeg, after.begin(), after.end());
  {
    CRefArrayAccessor<CObject3D> accessor(character, CCharacter::__Controllers);
    accessor.ReorderRCP(order);
  }
  character->UpdateControllerIndices();
}
