#pragma once

#include "animation/KeyBase.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"

class CAnimTrackSpaceSwitching;
class CObject3D;

// A key of a space-switching track of older documents: the space that holds for the track's target
// from this key's time on ("Space"; empty means the target's hierarchy parent) and the track that
// owns it ("TrackSpaceSwitching", stored and read back, used by nothing). The key owns both
// references and ignores their notices: a deleted space simply leaves "Space" empty.
class CKeySpaceSwitchingAnim : public CKeyBase {
  POM_SMART_STRUCT(CKeySpaceSwitchingAnim)

 public:
  static CMemberRefStructAtom<CReference<CObject3D>> __Space;
  static CMemberRefStructAtom<CReference<CAnimTrackSpaceSwitching>> __TrackSpaceSwitching;

  CKeySpaceSwitchingAnim();
  // Copies the key id and points both references at the source's targets.
  CKeySpaceSwitchingAnim(const CKeySpaceSwitchingAnim& other);
  CKeySpaceSwitchingAnim& operator=(const CKeySpaceSwitchingAnim& other);
  ~CKeySpaceSwitchingAnim() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;

  // The key's space, or null when it names none (or its object is gone).
  CObject3D* GetSpace() const;
  void SetSpace(CObject3D* space);
  CAnimTrackSpaceSwitching* GetTrackSpaceSwitching() const;
  void SetTrackSpaceSwitching(CAnimTrackSpaceSwitching* track);

 private:
  CReference<CObject3D> _space;
  CReference<CAnimTrackSpaceSwitching> _trackSpaceSwitching;
};

// One frame of a space-switching track's per-frame list: the space of that frame, null when the
// frame carries none. Never stored.
class CKeySpaceSwitchingFrame : public CKeyBase {
  POM_SMART_STRUCT(CKeySpaceSwitchingFrame)

 public:
  CKeySpaceSwitchingFrame() = default;
  CKeySpaceSwitchingFrame(const CKeySpaceSwitchingFrame&) = default;
  CKeySpaceSwitchingFrame& operator=(const CKeySpaceSwitchingFrame&) = default;
  ~CKeySpaceSwitchingFrame() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;

  CObject3D* space = nullptr;
};
