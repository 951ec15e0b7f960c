#pragma once

#include "animation/KeyMRS.h"
#include "animation/TangentInfo.h"

#include <cstdint>

// The key of an animated camera's track: the camera's move/rotate/scale value, the key's "Flags"
// and its vertical field of view in degrees ("FOV", channel 15). The embedded tangent value is
// copied with the key but not stored.
class CKeyCamera : public CKeyMRS {
  POM_SMART_STRUCT(CKeyCamera)

 public:
  static constexpr float DefaultFOV = 30.f;

  static CMemberStructAtom<uint32_t> __Flags;
  static CMemberStructAtom<float> __FOV;

  CKeyCamera();
  // Copies the id, the move/rotate/scale value, "Flags", "FOV" and the embedded tangent value; the
  // space and track references stay empty, as CKeyMRS's copy leaves them.
  CKeyCamera(const CKeyCamera& other);
  CKeyCamera& operator=(const CKeyCamera& other);
  ~CKeyCamera() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;
  // The registered members as any key copies them, and the embedded tangent value.
  CKeyBase* CreateCopy() const override;

  // Channel 15 writes or reads "FOV" and answers true; any other channel answers false and
  // changes nothing. None opens an accessor: callers that need undo open one on the track's list.
  virtual bool SetFOV(unsigned channel, float value);
  virtual bool GetFOV(unsigned channel, float& value) const;

  uint32_t Flags = 0;
  float FOV = DefaultFOV;
  // CTangentInfo::DefaultMode (256).
  CTangentInfo TangentInfo;
};
