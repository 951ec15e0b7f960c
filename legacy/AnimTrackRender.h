#pragma once
// The first-generation "render" tracks of documents older than 19.3.1.0: move/rotate/scale tracks
// of drawn controllers that hold nothing beyond CAnimTrack. Their keys move into current tracks by
// CAnimTrack's conversion. The IK and reverse-foot ones share the display name "RenderTrackIK":
// documents tell them apart by their class names.

#include "legacy/AnimTrack.h"

class CAnimTrackRenderController3D : public CAnimTrack {
  POM_DATA_OBJECT(CAnimTrackRenderController3D)

 public:
  CAnimTrackRenderController3D();
  ~CAnimTrackRenderController3D() override;
};

class CAnimTrackRenderIK : public CAnimTrackRenderController3D {
  POM_DATA_OBJECT(CAnimTrackRenderIK)

 public:
  CAnimTrackRenderIK();
  ~CAnimTrackRenderIK() override;
};

class CAnimTrackRenderReverseFoot : public CAnimTrackRenderController3D {
  POM_DATA_OBJECT(CAnimTrackRenderReverseFoot)

 public:
  CAnimTrackRenderReverseFoot();
  ~CAnimTrackRenderReverseFoot() override;
};
