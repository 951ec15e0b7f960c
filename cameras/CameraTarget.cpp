#include "cameras/CameraTarget.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "app/text/LocalString.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/KeyIK.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

POM_DATA_OBJECT_CLASS(CCameraTarget, CLooker, "Target", 0x10B0, "Camera_Target");

namespace {

// "Couldn't delete %1 because its corresponding camera was not selected too".
constexpr uint32_t kTextCameraNotSelected = 932;
// "Flags" bit of the target: picked only by the passes that ask for such objects.
constexpr uint32_t kFlagPickedOnRequest = 0x80;

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// The key selection of the dialog manager's current layer, or null.
const CAnimStackSelection* CurrentKeySelection() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* current = manager ? manager->GetCurrentStack() : nullptr;
  if (!current || !current->IsKindOf(CAnimStack::ClassReg())) return nullptr;
  for (CDataObject* child : current->GetChildren())
    if (child->IsKindOf(CAnimStackSelection::ClassReg()))
      return static_cast<const CAnimStackSelection*>(child);
  return nullptr;
}

bool IsSelectedKey(int keyIndex) {
  const CAnimStackSelection* selection = CurrentKeySelection();
  if (!selection || keyIndex < 0) return false;
  const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
  return static_cast<size_t>(keyIndex) < bytes.size() && bytes[static_cast<size_t>(keyIndex)] != 0;
}

// A Y-up rotation whose -Z axis points from `from` toward `to` (the cameras look along -Z); the
// identity when the two points coincide or the direction is vertical.
Mat4f LookAtRotation(const Vec3f& from, const Vec3f& to) {
  const Vec3f forward = to - from;
  const float length = glm::length(forward);
  if (!(length > 1e-6f)) return Mat4f(1.f);
  const Vec3f z = -forward / length;
  Vec3f x = glm::cross(Vec3f(0.f, 1.f, 0.f), z);
  const float xLength = glm::length(x);
  if (!(xLength > 1e-6f)) return Mat4f(1.f);
  x /= xLength;
  const Vec3f y = glm::cross(z, x);
  Mat4f r(1.f);
  r[0] = Vec4f(x, 0.f);
  r[1] = Vec4f(y, 0.f);
  r[2] = Vec4f(z, 0.f);
  return r;
}

}  // namespace

CCameraTarget::CCameraTarget() {
  ModifyFlags(kFlagPickedOnRequest, 0);
}

CCameraTarget::~CCameraTarget() = default;

CCameraAnimated* CCameraTarget::GetCamera() const {
  CObject3D* root = GetChainRootObject();
  return root && root->IsKindOf(CCameraAnimated::ClassReg()) ? static_cast<CCameraAnimated*>(root) : nullptr;
}

void CCameraTarget::ArrowFrame(const Vec3f& d, Vec3f& e1, Vec3f& e2) {
  // Near the X axis the cross product with X vanishes: Y is used instead, for d and -d alike.
  const Vec3f axis = std::fabs(glm::dot(d, Vec3f(1.f, 0.f, 0.f))) > 1.f - 1e-5f ? Vec3f(0.f, 1.f, 0.f)
                                                                                : Vec3f(1.f, 0.f, 0.f);
  e1 = glm::normalize(glm::cross(axis, d));
  e2 = glm::normalize(glm::cross(d, e1));
}

bool CCameraTarget::CanDelete() const {
  if (!CLooker::CanDelete()) return false;
  const CObject3D* camera = GetChainRootObject();
  return camera && camera->IsSelected();
}

QString CCameraTarget::GetCantDeleteMessage() const {
  const QString text = CLocalString(kTextCameraNotSelected);
  return text.arg(GetName().GetName());
}

void CCameraTarget::FBXIMPORT_SpecialKeyProcessingAtTrackCreation(CAnimTrackBase* track) {
  if (_isDefaultTarget || !track || !track->IsKindOf(CAnimTrackIK_VK::ClassReg())) return;
  auto* ik = static_cast<CAnimTrackIK_VK*>(track);
  KeyElementsAccessor accessor(ik, CAnimTrackBase::__KeyList);
  for (uint32_t k = 0; k < ik->GetKeyCount(); ++k) {
    accessor.MarkElement(k);
    if (CKeyIK* key = ik->GetKeyIK(k)) key->Flags |= CKeyIK::FlagLocked;
  }
}

bool CCameraTarget::HasAngleChannel(unsigned channel) const {
  return channel < 32 && (TrackTypeMRS::AllTracksMRS & (1u << channel)) != 0;
}

void CCameraTarget::FabrikSolve(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, float angle,
                                const CMRSKey& goal, std::vector<CMRSKey>& out, Quatf& endRotation,
                                unsigned flags, const Quatf& keepRotation,
                                const std::vector<bool>& inheritsScale, int keyIndex) {
  CLooker::FabrikSolve(base, refs, angle, goal, out, endRotation, flags, keepRotation, inheritsScale,
                       keyIndex);
  // The look-at solve already put the hidden joint, local to the camera, on the target.
  if (out.size() < 2) return;
  CCameraAnimated* camera = GetCamera();
  if (keyIndex == -1 || !camera || !camera->PreservesOrientation() || !IsSelectedKey(keyIndex)) return;
  const Vec3f scale = base.GetScale();
  if (scale.x == 0.f || scale.y == 0.f || scale.z == 0.f) return;
  // The saved placement in the solve's (character) space.
  Mat4f saved = camera->GetSavedOrientationMatrix();
  if (const CCharacter* character = CCharacter::FindCharacter(camera))
    saved = glm::inverse(const_cast<CCharacter*>(character)->GetCurrentGTT().matrix) * saved;
  const Mat4f rigidBase = CMRSKey(base.GetTranslation(), base.rotation, Vec3f(1.f)).Compose();
  CMRSKey solved = out[0];
  solved.SetTranslation(solved.GetTranslation() * base.GetScale());
  const Mat4f placed = rigidBase * solved.Compose();
  const Vec3f target(goal.Compose()[3]);
  const Vec3f oldPosition(saved[3]);
  const Vec3f newPosition(placed[3]);
  const Mat4f turn =
      LookAtRotation(newPosition, target) * glm::transpose(LookAtRotation(oldPosition, target));
  Mat4f kept = turn * saved;
  kept[3] = Vec4f(newPosition, 1.f);
  CMRSKey preserved = CMRSKey::Decompose(glm::inverse(rigidBase) * kept);
  // The hidden joint follows the turned camera so that it stays on the target.
  out[1] = CMRSKey::Decompose(glm::inverse(preserved.Compose()) * glm::inverse(rigidBase) * goal.Compose());
  preserved.SetTranslation(preserved.GetTranslation() / scale);
  out[0] = preserved;
}
