#pragma once

#include "objectmodel/Reference.h"
#include "scene/Object3D.h"

class CAnimation;
class CAudioManager;
class CCharacter;

// The object of a character that carries its audio: the character's "AudioObject", a controller
// with a controller index (its audio tracks are found by it) but no pose slot, no joint entry and
// no move/rotate/scale track. It plays nothing itself: on every render it tells the audio manager
// which sounds are audible at the rendered frame, because playback runs, or because the user has
// just stepped or dropped the current time (a scrub).
class CAudioObject : public CObject3D {
  POM_DATA_OBJECT(CAudioObject)

 public:
  CAudioObject();
  ~CAudioObject() override;

  bool IsCharacterController() const override { return true; }
  bool NeedsPoseSlot() const override { return false; }
  bool HasNoMRSTrack() const override { return true; }
  bool CanBeSwitchingSpace() const override { return false; }

  // Finds the character, becomes its "AudioObject" when it has none, follows its current animation.
  void Init();
  void OnAfterConstruction() override;
  // Its tracks are audio tracks.
  CAnimTrackBase* CreateTrackVirtual(CAnimStack* stack) override;
  // Selected while the current layer holds a track of it.
  bool IsSelected() const override;
  // Copies selected audio keys (kind 7) for the key clipboard.
  void CopyClipboardKeyData(CClipboard::ObjectKeyData& data, const CClipboard::KeyData& request,
                            const std::vector<uint8_t>& selection, CAnimTrackBase* track, CAnimStack* stack,
                            int frame) override;

  // A step or a drop of the time: the next render after the time changed plays the frame once.
  void ActionDrop();
  // Appends to `audio`'s audible list what the object's tracks sound at the rendered frame, when it
  // is shown and playback runs or a scrub is due.
  void RenderAudio(CAudioManager& audio, int playMode);

  // Follows the current animation and the time.
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

  // Audio objects alive in the program: a render without any skips the audio pass.
  static int LiveCount();

  bool IsScrubRequested() const { return _scrubRequested; }
  bool IsTimeChanged() const { return _timeChanged; }

 private:
  CReference<CAnimation> _animation;
  CReference<CCharacter> _character;
  CReference<CDataObject> _scene;
  bool _timeChanged = false;
  bool _scrubRequested = false;
};
