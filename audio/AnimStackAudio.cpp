/*
 * Connects a sound layer to the audio track that holds its clips. Key lengths are asked of that
 * track, found through the layer's character and remembered in "AudioTrack". A new key takes two
 * steps: the preprocess step gets a file path from the user, and the postprocess step turns that
 * path into an audio entry, stores it in the selected keys and, if asked, moves the keys and the
 * current time.
 */
#include "audio/AnimStackAudio.h"

#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceManager.h"
#include "audio/AnimTrackAudio.h"
#include "audio/AudioEntry.h"
#include "audio/AudioManager.h"
#include "audio/AudioObject.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"

POM_DATA_OBJECT_CLASS(CAnimStackAudio, CAnimStack, "AnimStackAudio", 0, "");
POM_MEMBER(CAnimStackAudio, AudioTrack, _audioTrack, 0);

CAnimStackAudio::CAnimStackAudio() : _audioTrack(this) {}

CAnimStackAudio::~CAnimStackAudio() = default;

QString CAnimStackAudio::GetKeyTimingToolTipText() const {
  return CLocalString(691);
}

QString CAnimStackAudio::GetKeyListToolTipText() const {
  return CLocalString(693);
}

void CAnimStackAudio::TimeArraySetKeyTimeVirtual(uint32_t index, int32_t time) {
  TimeArraySetKeyTime(index, time);
}

CAnimTrackAudio* CAnimStackAudio::GetTrackAudio() const {
  return _audioTrack.Get();
}

CAnimTrackAudio* CAnimStackAudio::FindTrackAudio() const {
  CAnimation* animation = GetAnimation();
  CCharacter* character = animation ? CCharacter::FindCharacter(animation) : nullptr;
  CAudioObject* object = character ? character->GetAudioObject() : nullptr;
  CAnimTrackBase* track = object ? object->GetTrack(this) : nullptr;
  // The kind is checked before the cast, since the audio object hands back the track as its base
  // type.
  if (track && track->IsKindOf(CAnimTrackAudio::ClassReg())) return static_cast<CAnimTrackAudio*>(track);
  // The layer's own child, when the track list does not know it yet.
  for (CDataObject* child : GetChildren())
    if (child->IsKindOf(CAnimTrackAudio::ClassReg())) return static_cast<CAnimTrackAudio*>(child);
  return nullptr;
}

CAnimTrackAudio* CAnimStackAudio::GetUpdateTrackAudio() {
  // When no track is found the member stays empty, so the next call searches again.
  if (!_audioTrack.Get()) {
    CAnimTrackAudio* track = FindTrackAudio();
    if (track) SetMemberValue(this, __AudioTrack, track);
  }
  return _audioTrack.Get();
}

int CAnimStackAudio::GetKeyLengthFrames(uint32_t key) const {
  // A const query must not write "AudioTrack", so an empty reference is resolved by a search on
  // each call.
  const CAnimTrackAudio* track = _audioTrack.Get() ? _audioTrack.Get() : FindTrackAudio();
  return track ? track->GetKeyLengthFrames(key) : CAnimStack::GetKeyLengthFrames(key);
}

int CAnimStackAudio::GetKeyLengthPixel(unsigned key, float pixelsPerFrame) const {
  const CAnimTrackAudio* track = _audioTrack.Get() ? _audioTrack.Get() : FindTrackAudio();
  return track ? track->GetKeyLengthPixel(key, pixelsPerFrame)
               : CAnimStack::GetKeyLengthPixel(key, pixelsPerFrame);
}

bool CAnimStackAudio::PreprocessKeyCreationAndStoreData(QString& data) {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  // A missing workspace and a cancelled dialog both end as empty text, which refuses the key.
  data = workspace ? workspace->ImportAudioFile() : QString();
  return !data.isEmpty();
}

void CAnimStackAudio::PostprocessKeyCreation(const QString& data, bool insertedAfterCurrentKey) {
  CAnimTrackAudio* track = FindTrackAudio();
  if (!track) return;
  const auto* selection = static_cast<const CAnimStackSelection*>(GetChild(CAnimStackSelection::ClassReg()));
  const std::vector<uint8_t> none;
  const std::vector<uint8_t>& selected = selection ? selection->GetSelectionArray() : none;
  const int n = GetNbKeysConsideringLoop();
  int start = 0;
  int lastSelected = 0;
  for (int e = 0; e < n; ++e) {
    const auto key = static_cast<uint32_t>(e);
    if (key < selected.size() && selected[key]) {
      CAudioEntry* entry = CAudioManager::Get().CreateEntry(data);
      // The entry is stored before the length is read below, so "start" follows the new clip and
      // not the one it replaces.
      track->ResetKeyWithFile(key, entry);
      if (insertedAfterCurrentKey) TimeArraySetKeyTimeVirtual(key, start);
      lastSelected = e;
    }
    // "start" becomes the frame where this clip ends, which is where the next key goes if it is
    // selected.
    start = Time(key) + track->GetKeyLengthFrames(key);
    // Keeps the next key in front of the one after it. With keys at 0, 1 and 40 and a first clip
    // of 60 frames, start would be 60; it becomes (40 + 0) / 2 = 20 instead.
    if (e + 2 < n && start >= Time(key + 2)) start = (Time(key + 2) + Time(key)) / 2;
  }
  if (!insertedAfterCurrentKey) return;
  const int32_t time = Time(static_cast<uint32_t>(lastSelected));
  CAnimation* animation = GetAnimation();
  CDataObject* scene = GetScene();
  // With a unified timeline the scene's time moves to the last selected key; otherwise, or without
  // a CScene, the animation's own current time does.
  if (CTimelinePreferences::IsTimelineUnified() && scene && scene->IsKindOf(CScene::ClassReg()))
    SetMemberValue(scene, CScene::__Time, time);
  else if (animation)
    SetMemberValue(animation, CAnimation::__CurrentTime, time);
}
