/*
 * Moves existing animation keys from one reference space to another and finds the controllers and
 * tracks such a move applies to. The conversion is split into a reading pass and a writing pass
 * joined by a list of pending values, because the space lookups and conversions may depend on
 * tracks the same call rewrites. The gathering methods build on each other: selected controllers
 * come from the current character, MRS tracks from a layer, and their combination filters the
 * second by the first. They append to the caller's vector. The IK test starts from the same
 * selection and stops at the first conflict.
 */
#include "animation/SpaceSwitchingDialog.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/MRSKey.h"
#include "scene/Object3D.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

namespace {

// A key's value in the new space, computed before any key is written.
struct PendingKey {
  // The key is named by track and index instead of by pointer, and is fetched again once its
  // accessor is open.
  CAnimTrackMRS* track;
  unsigned index;
  CMRSKey value;
};

}  // namespace

void CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(CObject3D* newSpace,
                                                      const std::vector<unsigned>& keyIndices,
                                                      const std::vector<CAnimTrackMRS*>& tracks,
                                                      CObject3D* oldSpace, bool oldSpaceFromKey,
                                                      CAnimation* animation) {
  std::vector<PendingKey> pending;
  for (CAnimTrackMRS* track : tracks) {
    if (!track) continue;
    CObject3D* target = track->GetTarget();
    CAnimStack* stack = track->GetAnimStack();
    if (!target || !stack) continue;
    // The parent stands in for a null newSpace only in the conversion. The key itself receives the
    // null below, so it goes on following its hierarchy parent.
    CObject3D* const destination = newSpace ? newSpace : track->GetTargetParent3D();
    for (unsigned index : keyIndices) {
      const CKeyMRS* key = track->GetKeyMRS(index);
      // The index has to fit both lists: the key is read from the track, while its time is read
      // from the layer's time array further down.
      if (!key || index >= stack->GetTimeArray().size()) continue;
      // The sources are tried in turn, each one only while the earlier ones gave null, so a given
      // oldSpace overrides both the key's own record and the animation.
      CObject3D* from = oldSpace;
      if (!from && oldSpaceFromKey) from = track->GetSpaceFromIndex(index);
      if (!from && animation)
        from = target->GetSpaceFromFrame(animation, static_cast<unsigned>(stack->Time(index)), nullptr);
      CMRSKey value = key->GetMRS();
      // A known old space equal to the new one leaves the value as it is; otherwise a null old
      // space is looked up over the layer's own animation by the conversion.
      if (!from || from != destination)
        CAnimation::ConvertKeyToNewSpace(value, target, stack, static_cast<int>(index), destination, from);
      // Queued even when the value stayed as it was, since the recorded space may still change: a
      // key that names its parent explicitly and moves to a null newSpace keeps its value but has
      // its space cleared.
      pending.push_back({track, index, value});
    }
  }

  std::vector<CAnimTrackMRS*> changed;
  // An index listed twice yields two equal entries, both computed from the untouched key, so the
  // second write repeats the first instead of converting an already converted value.
  for (const PendingKey& entry : pending) {
    {
      // The accessor has a block of its own so that it is closed before the next entry opens
      // another, possibly on the same key list.
      CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(entry.track, CAnimTrackBase::__KeyList);
      accessor.MarkElement(entry.index);
      CKeyMRS* key = entry.track->GetKeyMRS(entry.index);
      key->SetMRS(entry.value);
      key->SetSpace(newSpace);
    }
    // Ten keys changed on one track still cost a single cache drop, made after the last write.
    if (std::find(changed.begin(), changed.end(), entry.track) == changed.end())
      changed.push_back(entry.track);
  }
  for (CAnimTrackMRS* track : changed) track->CleanCache();
}

void CSpaceSwitchingDialog::GetSelectedControllersOfCurrentCharacter(std::vector<CObject3D*>& controllers) {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* current = manager ? manager->GetCurrentCharacter() : nullptr;
  // The kind check is what makes the static cast below valid; a current object of another kind
  // appends nothing.
  if (!current || !current->IsKindOf(CCharacter::ClassReg())) return;
  const CReferenceArray<CObject3D>& all = static_cast<CCharacter*>(current)->GetControllers();
  for (size_t i = 0; i < all.GetCount(); ++i) {
    CObject3D* controller = all.GetAt(i);
    if (controller && controller->IsSelected()) controllers.push_back(controller);
  }
}

namespace {

// Compares addresses only. The gathered list holds no null, so a track without a target never
// matches.
bool IsSelectedController(const std::vector<CObject3D*>& selected, const CDataObject* object) {
  return std::find(selected.begin(), selected.end(), object) != selected.end();
}

// `object` itself or one of its ancestors is `candidate`.
bool IsSelfOrAncestor(const CDataObject* candidate, const CDataObject* object) {
  // The walk starts at the object itself, so equality counts as a match, and a null object gives
  // false.
  for (const CDataObject* walk = object; walk; walk = walk->GetParent())
    if (walk == candidate) return true;
  return false;
}

}  // namespace

void CSpaceSwitchingDialog::GetMRSTracksOfStack(std::vector<CAnimTrackMRS*>& tracks,
                                                const CAnimStack* stack) {
  if (!stack) {
    const CDialogManager* manager = CDialogManager::GetOrNot();
    CDataObject* animation = manager ? manager->GetCurrentAnimation() : nullptr;
    if (!animation || !animation->IsKindOf(CAnimation::ClassReg())) return;
    stack = static_cast<CAnimation*>(animation)->GetCurrentStack();
    if (!stack) return;
  }
  const std::vector<CAnimTrackBase*>* list = stack->GetTrackList();
  if (!list) return;
  for (CAnimTrackBase* track : *list)
    if (track && track->IsKindOf(CAnimTrackMRS::ClassReg()))
      tracks.push_back(static_cast<CAnimTrackMRS*>(track));
}

void CSpaceSwitchingDialog::GetMRSTracksOfStackAndSelectedControllers(std::vector<CAnimTrackMRS*>& tracks,
                                                                      const CAnimStack* stack) {
  std::vector<CObject3D*> selected;
  GetSelectedControllersOfCurrentCharacter(selected);
  std::vector<CAnimTrackMRS*> all;
  GetMRSTracksOfStack(all, stack);
  // The result follows the order of the track list, not the order of the selection, and an empty
  // selection yields no track.
  for (CAnimTrackMRS* track : all)
    if (IsSelectedController(selected, track->GetTarget())) tracks.push_back(track);
}

bool CSpaceSwitchingDialog::IsControllerToBeSpaceSwitchedInConflictWithIkController(
    const CCharacter* targetCharacter, const CObject3D* /*space*/) {
  std::vector<CObject3D*> selected;
  GetSelectedControllersOfCurrentCharacter(selected);
  for (const CObject3D* controller : selected) {
    const CCharacter* own = CCharacter::FindCharacter(controller);
    if (!own) continue;
    // Within the same character only the joint rule below can apply; the two ancestor rules need a
    // space from another character.
    const bool otherCharacter = own != targetCharacter;
    // Every chain controller of the character (IK chains, reverse feet and look-at controllers).
    std::vector<CController3D*> chains;
    // The chains searched are those of the controller's own character, not those of
    // targetCharacter.
    own->GetChildrenOfKindRec(chains);
    for (const CController3D* chain : chains) {
      const CObject3D* root = chain->GetChainRootObject();
      if (!root) continue;
      std::vector<CObject3D*> joints;
      chain->GetFunctionalObjectsGroup(3, joints);
      unsigned text = 0;
      // The joint test comes first, so a controller that is both a joint and an ancestor of the
      // chain is reported as a joint.
      if (std::find(joints.begin(), joints.end(), controller) != joints.end())
        text = ConflictChainJointText;
      else if (otherCharacter && IsSelfOrAncestor(controller, chain))
        text = ConflictIKToOtherCharacterText;
      else if (otherCharacter && IsSelfOrAncestor(controller, root))
        text = ConflictChainRootToOtherCharacterText;
      if (text == 0) continue;
      // Returning here means one message per call, even when several selected controllers
      // conflict.
      CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(text)), CLogProgressManager::LogError,
                                                 false);
      return true;
    }
  }
  return false;
}
