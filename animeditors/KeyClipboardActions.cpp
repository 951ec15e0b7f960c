/*
 * Decides when the key copy, paste, paste-after and mirror commands may run, and carries them out.
 * In each action CanSelfExec tests the current scene, layer and selection, SelfExec hands
 * ActionInfo to the action manager, and Execute does the work. The copy and paste actions pass
 * straight on to CClipboard, while the mirror works here and takes its channel mask as a
 * parameter. With a current layer it gathers the objects, builds one set of records from them and
 * only then writes the records to the tracks. Without a layer it mirrors global matrices of the
 * current pose and writes them from parent to child.
 */
#include "animeditors/KeyClipboardActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/ClipboardData.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/ClassRegManager.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/MRSKey.h"
#include "scene/MirrorPreferences.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/SymmetricalInfo.h"
#include "scene/Transform.h"
#include "scene/TransformMatrixAccess.h"
#include "transformui/TransformDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/gtc/matrix_transform.hpp>

#include <list>
#include <memory>

CUserActionInfo<CActionCopyKeys> CActionCopyKeys::ActionInfo("CActionCopyKeys", 0);
CUserActionInfo<CActionPasteKeys> CActionPasteKeys::ActionInfo("CActionPasteKeys", 0);
CUserActionInfo<CActionPasteKeysAfter> CActionPasteKeysAfter::ActionInfo("CActionPasteKeysAfter", 0);
CUserActionInfo<CActionSymmetricalKeys> CActionSymmetricalKeys::ActionInfo("CActionSymmetricalKeys", 0);

namespace {

// "Mirror values / Right and left keyable controllers are not identical ..."
constexpr unsigned kMissingPartnerText = 985;

// Null without a dialog manager, and also when the manager's current scene is not a CScene, so
// callers need just one null test.
CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CScene*>(manager->GetCurrentScene()) : nullptr;
}

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

}  // namespace

CScene* SceneAbove(CDataObject* object) {
  for (CDataObject* up = object; up; up = up->GetParent())
    if (auto* scene = dynamic_cast<CScene*>(up)) return scene;
  return nullptr;
}

namespace {

// The scene's last selected 3D object, or null.
CObject3D* LastSelectedObject(CScene* scene) {
  // A selection entry hangs below the object it selects, so the selected object is the entry's
  // parent.
  CSelection* last = scene ? CSelectionManager::Get(scene)->GetLastSelection() : nullptr;
  CDataObject* object = last ? last->GetParent() : nullptr;
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

// The character of the scene's last selected 3D object, or null.
CCharacter* LastSelectedCharacter(CScene* scene) {
  CObject3D* object = LastSelectedObject(scene);
  return object ? object->FindCharacter_Tmp() : nullptr;
}

// Missing spinner preferences count as pivot editing being off.
bool PivotOn() {
  const CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  return preferences && preferences->IsPivotOn();
}

// The key selection is a child object of the layer, found by its class; a layer may have none, and
// callers must handle null.
const CAnimStackSelection* StackSelectionOf(const CAnimStack* stack) {
  return stack ? static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()))
               : nullptr;
}

// Whether the layer's key selection marks a key (the closing entry is no key).
bool HasSelectedKey(const CAnimStackSelection* selection) {
  const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
  // Writing k + 1 < size() instead of k < size() - 1 keeps an empty array from wrapping the
  // unsigned size. With bytes {0, 1, 1} only keys 0 and 1 are looked at, so key 1 is what counts
  // and the last byte is ignored.
  for (size_t k = 0; k + 1 < bytes.size(); ++k)
    if (bytes[k]) return true;
  return false;
}

// A layer without key selection counts as having key 0 selected.
bool NoKeySelectionOrSomeKey(const CAnimStack* stack) {
  const CAnimStackSelection* selection = StackSelectionOf(stack);
  return !selection || HasSelectedKey(selection);
}

// The selected keys of the layer in ascending order; key 0 alone without a key selection.
std::vector<unsigned> SelectedKeys(const CAnimStack* stack) {
  // Must agree with NoKeySelectionOrSomeKey: when that test passes for a layer, this list holds at
  // least one key. A key selection that marks nothing gives an empty list, which differs from the
  // {0} of a layer that has no selection object.
  const CAnimStackSelection* selection = StackSelectionOf(stack);
  if (!selection) return {0u};
  std::vector<unsigned> keys;
  const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
  for (size_t k = 0; k + 1 < bytes.size(); ++k)
    if (bytes[k]) keys.push_back(static_cast<unsigned>(k));
  return keys;
}

// The controller index of an object is its slot in the layer's track list. Null covers a null
// object, a negative index, an index past the end and an empty slot alike; the sign is tested
// before the cast, since -1 would turn into a huge size_t.
CAnimTrackBase* TrackAt(const std::vector<CAnimTrackBase*>& tracks, const CObject3D* object) {
  const int32_t index = object ? object->GetControllerIndex() : -1;
  if (index < 0 || static_cast<size_t>(index) >= tracks.size()) return nullptr;
  return tracks[static_cast<size_t>(index)];
}

CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object ? object->GetParent() : nullptr;
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

// Whether the track is a blendshape track; looked up by class name, as the blendshape tracks
// are registered by a folder that builds on this one's neighbours.
bool IsBlendshapeTrack(const CAnimTrackBase* track) {
  // The atom is built once, but the class is looked up on each call, so a class registered later
  // is still found. Until then the answer is false.
  static const CAtom name(QStringLiteral("CAnimTrackBlendshape"));
  const CClassRegManager* registry = CClassRegManager::GetOrNot();
  const CDataObjectRegBase* registration = registry ? registry->Find(name) : nullptr;
  return registration && track->IsKindOf(registration);
}

// The decomposition of the character's reference-pose character-space matrix of `object`; the
// identity for no object.
CMRSKey RefPoseKey(const CCharacter* character, const CObject3D* object) {
  // A missing 3D parent therefore yields the identity, which makes the parent space of a top
  // object equal to character space.
  if (!object || !character) return CMRSKey();
  return CMRSKey::Decompose(character->GetRefPoseCTM(object));
}

}  // namespace

// ---- Copy, paste, paste after ----

bool CActionCopyKeys::CanSelfExec() {
  if (PivotOn()) return false;
  CCharacter* character = LastSelectedCharacter(CurrentScene());
  if (!character) return false;
  const int mode = character->GetCurrentTransformMode(false);
  if (mode == 2 || mode == 4) return false;
  // The channel choice matters only with a layer; a pose copy passes without asking for it.
  return !CurrentStack() || CTransformDialog::GetChannelSelectionOrAll() != 0;
}

void CActionCopyKeys::SelfExec() {
  // Takes the route through the action manager rather than calling Execute directly, so that the
  // command is run as a user action.
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionCopyKeys::Execute(const CParamListBase&, CParamList**) {
  CClipboard::Get()->CopyKeyData();
}

bool CActionPasteKeys::CanSelfExec() {
  if (PivotOn()) return false;
  const CClipboard* clipboard = CClipboard::GetOrNot();
  if (!clipboard || !clipboard->HasObjectKeyData()) return false;
  const CAnimStack* stack = CurrentStack();
  // This return comes before the object and mode tests, so a pose paste depends on the pivot state
  // and the clipboard alone.
  if (!stack) return true;
  CCharacter* character = LastSelectedCharacter(CurrentScene());
  if (!character) return false;
  const int mode = character->GetCurrentTransformMode(false);
  // Mode 3 is refused here although copying allows it.
  if (mode == 2 || mode == 3 || mode == 4) return false;
  return NoKeySelectionOrSomeKey(stack);
}

void CActionPasteKeys::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionPasteKeys::Execute(const CParamListBase&, CParamList**) {
  CClipboard::Get()->PasteKeyData();
}

bool CActionPasteKeysAfter::CanSelfExec() {
  if (!LastSelectedObject(CurrentScene())) return false;
  const CClipboard* clipboard = CClipboard::GetOrNot();
  // Tests the gaps of the copied keys, not HasObjectKeyData as the plain paste does.
  if (!clipboard || clipboard->GetKeyData().gaps.empty()) return false;
  const CAnimStack* stack = CurrentStack();
  if (!stack) return true;
  // A missing key selection is refused here, unlike in the plain paste, where it stands for key 0:
  // inserting after a key needs one that is really marked.
  const CAnimStackSelection* selection = StackSelectionOf(stack);
  return selection && HasSelectedKey(selection);
}

void CActionPasteKeysAfter::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionPasteKeysAfter::Execute(const CParamListBase&, CParamList**) {
  CClipboard::Get()->PasteKeyDataAfter();
}

// ---- Mirror ----

bool CActionSymmetricalKeys::CanSelfExec() {
  CObject3D* object = LastSelectedObject(CurrentScene());
  // Cameras are turned away even when they belong to a character.
  if (!object || !object->FindCharacter_Tmp() || object->IsKindOf(CCameraAnimated::ClassReg())) return false;
  if (CTransformDialog::GetChannelSelectionOrAll() == 0) return false;
  const CAnimStack* stack = CurrentStack();
  if (!stack) return true;
  return stack->CanCycleAndMirrorKeys() && NoKeySelectionOrSomeKey(stack);
}

// The channel choice is read now and travels as a parameter, so Execute depends on the mask it is
// given and not on the window's state.
void CActionSymmetricalKeys::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo, CParamList(1, new CParameterDirect<unsigned>(CTransformDialog::GetChannelSelectionOrAll())),
      nullptr);
}

CMirrorMatch CActionSymmetricalKeys::MirrorRules() {
  return CMirrorPreferences::CurrentMirrorMatch();
}

void CActionSymmetricalKeys::Execute(const CParamListBase& params, CParamList**) {
  unsigned mask = 0;
  params.ReadParams(1, new CReadParameterDirect<unsigned>(&mask));
  CAnimStack* stack = CurrentStack();
  // The current layer is looked up when the action runs and is not a parameter; its absence
  // selects the pose mirror.
  if (!stack) {
    MirrorPose(CurrentScene(), mask);
    return;
  }
  const CMirrorMatch rules = MirrorRules();
  CScene* scene = SceneAbove(stack);
  CCharacter* character = CCharacter::FindCharacter(stack);
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  if (!scene || !character || !tracks) return;
  const std::vector<unsigned> keys = SelectedKeys(stack);
  std::set<CObject3D*, RFCmpStruct> objects;
  GetObjectsToMirror(objects, scene, *tracks);
  std::vector<SymmetricalInfo> infos;
  // All records are built before the first one is written. With a left and a right controller both
  // selected, each record must hold values from before the mirror; writing one side early would
  // feed its new keys into the other side's record.
  CopyInfosToMirror(infos, mask, character, stack, keys, rules, objects, *tracks, false);
  ApplyMirror(infos, *tracks, character, stack, keys);
}

void CActionSymmetricalKeys::GetObjectsToMirror(std::set<CObject3D*, RFCmpStruct>& out, CScene* scene,
                                                const std::vector<CAnimTrackBase*>& tracks) {
  if (!scene) return;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  // Only noted inside the loop, so that several empty slots lead to a single message at the end.
  bool missing = false;
  for (CSelection* selection : selections) {
    CDataObject* parent = selection->GetParent();
    if (!parent || !parent->IsObject3D()) continue;
    CObject3D* object = static_cast<CObject3D*>(parent);
    const int32_t index = object->GetControllerIndex();
    // Objects without a valid slot are skipped silently; just an empty slot within the list counts
    // as missing.
    if (index < 0 || static_cast<size_t>(index) >= tracks.size()) continue;
    CAnimTrackBase* track = tracks[static_cast<size_t>(index)];
    if (!track) {
      missing = true;
      continue;
    }
    // A constrained object is mirrored through the controller that drives it, when that one is
    // keyed in the same layer.
    CController3D* constraint = object->GetConstraint();
    if (constraint && constraint->GetTrack(track->GetAnimStack())) object = constraint;
    // Tested after the swap above, so a constrained object brings in the group of the controller
    // that replaced it. Members are not checked for a track here; CopyInfosToMirror drops those
    // that have none. The set absorbs members reached through several selected controllers.
    if (auto* controller = dynamic_cast<CController3D*>(object)) {
      std::vector<CObject3D*> group;
      controller->GetFunctionalObjectsGroup(0, group);
      for (CObject3D* member : group)
        if (member) out.insert(member);
    }
    out.insert(object);
  }
  if (missing)
    CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(kMissingPartnerText)),
                                               CLogProgressManager::LogInformation, false);
}

void CActionSymmetricalKeys::CopyInfosToMirror(std::vector<SymmetricalInfo>& infos, uint32_t mask,
                                               CCharacter* character, CAnimStack* stack,
                                               const std::vector<unsigned>& keys, const CMirrorMatch& rules,
                                               const std::set<CObject3D*, RFCmpStruct>& objects,
                                               const std::vector<CAnimTrackBase*>& tracks,
                                               bool blendshapesOnThemselves) {
  if (!character) return;
  for (CObject3D* object : objects) {
    CAnimTrackBase* track = TrackAt(tracks, object);
    // A valid index is not enough: the track in that slot must also drive this very object, or the
    // record would take its values from another object's track.
    if (!track || track->GetTarget() != object) continue;
    CObject3D* partner = nullptr;
    bool found = false;
    if (blendshapesOnThemselves && IsBlendshapeTrack(track)) {
      partner = object;
    } else {
      partner = character->FindSymmetrical(object, rules);
      // Keeps a partner given by the naming rules apart from the fallback to the object itself;
      // the object's own CopyInfosToMirror receives this flag. It stays false for a blendshape
      // track kept on itself.
      found = partner != nullptr;
      if (!partner) partner = object;
    }
    CAnimTrackBase* partnerTrack = TrackAt(tracks, partner);
    // Compares just the requested channels. With a mask of 0b0011, tracks keying 0b0011 and 0b1011
    // both reduce to 0b0011 and match; with a mask of 0b1111 they differ and the object is
    // skipped.
    if (!partnerTrack || (mask & track->GetChannelMask()) != (mask & partnerTrack->GetChannelMask()))
      continue;

    SymmetricalInfo info;
    info.source = object;
    info.target = partner;
    info.channelMask = mask & track->GetChannelMask();
    // Each per-key array gets one entry per selected key, so entry i belongs to keys[i], not to
    // key number i.
    const size_t count = keys.size();
    info.ownSpaces.assign(count, nullptr);
    info.mirroredSpaces.assign(count, nullptr);
    info.channelValues.assign(count, std::vector<float>());
    info.crossing.assign(count, false);
    info.spaceMirrored.assign(count, false);
    info.parentNearCharacter.assign(count, false);
    info.ownSpaceIsParent.assign(count, false);
    info.targetSpaceIsParent.assign(count, false);
    infos.push_back(std::move(info));
    // The position is taken right after the push, since the call below may add more records behind
    // this one.
    const size_t at = infos.size() - 1;

    // The two reference-pose keys frame the source: the parent's leads from parent space to
    // character space, and the object's inverse leads from character space back to the object.
    // ApplyMirror prepares the matching pair for the target.
    const CMRSKey parentKey = RefPoseKey(character, Parent3D(object));
    const CMRSKey inverseKey = RefPoseKey(character, object).Inverse();
    // The object may append records of the objects it drives: its own record is reached by
    // position afterwards, not through a reference that the appending would invalidate.
    std::vector<Controller3DInfo> controllerInfos;
    object->CopyInfosToMirror(infos, stack, track, controllerInfos, keys, parentKey, inverseKey, character,
                              rules, found);
    // Filled in a local list and moved in afterwards, because a reference to the record's own list
    // would also dangle once infos grows.
    infos[at].controllerInfos = std::move(controllerInfos);
  }
}

void CActionSymmetricalKeys::ApplyMirror(const std::vector<SymmetricalInfo>& infos,
                                         const std::vector<CAnimTrackBase*>& tracks, CCharacter* character,
                                         CAnimStack* stack, const std::vector<unsigned>& keys) {
  for (const SymmetricalInfo& info : infos) {
    CObject3D* target = info.target;
    CAnimTrackBase* track = TrackAt(tracks, target);
    // Checked again because objects may have appended records of their own, which never went
    // through the track test in CopyInfosToMirror.
    if (!target || !track) continue;
    const CMRSKey referenceLocal = target->GetRefPoseLTK();
    const CMRSKey reference = RefPoseKey(character, target);
    // The inverse undoes the target parent's placement, taking a character-space result into the
    // space of the target's parent; without a 3D parent it is the identity.
    const CMRSKey inverseParent = RefPoseKey(character, Parent3D(target)).Inverse();
    target->ApplyMirrorSelectedKeysToSymmetricalObject(info, stack, track, info.controllerInfos, keys,
                                                       info.channelMask, referenceLocal, reference,
                                                       inverseParent, info.source);
  }
}

namespace {

// A pose-mirror record: the partner and the global matrix it is to take.
struct PoseRecord {
  CObject3D* target = nullptr;
  Mat4f matrix{1.f};
};

bool IsProperAncestor(const CDataObject* ancestor, const CDataObject* object) {
  // Starts at the parent, so an object is not its own ancestor. Two records with the same target
  // thus never wait for each other.
  for (const CDataObject* up = object ? object->GetParent() : nullptr; up; up = up->GetParent())
    if (up == ancestor) return true;
  return false;
}

}  // namespace

Mat4f CActionSymmetricalKeys::MirrorGlobalAcrossCharacter(const Mat4f& character, const Mat4f& global) {
  // Goes to character space first, so the mirror plane is x = 0 there wherever the character
  // stands; the last line goes back to global space.
  Mat4f m = glm::inverse(character) * global;
  m[1].x = -m[1].x;
  m[2].x = -m[2].x;
  m[3].x = -m[3].x;
  // Reflecting all three axes would give a left-handed frame. The cross product instead points
  // opposite to the reflected X axis and keeps the frame right-handed.
  const Vec3f x = glm::cross(Vec3f(m[1]), Vec3f(m[2]));
  m[0] = Vec4f(x, 0.f);
  // Multiplied on the right, the half turn is about the frame's own X axis and leaves the position
  // alone. With the character at the origin, an unrotated object at (3, 1, 0) ends at (-3, 1, 0)
  // with X still (1, 0, 0), Y at (0, -1, 0) and Z at (0, 0, -1).
  m = m * glm::rotate(Mat4f(1.f), glm::pi<float>(), Vec3f(1.f, 0.f, 0.f));
  return character * m;
}

void CActionSymmetricalKeys::MirrorPose(CScene* scene, uint32_t) {
  const bool pivot = PivotOn();
  CObject3D* last = LastSelectedObject(scene);
  CCharacter* character = last ? last->FindCharacter_Tmp() : nullptr;
  if (!character) return;
  // Ordered by address, which says nothing about the hierarchy; the loop over pending records
  // below establishes the parent-first order.
  std::set<CObject3D*> objects;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    CDataObject* parent = selection->GetParent();
    if (!parent || !parent->IsObject3D()) continue;
    auto* object = static_cast<CObject3D*>(parent);
    objects.insert(object);
    if (auto* controller = dynamic_cast<CController3D*>(object)) {
      std::vector<CObject3D*> group;
      controller->GetFunctionalObjectsGroup(3, group);
      for (CObject3D* member : group)
        if (member) objects.insert(member);
    }
  }
  const CMirrorMatch rules = MirrorRules();
  const Mat4f characterMatrix = character->GetCurrentGTT().matrix;
  std::list<PoseRecord> pending;
  // Every mirrored matrix is computed from the untouched pose before any is applied, so two
  // selected partners exchange their placements.
  for (CObject3D* object : objects) {
    CObject3D* partner = character->FindSymmetrical(object, rules);
    // An object without a partner is left as it is, whereas the key mirror turns it onto itself.
    if (!partner) continue;
    pending.push_back(
        {partner, MirrorGlobalAcrossCharacter(characterMatrix, object->GetCurrentGTT().matrix)});
  }
  // Parents first: a record whose target lies below another pending target waits behind it.
  size_t postponed = 0;
  while (!pending.empty()) {
    PoseRecord record = pending.front();
    pending.pop_front();
    bool waits = false;
    // Bounds the waiting. With three records left, pending holds two after the pop, so at most
    // three postponements in a row are possible before a record is written regardless. In a proper
    // tree some target has no pending ancestor, so the limit only guarantees that the loop ends.
    if (postponed <= pending.size())
      for (const PoseRecord& other : pending)
        if (IsProperAncestor(other.target, record.target)) {
          waits = true;
          break;
        }
    if (waits) {
      // For example, with child then parent queued, the child moves to the back, the parent is
      // written, and the child follows.
      pending.push_back(record);
      ++postponed;
      continue;
    }
    postponed = 0;
    CObject3D* parent = Parent3D(record.target);
    // Read only now, after pending ancestors have been written: the local matrix must be relative
    // to where the parent ends up, not to where it was.
    const Mat4f toParent = parent ? glm::inverse(parent->GetCurrentGTT().matrix) : Mat4f(1.f);
    const Mat4f local = toParent * record.matrix;
    std::unique_ptr<TransformMatrixAccessBase> access(record.target->GetEditMatrixAccess());
    if (!access) continue;
    // Must be taken before SetMatrix, while the access still returns the old matrix. It is the
    // inverse of the new local matrix times the old one.
    const Mat4f delta = glm::inverse(local) * access->GetMatrix();
    access->SetMatrix(local);
    if (!pivot) continue;
    // The children keep their global placement while the pivot moves.
    for (CDataObject* child : record.target->GetChildren()) {
      if (!child->IsObject3D()) continue;
      std::unique_ptr<TransformMatrixAccessBase> childAccess(
          static_cast<CObject3D*>(child)->GetEditMatrixAccess());
      // New local times delta equals old local, so the child's product with its parent is
      // unchanged. For moves along one axis, with the target going from 2 to 5 and the child at 1,
      // delta is -3 and the child becomes -2: 5 - 2 equals the former 2 + 1.
      if (childAccess) childAccess->SetMatrix(delta * childAccess->GetMatrix());
    }
  }
}
