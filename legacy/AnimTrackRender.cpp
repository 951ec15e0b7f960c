/*
 * Registers three legacy track classes with the object model under their display names, so that
 * they can be created by class; their constructors and destructors add nothing to CAnimTrack.
 */
#include "legacy/AnimTrackRender.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CAnimTrackRenderController3D, CAnimTrack, "RenderTrackController3D", 0, "");
POM_DATA_OBJECT_CLASS(CAnimTrackRenderIK, CAnimTrackRenderController3D, "RenderTrackIK", 0, "");
// The base named here matches the C++ one: a reverse-foot track is not a CAnimTrackRenderIK.
POM_DATA_OBJECT_CLASS(CAnimTrackRenderReverseFoot, CAnimTrackRenderController3D, "RenderTrackIK", 0, "");

CAnimTrackRenderController3D::CAnimTrackRenderController3D() = default;
CAnimTrackRenderController3D::~CAnimTrackRenderController3D() = default;
CAnimTrackRenderIK::CAnimTrackRenderIK() = default;
CAnimTrackRenderIK::~CAnimTrackRenderIK() = default;
CAnimTrackRenderReverseFoot::CAnimTrackRenderReverseFoot() = default;
CAnimTrackRenderReverseFoot::~CAnimTrackRenderReverseFoot() = default;
