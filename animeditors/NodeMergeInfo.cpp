/*
 * Emits the destructor here, so the class needs only its declaration.
 */
#include "animeditors/NodeMergeInfo.h"

NodeMergeInfo::~NodeMergeInfo() = default;
