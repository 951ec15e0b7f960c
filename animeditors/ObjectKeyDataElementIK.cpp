/*
 * Gives both virtual destructors their single definition, in one translation unit.
 */
#include "animeditors/ObjectKeyDataElementIK.h"

ObjectKeyDataElementController::~ObjectKeyDataElementController() = default;

ObjectKeyDataElementIK::~ObjectKeyDataElementIK() = default;
