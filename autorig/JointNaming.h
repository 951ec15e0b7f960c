#pragma once
// The joint names of the auto-rigger's skeleton: the table of 25 names by role that a skeleton
// generation fills once per run from the chosen naming type, and the composition of finger joint
// names from it. Both are members of the skeleton generation action.

#include "autorig/ActionAutoRigger.h"
