#include "rig/IKBaseRefInfo.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(IKBaseRefInfo);
POM_MEMBER(IKBaseRefInfo, Translation, Translation, 0);
POM_MEMBER(IKBaseRefInfo, Rotation, Rotation, 0);
POM_MEMBER(IKBaseRefInfo, Scale, Scale, 0);
POM_SMART_STRUCT_SERIALIZER(IKBaseRefInfo, "IKBaseRefInfo");
