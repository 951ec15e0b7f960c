#pragma once

#include "scene/Object3D.h"

class CAudioManager;

// The audio object of a character: a controller that takes a controller index (its audio tracks
// are found by it) but has no pose slot, no joint entry and no move/rotate/scale track.
class CAudioObject : public CObject3D {
  POM_DATA_OBJECT(CAudioObject)

 public:
  CAudioObject();
  ~CAudioObject() override;

  bool IsCharacterController() const override { return true; }
  bool NeedsPoseSlot() const override { return false; }
  bool HasNoMRSTrack() const override { return true; }
  bool CanBeSwitchingSpace() const override { return false; }

  // A user action dropped the audio scrub. Nothing to stop while audio output does not exist.
  void ActionDrop() {}
  // Appends to `audio`'s play list what the object's audio tracks play at the current frame, when
  // the object is visible. Audio tracks do not exist yet: nothing to add.
  void RenderAudio(CAudioManager& audio);
};
