/*
 * Places and maintains a reverse-foot rig: a controller on the ground under the ankle, with seven
 * chained locators, four for the pivots of the sole and three that follow the skeleton's toe tip,
 * ball and ankle. Init finds the foot joints from the end of the chain, creates the locators, then
 * writes matching matrices to the objects and to the character's poses. Key changes are not solved
 * here: the track hooks invalidate cached lists or queue requests between leg, angles and shoe on
 * the reverse-foot track. Mirroring works in two halves, CopyInfosToMirror filling per-key records
 * that ApplyMirrorSelectedKeysToSymmetricalObject writes to the other foot's keys. Mixer_ExtraInfo
 * blends several clipboard elements into one.
 */
#include "rig/ControllerReverseFoot.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/ClipboardData.h"
#include "animeditors/ObjectKeyDataElementReverseFoot.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/TransformPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/ActionReverseFoot.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/SymmetricalInfo.h"
#include "scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

POM_DATA_OBJECT_CLASS(CControllerReverseFoot, CControllerIK, "ReverseFootController", 0x1090, "RF");
// The position of a locator in this array is its index, so insertion order matters: GetLocator,
// Init and the mirroring code all address locators by it.
POM_MEMBER(CControllerReverseFoot, Shoe, _shoe, 0);
POM_MEMBER(CControllerReverseFoot, RollAxisToes, _rollAxisToes, 0);
// A direction in the ball joint's rotation frame, with w = 0. Init reads a null vector as "no axis
// yet" and falls back to +X.
POM_MEMBER(CControllerReverseFoot, RollAxisPlant, _rollAxisPlant, 0);

namespace {

// Below this horizontal ankle -> ball length the foot has no forward direction.
constexpr float kMinimalFootLength = 1e-5f;

// The ground frame of a foot: X the lateral axis (up x forward), Y up, Z `forward`, origin under
// `ankle` on the plane y = 0.
Mat4f GroundFrame(const Vec3f& forward, const Vec4f& ankle) {
  // `forward` must be a horizontal unit vector, otherwise the columns are not orthonormal. With
  // forward = (0, 0, 1) the lateral axis is (1, 0, 0) and the frame has no rotation.
  Mat4f frame(1.f);
  frame[0] = Vec4f(forward.z, 0.f, -forward.x, 0.f);
  frame[1] = Vec4f(0.f, 1.f, 0.f, 0.f);
  frame[2] = Vec4f(forward, 0.f);
  frame[3] = Vec4f(ankle.x, 0.f, ankle.z, 1.f);
  return frame;
}

// The upper 3 x 3 of `matrix` with each column normalised: its rotation frame without scale.
glm::mat3 NormalisedRotation(const Mat4f& matrix) {
  glm::mat3 rotation(matrix);
  for (int c = 0; c < 3; ++c) {
    const float length = glm::length(rotation[c]);
    // A column of zero length is left as it is, which avoids a division by zero but leaves the
    // result without an inverse.
    if (length > 0.f) rotation[c] /= length;
  }
  return rotation;
}

// The toe tip of the skeleton: the ball's orientation, at ankle + 1.5 x (ankle -> ball).
Mat4f SkeletonToes(const Mat4f& ankle, const Mat4f& ball) {
  // Working in the ankle's space lets the offset be stretched without touching the ball's
  // orientation. A ball at (0, -1, 2) from the ankle puts the tip at (0, -1.5, 3).
  Mat4f relative = glm::inverse(ankle) * ball;
  Vec4f t = relative[3];
  if (t.w != 0.f) t /= t.w;
  relative[3] = Vec4f(Vec3f(t) * 1.5f, 1.f);
  return ankle * relative;
}

// The four sole pivots' local matrices for a foot of horizontal length `length`, each relative to
// the previous one of the chain controller -> heel -> left -> right -> toes: heel (0, 0, -L/2),
// left (L/2, 0, L/2), right (-L/2, 0, L/2) and toes (0, 0, 3L/2) in the controller's frame.
void SolePivots(float length, Mat4f (&locals)[4]) {
  const float h = 0.5f * length;
  // Each offset is a step from the previous pivot, not from the controller. For a length of 2 the
  // steps (0, 0, -1), (1, 0, 2), (-2, 0, 0) and (1, 0, 2) add up to heel z = -1, left (1, 0, 1),
  // right (-1, 0, 1) and toes z = 3.
  const Vec3f offsets[4] = {{0.f, 0.f, -h}, {h, 0.f, length}, {-length, 0.f, 0.f}, {h, 0.f, length}};
  for (int i = 0; i < 4; ++i) locals[i] = glm::translate(Mat4f(1.f), offsets[i]);
}

}  // namespace

CControllerReverseFoot::CControllerReverseFoot() {
  SetMemberValue(this, __Name, CAtom(QStringLiteral("Reverse Foot Object")));
  // Z is the axis that Init lays along the foot's forward direction.
  SetMemberValue(this, __DecoratorAxis, static_cast<uint8_t>(AxisZ));
}

CControllerReverseFoot::~CControllerReverseFoot() = default;

// ---- Members, chain and locators ----

QString CControllerReverseFoot::ItemName(int index) {
  // The names follow the locator indices, so the table and the enumeration must change together.
  static const char* const kNames[LocatorCount] = {
      "ShoeSoleHeel",     "ShoeSoleLeft",      "ShoeSoleRight",    "ShoeSoleToes",
      "ShoeSkeletonToes", "ShoeSkeletonPlant", "ShoeSkeletonAnkle"};
  if (index < 0 || index >= static_cast<int>(LocatorCount)) return QStringLiteral("ShoeGroupFailedNaming");
  return QString::fromLatin1(kNames[index]);
}

CReverseFootLocator_VK* CControllerReverseFoot::GetLocator(unsigned index) const {
  return index < _shoe.GetCount() ? _shoe.GetAt(index) : nullptr;
}

// The four joint getters return null when the stored index lies beyond the chain, which covers an
// empty chain whose indices are all 0. The indices must be recomputed when the chain changes.
CObject3D* CControllerReverseFoot::GetHipJoint() const {
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  return _hipIndex < chain.GetCount() ? chain.GetAt(_hipIndex) : nullptr;
}

CObject3D* CControllerReverseFoot::GetKneeJoint() const {
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  return _kneeIndex < chain.GetCount() ? chain.GetAt(_kneeIndex) : nullptr;
}

CObject3D* CControllerReverseFoot::GetAnkleJoint() const {
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  return _ankleIndex < chain.GetCount() ? chain.GetAt(_ankleIndex) : nullptr;
}

CObject3D* CControllerReverseFoot::GetBallJoint() const {
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  return _ballIndex < chain.GetCount() ? chain.GetAt(_ballIndex) : nullptr;
}

CAnimTrackReverseFoot_VK* CControllerReverseFoot::GetReverseFootTrack(const CAnimStack* stack) const {
  // A stack may yield a track of another kind or one that targets another object; both count as no
  // track, so callers need a single null test.
  auto* track = stack ? dynamic_cast<CAnimTrackReverseFoot_VK*>(GetTrack(stack)) : nullptr;
  return track && track->GetTarget() == this ? track : nullptr;
}

// Counts from the end of the chain: the last joint is the ball, then the ankle, then the knee,
// while the hip is the first. Five joints give hip 0, knee 2, ankle 3 and ball 4. The size tests
// keep the unsigned subtractions from wrapping around.
void CControllerReverseFoot::ComputeChainIndices() {
  const auto n = static_cast<uint32_t>(GetJointsString().GetCount());
  _nbJoints = n;
  _hipIndex = 0;
  // A chain shorter than four joints is refused at creation; the indices then stay within it.
  _kneeIndex = n >= 3 ? n - 3 : 0;
  _ankleIndex = n >= 2 ? n - 2 : 0;
  _ballIndex = n >= 1 ? n - 1 : 0;
}

// ---- Creation ----

void CControllerReverseFoot::CreateLocatorsAndReferenceParents() {
  // A complete set of locators is kept, so running Init again moves the existing ones instead of
  // adding a second set.
  if (_shoe.GetCount() != LocatorCount) {
    // Each new locator becomes the parent of the next, which makes one chain from the controller
    // to the skeleton ankle. This is why the matrices written in Init are relative to the
    // preceding locator.
    CDataObject* parent = this;
    for (unsigned i = 0; i < LocatorCount; ++i) {
      auto* locator = CReverseFootLocator_VK::Create_();
      locator->SetCategory(1);
      locator->SetIndex(i);
      locator->SetController(this);
      locator->SetParent(parent);
      locator->SetName(CAtom(GetName().GetName() + QLatin1Char('_') + ItemName(static_cast<int>(i))));
      {
        CRefArrayAccessor<CReverseFootLocator_VK> shoe(this, __Shoe);
        shoe.Insert(static_cast<uint32_t>(_shoe.GetCount()), locator);
      }
      // Relies on the pivot types being consecutive from TypeHeel, in the same order as the first
      // four locator indices. The three skeleton markers share one type.
      locator->SetType(i < LocatorSkeletonToes ? CReverseFootLocator_VK::TypeHeel + i
                                               : CReverseFootLocator_VK::TypeSkeleton);
      parent = locator;
    }
  }
  // Collects the joints above the chain root, nearest first, and stops at the first ancestor that
  // is not a joint.
  CObject3D* root = GetChainRootObject();
  CRefArrayAccessor<CObject3D> parents(this, __Parents);
  for (CDataObject* object = root ? root->GetParent() : nullptr;
       object && object->IsKindOf(CJoint::ClassReg()); object = object->GetParent())
    parents.Insert(static_cast<uint32_t>(parents.Array().GetCount()), static_cast<CObject3D*>(object));
}

// Sets the whole rig up from the joints' placement. It returns without creating anything when the
// ball or the ankle is missing, and the chain must already be assigned since the indices are taken
// from it.
void CControllerReverseFoot::Init(bool skipMesh) {
  ComputeChainIndices();
  CObject3D* ball = GetBallJoint();
  CObject3D* ankle = GetAnkleJoint();
  if (!ball || !ankle) return;
  // The name has to be set before the locators are created, because theirs start with it, as in
  // "RF_" + ball name + "_ShoeSoleHeel".
  SetName(CAtom(QStringLiteral("RF_") + ball->GetName().GetName()));
  CreateLocatorsAndReferenceParents();

  CCharacter* character = CCharacter::FindCharacter(this);
  CCharacterPose* pose = nullptr;
  CCharacterPose* refPose = nullptr;
  CCharacterPose* refPoseOld = nullptr;
  if (character) {
    // The first pose found receives the edits, in the order current, bind, reference. The
    // reference poses are handled apart, and just when the character has both a reference and a
    // bind pose.
    pose = character->GetCurrentPose();
    if (!pose) pose = character->FindBindPose();
    if (!pose) pose = character->FindRefPose();
    if (character->FindRefPose() && character->FindBindPose()) {
      refPose = character->FindRefPose();
      refPoseOld = character->FindRefPoseOld();
    }
  }
  auto* parent = dynamic_cast<CObject3D*>(GetParent());
  // Joint matrices are brought under the parent's transform here, and the finished ground frame is
  // taken back out of it before being stored as the controller's local matrix.
  const Mat4f parentGlobal = parent ? parent->GetNoPoseGTT().matrix : Mat4f(1.f);
  Mat4f ballGlobal(1.f);
  Mat4f ankleGlobal(1.f);
  ball->GetBindPoseOrBuildPoseCTM(ballGlobal);
  ankle->GetBindPoseOrBuildPoseCTM(ankleGlobal);
  ballGlobal = parentGlobal * ballGlobal;
  ankleGlobal = parentGlobal * ankleGlobal;

  // The foot's forward direction on the ground; a vertical or null ankle -> ball keeps the lateral
  // axis the controller had (+X without one), which gives the forward direction.
  const glm::mat3 ballFrame = NormalisedRotation(ballGlobal);
  // Returns the unit direction from one joint to the other on the ground, and their horizontal
  // distance through `length`. In the fallback `length` keeps its tiny or null value, so the sole
  // pivots practically coincide while the direction is still valid.
  auto forwardOf = [&](const Mat4f& from, const Mat4f& to, float& length) {
    Vec3f d(to[3] - from[3]);
    d.y = 0.f;
    length = glm::length(d);
    if (length >= kMinimalFootLength) return d / length;
    Vec3f lateral(1.f, 0.f, 0.f);
    // The stored axis is turned from the ball's frame to global space and flattened. If it has
    // become vertical, flattening leaves nothing to normalise and +X stays in use.
    if (glm::length(Vec3f(_rollAxisPlant)) > 0.f) {
      Vec3f previous = ballFrame * Vec3f(_rollAxisPlant);
      previous.y = 0.f;
      if (glm::length(previous) >= kMinimalFootLength) lateral = glm::normalize(previous);
    }
    // The inverse of the lateral column in GroundFrame: a lateral axis of (1, 0, 0) gives forward
    // (0, 0, 1).
    return Vec3f(-lateral.z, 0.f, lateral.x);
  };
  // For an ankle at (0, 0.1, 0) and a ball at (0, 0.02, 0.2), the length is 0.2 and forward is +Z.
  // The controller then stands at the origin, with the heel pivot at z = -0.1, the side pivots at
  // x = 0.1 and -0.1 with z = 0.1, and the toes at z = 0.3.
  float length = 0.f;
  const Vec3f forward = forwardOf(ankleGlobal, ballGlobal, length);
  const Mat4f frame = GroundFrame(forward, ankleGlobal[3]);
  const Mat4f local = glm::inverse(parentGlobal) * frame;
  // Both the object's own matrix and the pose are written, here and for each locator, so that they
  // agree.
  SetLTM(local);
  if (pose) pose->EditMatrix(this, local);

  Mat4f pivots[4];
  SolePivots(length, pivots);
  Mat4f toesGlobal = frame;
  for (unsigned i = 0; i < 4; ++i) {
    CReverseFootLocator_VK* locator = GetLocator(i);
    // Accumulated before the null test, so a missing locator does not shift the ones after it.
    // After the loop this is the global matrix of the toes pivot, the parent frame of the first
    // marker.
    toesGlobal = toesGlobal * pivots[i];
    if (!locator) continue;
    locator->SetLTM(pivots[i]);
    if (pose) pose->EditMatrix(locator, pivots[i]);
  }
  const Mat4f skeletonToes = SkeletonToes(ankleGlobal, ballGlobal);
  // Each marker is expressed in the one before it: toe tip under the toes pivot, ball under the
  // toe tip, ankle under the ball. Multiplied down the chain they give back the joints' global
  // matrices.
  const Mat4f markers[3] = {glm::inverse(toesGlobal) * skeletonToes, glm::inverse(skeletonToes) * ballGlobal,
                            glm::inverse(ballGlobal) * ankleGlobal};
  for (unsigned i = 0; i < 3; ++i) {
    CReverseFootLocator_VK* locator = GetLocator(LocatorSkeletonToes + i);
    if (!locator) continue;
    locator->SetLTM(markers[i]);
    if (pose) pose->EditMatrix(locator, markers[i]);
  }

  if (refPose) {
    // The reference poses get the same set-up from the joints' reference placement.
    const Mat4f ballRef = ball->GetRefPoseGTM();
    const Mat4f ankleRef = ankle->GetRefPoseGTM();
    const Mat4f parentRef = parent ? parent->GetRefPoseGTM() : Mat4f(1.f);
    float lengthRef = 0.f;
    // The direction and length are measured again, since the foot may be turned or proportioned
    // differently in the reference pose.
    const Mat4f frameRef = GroundFrame(forwardOf(ankleRef, ballRef, lengthRef), ankleRef[3]);
    const Mat4f localRef = glm::inverse(parentRef) * frameRef;
    refPose->EditMatrix(this, localRef);
    if (refPoseOld) refPoseOld->EditMatrix(this, localRef);
    Mat4f pivotsRef[4];
    SolePivots(lengthRef, pivotsRef);
    Mat4f toesRef = frameRef;
    for (unsigned i = 0; i < 4; ++i) {
      toesRef = toesRef * pivotsRef[i];
      if (CReverseFootLocator_VK* locator = GetLocator(i)) {
        refPose->EditMatrix(locator, pivotsRef[i]);
        if (refPoseOld) refPoseOld->EditMatrix(locator, pivotsRef[i]);
      }
    }
    const Mat4f skeletonToesRef = SkeletonToes(ankleRef, ballRef);
    const Mat4f markersRef[3] = {glm::inverse(toesRef) * skeletonToesRef,
                                 glm::inverse(skeletonToesRef) * ballRef, glm::inverse(ballRef) * ankleRef};
    for (unsigned i = 0; i < 3; ++i)
      if (CReverseFootLocator_VK* locator = GetLocator(LocatorSkeletonToes + i))
        refPose->EditMatrix(locator, markersRef[i]);
  }

  // The lateral axis in the ball joint's rotation frame: the axis the ball rolls about.
  const Vec3f lateral(forward.z, 0.f, -forward.x);
  // Stored in the ball's frame so that the axis follows the joint when it turns. The write comes
  // after the uses of forwardOf, whose fallback must read the previous axis.
  SetMemberValue(this, __RollAxisPlant, Vec4f(glm::inverse(ballFrame) * lateral, 0.f));

  // The sole on the skinned foot's extremes, when the character has one.
  if (!skipMesh) SetSoleFromMesh();

  const CReferenceArray<CObject3D>& chain = GetJointsString();
  for (size_t i = 0; i < chain.GetCount(); ++i)
    if (CObject3D* object = chain.GetAt(i)) object->SetConstraint(this);
  for (size_t i = 0; i < _shoe.GetCount(); ++i)
    if (CReverseFootLocator_VK* locator = _shoe.GetAt(i)) locator->SetConstraint(this);
  TouchWatcheds();
}

void CControllerReverseFoot::OnAfterConstructionPublic() {
  // The joint indices are not among the members registered above, so they are derived again from
  // the chain. A controller without locators has not been through Init and is left alone.
  if (_shoe.GetCount()) ComputeChainIndices();
}

void CControllerReverseFoot::OnAfterConstruction() {
  CControllerIK::OnAfterConstruction();
  OnAfterConstructionPublic();
}

void CControllerReverseFoot::OnFileLoaded() {
  CControllerIK::OnFileLoaded();
  // Locators of older documents were stored without their constraint.
  const auto* document = dynamic_cast<const CFileObject*>(GetFileRootObject());
  if (!document || !document->VersionNumberIsStrictlyPreviousTo(19, 3, 3, 9)) return;
  for (size_t i = 0; i < _shoe.GetCount(); ++i)
    if (CReverseFootLocator_VK* locator = _shoe.GetAt(i)) locator->SetConstraint(this);
}

// ---- Editing hooks ----

bool CControllerReverseFoot::OnRButtonDown(unsigned /*flags*/, const QPoint& /*point*/, unsigned /*part*/) {
  // The lock is toggled through the user action manager, not changed directly here.
  CUserActionManager::Get()->ExecuteAction(CActionToggleReverseFootLock::ActionInfo,
                                           CParamList(1, new CParameterDirect<CControllerReverseFoot*>(this)),
                                           nullptr);
  return true;
}

int CControllerReverseFoot::ConstraintAllowsSpinnerTransform(const CObject3D* object, const CAnimStack* stack,
                                                             unsigned keyIndex, unsigned channelMask) const {
  if (object && object == GetBallJoint()) return 2;
  // One scale bit in the mask is enough for this answer, even when move or rotate bits come with
  // it. The ball gets it whatever the mask.
  if (object && object == GetAnkleJoint() && (channelMask & TrackTypeMRS::ScaleXYZ)) return 2;
  return CControllerIK::ConstraintAllowsSpinnerTransform(object, stack, keyIndex, channelMask);
}

void CControllerReverseFoot::UpdateAvailableTrackMask(uint32_t& channelMask) const {
  channelMask &= TrackTypeMRS::AllTracksMRS | TrackTypeIK_RF::AllTracksAngle;
}

bool CControllerReverseFoot::HasAngleChannel(unsigned channel) const {
  // `channel` is a bit number, not a mask. The range test comes first because shifting a 32-bit
  // value by 32 or more is undefined.
  return channel < 32 && (TrackTypeIK_RF::AllTracksAngle & (1u << channel)) != 0;
}

void CControllerReverseFoot::GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const {
  // Groups 0 to 2 receive the locators ahead of whatever the base class adds.
  if (group <= 2)
    for (size_t i = 0; i < _shoe.GetCount(); ++i)
      if (CReverseFootLocator_VK* locator = _shoe.GetAt(i)) out.push_back(locator);
  CControllerIK::GetFunctionalObjectsGroup(group, out);
}

Mat4f CControllerReverseFoot::GetLeafToControllerBaseOffset() const {
  const CObject3D* end = GetChainEndObject();
  // Multiplying the chain end's global matrix by this offset gives the controller's. Without a
  // chain end the controller's own matrix is returned, as if the end stood at the identity.
  return end ? glm::inverse(end->GetUsefulGTM()) * GetUsefulGTM() : GetUsefulGTM();
}

RGBAi CControllerReverseFoot::GetColorInSloughToTargetDialog() const {
  return RGBAi{21, 119, 165, 255};
}

// ---- Tracks and their caches ----

CAnimTrackBase* CControllerReverseFoot::CreateTrackVirtual(CAnimStack* /*stack*/) {
  return CAnimTrackReverseFoot_VK::Create_();
}

void CControllerReverseFoot::OnReorient() {
  CCharacter* character = CCharacter::FindCharacter(this);
  CDataObject* animations = character ? character->GetAnimDummy() : nullptr;
  if (!animations) return;
  // The joints' reorientation concerns every animation, so each stack holding a track of this
  // controller gets the requests, not just the current one.
  std::vector<CAnimStack*> stacks;
  animations->GetChildrenOfKindRec(stacks);
  for (CAnimStack* stack : stacks)
    if (CAnimTrackReverseFoot_VK* track = GetReverseFootTrack(stack))
      track->AddUpdateRequests(RequestLegToAngles | RequestAnglesToShoe | RequestLegToShoe);
}

bool CControllerReverseFoot::ComputeConstrainedOverride(CAnimTrackBase* track, std::vector<CMRSKey>& values) {
  CAnimStack* stack = track ? track->GetAnimStack() : nullptr;
  CAnimTrackReverseFoot_VK* foot = GetReverseFootTrack(stack);
  if (!foot) return false;
  // The base class answers first. The shoe cache is then consulted if the track's target is one of
  // the locators; false tells the caller that nothing was overridden.
  if (CControllerIK::ComputeConstrainedOverride(track, values)) return true;
  // A locator's values in locked intervals come from the shoe cache.
  for (unsigned i = 0; i < _shoe.GetCount(); ++i) {
    if (_shoe.GetAt(i) != track->GetTarget()) continue;
    foot->ComputeShoeOverride(i, values);
    return true;
  }
  return false;
}

void CControllerReverseFoot::InvalidateAll(CAnimTrackIK_VK* track) {
  CControllerIK::InvalidateAll(track);
  CAnimStack* stack = track ? track->GetAnimStack() : nullptr;
  CAnimTrackReverseFoot_VK* foot = GetReverseFootTrack(stack);
  if (!foot) return;
  // The tangent lists are invalidated along with the keys. The locators' key lists follow because
  // their values in locked intervals are computed from this track's shoe cache.
  foot->InvalidateMember(CAnimTrackBase::__KeyList);
  foot->InvalidateMember(CAnimTrackBase::__TInList);
  foot->InvalidateMember(CAnimTrackBase::__TOutList);
  for (size_t i = 0; i < _shoe.GetCount(); ++i)
    if (CReverseFootLocator_VK* locator = _shoe.GetAt(i))
      if (CAnimTrackBase* locatorTrack = locator->GetTrack(stack))
        if (locatorTrack->GetTarget() == locator) locatorTrack->InvalidateMember(CAnimTrackBase::__KeyList);
}

void CControllerReverseFoot::SimulateFKOnChainRoot_MixerDialog(CAnimStack* stack) {
  CAnimTrackReverseFoot_VK* track = GetReverseFootTrack(stack);
  if (!track) return;
  {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
    // Marks the keys one by one through the accessor, where SimulateFKAndInvalidateKeylist
    // invalidates the list as a whole. Both then queue the same two requests, from the leg to the
    // angles and to the shoe.
    for (uint32_t i = 0; i < track->GetKeyCount(); ++i) keys.MarkElement(i);
  }
  track->AddUpdateRequests(RequestLegToAngles | RequestLegToShoe);
}

void CControllerReverseFoot::SimulateFKAndInvalidateKeylist(CAnimStack* stack) {
  CAnimTrackReverseFoot_VK* track = GetReverseFootTrack(stack);
  if (!track) return;
  track->InvalidateMember(CAnimTrackBase::__KeyList);
  track->AddUpdateRequests(RequestLegToAngles | RequestLegToShoe);
}

// ---- Symmetry ----

CController3D* CControllerReverseFoot::CreateSymmetrical(CJoint* root, CJoint* end) {
  // Made as the add command makes one, with its locators, tracks and keys.
  return CActionAddReverseFoot::PublicExecute(root, end);
}

namespace {

// The reflection of `matrix` across the YZ plane: x negated in its second and third columns and its
// translation, its first column the cross product of the new second and third.
Mat4f MirrorYZ(const Mat4f& matrix) {
  // Rebuilding the first column with a cross product keeps the frame right-handed, where negating
  // x alone would turn it into a reflection. A pure translation (1, 0, 2) becomes (-1, 0, 2) with
  // unchanged axes. The other two columns must be unit length for the first to be so.
  Mat4f out = matrix;
  out[1].x = -out[1].x;
  out[2].x = -out[2].x;
  out[3].x = -out[3].x;
  out[0] = Vec4f(glm::cross(Vec3f(out[1]), Vec3f(out[2])), 0.f);
  out[1].w = out[2].w = 0.f;
  return out;
}

}  // namespace

CController3D* CControllerReverseFoot::HandleMirrorSkin(const CMirrorMatch& match) {
  auto* mirrored = dynamic_cast<CControllerReverseFoot*>(CControllerIK::HandleMirrorSkin(match));
  if (!mirrored) return nullptr;
  CCharacter* character = CCharacter::FindCharacter(mirrored);
  CCharacterPose* pose = character ? character->GetCurrentPose() : nullptr;
  if (character && !pose) pose = character->FindBindPose();
  if (character && !pose) pose = character->FindRefPose();
  CReverseFootLocator_VK* heel = GetLocator(LocatorSoleHeel);
  CReverseFootLocator_VK* left = GetLocator(LocatorSoleLeft);
  CReverseFootLocator_VK* right = GetLocator(LocatorSoleRight);
  CReverseFootLocator_VK* toes = GetLocator(LocatorSoleToes);
  CReverseFootLocator_VK* mirroredToesMarker = mirrored->GetLocator(LocatorSkeletonToes);
  // When a pivot, the toe marker or a pose is missing, the mirrored controller is still returned,
  // with the placement the base class left it.
  if (!pose || !heel || !left || !right || !toes || !mirroredToesMarker || mirrored->GetShoe().GetCount() < 7)
    return mirrored;
  Mat4f toesMarker(1.f);
  // Read before the pivots are edited: the marker hangs below them, so its old global place could
  // not be recovered afterwards.
  mirroredToesMarker->GetBindPoseOrBuildPoseCTM(toesMarker);
  const Mat4f h = heel->GetBindPoseOrBuildPoseLTM();
  const Mat4f l = left->GetBindPoseOrBuildPoseLTM();
  const Mat4f r = right->GetBindPoseOrBuildPoseLTM();
  const Mat4f t = toes->GetBindPoseOrBuildPoseLTM();
  // The mirrored left pivot stands where this foot's right one is reflected, and conversely.
  const Mat4f locals[4] = {MirrorYZ(h), MirrorYZ(l * r), glm::inverse(MirrorYZ(l * r)) * MirrorYZ(l),
                           glm::inverse(MirrorYZ(l)) * MirrorYZ(l * r * t)};
  for (unsigned i = 0; i < 4; ++i) pose->EditMatrix(mirrored->GetLocator(i), locals[i]);
  // The mirrored toe-tip marker keeps its place under the new pivots.
  Mat4f toesPivot(1.f);
  mirrored->GetLocator(LocatorSoleToes)->GetBindPoseOrBuildPoseCTM(toesPivot);
  // The ball and ankle markers are children of this one, so holding it in place holds them too.
  pose->EditMatrix(mirroredToesMarker, glm::inverse(toesPivot) * toesMarker);
  return mirrored;
}

// Entry i of controllerInfos describes the key keyIndices[i]; the apply step depends on this
// pairing. The empty test on `infos` also guards the call to back().
void CControllerReverseFoot::CopyInfosToMirror(
    std::vector<SymmetricalInfo>& infos, CAnimStack* stack, CAnimTrackBase* track,
    std::vector<Controller3DInfo>& controllerInfos, const std::vector<unsigned>& keyIndices,
    const CMRSKey& parentReference, const CMRSKey& inverseOwnReference, const CCharacter* character,
    const CMirrorMatch& match, bool mirror) {
  auto* foot = dynamic_cast<CAnimTrackReverseFoot_VK*>(track);
  if (!foot || infos.empty()) return;
  // The move/rotate/scale part of every key, as for any 3D object; then the foot's own part.
  CController3D_IK_RF::CopyInfosToMirror(infos, stack, track, controllerInfos, keyIndices, parentReference,
                                         inverseOwnReference, character, match, mirror);
  controllerInfos.resize(keyIndices.size());
  infos.back().controllerFlag = 3;
  for (size_t i = 0; i < keyIndices.size(); ++i) {
    const CKeyReverseFoot* source = foot->GetKeyReverseFoot(keyIndices[i]);
    Controller3DInfo& info = controllerInfos[i];
    if (!source) continue;
    const CKeyReverseFoot key(*source);
    info.lock = key.IsLocked() ? 1 : 0;
    info.poleAngle = -key.PoleAngle;
    // Roll, bank, twist: the roll keeps its sense, the sideways angles turn the other way.
    info.angles[0] = key.RollAngle;
    info.angles[1] = -key.BankAngle;
    info.angles[2] = -key.TwistAngle;
    // resize keeps existing entries, so records from an earlier use must be dropped before the new
    // ones are added.
    info.refArrays.clear();
    info.refArrays.push_back(MirroredRecords(key.RefArray));
  }
}

void CControllerReverseFoot::ApplyMirrorSelectedKeysToSymmetricalObject(
    const SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* targetTrack,
    const std::vector<Controller3DInfo>& controllerInfos, const std::vector<unsigned>& keyIndices,
    unsigned channelMask, const CMRSKey& targetReferenceLTK, const CMRSKey& targetReference,
    const CMRSKey& inverseTargetParentReference, CObject3D* /*source*/) {
  auto* foot = dynamic_cast<CAnimTrackReverseFoot_VK*>(targetTrack);
  if (!foot) return;
  const CTransformPreferences* preferences = CTransformPreferences::Find();
  // The lock state is carried over just when this preference is on; without preferences the target
  // keys keep their own.
  const bool mirrorLock = preferences && preferences->GetMirrorIKColor();
  for (size_t i = 0; i < keyIndices.size() && i < controllerInfos.size(); ++i) {
    const unsigned index = keyIndices[i];
    const Controller3DInfo& stored = controllerInfos[i];
    {
      CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(foot, CAnimTrackBase::__KeyList);
      accessor.MarkElement(index);
      if (CKeyReverseFoot* key = foot->GetKeyReverseFoot(index)) {
        // Replaces the whole flag word, so other flags on the target key are cleared as well.
        if (mirrorLock) key->Flags = stored.lock ? CKeyIK::FlagLocked : 0u;
        if (channelMask & TrackTypeIK_RF::PoleAngle) key->PoleAngle = stored.poleAngle;
        if (channelMask & TrackTypeIK_RF::RollAngle) key->RollAngle = stored.angles[0];
        // The stored order is roll, bank, twist, hence index 2 for the twist and 1 for the bank.
        if (channelMask & TrackTypeIK_RF::TwistAngle) key->TwistAngle = stored.angles[2];
        if (channelMask & TrackTypeIK_RF::BankAngle) key->BankAngle = stored.angles[1];
        // The reference records are copied whatever the channel mask. With no stored array the key
        // keeps its own records.
        if (!stored.refArrays.empty()) {
          const std::vector<ControllerRefRecord>& records = stored.refArrays.front();
          key->RefArray.resize(records.size());
          for (size_t r = 0; r < records.size(); ++r) {
            key->RefArray[r].Translation = records[r].translation;
            key->RefArray[r].Rotation = records[r].rotation;
            key->RefArray[r].Scale = records[r].scale;
          }
        }
      }
    }
    foot->KeyUpdateRequests(foot->GetKeyCount());
    foot->SetKeyUpdateRequest(index, RequestLegToAngles | RequestLegToShoe);
    // `i` selects the stored record and `index` the target key. The mask is cut to move, rotate
    // and scale because the angles were written above.
    ApplyMirrorKeyToSymmetricalObject(info, stack, foot, static_cast<unsigned>(i), index,
                                      channelMask & TrackTypeMRS::AllTracksMRS, targetReferenceLTK,
                                      targetReference, inverseTargetParentReference);
  }
}

// ---- Clipboard and mixer ----

void CControllerReverseFoot::Mixer_ExtraInfo(const MixerElements& elements, ObjectKeyDataElementBase*& out) {
  auto* merged = new ObjectKeyDataElementReverseFoot;
  out = merged;
  CMRSKey running;
  float angles[4] = {0.f, 0.f, 0.f, 0.f};
  uint8_t lock = 0;
  // Goes from the last element to the first, each one laid over the result so far with its weight.
  // Angles of 10 with weight 1, then 20 with weight 0.25, give 0.25 x 20 + 0.75 x 10 = 12.5. The
  // start value is 0, so a first weight below 1 pulls the angle towards 0.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    ObjectKeyDataElementBase* element = it->first;
    const float w = it->second;
    if (const auto* mrs = dynamic_cast<const ObjectKeyDataElementMRS*>(element)) {
      CMRSKey blended;
      blended.Combine(running, mrs->value, w);
      running = blended;
    }
    if (const auto* foot = dynamic_cast<const ObjectKeyDataElementReverseFoot*>(element)) {
      const float values[4] = {foot->poleAngle, foot->rollAngle, foot->bankAngle, foot->twistAngle};
      for (int a = 0; a < 4; ++a) angles[a] = w * values[a] + (1.f - w) * angles[a];
      // Flags cannot be blended, so they are joined: one locked element locks the result, even
      // with a weight of 0.
      lock = static_cast<uint8_t>(lock | foot->flag);
    }
    delete element;
  }
  merged->value = running;
  merged->poleAngle = angles[0];
  merged->rollAngle = angles[1];
  merged->bankAngle = angles[2];
  merged->twistAngle = angles[3];
  merged->flag = lock;
}
