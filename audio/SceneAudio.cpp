// The scene's audio on every repaint: the play list of the audio objects it holds, handed to the
// audio manager.

#include "scene/Scene.h"

#include "audio/AudioManager.h"
#include "audio/AudioObject.h"

namespace {

void RenderAudioRec(CDataObject* object, CAudioManager& audio) {
  if (object->IsKindOf(CAudioObject::ClassReg())) static_cast<CAudioObject*>(object)->RenderAudio(audio);
  for (CDataObject* child : object->GetChildren()) RenderAudioRec(child, audio);
}

}  // namespace

void CScene::RenderAudio() {
  CAudioManager& audio = CAudioManager::Get();
  audio.UpdateAudioPool();
  audio.ClearPlayList();
  RenderAudioRec(this, audio);
  audio.RequestPlayFromMainThread();
}
