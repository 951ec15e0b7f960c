// The interface look: colour table, channel colours, inverted gradients, separator pieces, the
// texture cache's scale matching, image pixels prepared for upload, and the cache and stamps made
// through the recording engine.
#include "render/Img.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "tests/support/RecordingEngine.h"

#include "objectmodel/ObjectModelHooks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace {

using E = CInterfaceDrawEngine;

// Checks the look of the interface at two levels. The first tests call the engine class's static
// colours and helpers directly with fixed inputs and compare the results with literal values, so
// they need no engine instance. The later tests run on a fixture that holds a recording engine:
// they fetch the engine through Get(), ask it for textures by image name and scale, and compare
// pointers and sizes to see when a cached texture is reused. Colours are compared byte by byte,
// alpha included, through Same.
bool Same(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(InterfaceDrawEngine, ColourTable) {
  // The order here must match the rows of expected, because the two arrays are joined by index
  // alone: entry 17 is colorChannelX and row 17 is {244, 67, 54}. A new colour needs an entry
  // here, a row at the same place there, and a larger count in both the array bound and the loop.
  const RGBAi* table[] = {&E::colorBackTop,
                          &E::colorBackBottom,
                          &E::colorDropListTop,
                          &E::colorDropListBottom,
                          &E::colorHighlight,
                          &E::colorShade,
                          &E::colorMid,
                          &E::colorSelectedItem,
                          &E::colorBlack,
                          &E::colorText,
                          &E::colorLocator,
                          &E::colorTextDim,
                          &E::colorDark,
                          &E::colorFlagButton,
                          &E::colorLight,
                          &E::colorSwitch,
                          &E::colorFirstStack,
                          &E::colorChannelX,
                          &E::colorChannelY,
                          &E::colorChannelZ,
                          &E::colorChannelOther,
                          &E::colorChannelPair,
                          &E::colorChannelXMedium,
                          &E::colorChannelYMedium,
                          &E::colorChannelZMedium,
                          &E::colorChannelOtherMedium,
                          &E::colorChannelXDark,
                          &E::colorChannelYDark,
                          &E::colorChannelZDark,
                          &E::colorChannelOtherDark,
                          &E::colorChannelPairDark,
                          &E::colorBrush};
  const int expected[32][3] = {
      {55, 55, 54},    {55, 55, 54},    {35, 35, 34},    {35, 35, 34},    {224, 224, 224}, {88, 88, 86},
      {128, 128, 128}, {207, 207, 207}, {0, 0, 0},       {153, 153, 153}, {255, 228, 0},   {62, 62, 62},
      {30, 30, 30},    {74, 74, 73},    {200, 200, 200}, {109, 109, 107}, {153, 153, 153}, {244, 67, 54},
      {0, 230, 118},   {3, 169, 244},   {255, 167, 38},  {166, 54, 244},  {192, 43, 32},   {17, 155, 88},
      {21, 119, 165},  {198, 125, 22},  {116, 44, 38},   {12, 106, 61},   {14, 82, 114},   {121, 84, 31},
      {69, 32, 106},   {255, 255, 0}};
  for (int i = 0; i < 32; ++i) {
    // The rows store red, green and blue only, since all colours of the table are opaque; alpha is
    // filled in as 255. The casts are needed because braces do not accept an int that narrows to a
    // byte.
    const RGBAi want{static_cast<uint8_t>(expected[i][0]), static_cast<uint8_t>(expected[i][1]),
                     static_cast<uint8_t>(expected[i][2]), 255};
    EXPECT_TRUE(Same(*table[i], want)) << "colour " << i;
  }
  // The object model's default list colour comes from the table.
  ASSERT_NE(ObjectModelHooks().defaultMatchingColor, nullptr);
  // The hook is called through a pointer, so the assertion before it has to stop the test when
  // nothing is installed.
  EXPECT_TRUE(Same(ObjectModelHooks().defaultMatchingColor(), E::colorTextDim));
}

TEST(InterfaceDrawEngine, ChannelColours) {
  const RGBAi black{0, 0, 0, 255};
  struct Case {
    unsigned channel;
    int intensity;
    // Pointers to the colours keep the expectation tied to the table: a changed colour value is
    // reported by the table test and not here as well.
    const RGBAi* colour;
  } cases[] = {
      {0, 0, &E::colorChannelX},
      {3, 1, &E::colorChannelXMedium},
      {6, 2, &E::colorChannelXDark},
      {1, 0, &E::colorChannelY},
      {7, 2, &E::colorChannelYDark},
      {2, 1, &E::colorChannelZMedium},
      {5, 0, &E::colorChannelZ},
      {13, 0, &E::colorChannelPair},
      {13, 1, &E::colorChannelPair},
      {14, 2, &E::colorChannelPairDark},
      {9, 0, &E::colorChannelOther},
      {12, 1, &E::colorChannelOtherMedium},
      {15, 2, &E::colorChannelOtherDark},
      {16, 0, &E::colorChannelOther},
      {17, 0, &black},
      {0, 3, &black},
      {0, -1, &black},
  };
  for (const Case& c : cases) {
    // Intensity is kept as an int in the cases and cast here so that 3 and -1 can be passed too;
    // both give black, as does channel 17, while 16 still has a colour. The pair channels have no
    // medium shade, so channel 13 gives the same colour at intensities 0 and 1.
    EXPECT_TRUE(Same(E::GetColorChannel(c.channel, static_cast<E::EColorIntensity>(c.intensity)), *c.colour))
        << c.channel << " " << c.intensity;
  }
}

TEST(InterfaceDrawEngine, InvertedGradientColour) {
  // Each colour byte becomes 255 minus itself: 55 gives 200 and 54 gives 201.
  EXPECT_TRUE(Same(E::InvertColor(RGBAi{55, 55, 54, 255}), RGBAi{200, 200, 201, 255}));
  // Alpha is carried over unchanged, 7 here, while 0, 255 and 10 turn into 255, 0 and 245.
  EXPECT_TRUE(Same(E::InvertColor(RGBAi{0, 255, 10, 7}), RGBAi{255, 0, 245, 7}));
}

TEST(InterfaceDrawEngine, SeparatorCapsOfAThird) {
  // Start 10, width 100, texture width 12. A cap is a third of the texture, 12 / 3 = 4 pixels, and
  // the middle takes the remaining 100 - 8 = 92.
  const auto pieces = E::SeparatorPieces(10, 100, 12);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].left, 10);
  // Right edges are inclusive, so 10 to 13 is four pixels and the next piece starts at 14 without
  // a gap or an overlap.
  EXPECT_EQ(pieces[0].right, 13);  // 4-pixel cap
  EXPECT_EQ(pieces[1].left, 14);
  EXPECT_EQ(pieces[1].right, 105);  // width - 8
  EXPECT_EQ(pieces[2].left, 106);
  EXPECT_EQ(pieces[2].right, 109);
  // The texture coordinates end at quarters although the caps are measured as thirds in pixels;
  // the two divisions are separate and must not be derived from each other.
  EXPECT_FLOAT_EQ(pieces[0].u1, 0.25f);
  EXPECT_FLOAT_EQ(pieces[1].u1, 0.5f);
  EXPECT_FLOAT_EQ(pieces[2].u1, 0.75f);
}

TEST(InterfaceDrawEngine, CachedScalesMatchWithinATolerance) {
  InterfaceTexture first, second;
  // The second entry is stored with a y scale of 0. The lookup compares that 0 as it stands, so a
  // request for 0.5 by 0.5 does not find it.
  std::vector<E::TextureCacheEntry> entries{{1.f, 1.f, &first}, {0.5f, 0.f, &second}};
  struct Case {
    float sx, sy;
    const InterfaceTexture* expected;
  } cases[] = {{1.f, 1.f, &first},       {1.000005f, 1.f, &first}, {1.f, 0.999995f, &first},
               {1.00001f, 1.f, nullptr}, {1.f, 1.00002f, nullptr}, {0.5f, 0.f, &second},
               {0.5f, 0.5f, nullptr}};
  for (const Case& c : cases) {
    // Both scales must lie within the tolerance. A difference of 0.000005 still matches in either
    // direction, one of 0.00001 no longer does, and a request without a match yields null, which
    // the next line turns into a null texture.
    const E::TextureCacheEntry* entry = E::FindCachedScale(entries, c.sx, c.sy);
    EXPECT_EQ(entry ? entry->texture : nullptr, c.expected) << c.sx << " " << c.sy;
  }
}

TEST(InterfaceDrawEngine, UploadPixelsInRedGreenBlueOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // One opaque red and one half transparent blue pixel: red and blue swapped, or alpha lost, would
  // each show in the expected bytes.
  QImage colour(2, 1, QImage::Format_ARGB32);
  colour.setPixel(0, 0, qRgba(255, 0, 0, 255));
  colour.setPixel(1, 0, qRgba(0, 0, 255, 128));
  ASSERT_TRUE(colour.save(dir.filePath("c.png")));
  // Two bytes per pixel in the file: converted on load like every other depth.
  QImage grey(3, 2, QImage::Format_Grayscale16);
  grey.fill(QColor(100, 100, 100));
  ASSERT_TRUE(grey.save(dir.filePath("g.png")));

  CImg image;
  ASSERT_TRUE(image.LoadImage(dir.filePath("c.png")));
  std::vector<uint8_t> out;
  // Starts with a value that differs from the expected RGBA, so the check below proves that the
  // call has written it.
  ETextureFormat format = ETextureFormat::Red;
  ASSERT_TRUE(E::InterfaceUploadPixels(image, out, format));
  EXPECT_EQ(format, ETextureFormat::RGBA);
  EXPECT_EQ(out, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));

  CImg greyImage;
  ASSERT_TRUE(greyImage.LoadImage(dir.filePath("g.png")));
  ASSERT_TRUE(E::InterfaceUploadPixels(greyImage, out, format));
  // The grey image may come back in any of three layouts, so the byte count per pixel is taken
  // from the reported format.
  const size_t channels = format == ETextureFormat::Red ? 1 : format == ETextureFormat::RGB ? 3 : 4;
  // 3 by 2 pixels without padding between rows. The vector still held 8 bytes from the colour
  // image, so the exact size also shows that the output is replaced and not appended to.
  ASSERT_EQ(out.size(), 6 * channels);
  EXPECT_NEAR(out[0], 100, 2);

  CImg empty;
  // An image that has loaded nothing is refused through the return value.
  EXPECT_FALSE(E::InterfaceUploadPixels(empty, out, format));
}

// The texture cache and the stamps on the recording engine: textures are made and kept without GL.
class InterfaceDrawEngineRecorded : public testing::Test {
 protected:
  // GoogleTest constructs the fixture anew for each test, so every test body runs within a scope
  // of its own.
  RecordingEngineScope _recording;
};

TEST_F(InterfaceDrawEngineRecorded, TexturesAreCachedPerScale) {
  CInterfaceDrawEngine* engine = CInterfaceDrawEngine::Get();
  const CAtom name("SplashScreen.png");
  InterfaceTexture* a = engine->GetInterfaceTexture(name, 1.f, 1.f);
  ASSERT_NE(a, nullptr);
  // Pointer equality is the proof of reuse: a difference of 0.000005 falls within the cache's
  // tolerance, while the 0.00001 of the next request makes a second texture.
  EXPECT_EQ(engine->GetInterfaceTexture(name, 1.000005f, 1.f), a);
  InterfaceTexture* b = engine->GetInterfaceTexture(name, 1.00001f, 1.f);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  const QSize size = engine->GetImageFileSize(name);
  // At scale 1 the texture has exactly the size of the image file.
  EXPECT_EQ(size, QSize(a->width, a->height));
  // A y scale of 0 follows the x scale, so both sides are halved; the checks allow one pixel for
  // rounding.
  InterfaceTexture* half = engine->GetInterfaceTexture(name, 0.5f, 0.f);
  ASSERT_NE(half, nullptr);
  EXPECT_NEAR(half->width, a->width / 2, 1);
  EXPECT_NEAR(half->height, a->height / 2, 1);
  // A missing image gives nothing and its size stays unknown.
  EXPECT_EQ(engine->GetInterfaceTextureScale(QStringLiteral("NoSuchImage.png"), 1.f, 1.f), nullptr);
  // QSize(-1, -1) equals a default constructed QSize, which Qt treats as invalid.
  EXPECT_EQ(engine->GetImageFileSize(CAtom("NoSuchImage.png")), QSize(-1, -1));
  EXPECT_EQ(engine->GetInterfaceTextureResize(QStringLiteral("NoSuchImage.png"), 10, 10), nullptr);
  // Each texture carries its image's name, which draws sampling it report.
  EXPECT_EQ(_recording.engine->TextureName(a->textureId), QStringLiteral("SplashScreen.png"));
  EXPECT_EQ(_recording.engine->TextureName(b->textureId), QStringLiteral("SplashScreen.png"));
}

TEST_F(InterfaceDrawEngineRecorded, StampsAndTexturesOfTheResourceFolder) {
  CInterfaceDrawEngine* engine = CInterfaceDrawEngine::Get();
  const InterfaceStamp* stamps[] = {
      &engine->stampCorner,     &engine->stampCornerFill, &engine->stampProgressBarCorner,
      &engine->stampStackArrow, &engine->stampStackLoop,  &engine->stampSpaceSwitch};
  for (const InterfaceStamp* stamp : stamps) {
    EXPECT_NE(stamp->textureId, 0u);
    EXPECT_GT(stamp->width, 0);
    EXPECT_GT(stamp->height, 0);
  }
  ASSERT_NE(engine->textureSeparator, nullptr);
  // The same width that the separator test above passes in, which gives caps of 4 pixels.
  EXPECT_EQ(engine->textureSeparator->width, 12);
  ASSERT_NE(engine->textureSpaceSwitchWarning, nullptr);
  // The warning picture has to fit within one line of the time line.
  EXPECT_LE(engine->textureSpaceSwitchWarning->height, CRenderEngine::TimeLineLINE_HEIGHT);
}

}  // namespace
