// One-pixel lines drawn on the CPU for the curve editor: the pixels a segment covers on single- and
// multisampled targets, the order of overlapping segments, and that splitting the image into bands
// of columns drawn by several threads changes no pixel.
#include "animeditors/internal/CurveRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using curveraster::Area;
using curveraster::Segment;

// The four sample positions of a multisampled OpenGL target (x, y downwards).
const std::vector<float> FourSamples = {0.375f, 0.875f, 0.875f, 0.625f, 0.125f, 0.375f, 0.625f, 0.125f};

constexpr RGBAi Red{255, 0, 0, 255};
constexpr RGBAi Blue{0, 0, 255, 255};

uint32_t Pixel(const std::vector<uint32_t>& image, const Area& area, int x, int y) {
  return image[size_t(y - area.top) * size_t(area.width) + size_t(x - area.left)];
}

// The pixels that are not empty, as (x, y).
std::set<std::pair<int, int>> Covered(const std::vector<uint32_t>& image, const Area& area) {
  std::set<std::pair<int, int>> covered;
  for (int y = area.top; y < area.top + area.height; ++y)
    for (int x = area.left; x < area.left + area.width; ++x)
      if (Pixel(image, area, x, y) != 0) covered.insert({x, y});
  return covered;
}

std::set<std::pair<int, int>> Column(int x, int fromY, int toY) {
  std::set<std::pair<int, int>> pixels;
  for (int y = fromY; y <= toY; ++y) pixels.insert({x, y});
  return pixels;
}

std::set<std::pair<int, int>> Row(int y, int fromX, int toX) {
  std::set<std::pair<int, int>> pixels;
  for (int x = fromX; x <= toX; ++x) pixels.insert({x, y});
  return pixels;
}

TEST(CurveRaster, ASingleSampledLineCoversOnePixelPerColumnOrRow) {
  const Area area{0, 0, 12, 12};
  const struct {
    const char* name;
    Segment segment;
    std::set<std::pair<int, int>> pixels;
  } cases[] = {
      // Columns whose centres lie in [0, 8); the row holding the line at the centre.
      {"horizontal", {0.f, 2.3f, 8.f, 2.3f, Red, Red}, Row(2, 0, 7)},
      {"leftwards", {8.f, 2.3f, 0.f, 2.3f, Red, Red}, Row(2, 0, 7)},
      {"vertical", {3.2f, 1.f, 3.2f, 6.f, Red, Red}, Column(3, 1, 5)},
      // Shallow: y = 1.2 + x / 4 at the column centres 0.5 .. 7.5.
      {"shallow",
       {0.f, 1.2f, 8.f, 3.2f, Red, Red},
       {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 3}}},
      {"outside", {0.f, 20.f, 8.f, 20.f, Red, Red}, {}},
      {"a point", {4.f, 4.f, 4.f, 4.f, Red, Red}, {}},
      {"not a number", {0.f, std::nanf(""), 8.f, 2.f, Red, Red}, {}},
      {"infinite", {-std::numeric_limits<float>::infinity(), 2.3f, 8.f, 2.3f, Red, Red}, {}},
      // Far outside on one side: only the columns of the image are drawn, without overflow.
      {"far", {-1e30f, 2.3f, 1e30f, 2.3f, Red, Red}, Row(2, 0, 11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> image;
    curveraster::Rasterise({c.segment}, area, {}, image);
    EXPECT_EQ(Covered(image, area), c.pixels);
    for (const auto& p : c.pixels) EXPECT_EQ(Pixel(image, area, p.first, p.second), 0xFF0000FFu);
  }
}

TEST(CurveRaster, AMultisampledLineCoversTheSamplesWithinHalfAPixelAcrossIt) {
  const Area area{0, 0, 12, 8};
  std::vector<uint32_t> image;
  // Along the middle of row 2: every sample of that row, none of the next.
  curveraster::Rasterise({{0.f, 2.5f, 8.f, 2.5f, Red, Red}}, area, FourSamples, image);
  EXPECT_EQ(Covered(image, area), Row(2, 0, 7));
  EXPECT_EQ(Pixel(image, area, 3, 2), 0xFF0000FFu);
  // Along the edge between rows 2 and 3: half the samples of each, so half the colour.
  curveraster::Rasterise({{0.f, 3.f, 8.f, 3.f, Red, Red}}, area, FourSamples, image);
  std::set<std::pair<int, int>> both = Row(2, 0, 7);
  for (const auto& p : Row(3, 0, 7)) both.insert(p);
  EXPECT_EQ(Covered(image, area), both);
  for (int y : {2, 3}) {
    const uint32_t p = Pixel(image, area, 4, y);
    EXPECT_NEAR(double(p & 0xFFu), 127.5, 1.5) << "row " << y;
    EXPECT_NEAR(double(p >> 24), 127.5, 1.5) << "row " << y;
  }
  // A diagonal covers at least one pixel in every column it crosses, and never three.
  curveraster::Rasterise({{0.f, 0.f, 8.f, 8.f, Red, Red}}, area, FourSamples, image);
  for (int x = 1; x < 7; ++x) {
    int rows = 0;
    for (int y = 0; y < area.height; ++y) rows += Pixel(image, area, x, y) != 0 ? 1 : 0;
    EXPECT_GE(rows, 1) << "column " << x;
    EXPECT_LE(rows, 3) << "column " << x;
  }
}

TEST(CurveRaster, LaterSegmentsLieOverEarlierOnesAndTranslucentOnesBlend) {
  const Area area{0, 0, 10, 10};
  std::vector<uint32_t> image;
  const std::vector<Segment> crossing = {{0.f, 4.5f, 10.f, 4.5f, Red, Red},
                                         {4.5f, 0.f, 4.5f, 10.f, Blue, Blue}};
  for (const std::vector<float>& samples : {std::vector<float>(), FourSamples}) {
    curveraster::Rasterise(crossing, area, samples, image);
    EXPECT_EQ(Pixel(image, area, 4, 4), 0xFFFF0000u);  // blue, drawn last
    EXPECT_EQ(Pixel(image, area, 2, 4), 0xFF0000FFu);
  }
  // Half-transparent blue over red: premultiplied, then straight.
  const std::vector<Segment> over = {{0.f, 4.5f, 10.f, 4.5f, Red, Red},
                                     {0.f, 4.5f, 10.f, 4.5f, {0, 0, 255, 128}, {0, 0, 255, 128}}};
  curveraster::Rasterise(over, area, FourSamples, image);
  uint32_t p = Pixel(image, area, 5, 4);
  EXPECT_NEAR(double(p & 0xFFu), 127, 2);
  EXPECT_NEAR(double((p >> 16) & 0xFFu), 128, 2);
  EXPECT_EQ(p >> 24, 255u);
  const std::vector<Segment> alone = {{0.f, 4.5f, 10.f, 4.5f, {0, 0, 255, 128}, {0, 0, 255, 128}}};
  curveraster::Rasterise(alone, area, FourSamples, image, true);
  p = Pixel(image, area, 5, 4);
  EXPECT_NEAR(double((p >> 16) & 0xFFu), 255, 2) << "straight colour";
  EXPECT_NEAR(double(p >> 24), 128, 2);
}

TEST(CurveRaster, TheColourRunsAlongTheSegment) {
  const Area area{0, 0, 101, 4};
  std::vector<uint32_t> image;
  curveraster::Rasterise({{0.f, 2.5f, 100.f, 2.5f, Red, Blue}}, area, FourSamples, image);
  const uint32_t start = Pixel(image, area, 0, 2), middle = Pixel(image, area, 50, 2),
                 end = Pixel(image, area, 99, 2);
  EXPECT_GT(start & 0xFFu, 250u);
  EXPECT_NEAR(double(middle & 0xFFu), 127, 3);
  EXPECT_NEAR(double((middle >> 16) & 0xFFu), 128, 3);
  EXPECT_GT((end >> 16) & 0xFFu, 250u);
}

// Many long curves over a wide image, drawn whole and tile by tile: a pixel depends only on the
// segments in their order, never on the band or thread that drew it.
TEST(CurveRaster, BandsAndThreadsChangeNoPixel) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> y(-20.f, 220.f);
  std::vector<Segment> segments;
  const RGBAi colours[] = {Red, Blue, {20, 200, 60, 255}, {250, 250, 250, 100}};
  for (int curve = 0; curve < 40; ++curve) {
    const RGBAi colour = colours[curve % 4];
    float x = -5.f, value = y(random);
    while (x < 700.f) {
      const float nextX = x + 4.f, next = value + (y(random) - 100.f) * 0.1f;
      segments.push_back({x, value, nextX, next, colour, curve % 5 == 0 ? Red : colour});
      x = nextX;
      value = next;
    }
  }
  segments.push_back({300.25f, -10.f, 301.75f, 300.f, Blue, Blue});  // steep, across all rows
  for (const std::vector<float>& samples : {std::vector<float>(), FourSamples}) {
    const Area whole{-3, -2, 690, 205};
    std::vector<uint32_t> image;
    curveraster::Rasterise(segments, whole, samples, image);
    size_t drawn = 0;
    for (uint32_t p : image) drawn += p != 0 ? 1 : 0;
    EXPECT_GT(drawn, size_t(40 * 600));
    // Tiles whose edges fall elsewhere than the bands' edges.
    for (const Area& tile : {Area{-3, -2, 37, 205}, Area{100, 10, 171, 50}, Area{600, 150, 87, 53}}) {
      SCOPED_TRACE(testing::Message() << "tile at " << tile.left << ", " << tile.top);
      std::vector<uint32_t> part;
      curveraster::Rasterise(segments, tile, samples, part);
      int different = 0;
      for (int py = tile.top; py < tile.top + tile.height; ++py)
        for (int px = tile.left; px < tile.left + tile.width; ++px)
          different += Pixel(part, tile, px, py) != Pixel(image, whole, px, py) ? 1 : 0;
      EXPECT_EQ(different, 0);
    }
  }
}

std::set<std::pair<int, int>> Block(int left, int top, int right, int bottom) {
  std::set<std::pair<int, int>> pixels;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) pixels.insert({x, y});
  return pixels;
}

// Squares cover whole pixels, every sample of them, over all the segments whatever their order in
// the list, later squares over earlier ones; cut at the image's edges and across its bands.
TEST(CurveRaster, SquaresCoverWholePixelsOverTheSegments) {
  const Area area{-3, -2, 100, 12};
  const Segment line{-3.f, 4.5f, 97.f, 4.5f, Red, Red};  // row 4
  const curveraster::Square blue{2, 3, 5, 6, Blue};
  constexpr uint32_t RedPixel = 0xFF0000FFu, BluePixel = 0xFFFF0000u;
  for (const std::vector<float>& samples : {std::vector<float>(), FourSamples}) {
    SCOPED_TRACE(samples.empty() ? "single-sampled" : "multisampled");
    std::vector<uint32_t> image;
    curveraster::Rasterise({line}, area, samples, image, false, {blue});
    std::set<std::pair<int, int>> expected = Row(4, -3, 96);
    for (const auto& p : Block(2, 3, 5, 6)) expected.insert(p);
    EXPECT_EQ(Covered(image, area), expected);
    for (const auto& p : Block(2, 3, 5, 6)) EXPECT_EQ(Pixel(image, area, p.first, p.second), BluePixel);
    EXPECT_EQ(Pixel(image, area, 5, 4), RedPixel) << "the right edge is outside";
    EXPECT_EQ(Pixel(image, area, 1, 4), RedPixel);

    // Across a band's edge (column 64 of the area) and out of the top of the image; a later square
    // over an earlier one.
    curveraster::Rasterise({}, area, samples, image, false,
                           {{55, -9, 70, 3, Red}, {58, 0, 63, 8, Blue}, {200, 0, 210, 5, Red}});
    expected = Block(55, -2, 70, 3);
    for (const auto& p : Block(58, 0, 63, 8)) expected.insert(p);
    EXPECT_EQ(Covered(image, area), expected);
    EXPECT_EQ(Pixel(image, area, 60, 1), BluePixel);
    EXPECT_EQ(Pixel(image, area, 65, 1), RedPixel);

    // Half-transparent: blended over the line, straight colour where it stands alone.
    curveraster::Rasterise({line}, area, samples, image, true, {{2, 3, 5, 6, {0, 0, 255, 128}}});
    uint32_t p = Pixel(image, area, 3, 4);
    EXPECT_NEAR(double(p & 0xFFu), 127, 2);
    EXPECT_NEAR(double((p >> 16) & 0xFFu), 128, 2);
    EXPECT_EQ(p >> 24, 255u);
    p = Pixel(image, area, 3, 3);
    EXPECT_NEAR(double((p >> 16) & 0xFFu), 255, 2);
    EXPECT_NEAR(double(p >> 24), 128, 2);
  }
}

}  // namespace
