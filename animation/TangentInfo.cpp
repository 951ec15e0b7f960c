/*
 * Registers the one-word tangent struct and its single member with the object model's serializer.
 */
#include "animation/TangentInfo.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(CTangentInfo);
POM_MEMBER(CTangentInfo, TangentMode, TangentMode, 0);
POM_SMART_STRUCT_SERIALIZER(CTangentInfo, "CTangentInfo");
