// The Lanczos resizer of the image buffer against FreeImage's own Lanczos (3 lobes) on a
// 2048 x 2048 RGBA picture, scaled by 0.5 and by 2. Each resizer benchmark also reports, as the
// counter "max_diff", the largest difference of one channel between the two results.
#include "render/ImageResizer.h"
#include "render/Img.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr unsigned kSide = 2048;

// Smooth content (waves of several periods per channel), rows bottom-up as glReadPixels gives them.
const std::vector<uint8_t>& Picture() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
    for (unsigned y = 0; y < kSide; ++y)
      for (unsigned x = 0; x < kSide; ++x) {
        uint8_t* q = &p[(size_t(y) * kSide + x) * 4];
        q[0] = uint8_t(128 + 100 * std::sin(x * 0.031) * std::cos(y * 0.017));
        q[1] = uint8_t(128 + 120 * std::sin((x + y) * 0.011));
        q[2] = uint8_t((x * 255) / kSide);
        q[3] = uint8_t(200 + 50 * std::sin(y * 0.05));
      }
    return p;
  }();
  return pixels;
}

FIBITMAP* FreeImagePicture() {
  CImg image;
  image.LoadFromRaw(kSide, kSide, Picture().data());
  // A bitmap in FreeImage's own layout with the same pixels.
  FIBITMAP* bitmap = FreeImage_Allocate(kSide, kSide, 32);
  for (unsigned y = 0; y < kSide; ++y)
    std::copy_n(image.GetBitmapPtr() + size_t(y) * image.GetPitch(), kSide * 4,
                FreeImage_GetScanLine(bitmap, int(kSide - 1 - y)));
  return bitmap;
}

void BM_CImageResizer(benchmark::State& state) {
  const float scale = state.range(0) / 100.f;
  std::vector<uint8_t> last;
  unsigned outSide = 0, pitch = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CImg image;
    image.LoadFromRaw(kSide, kSide, Picture().data());
    state.ResumeTiming();
    CImageResizer::Scale(image, scale, 0.f);
    benchmark::DoNotOptimize(image.GetBitmapPtr());
    state.PauseTiming();
    outSide = image.GetWidth();
    pitch = image.GetPitch();
    last.assign(image.GetBitmapPtr(), image.GetBitmapPtr() + size_t(pitch) * image.GetHeight());
    state.ResumeTiming();
  }
  // Largest channel difference from FreeImage's result (rows top first in both).
  FIBITMAP* source = FreeImagePicture();
  FIBITMAP* theirs = FreeImage_Rescale(source, int(outSide), int(outSide), FILTER_LANCZOS3);
  int worst = 0;
  for (unsigned y = 0; y < outSide; ++y) {
    const uint8_t* a = last.data() + size_t(y) * pitch;
    const uint8_t* b = FreeImage_GetScanLine(theirs, int(outSide - 1 - y));
    for (unsigned i = 0; i < outSide * 4; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  }
  FreeImage_Unload(theirs);
  FreeImage_Unload(source);
  state.counters["max_diff"] = worst;
}

void BM_FreeImageRescale(benchmark::State& state) {
  const float scale = state.range(0) / 100.f;
  FIBITMAP* source = FreeImagePicture();
  const int side = int(kSide * scale + 0.5f);
  for (auto _ : state) {
    FIBITMAP* result = FreeImage_Rescale(source, side, side, FILTER_LANCZOS3);
    benchmark::DoNotOptimize(result);
    FreeImage_Unload(result);
  }
  FreeImage_Unload(source);
}

}  // namespace

BENCHMARK(BM_CImageResizer)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreeImageRescale)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
