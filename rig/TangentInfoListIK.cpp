/*
 * Gives the IK tangent list its own smart-struct registration, reported even through a base-class
 * pointer.
 */
#include "rig/TangentInfoListIK.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_CLASS(CTangentInfoListIK, CTangentInfoListMRS);
POM_SMART_STRUCT_SERIALIZER(CTangentInfoListIK, "CTangentInfoListIK");

CTangentInfoListIK::CTangentInfoListIK() {
  // Ten entries, indices 0 to 9, so index 9 exists in a new list.
  TangentInfoChannels.resize(ChannelCount);
}

CTangentInfoListIK::~CTangentInfoListIK() = default;

CSmartStructRegBase* CTangentInfoListIK::SmartStructRegVirtual() const {
  return SmartStructReg();
}
