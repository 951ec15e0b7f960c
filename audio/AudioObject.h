#pragma once

#include "scene/Object3D.h"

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
};
