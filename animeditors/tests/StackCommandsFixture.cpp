/*
 * Registers the fixture's driver controller class as a data object.
 */
#include "animeditors/tests/StackCommandsFixture.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CGroupDriverForTest, CController3D, "GroupDriverForTest", 0, "");
