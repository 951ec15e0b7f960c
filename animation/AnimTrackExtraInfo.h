#pragma once

#include "objectmodel/DataObject.h"

// The base of the extra per-track data a track may carry as a child (what an older solver kept
// about its keys, for instance). It holds nothing itself; derived classes register under it so
// that readers can find such children by this one class.
class CAnimTrackExtraInfo : public CDataObject {
  POM_DATA_OBJECT(CAnimTrackExtraInfo)

 public:
  CAnimTrackExtraInfo();
  ~CAnimTrackExtraInfo() override;
};
