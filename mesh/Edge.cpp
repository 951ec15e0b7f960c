/*
 * Registers both vertex indices of an edge as members of the serialized struct "CEdge".
 */
#include "mesh/Edge.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(CEdge);
POM_MEMBER(CEdge, Vertex1, Vertex1, 0);
POM_MEMBER(CEdge, Vertex2, Vertex2, 0);
POM_SMART_STRUCT_SERIALIZER(CEdge, "CEdge");
