/*
 * Registers the layer's key entry with the object model as a smart struct whose four fields keep
 * their own names.
 */
#include "animation/AnimStackKey.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(CAnimStackKey);
POM_MEMBER(CAnimStackKey, Time, Time, 0);
POM_MEMBER(CAnimStackKey, Flags, Flags, 0);
POM_MEMBER(CAnimStackKey, FadeIn, FadeIn, 0);
POM_MEMBER(CAnimStackKey, FadeOut, FadeOut, 0);
POM_SMART_STRUCT_SERIALIZER(CAnimStackKey, "CAnimStackKey");
