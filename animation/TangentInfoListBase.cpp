/*
 * Registers the polymorphic tangent list, its channel vector and its smart pointer with the
 * serializer.
 */
#include "animation/TangentInfoListBase.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "objectmodel/SmartPointerSerializer.h"

POM_SMART_STRUCT_ROOT_CLASS(CTangentInfoListBase);
POM_MEMBER(CTangentInfoListBase, TangentInfoChannels, TangentInfoChannels, 0);
POM_SMART_STRUCT_SERIALIZER(CTangentInfoListBase, "CTangentInfoListBase");
POM_SMART_POINTER_SERIALIZER(CTangentInfoListBase, "TangentInfoList");

CTangentInfoListBase::~CTangentInfoListBase() = default;

CSmartStructRegBase* CTangentInfoListBase::SmartStructRegVirtual() const {
  return SmartStructReg();
}

CTangentInfoListBase* CTangentInfoListBase::CreateCopy() const {
  // The virtual call picks the registration of the object's own class, so a derived list is copied
  // as that class.
  return static_cast<CTangentInfoListBase*>(SmartStructRegVirtual()->CreateCopy(this));
}
