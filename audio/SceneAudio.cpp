// The scene's audio on every repaint: what its audio objects sound at the rendered frame, handed to
// the audio manager.

#include "scene/Scene.h"

#include "audio/AudioManager.h"
#include "audio/AudioObject.h"

namespace {

void RenderAudioRec(CDataObject* object, CAudioManager& audio, int playMode) {
  if (object->IsKindOf(CAudioObject::ClassReg()))
    static_cast<CAudioObject*>(object)->RenderAudio(audio, playMode);
  for (CDataObject* child : object->GetChildren()) RenderAudioRec(child, audio, playMode);
}

// Whether the last hand-over carried sound (a pass without audio objects then still ends it).
bool s_lastHandOverHadSound = false;

}  // namespace

void CScene::RenderAudio() {
  // A program without any audio object neither walks the scene nor wakes the audio thread, unless
  // sounds of objects just deleted must still be stopped.
  if (CAudioObject::LiveCount() == 0 && !s_lastHandOverHadSound) return;
  CAudioManager& audio = CAudioManager::Get();
  const int playMode = CAudioManager::HostPlayMode();
  audio.UpdateAudioPool(this);
  audio.ClearAudibleList();
  RenderAudioRec(this, audio, playMode);
  s_lastHandOverHadSound = !audio.GetAudibleList().empty();
  audio.RequestPlayFromMainThread();
}
