#pragma once

#include <vector>

class CImg;

// Rescales a CImg in place with a separable Lanczos filter of radius 3 in 20-bit fixed point.
// Source positions are i / scale, without a half-pixel shift; indices past the borders are clamped
// to the edge. Palettised images are resampled as plain index bytes.
class CImageResizer {
 public:
  static constexpr int WeightOne = 1 << 20;

  struct Entry {
    int offset;  // bytes into the source
    int weight;  // 2^20 is 1.0
  };
  struct RescaleTable {
    unsigned source = 0;
    unsigned destination = 0;
    float scale = 0.f;                        // 0 means destination / source
    std::vector<std::vector<Entry>> entries;  // per destination index
  };

  // Scales by (sx, sy); sy within 0.00001 of 0 takes sx. Scales within 0.00001 of 1 on both axes
  // leave the image unchanged. Always true.
  static bool Scale(CImg& image, float sx, float sy);
  // Resamples vertically then horizontally; the image keeps its own bytes afterwards (the bitmap is
  // released) with rows padded to a multiple of 4 bytes.
  static void Resize(CImg& image, const RescaleTable& horizontal, const RescaleTable& vertical);
  // Fills the entry lists; `stride` is the byte distance between neighbouring source samples. The
  // weights of every destination index sum to exactly 2^20.
  static void BuildRescaleTable(RescaleTable& table, unsigned stride);
  // The filter: sinc(t) sinc(t / 3) for |t| < 3, else 0.
  static float Lanczos3(float t);
};
