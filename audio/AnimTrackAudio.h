#pragma once

#include "animation/AnimTrackBase.h"
#include "animation/FrameList.h"
#include "audio/KeyAudio.h"

#include <memory>
#include <vector>

class CAnimStackAudio;
struct CAnimStackKey;
struct RGBAi;
class QRectangle;

// The single track of an audio layer: for the character's audio object ("Target") one
// CKeyAudioAnim per entry of the layer's "TimeArray", each naming the sound that starts at its
// time. The key of the closing entry never sounds. Its frame list turns the keys into what sounds
// at each frame of the layer: the key playing and the frames since it started.
class CAnimTrackAudio : public CAnimTrackBase {
  POM_DATA_OBJECT(CAnimTrackAudio)

 public:
  // The record kind of keys copied from an audio object.
  static constexpr unsigned ClipboardKind = 7;

  CAnimTrackAudio();
  ~CAnimTrackAudio() override;

  // Key `key` as an audio key, or null.
  CKeyAudioAnim* GetKeyAudio(uint32_t key) const;

  // Milliseconds per frame at the frame rate of `scene`'s "FrameRate" (single precision); 1000 / 24
  // without a scene.
  static float FrameDuration(unsigned frameRate);
  // Frames a sound of `durationMs` covers at `frameRate`: ceil(duration / (1000 / rate)).
  static int LengthFrames(float durationMs, unsigned frameRate);
  // The length of key `key`'s sound in frames; 1 for the closing entry and a key without sound.
  int GetKeyLengthFrames(unsigned key) const;
  // Its width on the time bar: the standard key width for a length of 1, else
  // ceil(length * pixelsPerFrame).
  int GetKeyLengthPixel(unsigned key, float pixelsPerFrame) const;
  // Frames of the frame list: from the first key to the end of the last real key's sound (a
  // looping layer: to its closing entry).
  uint32_t GetNbFrames(const CAnimStack* stack) const override;

  // Entry j names the latest key at or before frame T(0) + j whose sound has not yet ended, with
  // the frames since that key; `frameRate` converts the sounds' durations.
  std::unique_ptr<FrameList<CKeyAudioFrame>> BuildFrameList(int nbFrames,
                                                            const std::vector<CAnimStackKey>& timeArray,
                                                            bool loop, unsigned frameRate) const;
  // The frame list of the track's layer, built on first use; null outside a layer.
  const FrameList<CKeyAudioFrame>* GetCache();
  void CleanCache() override;

  void InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) override;
  void SetupAdditionalInfo(CDataObject* stack, CObject3D* target) override;
  void OnFileLoaded() override;
  void OnMemberModified(const CAtom& name) override;

  // Key `key` takes a default key (no file, volume 1, not muted), then `entry`; one undoable write.
  void ResetKeyWithFile(uint32_t key, CAudioEntry* entry);

  // Clipboard: keys copied from an audio object (kind 7) pasted onto key `key`.
  void PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element, unsigned channelMask,
                         unsigned kind) override;
  void PasteKeyCurrentStack(const CClipboard::ObjectKeyData& data, CObject3D* object,
                            const std::vector<unsigned char>& keyMask) override;
  // Fills the keys pasted at [first, first + count) and pushes them and every later entry back so
  // the first does not start inside the previous key's sound.
  void PasteKeyDataAfter(CObject3D* object, CAnimStack* stack, CObject3D* sourceObject,
                         std::vector<unsigned>& pasted, const CClipboard::ObjectKeyData& data,
                         unsigned channelMask, unsigned first, unsigned count) override;

 protected:
  void CheckLoadedEntries() const override;

 private:
  unsigned SceneFrameRate() const;

  std::unique_ptr<FrameList<CKeyAudioFrame>> _cache;
};

// The clipboard element of one copied audio key.
class ObjectKeyDataElementAudio;
