// The animation folder's part of the end of every action, which the action manager calls through
// its hook table: the poses told of their edited controllers, then the layer steps (the current
// layer, the key selections). Installed during static initialisation; the installation only stores
// a function pointer.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackSelection.h"
#include "animation/Animation.h"
#include "app/actions/UserActionHooks.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

namespace {

// Whether the curve editor shows (over the views or docked in layout 2) in the animation context:
// only then do the tracks of the selected objects keep a key selection for it.
bool CurveboardDisplayed(const CScene* scene) {
  return scene && scene->GetInterfaceContextIndex() != 0 && scene->CurveboardToDisplay();
}

// The current frame of the time bar of `scene`'s own document in the animation context.
int32_t DocumentTime(const CScene* scene, const CAnimation* animation) {
  if (CTimelinePreferences::IsTimelineUnified()) return scene->GetTime();
  return animation ? animation->GetCurrentTime() : 0;
}

// The layer steps of the end of an action: the current layer of the current animation (its first
// layer when none is current yet), key selections of other layers erased, the current layer
// selected with the key at the current frame.
void EndActionForLayers(CFileObject* document, CCharacter* character) {
  CScene* scene = scenedocument::AsScene(document ? document->GetScene() : nullptr);
  if (!scene) return;
  CAnimation* animation = nullptr;
  CAnimStack* stack = nullptr;
  if (character && scene->GetInterfaceContextIndex() != 0) animation = character->GetCurrentAnim();
  if (animation) {
    stack = animation->GetCurrentStack();
    if (!stack && animation->GetStackList().GetCount() > 0) {
      stack = animation->GetStackList().GetAt(0);
      if (stack) SetMemberValue(animation, CAnimation::__CurrentStack, stack);
    }
  }
  if (!stack) animation = nullptr;
  CSelectionManager* manager = CSelectionManager::Get(scene);
  if (CAnimStackSelection* selection = manager->GetStackSelection()) {
    CAnimStack* owner = selection->GetStack();
    if (owner != stack) {
      CAnimation* ownerAnimation = owner ? owner->GetAnimation() : nullptr;
      if (ownerAnimation && ownerAnimation != animation) ownerAnimation->ClearSelectedStackList();
      selection->Erase();
    }
  }
  const bool curves = CurveboardDisplayed(scene);
  const auto& trackSelections = manager->GetTrackSelections();
  std::vector<CAnimTrackSelection*> erased;
  for (size_t i = 0; i < trackSelections.GetCount(); ++i) {
    CAnimTrackSelection* selection = trackSelections.GetAt(i);
    if (!selection) continue;
    const CAnimTrackBase* track = selection->GetTrack();
    const CObject3D* target = track ? track->GetTarget() : nullptr;
    if (!track || track->GetAnimStack() != stack || !curves || !target || !target->IsSelected())
      erased.push_back(selection);
  }
  for (CAnimTrackSelection* selection : erased) selection->Erase();
  if (!stack) return;

  auto* selection = static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()));
  if (!selection) {
    selection = CAnimStackSelection::Create_();
    selection->SetParent(stack);
  }
  if (animation->GetSelectedStackList().IndexOf(stack) < 0) {
    CRefArrayAccessor<CAnimStack> accessor(animation, CAnimation::__SelectedStackList);
    accessor.Insert(static_cast<uint32_t>(animation->GetSelectedStackList().GetCount()), stack);
  }
  int32_t key = -1;
  const int32_t time = DocumentTime(scene, animation);
  for (int i = 0; i < stack->GetNbKeysConsideringLoop(); ++i)
    if (stack->Time(static_cast<uint32_t>(i)) == time) {
      key = i;
      break;
    }
  const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
  if (key < 0) {
    selection->SetSelectionArray(std::vector<uint8_t>(stack->GetTimeArraySize(), 0));
  } else if (static_cast<size_t>(key) >= bytes.size() || bytes[static_cast<size_t>(key)] == 0) {
    std::vector<uint8_t> only(stack->GetTimeArraySize(), 0);
    only[static_cast<size_t>(key)] = 1;
    selection->SetSelectionArray(only);
  }
  if (!curves) return;
  for (CAnimTrackBase* track : *stack->GetTrackList()) {
    const CObject3D* target = track ? track->GetTarget() : nullptr;
    if (!target || !target->IsSelected() || track->GetChild(CAnimTrackSelection::ClassReg())) continue;
    CAnimTrackSelection::Create_()->SetParent(track);
  }
}

// At the end of every action: the controllers depending on edited slots of the current character's
// bind and reference poses are told, then the layer steps run.
void EndActionForCharacter(CFileObject* document, CDataObject* object) {
  CCharacter* character = object ? CCharacter::FindCharacter(object) : nullptr;
  if (character) {
    CCharacterPose* bind = character->FindBindPose();
    if (bind) bind->ForwardInfoFromModifiedCharacterIndices();
    CCharacterPose* refPose = character->GetRefPose();
    if (refPose && refPose != bind) refPose->ForwardInfoFromModifiedCharacterIndices();
  }
  EndActionForLayers(document, character);
}

bool Install() {
  UserActionHooks().endActionForCharacter = EndActionForCharacter;
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
