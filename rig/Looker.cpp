/*
 * Turns one joint, the chain root J, toward a target and keeps a hidden joint H, the chain's end,
 * in step with that target. The two directions are separate. Solve and FabrikSolve run the IK
 * controller's solver and then place H on the target, while StringToController goes the other way
 * and moves the target's key onto H after the chain has moved. A one-shot flag suppresses that
 * second move until UpdateMRSKeyValue clears it. The lock state of the current layer at the
 * current frame picks the drawing colour.
 */
#include "rig/Looker.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "rig/AnimTrackLooker_VK.h"
#include "rig/KeyIK.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/gtc/matrix_inverse.hpp>

POM_DATA_OBJECT_CLASS(CLooker, CControllerIK, "Looker", 0x10A0, "Looker");

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

constexpr uint8_t kAlpha = 127;
const RGBAi kColour{184, 184, 184, kAlpha};
const RGBAi kSelectedColour{255, 255, 255, kAlpha};

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

bool IsLocked(const CAnimTrackIK_VK& track, uint32_t key) {
  const CKeyIK* ik = track.GetKeyIK(key);
  return ik && ik->IsLocked();
}

}  // namespace

CLooker::CLooker() = default;

CLooker::~CLooker() = default;

void CLooker::SetIgnoreLookerPositionReplace(bool ignore) {
  _ignoreLookerPositionReplace = ignore;
}

// ---- Lock and colour ----

bool CLooker::OverrideInterpolate() const {
  // Walks the layer's key times upward until one reaches the current frame. With times 0, 10 and
  // 20, frame 5 stops at i = 1 and asks for interval 0, frame 10 reads key 1's own lock, and frame
  // 20 reads key 0 if the walk takes in the last entry. A frame past every visited time leaves the
  // loop and uses interval n - 1.
  CAnimStack* stack = CurrentStack();
  const CAnimTrackIK_VK* track = GetIKTrack(stack);
  if (!track) return false;
  const auto* root = dynamic_cast<const CFileObject*>(GetFileRootObject());
  const int frame = root ? root->GetCurrentFrame() : 0;
  const int n = stack->GetNbKeysConsideringLoop();
  const uint32_t entries = stack->GetTimeArraySize();
  if (n <= 0 || entries == 0) return false;
  for (int i = 0; i < n && static_cast<uint32_t>(i) < entries; ++i) {
    const int time = stack->Time(static_cast<uint32_t>(i));
    if (frame == time) {
      // The loop-closing entry stands for key 0.
      const uint32_t key = static_cast<uint32_t>(i) + 1 == entries ? 0u : static_cast<uint32_t>(i);
      return IsLocked(*track, key);
    }
    if (frame < time) return i == 0 ? false : track->OverrideInterpolate(i - 1);
  }
  return track->OverrideInterpolate(static_cast<int>(n) - 1);
}

void CLooker::GetColor(RGBAi& colour) const {
  const bool selected = IsSelected();
  if (OverrideInterpolate()) {
    colour = selected ? CInterfaceDrawEngine::colorChannelZ : CInterfaceDrawEngine::colorChannelZMedium;
    // The shared interface colours carry an alpha of their own, so it is overwritten to keep the
    // disc as translucent as in the unlocked case.
    colour.a = kAlpha;
    return;
  }
  colour = selected ? kSelectedColour : kColour;
}

// ---- Lifetime ----

void CLooker::Erase() {
  CObject3D* root = GetChainRootObject();
  // Cleared only while the constraint still names this controller, so a link from J to another
  // controller survives.
  if (root && !root->IsSelected() && root->GetConstraint() == this) root->SetConstraint(nullptr);
  // Unlike the IK controller, the hidden joint keeps its link: it erases itself when the
  // controller goes.
  CController3D_IK_RF::Erase();
}

bool CLooker::ForbidMRSManipulatorWhenLastSelected() const {
  auto* camera = dynamic_cast<CCameraBase*>(GetChainRootObject());
  if (!camera || !camera->IsAnimatedCamera()) return false;
  CScene* scene = scenedocument::SceneOf(this);
  return scene && scene->GetFocusedCam() == camera;
}

// ---- Editor answers ----

CAnimTrackBase* CLooker::CreateTrackVirtual(CAnimStack* /*stack*/) {
  return CAnimTrackLooker_VK::Create_();
}

int CLooker::ConstraintAllowsSpinnerTransform(const CObject3D* object, const CAnimStack* stack,
                                              unsigned keyIndex, unsigned channelMask) const {
  if (object && object == GetChainRootObject()) return 1;
  return CControllerIK::ConstraintAllowsSpinnerTransform(object, stack, keyIndex, channelMask);
}

bool CLooker::HasAngleChannel(unsigned channel) const {
  // The range test comes first because shifting a 32-bit 1 by 32 or more is undefined.
  return channel < 32 && (TrackTypeMRS::AllTracksMRS & (1u << channel)) != 0;
}

// ---- Keeping the target and the chain in step ----

void CLooker::UpdateMRSKeyValue(CAnimTrackMRS* track) {
  // The flag has to last through the base update, since StringToController reads it; clearing it
  // afterwards is what limits the request to one pass.
  CControllerIK::UpdateMRSKeyValue(track);
  _ignoreLookerPositionReplace = false;
}

void CLooker::StringToController(CAnimStack* stack, unsigned keyIndex, unsigned actionWord) {
  CAnimTrackIK_VK* track = GetIKTrack(stack);
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  if (!track || keyIndex >= track->GetKeyCount() || keyIndex >= stack->GetTimeArraySize() ||
      chain.GetCount() < 2)
    return;
  // The accessor stays open to the end of the method, so the pole angle, the reference records and
  // the target's value all fall under one recorded change of this key.
  KeyElementsAccessor accessor(track, CAnimTrackBase::__KeyList);
  accessor.MarkElement(keyIndex);
  CKeyIK* key = track->GetKeyIK(keyIndex);
  if (!key) return;
  key->RefPoleAngle = key->PoleAngle;
  // J's record follows J's key at every call; the others only when the chain moved.
  const size_t records = (actionWord & 0x20) ? chain.GetCount() : 1;
  // A record array that is too short is filled with defaults first. The loop below still checks
  // the array's size as well as the record count.
  if (key->RefArray.size() < records) key->SetRefArrayDefaultValues();
  for (size_t i = 0; i < records && i < key->RefArray.size(); ++i)
    if (CObject3D* object = chain.GetAt(i))
      key->RefArray[i] = IKBaseRefInfo::FromKey(object->GetLTK(stack, keyIndex));
  if (!(actionWord & 0x20) || _ignoreLookerPositionReplace) return;

  // The target moves onto the hidden joint.
  CObject3D* hidden = chain.GetAt(chain.GetCount() - 1);
  if (!hidden) return;
  const int t = stack->Time(keyIndex);
  const Mat4f placed =
      glm::inverse(GetPartiallyMixedTargetSpaceCTM(stack, t)) * hidden->GetPartiallyMixedCTT(stack, t).matrix;
  // The key stores an offset from the target's useful LTK, not the placed matrix itself, so the
  // matrix is converted before it is written.
  CMRSKey value = key->CKeyMRS::GetMRS();
  CMRSKey::ComputeKey(value, placed, GetUsefulLTK(), TrackTypeMRS::AllTracksMRS);
  key->SetMRS(value);
}

void CLooker::Solve(CAnimTrackMRS* track, const CKeyIK& key, unsigned keyIndex, unsigned flags) {
  // The base solve must come first: J's matrix is read further down, and H's place is computed
  // from J as it then stands.
  CControllerIK::Solve(track, key, keyIndex, flags);
  if (!track) return;
  CAnimStack* stack = track->GetAnimStack();
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  if (!stack || keyIndex >= stack->GetTimeArraySize() || chain.GetCount() < 2) return;
  CObject3D* root = chain.GetAt(0);
  CObject3D* hidden = chain.GetAt(chain.GetCount() - 1);
  auto* hiddenTrack = hidden ? dynamic_cast<CAnimTrackMRS*>(hidden->GetTrack(stack)) : nullptr;
  if (!root || !hiddenTrack || keyIndex >= hiddenTrack->GetKeyCount()) return;
  // H lies under J, so its local matrix is the inverse of J times the target. With an unrotated,
  // unscaled J at x = 2 and the target at x = 5, H gets a translation of 3 along x.
  const int t = stack->Time(keyIndex);
  // The target relative to J as just solved: H goes exactly there.
  const CMRSKey relative = CMRSKey::Decompose(glm::inverse(root->GetPartiallyMixedCTT(stack, t).matrix) *
                                              GetPartiallyMixedCTT(stack, t).matrix);
  CMRSKey result;
  CMRSKey::ComputeKey(result, relative, hidden->GetUsefulLTKFromStack(DeduceBindOrRefPoseFromStack(stack)),
                      hiddenTrack->GetChannelMask());
  KeyElementsAccessor accessor(hiddenTrack, CAnimTrackBase::__KeyList);
  accessor.MarkElement(keyIndex);
  if (CKeyMRS* stored = hiddenTrack->GetKeyMRS(keyIndex)) stored->SetMRS(result);
}

void CLooker::FabrikSolve(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, float angle,
                          const CMRSKey& goal, std::vector<CMRSKey>& out, Quatf& endRotation, unsigned flags,
                          const Quatf& keepRotation, const std::vector<bool>& inheritsScale, int keyIndex) {
  CControllerIK::FabrikSolve(base, refs, angle, goal, out, endRotation, flags, keepRotation, inheritsScale,
                             keyIndex);
  // A result with fewer than two entries has no slot for H.
  if (out.size() < 2) return;
  // H is the goal seen from J as solved. J's key is relative to the base, whose scale reaches J's
  // translation only (a joint does not take its parent's scale).
  CMRSKey joint = out[0];
  // With a base scale of 2, a joint translation of 3 becomes 6. The base then enters the product
  // with scale 1, so its scale is not applied a second time. The joint is a copy, so out[0] keeps
  // the solver's value.
  joint.SetTranslation(joint.GetTranslation() * base.GetScale());
  const CMRSKey rigidBase(base.GetTranslation(), base.rotation, Vec3f(1.f));
  out[1] = CMRSKey::Decompose(glm::inverse(rigidBase.Compose() * joint.Compose()) * goal.Compose());
}
