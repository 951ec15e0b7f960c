/*
 * Turns a sound file path into sound on the current animation, either as a new audio layer or as
 * the new content of an existing clip. SelfExec only obtains the path and hands it to the action
 * manager; the edits themselves are in the Execute methods, which take everything from their
 * parameters. Both have the audio manager make an entry from the path, then store it in a key of
 * the character's audio track through ResetKeyWithFile. That key has to exist first, so a new
 * layer gets its track and times before its sound.
 */
#include "audio/AudioActions.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "audio/AnimStackAudio.h"
#include "audio/AnimTrackAudio.h"
#include "audio/AudioEntry.h"
#include "audio/AudioManager.h"
#include "audio/AudioObject.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

CUserActionInfo<CActionAudioStacker> CActionAudioStacker::ActionInfo("CActionAudioStacker", 0);
CUserActionInfo<CActionAudioReplaceFile> CActionAudioReplaceFile::ActionInfo("CActionAudioReplaceFile", 0);

namespace {

// Null without a dialog manager, and also when its current animation is not a CAnimation.
CAnimation* CurrentAnimation() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimation*>(manager->GetCurrentAnimation()) : nullptr;
}

// Falls back to 24 when the object is null, has no scene or has one of another class, the same
// rate FrameDuration assumes without a scene.
unsigned FrameRateOf(const CDataObject* object) {
  const CDataObject* scene = object ? object->GetScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<const CScene*>(scene)->GetFrameRate()
                                                      : 24u;
}

}  // namespace

void CActionAudioStacker::Execute(const CParamListBase& params, CParamList**) {
  QString path;
  params.ReadParams(1, new CReadParameterDirect<QString>(&path));
  if (path.isEmpty()) return;
  CAudioEntry* entry = CAudioManager::Get().CreateEntry(path);
  const QString name = entry->GetFileName();

  CAnimation* animation = nullptr;
  CCharacter* character = nullptr;
  uint32_t position = 0;
  int colour = 0;
  // Fills all four variables by reference; PostCreate below takes the position and colour found
  // here.
  CAnimStack::PreCreate(animation, character, position, colour);
  if (!animation || !character) return;
  auto* stack = CAnimStackAudio::Create_();
  CAnimStack::PostCreate(animation, stack, position, colour, name);

  CAudioObject* object = character->GetAudioObject();
  if (!object) {
    object = CAudioObject::Create_();
    object->SetParent(character);
    // Written only if SetParent has not already made the character refer to this object.
    if (character->GetAudioObject() != object) SetMemberValue(character, CCharacter::__AudioObject, object);
  }
  CAnimTrackBase* base = object->CreateTrack(stack);
  auto* track =
      base && base->IsKindOf(CAnimTrackAudio::ClassReg()) ? static_cast<CAnimTrackAudio*>(base) : nullptr;

  stack->TimeArrayAddKey(0, 1);
  stack->TimeArraySetKeyTime(0, 0);
  // Rounded up so the last partial frame is kept: 1010 ms at 24 frames per second is 24.24 frames,
  // giving 25. An entry still at its initial duration of 1 ms gives 1.
  const int length = CAnimTrackAudio::LengthFrames(entry->GetDuration(), FrameRateOf(animation));
  stack->TimeArraySetKeyTimeVirtual(1, length);
  stack->ModifyFlags(0, CAnimStack::FlagLoop);
  if (track) track->ResetKeyWithFile(0, entry);
  animation->SetCurrentStack(stack);
  stack->GetUpdateTrackAudio();
}

bool CActionAudioStacker::CanSelfExec() {
  return CurrentAnimation() != nullptr;
}

void CActionAudioStacker::SelfExec() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  const QString path = workspace ? workspace->ImportAudioFile() : QString();
  // An empty path means no file was obtained, so no action is run.
  if (path.isEmpty()) return;
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(1, new CParameterDirect<QString>(path)),
                                           nullptr);
}

void CActionAudioReplaceFile::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  QString path;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<QString>(&path));
  if (!stack || path.isEmpty()) return;
  const uint32_t k = stack->GetCurrentKeyIndex();
  // Checked before CreateEntry, so no entry is made when there is no key to receive it.
  if (k == CAnimStack::NoKey || k >= stack->GetTimeArraySize()) return;
  CAudioEntry* entry = CAudioManager::Get().CreateEntry(path);
  CAnimation* animation = stack->GetAnimation();
  CCharacter* character = animation ? CCharacter::FindCharacter(animation) : nullptr;
  CAudioObject* object = character ? character->GetAudioObject() : nullptr;
  CAnimTrackBase* base = object ? object->GetTrack(stack) : nullptr;
  // A null at any step of the lookup above ends up here as a null track.
  if (!base || !base->IsKindOf(CAnimTrackAudio::ClassReg())) return;
  static_cast<CAnimTrackAudio*>(base)->ResetKeyWithFile(k, entry);
  // Two entries are one clip plus the closing entry; with three or more the layer holds several
  // sounds and keeps its name.
  if (stack->GetTimeArraySize() == 2) stack->SetName(CAtom(entry->GetFileName()));
}
