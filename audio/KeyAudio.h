#pragma once

#include "animation/KeyBase.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"

class CAudioEntry;

// A key of an audio track: the audio entry whose sound starts at the key's time. "Volume" and
// "Mute" are stored, copied and reset with the key but not played: the volume heard is the layer's.
// The key owns its reference and ignores its notices: a deleted entry leaves "AudioFile" empty.
// Every key that comes into being marks the audio manager's pool for a rebuild.
class CKeyAudioAnim : public CKeyBase {
  POM_SMART_STRUCT(CKeyAudioAnim)

 public:
  static CMemberRefStructAtom<CReference<CAudioEntry>> __AudioFile;
  static CMemberStructAtom<float> __Volume;
  static CMemberStructAtom<bool> __Mute;

  CKeyAudioAnim();
  CKeyAudioAnim(const CKeyAudioAnim& other);
  CKeyAudioAnim& operator=(const CKeyAudioAnim& other);
  ~CKeyAudioAnim() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;

  CAudioEntry* GetAudioFile() const;
  void SetAudioFile(CAudioEntry* entry);
  float GetVolume() const { return _volume; }
  bool GetMute() const { return _mute; }
  void SetVolume(float volume) { _volume = volume; }
  void SetMute(bool mute) { _mute = mute; }

 private:
  CReference<CAudioEntry> _audioFile;
  float _volume = 1.f;
  bool _mute = false;
};

// One frame of an audio track's frame list: the key whose sound plays at that frame (null when
// none) and the frames since that key started. Never stored.
class CKeyAudioFrame : public CKeyBase {
  POM_SMART_STRUCT(CKeyAudioFrame)

 public:
  CKeyAudioFrame() = default;
  CKeyAudioFrame(const CKeyAudioFrame&) = default;
  CKeyAudioFrame& operator=(const CKeyAudioFrame&) = default;
  ~CKeyAudioFrame() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;

  CAudioEntry* GetAudioFile() const { return key ? key->GetAudioFile() : nullptr; }
  int GetDelaySinceStartKey() const { return delay; }
  float GetVolume() const { return trackVolume; }
  void SetTrackVolume(float volume) { trackVolume = volume; }

  const CKeyAudioAnim* key = nullptr;
  int delay = 0;
  float trackVolume = 1.f;
};
