#include "scene/CharacterPose.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CCharacterPose, CDataObject, "Character Pose", 0, "");

CCharacterPose::CCharacterPose() = default;

CCharacterPose::~CCharacterPose() = default;
