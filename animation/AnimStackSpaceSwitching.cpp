/*
 * Registers the space-switching layer as a data object class derived from CAnimStack, adding no
 * members.
 */
#include "animation/AnimStackSpaceSwitching.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CAnimStackSpaceSwitching, CAnimStack, "AnimStackSpaceSwitching", 0, "");

CAnimStackSpaceSwitching::CAnimStackSpaceSwitching() = default;

CAnimStackSpaceSwitching::~CAnimStackSpaceSwitching() = default;
