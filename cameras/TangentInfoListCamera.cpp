/*
 * Registers the camera's tangent list as its own serializable class and gives it one entry per
 * camera channel.
 */
#include "cameras/TangentInfoListCamera.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_CLASS(CTangentInfoListCamera, CTangentInfoListMRS);
POM_SMART_STRUCT_SERIALIZER(CTangentInfoListCamera, "CTangentInfoListCamera");

CTangentInfoListCamera::CTangentInfoListCamera() {
  // Ten entries make FOVEntry (9) the last valid index.
  TangentInfoChannels.resize(ChannelCount);
}

CTangentInfoListCamera::~CTangentInfoListCamera() = default;

CSmartStructRegBase* CTangentInfoListCamera::SmartStructRegVirtual() const {
  return SmartStructReg();
}
