#pragma once

#include <vector>

class CAnimation;
class CAnimTrackMRS;
class CObject3D;

// The space-switching dialog's commands on keys. Only the space change of listed keys lives
// here; the dialog's window belongs to the interface.
class CSpaceSwitchingDialog {
 public:
  // Moves keys into `newSpace` (null: each track target's hierarchy parent) keeping the target's
  // global transform at every key: for each track of `tracks` and each index of `keyIndices`, the
  // key's value is re-expressed from its old space into the new one and the new space is recorded
  // on the key, under an accessor on the track's "KeyList" that marks the key for undo; the
  // tracks' caches are dropped afterwards. The old space is `oldSpace` when given; else, with
  // `oldSpaceFromKey`, each key's own recorded space (its parent when it names none); else the
  // target's space at the key's frame over `animation`'s layers (null: the animation the track's
  // layer belongs to). Every value is computed before any key changes, so tracks whose targets
  // are each other's spaces convert consistently. Null tracks, tracks without target or layer,
  // and indices past a track's keys are skipped.
  static void ModifySpaceSwitchingSpace(CObject3D* newSpace, const std::vector<unsigned>& keyIndices,
                                        const std::vector<CAnimTrackMRS*>& tracks, CObject3D* oldSpace,
                                        bool oldSpaceFromKey, CAnimation* animation);
  // Appends the controllers of the dialog manager's current character that are selected, in
  // "Controllers" order; nothing without a current character. `controllers` is not cleared.
  static void GetSelectedControllersOfCurrentCharacter(std::vector<CObject3D*>& controllers);
};
