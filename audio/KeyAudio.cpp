/*
 * Defines the two key types of an audio track and registers them with the object model, with
 * `AudioFile`, `Volume` and `Mute` as members of the first. Making or copying a `CKeyAudioAnim`,
 * or giving it another entry through `SetAudioFile`, goes through `MarkPool`, which marks the
 * audio manager's pool once a manager exists.
 */
#include "audio/KeyAudio.h"

#include "audio/AudioEntry.h"
#include "audio/AudioManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_CLASS(CKeyAudioAnim, CKeyBase);
POM_MEMBER(CKeyAudioAnim, AudioFile, _audioFile, 0);
POM_MEMBER(CKeyAudioAnim, Volume, _volume, 0);
POM_MEMBER(CKeyAudioAnim, Mute, _mute, 0);

POM_SMART_STRUCT_CLASS(CKeyAudioFrame, CKeyBase);

namespace {

void MarkPool() {
  // Only when sound exists already: a key read by a tool or a test does not start audio output.
  if (CAudioManager* manager = CAudioManager::GetOrNull()) manager->SetPoolUpdateMark();
}

}  // namespace

CKeyAudioAnim::CKeyAudioAnim() : _audioFile(this) {
  MarkPool();
}

// The reference is built with this key as its owner and takes only its target from `other`, so
// each key keeps its own reference to the shared entry.
CKeyAudioAnim::CKeyAudioAnim(const CKeyAudioAnim& other)
    : CKeyBase(other), _audioFile(this), _volume(other._volume), _mute(other._mute) {
  _audioFile.AssignTarget(other._audioFile.GetTarget());
  MarkPool();
}

CKeyAudioAnim& CKeyAudioAnim::operator=(const CKeyAudioAnim& other) {
  if (this == &other) return *this;
  CKeyBase::operator=(other);
  _audioFile.AssignTarget(other._audioFile.GetTarget());
  _volume = other._volume;
  _mute = other._mute;
  return *this;
}

CKeyAudioAnim::~CKeyAudioAnim() = default;

CSmartStructRegBase* CKeyAudioAnim::SmartStructRegVirtual() const {
  return SmartStructReg();
}

CAudioEntry* CKeyAudioAnim::GetAudioFile() const {
  return _audioFile.Get();
}

void CKeyAudioAnim::SetAudioFile(CAudioEntry* entry) {
  _audioFile.Assign(entry);
  MarkPool();
}

CKeyAudioFrame::~CKeyAudioFrame() = default;

CSmartStructRegBase* CKeyAudioFrame::SmartStructRegVirtual() const {
  return SmartStructReg();
}
