#pragma once

#include "objectmodel/ValueTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class CMesh;

namespace pomtest {

// The card's skinned positions of `mesh`, captured by transform feedback from the skinning vertex
// program (its selection variant), one per drawn corner: `corners` receives each corner's vertex,
// `positions` its position. The mesh's joints' drawing matrices and its skinning must be current.
// False, with a message, when the program does not link or GL reports an error.
testing::AssertionResult CaptureSkinnedCorners(CMesh& mesh, std::vector<uint32_t>& corners,
                                               std::vector<Vec4f>& positions);

}  // namespace pomtest
