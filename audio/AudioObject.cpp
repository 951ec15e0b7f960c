#include "audio/AudioObject.h"

#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/DataObjectRegistration.h"

// Skipped by the controller iteration of editors (class flag 0x2000).
POM_DATA_OBJECT_CLASS(CAudioObject, CObject3D, "Audio", CDataObjectRegBase::FlagController, "Audio");

CAudioObject::CAudioObject() = default;

CAudioObject::~CAudioObject() = default;

void CAudioObject::RenderAudio(CAudioManager& /*audio*/) {}
