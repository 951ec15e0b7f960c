// The transform getters and pose editing of CObject3D: global transforms composed along the chain
// of 3D parents in each kind of pose, the transform mode and the editable-matrix handles.

#include "scene/Object3D.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animation/LayerMixFn.h"
#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/TransformComposition.h"
#include "scene/TransformMatrixAccess.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// Null means the top of the chain: an object without a parent, or one whose direct parent is not a
// 3D object. Anything above such a parent is not looked at, so the recursions below stop there.
const CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<const CObject3D*>(parent) : nullptr;
}

// An object outside any scene counts as not being in animation, so callers then take their pose
// branches.
bool InAnimationContext(const CDataObject* object) {
  const CScene* scene = scenedocument::SceneOf(object);
  return scene && scene->GetInterfaceContextIndex() != 0;
}

// The object's slot in `pose`, or its "LTM" when there is no pose or no slot.
Mat4f SlotOrLTM(const CCharacterPose* pose, const CObject3D* object) {
  return pose ? pose->GetMatrixOrLTM(object) : object->GetLTM();
}

// CMRSKey::Decompose(m) for the rig keys of `object`, remembered per thread with the matrix they
// came from: the controllers' updates ask for the rig keys of the same few objects at every key
// they solve, and decomposing a matrix costs several times more than comparing one. A slot
// answers only for the same matrix bits, so whatever changed the pose or the object is seen, and
// the answer is the decomposition's own.
CMRSKey DecomposeRigMatrix(const CObject3D* object, const Mat4f& m) {
  // Plain values, so that the thread's table needs no construction guard.
  struct Slot {
    // Static storage starts zeroed, so an unused slot holds a null object and cannot match a real
    // one. The pointer is only compared, never followed, so a slot may outlive its object.
    const CObject3D* object;
    float matrix[16];
    float translation[3];
    float rotation[4];
    float scale[3];
  };
  // The memcmp and memcpy below treat the matrix as raw bytes of exactly this size, so a Mat4f
  // with padding or extra members must not compile.
  static_assert(sizeof(Mat4f) == sizeof(float[16]), "a matrix is sixteen floats");
  constexpr unsigned SlotBits = 7;
  static thread_local Slot t_slots[1u << SlotBits];
  const uint64_t hash = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
  // The top 7 bits of the product pick one of 128 slots: the shift is 64 - 7 = 57, which leaves an
  // index from 0 to 127. Two objects that land on the same slot evict each other, which costs a
  // new decomposition but cannot give a wrong key.
  Slot& slot = t_slots[hash >> (64 - SlotBits)];
  CMRSKey key;
  // Both tests are needed: the object because slots are shared, the matrix because the same object
  // is asked about in different poses and after edits. The comparison is bitwise, so 0.0 against
  // -0.0 is a miss and is simply decomposed again.
  if (slot.object == object && std::memcmp(slot.matrix, &m, sizeof m) == 0) {
    key.translationX = slot.translation[0];
    key.translationY = slot.translation[1];
    key.translationZ = slot.translation[2];
    // The slot stores x, y, z, w while the constructor takes w first, hence index 3 in front. Keep
    // this in step with the order written at the end of the function.
    key.rotation = Quatf(slot.rotation[3], slot.rotation[0], slot.rotation[1], slot.rotation[2]);
    key.scaleX = slot.scale[0];
    key.scaleY = slot.scale[1];
    key.scaleZ = slot.scale[2];
    return key;
  }
  key = CMRSKey::Decompose(m);
  slot.object = object;
  std::memcpy(slot.matrix, &m, sizeof m);
  const float translation[3] = {key.translationX, key.translationY, key.translationZ};
  const float rotation[4] = {key.rotation.x, key.rotation.y, key.rotation.z, key.rotation.w};
  const float scale[3] = {key.scaleX, key.scaleY, key.scaleZ};
  std::memcpy(slot.translation, translation, sizeof translation);
  std::memcpy(slot.rotation, rotation, sizeof rotation);
  std::memcpy(slot.scale, scale, sizeof scale);
  return key;
}

// A global transform from the chain of 3D parents, each level's local key given by `localKey`.
template <class LocalKey>
Transform ChainGTT(const CObject3D* object, const LocalKey& localKey) {
  // Recurses to the topmost 3D object, whose key is already global, then composes downwards. For a
  // hand under an arm under a root, the root's key gives the first transform, the arm's key is
  // applied to it, and the hand's key to that result. Each level composes through its own object,
  // so that object's scale flags decide how its parent's scale is handled.
  const CMRSKey key = localKey(object);
  Transform out;
  if (const CObject3D* parent = Parent3D(object))
    object->ComputeGTTfromGTTs_LTK(out, ChainGTT(parent, localKey), key);
  else
    out = Transform(key.Compose(), key.GetScale());
  return out;
}

// The document's current frame (the time-bar frame copied onto the document root), 0 outside one.
int CurrentFrame(const CDataObject* object) {
  const CFileObject* root = object->GetFileRoot();
  return root ? root->GetCurrentFrame() : 0;
}

// Either flag alone turns compensation on; both directions of the conversion below must use this
// same test to stay inverse to each other.
bool CompensatesScale(uint32_t flags) {
  return (flags & (CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo)) != 0;
}

}  // namespace

void CObject3D::ComputeGTTfromGTTs_LTK(Transform& out, const Transform& parentGTT, const CMRSKey& ltk) const {
  out = TransformComposition::ComposeGlobal(parentGTT, ltk, CompensatesScale(_flags));
}

// The reverse of ComputeGTTfromGTTs_LTK: finds the local key that places the object at the wanted
// transform under the given parent. Only the matrix of wantedGTT is read; its separate scale is
// ignored.
void CObject3D::ComputeLTKfromGTTs_GTT(CMRSKey& out, const Transform& parentGTT,
                                       const Transform& wantedGTT) const {
  out = TransformComposition::DecomposeLocal(parentGTT, wantedGTT.matrix, CompensatesScale(_flags));
}

Transform CObject3D::GetNoPoseGTT() const {
  return ChainGTT(this, [](const CObject3D* o) { return CMRSKey::Decompose(o->GetLTM()); });
}

// Walks the parents by calling itself and reads the stored _ltm at each level, where GetNoPoseGTT
// asks GetLTM().
Transform CObject3D::GetNoPoseCTT() const {
  const CMRSKey key = CMRSKey::Decompose(_ltm);
  Transform out;
  if (const CObject3D* parent = Parent3D(this))
    ComputeGTTfromGTTs_LTK(out, parent->GetNoPoseCTT(), key);
  else
    out = Transform(key.Compose(), key.GetScale());
  return out;
}

// Objects without a controller index, or outside a character, have no pose slot and answer with
// their own _ltm. In a ChainGTT walk this is decided per level, so one chain can mix pose slots
// and plain matrices.
Mat4f CObject3D::GetRefPoseLTM() const {
  const CCharacter* character = FindCharacterConst_Tmp();
  if (_controllerIndex < 0 || !character) return _ltm;
  return SlotOrLTM(character->GetRefPose(), this);
}

CMRSKey CObject3D::GetRefPoseLTK() const {
  return CMRSKey::Decompose(GetRefPoseLTM());
}

Transform CObject3D::GetRefPoseGTT() const {
  return ChainGTT(this, [](const CObject3D* o) { return CMRSKey::Decompose(o->GetRefPoseLTM()); });
}

Mat4f CObject3D::GetRefPoseGTM() const {
  return GetRefPoseGTT().matrix;
}

// The old pose is consulted only while a reference pose exists; without one the result is _ltm.
Mat4f CObject3D::GetRefPoseOldLTM() const {
  const CCharacter* character = FindCharacterConst_Tmp();
  if (_controllerIndex < 0 || !character || !character->GetRefPose()) return _ltm;
  return SlotOrLTM(character->GetRefPoseOld(), this);
}

Transform CObject3D::GetRefPoseOldGTT() const {
  return ChainGTT(this, [](const CObject3D* o) { return CMRSKey::Decompose(o->GetRefPoseOldLTM()); });
}

// The bind pose wins over the reference pose, and SlotOrLTM covers the case where the chosen pose
// has no slot for the object.
Mat4f CObject3D::GetBindPoseOrBuildPoseLTM() const {
  const CCharacter* character = FindCharacterConst_Tmp();
  if (_controllerIndex < 0 || !character) return _ltm;
  const CCharacterPose* bind = character->FindBindPose();
  return SlotOrLTM(bind ? bind : character->GetRefPose(), this);
}

void CObject3D::GetBindPoseOrBuildPoseCTM(Mat4f& out) const {
  const CCharacter* character = FindCharacterConst_Tmp();
  if (_controllerIndex < 0 || !character) {
    out = GetNoPoseGTT().matrix;
    return;
  }
  const CCharacterPose* bind = character->FindBindPose();
  out = bind ? character->GetPoseCTM(bind, this) : character->GetRefPoseCTM(this);
}

CMRSKey CObject3D::GetUsefulLTK() const {
  return GetUsefulLTK(FindCharacterConst_Tmp());
}

// In animation the reference pose is always used, since keys there are relative to it. Outside
// animation the current pose comes first, then the bind pose, then the reference pose.
CMRSKey CObject3D::GetUsefulLTK(const CCharacter* character) const {
  if (!character || _controllerIndex < 0) return CMRSKey::Decompose(_ltm);
  const CCharacterPose* pose = character->GetRefPose();
  if (!InAnimationContext(this)) {
    if (const CCharacterPose* current = character->GetCurrentPose())
      pose = current;
    else if (const CCharacterPose* bind = character->FindBindPose())
      pose = bind;
  }
  return DecomposeRigMatrix(this, SlotOrLTM(pose, this));
}

Transform CObject3D::GetUsefulGTT() const {
  return GetUsefulGTT(FindCharacterConst_Tmp());
}

// The character is looked up once and passed to every level, which avoids a search per ancestor.
Transform CObject3D::GetUsefulGTT(const CCharacter* character) const {
  return ChainGTT(this, [character](const CObject3D* o) { return o->GetUsefulLTK(character); });
}

Mat4f CObject3D::GetUsefulGTM() const {
  return GetUsefulGTT().matrix;
}

CMRSKey CObject3D::GetUsefulLTKFromStack(bool useBindPose) const {
  return GetUsefulLTKFromStack(FindCharacterConst_Tmp(), useBindPose);
}

// Unlike GetUsefulLTK, this ignores both the interface context and the current pose. Asking for
// the bind pose when there is none falls back to the reference pose.
CMRSKey CObject3D::GetUsefulLTKFromStack(const CCharacter* character, bool useBindPose) const {
  if (!character || _controllerIndex < 0) return CMRSKey::Decompose(_ltm);
  const CCharacterPose* bind = useBindPose ? character->FindBindPose() : nullptr;
  return DecomposeRigMatrix(this, SlotOrLTM(bind ? bind : character->GetRefPose(), this));
}

namespace {
// Shared by all threads and only a tally: relaxed ordering is enough because no other data is
// published through it.
std::atomic<uint64_t> s_currentLTKMixes{0};
}  // namespace

uint64_t CObject3D::GetCurrentLTKMixCount() {
  return s_currentLTKMixes.load(std::memory_order_relaxed);
}

// In animation the key is mixed from the layers of the current animation at the current frame.
// Outside it, a controller takes its slot in the current pose; with no current pose, or for an
// object without a controller index, the key is mixed from the rig pseudo animation. Only mixes
// for objects with a controller index are counted.
CMRSKey CObject3D::GetCurrentLTK() {
  CCharacter* character = FindCharacter_Tmp();
  if (!character) return CMRSKey::Decompose(_ltm);
  if (InAnimationContext(this)) {
    if (_controllerIndex >= 0) s_currentLTKMixes.fetch_add(1, std::memory_order_relaxed);
    return CLayerMixFn::ComputeMixedLTK(this, character->GetCurrentAnim(), CurrentFrame(this));
  }
  if (_controllerIndex >= 0)
    if (const CCharacterPose* current = character->GetCurrentPose())
      return CMRSKey::Decompose(current->GetMatrixOrLTM(this));
  if (_controllerIndex >= 0) s_currentLTKMixes.fetch_add(1, std::memory_order_relaxed);
  return CLayerMixFn::ComputeMixedLTK(this, character->GetRigPseudoAnim(), CurrentFrame(this));
}

Mat4f CObject3D::GetCurrentLTM() {
  return GetCurrentLTK().Compose();
}

Transform CObject3D::GetCurrentGTT() {
  const CMRSKey key = GetCurrentLTK();
  // The 3D parent is the default space. In animation the space at the current frame replaces it,
  // because the mixed key is expressed in that space; a null space means the key is already
  // global.
  CObject3D* space = const_cast<CObject3D*>(Parent3D(this));
  CCharacter* character = FindCharacter_Tmp();
  if (character && InAnimationContext(this))
    space =
        GetSpaceFromFrame(character->GetCurrentAnim(), static_cast<unsigned>(CurrentFrame(this)), nullptr);
  Transform out;
  if (space)
    ComputeGTTfromGTTs_LTK(out, space->GetCurrentGTT(), key);
  else
    out = Transform(key.Compose(), key.GetScale());
  return out;
}

// Takes the parent's render transform from the caller instead of walking up, so parents must be
// computed before their children. Only the matrix is kept.
void CObject3D::ComputeRenderGTT(const Transform& parentRender) {
  Transform out;
  ComputeGTTfromGTTs_LTK(out, parentRender, GetCurrentLTK());
  _renderGTM = out.matrix;
}

// ---- Transform mode and handles ----

int CObject3D::GetCurrentTransformMode(bool controllersOnly) const {
  // This test precedes the context check, so with controllersOnly set an object without a
  // controller index is never reported as keyed.
  if (controllersOnly && _controllerIndex < 0) return 1;
  // Animation context: keyed (6) when the current layer of the document's current character's
  // current animation has a track for the object, else the "LTM".
  if (InAnimationContext(this)) {
    const CScene* scene = scenedocument::SceneOf(this);
    const CCharacter* current = scene ? scene->GetCurrentCharacter() : nullptr;
    const CAnimation* animation = current ? current->GetCurrentAnim() : nullptr;
    const CAnimStack* stack = animation ? animation->GetCurrentStack() : nullptr;
    return stack && GetTrack(stack) ? 6 : 1;
  }
  const CCharacter* character = FindCharacterConst_Tmp();
  if (!character) return 1;
  const CCharacterPose* current = character->GetCurrentPose();
  // Without a current pose the mode is 5. With the reference pose current it is 3 if a bind pose
  // exists and 4 if not; any other current pose gives 2.
  if (!current) return 5;
  if (current == character->FindRefPose()) return character->FindBindPose() ? 3 : 4;
  return 2;
}

// The caller owns the returned handle and must delete it. Null means there is no matrix to edit
// directly: modes 5 and 6 take their values from a mix, not from a pose slot.
TransformMatrixAccessBase* CObject3D::GetEditMatrixAccess() {
  const int mode = GetCurrentTransformMode(true);
  if (mode == 5 || mode == 6) return nullptr;
  CCharacter* character = FindCharacter_Tmp();
  CCharacterPose* pose = nullptr;
  if (character && mode == 2) pose = character->GetCurrentPose();
  if (character && (mode == 3 || mode == 4)) pose = character->GetRefPose();
  // Mode 1 ends here, as does any mode whose pose cannot be found, and edits the object's own
  // matrix.
  if (!pose) return new TransformMatrixAccessLTM(this);
  return new TransformMatrixAccessBindPose(this, pose);
}

TransformMatrixAccessBase* CObject3D::GetRefPoseEditMatrixAccess() {
  CCharacter* character = FindCharacter_Tmp();
  CCharacterPose* pose = character ? character->GetRefPose() : nullptr;
  return pose ? new TransformMatrixAccessBindPose(this, pose) : nullptr;
}

TransformMatrixAccessBase* CObject3D::GetRefPoseOldEditMatrixAccess() {
  CCharacter* character = FindCharacter_Tmp();
  CCharacterPose* pose = character && _controllerIndex >= 0 ? character->GetRefPoseOld() : nullptr;
  return pose ? new TransformMatrixAccessBindPose(this, pose) : nullptr;
}

// Applies the change on the left of each direct 3D child's local matrix; deeper descendants are
// not visited. Children in mode 5 or 6 give no handle and keep their values.
void CObject3D::CompensateChildrenPivot(const Mat4f& change) {
  for (CDataObject* child : GetChildren()) {
    if (!child->IsObject3D()) continue;
    TransformMatrixAccessBase* handle = static_cast<CObject3D*>(child)->GetEditMatrixAccess();
    if (!handle) continue;
    handle->SetMatrix(change * handle->GetMatrix());
    delete handle;
  }
}

// Both indices address the poses of this object's character, so the source should belong to the
// same one. A pose that is absent, or has no slot for the source, leaves this object's matrix as
// it was.
void CObject3D::CopyPoseMatricesFrom_AC(const CObject3D* source) {
  CCharacter* character = FindCharacter_Tmp();
  if (!character || !source) return;
  for (CCharacterPose* pose :
       {character->FindBindPose(), character->GetRefPose(), character->GetRefPoseOld()}) {
    if (!pose) continue;
    if (const Mat4f* slot = pose->GetMatrix(source->GetControllerIndex()))
      pose->SetMatrix(_controllerIndex, *slot);
  }
}

// The stored index is believed only if the list really holds this object at that place; otherwise
// the list is searched. An index of 5 in a list of 4, for instance, fails the range test before
// GetAt is reached.
int CObject3D::PoseMatricesAccurateCharacterIndex() const {
  const CCharacter* character = FindCharacterConst_Tmp();
  if (!character) return -1;
  const auto& controllers = character->GetControllers();
  if (_controllerIndex >= 0 && static_cast<size_t>(_controllerIndex) < controllers.GetCount() &&
      controllers.GetAt(static_cast<size_t>(_controllerIndex)) == this)
    return _controllerIndex;
  return static_cast<int>(controllers.IndexOf(this));
}
