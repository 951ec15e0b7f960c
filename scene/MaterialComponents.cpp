/*
 * Registers the value and texture members of the two material channel structs, and a serializer
 * for each struct under its own type name.
 */
#include "scene/MaterialComponents.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "render/Texture.h"

POM_SMART_STRUCT_ROOT_CLASS(CColorComponent);
POM_MEMBER(CColorComponent, Value, Value, 0);
POM_MEMBER(CColorComponent, Texture, Texture, 0);
POM_SMART_STRUCT_SERIALIZER(CColorComponent, "CColorComponent");

POM_SMART_STRUCT_ROOT_CLASS(CScalarComponent);
POM_MEMBER(CScalarComponent, Value, Value, 0);
POM_MEMBER(CScalarComponent, Texture, Texture, 0);
POM_SMART_STRUCT_SERIALIZER(CScalarComponent, "CScalarComponent");
