/*
 * Applies a move, turn or scale matrix to one given object or to the selected 3D objects, by
 * rewriting either rig matrices or animation keys. InitNodeInfoMap picks the path from the
 * transform mode and snapshots global transforms, frames and parent inverses;
 * TransformFromTransMat then works from that snapshot, which later calls reuse while the map is
 * not empty. In the rig, the slots of m_changed carry the transforms already changed in the
 * running execution, so that pivot edition can edit a parent and its child in either order. On
 * animations, each selected key is solved again, and the remaining functions repair animations
 * after a pivot turn or tell which modes are available.
 */
#include "views/ActionTransformBase.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/AnimTransformMemo.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/StackKeyResolver.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MatrixUtils.h"
#include "scene/Object3D.h"
#include "scene/PoseCacheDeferral.h"
#include "scene/Scene.h"
#include "scene/TransformComposition.h"
#include "scene/TransformMatrixAccess.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/GLHostAccess.h"
#include "views/SmartGTTCompute.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <memory>

// Shared by all instances: a pivot turn adds the joints whose animations it had to leave alone,
// and the message function reports them and empties the set. Being a set, it names a joint once
// however many turns added it.
std::set<CJoint*> CActionTransformBase::_jointArrayWithNonUniformScaleInAnimation;

namespace {

using KeyListAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// "The joint %1 has not been updated in animations because some of them contain keys with not
// uniform scale".
constexpr uint32_t kTextNonUniformScaleJoint = 1502;
// Scale channels closer than this count as equal.
constexpr float kUniformScaleEpsilon = 0.00001f;

// Null both for an object without a parent and for one whose parent is not a 3D object, so callers
// test a single result.
CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

// "Flags" 0x2 or 0x4: the object compensates its parent's scale (CObject3D::ComputeGTTfromGTTs_LTK).
bool CompensatesParentScale(const CObject3D* object) {
  return (object->GetFlags() & (CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo)) != 0;
}

bool IsJoint(const CDataObject* object) {
  return object && object->IsKindOf(CJoint::ClassReg());
}

// The reverse foot's locators live in the rig folder above this one: they are told by their class.
bool IsReverseFootLocator(const CDataObject* object) {
  // The registry is searched on the first call only and the answer is kept. When that search finds
  // no class, no object counts as a locator.
  static CDataObjectRegBase* const reg =
      CDataObjectRegBase::GetDataObjectReg(CAtom("class CReverseFootLocator_VK"));
  return object && reg && object->IsKindOf(reg);
}

// An animated camera keeps its children where they are whatever the pivot flag.
bool RefusesPivotEdition(const CObject3D* object) {
  return object->IsKindOf(CCameraAnimated::ClassReg());
}

// A selection is held as a child of the object it selects, hence the GetParent call to reach the
// object.
CObject3D* LastSelected3D(CScene* scene) {
  if (!scene) return nullptr;
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

// The 3D objects of the scene's selection, in selection order.
std::vector<CObject3D*> Selected3D(CScene* scene) {
  std::vector<CObject3D*> objects;
  if (!scene) return objects;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    CDataObject* object = selection->GetParent();
    if (object && object->IsObject3D()) objects.push_back(static_cast<CObject3D*>(object));
  }
  return objects;
}

CCharacter* CurrentCharacter() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  return character && character->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(character)
                                                                  : nullptr;
}

CScene* CurrentScene() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

// The move-rotate-scale tracks of `joint` in every animation of its character, in the order of the
// animations (depth first) and of their stacks.
std::vector<CAnimTrackMRS*> JointTracks(CJoint* joint) {
  // A joint's track stands at the joint's controller index in the track list of each stack. A
  // joint without a character, without an animation folder or with a negative index gets an empty
  // list, which callers treat as having nothing to rewrite.
  std::vector<CAnimTrackMRS*> tracks;
  CCharacter* character = joint->FindCharacter_Tmp();
  CDummy* folder = character ? character->GetAnimDummy() : nullptr;
  const int index = joint->GetControllerIndex();
  if (!folder || index < 0) return tracks;
  std::vector<CAnimation*> animations;
  folder->GetChildrenOfKindRec(animations);
  for (CAnimation* animation : animations)
    for (size_t s = 0; s < animation->GetStackList().GetCount(); ++s) {
      CAnimStack* stack = animation->GetStackList()[s];
      if (!stack) continue;
      const std::vector<CAnimTrackBase*>* list = stack->GetTrackList();
      // A stack's list may be shorter than the index, so the range is checked for each stack
      // before the element is read.
      if (!list || static_cast<size_t>(index) >= list->size()) continue;
      CAnimTrackBase* track = (*list)[index];
      if (track && track->IsKindOf(CAnimTrackMRS::ClassReg()))
        tracks.push_back(static_cast<CAnimTrackMRS*>(track));
    }
  return tracks;
}

// Writes `value` into key `k` of the accessor's list, marking it before and after the change.
void StoreKey(KeyListAccessor& keys, uint32_t k, const CMRSKey& value) {
  keys.MarkElement(k);
  CKeyBase* key = keys.Array()[k].Get();
  if (!key) return;
  // The cast is unchecked: callers must first have obtained the same key through KeyAt, which
  // verifies its range and its kind.
  static_cast<CKeyMRS*>(key)->SetMRS(value);
  keys.MarkElement(k);
}

// Null for an index past the list, an empty entry or a key of another kind. Callers skip such a
// key and go on with the next one.
const CKeyMRS* KeyAt(KeyListAccessor& keys, uint32_t k) {
  if (k >= keys.Array().size()) return nullptr;
  CKeyBase* key = keys.Array()[k].Get();
  static const CSmartStructRegBase* const kind = CKeyMRS::SmartStructReg();
  return CAnimTrackMRS::IsKeyOfKind(key, kind) ? static_cast<const CKeyMRS*>(key) : nullptr;
}

}  // namespace

// ---- Free functions ----

bool ComputeNewTMs(const CObject3D* object, const Mat4f& matrix, const Mat4f& global, const Mat4f& frame,
                   const Mat4f& frameInverse, const TransformComposition::ParentInverse& space, Mat4f& outLTM,
                   CActionTransformBase::ChangedGTT& outGTT) {
  // Read from right to left: the object is taken into the frame, the edit is applied there, and
  // the result is brought back to the world. With a frame at (5,0,0), a 90 degree turn about Z and
  // an object at (6,0,0), the position becomes (1,0,0), then (0,1,0), then (5,1,0).
  const Mat4f d = frame * matrix * frameInverse * global;
  if (!TransformComposition::IsFinite(d)) return false;
  // The local matrix is rebuilt from the decomposed key, so it holds what a translation, rotation
  // and scale can express. The outputs may already be written when the final check fails, so a
  // caller must ignore them on false.
  const CMRSKey key = TransformComposition::DecomposeLocal(space, d, CompensatesParentScale(object));
  outGTT.matrix = d;
  outGTT.scale = key.GetScale();
  outLTM = key.Compose();
  return TransformComposition::IsFinite(outLTM);
}

// Goes from a local key to a global transform under the given parent. The key's scale is stored
// beside the matrix because children that compensate their parent's scale need it separately.
CActionTransformBase::ChangedGTT ChildGTTUnder(const CObject3D* child, const CMRSKey& childKey,
                                               const Transform& parentGTT) {
  CActionTransformBase::ChangedGTT gtt;
  gtt.matrix = TransformComposition::ComposeGlobalMatrix(parentGTT, childKey, CompensatesParentScale(child));
  gtt.scale = childKey.GetScale();
  return gtt;
}

// The opposite of ChildGTTUnder: finds the local matrix that gives `global` under the new parent.
// For plain translations, a child at x = 5 whose parent moves from 3 to 4 goes from local 2 to
// local 1.
Mat4f ChildLTMUnder(const CObject3D* child, const Mat4f& global,
                    const CActionTransformBase::ChangedGTT& parent) {
  const bool compensate = CompensatesParentScale(child);
  const TransformComposition::ParentInverse inverse =
      TransformComposition::InvertParent(parent.matrix, parent.scale, compensate);
  return TransformComposition::DecomposeLocal(inverse, global, compensate).Compose();
}

// ---- Changed transforms ----

void CActionTransformBase::ChangedGTTs::Clear() {
  // Only the recorded bits are reset. Objects keep their slots, so the slot numbers stored in the
  // node infos stay valid from one execution to the next.
  std::fill(m_recorded.begin(), m_recorded.end(), 0);
}

// The next free slot is the current size of m_recorded, and an object already known gets its old
// slot back. Each slot owns three consecutive values, one per pose. Growing m_values can move
// them, so a pointer from Get must not be kept across a call that adds an object.
int CActionTransformBase::ChangedGTTs::SlotOf(const CObject3D* object) {
  const auto [found, added] = m_slots.emplace(object, static_cast<int>(m_recorded.size()));
  if (added) {
    m_recorded.push_back(0);
    m_values.resize(m_values.size() + 3);
  }
  return found->second;
}

// Unlike SlotOf this adds nothing. The -1 of an unknown object can be passed to Get, which answers
// null, but not to Set, which does not check it.
int CActionTransformBase::ChangedGTTs::FindSlot(const CObject3D* object) const {
  const auto found = m_slots.find(object);
  return found == m_slots.end() ? -1 : found->second;
}

// Bit `pose` of the slot's byte tells whether that value was set since the last Clear; a stale
// value is therefore never returned. Slot 2, pose 1 is tested with bit 0x2 and read at index 2 * 3
// + 1 = 7.
const CActionTransformBase::ChangedGTT* CActionTransformBase::ChangedGTTs::Get(int slot, int pose) const {
  if (slot < 0 || !(m_recorded[static_cast<size_t>(slot)] & (1u << pose))) return nullptr;
  return &m_values[static_cast<size_t>(slot) * 3 + static_cast<size_t>(pose)];
}

// Without `replace` the first value recorded wins. Edited objects replace, so that their edit
// supersedes what was recorded for them as children; compensated children do not, so that their
// own earlier edit stays.
void CActionTransformBase::ChangedGTTs::Set(int slot, int pose, const ChangedGTT& value, bool replace) {
  unsigned char& recorded = m_recorded[static_cast<size_t>(slot)];
  const unsigned char bit = static_cast<unsigned char>(1u << pose);
  if ((recorded & bit) && !replace) return;
  recorded |= bit;
  m_values[static_cast<size_t>(slot) * 3 + static_cast<size_t>(pose)] = value;
}

// ---- Filling the maps ----

void CActionTransformBase::AddNodeInfoRig(CObject3D* object, std::map<CObject3D*, NodeInfo>& nodes,
                                          SmartGTTComputeRig& rig) {
  // Poses are numbered the same way throughout the rig path: 0 is the current one, 1 the reference
  // pose and 2 the old reference pose. The arrays below, the accesses and the slots of m_changed
  // all rely on that order.
  NodeInfo info;
  info.m_refPoseGtt = rig.GetGTT_RefPose(object);
  info.m_parentRefPoseGtt = rig.GetGTTp_RefPose(object);
  info.m_refPoseOldGtt = rig.GetGTT_RefPoseOld(object);
  info.m_parentRefPoseOldGtt = rig.GetGTTp_RefPoseOld(object);
  info.m_spaceGtts = {rig.GetGTTp_Current(object)};
  info.m_gtts = {rig.GetGTT_Current(object)};
  info.m_frames = {rig.GetSpinnerMatFrame(object)};
  // The reference poses take the edit in their own frames: the current frame carried by each
  // pose's global transform, at that pose's position.
  const Mat4f& frame = info.m_frames[0];
  const Mat4f gttInverse = glm::inverse(info.m_gtts[0].matrix);
  const Transform* spaces[3] = {&info.m_spaceGtts[0], &info.m_parentRefPoseGtt, &info.m_parentRefPoseOldGtt};
  const Transform* globals[3] = {&info.m_gtts[0], &info.m_refPoseGtt, &info.m_refPoseOldGtt};
  const bool compensate = CompensatesParentScale(object);
  for (int p = 0; p < 3; ++p) {
    NodeInfo::PoseFrame& pose = info.m_poseFrames[p];
    if (p == 0) {
      pose.frame = frame;
    } else {
      // If the reference pose is turned 90 degrees about Z from the current one, a frame axis
      // along world X comes out along world Y, so the edit acts on the same axis of the object in
      // both poses.
      pose.frame = globals[p]->matrix * gttInverse * frame;
      pose.frame[3] = globals[p]->matrix[3];
    }
    pose.frameInverse = glm::inverse(pose.frame);
    // The inverses are taken once here since they depend on the snapshot alone, not on the matrix
    // of a given execution.
    pose.space = TransformComposition::InvertParent(spaces[p]->matrix, spaces[p]->scale, compensate);
  }
  // The frame as seen from the object's own axes; the pivot turn of a joint uses it to express its
  // matrix in the space of the animation keys.
  info.m_localFrame = gttInverse * frame;
  nodes[object] = std::move(info);
}

void CActionTransformBase::AddNodeInfoAnim(CObject3D* object, std::map<CObject3D*, NodeInfo>& nodes,
                                           SmartGTTComputeAnim& anim,
                                           const std::vector<CAnimTrackBase*>& tracks) {
  // An object is left out unless the stack has, at its controller index, a move-rotate-scale track
  // that targets this very object. Later code relies on this when it casts m_track without a check
  // and when it takes a null m_track as the sign of the rig path.
  const int index = object->GetControllerIndex();
  if (index < 0 || static_cast<size_t>(index) >= tracks.size()) return;
  CAnimTrackBase* track = tracks[index];
  if (!track || track->GetTarget() != object || !track->IsKindOf(CAnimTrackMRS::ClassReg())) return;
  NodeInfo info;
  info.m_spaceGtts = anim.GetSpaceGTTs(object);
  info.m_gtts = anim.GetGTTs(object);
  info.m_frames = anim.GetSpinnerMatFrame(object);
  info.m_track = track;
  const bool compensate = CompensatesParentScale(object);
  // The per-key arrays run parallel to m_keyIndices. The shortest of the three sources sets the
  // length, and loops bounded by m_oldRotations.size() stay inside all of them.
  const size_t keys = std::min({info.m_spaceGtts.size(), info.m_gtts.size(), info.m_frames.size()});
  for (size_t i = 0; i < keys; ++i) {
    const Transform& space = info.m_spaceGtts[i];
    info.m_frameInverses.push_back(glm::inverse(info.m_frames[i]));
    info.m_spaceInverses.push_back(TransformComposition::InvertParent(space.matrix, space.scale, compensate));
    // The local rotation before the edit, kept so that a turn can be undone on the children
    // without decomposing the old transform at each execution.
    info.m_oldRotations.push_back(
        TransformComposition::DecomposeLocal(info.m_spaceInverses.back(), info.m_gtts[i].matrix, compensate)
            .rotation);
  }
  nodes[object] = std::move(info);
}

void CActionTransformBase::InitNodeInfoMap(CScene* scene, CObject3D* object,
                                           const std::vector<unsigned>* keyIndices, unsigned orientation,
                                           CAnimStack* stack, const std::set<CObject3D*>* excluded) {
  // A snapshot already taken is kept. Recollecting after an execution would read transforms that
  // were already edited, and the next matrix would be applied on top of them.
  if (!m_nodeInfos.empty()) return;
  if (!stack) {
    CDialogManager* manager = CDialogManager::GetOrNot();
    CDataObject* current = manager ? manager->GetCurrentStack() : nullptr;
    if (current && current->IsKindOf(CAnimStack::ClassReg())) stack = static_cast<CAnimStack*>(current);
  }
  if (object) {
    // A given object decides the mode by itself; otherwise the last selected object decides for
    // the whole selection, and the mode is 0 when there is none.
    m_transformMode = object->GetCurrentTransformMode(false);
  } else {
    CObject3D* last = LastSelected3D(scene);
    m_transformMode = last ? CSpinnerDialog::CanTransformObject(last, scene, 3, -1) : 0;
  }
  const auto isExcluded = [excluded](CObject3D* o) { return excluded && excluded->count(o); };

  // These modes edit the rig's matrices; the others go on to the keys of a stack. The map is
  // filled by one path or the other, never by both. The exclusion set and the CanEditPivot test
  // apply to the selection, not to an object given explicitly.
  if ((m_transformMode >= 1 && m_transformMode <= 4) || m_transformMode == 7) {
    SmartGTTComputeRig rig(orientation, scene);
    if (object) {
      AddNodeInfoRig(object, m_nodeInfos, rig);
      return;
    }
    for (CObject3D* selected : Selected3D(scene))
      if (selected->CanEditPivot() && !isExcluded(selected)) AddNodeInfoRig(selected, m_nodeInfos, rig);
    return;
  }

  // The animation path: without a stack there is nothing to key, and nothing is collected.
  if (!stack) return;
  const std::vector<CAnimTrackBase*>* trackList = stack->GetTrackList();
  if (!trackList) return;
  const std::vector<CAnimTrackBase*> tracks = *trackList;
  m_keyIndices.clear();
  // The keys come from the caller if given, else from the stack's selection, else key 0 alone. A
  // selection array with bytes 0, 1, 0, 1 gives keys 1 and 3; a selection with no byte set gives
  // no key, not key 0.
  if (keyIndices) {
    m_keyIndices = *keyIndices;
  } else {
    const CAnimStackSelection* selection = nullptr;
    for (CDataObject* child : stack->GetChildren())
      if (child->IsKindOf(CAnimStackSelection::ClassReg())) {
        selection = static_cast<const CAnimStackSelection*>(child);
        break;
      }
    if (selection) {
      const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
      for (unsigned k = 0; k < bytes.size(); ++k)
        if (bytes[k]) m_keyIndices.push_back(k);
    } else {
      m_keyIndices.push_back(0);
    }
  }
  // Keys past the stack's times cannot be edited.
  const unsigned keyCount = stack->GetTimeArraySize();
  // This must come before the anim computer is built, because its results are matched to
  // m_keyIndices by position. With 3 times in the stack, keys 1 and 3 are reduced to key 1.
  m_keyIndices.erase(std::remove_if(m_keyIndices.begin(), m_keyIndices.end(),
                                    [keyCount](unsigned k) { return k >= keyCount; }),
                     m_keyIndices.end());

  // Collecting only reads the document: the selection's common parents are evaluated once per key.
  const CAnimTransformMemo memo;
  SmartGTTComputeAnim anim(stack, m_keyIndices, orientation, scene);
  // The unselected children go to a map of their own, used by the rotation that keeps children in
  // place. Selected children are left out there, as they take the edit themselves.
  const auto addWithChildren = [&](CObject3D* o) {
    AddNodeInfoAnim(o, m_nodeInfos, anim, tracks);
    for (CDataObject* child : o->GetChildren())
      if (child->IsObject3D() && !child->IsSelected())
        AddNodeInfoAnim(static_cast<CObject3D*>(child), m_childNodeInfos, anim, tracks);
  };
  if (object) {
    addWithChildren(object);
    return;
  }
  for (CObject3D* selected : Selected3D(scene))
    if (!isExcluded(selected)) addWithChildren(selected);
}

// ---- Transforming ----

void CActionTransformBase::ComputeTransform(const CObject3D* object, const Mat4f& matrix,
                                            const Transform& spaceGTT, const Transform& gtt,
                                            const Mat4f& frame, Mat4f& outCompensation, CMRSKey& outKey,
                                            Transform& outGTT) {
  // The same passage through the frame as in ComputeNewTMs, with the scale beside the global
  // matrix set to 1.
  outGTT = Transform(frame * matrix * glm::inverse(frame) * gtt.matrix, Vec3f(1.f));
  object->ComputeLTKfromGTTs_GTT(outKey, spaceGTT, outGTT);
  CMRSKey old;
  object->ComputeLTKfromGTTs_GTT(old, spaceGTT, gtt);
  // This is the turn that, applied after the new rotation, gives the old one back. For turns about
  // one axis, going from 10 to 40 degrees yields -30.
  const Quatf q = glm::inverse(outKey.rotation) * old.rotation;
  outCompensation = glm::mat4_cast(q);
}

void CActionTransformBase::TransformFromTransMat(CScene* scene, int kind, unsigned orientation,
                                                 unsigned char flags, const Mat4f& matrix,
                                                 unsigned channelMask, CObject3D* object,
                                                 const std::vector<unsigned>* keyIndices,
                                                 bool showNonUniformScaleMessage, CAnimStack* stack,
                                                 bool orthonormalize, const std::set<CObject3D*>* excluded,
                                                 bool checkTransformable) {
  // The edited objects start from the snapshot's transforms, so `matrix` is the whole change since
  // the snapshot, not a step added to the previous call.
  InitNodeInfoMap(scene, object, keyIndices, orientation, stack, excluded);
  if (m_nodeInfos.empty()) return;

  const bool sticky = AreStickyAimModesAvailable();
  const bool aim = (flags & FlagStickyAim) && sticky;
  const bool second = (flags & FlagStickySecondAxis) && sticky;
  const bool keepDirection = (flags & FlagKeepSecondAxisDirection) && sticky;
  // Rotation is written to the keys whatever the kind of edit, so a move or a scale also stores
  // the rotation solved along with it.
  const unsigned keyMask = channelMask | RotateXYZ;
  // Looking at the first node is enough, since one path fills the whole map and the animation path
  // admits no node without a track.
  const bool rigPath = m_nodeInfos.begin()->second.m_track == nullptr;
  // The turn each key took, for the unselected children of a rotation keeping them in place.
  const bool keepChildren = kind == KindRotateKeepChildren && !rigPath;
  // One turn per key, at the same position as in m_keyIndices. An entry stays identity when no
  // turn is computed for its key, which makes the children's correction neutral.
  std::vector<Mat4f> compensation(keepChildren ? m_keyIndices.size() : 0, Mat4f(1.f));
  m_changed.Clear();
  // Slots are given out on the first execution only and survive Clear.
  if (rigPath && m_nodeInfos.begin()->second.m_slot < 0) {
    // The objects an execution may change: the nodes and their 3D children.
    for (auto& [o, info] : m_nodeInfos) {
      info.m_slot = m_changed.SlotOf(o);
      for (CDataObject* child : o->GetChildren())
        if (child->IsObject3D()) m_changed.SlotOf(static_cast<CObject3D*>(child));
    }
    // A second pass is needed because the map is ordered by pointer, so a parent may come after
    // its child. A parent that is neither a node nor a child of one gets -1 and counts as
    // unchanged.
    for (auto& [o, info] : m_nodeInfos)
      if (CObject3D* parent = Parent3D(o)) info.m_parentSlot = m_changed.FindSlot(parent);
  }
  CObject3D* const last = LastSelected3D(scene);
  // The poses' caches drop once per execution rather than at each slot written; they are read
  // again only by the sticky modes and the constraints told of a pivot turn, which flush first.
  const CPoseCacheDeferral deferred;
  const bool snapping = kind == KindMove && scene && scene->GetInterfaceContextIndex() == 0;

  for (auto& [o, info] : m_nodeInfos) {
    if (checkTransformable && CSpinnerDialog::CanTransformObject(o, scene, 3, -1) == 0) continue;
    const bool pivot = (flags & FlagPivotEdition) && !RefusesPivotEdition(o);

    if (rigPath) {
      // The accesses, the mode and the presence of a reference pose are fetched on the node's
      // first turn and reused afterwards. The two reference accesses exist in mode 2 only, so
      // later code tests them before use.
      if (!info.m_accessesMade) {
        info.m_accessesMade = true;
        info.m_accesses[0].reset(o->GetEditMatrixAccess());
        info.m_mode = o->GetCurrentTransformMode(true);
        const CCharacter* character = o->FindCharacter_Tmp();
        info.m_hasRef = character && character->GetRefPose();
        if (info.m_mode == 2) {
          if (info.m_hasRef) info.m_accesses[1].reset(o->GetRefPoseEditMatrixAccess());
          info.m_accesses[2].reset(o->GetRefPoseOldEditMatrixAccess());
        }
      }
      TransformMatrixAccessBase* const access = info.m_accesses[0].get();
      if (!access) continue;
      // With pivot edition an object changed earlier in this execution (the object itself, or its
      // parent as a space) is read from its new transform.
      const auto newTMs = [&](int p, const Mat4f& global, Mat4f& outLTM, ChangedGTT& outGTT) {
        const NodeInfo::PoseFrame& frame = info.m_poseFrames[p];
        // Without pivot edition both stay null and the object is edited from its snapshot, even if
        // its parent is edited as well.
        const ChangedGTT* own = pivot ? m_changed.Get(info.m_slot, p) : nullptr;
        const ChangedGTT* space = pivot ? m_changed.Get(info.m_parentSlot, p) : nullptr;
        if (!space)
          return ComputeNewTMs(o, matrix, own ? own->matrix : global, frame.frame, frame.frameInverse,
                               frame.space, outLTM, outGTT);
        // The inverse in the snapshot belongs to the parent's old transform; once the parent has
        // changed, using it would place the object as if the parent had not moved.
        const TransformComposition::ParentInverse inverse =
            TransformComposition::InvertParent(space->matrix, space->scale, CompensatesParentScale(o));
        return ComputeNewTMs(o, matrix, own ? own->matrix : global, frame.frame, frame.frameInverse, inverse,
                             outLTM, outGTT);
      };
      Mat4f newLTM;
      ChangedGTT newGTT;
      // A result that is not finite skips the object before anything is written, so its poses and
      // its children stay as they are.
      if (!newTMs(0, info.m_gtts[0].matrix, newLTM, newGTT)) continue;
      const int mode = info.m_mode;
      const bool hasRef = info.m_hasRef;

      // With a bind pose current, the reference poses take the same edit in their own frames.
      TransformMatrixAccessBase* const refAccess = info.m_accesses[1].get();
      TransformMatrixAccessBase* const refOldAccess = info.m_accesses[2].get();
      Mat4f refLTM(1.f), refOldLTM(1.f);
      ChangedGTT refGTT, refOldGTT;
      bool refValid = false, refOldValid = false;
      if (mode == 2) {
        if (hasRef) refValid = refAccess && newTMs(1, info.m_refPoseGtt.matrix, refLTM, refGTT);
        refOldValid = refOldAccess && newTMs(2, info.m_refPoseOldGtt.matrix, refOldLTM, refOldGTT);
      }

      // A move of the last selected object in the rig snaps its position onto the world axes and
      // the plane x = 0 as the Spinner's rules accept; the views repaint when the snapping state
      // changes, to show it.
      if (snapping && o == last) {
        Mat4f g = newGTT.matrix;
        // Since global = parent * local, the parent is recovered as global * inverse(local). For
        // plain translations, global x = 5 and local x = 2 give a parent at 3; a position snapped
        // to 0 then needs local x = -3.
        const Mat4f parent = newGTT.matrix * glm::inverse(newLTM);
        Vec4f position = g[3];
        unsigned state = CSpinnerDialog::_snappingToAxis;
        CSpinnerDialog::SnapPlaneOrigin(position, CSpinnerDialog::SnapAxisX);
        if (CSpinnerDialog::_snappingToAxis != state) InvalidateRenderingHost();
        // Read again because the first snap may have changed the state; comparing with the older
        // value could miss or repeat a repaint.
        state = CSpinnerDialog::_snappingToAxis;
        CSpinnerDialog::SnapPlaneXWithCameraFacingCriteria(position);
        if (CSpinnerDialog::_snappingToAxis != state) InvalidateRenderingHost();
        g[3] = position;
        const Mat4f snappedLTM = glm::inverse(parent) * g;
        // When the parent cannot be inverted the snapped matrix is not finite, and the unsnapped
        // pair is kept whole.
        if (TransformComposition::IsFinite(snappedLTM)) {
          newGTT.matrix = g;
          newLTM = snappedLTM;
        }
      }

      // Both matrices are treated, so that the global recorded for the children is cleaned in the
      // same way as the local one written to the object.
      if (orthonormalize) {
        glm::OrthonormalizeMatrix(newLTM);
        glm::OrthonormalizeMatrix(newGTT.matrix);
      }
      access->SetMatrix(newLTM);
      // Recorded before the children are visited: their compensation looks up the parent's new
      // transform in m_changed.
      m_changed.Set(info.m_slot, 0, newGTT, true);

      if (mode == 2) {
        // A pose whose edit failed keeps the object, and its children are compensated against
        // the unchanged transform.
        if (refValid) {
          refAccess->SetMatrix(refLTM);
          m_changed.Set(info.m_slot, 1, refGTT, true);
        }
        if (refOldValid) {
          refOldAccess->SetMatrix(refOldLTM);
          m_changed.Set(info.m_slot, 2, refOldGTT, true);
        }
        // Animation keys hold rotations in the joint's own axes, so turning those axes in mode 2
        // calls for rewriting the keys. A non-uniform scale along the old axes cannot in general
        // be expressed along turned ones, so such a joint keeps its animations and is listed for
        // the message instead.
        if (IsJoint(o) && kind == KindRotate && pivot) {
          CJoint* joint = static_cast<CJoint*>(o);
          if (HasAnimationNonUniformScale(joint)) {
            _jointArrayWithNonUniformScaleInAnimation.insert(joint);
            if (showNonUniformScaleMessage)
              DisplayMessageAboutAnimationNoRecomputedBecauseTheyHaveJointWithNonUniformScale();
          } else {
            // Brings the turn from the edit's frame into the joint's local axes. If l takes X to
            // Y, a turn about the frame's X becomes a turn about the joint's Y.
            const Mat4f& l = info.m_localFrame;
            RecomputeAnimationAfterPivotReorientation(joint, l * matrix * glm::inverse(l), true);
          }
        }
      }

      // Pivot edition: the children keep their global transforms, in every pose the edit changed.
      if (pivot) {
        size_t childIndex = 0;
        for (CDataObject* node : o->GetChildren()) {
          if (!node->IsObject3D()) continue;
          auto* x = static_cast<CObject3D*>(node);
          // Places are matched to the 3D children by position, and the reference is taken after
          // the list has grown. If another child now stands at that position, the place is reset
          // so that it does not write through the accesses of the former one.
          if (childIndex == info.m_childPlaces.size()) info.m_childPlaces.emplace_back();
          NodeInfo::ChildPlace& place = info.m_childPlaces[childIndex++];
          if (place.child != x) {
            place = NodeInfo::ChildPlace();
            place.child = x;
          }
          if (!place.accessesMade) {
            place.accessesMade = true;
            place.accesses[0].reset(x->GetEditMatrixAccess());
            if (mode == 2) {
              if (hasRef) place.accesses[1].reset(x->GetRefPoseEditMatrixAccess());
              place.accesses[2].reset(x->GetRefPoseOldEditMatrixAccess());
            }
            // A child needs an access for each pose in play; otherwise it is skipped in all of
            // them, so that its poses do not drift apart.
            place.usable =
                place.accesses[0] && (mode != 2 || ((!hasRef || place.accesses[1]) && place.accesses[2]));
          }
          if (!place.usable) continue;
          TransformMatrixAccessBase* const accX = place.accesses[0].get();
          TransformMatrixAccessBase* const accXr = place.accesses[1].get();
          TransformMatrixAccessBase* const accXo = place.accesses[2].get();
          const int slotX = m_changed.SlotOf(x);
          const auto compensate = [&](int p, const TransformMatrixAccessBase& acc, const Transform& parentOld,
                                      Mat4f& ltm, ChangedGTT& gtt) {
            const unsigned char bit = static_cast<unsigned char>(1u << p);
            // A child already changed in this execution is read from its access, which holds the
            // new local matrix. Otherwise its first global transform is reused on later
            // executions, because by then the access may hold a matrix compensated by an earlier
            // one.
            if (m_changed.Get(slotX, p)) {
              gtt = ChildGTTUnder(x, CMRSKey::Decompose(acc.GetMatrix()), parentOld);
            } else if (place.known & bit) {
              gtt = place.gtts[p];
            } else {
              gtt = ChildGTTUnder(x, CMRSKey::Decompose(acc.GetMatrix()), parentOld);
              place.gtts[p] = gtt;
              place.known |= bit;
            }
            // Null when this pose of the parent was not changed; the child is then solved against
            // the old transform and keeps its place.
            const ChangedGTT* parentNew = m_changed.Get(info.m_slot, p);
            ltm = ChildLTMUnder(x, gtt.matrix,
                                parentNew ? *parentNew : ChangedGTT{parentOld.matrix, parentOld.scale});
          };
          Mat4f ltmX;
          ChangedGTT gttX;
          compensate(0, *accX, info.m_gtts[0], ltmX, gttX);
          Mat4f ltmXr(1.f), ltmXo(1.f);
          ChangedGTT gttXr, gttXo;
          if (accXr) compensate(1, *accXr, info.m_refPoseGtt, ltmXr, gttXr);
          if (accXo) compensate(2, *accXo, info.m_refPoseOldGtt, ltmXo, gttXo);
          accX->SetMatrix(ltmX);
          m_changed.Set(slotX, 0, gttX, false);
          if (accXr) {
            accXr->SetMatrix(ltmXr);
            m_changed.Set(slotX, 1, gttXr, false);
          }
          if (accXo) {
            accXo->SetMatrix(ltmXo);
            m_changed.Set(slotX, 2, gttXo, false);
          }
        }
      }

      // Sticky aiming works on a single moved joint. The second-axis flag has an effect only
      // together with the aim flag, since it is read inside this branch.
      if (IsJoint(o) && kind == KindMove && m_nodeInfos.size() == 1 && aim) {
        CPoseCacheDeferral::Flush();
        if (second)
          ComputeStickySecondAxis(o, info, keepDirection);
        else
          ComputeStickyAim(o, info);
      }
      continue;
    }

    // The animation path: the selected keys of the object's track.
    auto* track = static_cast<CAnimTrackMRS*>(info.m_track);
    CAnimStack* trackStack = track->GetAnimStack();
    // A track outside any stack has no key times to solve against, so it is passed over.
    if (!trackStack) continue;
    KeyListAccessor keys(track, CAnimTrackBase::__KeyList);
    const CMRSKey base = o->GetUsefulLTK();
    const unsigned trackMask = track->GetChannelMask();
    const bool compensate = CompensatesParentScale(o);
    // A plain move-rotate-scale track solves its layers without the new global transform (a chain
    // controller's track reads it): the layers are looked up once for all its keys.
    const bool plainTrack = track->IsClassOf(CAnimTrackMRS::ClassReg());
    const CStackKeyResolver resolver(plainTrack ? track : nullptr);
    for (size_t i = 0; i < m_keyIndices.size() && i < info.m_oldRotations.size(); ++i) {
      const unsigned k = m_keyIndices[i];
      const CKeyMRS* current = KeyAt(keys, k);
      if (!current) continue;
      // ComputeTransform, from the inverses and the old key taken with the snapshot.
      const Mat4f newGTM = info.m_frames[i] * matrix * info.m_frameInverses[i] * info.m_gtts[i].matrix;
      const CMRSKey key = TransformComposition::DecomposeLocal(info.m_spaceInverses[i], newGTM, compensate);
      // Taken from the new rotation before the layers are resolved, in the same way as in
      // ComputeTransform.
      if (keepChildren) compensation[i] = glm::mat4_cast(glm::inverse(key.rotation) * info.m_oldRotations[i]);
      CMRSKey relative = key;
      CMRSKey::ComputeKey(relative, key, base, trackMask);
      const CMRSKey resolved =
          plainTrack ? resolver.ResolveOnKey(relative, k)
                     : track->ResolveStackMRS(relative, Transform(newGTM, Vec3f(1.f)), trackStack->Time(k));
      // Starting from the stored key and copying only the channels of the mask leaves the others
      // as they were.
      CMRSKey value = current->GetMRS();
      value.Copy(resolved, keyMask);
      StoreKey(keys, k, value);
    }
  }

  // Rotating with the children kept in place: the unselected children take the opposite turn.
  if (keepChildren) {
    const unsigned childMask = channelMask;
    for (auto& [x, info] : m_childNodeInfos) {
      if (IsReverseFootLocator(x)) continue;
      auto* track = static_cast<CAnimTrackMRS*>(info.m_track);
      CAnimStack* trackStack = track->GetAnimStack();
      CController3D* constraint = x->GetConstraint();
      const CMRSKey base = x->GetUsefulLTK();
      const unsigned trackMask = track->GetChannelMask();
      KeyListAccessor keys(track, CAnimTrackBase::__KeyList);
      for (size_t i = 0; i < m_keyIndices.size(); ++i) {
        const unsigned k = m_keyIndices[i];
        // The constraint is asked for each key, since its answer depends on the stack and the key;
        // any answer other than 1 leaves that key alone.
        if (constraint && constraint->ConstraintAllowsSpinnerTransform(x, trackStack, k, RotateXYZ) != 1)
          continue;
        const CKeyMRS* current = KeyAt(keys, k);
        if (!current) continue;
        CMRSKey value = current->GetMRS();
        // The correction goes on the left, between parent and child. For turns about one axis, a
        // parent going from 10 to 40 degrees gives -30; a child at 20 becomes -10, and the sum
        // stays 30. Only the channels of channelMask are then written back.
        const Mat4f w = compensation[i] * value.ComputeValueMatrix(base, childMask);
        CMRSKey nk = value;
        CMRSKey::ComputeKey(nk, w, base, trackMask);
        value.Copy(nk, childMask);
        StoreKey(keys, k, value);
      }
    }
  }
}

// ---- Pivot reorientation of animations ----

void CActionTransformBase::RecomputeAnimationAfterPivotReorientation(CJoint* joint, const Mat4f& r,
                                                                     bool isPivotJoint) {
  // All keys of all the joint's animations are rewritten, not just the selected ones, because the
  // axes they refer to have changed.
  for (CAnimTrackMRS* track : JointTracks(joint)) {
    KeyListAccessor keys(track, CAnimTrackBase::__KeyList);
    for (uint32_t k = 0; k < keys.Array().size(); ++k) {
      const CKeyMRS* current = KeyAt(keys, k);
      if (!current) continue;
      CMRSKey value = current->GetMRS();
      if (isPivotJoint) {
        const Vec4f q(value.rotation.x, value.rotation.y, value.rotation.z, value.rotation.w);
        // A row vector times R equals the inverse turn applied to it, so the key keeps its angle
        // and its axis is expressed in the turned axes. With R a 90 degree turn about Z, a key of
        // 30 degrees about X becomes 30 degrees about -Y. The w part is unchanged as long as R
        // carries no translation.
        const Vec4f turned = q * r;  // row vector times R
        // The quaternion constructor takes w first, while the vector holds it last.
        value.rotation = Quatf(turned.w, turned.x, turned.y, turned.z);
      } else {
        // A child's position is measured in its parent's axes, so it takes the inverse turn too:
        // with the same R, (2,0,0) becomes (0,-2,0).
        const Vec3f moved = value.GetTranslation() * glm::mat3(r);  // row vector times R's 3x3
        value.translationX = moved.x;
        value.translationY = moved.y;
        value.translationZ = moved.z;
      }
      StoreKey(keys, k, value);
    }
  }
  // Only direct child joints are visited: the nested call passes false, which stops the descent
  // there. Deeper joints hang from axes that were not turned.
  if (isPivotJoint)
    for (CDataObject* child : joint->GetChildren())
      if (IsJoint(child)) RecomputeAnimationAfterPivotReorientation(static_cast<CJoint*>(child), r, false);
  std::set<CController3D*> constraints;
  if (joint->HasConstrainedDescendants(constraints)) {
    CPoseCacheDeferral::Flush();
    for (CController3D* controller : constraints) controller->OnReorient();
  }
}

// One key with unequal scales in any animation is enough to refuse the joint. Comparing x with y
// and y with z covers the third pair: x and z can then differ by at most about twice the
// tolerance.
bool CActionTransformBase::HasAnimationNonUniformScale(CJoint* joint) {
  for (CAnimTrackMRS* track : JointTracks(joint))
    for (uint32_t k = 0; k < track->GetKeyCount(); ++k) {
      const CKeyMRS* key = track->GetKeyMRS(k);
      if (!key) continue;
      const Vec3f s = key->GetMRS().GetScale();
      const float xy = s.x - s.y;
      const float yz = s.y - s.z;
      // Written as the negation of "within range" so that a difference that is not a number counts
      // as non-uniform. A scale of (2,2,2) passes, while (1,1,1.001) is caught by its second pair.
      if (!(xy > -kUniformScaleEpsilon && xy < kUniformScaleEpsilon) ||
          !(yz > -kUniformScaleEpsilon && yz < kUniformScaleEpsilon))
        return true;
    }
  return false;
}

void CActionTransformBase::DisplayMessageAboutAnimationNoRecomputedBecauseTheyHaveJointWithNonUniformScale() {
  CLogProgressManager* log = CLogProgressManager::GetOrNot();
  for (CJoint* joint : _jointArrayWithNonUniformScaleInAnimation)
    if (log)
      log->PostLogMessage(QString(CLocalString(kTextNonUniformScaleJoint)).arg(joint->GetName().GetName()),
                          CLogProgressManager::LogWarning, true);
  // Emptied even when there is no log to post to, so that old joints do not turn up in a later
  // message.
  _jointArrayWithNonUniformScaleInAnimation.clear();
}

// ---- Availability ----

bool CActionTransformBase::IsInBindOrBuildPose() {
  CCharacter* character = CurrentCharacter();
  if (!character) return false;
  const int mode = character->GetCurrentTransformMode(false);
  return mode == 2 || mode == 4;
}

// Every selected object must be a joint, and an empty selection refuses. TransformFromTransMat
// checks this itself, so sticky flags passed at another time are ignored.
bool CActionTransformBase::AreStickyAimModesAvailable() {
  if (!IsInBindOrBuildPose()) return false;
  CScene* scene = CurrentScene();
  if (!scene) return false;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  if (selections.empty()) return false;
  for (CSelection* selection : selections)
    if (!IsJoint(selection->GetParent())) return false;
  return true;
}

bool CActionTransformBase::IsPivotModeAvailable() {
  if (!IsInBindOrBuildPose()) return false;
  CScene* scene = CurrentScene();
  if (!scene) return false;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  // One selected object that is not a reverse foot locator is enough, unlike the sticky modes,
  // which ask it of the whole selection. An empty selection gives false.
  for (CSelection* selection : selections)
    if (!IsReverseFootLocator(selection->GetParent())) return true;
  return false;
}
