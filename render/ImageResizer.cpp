/*
 * Resamples an image by turning each axis into a table of weighted source samples and applying the
 * two tables in turn. Scale works out the target size, BuildRescaleTable lists the byte offsets
 * and fixed-point weights to add up for each destination index, and Resize runs the vertical table
 * into a temporary buffer and the horizontal one into the image's own bytes. The offsets contain
 * the pixel size and row pitch, so tables fit only the layout they were built for.
 */
#include "render/ImageResizer.h"

#include "render/Img.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kThird = 0.33333334f;

float Sinc(float t) {
  // The limit at 0, where the quotient would be 0 / 0.
  if (t == 0.f) return 1.f;
  const float x = kPi * t;
  return std::sin(x) / x;
}

inline uint8_t Clamp(int32_t acc) {
  if (acc < 0) return 0;
  // 2^28 is 256 in 20-bit fixed point; the filter's negative lobes can push a sum below 0 or above
  // 255.
  if (acc >= (1 << 28)) return 255;
  return static_cast<uint8_t>(acc >> 20);
}

}  // namespace

float CImageResizer::Lanczos3(float t) {
  if (std::fabs(t) >= 3.f) return 0.f;
  return Sinc(t) * Sinc(t * kThird);
}

bool CImageResizer::Scale(CImg& image, float sx, float sy) {
  if (std::fabs(sy) < 0.00001f) sy = sx;
  if (std::fabs(sx - 1.f) < 0.00001f && std::fabs(sy - 1.f) < 0.00001f) return true;
  const unsigned width = image.GetWidth(), height = image.GetHeight();
  RescaleTable horizontal;
  horizontal.source = width;
  // Rounds to the nearest size, 101 * 0.5 giving 51, while the table keeps the requested scale for
  // its source positions.
  horizontal.destination = static_cast<unsigned>(static_cast<float>(width) * sx + 0.5f);
  horizontal.scale = sx;
  RescaleTable vertical;
  vertical.source = height;
  vertical.destination = static_cast<unsigned>(static_cast<float>(height) * sy + 0.5f);
  vertical.scale = sy;
  const unsigned bpp = image.GetBytesPerPixel();
  BuildRescaleTable(horizontal, bpp);
  BuildRescaleTable(vertical, bpp * width + image.GetRowPadding());
  Resize(image, horizontal, vertical);
  return true;
}

void CImageResizer::BuildRescaleTable(RescaleTable& table, unsigned stride) {
  const unsigned S = table.source, D = table.destination;
  float s = table.scale;
  if (std::fabs(s) < 0.00001f) s = S ? static_cast<float>(D) / static_cast<float>(S) : 1.f;
  table.entries.assign(D, {});
  if (S == 0) return;
  for (unsigned i = 0; i < D; ++i) {
    std::vector<Entry>& list = table.entries[i];
    const float c = static_cast<float>(i) / s;
    const bool shrinking = s < 1.f;
    // Shrinking widens the filter to cover the skipped samples: at scale 0.5, index 10 has its
    // centre at 20 and reads 14 to 26, the centre weighing 0.5. At scale 2, index 3 has its centre
    // at 1.5 and reads -1 to 4.
    const float reach = shrinking ? 3.f / s : 3.f;
    const int first = static_cast<int>(std::ceil(c - reach));
    const int last = static_cast<int>(std::floor(c + reach));
    int64_t sum = 0;
    for (int j = first; j <= last; ++j) {
      const float t = c - static_cast<float>(j);
      const float w = shrinking ? Lanczos3(t * s) * s : Lanczos3(t);
      const int weight = static_cast<int>(w * static_cast<float>(WeightOne));
      const int clamped = j < 0 ? 0 : (j > static_cast<int>(S) - 1 ? static_cast<int>(S) - 1 : j);
      list.push_back({clamped * static_cast<int>(stride), weight});
      sum += weight;
    }
    if (list.empty()) continue;
    const int64_t n = static_cast<int64_t>(list.size());
    // Spreads the rounding error over the entries so that the weights sum to exactly 2^20 and a
    // flat colour keeps its value. With 6 entries and r = -8, q is -2 and m is 4: four entries get
    // -1 and two get -2.
    const int64_t r = WeightOne - sum;
    // Floor division, so the remainder m lies in [0, n).
    int64_t q = r / n;
    if (r % n != 0 && r < 0) --q;
    const int64_t m = r - q * n;
    for (int64_t k = 0; k < n; ++k) list[k].weight += static_cast<int>(q + (k < m ? 1 : 0));
  }
}

void CImageResizer::Resize(CImg& image, const RescaleTable& horizontal, const RescaleTable& vertical) {
  const unsigned B = image.GetBytesPerPixel();
  const unsigned channels = B > 4 ? 4 : B;
  const unsigned width = image.GetWidth();
  const uint8_t* source = image.GetBitmapPtr();
  const unsigned outRows = vertical.destination;
  const size_t rowBytes = size_t(width) * B;

  // Vertical pass into an unpadded buffer of outRows x width x B bytes. A whole row is accumulated
  // at once, one source row per table entry, so the source is read row by row. The sums fit in 32
  // bits: 255 times the absolute weights of one index stays far below 2^31.
  std::vector<uint8_t> intermediate(size_t(outRows) * rowBytes);
  std::vector<int32_t> acc(rowBytes);
  if (source) {
    for (unsigned y = 0; y < outRows; ++y) {
      // Half of 2^20, so that the shift in Clamp rounds to nearest instead of down.
      std::fill(acc.begin(), acc.end(), 1 << 19);
      for (const Entry& e : vertical.entries[y]) {
        const uint8_t* row = source + e.offset;
        const int32_t w = e.weight;
        for (size_t i = 0; i < rowBytes; ++i) acc[i] += w * row[i];
      }
      uint8_t* dst = intermediate.data() + size_t(y) * rowBytes;
      for (size_t i = 0; i < rowBytes; ++i) dst[i] = Clamp(acc[i]);
      if (channels < B)
        for (size_t i = 0; i < rowBytes; ++i)
          if (i % B >= channels) dst[i] = 0;
    }
  }

  // Must follow the vertical pass, whose source pointer lies in the bitmap or in the owned bytes
  // refilled below.
  image.ReleaseHBitmap();
  const unsigned outWidth = horizontal.destination;
  // Rounds up to a multiple of 4: 5 pixels of 3 bytes take 15 bytes and get a pitch of 16.
  const unsigned pitch = (outWidth * B + 3u) & ~3u;
  std::vector<uint8_t>& pixels = image.GetData();
  pixels.assign(size_t(pitch) * outRows, 0);

  // Horizontal pass from the intermediate rows into the owned bytes; these sums start at 0. The
  // table is laid out flat so that one row's walk reads it in order.
  std::vector<Entry> flat;
  // The entries of column x occupy flat from starts[x] up to, but not including, starts[x + 1].
  std::vector<uint32_t> starts(size_t(outWidth) + 1, 0);
  for (unsigned x = 0; x < outWidth; ++x) {
    flat.insert(flat.end(), horizontal.entries[x].begin(), horizontal.entries[x].end());
    starts[x + 1] = static_cast<uint32_t>(flat.size());
  }
  for (unsigned y = 0; y < outRows; ++y) {
    const uint8_t* row = intermediate.data() + size_t(y) * rowBytes;
    uint8_t* dst = pixels.data() + size_t(y) * pitch;
    if (B == 4) {
      // The common case of 32-bit pixels, over the flattened table, channel loop fixed.
      for (unsigned x = 0; x < outWidth; ++x) {
        int32_t sum[4] = {0, 0, 0, 0};
        for (uint32_t k = starts[x]; k < starts[x + 1]; ++k) {
          const uint8_t* p = row + flat[k].offset;
          const int32_t w = flat[k].weight;
          sum[0] += w * p[0];
          sum[1] += w * p[1];
          sum[2] += w * p[2];
          sum[3] += w * p[3];
        }
        uint8_t* out = dst + size_t(x) * 4;
        out[0] = Clamp(sum[0]);
        out[1] = Clamp(sum[1]);
        out[2] = Clamp(sum[2]);
        out[3] = Clamp(sum[3]);
      }
      continue;
    }
    for (unsigned x = 0; x < outWidth; ++x) {
      int32_t sum[4] = {0, 0, 0, 0};
      for (const Entry& e : horizontal.entries[x]) {
        const uint8_t* p = row + e.offset;
        for (unsigned ch = 0; ch < channels; ++ch) sum[ch] += e.weight * p[ch];
      }
      for (unsigned ch = 0; ch < channels; ++ch) dst[size_t(x) * B + ch] = Clamp(sum[ch]);
    }
  }
  image.SetGeometry(outWidth, outRows, pitch - outWidth * B);
}
