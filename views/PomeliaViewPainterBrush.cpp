// The brush pictures of the painter and the brush drawn over the views.

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderEnums.h"
#include "ui/core/ControlPaint.h"
#include "views/PomeliaViewPainter.h"

#include <cmath>

namespace {

// Loads the brush pictures once into a shared set and draws the brush from them, either as a
// scanner picture or as a tinted circle with a border, a centre mark and an icon for the mode.
// Loading also publishes each picture's texture id in the painter's static members, and an id can
// be turned back into its picture by searching the same set. Drawing triggers the loading itself,
// so it needs no earlier call, only an existing render engine.
struct BrushImages {
  InterfaceTexture* resize = nullptr;
  InterfaceTexture* add = nullptr;
  InterfaceTexture* aim = nullptr;
  InterfaceTexture* smooth = nullptr;
  InterfaceTexture* select = nullptr;
  InterfaceTexture* selectAdd = nullptr;
  InterfaceTexture* selectRemove = nullptr;
  InterfaceTexture* hard = nullptr;
  InterfaceTexture* diffuse = nullptr;
  InterfaceTexture* centre = nullptr;
  InterfaceTexture* border = nullptr;
  InterfaceTexture* scanner = nullptr;
};

BrushImages& Images() {
  static BrushImages images;
  return images;
}

// Gives 0 for a picture that did not load, the value BrushTexture rejects before searching.
unsigned IdOf(const InterfaceTexture* texture) {
  return texture ? texture->textureId : 0;
}

// `texture` at its own size centred on `centre`, untinted.
void DrawCentred(const InterfaceTexture* texture, const QPoint& centre) {
  if (!texture) return;
  // The right and bottom edges are inclusive, hence the -1: a width of 5 centred on x = 100 spans
  // 98 to 102, and a width of 4 spans 98 to 101.
  const QRectangle rect(centre.x() - texture->width / 2, centre.y() - texture->height / 2,
                        centre.x() - texture->width / 2 + texture->width - 1,
                        centre.y() - texture->height / 2 + texture->height - 1);
  controlpaint::DrawTextureTinted(texture, rect, RGBAi{255, 255, 255, 255});
}

}  // namespace

void CPomeliaViewPainter::LoadBrushImages() {
  // The brush colours are set when the painter is made.
  Get();
  BrushImages& images = Images();
  // The border stands for the whole set: once it is loaded, later calls return here, and while it
  // is null every call loads all the pictures again.
  if (images.border) return;
  const float scale = CRenderEngine::ResourcesScale;
  const float half = scale / 2.f;
  images.resize = controlpaint::LoadImage(QStringLiteral("Brush_Resize_40_32.png"), half);
  images.add = controlpaint::LoadImage(QStringLiteral("Brush_Add_Action.png"), half);
  images.aim = controlpaint::LoadImage(QStringLiteral("Brush_Aim_Action.png"), half);
  images.smooth = controlpaint::LoadImage(QStringLiteral("Brush_Smooth_Action.png"), half);
  images.select = controlpaint::LoadImage(QStringLiteral("Brush_Select_Action.png"), half);
  images.selectAdd = controlpaint::LoadImage(QStringLiteral("Brush_Select_Add_Action.png"), half);
  images.selectRemove = controlpaint::LoadImage(QStringLiteral("Brush_Select_Remove_Action.png"), half);
  images.hard = controlpaint::LoadImage(QStringLiteral("Brush_Hard_Inside.png"), scale);
  images.diffuse = controlpaint::LoadImage(QStringLiteral("Brush_Smooth_Inside.png"), scale);
  images.centre = controlpaint::LoadImage(QStringLiteral("Brush_Dot.png"), scale);
  images.border = controlpaint::LoadImage(QStringLiteral("Brush_Border.png"), scale);
  images.scanner = controlpaint::LoadImage(QStringLiteral("Brush_Scanner.png"), half);
  _sBrushResizeTexId = IdOf(images.resize);
  _sBrushAddActionTexId = IdOf(images.add);
  _sBrushAimActionTexId = IdOf(images.aim);
  _sBrushSmoothActionTexId = IdOf(images.smooth);
  _sBrushSelectActionTexId = IdOf(images.select);
  _sBrushSelectAddActionTexId = IdOf(images.selectAdd);
  _sBrushSelectRemoveActionTexId = IdOf(images.selectRemove);
  _sBrushHardTexId = IdOf(images.hard);
  _sBrushDiffuseTexId = IdOf(images.diffuse);
  _sBrushCenter = IdOf(images.centre);
  _sBrushBorder = IdOf(images.border);
  _sScanner = IdOf(images.scanner);
  // The casts cut toward zero, so a scale of 1.25 gives (-25, -20).
  _sBrushResizeTexOffset = QPoint(static_cast<int>(-20.f * scale), static_cast<int>(-16.f * scale));
}

// Finds the picture by a linear search through the set. An unknown id gives null, as does any id
// asked for before the pictures are loaded.
const InterfaceTexture* CPomeliaViewPainter::BrushTexture(unsigned textureId) {
  if (textureId == 0) return nullptr;
  const BrushImages& images = Images();
  for (const InterfaceTexture* texture :
       {images.resize, images.add, images.aim, images.smooth, images.select, images.selectAdd,
        images.selectRemove, images.hard, images.diffuse, images.centre, images.border, images.scanner})
    if (texture && texture->textureId == textureId) return texture;
  return nullptr;
}

// When scanning, only the centre matters: radius, mode, hard and alt are ignored.
void CPomeliaViewPainter::DrawBrush(const QRectangle& window, const QPoint& centre, int radius, int mode,
                                    bool hard, bool alt, bool scanning) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || window.IsEmpty()) return;
  LoadBrushImages();
  const BrushImages& images = Images();
  engine->SetProjectionMatrix(glm::mat4(1.f));
  // Only the window's size enters the matrix; its position comes in through the viewport.
  engine->SetViewMatrix(PixelMatrix(window.Width(), window.Height()));
  engine->SetViewport(window, true);
  // Without the depth test, the pictures layer purely in drawing order: fill, border, centre mark,
  // then icon.
  engine->EnableDepthTest(false);
  engine->EnableBlend(true);
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  if (scanning) {
    DrawCentred(images.scanner, centre);
  } else {
    // With inclusive edges the circle is exactly 2 * radius pixels wide: radius 10 at x = 100
    // spans 90 to 109.
    const QRectangle circle(centre.x() - radius, centre.y() - radius, centre.x() + radius - 1,
                            centre.y() + radius - 1);
    controlpaint::DrawTextureTinted(hard ? images.hard : images.diffuse, circle,
                                    hard ? _sBrushColorHard : _sBrushColorDiffuse);
    controlpaint::DrawTextureTinted(images.border, circle, RGBAi{224, 224, 224, 255});
    DrawCentred(images.centre, centre);
    const InterfaceTexture* icon = nullptr;
    switch (mode) {
      case PaintAdd:
        icon = images.add;
        break;
      case PaintAim:
        icon = images.aim;
        break;
      case PaintSmooth:
        icon = images.smooth;
        break;
      case PaintSelect:
        // The alt flag changes the icon in this mode alone.
        icon = alt ? images.selectRemove : images.select;
        break;
      // Other modes leave the icon null, which DrawCentred skips, so the circle shows without one.
      default:
        break;
    }
    // The mode's icon sits on the circle's upper right, at 45 degrees.
    const int reach = static_cast<int>(std::lround(radius * 0.7071));
    DrawCentred(icon, centre + QPoint(reach, -reach));
  }
  // These are fixed values, not the state found on entry: callers always get blending off and the
  // depth test on, and the changed matrices and viewport stay set.
  engine->EnableBlend(false);
  engine->EnableDepthTest(true);
}
