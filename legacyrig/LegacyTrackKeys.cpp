/*
 * Registers the three legacy key structs and their members with the object model, so that the
 * lists of keys in older documents can be read. Each struct is opened as a root class, given its
 * members one by one and closed by a serializer that carries its name as a string. IKTrackKey
 * comes first, and ReverseFootTrackKey2 embeds one as a member.
 */
#include "legacyrig/LegacyTrackKeys.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(IKTrackKey);
POM_MEMBER(IKTrackKey, RefArray, RefArray, 0);
POM_MEMBER(IKTrackKey, Flags, Flags, 0);
POM_MEMBER(IKTrackKey, PoleAngle, PoleAngle, 0);
POM_MEMBER(IKTrackKey, RefPoleAngle, RefPoleAngle, 0);
POM_MEMBER(IKTrackKey, PoleAngleTangentInfo, PoleAngleTangentInfo, 0);
POM_SMART_STRUCT_SERIALIZER(IKTrackKey, "IKTrackKey");

POM_SMART_STRUCT_ROOT_CLASS(ReverseFootTrackKey);
POM_MEMBER(ReverseFootTrackKey, Flags, Flags, 0);
POM_MEMBER(ReverseFootTrackKey, PoleAngle, PoleAngle, 0);
POM_MEMBER(ReverseFootTrackKey, PoleAngleTangentInfo, PoleAngleTangentInfo, 0);
POM_MEMBER(ReverseFootTrackKey, RollAngle, RollAngle, 0);
POM_MEMBER(ReverseFootTrackKey, RollAngleTangentInfo, RollAngleTangentInfo, 0);
POM_MEMBER(ReverseFootTrackKey, TwistAngle, TwistAngle, 0);
POM_MEMBER(ReverseFootTrackKey, TwistAngleTangentInfo, TwistAngleTangentInfo, 0);
POM_MEMBER(ReverseFootTrackKey, BankAngle, BankAngle, 0);
POM_MEMBER(ReverseFootTrackKey, BankAngleTangentInfo, BankAngleTangentInfo, 0);
POM_SMART_STRUCT_SERIALIZER(ReverseFootTrackKey, "ReverseFootTrackKey");

POM_SMART_STRUCT_ROOT_CLASS(ReverseFootTrackKey2);
// The members are registered in the order of the atoms in the header, which differs from the order
// of the fields: there IKTrackKeySub and LocalDrivingRefPoleAngle stand after the angles.
POM_MEMBER(ReverseFootTrackKey2, IKTrackKeySub, IKTrackKeySub, 0);
POM_MEMBER(ReverseFootTrackKey2, LocalDrivingRefPoleAngle, LocalDrivingRefPoleAngle, 0);
POM_MEMBER(ReverseFootTrackKey2, RollAngle, RollAngle, 0);
POM_MEMBER(ReverseFootTrackKey2, RollAngleTangentInfo, RollAngleTangentInfo, 0);
POM_MEMBER(ReverseFootTrackKey2, TwistAngle, TwistAngle, 0);
POM_MEMBER(ReverseFootTrackKey2, TwistAngleTangentInfo, TwistAngleTangentInfo, 0);
POM_MEMBER(ReverseFootTrackKey2, BankAngle, BankAngle, 0);
POM_MEMBER(ReverseFootTrackKey2, BankAngleTangentInfo, BankAngleTangentInfo, 0);
POM_SMART_STRUCT_SERIALIZER(ReverseFootTrackKey2, "ReverseFootTrackKey2");
