/*
 * Anchors the abstract parameter base by defining its virtual destructor here.
 */
#include "app/actions/Parameter.h"

CParameter::~CParameter() = default;
