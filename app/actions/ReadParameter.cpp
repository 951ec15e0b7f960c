/*
 * Anchors the abstract reader base by defining its virtual destructor here.
 */
#include "app/actions/ReadParameter.h"

CReadParameter::~CReadParameter() = default;
