/*
 * Numbers the objects of a character and keeps its lists, poses and references consistent as
 * objects come and go. An object's place in `_controllers` is its controller index, and that index
 * also selects its matrix in every pose, so the array and the stored indices must agree.
 * AddController and RemoveController maintain both, and UpdateControllerIndices restores the
 * agreement after any other change of the array, such as an undo or a load. Joints are listed a
 * second time in `_jointArray`, in an order of their own. When a referenced object is deleted,
 * OnRefDeleted clears or shortens the member that held it. The remaining methods find fixed
 * children by class and name, or end the character-space transform chains.
 */
#include "scene/Character.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/ObjectIcon.h"
#include "scene/CharacterMeshHooks.h"
#include "scene/CharacterPOAN.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "scene/internal/ControllerNameIndex.h"

#include <unordered_set>

// The references to the current animation and to the audio object are members of the character,
// registered here in their place among its members; reading one back checks the class of the object
// it names, which only the folders of those classes know. Those folders instantiate the members'
// binding (animation/CharacterAnimations.cpp, audio/CharacterAudio.cpp).
extern template class CMemberRefStructAtom<CReference<CAnimation>>;
extern template class CMemberRefStructAtom<CReference<CAudioObject>>;

POM_DATA_OBJECT_CLASS(CCharacter, CObject3D, "Character", 0, "Character");
POM_MEMBER(CCharacter, Controllers, _controllers, 0);
POM_MEMBER(CCharacter, CurrentAnim, _currentAnim, CMemberAtomBase::FlagNotModification);
POM_MEMBER(CCharacter, JointArray, _jointArray, 0);
POM_MEMBER(CCharacter, CurrentPose, _currentPose, CMemberAtomBase::FlagNotModification);
POM_MEMBER(CCharacter, RefPose, _refPose, 0);
POM_MEMBER(CCharacter, RefPoseOld, _refPoseOld, 0);
POM_MEMBER(CCharacter, AudioObject, _audioObject, 0);
POM_MEMBER(CCharacter, StartMode, _startMode, 0);
POM_MEMBER(CCharacter, HiddenVerticesCounter, _hiddenVerticesCounter, 0);
POM_MEMBER(CCharacter, RigidModified, _rigidModified, CMemberAtomBase::FlagComputed);
POM_MEMBER(CCharacter, SmoothModified, _smoothModified, CMemberAtomBase::FlagComputed);

namespace {

// The icon of background characters.
CObjectIcon s_unpickableIcon{QStringLiteral("Unpickable_Character")};

// Looks at direct children only and returns the first that matches both class and name, or null.
// The class test is what makes the cast valid, so an object of another class that bears the
// reserved name is passed over.
template <class T>
T* FixedChild(const CDataObject* parent, const CAtom& name) {
  for (CDataObject* child : parent->GetChildren())
    if (child->IsKindOf(T::ClassReg()) && child->GetName() == name) return static_cast<T*>(child);
  return nullptr;
}

}  // namespace

// Like the four names below, the atom is built on the first call, so it does not depend on the
// order in which static objects of other source files are initialised.
CAtom CCharacter::AnimDummyName() {
  static const CAtom name(QStringLiteral("__Anims"));
  return name;
}

CAtom CCharacter::RigAnimName() {
  static const CAtom name(QStringLiteral("__RigAnim"));
  return name;
}

CAtom CCharacter::BindPosesDummyName() {
  static const CAtom name(QStringLiteral("__BindPoses"));
  return name;
}

CAtom CCharacter::RefPoseName() {
  static const CAtom name(QStringLiteral("__RefPose"));
  return name;
}

CAtom CCharacter::RefPoseOldName() {
  static const CAtom name(QStringLiteral("__RefPoseOld"));
  return name;
}

CCharacter::CCharacter() {
  SetMemberValue(this, __StartMode, false);
  SetMemberValue(this, __HiddenVerticesCounter, 0u);
  SetMemberValue(this, __RigidModified, false);
  SetMemberValue(this, __SmoothModified, false);
}

CCharacter::~CCharacter() = default;

// The object itself counts: a character passed in is returned as its own character. Null comes
// back for a null object or one with no character above it.
CCharacter* CCharacter::FindCharacter(const CDataObject* object) {
  if (!object) return nullptr;
  // The class registration is read once: its accessor costs more than the test of one ancestor, and
  // the walk passes every joint above a deep one, several times for each object put in a skeleton.
  const CDataObjectRegBase* characterClass = ClassReg();
  for (const CDataObject* current = object; current; current = current->GetParent())
    if (current->IsKindOf(characterClass)) return static_cast<CCharacter*>(const_cast<CDataObject*>(current));
  return nullptr;
}

// Creates the index on first use, even from a const method, so callers can invalidate it without
// checking whether it exists.
CControllerNameIndex& CCharacter::NameIndex() const {
  if (!_nameIndex) _nameIndex = std::make_unique<CControllerNameIndex>();
  return *_nameIndex;
}

// ---- Controller registry ----

void CCharacter::AddController(CObject3D* object, const CDataObject* modelObject) {
  if (!object || !object->IsCharacterController()) return;
  // The count before the insertion is the new object's index, so it goes last and the numbers
  // already given stay valid: with five controllers present, the new one gets 5.
  const auto index = static_cast<uint32_t>(_controllers.GetCount());
  {
    CRefArrayAccessor<CObject3D> accessor(this, __Controllers);
    accessor.Insert(index, object);
  }
  object->SetControllerIndex(static_cast<int32_t>(index));
  // An object without a pose slot keeps its controller index but gets no joint entry, pose matrix
  // or rig track. Pose slots are therefore addressed by controller index and not by a count of
  // their own.
  if (!object->NeedsPoseSlot()) return;
  // The two positions differ as soon as other controllers come before a joint: the first joint,
  // added as the third controller, has controller index 2 and joint index 0.
  if (object->IsKindOf(CJoint::ClassReg())) {
    CRefArrayAccessor<CJoint> accessor(this, __JointArray);
    accessor.Insert(static_cast<uint32_t>(_jointArray.GetCount()), static_cast<CJoint*>(object));
  }
  // Every pose gives the new slot the copied model's matrix, or the object's own "LTM".
  const CObject3D* model =
      modelObject && modelObject->IsObject3D() ? static_cast<const CObject3D*>(modelObject) : nullptr;
  std::vector<CCharacterPose*> poses;
  GatherPoses(poses);
  for (CCharacterPose* pose : poses) {
    // The model's matrix is looked up separately in each pose, so a copy matches its model in all
    // of them even where the poses differ. A pose that has none for the model falls back to the
    // object's "LTM".
    const Mat4f* slot = model ? pose->GetMatrix(model->GetControllerIndex()) : nullptr;
    pose->SetMatrix(static_cast<int32_t>(index), slot ? *slot : object->GetLTM());
  }
  CreateRigTrack(object);
}

void CCharacter::RemoveController(CObject3D* object) {
  if (!object) return;
  // The tracks go first, while the object is still in the array and still has its index; both are
  // gone after the next steps.
  RemoveControllerTracks(object);
  {
    CRefArrayAccessor<CObject3D> accessor(this, __Controllers);
    accessor.Remove(object);
  }
  object->SetControllerIndex(-1);
  if (object->IsKindOf(CJoint::ClassReg()) && _jointArray.IndexOf(object) >= 0) {
    CRefArrayAccessor<CJoint> accessor(this, __JointArray);
    accessor.Remove(object);
  }
  // Removing index 2 of five leaves a gap that this closes: the objects numbered 3 and 4 become 2
  // and 3.
  UpdateControllerIndices();
}

void CCharacter::UpdateControllerIndices() {
  // Objects that left the array (an undone addition, a removal) lose their index unless another
  // character holds them.
  std::unordered_set<const CObject3D*> current;
  current.reserve(_controllers.GetCount());
  for (size_t i = 0; i < _controllers.GetCount(); ++i) current.insert(_controllers.GetAt(i));
  // `_numbered` holds the objects that got an index on the previous run. If it is A, B, C and the
  // array is now A, C, then B gets -1, or its place in another character that lists it; afterwards
  // A is 0 and C is 1.
  for (size_t i = 0; i < _numbered.GetCount(); ++i) {
    CObject3D* object = _numbered.GetAt(i);
    if (!object || current.count(object)) continue;
    CCharacter* other = object->GetOwningCharacter();
    const int64_t there = other && other != this ? other->_controllers.IndexOf(object) : -1;
    object->SetControllerIndex(static_cast<int32_t>(there));
  }
  for (size_t i = 0; i < _controllers.GetCount(); ++i)
    if (CObject3D* object = _controllers.GetAt(i)) object->SetControllerIndex(static_cast<int32_t>(i));
  // Must come after the comparison above, which needs the old list to find the objects that left.
  _numbered.AssignTargets(_controllers);
  CleanTrackLists();
}

bool CCharacter::GetJointIndex(const CJoint* joint, uint32_t& index) const {
  const int64_t found = _jointArray.IndexOf(joint);
  // For a joint that is not listed, `index` becomes the joint count, one past the last valid
  // position, so the returned flag has to be tested before it is used.
  index = found < 0 ? static_cast<uint32_t>(_jointArray.GetCount()) : static_cast<uint32_t>(found);
  return found >= 0;
}

// ---- Poses ----

CCharacterPose* CCharacter::GetCurrentPose() const {
  return _currentPose.Get();
}

CCharacterPose* CCharacter::GetRefPose() const {
  return _refPose.Get();
}

CCharacterPose* CCharacter::GetRefPoseOld() const {
  return _refPoseOld.Get();
}

// ---- Start mode ----

bool CCharacter::IsStartMode() const {
  const CScene* scene = scenedocument::SceneOf(this);
  // The stored flag counts only in interface context 0; in other contexts the answer is false
  // while the member keeps its value. A character without a scene answers with the stored flag.
  if (scene && scene->GetInterfaceContextIndex() != 0) return false;
  return _startMode;
}

// ---- Fixed children ----

CDummy* CCharacter::GetAnimDummy() const {
  return FixedChild<CDummy>(this, AnimDummyName());
}

CDummy* CCharacter::GetBindPosesDummy() const {
  return FixedChild<CDummy>(this, BindPosesDummyName());
}

CCharacterPose* CCharacter::FindRefPose() const {
  return FixedChild<CCharacterPose>(this, RefPoseName());
}

CCharacterPose* CCharacter::FindRefPoseOld() const {
  return FixedChild<CCharacterPose>(this, RefPoseOldName());
}

CObject3DHiddenInTree* CCharacter::GetBlendshapeControllersDummy() const {
  return FixedChild<CObject3DHiddenInTree>(this, CObject3DHiddenInTree::BlendshapeControllersDummyName());
}

CCharacterPose* CCharacter::FindBindPose() const {
  const CDummy* folder = GetBindPosesDummy();
  if (!folder) return nullptr;
  // The pose is chosen by class alone, whatever its name; without the folder there is none.
  return static_cast<CCharacterPose*>(folder->GetChild(CCharacterPose::ClassReg()));
}

// ---- Overrides ----

void CCharacter::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CObject3D::OnRefDeleted(reference, target);
  // The address of `reference` tells which member lost its target, and each branch returns once it
  // has dealt with it. Leaving the joint array needs no renumbering, because GetJointIndex
  // searches the array each time.
  if (reference == &_jointArray) {
    if (_jointArray.IndexOf(target) < 0) return;
    CRefArrayAccessor<CJoint> accessor(this, __JointArray);
    accessor.Remove(target);
    return;
  }
  // The three pose members share one type, so choosing the member first lets a single accessor
  // write clear whichever one was hit.
  const CMemberRefStructAtom<CReference<CCharacterPose>>* pose = nullptr;
  if (reference == &_refPose) pose = &__RefPose;
  if (reference == &_refPoseOld) pose = &__RefPoseOld;
  if (reference == &_currentPose) pose = &__CurrentPose;
  if (pose) {
    CAccessor accessor(this, *pose);
    accessor.Value() = nullptr;
    return;
  }
  if (reference == &_currentAnim) {
    SetCurrentAnim(nullptr);
    return;
  }
  if (reference == &_audioObject) {
    CAccessor accessor(this, __AudioObject);
    accessor.Value() = nullptr;
    return;
  }
  // Reached for `_controllers` and for any reference not named above; a target that is not a
  // registered controller changes nothing. After a removal the later objects move down, so they
  // are numbered again.
  if (_controllers.IndexOf(target) < 0) return;
  {
    CRefArrayAccessor<CObject3D> accessor(this, __Controllers);
    accessor.Remove(target);
  }
  UpdateControllerIndices();
}

void CCharacter::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CObject3D::OnMemberChanged(name, oldValue);
  if (name == __Controllers) {
    UpdateControllerIndices();
    return;
  }
  const bool hidden = name == __HiddenVerticesCounter;
  if (!hidden && name != __StartMode) return;
  // Hidden vertices change what every mesh draws; the start mode which weights deform it.
  if (auto changed = CharacterMeshHooks().meshesDisplayChanged) changed(this, hidden);
}

void CCharacter::UpdateMemberValue(const CMemberAtomBase& member) {
  CObject3D::UpdateMemberValue(member);
  if (&member == &__RigidModified) SetMemberValue(this, __RigidModified, true);
  if (&member == &__SmoothModified) SetMemberValue(this, __SmoothModified, true);
}

CDataObjectRegBase* CCharacter::GetPOANSaveClassReg() const {
  return CCharacterPOAN::ClassReg();
}

CObjectIcon* CCharacter::GetIcon() const {
  return IsBackground() ? &s_unpickableIcon : CObject3D::GetIcon();
}

void CCharacter::OnAfterConstruction() {
  CObject3D::OnAfterConstruction();
  // A loaded, copied or re-created character files its objects' names again on first use.
  NameIndex().Invalidate();
  UpdateControllerIndices();
  // A loaded or copied character may already have this child; the test prevents a second one.
  if (!GetBlendshapeControllersDummy()) CObject3DHiddenInTree::Create_()->SetParent(this);
}

void CCharacter::OnUndoMemberChangeFirst(const CAtom& name, CChunk* oldValue) {
  CObject3D::OnUndoMemberChangeFirst(name, oldValue);
  // An undo can put back the array or other members without passing through AddController or
  // RemoveController, so names filed earlier may no longer fit.
  NameIndex().Invalidate();
  MemberChange(name, oldValue);
}

// Replaces the base handling with nothing; OnUndoMemberChangeFirst alone passes an undone change
// on to MemberChange.
void CCharacter::OnUndoMemberChange(const CAtom&, CChunk*) {}

// ---- The character's own space ends every character-space chain ----

Transform CCharacter::GetAnimCTT(CAnimation* /*animation*/, int /*frame*/) {
  // The arguments are not read here or in the three methods below, so the result is the same for
  // any animation, stack, key or frame, null included.
  return Transform();
}

Transform CCharacter::GetStackCTT(CAnimStack* /*stack*/, unsigned /*keyIndex*/) {
  return Transform();
}

Transform CCharacter::GetStackCTTInterpol(CAnimStack* /*stack*/, int /*frame*/) {
  return Transform();
}

Transform CCharacter::GetPartiallyMixedCTT(CAnimStack* /*stack*/, int /*frame*/) {
  return Transform();
}
