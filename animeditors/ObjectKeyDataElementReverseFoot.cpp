/*
 * Gives the class's virtual destructor its single definition, out of line.
 */
#include "animeditors/ObjectKeyDataElementReverseFoot.h"

ObjectKeyDataElementReverseFoot::~ObjectKeyDataElementReverseFoot() = default;
