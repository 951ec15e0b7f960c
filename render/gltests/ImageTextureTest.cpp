// Images from bytes to the screen and back: every pixel depth keeps red, green and blue through
// load, upload, draw, read-back and PNG save; bad bytes give no texture; document textures are
// made once, remembered when undecodable and deleted at garbage collection.
#include "render/gltests/RenderFixture.h"

#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/RegistryCensus.h"
#include "render/Img.h"
#include "render/OpenGLRenderEngine.h"
#include "render/Texture.h"
#include "render/TextureManager.h"

#include <FreeImage.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QOpenGLFunctions_3_3_Core>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace {

// Turns the signed chars of a QByteArray into unsigned bytes. The conversion is modulo 256, so a
// char of -119 becomes 137 and binary data passes through unchanged.
std::vector<uint8_t> Bytes(const QByteArray& data) {
  return std::vector<uint8_t>(data.begin(), data.end());
}

// Encodes in memory: QBuffer writes straight into the byte array. The format has to be named,
// since a buffer has no file extension from which Qt could tell it.
std::vector<uint8_t> Png(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(data);
}

// Three swatches, red, green and blue, side by side (3 x 1).
QImage Swatches(QImage::Format format) {
  // Painted as ARGB32 first and converted afterwards, because setPixelColor does not accept
  // colours on a paletted image such as Format_Indexed8.
  QImage image(3, 1, QImage::Format_ARGB32);
  image.setPixelColor(0, 0, QColor(255, 0, 0));
  image.setPixelColor(1, 0, QColor(0, 255, 0));
  image.setPixelColor(2, 0, QColor(0, 0, 255));
  return image.convertToFormat(format);
}

// The same swatches as 48-bit RGB, which FreeImage writes as a 16-bit-per-channel PNG.
std::vector<uint8_t> Png48() {
  FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGB16, 3, 1);
  auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(bitmap, 0));
  // 65535 is full scale for a 16-bit channel, so these pixels must come out as 255 once reduced to
  // 8 bits.
  row[0] = {65535, 0, 0};
  row[1] = {0, 65535, 0};
  row[2] = {0, 0, 65535};
  FIMEMORY* memory = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0);
  // FreeImage_AcquireMemory hands out a pointer into the memory stream's own buffer. The bytes are
  // therefore copied into the vector before FreeImage_CloseMemory frees that buffer.
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  std::vector<uint8_t> bytes(data, data + size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  return bytes;
}

// An uncompressed true-colour TARGA whose colour-map type byte (2) makes FreeImage's signature
// check fail, while its decoder still reads it: 2 x 1, red then blue.
std::vector<uint8_t> UnsignedTarga() {
  std::vector<uint8_t> bytes = {0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20};
  // Pixels are stored blue first, so 0, 0, 255 is the red one.
  bytes.insert(bytes.end(), {0, 0, 255, 255, 0, 0});
  return bytes;
}

class ImageTextureTest : public RenderFixture {
 protected:
  // This static method hides the one of RenderFixture, and GoogleTest calls only the one it finds
  // by name on the test class. The base set-up therefore has to be called here, and it runs before
  // the registrations are finalized.
  static void SetUpTestSuite() {
    RenderFixture::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
  }

  // Draws the texture over (0, 0)-(29, 9) and reads the middle of each third.
  std::vector<RGBAi> DrawAndRead(unsigned texture) {
    _engine->Clear(RGBAi{0, 0, 0, 255});
    _engine->SetTexture(0, texture);
    // Nearest filtering keeps the swatches from mixing. A 3-texel image over 30 pixels puts the
    // centre of pixel 5 at 5.5 / 30 * 3 = 0.55 texels, slightly off the texel's centre at 0.5.
    // Linear filtering would blend in about 5 % of the next swatch, some 13 levels of 255, far
    // beyond the one level the depth test allows.
    _engine->SetTextureFilterMode(texture, false, CRenderEngine::FilterNearest);
    _engine->SetColor(RGBAi{255, 255, 255, 255});
    _engine->DrawRectUV(QRectangle(0, 0, 29, 9), 0.f, 1.f, 0.f, 1.f);
    return {ReadPixel(5, 5), ReadPixel(15, 5), ReadPixel(25, 5)};
  }
};

// Takes each encoded image through CImg, a texture, the screen and back. The converted flag is
// expected for the two colour images with 16 bits a channel only; the "grey 16" case expects it to
// stay false.
TEST_F(ImageTextureTest, EveryDepthKeepsItsChannelsOnScreen) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<RGBAi> expected;
    bool converted;
  };
  const std::vector<RGBAi> rgb = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  // Grey versions of the swatches keep Qt's luminance of each colour.
  auto grey = [](QImage::Format format) {
    // Red, green and blue are equal in each pixel, so weighting them into a luminance gives the
    // same number back: (11 * 30 + 16 * 30 + 5 * 30) / 32 = 30.
    QImage image(3, 1, format);
    image.setPixelColor(0, 0, QColor(30, 30, 30));
    image.setPixelColor(1, 0, QColor(128, 128, 128));
    image.setPixelColor(2, 0, QColor(250, 250, 250));
    return image;
  };
  QImage mono(3, 1, QImage::Format_Mono);
  mono.setColorCount(2);
  mono.setColor(0, qRgb(0, 0, 0));
  mono.setColor(1, qRgb(255, 255, 255));
  // In a paletted image setPixel takes an index into the colour table, not a colour. The indices
  // 1, 0, 1 give white, black, white.
  mono.setPixel(0, 0, 1);
  mono.setPixel(1, 0, 0);
  mono.setPixel(2, 0, 1);
  const Case cases[] = {
      {"24-bit", Png(Swatches(QImage::Format_RGB888)), rgb, false},
      {"32-bit", Png(Swatches(QImage::Format_ARGB32)), rgb, false},
      {"palette", Png(Swatches(QImage::Format_Indexed8)), rgb, false},
      {"48-bit", Png48(), rgb, true},
      {"64-bit", Png(Swatches(QImage::Format_RGBA64)), rgb, true},
      {"grey 8",
       Png(grey(QImage::Format_Grayscale8)),
       {{30, 30, 30, 255}, {128, 128, 128, 255}, {250, 250, 250, 255}},
       false},
      {"grey 16",
       Png(grey(QImage::Format_Grayscale16)),
       {{30, 30, 30, 255}, {128, 128, 128, 255}, {250, 250, 250, 255}},
       false},
      {"1-bit", Png(mono), {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImg image;
    bool converted = false;
    // A failed ASSERT ends the whole test, not just this case, because the steps below need a
    // loaded image. The trace then names the case.
    ASSERT_TRUE(image.LoadImageFromMemory(c.bytes, converted));
    EXPECT_EQ(converted, c.converted);
    // Deep images must have been reduced by now, since 48 and 64 bits would be 6 and 8 bytes a
    // pixel, and the 1-bit image must have been widened to at least a whole byte.
    EXPECT_TRUE(image.GetBytesPerPixel() == 1 || image.GetBytesPerPixel() == 3 ||
                image.GetBytesPerPixel() == 4);
    const unsigned texture = _engine->CreateTextureFromImg(image, false);
    ASSERT_NE(texture, 0u);
    const std::vector<RGBAi> seen = DrawAndRead(texture);
    for (size_t i = 0; i < 3; ++i) {
      // Each channel may be off by one level, which leaves room for rounding on the way through
      // the texture and the framebuffer. Alpha is not compared.
      EXPECT_NEAR(seen[i].r, c.expected[i].r, 1) << i;
      EXPECT_NEAR(seen[i].g, c.expected[i].g, 1) << i;
      EXPECT_NEAR(seen[i].b, c.expected[i].b, 1) << i;
    }
    _engine->ReleaseTexture(texture);
  }
}

TEST_F(ImageTextureTest, ReadBackSavesAsTheSamePng) {
  CImg image;
  bool converted = false;
  ASSERT_TRUE(image.LoadImageFromMemory(Png(Swatches(QImage::Format_RGB888)), converted));
  const unsigned texture = _engine->CreateTextureFromImg(image, true);
  DrawAndRead(texture);
  // Read 30 x 10 from the host's top-left corner, bottom-up as OpenGL gives it.
  std::vector<uint8_t> pixels(30 * 10 * 4);
  // OpenGL counts rows from the bottom, so the top ten rows start at Height - 10. A row is 30 * 4
  // = 120 bytes, a multiple of the default pack alignment of 4, so no padding is added and the
  // 1200 bytes of the buffer are filled exactly.
  GL()->glReadPixels(0, Height - 10, 30, 10, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  QTemporaryDir dir;
  // The space and the accented letter check that the file name reaches the file system intact.
  const QString saved = dir.filePath("read back é.png");
  ASSERT_TRUE(CImg::Save32BitsPngToFile(saved, 30, 10, pixels.data()));

  // The reference: the swatches scaled by ten, written by Qt.
  const QString reference = dir.filePath("reference.png");
  // Without further arguments scaled() ignores the aspect ratio and does not smooth, so each
  // swatch becomes a hard-edged block 10 x 10 pixels in size, as nearest filtering draws it.
  ASSERT_TRUE(Swatches(QImage::Format_ARGB32).scaled(30, 10).save(reference));
  const QImage back(saved);
  ASSERT_EQ(back.size(), QSize(30, 10));
  EXPECT_EQ(back.pixelColor(5, 0), QColor(255, 0, 0));
  EXPECT_EQ(back.pixelColor(15, 9), QColor(0, 255, 0));
  EXPECT_EQ(back.pixelColor(25, 5), QColor(0, 0, 255));
  const QString compare = QStandardPaths::findExecutable("compare");
  // The comparison of every pixel needs ImageMagick's compare on the path; without it the three
  // pixels above have to do. The AE metric counts differing pixels and is printed on standard
  // error, so "0" means identical pictures.
  if (!compare.isEmpty()) {
    QProcess process;
    process.start(compare, {"-metric", "AE", saved, reference, dir.filePath("diff.png")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.readAllStandardError().trimmed(), QByteArray("0"));
  }
  _engine->ReleaseTexture(texture);
}

TEST_F(ImageTextureTest, DamagedBytesGiveNoImage) {
  std::vector<uint8_t> png = Png(Swatches(QImage::Format_RGB888));
  std::vector<uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
  // The first 8 bytes are the PNG signature, so the format is recognised but nothing follows it.
  std::vector<uint8_t> header(png.begin(), png.begin() + 8);
  std::vector<uint8_t> flipped = png;
  // Starting at 16 spares the signature and the length and type of the header chunk, so the data
  // still looks like a PNG and has to fail on its contents. Byte 16 is the top byte of the width,
  // which turns from 3 into 0x5A000003.
  for (size_t i = 16; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
  std::vector<uint8_t> noise(4096);
  uint32_t state = 12345;
  // A fixed seed gives the same noise in each run. The unsigned arithmetic wraps modulo 2^32, and
  // the top byte is taken because the low bits of such a generator repeat after short periods.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {{"empty", {}},
                        {"signature only", header},
                        {"half a file", truncated},
                        {"flipped bytes", flipped},
                        {"noise", noise}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImg image;
    bool converted = false;
    // The name does not end in .tga, so undetected bytes such as the noise are not tried as a
    // Targa, which has no signature to reject them by.
    EXPECT_FALSE(image.LoadImageFromMemory(c.bytes, converted, "damaged.png"));
    EXPECT_EQ(image.GetWidth(), 0u);
  }
}

// The match ignores case and needs a real extension: a file called just "tga" is refused like one
// with no name.
TEST_F(ImageTextureTest, UndetectedBytesAreReadAsTargaOnlyForTgaNames) {
  const std::vector<uint8_t> targa = UnsignedTarga();
  struct Case {
    QString name;
    bool loads;
  };
  const Case cases[] = {
      {"skin.tga", true}, {"SKIN.TGA", true}, {"skin.png", false}, {"", false}, {"tga", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    CImg image;
    bool converted = false;
    EXPECT_EQ(image.LoadImageFromMemory(targa, converted, c.name), c.loads);
  }
  CImg image;
  bool converted = false;
  ASSERT_TRUE(image.LoadImageFromMemory(targa, converted, "skin.tga"));
  const unsigned texture = _engine->CreateTextureFromImg(image, false);
  _engine->SetTexture(0, texture);
  _engine->SetTextureFilterMode(texture, false, CRenderEngine::FilterNearest);
  _engine->SetColor(RGBAi{255, 255, 255, 255});
  // Two texels over 20 pixels are ten pixels each, so x = 3 lies in the red one and x = 15 in the
  // blue one.
  _engine->DrawRectUV(QRectangle(0, 0, 19, 9), 0.f, 1.f, 0.f, 1.f);
  EXPECT_TRUE(SameColor(RGBAi{255, 0, 0, 255}, ReadPixel(3, 3)));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 255, 255}, ReadPixel(15, 3)));
  _engine->ReleaseTexture(texture);
}

TEST_F(ImageTextureTest, TextureFromFileAndUnreadableFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath("swatches.png");
  ASSERT_TRUE(Swatches(QImage::Format_RGB888).save(path));
  const unsigned texture = _engine->CreateTextureFromFile(path, true);
  ASSERT_NE(texture, 0u);
  const std::vector<RGBAi> seen = DrawAndRead(texture);
  EXPECT_TRUE(SameColor(RGBAi{255, 0, 0, 255}, seen[0]));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 255, 255}, seen[2]));
  _engine->ReleaseTexture(texture);
  EXPECT_EQ(_engine->CreateTextureFromFile(dir.filePath("missing.png"), true), 0u);
  QFile junk(dir.filePath("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture at all");
  // Closing flushes the text to disk; otherwise the engine could find an empty file instead of
  // junk.
  junk.close();
  EXPECT_EQ(_engine->CreateTextureFromFile(junk.fileName(), true), 0u);
}

TEST_F(ImageTextureTest, DocumentTexturesAreMadeOnceAndCollectedLater) {
  QOpenGLFunctions_3_3_Core* gl = GL();
  CDummy* folder = CDummy::Create_();
  QTemporaryDir dir;
  const QString path = dir.filePath("wood.png");
  ASSERT_TRUE(Swatches(QImage::Format_RGB888).save(path));
  // A failed build must return null and also leave no half-made texture among the folder's
  // children.
  EXPECT_EQ(CTexture::BuildFromFile(dir.filePath("missing.png"), folder), nullptr);
  EXPECT_TRUE(folder->GetChildren().begin() == folder->GetChildren().end());

  CTexture* texture = CTexture::BuildFromFile(path, folder);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetName().GetName(), "wood.png");
  EXPECT_EQ(texture->GetParent(), folder);
  const unsigned id = texture->GetTextureID();
  ASSERT_NE(id, 0u);
  // Asking again returns the same id, so the upload happens once and not at each call.
  EXPECT_EQ(texture->GetTextureID(), id);
  EXPECT_TRUE(CTextureManager::Get()->GetLiveTextures().count(id));
  GLint wrap = 0, minFilter = 0;
  // glGetTexParameteriv reads from the texture bound to the target, so the new one is bound first.
  gl->glBindTexture(GL_TEXTURE_2D, id);
  gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(wrap, GL_REPEAT);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);

  // Destroyed: queued, still valid until the collection; a second collection deletes nothing.
  const std::vector<unsigned char> bytes = texture->GetData();
  // The bytes were copied out before this call, so the texture object is not needed after it.
  texture->Destroy();
  EXPECT_TRUE(CTextureManager::Get()->GetQueuedTextures().count(id));
  EXPECT_FALSE(CTextureManager::Get()->GetLiveTextures().count(id));
  EXPECT_TRUE(gl->glIsTexture(id));
  // The same bytes again make a new texture.
  CTexture* again = CTexture::Create_();
  again->SetParent(folder);
  again->SetData(bytes);
  // Requested before the collection on purpose. The first id is still in use by OpenGL, so it
  // cannot be handed out again; after its deletion the driver would be free to reuse the number,
  // and the comparison with id would prove nothing.
  const unsigned second = again->GetTextureID();
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, id);
  CTextureManager::GarbageCollection();
  EXPECT_FALSE(gl->glIsTexture(id));
  EXPECT_TRUE(gl->glIsTexture(second));
  EXPECT_TRUE(CTextureManager::Get()->GetQueuedTextures().empty());
  CTextureManager::GarbageCollection();
  EXPECT_TRUE(gl->glIsTexture(second));
  folder->Destroy();
}

// The registry check returns a list of problems. Comparing it with an empty list makes a failure
// print them.
TEST_F(ImageTextureTest, TextureClassIsRegisteredWithItsStoredBytes) {
  // Every member has its serializer ("vector<uchar>" for the bytes) and reads back from undo.
  EXPECT_EQ(FindRegistryProblems(), std::vector<QString>());
  CTexture* texture = CTexture::Create_();
  EXPECT_EQ(texture->GetClassDisplayName(), "Texture");
  EXPECT_EQ(CTexture::__Data.GetNameAtom().GetName(), "Data");
  texture->Destroy();
}

// The manager comes into being only when a texture is really needed: neither releasing null, nor
// asking an empty texture for its id, nor storing good bytes that are not drawn may create it. The
// checks hold only if no manager is left over when the test starts.
TEST_F(ImageTextureTest, EmptyOrNeverMadeTexturesLeaveTheManagerAlone) {
  CTextureManager::Release(nullptr);
  CTexture* empty = CTexture::Create_();
  EXPECT_EQ(empty->GetTextureID(), 0u);
  EXPECT_EQ(CTextureManager::GetOrNot(), nullptr);
  empty->Destroy();
  CTexture* unused = CTexture::Create_();
  unused->SetData(Png(Swatches(QImage::Format_RGB888)));
  unused->Destroy();
  EXPECT_EQ(CTextureManager::GetOrNot(), nullptr);
  CTextureManager::GarbageCollection();  // no manager: nothing
}

TEST_F(ImageTextureTest, UndecodableBytesAreNotDecodedAgainUntilTheyChange) {
  CTexture* texture = CTexture::Create_();
  texture->SetData({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(texture->GetTextureID(), 0u);
  // Read after the first failed attempt, so the later checks count relative to it: two more
  // requests must add nothing, and new bytes exactly one.
  const int attempts = CTextureManager::Get()->GetSetupCount();
  EXPECT_EQ(texture->GetTextureID(), 0u);
  EXPECT_EQ(texture->GetTextureID(), 0u);
  EXPECT_EQ(CTextureManager::Get()->GetSetupCount(), attempts);
  // New bytes are tried again.
  texture->SetData(Png(Swatches(QImage::Format_RGB888)));
  EXPECT_NE(texture->GetTextureID(), 0u);
  EXPECT_EQ(CTextureManager::Get()->GetSetupCount(), attempts + 1);
  texture->Destroy();
}

}  // namespace
