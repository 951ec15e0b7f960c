/*
 * Nests the animation scene's setup inside the render fixture's, for the suite and for each test,
 * and adds pixel counting and golden paths.
 */
#include "render/gltests/AnimEditorFixture.h"

#include "render/Rectangle.h"

#include <QColor>
#include <QImage>

#include <cstdlib>

void AnimEditorGL::SetUpTestSuite() {
  RenderFixture::SetUpTestSuite();
  AnimEditorScene::SetUpSuite();
}

void AnimEditorGL::TearDownTestSuite() {
  AnimEditorScene::TearDownSuite();
  RenderFixture::TearDownTestSuite();
}

void AnimEditorGL::SetUp() {
  RenderFixture::SetUp();
  SetUpScene();
}

void AnimEditorGL::TearDown() {
  TearDownScene();
  RenderFixture::TearDown();
}

int AnimEditorGL::CountNear(const QImage& image, const QRectangle& rect, const RGBAi& colour) {
  int count = 0;
  for (int y = rect.top; y <= rect.bottom; ++y)
    for (int x = rect.left; x <= rect.right; ++x) {
      const QColor c = image.pixelColor(x, y);
      // Alpha is ignored; a channel of 100 accepts 92 to 108.
      if (std::abs(c.red() - colour.r) <= 8 && std::abs(c.green() - colour.g) <= 8 &&
          std::abs(c.blue() - colour.b) <= 8)
        ++count;
    }
  return count;
}

QString AnimEditorGL::Golden(const char* name) {
  // The literals join at compile time, so POM_SOURCE_DIR must expand to a string literal; name is
  // read as Latin-1.
  return QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/") + QLatin1String(name);
}
