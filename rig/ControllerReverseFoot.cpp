#include "rig/ControllerReverseFoot.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

POM_DATA_OBJECT_CLASS(CControllerReverseFoot, CControllerIK, "ReverseFootController", 0x1090, "RF");
POM_MEMBER(CControllerReverseFoot, Shoe, _shoe, 0);
POM_MEMBER(CControllerReverseFoot, RollAxisToes, _rollAxisToes, 0);
POM_MEMBER(CControllerReverseFoot, RollAxisPlant, _rollAxisPlant, 0);

namespace {

// Below this horizontal ankle -> ball length the foot has no forward direction.
constexpr float kMinimalFootLength = 1e-5f;

// The ground frame of a foot: X the lateral axis (up x forward), Y up, Z `forward`, origin under
// `ankle` on the plane y = 0.
Mat4f GroundFrame(const Vec3f& forward, const Vec4f& ankle) {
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
    if (length > 0.f) rotation[c] /= length;
  }
  return rotation;
}

// The toe tip of the skeleton: the ball's orientation, at ankle + 1.5 x (ankle -> ball).
Mat4f SkeletonToes(const Mat4f& ankle, const Mat4f& ball) {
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
  const Vec3f offsets[4] = {{0.f, 0.f, -h}, {h, 0.f, length}, {-length, 0.f, 0.f}, {h, 0.f, length}};
  for (int i = 0; i < 4; ++i) locals[i] = glm::translate(Mat4f(1.f), offsets[i]);
}

}  // namespace

CControllerReverseFoot::CControllerReverseFoot() {
  SetMemberValue(this, __Name, CAtom(QStringLiteral("Reverse Foot Object")));
  SetMemberValue(this, __DecoratorAxis, static_cast<uint8_t>(AxisZ));
}

CControllerReverseFoot::~CControllerReverseFoot() = default;

// ---- Members, chain and locators ----

QString CControllerReverseFoot::ItemName(int index) {
  static const char* const kNames[LocatorCount] = {
      "ShoeSoleHeel",     "ShoeSoleLeft",      "ShoeSoleRight",    "ShoeSoleToes",
      "ShoeSkeletonToes", "ShoeSkeletonPlant", "ShoeSkeletonAnkle"};
  if (index < 0 || index >= static_cast<int>(LocatorCount)) return QStringLiteral("ShoeGroupFailedNaming");
  return QString::fromLatin1(kNames[index]);
}

CReverseFootLocator_VK* CControllerReverseFoot::GetLocator(unsigned index) const {
  return index < _shoe.GetCount() ? _shoe.GetAt(index) : nullptr;
}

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
  if (_shoe.GetCount() != LocatorCount) {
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
      locator->SetType(i < LocatorSkeletonToes ? CReverseFootLocator_VK::TypeHeel + i
                                               : CReverseFootLocator_VK::TypeSkeleton);
      parent = locator;
    }
  }
  CObject3D* root = GetChainRootObject();
  CRefArrayAccessor<CObject3D> parents(this, __Parents);
  for (CDataObject* object = root ? root->GetParent() : nullptr;
       object && object->IsKindOf(CJoint::ClassReg()); object = object->GetParent())
    parents.Insert(static_cast<uint32_t>(parents.Array().GetCount()), static_cast<CObject3D*>(object));
}

void CControllerReverseFoot::Init(bool skipMesh) {
  ComputeChainIndices();
  CObject3D* ball = GetBallJoint();
  CObject3D* ankle = GetAnkleJoint();
  if (!ball || !ankle) return;
  SetName(CAtom(QStringLiteral("RF_") + ball->GetName().GetName()));
  CreateLocatorsAndReferenceParents();

  CCharacter* character = CCharacter::FindCharacter(this);
  CCharacterPose* pose = nullptr;
  CCharacterPose* refPose = nullptr;
  CCharacterPose* refPoseOld = nullptr;
  if (character) {
    pose = character->GetCurrentPose();
    if (!pose) pose = character->FindBindPose();
    if (!pose) pose = character->FindRefPose();
    if (character->FindRefPose() && character->FindBindPose()) {
      refPose = character->FindRefPose();
      refPoseOld = character->FindRefPoseOld();
    }
  }
  auto* parent = dynamic_cast<CObject3D*>(GetParent());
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
  auto forwardOf = [&](const Mat4f& from, const Mat4f& to, float& length) {
    Vec3f d(to[3] - from[3]);
    d.y = 0.f;
    length = glm::length(d);
    if (length >= kMinimalFootLength) return d / length;
    Vec3f lateral(1.f, 0.f, 0.f);
    if (glm::length(Vec3f(_rollAxisPlant)) > 0.f) {
      Vec3f previous = ballFrame * Vec3f(_rollAxisPlant);
      previous.y = 0.f;
      if (glm::length(previous) >= kMinimalFootLength) lateral = glm::normalize(previous);
    }
    return Vec3f(-lateral.z, 0.f, lateral.x);
  };
  float length = 0.f;
  const Vec3f forward = forwardOf(ankleGlobal, ballGlobal, length);
  const Mat4f frame = GroundFrame(forward, ankleGlobal[3]);
  const Mat4f local = glm::inverse(parentGlobal) * frame;
  SetLTM(local);
  if (pose) pose->EditMatrix(this, local);

  Mat4f pivots[4];
  SolePivots(length, pivots);
  Mat4f toesGlobal = frame;
  for (unsigned i = 0; i < 4; ++i) {
    CReverseFootLocator_VK* locator = GetLocator(i);
    toesGlobal = toesGlobal * pivots[i];
    if (!locator) continue;
    locator->SetLTM(pivots[i]);
    if (pose) pose->EditMatrix(locator, pivots[i]);
  }
  const Mat4f skeletonToes = SkeletonToes(ankleGlobal, ballGlobal);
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

void CControllerReverseFoot::Erase() {
  CControllerIK::Erase();
}

// ---- Editing hooks ----

int CControllerReverseFoot::ConstraintAllowsSpinnerTransform(const CObject3D* object, const CAnimStack* stack,
                                                             unsigned keyIndex, unsigned channelMask) const {
  if (object && object == GetBallJoint()) return 2;
  if (object && object == GetAnkleJoint() && (channelMask & TrackTypeMRS::ScaleXYZ)) return 2;
  return CControllerIK::ConstraintAllowsSpinnerTransform(object, stack, keyIndex, channelMask);
}

void CControllerReverseFoot::UpdateAvailableTrackMask(uint32_t& channelMask) const {
  channelMask &= TrackTypeMRS::AllTracksMRS | TrackTypeIK_RF::AllTracksAngle;
}

bool CControllerReverseFoot::HasAngleChannel(unsigned channel) const {
  return channel < 32 && (TrackTypeIK_RF::AllTracksAngle & (1u << channel)) != 0;
}

void CControllerReverseFoot::GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const {
  if (group <= 2)
    for (size_t i = 0; i < _shoe.GetCount(); ++i)
      if (CReverseFootLocator_VK* locator = _shoe.GetAt(i)) out.push_back(locator);
  CControllerIK::GetFunctionalObjectsGroup(group, out);
}

Mat4f CControllerReverseFoot::GetLeafToControllerBaseOffset() const {
  const CObject3D* end = GetChainEndObject();
  return end ? glm::inverse(end->GetUsefulGTM()) * GetUsefulGTM() : GetUsefulGTM();
}

RGBAi CControllerReverseFoot::GetColorInSloughToTargetDialog() const {
  return RGBAi{21, 119, 165, 255};
}

// ---- Not yet specialised: the IK controller's behaviour ----

CAnimTrackBase* CControllerReverseFoot::CreateTrackVirtual(CAnimStack* /*stack*/) {
  return CAnimTrackReverseFoot_VK::Create_();
}

void CControllerReverseFoot::OnReorient() {
  CControllerIK::OnReorient();
}

void CControllerReverseFoot::OnKeyChanged(CAnimTrackBase* track) {
  CControllerIK::OnKeyChanged(track);
}

void CControllerReverseFoot::OnCleanCache(CAnimTrackBase* track) {
  CControllerIK::OnCleanCache(track);
}

bool CControllerReverseFoot::ComputeConstrainedOverride(CAnimTrackBase* track, std::vector<CMRSKey>& values) {
  return CControllerIK::ComputeConstrainedOverride(track, values);
}

void CControllerReverseFoot::InvalidateAll(CAnimTrackIK_VK* track) {
  CControllerIK::InvalidateAll(track);
}

void CControllerReverseFoot::SimulateFKOnChainRoot_MixerDialog(CAnimStack* stack) {
  CControllerIK::SimulateFKOnChainRoot_MixerDialog(stack);
}

void CControllerReverseFoot::SimulateFKAndInvalidateKeylist(CAnimStack* stack) {
  CControllerIK::SimulateFKAndInvalidateKeylist(stack);
}

bool CControllerReverseFoot::POAN_CreateSetupFunctionalGroupTracksAndKeys(CAnimTrackBase* newTrack,
                                                                          CAnimTrackBase* sourceTrack) {
  return CControllerIK::POAN_CreateSetupFunctionalGroupTracksAndKeys(newTrack, sourceTrack);
}

CController3D* CControllerReverseFoot::CreateSymmetrical(CJoint* root, CJoint* end) {
  return CControllerIK::CreateSymmetrical(root, end);
}

CController3D* CControllerReverseFoot::HandleMirrorSkin(const CMirrorMatch& match) {
  return CControllerIK::HandleMirrorSkin(match);
}

void CControllerReverseFoot::CopyInfosToMirror(
    std::vector<SymmetricalInfo>& infos, CAnimStack* stack, CAnimTrackBase* track,
    std::vector<Controller3DInfo>& controllerInfos, const std::vector<unsigned>& keyIndices,
    const CMRSKey& parentReference, const CMRSKey& inverseOwnReference, const CCharacter* character,
    const CMirrorMatch& match, bool mirror) {
  CControllerIK::CopyInfosToMirror(infos, stack, track, controllerInfos, keyIndices, parentReference,
                                   inverseOwnReference, character, match, mirror);
}

void CControllerReverseFoot::ApplyMirrorSelectedKeysToSymmetricalObject(
    const SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* targetTrack,
    const std::vector<Controller3DInfo>& controllerInfos, const std::vector<unsigned>& keyIndices,
    unsigned channelMask, const CMRSKey& targetReferenceLTK, const CMRSKey& targetReference,
    const CMRSKey& inverseTargetParentReference, CObject3D* source) {
  CControllerIK::ApplyMirrorSelectedKeysToSymmetricalObject(
      info, stack, targetTrack, controllerInfos, keyIndices, channelMask, targetReferenceLTK, targetReference,
      inverseTargetParentReference, source);
}

void CControllerReverseFoot::CopyClipboardKeyData(CClipboard::ObjectKeyData& data,
                                                  const CClipboard::KeyData& request,
                                                  const std::vector<uint8_t>& selection,
                                                  CAnimTrackBase* track, CAnimStack* stack, int frame) {
  CControllerIK::CopyClipboardKeyData(data, request, selection, track, stack, frame);
}

void CControllerReverseFoot::Mixer_ExtraInfo(const MixerElements& elements, ObjectKeyDataElementBase*& out) {
  CControllerIK::Mixer_ExtraInfo(elements, out);
}
