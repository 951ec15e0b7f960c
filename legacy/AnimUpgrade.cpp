#include "legacy/AnimUpgrade.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSpaceSwitching.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "legacy/AnimTrack.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Object3D.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// The animations convert their legacy layers before the document's own controller and track
// conversions run, as they did when each animation upgraded itself while the file was read.
const bool s_spaceSwitchingRegistered =
    CFileObject::RegisterUpgradeStep(CFileObject::UpgradeOrderObjects, &UpgradeSpaceSwitchingLayers);
const bool s_controllersRegistered = CFileObject::RegisterUpgradeStep(
    CFileObject::UpgradeOrderControllersAndTracksV2000, &UpgradeControllersAndTracksV2000);

// Every descendant of `root` of class T, parents before children, held weakly: an entry reads
// null once its object is destroyed.
template <class T>
CReferenceArray<T> CollectWeakly(const CDataObject& root) {
  std::vector<T*> found;
  root.GetChildrenOfKindRec(found);
  CReferenceArray<T> weak;
  for (T* object : found) weak.Append(object);
  return weak;
}

// The legacy tracks of the document being upgraded, by target, while UpgradeControllersAndTracksV2000
// runs: each controller conversion finds its tracks without walking the character again. Held
// weakly; the conversions make no legacy track.
struct LegacyTrackIndex {
  std::unordered_map<const CObject3D*, CReferenceArray<CAnimTrack>> byTarget;
};
LegacyTrackIndex* s_index = nullptr;

// Erases the objects still alive, the last first, so that children go before their parents.
template <class T>
void EraseFromTheLast(const CReferenceArray<T>& objects) {
  for (size_t i = objects.GetCount(); i-- > 0;)
    if (T* object = objects.GetAt(i)) object->Erase();
}

// Takes the controllers out of their characters' controller lists, each character renumbering its
// remaining controllers once: erased one by one while listed, every erasure would renumber the
// character's controllers and drop the track lists of all its layers again.
void LeaveCharacters(const CReferenceArray<CController3D>& controllers) {
  std::vector<CCharacter*> touched;
  for (size_t i = 0; i < controllers.GetCount(); ++i) {
    CController3D* controller = controllers.GetAt(i);
    CCharacter* character = controller ? CCharacter::FindCharacter(controller) : nullptr;
    if (!character || character->GetControllers().IndexOf(controller) < 0) continue;
    {
      CRefArrayAccessor<CObject3D> accessor(character, CCharacter::__Controllers);
      accessor.Remove(controller);
    }
    if (std::find(touched.begin(), touched.end(), character) == touched.end()) touched.push_back(character);
  }
  for (CCharacter* character : touched) character->UpdateControllerIndices();
}

}  // namespace

void CreateSpaceSwitchingStacksAndFillThem(CAnimation& animation) {
  std::vector<const CAnimStackSpaceSwitching*> layers;
  animation.GetSpaceSwitchingStackList(layers);
  // Held weakly for their erasure: a damaged file may nest one inside another.
  CReferenceArray<CAnimStack> switching;
  for (size_t i = 0; i < animation.GetStackList().GetCount(); ++i) {
    CAnimStack* stack = animation.GetStackList().GetAt(i);
    if (stack && stack->IsSpaceSwitchingStack()) switching.Append(stack);
  }
  std::vector<CAnimStack*> keyed;
  animation.GetMRSStackList(keyed);
  for (CAnimStack* stack : keyed) {
    const uint32_t entries = stack->GetTimeArraySize();
    // The track list is built once per layer: the key writes below change no slot.
    const std::vector<CAnimTrackBase*> tracks = *stack->GetTrackList();
    for (uint32_t i = 0; i < entries; ++i) {
      const int32_t time = stack->Time(i);
      for (CAnimTrackBase* base : tracks) {
        if (!base || !base->IsKindOf(CAnimTrackMRS::ClassReg())) continue;
        auto* track = static_cast<CAnimTrackMRS*>(base);
        CKeyMRS* key = track->GetKeyMRS(i);
        if (!key) continue;
        CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
        accessor.MarkElement(i);
        key->SetTrackMRS(track);
        if (i + 1 >= entries) continue;
        const CObject3D* target = track->GetTarget();
        unsigned isDefault = 1;
        // Frames are unsigned here, as the layers of those documents counted them.
        key->SetSpace(target ? target->GetSpaceFromFrameFromSpaceSwitchingStackList(
                                   layers, static_cast<unsigned>(time), isDefault)
                             : nullptr);
        track->CleanCache();
      }
    }
    SetMemberValue(stack, CAnimStack::__SpaceSwitchingStack, nullptr);
  }
  for (size_t i = 0; i < switching.GetCount(); ++i)
    if (CAnimStack* stack = switching.GetAt(i)) stack->Erase();
  // Read again: an erased layer may have taken others with it.
  keyed.clear();
  animation.GetMRSStackList(keyed);
  SetMemberValue(&animation, CAnimation::__CurrentStack, keyed.empty() ? nullptr : keyed.front());
}

void UpgradeSpaceSwitchingLayers(CFileObject& document) {
  if (!document.VersionNumberIsStrictlyPreviousTo(20, 3, 11, 3)) return;
  const CReferenceArray<CAnimation> animations = CollectWeakly<CAnimation>(document);
  for (size_t i = 0; i < animations.GetCount(); ++i)
    if (CAnimation* animation = animations.GetAt(i)) CreateSpaceSwitchingStacksAndFillThem(*animation);
}

void UpgradeControllersAndTracksV2000(CFileObject& document) {
  if (!document.VersionNumberIsStrictlyPreviousTo(19, 3, 1, 0)) return;
  // Every track conversion below finds the current tracks it replaces through the index.
  const CLegacyTrackReplacementScope replacements;
  // Weak lists: a conversion or an erasure may take other collected objects with it (a track
  // erases itself with its target, and a damaged file may nest objects anywhere); those are
  // passed over.
  const CReferenceArray<CController3D> controllers = CollectWeakly<CController3D>(document);
  // A character is a 3D object of the tree too: an erasure below could take it.
  CReferenceArray<CCharacter> characters;
  for (size_t i = 0; i < controllers.GetCount(); ++i) {
    CCharacter* character = CCharacter::FindCharacter(controllers.GetAt(i));
    if (character && characters.IndexOf(character) < 0) characters.Append(character);
  }
  {
    LegacyTrackIndex index;
    std::vector<CAnimTrack*> all;
    document.GetChildrenOfKindRec(all);
    for (CAnimTrack* track : all)
      if (const CObject3D* target = track->GetTarget()) index.byTarget[target].Append(track);
    s_index = &index;
    for (size_t i = 0; i < controllers.GetCount(); ++i)
      if (CController3D* controller = controllers.GetAt(i)) controller->TransferToVKController_AC_to_V2000();
    s_index = nullptr;
  }
  LeaveCharacters(controllers);
  EraseFromTheLast(controllers);

  // Tracks of the erased controllers erased themselves with their targets.
  const CReferenceArray<CAnimTrack> tracks = CollectWeakly<CAnimTrack>(document);
  for (size_t i = 0; i < tracks.GetCount(); ++i) {
    CAnimTrackMRS* newTrack = nullptr;
    if (CAnimTrack* track = tracks.GetAt(i)) track->TransferDataToNewTrack_AC_to_V2000(newTrack, nullptr);
  }
  EraseFromTheLast(tracks);

  for (size_t i = 0; i < characters.GetCount(); ++i)
    if (CCharacter* character = characters.GetAt(i)) character->UpdateControllerIndices();
}

void TranslateAllTracksToVK_AC_to_V2000(CObject3D& object, CObject3D* replacement) {
  CCharacter* character = CCharacter::FindCharacter(&object);
  if (!character) return;
  // A conversion erases the current tracks it replaces, and whatever a damaged file put below them.
  CReferenceArray<CAnimTrack> tracks;
  if (s_index) {
    const auto found = s_index->byTarget.find(&object);
    if (found != s_index->byTarget.end()) tracks = found->second;
  } else {
    tracks = CollectWeakly<CAnimTrack>(*character);
  }
  for (size_t i = 0; i < tracks.GetCount(); ++i) {
    CAnimTrack* track = tracks.GetAt(i);
    const CDataObject* parent = track ? track->GetParent() : nullptr;
    if (!track || track->GetTarget() != &object || !parent || !parent->IsKindOf(CAnimStack::ClassReg()) ||
        CCharacter::FindCharacter(track) != character)
      continue;
    CAnimTrackMRS* newTrack = nullptr;
    track->TransferDataToNewTrack_AC_to_V2000(newTrack, replacement);
  }
}
