#include "blendshapes/KeyBlendshape.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(CKeyBlendshape);
POM_MEMBER(CKeyBlendshape, _values, _values, 0);
POM_SMART_STRUCT_SERIALIZER(CKeyBlendshape, "CKeyBlendshape");
