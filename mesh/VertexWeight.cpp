/*
 * Registers the two members of one skin influence with the object model, under the type name
 * "CVertexWeight".
 */
#include "mesh/VertexWeight.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(CVertexWeight);
POM_MEMBER(CVertexWeight, BoneIndex, BoneIndex, 0);
POM_MEMBER(CVertexWeight, Weight, Weight, 0);
POM_SMART_STRUCT_SERIALIZER(CVertexWeight, "CVertexWeight");
