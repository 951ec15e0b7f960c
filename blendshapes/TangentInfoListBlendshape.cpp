/*
 * Registers the tangent list of a blendshape key for serialization and creates its entries.
 */
#include "blendshapes/TangentInfoListBlendshape.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_CLASS(CTangentInfoListBlendshape, CTangentInfoListBase);
POM_SMART_STRUCT_SERIALIZER(CTangentInfoListBlendshape, "CTangentInfoListBlendshape");

CTangentInfoListBlendshape::CTangentInfoListBlendshape() {
  // Both entries exist from construction on, so either axis can be indexed at once.
  TangentInfoChannels.assign(ChannelCount, CTangentInfo());
}

CTangentInfoListBlendshape::~CTangentInfoListBlendshape() = default;

CSmartStructRegBase* CTangentInfoListBlendshape::SmartStructRegVirtual() const {
  return SmartStructReg();
}
