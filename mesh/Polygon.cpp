/*
 * Registers CPolygon's corner list and material index as members and sets up its serializer.
 */
#include "mesh/Polygon.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(CPolygon);
POM_MEMBER(CPolygon, IndexArray, IndexArray, 0);
POM_MEMBER(CPolygon, MatIndex, MatIndex, 0);
POM_SMART_STRUCT_SERIALIZER(CPolygon, "CPolygon");
