/*
 * Gives the abstract service base its virtual destructor, out of line.
 */
#include "app/services/ServiceBase.h"

CServiceBase::~CServiceBase() = default;
