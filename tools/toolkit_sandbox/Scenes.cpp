/*
 * Maps scene names to frame sizes and drawing functions, and holds the "primitives" scene, which
 * exercises the render engine without any controls. A caller picks a name from SceneNames, builds
 * a host of the size SceneSize reports and passes both to DrawScene. The three functions must
 * agree on the names, so a new scene needs an entry in each.
 */
#include "tools/toolkit_sandbox/Scenes.h"

#include "render/DrawingContext.h"
#include "render/Img.h"
#include "render/OpenGLRenderEngine.h"
#include "tools/toolkit_sandbox/ButtonsScene.h"
#include "tools/toolkit_sandbox/DialogsScene.h"
#include "tools/toolkit_sandbox/EditsScene.h"
#include "tools/toolkit_sandbox/MenusScene.h"
#include "tools/toolkit_sandbox/LookScene.h"
#include "tools/toolkit_sandbox/PrefsScene.h"
#include "tools/toolkit_sandbox/SandboxHost.h"

#include <QBuffer>
#include <QImage>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <vector>

namespace sandbox {

namespace {

constexpr RGBAi kBackground{55, 55, 54, 255};
// Also used as the draw colour for textured rectangles, where white leaves the texture's own
// colours unchanged.
constexpr RGBAi kWhite{255, 255, 255, 255};

// A one-pixel PNG of a colour, as a file would hold it.
std::vector<uint8_t> SwatchPng(const QColor& color) {
  // One pixel is enough, because the drawing code stretches it over the whole swatch.
  QImage image(1, 1, QImage::Format_RGB888);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Takes the colour through PNG encoding, the engine's image loader and a texture before it reaches
// the screen, so the swatch shows whether red, green and blue keep their places on the way. If
// loading fails, nothing is drawn. The texture is needed for this one rectangle only and is
// released straight after it.
void DrawSwatch(CRenderEngine* engine, const QColor& color, const QRectangle& rect) {
  CImg image;
  bool converted = false;
  if (!image.LoadImageFromMemory(SwatchPng(color), converted)) return;
  const unsigned texture = engine->CreateTextureFromImg(image, false);
  engine->SetTexture(0, texture);
  engine->SetColor(kWhite);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  engine->ReleaseTexture(texture);
}

// An "F" drawn into a texture context and painted upright.
void DrawLetterF(CRenderEngine* engine, CSandboxHost& host, const QRectangle& where) {
  // The target has the same size as the destination but starts at (0, 0): for 230 to 269 the area
  // is 0 to 39, which is 40 pixels.
  const QRectangle area(0, 0, where.Width() - 1, where.Height() - 1);
  std::unique_ptr<CTextureContext> target(engine->BuildTextureContext(area, 15, 0));
  engine->_currentContext = target.get();
  target->BeginDraw();
  engine->SetViewport(area, false);
  // Saved before it is replaced, as the primitives drawn after this function expect the host's
  // projection.
  const glm::mat4 projection = engine->GetProjectionMatrix();
  engine->SetProjectionMatrix(glm::ortho(0.f, float(area.Width()), float(area.Height()), 0.f, -1.f, 1.f));
  engine->Clear(RGBAi{20, 40, 90, 255});
  // The stem of the letter; the next two rectangles are its long upper bar and shorter middle bar.
  // Having no vertical or horizontal symmetry, the letter reveals any flip.
  engine->DrawRect(QRectangle(8, 6, 13, 33), kWhite);
  engine->DrawRect(QRectangle(14, 6, 29, 11), kWhite);
  engine->DrawRect(QRectangle(14, 17, 25, 22), kWhite);
  target->EndDraw();
  // Returns to the host framebuffer and undoes the projection and viewport changes before the
  // texture is painted.
  engine->_currentContext = nullptr;
  engine->SetProjectionMatrix(projection);
  engine->SetViewport(QRectangle(0, 0, host.Width() - 1, host.Height() - 1), false);
  engine->SetTexture(0, target->GetTextureID());
  engine->SetColor(kWhite);
  // The last two texture coordinates are swapped compared with DrawSwatch. A rendered texture
  // stores its bottom row first, so without the swap the letter would appear upside down.
  engine->DrawRectUV(where, 0.f, 1.f, 1.f, 0.f);
}

// Places each primitive at fixed pixel positions that do not overlap, in a frame of 320 x 200.
void DrawPrimitives(CSandboxHost& host) {
  CRenderEngine* engine = CRenderEngine::Get();
  engine->Clear(kBackground);
  engine->Clear();

  // A rectangle, then plain and dithered vertical gradients and a horizontal one.
  engine->DrawRect(QRectangle(10, 10, 69, 49), RGBAi{230, 120, 30, 255});
  engine->DrawVerticalGradientRect(QRectangle(80, 10, 109, 109), RGBAi{20, 20, 20, 255},
                                   RGBAi{90, 90, 100, 255}, false);
  engine->DrawVerticalGradientRect(QRectangle(115, 10, 144, 109), RGBAi{20, 20, 20, 255},
                                   RGBAi{90, 90, 100, 255}, true);
  engine->DrawHorizontalGradientRect(QRectangle(10, 55, 69, 69), RGBAi{200, 0, 0, 255}, RGBAi{0, 0, 200, 255},
                                     false);

  // A 20-segment disk and circle.
  engine->DrawDiskOrCircle(true, 20.f, 20, QPoint(180, 35), RGBAi{60, 180, 75, 255});
  engine->DrawDiskOrCircle(false, 20.f, 20, QPoint(230, 35), RGBAi{240, 200, 40, 255});

  // Lines of 1 and 3 pixels and a line border, inside one world level.
  engine->PushWorldMatrix();
  {
    // The braces destroy the line drawer before the world matrix is popped, so its whole life
    // falls within this level.
    std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
    lines->SetWidth(1.f);
    lines->DrawLine(160, 70, 300, 90, kWhite);
    lines->SetWidth(3.f);
    lines->DrawLine(160, 100, 300, 120, RGBAi{255, 90, 90, 255});
    lines->SetWidth(1.f);
    lines->DrawLineBorder(QRectangle(260, 10, 309, 59), RGBAi{120, 200, 255, 255});
  }
  engine->PopWorldMatrix();

  // A nested scissor clip: only the overlap of both rectangles is painted.
  engine->PushWorldMatrix();
  engine->TranslateWorld(10.f, 120.f, 0.f);
  engine->PushInterfaceScissorRect(QRectangle(0, 0, 79, 59), false);
  engine->PushInterfaceScissorRect(QRectangle(40, 30, 139, 99), false);
  // Much larger than the clip, so what remains visible is decided by the clip alone. In local
  // coordinates the overlap is x 40 to 79 and y 30 to 59, a block of 40 x 30 pixels.
  engine->DrawRect(QRectangle(0, 0, 199, 199), RGBAi{200, 60, 200, 255});
  engine->PopInterfaceScissorRect();
  engine->PopInterfaceScissorRect();
  {
    std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
    lines->SetWidth(1.f);
    // Outlines the first clip rectangle once both clips are popped, so the filled block can be
    // seen to sit in its lower right corner.
    lines->DrawLineRect(QRectangle(0, 0, 79, 59), kWhite);
  }
  engine->PopWorldMatrix();

  // Red, green and blue swatches decoded from PNG bytes.
  DrawSwatch(engine, QColor(255, 0, 0), QRectangle(110, 130, 139, 159));
  DrawSwatch(engine, QColor(0, 255, 0), QRectangle(145, 130, 174, 159));
  DrawSwatch(engine, QColor(0, 0, 255), QRectangle(180, 130, 209, 159));

  DrawLetterF(engine, host, QRectangle(230, 130, 269, 169));
}

}  // namespace

QStringList SceneNames() {
  return {QStringLiteral("primitives"), QStringLiteral("look"), QStringLiteral("buttons"),
          QStringLiteral("dialogs"), QStringLiteral("menus"), QStringLiteral("edits"), QStringLiteral("prefs")};
}

// Starts from the size of "look" or a default of 320 x 200, then overrides it for the scenes with
// sizes of their own. "primitives" keeps the default, as does an unknown name, which is not
// reported here; "menus" gives 900 x 560.
void SceneSize(const QString& name, int& width, int& height) {
  const bool look = name == QLatin1String("look");
  width = look ? LookWidth : 320;
  height = look ? LookHeight : 200;
  if (name == QLatin1String("buttons")) {
    width = ButtonsWidth;
    height = ButtonsHeight;
  }
  if (name == QLatin1String("dialogs")) {
    width = DialogsWidth;
    height = DialogsHeight;
  }
  if (name == QLatin1String("menus")) {
    width = MenusWidth;
    height = MenusHeight;
  }
  if (name == QLatin1String("edits")) {
    width = EditsWidth;
    height = EditsHeight;
  }
  if (name == QLatin1String("prefs")) {
    width = PrefsWidth;
    height = PrefsHeight;
  }
}

// Begins the frame before handing over to the scene, because several scenes paint their background
// immediately.
bool DrawScene(const QString& name, CSandboxHost& host) {
  if (name == QLatin1String("look")) {
    host.BeginFrame();
    DrawLook(host);
    return true;
  }
  if (name == QLatin1String("buttons")) {
    host.BeginFrame();
    DrawButtons(host);
    return true;
  }
  if (name == QLatin1String("dialogs")) {
    host.BeginFrame();
    DrawDialogs(host);
    return true;
  }
  if (name == QLatin1String("menus")) {
    host.BeginFrame();
    DrawMenus(host);
    return true;
  }
  if (name == QLatin1String("edits")) {
    host.BeginFrame();
    DrawEdits(host);
    return true;
  }
  if (name == QLatin1String("prefs")) {
    host.BeginFrame();
    DrawPrefs(host);
    return true;
  }
  // All other names have been handled by now. An unknown one returns false before the host is
  // touched, so the framebuffer keeps its content.
  if (name != QLatin1String("primitives")) return false;
  host.BeginFrame();
  DrawPrimitives(host);
  return true;
}

}  // namespace sandbox
