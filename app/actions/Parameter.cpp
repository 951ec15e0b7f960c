#include "app/Parameter.h"

CParameter::~CParameter() = default;
