#include "animation/Animation.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CAnimation, CDataObject, "Animation", 0, "Animation");

CAnimation::CAnimation() = default;

CAnimation::~CAnimation() = default;
