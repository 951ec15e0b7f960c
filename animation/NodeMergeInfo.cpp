/*
 * Defines the virtual destructor out of line; deleting derived records through a base pointer
 * relies on it.
 */
#include "animation/NodeMergeInfo.h"

NodeMergeInfo::~NodeMergeInfo() = default;
