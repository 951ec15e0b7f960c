#pragma once

#include "objectmodel/Colors.h"

#include <cstdint>
#include <vector>

// One-pixel lines drawn on the CPU into an image, for the curve editor's curves: hundreds of curves
// of hundreds of segments each cost a software OpenGL driver far more to set up as lines than it
// costs to fill their few pixels here and upload one texture.
//
// Coordinates are pixels with y downwards; pixel (x, y) covers [x, x + 1) × [y, y + 1). A line
// covers what OpenGL's one-pixel line covers:
// - with sample positions (a multisampled target): the samples within half a pixel of the segment,
//   measured across it, and whose projection on it lies between its ends (the rectangle of a
//   multisampled line), so a pixel gets the share of its samples covered;
// - without (a single-sampled target): the pixel centres within half a pixel of the segment along
//   the minor axis whose major coordinate lies between the ends (one pixel per column of a shallow
//   line, one per row of a steep one).
// The colour is interpolated along the segment. Segments are composited in their order, later over
// earlier, with "source over" blending; the image holds premultiplied colours.
namespace curveraster {

struct Segment {
  float ax, ay, bx, by;
  RGBAi a, b;
};

// A filled rectangle of whole pixels, [left, right) × [top, bottom): it covers every sample of
// those pixels, as a rectangle drawn as two triangles on pixel edges does.
struct Square {
  int left, top, right, bottom;
  RGBAi color;
};

struct Area {
  int left = 0, top = 0, width = 0, height = 0;
};

// `samples`: sample positions within a pixel as x, y pairs (y downwards, in [0, 1]); empty for a
// single-sampled target. `image` is resized to the area and receives its pixels row by row from the
// top, each as premultiplied red, green, blue, alpha bytes (little-endian 0xAABBGGRR). The columns
// are split over worker threads; the result does not depend on their number.
// `squares` are composited after every segment, in their order (the keys drawn over the curves).
// `straight`: the pixels are then written as straight (not premultiplied) colours, for a target
// blended with "source alpha, one minus source alpha": drawing the image over it gives what drawing
// the segments one by one with that blending gives.
void Rasterise(const std::vector<Segment>& segments, const Area& area, const std::vector<float>& samples,
               std::vector<uint32_t>& image, bool straight = false, const std::vector<Square>& squares = {});

}  // namespace curveraster
