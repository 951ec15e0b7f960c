#pragma once

// How deep the walks up an object's spaces may go. Keys can name spaces that lead back to an
// object already on the way (A keyed in B's space and B in A's at the same frame); the walks stop
// at this depth, far beyond any real rig, instead of recursing without end.
constexpr int kMaxSpaceChainDepth = 256;
