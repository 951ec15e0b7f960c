#pragma once

// A file's frame rate as a whole number of frames per second, rounded to the nearest one
// (29.97 gives 30, 23.976 gives 24). Rates that are not finite, not positive or too large for a
// 32-bit number give 0.
unsigned int RoundFrameRate(double rate);
