// The interface look drawn on a real context: the back gradient's pixels.
#include "render/InterfaceDrawEngine.h"
#include "render/gltests/RenderFixture.h"

#include <gtest/gtest.h>

namespace {

using E = CInterfaceDrawEngine;

// Tests draw through the shared interface draw engine, which is released after each one.
class InterfaceDrawEngineGL : public RenderFixture {
 protected:
  // The engine goes first, while the base fixture is still set up.
  void TearDown() override {
    CInterfaceDrawEngine::Release();
    RenderFixture::TearDown();
  }
};

TEST_F(InterfaceDrawEngineGL, BackGradientDrawsInvertedColours) {
  PixelProjection();
  CInterfaceDrawEngine::Get()->DrawBackGradient(QRectangle(10, 10, 59, 59), true, E::colorBackTop,
                                                E::colorBackBottom);
  // Pixel (30, 30) lies well inside the rectangle that starts at (10, 10), clear of its edges.
  EXPECT_TRUE(SameColor(RGBAi{200, 200, 201, 255}, ReadPixel(30, 30)));
}

}  // namespace
