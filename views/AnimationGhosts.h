#pragma once

#include "objectmodel/Colors.h"

#include <cstdint>
#include <functional>
#include <vector>

class CAnimStack;
class CObject3D;

// One ghost (onion skin) of an object: the frame it shows, its colour and its opacity.
struct AnimationGhost {
  int32_t frame = 0;
  RGBAi colour;
  float opacity = 0.f;
};

// The settings ghosts follow: the Stacker preferences' flags, placement and counts and the colour
// preferences' two ghost colours.
struct GhostSettings {
  // Stacker "Flags": bit 0x1 draws ghosts also while the animation plays.
  uint32_t stackerFlags = 0x1;
  // 0 ghosts at the stack's keys, any other value ghosts at neighbouring frames.
  int32_t ghostsType = 0;
  uint16_t nbPreviousGhosts = 10;
  uint16_t nbNextGhosts = 10;
  RGBAi previousColour;
  RGBAi nextColour;

  // The settings stored in the preferences document; the defaults above for a node it lacks.
  static GhostSettings FromPreferences();
};

// Draws one ghost of an object: the object at `frame` of `stack`, in `colour` at `opacity`.
using GhostDrawer = std::function<void(float opacity, const RGBAi& colour, int frame, CAnimStack* stack)>;

// Ghosts are computed as lists before anything is drawn, so that where and how strongly they show
// is decided without a GL context; drawing one ghost belongs to the object's class.
namespace animationghosts {

// Opacity of the k-th ghost (k from 1) of n ghosts on one side: 0.5 for the nearest, each further
// one 0.4 / (n - 1) less, so the farthest of several is 0.1. A single ghost is 0.5.
float GhostOpacity(unsigned k, unsigned n);

// Ghosts at the frames around `frame`: with `flagsNoModify` bit 0x1 (the stack's previous-ghost
// switch) frames frame - 1 .. frame - nbPrevious, with bit 0x2 frames frame + 1 .. frame + nbNext.
// Previous ghosts first, nearest first on each side.
std::vector<AnimationGhost> ComputeFrameGhosts(int32_t frame, uint32_t flagsNoModify,
                                               const GhostSettings& settings);

// Ghosts at the stack's keys around `frame`. `times` is the stack's time array (ascending; its last
// entry closes the stack), `looping` its loop flag, `flagsNoModify` its ghost switches. A looping
// stack first brings the frame into the key range. The counts are shared out over the keys
// available (all keys but the one the frame stands on) in proportion to the wanted counts; key
// indices wrap modulo the number of keys. A stack with no key available besides the current one,
// or no ghost wanted, gives no ghost. Previous ghosts first, nearest first on each side.
std::vector<AnimationGhost> ComputeKeyGhosts(int32_t frame, const std::vector<int32_t>& times, bool looping,
                                             uint32_t flagsNoModify, const GhostSettings& settings);

// The ghosts `object` shows now, and in `stack` the stack they are taken from (null when none).
// None while `playing` unless the Stacker flag 0x1 is set, outside the animation context, for an
// object outside characters, and without a current animation or current stack of its character.
// The frame is the current frame of the object's document.
std::vector<AnimationGhost> ComputeObjectGhosts(const CObject3D& object, const GhostSettings& settings,
                                                bool playing, CAnimStack** stack);

// Draws the ghosts of `object` with the preferences' settings, once per ghost through `drawGhost`,
// and restores the render manager's render pass afterwards. Objects with ghosts call it from their
// own drawing. Nothing while the GL host plays the animation without the Stacker flag 0x1.
void RenderGhosts(CObject3D& object, const GhostDrawer& drawGhost);

}  // namespace animationghosts
