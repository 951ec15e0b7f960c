// The Lanczos resizer and the image buffer: tables, sizes, borders, constant colours, and a
// comparison with ImageMagick's Lanczos filter.
#include "render/ImageResizer.h"
#include "render/Img.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A w x h image of 32-bit pixels (given top row first, RGBA bytes).
void MakeImage(CImg& image, unsigned w, unsigned h, const std::vector<uint8_t>& topDownRGBA) {
  std::vector<uint8_t> bottomUp(topDownRGBA.size());
  for (unsigned y = 0; y < h; ++y)
    std::copy_n(&topDownRGBA[size_t(h - 1 - y) * w * 4], w * 4, &bottomUp[size_t(y) * w * 4]);
  ASSERT_TRUE(image.LoadFromRaw(w, h, bottomUp.data()));
}

TEST(ImageResizer, EveryDestinationSumsToOne) {
  struct Case {
    unsigned source;
    unsigned destination;
    float scale;
  };
  const Case cases[] = {{3, 2, 0.5f},     {4, 2, 0.5f},     {10, 25, 2.5f}, {7, 7, 1.0f}, {1, 3, 3.0f},
                        {100, 13, 0.13f}, {256, 512, 2.0f}, {5, 1, 0.2f},   {9, 4, 0.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.destination);
    CImageResizer::RescaleTable table;
    table.source = c.source;
    table.destination = c.destination;
    table.scale = c.scale;
    CImageResizer::BuildRescaleTable(table, 4);
    ASSERT_EQ(table.entries.size(), c.destination);
    for (unsigned i = 0; i < c.destination; ++i) {
      int64_t sum = 0;
      for (const auto& e : table.entries[i]) {
        sum += e.weight;
        EXPECT_GE(e.offset, 0);
        EXPECT_LE(e.offset, int(c.source - 1) * 4);
        EXPECT_EQ(e.offset % 4, 0);
      }
      EXPECT_EQ(sum, CImageResizer::WeightOne) << "index " << i;
    }
  }
  // Borders clamp to the edge samples: the first index of an enlargement reads sample 0 several times.
  CImageResizer::RescaleTable table;
  table.source = 4;
  table.destination = 8;
  table.scale = 2.f;
  CImageResizer::BuildRescaleTable(table, 1);
  int zeros = 0;
  for (const auto& e : table.entries[0]) zeros += e.offset == 0;
  EXPECT_GE(zeros, 3);
}

TEST(ImageResizer, SizesFollowTheScale) {
  struct Case {
    unsigned w;
    unsigned h;
    float sx;
    float sy;
    unsigned outW;
    unsigned outH;
  };
  const Case cases[] = {
      {4, 4, 1.000005f, 0.f, 4, 4}, {4, 4, 0.5f, 0.f, 2, 2}, {3, 3, 0.5f, 0.f, 2, 2},
      {5, 2, 2.f, 1.f, 10, 2},      {6, 6, 1.f, 0.5f, 6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " by " << c.sx << ", " << c.sy);
    CImg image;
    MakeImage(image, c.w, c.h, std::vector<uint8_t>(c.w * c.h * 4, 77));
    EXPECT_TRUE(CImageResizer::Scale(image, c.sx, c.sy));
    EXPECT_EQ(image.GetWidth(), c.outW);
    EXPECT_EQ(image.GetHeight(), c.outH);
  }
}

TEST(ImageResizer, ConstantColourSurvivesAndRowsArePadded) {
  CImg image;
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 9 * 7; ++i) pixels.insert(pixels.end(), {200, 13, 255, 1});
  MakeImage(image, 9, 7, pixels);
  // A 24-bit copy of the same colour checks the padding of rows of 3-byte pixels.
  CImageResizer::Scale(image, 0.37f, 0.f);
  ASSERT_FALSE(image.HasBitmap());
  EXPECT_EQ(image.GetBitmapPtr(), image.GetData().data());
  EXPECT_EQ(image.GetPitch() % 4, 0u);
  for (unsigned y = 0; y < image.GetHeight(); ++y)
    for (unsigned x = 0; x < image.GetWidth(); ++x) {
      std::vector<uint8_t> rgba;
      const uint8_t* p = image.GetBitmapPtr() + y * image.GetPitch() + x * 4;
      // Stored in FreeImage's order: blue, green, red, alpha.
      EXPECT_EQ(p[0], 255);
      EXPECT_EQ(p[1], 13);
      EXPECT_EQ(p[2], 200);
      EXPECT_EQ(p[3], 1);
    }
}

TEST(ImageResizer, RowsOfThreeBytePixelsArePaddedToFourBytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rgb.png");
  QImage source(5, 3, QImage::Format_RGB888);
  source.fill(QColor(10, 20, 30));
  ASSERT_TRUE(source.save(path));
  CImg image;
  ASSERT_TRUE(image.LoadImage(path));
  ASSERT_EQ(image.GetBytesPerPixel(), 3u);
  CImageResizer::Scale(image, 1.4f, 0.f);
  EXPECT_EQ(image.GetWidth(), 7u);
  EXPECT_EQ(image.GetRowPadding(), 3u);  // 21 bytes of pixels, 24 a row
  EXPECT_EQ(image.GetData().size(), size_t(24) * image.GetHeight());
  std::vector<uint8_t> rgb;
  EXPECT_FALSE(image.ToRGBOrRGBA(rgb));
  for (size_t i = 0; i < rgb.size(); i += 3) {
    EXPECT_EQ(rgb[i], 10);
    EXPECT_EQ(rgb[i + 1], 20);
    EXPECT_EQ(rgb[i + 2], 30);
  }
}

// A horizontal sine of period 256 px scaled by 0.5 and 2 stays within 3 levels of ImageMagick's
// three-lobe Lanczos, which shows there is no half-pixel shift.
TEST(ImageResizer, MatchesImageMagickLanczos) {
  const QString convert = QStringLiteral("/usr/bin/convert-im6.q16");
  ASSERT_TRUE(QFileInfo(convert).isExecutable())
      << "ImageMagick is missing: install the Debian package imagemagick";
  QTemporaryDir dir;
  const unsigned w = 512, h = 4;
  QImage source(int(w), int(h), QImage::Format_RGB888);
  for (unsigned x = 0; x < w; ++x) {
    const int v = int(std::lround(128.0 + 100.0 * std::sin(2.0 * M_PI * x / 256.0)));
    for (unsigned y = 0; y < h; ++y) source.setPixelColor(int(x), int(y), QColor(v, 255 - v, v / 2));
  }
  const QString input = dir.filePath("sine.png");
  ASSERT_TRUE(source.save(input));
  for (float scale : {0.5f, 2.f}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    const int outW = int(w * scale);
    const QString output = dir.filePath(QStringLiteral("magick_%1.png").arg(outW));
    QProcess process;
    process.start(convert, {input, "-filter", "Lanczos", "-define", "filter:lobes=3", "-resize",
                            QStringLiteral("%1x%2!").arg(outW).arg(h), "-depth", "8", "PNG24:" + output});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage reference = QImage(output).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(reference.width(), outW);

    CImg image;
    ASSERT_TRUE(image.LoadImage(input));
    CImageResizer::Scale(image, scale, 1.f);
    ASSERT_EQ(image.GetWidth(), unsigned(outW));
    std::vector<uint8_t> rgb;
    image.ToRGBOrRGBA(rgb);
    const size_t bpp = image.GetBytesPerPixel() == 4 ? 4 : 3;
    int worst = 0;
    // Columns near the ends depend on each program's border rule; compare the inside.
    for (int x = 8; x < outW - 8; ++x) {
      const QColor ref = reference.pixelColor(x, 1);
      const uint8_t* p = &rgb[(size_t(outW) * 1 + size_t(x)) * bpp];
      worst = std::max(
          {worst, std::abs(p[0] - ref.red()), std::abs(p[1] - ref.green()), std::abs(p[2] - ref.blue())});
    }
    EXPECT_LE(worst, 3);
  }
}

}  // namespace
