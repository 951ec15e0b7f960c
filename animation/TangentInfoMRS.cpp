/*
 * Registers the fixed nine-entry tangent struct and its one member with the serializer.
 */
#include "animation/TangentInfoMRS.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(CMRSTangentInfo);
POM_MEMBER(CMRSTangentInfo, TangentInfo, TangentInfo, 0);
POM_SMART_STRUCT_SERIALIZER(CMRSTangentInfo, "CMRSTangentInfo");
