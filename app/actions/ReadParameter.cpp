#include "app/ReadParameter.h"

CReadParameter::~CReadParameter() = default;
