/*
 * Keeps one matrix per controller of a character, in the order of "Controllers", and derives from
 * them the inverse bind matrices of the joints. The pose registers as a dependent of the character
 * above it, so additions, removals and reorderings of controllers are repeated on the matrices and
 * on the aim vectors beside them. Writes to the matrices end in InvalidatePoseCaches, which drops
 * the derived data here, in the animation cache and in the joint closeness answers. Inside a
 * CPoseCacheDeferral scope that step is only noted, and runs once per pose when the outermost
 * scope closes or Flush is called.
 */
#include "scene/CharacterPose.h"

#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/AnimCacheHooks.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Object3D.h"
#include "scene/PoseCacheDeferral.h"
#include "scene/PoseChain.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <algorithm>

POM_DATA_OBJECT_CLASS(CCharacterPose, CDataObject, "Character Pose", 0, "");
POM_MEMBER(CCharacterPose, Matrices, _matrices, 0);
POM_MEMBER(CCharacterPose, _jointsInvBindPoseGTM, _jointsInvBindPoseGTM, 0x1D);

namespace {

// Given to the slots that exist when the pose is constructed; slots added later for new
// controllers get a zero vector instead.
const Vec4f kConstructedAimVector(0.f, 0.f, 0.f, -1.f);

// The open CPoseCacheDeferral scopes and the poses written inside them, in the order written (the
// object model runs on one thread at a time), with the pose's own invalidation.
int deferralDepth = 0;
std::vector<CCharacterPose*>& DeferredPoses() {
  static std::vector<CCharacterPose*> poses;
  return poses;
}
// Set by InvalidatePoseCaches whenever it defers a pose, so it is not null whenever the list has
// an entry for Flush to handle.
void (*invalidateDeferred)(CCharacterPose*) = nullptr;

bool IsControllers(const CAtom& name) {
  return name == CCharacter::__Controllers.GetNameAtom();
}

}  // namespace

CCharacterPose::CCharacterPose() {
  // These subscriptions are not tied to one object, so OnValueChanged and OnValueAccessed must
  // filter what they hear. The destructor has to undo both with the same arguments.
  CFileObject::RegisterGeneralSubscriptor(&CObject3D::__Flags, this, nullptr);
  CFileObject::RegisterGeneralSubscriptor(&CObject3D::__LTM, this, nullptr);
}

CCharacterPose::~CCharacterPose() {
  std::vector<CCharacterPose*>& deferred = DeferredPoses();
  // A pose destroyed inside a deferral scope must leave the list, or Flush would call through a
  // dangling pointer.
  deferred.erase(std::remove(deferred.begin(), deferred.end(), this), deferred.end());
  CFileObject::UnregisterGeneralSubscriptor(&CObject3D::__Flags, this, nullptr);
  CFileObject::UnregisterGeneralSubscriptor(&CObject3D::__LTM, this, nullptr);
  LeaveCharacter();
}

CCharacter* CCharacterPose::GetCharacter() const {
  return CCharacter::FindCharacter(GetParent());
}

// ---- Building poses ----

CCharacterPose* CCharacterPose::BuildPose(CCharacter* character, bool fromReferencePose) {
  CDummy* folder = character ? character->GetBindPosesDummy() : nullptr;
  // Without a character or its "__BindPoses" folder there is nowhere to put the pose, so none is
  // created.
  if (!folder) return nullptr;
  auto* pose = Create_();
  pose->SetName(CAtom(QStringLiteral("Bind Pose")));
  pose->SetParent(folder);
  const auto& controllers = character->GetControllers();
  CArrayAccessor<Mat4f> accessor(pose, __Matrices);
  std::vector<Mat4f>& matrices = accessor.Array();
  // Slots start as the identity, so a null entry in "Controllers" still takes up its place and the
  // later indices stay aligned.
  matrices.resize(controllers.GetCount(), Mat4f(1.f));
  for (size_t i = 0; i < controllers.GetCount(); ++i) {
    CObject3D* controller = controllers.GetAt(i);
    if (!controller) continue;
    matrices[i] =
        fromReferencePose ? controller->GetRefPoseLTK().Compose() : controller->GetCurrentLTK().Compose();
  }
  return pose;
}

CCharacterPose* CCharacterPose::BuildPoseFromCurrentState(CCharacter* character) {
  return BuildPose(character, false);
}

CCharacterPose* CCharacterPose::BuildPoseFromRefPoseState(CCharacter* character) {
  return BuildPose(character, true);
}

// ---- Slots ----

const Mat4f* CCharacterPose::GetMatrix(int32_t index) const {
  // An object that is not a controller has index -1 and so gets null here. The returned pointer
  // lasts only until the matrix array is resized or replaced.
  if (index < 0 || static_cast<size_t>(index) >= _matrices.size()) return nullptr;
  return &_matrices[static_cast<size_t>(index)];
}

Mat4f CCharacterPose::GetMatrixOrLTM(const CObject3D* object) const {
  const Mat4f* slot = GetMatrix(object->GetControllerIndex());
  return slot ? *slot : object->GetLTM();
}

// Never grows the array: an index without a slot is refused with false and nothing is invalidated.
bool CCharacterPose::SetMatrix(int32_t index, const Mat4f& matrix) {
  if (!GetMatrix(index)) return false;
  {
    CArrayAccessor<Mat4f> accessor(this, __Matrices);
    accessor.Array()[static_cast<size_t>(index)] = matrix;
  }
  InvalidatePoseCaches();
  return true;
}

// Unlike SetMatrix, this also remembers the index, so that ForwardInfoFromModifiedCharacterIndices
// can later tell the controller. A null object becomes index -1, which SetMatrix refuses.
bool CCharacterPose::EditMatrix(const CObject3D* object, const Mat4f& matrix) {
  const int32_t index = object ? object->GetControllerIndex() : -1;
  if (!SetMatrix(index, matrix)) return false;
  StoreModifiedObject(static_cast<uint32_t>(index));
  return true;
}

void CCharacterPose::StoreModifiedObject(uint32_t index) {
  // Edits of the old reference pose are stored but not recorded, so no controller is told of them.
  if (GetName() == CCharacter::RefPoseOldName()) return;
  _modifiedIndices.insert(index);
}

void CCharacterPose::ForwardInfoFromModifiedCharacterIndices() {
  CCharacter* character = GetCharacter();
  // Without a character the recorded indices are kept for a later call.
  if (!character) return;
  const auto& controllers = character->GetControllers();
  // The set is emptied first: a told controller may edit the pose again.
  const std::set<uint32_t> indices = std::move(_modifiedIndices);
  _modifiedIndices.clear();
  for (uint32_t index : indices) {
    // The recorded indices are not renumbered when "Controllers" changes, so one may now lie past
    // the end.
    if (index >= controllers.GetCount()) continue;
    if (CObject3D* controller = controllers.GetAt(index))
      controller->ForwardPoseModificationToImpactedOtherObjects(this);
  }
}

// ---- Inverse bind matrices ----

const std::vector<Mat4f>& CCharacterPose::GetJointsInvBindPoseGTM() {
  // Brings the computed member up to date first; the reference then shows the content of the last
  // computation, in "JointArray" order.
  DoUpdateMemberValue(___jointsInvBindPoseGTM);
  return _jointsInvBindPoseGTM;
}

// On entry the map holds local matrices; each visited child's entry is overwritten with its global
// one, parent before child, because a child's global is built on its parent's. An object without
// an entry joins with its "LTM". Children that are not 3D objects are skipped together with
// everything below them. A second walk over the same map would take globals for locals.
void CCharacterPose::RecComputeCharacterTM(const CObject3D* object, const Transform& global,
                                           std::map<const CObject3D*, Mat4f>& matrices) {
  for (CDataObject* child : object->GetChildren()) {
    if (!child->IsObject3D()) continue;
    const auto* child3D = static_cast<const CObject3D*>(child);
    auto entry = matrices.find(child3D);
    if (entry == matrices.end()) entry = matrices.emplace(child3D, child3D->GetLTM()).first;
    Transform childGlobal;
    child3D->ComputeGTTfromGTTs_LTK(childGlobal, global, CMRSKey::Decompose(entry->second));
    entry->second = childGlobal.matrix;
    RecComputeCharacterTM(child3D, childGlobal, matrices);
  }
}

void CCharacterPose::UpdateMemberValue(const CMemberAtomBase& member) {
  CDataObject::UpdateMemberValue(member);
  if (&member != &___jointsInvBindPoseGTM) return;
  CCharacter* character = GetCharacter();
  // Stays empty when the pose is under no character, so the stored result is then an empty array.
  std::vector<Mat4f> inverses;
  if (character) {
    // Every controller starts from its slot (a controller the walk does not reach keeps it);
    // controllers without a slot (a pose shorter than "Controllers") take part through their "LTM".
    const size_t slots = std::min(character->GetControllers().GetCount(), _matrices.size());
    std::vector<Mat4f> globals(_matrices.begin(), _matrices.begin() + static_cast<std::ptrdiff_t>(slots));
    const Mat4f characterMatrix = character->GetNoPoseGTT().matrix;
    // The lengths of the first three columns are the character's scale along its axes: a matrix
    // that only doubles sizes gives (2, 2, 2). Lengths carry no sign, so a mirrored axis is not
    // visible in them.
    const Vec3f scale(glm::length(Vec3f(characterMatrix[0])), glm::length(Vec3f(characterMatrix[1])),
                      glm::length(Vec3f(characterMatrix[2])));
    PoseChain::ControllerGlobals(*character, this, characterMatrix, scale, globals);
    const auto& joints = character->GetJointArray();
    // There is one inverse for each "JointArray" entry, null ones included, so that skin weights
    // can index the result directly. A joint without a valid controller index gets the identity.
    inverses.resize(joints.GetCount());
    for (size_t j = 0; j < joints.GetCount(); ++j) {
      const CJoint* joint = joints.GetAt(j);
      const int32_t index = joint ? joint->GetControllerIndex() : -1;
      const bool found = index >= 0 && static_cast<size_t>(index) < globals.size();
      inverses[j] = glm::inverse(found ? globals[static_cast<size_t>(index)] : Mat4f(1.f));
    }
  }
  CAccessor<CMemberStructAtom<std::vector<Mat4f>>> accessor(this, ___jointsInvBindPoseGTM);
  accessor.Value() = std::move(inverses);
}

// ---- Invalidation ----

void CCharacterPose::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CDataObject::OnMemberChanged(name, oldValue);
  // A null name does not say which member changed, so it is treated as a change of the matrices
  // too.
  if (name == __Matrices.GetNameAtom() || name.IsNull()) InvalidatePoseCaches();
}

void CCharacterPose::InvalidatePoseCaches() {
  // While a scope is open nothing is dropped, so derived values read inside it can still be those
  // from before the write. The search keeps each pose in the list once, however many of its slots
  // are written.
  if (deferralDepth > 0) {
    std::vector<CCharacterPose*>& deferred = DeferredPoses();
    if (std::find(deferred.begin(), deferred.end(), this) == deferred.end()) deferred.push_back(this);
    invalidateDeferred = [](CCharacterPose* pose) { pose->InvalidatePoseCaches(); };
    return;
  }
  InvalidateMember(___jointsInvBindPoseGTM);
  CCharacter* const character = GetCharacter();
  // The poses give the controllers their useful local keys, from which the layers mix.
  NotifyAnimCacheCharacterChanged(character);
  // The joints' closeness answers read the poses of their own character: that character's cache
  // is emptied, and the current character's joints recompute at their next read.
  if (character) character->ClearHighDensityCache();
  // The scene's current character need not be the one that owns this pose, so its joints are
  // handled apart from the cache emptied above.
  const CScene* scene = scenedocument::SceneOf(this);
  CCharacter* current = scene ? scene->GetCurrentCharacter() : nullptr;
  if (!current) return;
  const auto& joints = current->GetJointArray();
  for (size_t j = 0; j < joints.GetCount(); ++j)
    if (CJoint* joint = joints.GetAt(j)) joint->InvalidateMember(CJoint::__IsHighDensity);
}

void CCharacterPose::OnValueChanged(const CDataObject* object, const CAtom& name) {
  // The flags of every 3D object matter here, but the "LTM" only of characters, whose matrix the
  // inverse computation starts from. Neither test asks whether the object belongs to this pose's
  // character, so other characters cause some needless recomputation.
  const bool flags = name == CObject3D::__Flags.GetNameAtom() && object->IsObject3D();
  const bool characterMatrix =
      name == CObject3D::__LTM.GetNameAtom() && object->IsKindOf(CCharacter::ClassReg());
  if (flags || characterMatrix) InvalidateMember(___jointsInvBindPoseGTM);
}

void CCharacterPose::OnValueAccessed(const CDataObject* object, const CAtom& name) {
  // For a character's "LTM" mere access is enough to invalidate, without waiting for a change
  // notice.
  if (name == CObject3D::__LTM.GetNameAtom() && object->IsKindOf(CCharacter::ClassReg()))
    InvalidateMember(___jointsInvBindPoseGTM);
}

// ---- Following "Controllers" ----

void CCharacterPose::FollowCharacter() {
  CCharacter* character = GetCharacter();
  // Nothing is done when the character is the same and the registration still stands. With the
  // same character but no registration, the code below registers again.
  CCharacter* followed = _followed.Get();
  if (character == followed && (!character || character->HasArrayDep(CCharacter::__Controllers, this)))
    return;
  // The old registration must go before `_followed` is overwritten, because LeaveCharacter finds
  // the old character through it.
  LeaveCharacter();
  _followed = character;
  if (character) character->RegisterArrayDep(CCharacter::__Controllers, this);
}

void CCharacterPose::LeaveCharacter() {
  // A destroyed character took its registrations with it.
  if (CCharacter* followed = _followed.Get()) followed->UnregisterArrayDep(CCharacter::__Controllers, this);
  _followed = nullptr;
}

void CCharacterPose::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  // From here on OnAncestorChanged follows the pose from one character to another; before this
  // point such notices do not register it anywhere.
  _following = true;
  FollowCharacter();
  CCharacter* followed = _followed.Get();
  const size_t count = followed ? followed->GetControllers().GetCount() : 0;
  // Entries already present keep their value; only the added ones get the constructed vector.
  _aimChildVectors.resize(count, kConstructedAimVector);
}

void CCharacterPose::OnAncestorChanged(CDataObject* oldParent, CDataObject* newParent) {
  CDataObject::OnAncestorChanged(oldParent, newParent);
  if (_following) FollowCharacter();
}

void CCharacterPose::OnBeforeDestruction() {
  CDataObject::OnBeforeDestruction();
  // Cleared before leaving, so that an ancestor change later in the destruction cannot register
  // the dying pose again.
  _following = false;
  LeaveCharacter();
}

void CCharacterPose::MatchControllerCount() {
  CCharacter* character = GetCharacter();
  if (!character) return;
  const auto count = static_cast<uint32_t>(character->GetControllers().GetCount());
  const auto size = static_cast<uint32_t>(_matrices.size());
  // Equal counts return without touching any cache. With 3 matrices for 5 controllers, slots 3 and
  // 4 are added as identities; with 7 matrices for 5, slots 5 and 6 are removed. Slots are matched
  // by position alone.
  if (size == count) return;
  {
    CArrayAccessor<Mat4f> accessor(this, __Matrices);
    if (size < count) {
      accessor.Insert(size, count - size);
      std::fill(accessor.Array().begin() + size, accessor.Array().end(), Mat4f(1.f));
    } else {
      accessor.Remove(count, size - count);
    }
  }
  InvalidatePoseCaches();
}

void CCharacterPose::OnCreation() {
  CDataObject::OnCreation();
  MatchControllerCount();
}

void CCharacterPose::OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  CDataObject::OnDepAdd(source, name, index, count);
  if (!IsControllers(name) || count == 0) return;
  {
    CArrayAccessor<Mat4f> accessor(this, __Matrices);
    // The fill starts at the position Insert returns, not at the one asked for, so it covers the
    // slots really added.
    const uint32_t at = accessor.Insert(index, count);
    std::fill(accessor.Array().begin() + at, accessor.Array().begin() + at + count, Mat4f(1.f));
  }
  // The aim vectors can be fewer than the matrices, so the position is clamped: index 6 with 4
  // vectors inserts at 4.
  const size_t at = std::min<size_t>(index, _aimChildVectors.size());
  _aimChildVectors.insert(_aimChildVectors.begin() + static_cast<std::ptrdiff_t>(at), count, Vec4f(0.f));
  InvalidatePoseCaches();
}

void CCharacterPose::OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  CDataObject::OnDepRemove(source, name, index, count);
  if (!IsControllers(name)) return;
  // Matrices and aim vectors are tested apart because their counts can differ; a removal past the
  // end of one may still concern the other.
  if (index < _matrices.size() && count > 0) {
    {
      CArrayAccessor<Mat4f> accessor(this, __Matrices);
      accessor.Remove(index, count);
    }
    InvalidatePoseCaches();
  }
  if (index < _aimChildVectors.size()) {
    // The sum is made in size_t so that it cannot wrap at 32 bits. With 5 vectors, index 3 and
    // count 4, the end is clamped to 5 and two vectors go.
    const size_t end = std::min<size_t>(_aimChildVectors.size(), size_t(index) + count);
    _aimChildVectors.erase(_aimChildVectors.begin() + index,
                           _aimChildVectors.begin() + static_cast<std::ptrdiff_t>(end));
  }
}

namespace {

// new[order[k]] = old[k]; unchanged unless `order` is a permutation of the positions.
template <class T>
void Permute(std::vector<T>& values, const std::vector<uint32_t>& order) {
  // For example {a, b, c} with order {2, 0, 1} becomes {b, c, a}. The test also refuses an order
  // of another length, which would write outside `permuted`.
  if (!IsPermutation(order, values.size())) return;
  std::vector<T> permuted(values.size());
  for (size_t k = 0; k < order.size(); ++k) permuted[order[k]] = values[k];
  values.swap(permuted);
}

// new[k] = old[sources[k]]; a source past the end gives `fill`.
template <class T>
void Rebuild(std::vector<T>& values, const std::vector<uint32_t>& sources, const T& fill) {
  std::vector<T> rebuilt;
  rebuilt.reserve(sources.size());
  // A source may repeat or be left out: {a, b} with sources {1, 1, 5} becomes {b, b, fill}. The
  // result has as many values as there are sources.
  for (uint32_t source : sources) rebuilt.push_back(source < values.size() ? values[source] : fill);
  values.swap(rebuilt);
}

}  // namespace

void CCharacterPose::OnDepReorder(CDataObject* source, const CAtom& name,
                                  const std::vector<uint32_t>& order) {
  CDataObject::OnDepReorder(source, name, order);
  if (!IsControllers(name)) return;
  {
    CArrayAccessor<Mat4f> accessor(this, __Matrices);
    // Matrices and aim vectors take the same order, so that one controller index keeps naming the
    // same controller in both.
    accessor.Reorder(order);
  }
  Permute(_aimChildVectors, order);
  InvalidatePoseCaches();
}

void CCharacterPose::OnDepReorderRCP(CDataObject* source, const CAtom& name,
                                     const std::vector<uint32_t>& sources) {
  CDataObject::OnDepReorderRCP(source, name, sources);
  if (!IsControllers(name)) return;
  {
    CArrayAccessor<Mat4f> accessor(this, __Matrices);
    std::vector<Mat4f>& matrices = accessor.Array();
    // A longer order first extends the array with identities so that every source is valid.
    uint32_t needed = 0;
    // The highest source decides the size: sources {0, 4, 2} need 5 matrices, so a pose holding 3
    // first gets two identities.
    for (uint32_t s : sources) needed = std::max(needed, s + 1);
    if (needed > matrices.size()) {
      const uint32_t size = static_cast<uint32_t>(matrices.size());
      accessor.Insert(size, needed - size);
      std::fill(matrices.begin() + size, matrices.end(), Mat4f(1.f));
    }
    accessor.ReorderRCP(sources);
  }
  // The aim vectors need no extension first, since Rebuild puts a zero vector wherever a source
  // lies past their end.
  Rebuild(_aimChildVectors, sources, Vec4f(0.f));
  InvalidatePoseCaches();
}

// ---- Deferred invalidation ----

CPoseCacheDeferral::CPoseCacheDeferral() {
  ++deferralDepth;
}

CPoseCacheDeferral::~CPoseCacheDeferral() {
  // Scopes nest, and only the end of the outermost one brings the depth to 0 and flushes.
  if (--deferralDepth == 0) Flush();
}

void CPoseCacheDeferral::Flush() {
  // The poses drop their caches at once, not deferred again, whatever scopes are open.
  const int depth = deferralDepth;
  // With the depth at 0, InvalidatePoseCaches does its full work instead of putting the pose back
  // in the list.
  deferralDepth = 0;
  std::vector<CCharacterPose*> poses;
  // The shared list is emptied before the calls, so the loop runs over a vector of its own.
  poses.swap(DeferredPoses());
  for (CCharacterPose* pose : poses) invalidateDeferred(pose);
  // When Flush is called inside an open scope, restoring the depth lets later writes be deferred
  // again.
  deferralDepth = depth;
}
