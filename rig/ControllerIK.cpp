/*
 * Sets up and maintains a controller that drives a chain of 3D objects, and answers the editor
 * about its keys. Init fills _jointsString root first and makes the controller the constraint of
 * the chain objects; OnFileLoaded sets the same links and Erase releases them, so the three must
 * stay in step. The watched objects are computed lazily: TouchWatcheds only marks the list stale,
 * and the next read goes through UpdateMemberValue to ComputeWatcheds. Mirroring keys takes two
 * calls that share one Controller3DInfo per key: CopyInfosToMirror fills them from the source
 * track, and ApplyMirrorSelectedKeysToSymmetricalObject writes them to the target track by
 * position.
 */
#include "rig/ControllerIK.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/ClipboardData.h"
#include "animation/KeyMRS.h"
#include "animeditors/ObjectKeyDataElementIK.h"
#include "app/preferences/TransformPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "rig/ActionAddIK.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/SmartUpdateTransformStruct.h"
#include "scene/SymmetricalInfo.h"
#include "scene/Transform.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <cmath>
#include <set>

POM_DATA_OBJECT_CLASS(CControllerIK, CController3D_IK_RF, "IKController", 4272, "IK");
POM_MEMBER(CControllerIK, JointsString, _jointsString, 0);
POM_MEMBER(CControllerIK, Parents, _parents, 0);
POM_MEMBER(CControllerIK, DecoratorAxis, _decoratorAxis, 0);
// Derived from animations and spaces, so it is neither stored nor counted as a modification.
POM_MEMBER(CControllerIK, Watcheds, _watcheds,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored |
               CMemberAtomBase::FlagComputed);

bool CControllerIK::_sDoNotUpdateWatcheds = false;

CControllerIK::CControllerIK() {
  SetMemberValue(this, __Name, CAtom(QStringLiteral("IK Controller")));
  SetMemberValue(this, __DecoratorAxis, static_cast<uint8_t>(AxisZ));
}

CControllerIK::~CControllerIK() = default;

// ---- Creation and chain ----

namespace {

// Places the controller on the chain's end object: its local matrix becomes the one that puts it
// where the end is, in the plain matrix and in every stored pose.
class CSmartUpdateTransformStructInitIK : public CSmartUpdateTransformStruct {
 public:
  CSmartUpdateTransformStructInitIK(CObject3D* controller, CObject3D* end)
      : _controller(controller), _end(end) {}

 protected:
  void UpdateLocalTransform() override {
    auto* parent = dynamic_cast<CObject3D*>(_controller->GetParent());
    const Mat4f parentCTM = parent ? GetCTM(parent) : Mat4f(1.f);
    // Solves parentCTM * local = end matrix for local. With unrotated, unscaled frames, a parent
    // at x = 2 and an end at x = 5 give a local x of 3. Without a 3D parent the identity stands in
    // and the end's matrix is taken as it is.
    SetLocalMatrix(_controller, glm::inverse(parentCTM) * GetCTM(_end));
  }

 private:
  CObject3D* _controller;
  CObject3D* _end;
};

}  // namespace

// A null argument leaves the controller untouched. root must be an ancestor of end, since the walk
// up from end stops only at root or at the top of the hierarchy.
void CControllerIK::Init(CObject3D* root, CObject3D* end) {
  if (!root || !end) return;
  SetName(CAtom(QStringLiteral("IK_") + end->GetName().GetName()));

  CSmartUpdateTransformStructInitIK place(this, end);
  place.Proceed();

  {
    CRefArrayAccessor<CObject3D> chain(this, __JointsString);
    // Inserting at index 0 turns the climb into root-first order: for root > a > end the list
    // grows as [end], [a, end] and then [root, a, end]. Parents that are not 3D objects are
    // skipped. The loop stops before inserting root, hence the separate insertion after it.
    for (CDataObject* object = end; object && object != root; object = object->GetParent())
      if (object->IsObject3D()) chain.Insert(0, static_cast<CObject3D*>(object));
    chain.Insert(0, root);
  }

  // The ring is drawn about the end's local axis that lies closest to the last bone.
  if (_jointsString.GetCount() >= 2) {
    CObject3D* previous = _jointsString.GetAt(_jointsString.GetCount() - 2);
    const Mat4f endMatrix = end->GetCurrentGTT().matrix;
    const Mat4f previousMatrix = previous->GetCurrentGTT().matrix;
    Vec4f d = endMatrix[3] - previousMatrix[3];
    const float length = glm::length(d);
    // Two objects at the same place would divide by zero. d then stays zero, the dot products are
    // all 0 and the axis remains AxisX.
    if (length > 0.f) d /= length;
    uint8_t axis = AxisX;
    float best = std::fabs(glm::dot(d, endMatrix[0]));
    // Absolute values let an axis pointing back along the bone count too, and the strict
    // comparison keeps the lower axis on a tie. For an unrotated, unscaled end and d = (0, -1, 0,
    // 0) the values are 0, 1, 0, so AxisY is chosen.
    for (uint8_t c = 1; c < 3; ++c) {
      const float value = std::fabs(glm::dot(d, endMatrix[c]));
      if (value > best) {
        best = value;
        axis = c;
      }
    }
    SetMemberValue(this, __DecoratorAxis, axis);
  }

  for (size_t i = 0; i < _jointsString.GetCount(); ++i)
    if (CObject3D* object = _jointsString.GetAt(i)) object->SetConstraint(this);
  // A new chain: the objects above it are watched anew.
  TouchWatcheds();

  OnAfterConstruction();
}

CObject3D* CControllerIK::GetChainRootObject() const {
  return _jointsString.GetCount() ? _jointsString.GetAt(0) : nullptr;
}

CObject3D* CControllerIK::GetChainEndObject() const {
  return _jointsString.GetCount() ? _jointsString.GetAt(_jointsString.GetCount() - 1) : nullptr;
}

CAnimTrackBase* CControllerIK::CreateTrackVirtual(CAnimStack* /*stack*/) {
  return CAnimTrackIK_VK::Create_();
}

CAnimTrackIK_VK* CControllerIK::GetIKTrack(const CAnimStack* stack) const {
  if (!stack) return nullptr;
  // A test of the class registration, cheaper than a dynamic_cast: every IK track written marks the
  // controller's tracks of all its layers, each found here.
  CAnimTrackBase* track = GetTrack(stack);
  // The registration test is what makes the static_cast valid; the target test rejects an IK track
  // that belongs to another object.
  return track && track->IsKindOf(CAnimTrackIK_VK::ClassReg()) && track->GetTarget() == this
             ? static_cast<CAnimTrackIK_VK*>(track)
             : nullptr;
}

bool CControllerIK::IsChainObject(const CDataObject* target) const {
  for (size_t i = 0; i < _jointsString.GetCount(); ++i)
    if (_jointsString.GetAt(i) == target) return true;
  return false;
}

// ---- Lifetime links ----

void CControllerIK::OnFileLoaded() {
  CController3D_IK_RF::OnFileLoaded();
  // Gives the loaded chain objects the link that Init sets on a new chain; null entries are passed
  // over.
  for (size_t i = 0; i < _jointsString.GetCount(); ++i)
    if (CObject3D* object = _jointsString.GetAt(i)) object->SetConstraint(this);
}

void CControllerIK::Erase() {
  for (size_t i = 0; i < _jointsString.GetCount(); ++i) {
    CObject3D* object = _jointsString.GetAt(i);
    // Only links that still point here are cleared, so a chain object that has since been given
    // another constraint keeps it. This has to come before the base erases the controller, or
    // chain objects would go on naming it.
    if (object && object->GetConstraint() == this) object->SetConstraint(nullptr);
  }
  CController3D_IK_RF::Erase();
}

void CControllerIK::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CController3D_IK_RF::OnRefDeleted(reference, target);
  // References are told apart by address: losing an object from Parents or Watcheds does not erase
  // the controller, losing a chain object does. The flag test keeps a controller that is already
  // being destroyed from starting Erase again.
  if (reference == &_jointsString && !(GetObjectFlags() & CDataObject::ObjectFlagBeingDestroyed)) Erase();
}

const CDataObject* CControllerIK::GetVicariousCompare() const {
  return GetChainRootObject();
}

// ---- Watched objects ----

namespace {

// The animations below `folder` (a character's animation folder), depth first: the walk does not
// enter an animation, whose layers and tracks hold no other (every controller computes its watched
// objects once per change of spaces, and a character's tracks outnumber everything else in it).
void CollectAnimations(const CDataObject& folder, std::vector<CAnimation*>& animations) {
  for (CDataObject* child : folder.GetChildren()) {
    if (child->IsKindOf(CAnimation::ClassReg()))
      animations.push_back(static_cast<CAnimation*>(child));
    else
      CollectAnimations(*child, animations);
  }
}

}  // namespace

void CControllerIK::ComputeWatcheds() {
  // A set, because the same object can turn up for several animations and for both the controller
  // and the chain root, yet must be listed once. It is sorted by pointer, so the order of
  // _watcheds carries no meaning. Outside a character the set stays empty.
  std::set<CObject3D*> watched;
  if (CCharacter* character = CCharacter::FindCharacter(this)) {
    std::vector<CAnimation*> animations;
    if (const CDummy* folder = character->GetAnimDummy()) CollectAnimations(*folder, animations);
    CObject3D* root = GetChainRootObject();
    for (CAnimation* animation : animations) {
      GetAscendingSpacesAndAscendingSpacesConstraintsForAllFrames(watched, animation);
      // The controller's spaces move the goal, the root's spaces move the chain's base; both sets
      // are needed.
      if (root) root->GetAscendingSpacesAndAscendingSpacesConstraintsForAllFrames(watched, animation);
    }
  }
  CRefArrayAccessor<CObject3D> accessor(this, __Watcheds);
  accessor.ReorderRCP({});
  for (CObject3D* object : watched)
    if (object) accessor.Insert(static_cast<uint32_t>(_watcheds.GetCount()), object);
}

void CControllerIK::TouchWatcheds() {
  // A list that is already stale returns at once, so a run of changes costs one sweep of the scene
  // until the list is next read. While _sDoNotUpdateWatcheds is set nothing is marked, and a list
  // that was valid goes on being served as it was.
  if (_sDoNotUpdateWatcheds || IsMemberInvalid(__Watcheds)) return;
  InvalidateMember(__Watcheds);
  CDataObject* scene = GetScene();
  if (!scene) return;
  std::vector<CCharacter*> characters;
  // Watchers is the other side of the same relation, so it goes stale together with this list. The
  // controllers of every character in the scene are marked, not only those of the character this
  // controller belongs to.
  scene->GetChildrenOfKindRec(characters);
  for (CCharacter* character : characters) {
    const CReferenceArray<CObject3D>& controllers = character->GetControllers();
    for (size_t i = 0; i < controllers.GetCount(); ++i)
      if (CObject3D* object = controllers.GetAt(i)) object->InvalidateMember(CObject3D::__Watchers);
  }
}

const CReferenceArray<CObject3D>& CControllerIK::GetWatcheds() {
  DoUpdateMemberValue(__Watcheds);
  return _watcheds;
}

bool CControllerIK::MustBeWatcher(const CObject3D* object) const {
  // The computed member is brought up to date on its read, as any computed member is.
  const_cast<CControllerIK*>(this)->DoUpdateMemberValue(__Watcheds);
  for (size_t i = 0; i < _watcheds.GetCount(); ++i)
    if (_watcheds.GetAt(i) == object) return true;
  return false;
}

void CControllerIK::UpdateMemberValue(const CMemberAtomBase& member) {
  CController3D_IK_RF::UpdateMemberValue(member);
  // Members are matched by the address of their static descriptor, not by name.
  if (&member == &__Watcheds) ComputeWatcheds();
}

void CControllerIK::OnMemberModified(const CAtom& name) {
  CController3D_IK_RF::OnMemberModified(name);
  // Only a notice without a member name marks the watched list here; a change to a named member
  // leaves it valid.
  if (name.IsNull()) TouchWatcheds();
}

// A changed space key can bring other objects above the controller or the chain's root, which is
// what the list is gathered from.
void CControllerIK::OnSpaceKeyChanged() {
  TouchWatcheds();
}

void CControllerIK::OnConstrainedObjectAncestorChanged() {
  TouchWatcheds();
}

// ---- Editor answers ----

void CControllerIK::UpdateAvailableTrackMask(uint32_t& channelMask) const {
  channelMask &= TrackTypeMRS::TranslateXYZ | TrackTypeMRS::RotateXYZ | TrackTypeIK_RF::PoleAngle;
}

bool CControllerIK::HasAngleChannel(unsigned channel) const {
  // The range test comes first because shifting a 32-bit value by 32 or more is undefined. Only
  // the pole angle counts here, although the angle channels run on up to BankAngle.
  return channel < 32 && (TrackTypeIK_RF::PoleAngle & (1u << channel)) != 0;
}

int CControllerIK::GetTangentType(CAnimTrackBase* track, unsigned keyIndex, unsigned /*channel*/) const {
  auto* ik = dynamic_cast<CAnimTrackIK_VK*>(track);
  // The caller may pass a track one level below the IK track; its parent is then tried.
  if (!ik && track) ik = dynamic_cast<CAnimTrackIK_VK*>(track->GetParent());
  if (!ik) return 0;
  const CKeyIK* key = ik->GetKeyIK(keyIndex);
  if (!key || !key->IsLocked()) return 0;
  const uint32_t n = ik->GetKeyCount();
  const CAnimStack* stack = ik->GetAnimStack();
  const bool loop = stack && stack->IsLooping();
  // The last key, n - 1, is not taken as a neighbour. With n = 5 and key 0, keyIndex - 1 wraps to
  // the largest unsigned value and fails the comparison, which gives key 3 in a loop and key 0
  // itself otherwise. For key 3 the next one is key 0 in a loop and key 3 itself otherwise.
  const unsigned previous = keyIndex - 1 < n - 1 ? keyIndex - 1 : (loop ? n - 2 : 0u);
  const unsigned next = keyIndex + 1 < n - 1 ? keyIndex + 1 : (loop ? 0u : n - 2);
  const CKeyIK* before = ik->GetKeyIK(previous);
  const CKeyIK* after = ik->GetKeyIK(next);
  const bool lockedBefore = before && before->IsLocked();
  const bool lockedAfter = after && after->IsLocked();
  // At the ends of a stack that does not loop, the key is its own neighbour and so counts as
  // locked: a locked key 0 followed by an unlocked key 1 gives 1.
  return lockedBefore == lockedAfter ? 3 : 1;
}

float CControllerIK::GetInterpolValueAngle(unsigned channel, const CAnimStack* stack, int frame) const {
  CAnimTrackIK_VK* track = GetIKTrack(stack);
  if (!track || channel < TrackTypeIndexIK_RF::PoleAngle || channel > TrackTypeIndexIK_RF::BankAngle)
    return 0.f;
  const std::vector<float>* cache = track->GetInterpolationCacheAngle(channel);
  const int n = cache ? static_cast<int>(cache->size()) : 0;
  if (n == 0 || stack->GetTimeArraySize() == 0) return 0.f;
  // Cache indices count frames from the first key's time: with that key at 10, frame 12 reads
  // index 2.
  int f = frame - stack->Time(0);
  const int h = n - 1;
  // Outside the cache the nearest end value is held. A one-frame cache takes this branch even in a
  // loop, because h would be 0 and the division and remainder below are undefined for it.
  if (!stack->IsLooping() || n <= 1) {
    f = std::min(std::max(f, 0), h);
  } else if (f < 0) {
    // Shifts a frame before the first key into the loop, whose period is h. With n = 11 and h =
    // 10, f = -1 gives 9, -10 gives 0 and -11 gives 9. Integer division truncates toward zero, so
    // f + 1 is needed: plain f would send -10 to index 10 instead of 0.
    f = f + (1 - (f + 1) / h) * h;
  } else {
    // With h = 10, frame 10 reads index 0: the last cached value is not used in a loop, its place
    // being taken by the first.
    f = f % h;
  }
  return (*cache)[static_cast<size_t>(f)];
}

bool CControllerIK::SetAngleValue(unsigned channel, CAnimStack* stack, int keyIndex, float value) {
  // Accepts a track of the controller base kind, a wider test than GetIKTrack makes. Without a
  // stack or such a track nothing is written and the answer is false.
  auto* track = stack ? dynamic_cast<CAnimTrackController3D_IK_RF*>(GetTrack(stack)) : nullptr;
  return track ? track->SetAngleValue(channel, keyIndex, value) : false;
}

int CControllerIK::ConstraintAllowsSpinnerTransform(const CObject3D* /*object*/, const CAnimStack* stack,
                                                    unsigned keyIndex, unsigned /*channelMask*/) const {
  const CAnimTrackIK_VK* track = GetIKTrack(stack);
  const CKeyIK* key = track ? track->GetKeyIK(keyIndex) : nullptr;
  // A missing track or key counts as unlocked, so the transform is allowed.
  return key && key->IsLocked() ? 2 : 1;
}

void CControllerIK::GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const {
  if (group == 0 || group == 3)
    for (size_t i = 0; i < _jointsString.GetCount(); ++i)
      if (CObject3D* object = _jointsString.GetAt(i)) out.push_back(object);
  if (group == 0 || group == 1) out.push_back(const_cast<CControllerIK*>(this));
  CController3D_IK_RF::GetFunctionalObjectsGroup(group, out);
}

void CControllerIK::ReceivePoseModificationFromImpactingOtherObject(CCharacterPose* pose) {
  CObject3D* end = GetChainEndObject();
  CCharacter* character = CCharacter::FindCharacter(this);
  // The index is the controller's slot in the pose's matrices. A negative index or one past the
  // array leaves the pose unchanged, and the sign must be tested before the cast to size_t, which
  // would turn -1 into a huge value.
  const int32_t index = GetControllerIndex();
  if (!pose || !end || !character || index < 0 || static_cast<size_t>(index) >= pose->GetMatrices().size())
    return;
  // The end's matrix goes in as it is; no parent is taken out, unlike the local matrix written
  // when Init places the controller.
  const Mat4f matrix = character->GetPoseCTM(pose, end);
  CArrayElementsAccessor<Mat4f> accessor(pose, CCharacterPose::__Matrices);
  accessor.MarkElement(static_cast<uint32_t>(index));
  accessor.Array()[static_cast<size_t>(index)] = matrix;
}

// ---- Symmetry ----

CController3D* CControllerIK::HandleMirrorSkin(const CMirrorMatch& match) {
  CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return nullptr;
  // A controller that already has a counterpart creates nothing, so mirroring again does not add a
  // second one.
  if (character->FindSymmetrical(this, match)) return nullptr;
  CObject3D* root = GetChainRootObject();
  CObject3D* end = GetChainEndObject();
  auto* symmetricalRoot = dynamic_cast<CJoint*>(root ? character->FindSymmetrical(root, match) : nullptr);
  auto* symmetricalEnd = dynamic_cast<CJoint*>(end ? character->FindSymmetrical(end, match) : nullptr);
  // CreateSymmetrical needs two joints: a chain is skipped when the counterpart of its root or end
  // is absent or is not a joint.
  if (!symmetricalRoot || !symmetricalEnd) return nullptr;
  return CreateSymmetrical(symmetricalRoot, symmetricalEnd);
}

CController3D* CControllerIK::CreateSymmetrical(CJoint* root, CJoint* end) {
  // Made as the add-IK command makes one, with its tracks and keys in the character's layers.
  return CActionAddIK::PublicExecute(root, end);
}

RGBAi CControllerIK::GetColorInSloughToTargetDialog() const {
  return RGBAi{198, 125, 22, 255};
}

// ---- Clipboard, mirroring, mixer ----

void CControllerIK::CopyClipboardKeyData(CClipboard::ObjectKeyData& data, const CClipboard::KeyData& request,
                                         const std::vector<uint8_t>& selection, CAnimTrackBase* track,
                                         CAnimStack* stack, int /*frame*/) {
  const ClipboardKinds kinds = GetClipboardKinds();
  // Set before the early returns, so the kind is filled in even when no element gets copied.
  data.kind = (GetSelectionMode() & SelectionChain) ? kinds.chain : kinds.controller;
  auto* ik = dynamic_cast<CAnimTrackIK_VK*>(track);
  if (!ik || !stack) return;
  // No gaps means that no key is selected: one element is taken at the file's current frame, or at
  // frame 0 without a file object.
  if (request.gaps.empty()) {
    auto* root = dynamic_cast<CFileObject*>(GetFileRootObject());
    const int t = root ? root->GetCurrentFrame() : 0;
    ObjectKeyDataElementBase* element = nullptr;
    bool created = false;
    ik->CopyObjectKeyDataElementBase(t, element, created);
    if (!created) return;
    // Changed only once an element exists; with the default kinds a chain copy goes from 2 to 5,
    // and a controller copy stays 1.
    if (data.kind == kinds.chain) data.kind = kinds.chainAtFrame;
    if (auto* mrs = dynamic_cast<ObjectKeyDataElementMRS*>(element)) {
      if (data.kind == kinds.controller) {
        mrs->value = ComputeKeyInfoForController3DTargetRelatedPosition_CopyPasteTargetWorldPos(mrs->value);
      } else {
        CMRSKey chain;
        // When the chain's position cannot be computed, the value copied from the track stays in
        // the element.
        if (ComputeKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain_Interpol(chain,
                                                                                                  stack, t))
          mrs->value = chain;
      }
    }
    data.AddElement(element);
    return;
  }
  // The last entry of selection is not visited: with 5 entries, i runs from 0 to 3. Written this
  // way, the condition also holds for an empty selection, where size() - 1 would wrap.
  for (size_t i = 0; i + 1 < selection.size(); ++i) {
    if (!selection[i] || i >= stack->GetTimeArraySize()) continue;
    ObjectKeyDataElementBase* element = nullptr;
    bool created = false;
    ik->CopyObjectKeyDataElementBase(stack->Time(static_cast<uint32_t>(i)), element, created);
    if (!created) continue;
    const CKeyIK* key = ik->GetKeyIK(static_cast<uint32_t>(i));
    // The position is computed from the stored key, not from the value the track copied. This
    // branch does so for chain copies too, unlike the copy at the current frame.
    if (auto* mrs = dynamic_cast<ObjectKeyDataElementMRS*>(element); mrs && key)
      mrs->value = ComputeKeyInfoForController3DTargetRelatedPosition_CopyPasteTargetWorldPos(key->GetMRS());
    data.AddElement(element);
  }
}

void CControllerIK::CopyInfosToMirror(std::vector<SymmetricalInfo>& infos, CAnimStack* stack,
                                      CAnimTrackBase* track, std::vector<Controller3DInfo>& controllerInfos,
                                      const std::vector<unsigned>& keyIndices, const CMRSKey& parentReference,
                                      const CMRSKey& inverseOwnReference, const CCharacter* character,
                                      const CMirrorMatch& match, bool mirror) {
  auto* ik = dynamic_cast<CAnimTrackIK_VK*>(track);
  // An empty infos has to be turned away here because infos.back() is written below.
  if (!ik || infos.empty()) return;
  // The move/rotate/scale part of every key, as for any 3D object; then the controller's own part.
  CController3D_IK_RF::CopyInfosToMirror(infos, stack, track, controllerInfos, keyIndices, parentReference,
                                         inverseOwnReference, character, match, mirror);
  // One entry per key index, in the same order; the apply step pairs the two lists by position. An
  // index without a key keeps its entry but gets no lock, angle or records.
  controllerInfos.resize(keyIndices.size());
  infos.back().controllerFlag = 1;
  for (size_t i = 0; i < keyIndices.size(); ++i) {
    const CKeyIK* source = ik->GetKeyIK(keyIndices[i]);
    Controller3DInfo& info = controllerInfos[i];
    if (!source) continue;
    const CKeyIK key(*source);
    info.lock = key.IsLocked() ? 1 : 0;
    // A reflection reverses the sense of a turn, so a pole angle of 30 is carried as -30.
    info.poleAngle = -key.PoleAngle;
    info.angles[0] = info.angles[1] = info.angles[2] = 0.f;
    info.refArrays.push_back(MirroredRecords(key.RefArray));
  }
}

std::vector<ControllerRefRecord> CControllerIK::MirroredRecords(const std::vector<IKBaseRefInfo>& refArray) {
  std::vector<ControllerRefRecord> records;
  records.reserve(refArray.size());
  // Iterates by value: OperateSymetry changes the copy, and the source key's records stay as they
  // were. Their order is kept.
  for (IKBaseRefInfo record : refArray) {
    record.OperateSymetry();
    records.push_back({record.Translation, record.Rotation, record.Scale});
  }
  return records;
}

void CControllerIK::ApplyMirrorSelectedKeysToSymmetricalObject(
    const SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* targetTrack,
    const std::vector<Controller3DInfo>& controllerInfos, const std::vector<unsigned>& keyIndices,
    unsigned channelMask, const CMRSKey& targetReferenceLTK, const CMRSKey& targetReference,
    const CMRSKey& inverseTargetParentReference, CObject3D* /*source*/) {
  auto* ik = dynamic_cast<CAnimTrackIK_VK*>(targetTrack);
  if (!ik) return;
  const CTransformPreferences* preferences = CTransformPreferences::Find();
  // Without a preferences object the target keys keep their own locks.
  const bool mirrorLock = preferences && preferences->GetMirrorIKColor();
  for (size_t i = 0; i < keyIndices.size() && i < controllerInfos.size(); ++i) {
    const unsigned index = keyIndices[i];
    const Controller3DInfo& stored = controllerInfos[i];
    {
      CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(ik, CAnimTrackBase::__KeyList);
      accessor.MarkElement(index);
      if (CKeyIK* key = ik->GetKeyIK(index)) {
        // Replaces the whole flag word: the key ends up with FlagLocked or with no flag at all.
        if (mirrorLock) key->Flags = stored.lock ? CKeyIK::FlagLocked : 0u;
        if (channelMask & TrackTypeIK_RF::PoleAngle) key->PoleAngle = stored.poleAngle;
        // An entry without records leaves the target's RefArray alone. Otherwise the array takes
        // the source's length, and only translation, rotation and scale are overwritten in each
        // record.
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
    // 0x20 is RequestStringToController: the next update puts the controller back on its chain at
    // this key.
    ik->SetKeyUpdateRequest(index, 0x20);
    // i selects the stored info and index the target key. The 0x1FF mask keeps the nine move,
    // rotate and scale channels and drops the pole angle bit, which was handled above.
    ApplyMirrorKeyToSymmetricalObject(info, stack, ik, static_cast<unsigned>(i), index, channelMask & 0x1FF,
                                      targetReferenceLTK, targetReference, inverseTargetParentReference);
  }
}

void CControllerIK::Mixer_ExtraInfo(const MixerElements& elements, ObjectKeyDataElementBase*& out) {
  auto* merged = new ObjectKeyDataElementIK;
  out = merged;
  CMRSKey running;
  float pole = 0.f;
  uint8_t lock = 0;
  // Each element is blended over the result of those after it in the list. For pole angles 40 at
  // weight 0.5 followed by 20 at weight 1, the walk gives 20 first and then 0.5 * 40 + 0.5 * 20 =
  // 30. The last element is blended against a pole angle of 0, so it counts in full only at weight
  // 1.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    ObjectKeyDataElementBase* element = it->first;
    const float w = it->second;
    if (const auto* mrs = dynamic_cast<const ObjectKeyDataElementMRS*>(element)) {
      // The result goes to a separate key because running is also an input of the blend.
      CMRSKey blended;
      blended.Combine(running, mrs->value, w);
      running = blended;
    }
    if (const auto* ik = dynamic_cast<const ObjectKeyDataElementIK*>(element)) {
      pole = w * ik->poleAngle + (1.f - w) * pole;
      // Flags are united without regard to weight: one locked element locks the result even at
      // weight 0.
      lock = static_cast<uint8_t>(lock | ik->flag);
    }
    // The element is consumed here, so the pointers left in elements must not be used after the
    // call.
    delete element;
  }
  merged->value = running;
  merged->poleAngle = pole;
  merged->flag = lock;
}
