#pragma once

#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackMRS.h"

#include <memory>

class CAnimStackSpaceSwitching;
class CKeySpaceSwitchingAnim;
class CKeySpaceSwitchingFrame;
struct CAnimStackKey;
template <class T>
class FrameList;

// A track of a space-switching layer of older documents: for its "Target" (a switched controller)
// one CKeySpaceSwitchingAnim per entry of the layer's "TimeArray", each naming the space that holds
// from its time on. It exists only between the reading of such a document and the upgrade that
// moves the spaces into the keys of the keyed layers and erases the space-switching layers.
//
// Not stored: the spaces by runs of frames, built by the first space query from the keys and
// dropped by CleanCache (every change of the track or of its layer's times), so that a layer with
// extreme key times costs memory by its keys, not by its frames.
class CAnimTrackSpaceSwitching : public CAnimTrackBase {
  POM_DATA_OBJECT(CAnimTrackSpaceSwitching)

 public:
  CAnimTrackSpaceSwitching();
  ~CAnimTrackSpaceSwitching() override;

  // Key `key` (< GetKeyCount()) as a space-switching key, or null.
  CKeySpaceSwitchingAnim* GetKeySpaceSwitching(uint32_t key) const;

  // A new list of `nbFrames` entries (none for nbFrames <= 0), entry j holding the space of the
  // latest key at or before frame Time(0) + j (null: the key names none). Key indices wrap in a
  // looping layer (its closing entry stands for key 0) and stop at entry n - 2 otherwise. Fewer than
  // two keys leave every entry empty; two keys set entry 0 only.
  std::unique_ptr<FrameList<CKeySpaceSwitchingFrame>> BuildFrameList(
      int nbFrames, const std::vector<CAnimStackKey>& timeArray, bool loop) const;
  // The per-frame list of the track's layer, built on first use; null outside a layer. Empty for a
  // layer of more than CAnimTrackMRS::MaxCachedFrames frames (GetSpaceFromFrame answers any frame).
  const FrameList<CKeySpaceSwitchingFrame>* GetCache();
  // The space of the target at `frame` of the track's layer: frames before the first key or after
  // the last wrap in a looping layer and are clamped otherwise. Where no key names a space (or the
  // layer has no frame), the target's parent when it is a 3D object, else null.
  CObject3D* GetSpaceFromFrame(unsigned frame);

  void CleanCache() override;

 protected:
  // Every key is present and a CKeySpaceSwitchingAnim; the tangent lists are not read.
  void CheckLoadedEntries() const override;

 private:
  // The layer's frame count, as the per-frame list takes it (none beyond the int range).
  int FrameCount(const CAnimStack& stack) const;

  std::unique_ptr<FrameList<CKeySpaceSwitchingFrame>> _spaceCache;
  // The spaces of the frames by runs (GetSpaceFromFrame), until CleanCache, and the layer's frame
  // count when they were built.
  std::unique_ptr<std::vector<CAnimTrackMRS::SpaceRun>> _spaceRuns;
  int _spaceRunFrames = 0;
};

// The space of `node` at `frame` over the space-switching layers `layers`, in order: a hidden layer,
// or one without a space-switching track at the node's controller index, is passed over; the first
// other layer decides with its track's answer and `isDefault` 0. When that answer is null, or no
// layer decides, the node's parent when it is a 3D object (else null) with `isDefault` 1.
CObject3D* SpaceFromSpaceSwitchingLayers(const CObject3D& node,
                                         const std::vector<const CAnimStackSpaceSwitching*>& layers,
                                         unsigned frame, unsigned& isDefault);
