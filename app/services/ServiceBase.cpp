#include "app/ServiceBase.h"

CServiceBase::~CServiceBase() = default;
