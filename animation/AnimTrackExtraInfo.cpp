/*
 * Registers the class under CDataObject; construction and destruction add no work of their own.
 */
#include "animation/AnimTrackExtraInfo.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CAnimTrackExtraInfo, CDataObject, "AnimTrackExtraInfo", 0, "");

CAnimTrackExtraInfo::CAnimTrackExtraInfo() = default;

CAnimTrackExtraInfo::~CAnimTrackExtraInfo() = default;
