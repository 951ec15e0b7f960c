/*
 * Registers the nine-channel list under its base class, whose channel vector it fills and reuses.
 */
#include "animation/TangentInfoListMRS.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_CLASS(CTangentInfoListMRS, CTangentInfoListBase);
POM_SMART_STRUCT_SERIALIZER(CTangentInfoListMRS, "CTangentInfoListMRS");

CTangentInfoListMRS::CTangentInfoListMRS() {
  // Sized here, so a new list has nine entries, each in the default mode.
  TangentInfoChannels.assign(ChannelCount, CTangentInfo());
}

CTangentInfoListMRS::~CTangentInfoListMRS() = default;

CSmartStructRegBase* CTangentInfoListMRS::SmartStructRegVirtual() const {
  return SmartStructReg();
}
