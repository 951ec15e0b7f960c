#pragma once

#include "app/preferences/PreferenceNode.h"

#include <cstdint>

// The Stacker's preferences: when and where the 3D views draw animation ghosts (onion skin), how
// many on each side of the current time, and the gap steps of the timing commands.
class CStackerPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CStackerPreferences)

 public:
  // "Flags" bits.
  enum : uint32_t {
    // Ghosts are also drawn while the animation plays.
    FlagGhostsWhilePlaying = 0x1,
    // Ghosts are always drawn as wireframe.
    FlagGhostsAlwaysWire = 0x2,
  };
  // "GhostsType" values; any value other than GhostsAtKeys places ghosts at frames.
  enum : int32_t { GhostsAtKeys = 0, GhostsAtFrames = 1 };

  static CMemberStructAtom<uint32_t> __Flags;
  static CMemberStructAtom<uint16_t> __NbPreviousGhosts;
  static CMemberStructAtom<uint16_t> __NbNextGhosts;
  static CMemberStructAtom<int32_t> __GhostsType;
  // Gap step of the increase and decrease commands, in milliseconds and in frames.
  static CMemberStructAtom<int32_t> __IncreaseDecreaseTiming;
  static CMemberStructAtom<int32_t> __IncreaseDecreaseFrame;

  CStackerPreferences();
  ~CStackerPreferences() override;

  // The first Stacker node of the preferences document (loaded on first use), or null when it
  // holds none.
  static CStackerPreferences* Find();

  uint32_t GetFlags() const { return _flags; }
  uint16_t GetNbPreviousGhosts() const { return _nbPreviousGhosts; }
  uint16_t GetNbNextGhosts() const { return _nbNextGhosts; }
  int32_t GetGhostsType() const { return _ghostsType; }
  int32_t GetIncreaseDecreaseTiming() const { return _increaseDecreaseTiming; }
  int32_t GetIncreaseDecreaseFrame() const { return _increaseDecreaseFrame; }

 private:
  uint32_t _flags = FlagGhostsWhilePlaying;
  uint16_t _nbPreviousGhosts = 10;
  uint16_t _nbNextGhosts = 10;
  int32_t _ghostsType = GhostsAtKeys;
  int32_t _increaseDecreaseTiming = 100;
  int32_t _increaseDecreaseFrame = 4;
};
