/*
 * Paints samples of the interface look straight through the drawing engines, then adds a few plain
 * panels to show scroll bars and texture caching. The direct painting comes first and needs no
 * controls; the panels are refreshed and rendered over it afterwards. DrawLook wraps the work in a
 * separate function so that the control host and its panels are gone before the interface drawing
 * engine is released.
 */
#include "tools/toolkit_sandbox/LookScene.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"

#include <memory>

namespace sandbox {

namespace {

using E = CInterfaceDrawEngine;

// A plain panel painted in one colour.
class Panel : public CRenderControl {
 public:
  Panel(CRenderControl* parent, unsigned name, RGBAi colour)
      : CRenderControl(parent, name), _colour(colour) {}
  // Fills the rectangle the control reports for drawing, so scroll bars, borders and caching come
  // from the base class and not from this panel.
  void Paint() override { CRenderEngine::Get()->DrawRect(GetDrawRect(), _colour); }

 private:
  RGBAi _colour;
};

// Each slot gives either a size or a cap value and leaves the other at 0. A font lives for one
// pass of the loop, and its own line height plus 2 pixels sets where the next sample starts, so
// samples of different heights do not need fixed positions.
void DrawFonts(CRenderEngine* engine) {
  struct Slot {
    const char* file;
    int size, cap;
  } fonts[] = {{"Nexa Heavy.ttf", 0, 11}, {"Nexa Heavy.ttf", 0, 8},  {"Nexa Heavy.ttf", 0, 14},
               {"DejaVuSans.ttf", 13, 0}, {"DejaVuSans.ttf", 11, 0}, {"Nexa Heavy.ttf", 0, 20}};
  int y = 8;
  for (const Slot& slot : fonts) {
    CRenderingFont font(CAtom(slot.file), slot.size, slot.cap, false);
    font.PaintText(QStringLiteral("Pomelia rig 0123 AV To"), 10, y, E::colorHighlight);
    y += font.GetLineHeight() + 2;
  }
  CRenderingFont text(CAtom("DejaVuSans.ttf"), 13, 0, false);
  text.PaintFormattedText(QStringLiteral("Wrapped paragraph with a $coloured$ word, justified on every "
                                         "line but the last one.\n%A centred paragraph\nand a last line."),
                          QRectangle(10, y + 6, 229, y + 120), E::colorText, E::colorLocator);
  (void)engine;
}

void DrawLookParts(CSandboxHost& host) {
  CRenderEngine* engine = CRenderEngine::Get();
  E* look = E::Get();
  look->DrawBackGradient(QRectangle(0, 0, host.Width() - 1, host.Height() - 1), false, RGBAi{70, 70, 68, 255},
                         E::colorBackBottom);
  DrawFonts(engine);

  // A dialog frame with rounded corners and a separator inside it.
  const QRectangle dialog(250, 10, 469, 109);
  engine->DrawRect(dialog, E::colorBackTop);
  look->DrawBorders(dialog, look->stampCorner, look->stampCornerFill, E::colorHighlight);
  look->DrawSeparator(260, 60, 200);

  // The channel colours at the three intensities.
  for (unsigned channel = 0; channel <= 16; ++channel) {
    for (int intensity = 0; intensity < 3; ++intensity) {
      // Squares of 10 x 10 pixels on a 12-pixel grid leave gaps of 2. Channel 16 at intensity 2
      // starts at x = 250 + 192 = 442 and y = 120 + 24 = 144, so the grid ends at (451, 153),
      // above the panels that begin at y = 170.
      const int x = 250 + static_cast<int>(channel) * 12, y = 120 + intensity * 12;
      engine->DrawRect(QRectangle(x, y, x + 9, y + 9),
                       E::GetColorChannel(channel, static_cast<E::EColorIntensity>(intensity)));
    }
  }

  // A control with both scroll bars at a known position, and a texture-cached control.
  CControlHost controls;
  controls.SetScrollBarSizes(8, 6);
  auto* list = new Panel(controls.GetRoot(), 101, E::colorDropListTop);
  list->ModifyStyle(
      CRenderControl::StyleVScroll | CRenderControl::StyleHScroll | CRenderControl::StyleBordered, 0);
  list->SetLocalRect(QRectangle(250, 170, 369, 269));
  list->SetScrollInfo(0, 30, 20, 100, 1);
  list->SetScrollInfo(1, 10, 50, 100, 1);
  auto* cached = new Panel(controls.GetRoot(), 102, E::colorSwitch);
  cached->ModifyStyle(CRenderControl::StyleTextureCached, 0);
  cached->SetLocalRect(QRectangle(390, 170, 469, 269));
  new Panel(cached, 103, E::colorChannelY);
  // The inner panel is the only child of the cached one, so front() reaches it. Its rectangle is
  // relative to the parent, placing it 10 pixels in from the corner.
  cached->GetChildren().front()->SetLocalRect(QRectangle(10, 10, 49, 29));
  controls.GetRoot()->RefreshAll();
  // Binds the host framebuffer again and restores the projection and blending, so the controls are
  // rendered from a known state whatever the refresh did.
  host.BeginFrame();
  engine->SetColor(CRenderEngine::_colorReset);
  controls.GetRoot()->Render();
}

}  // namespace

void DrawLook(CSandboxHost& host) {
  // Every local of the call is destroyed on return, which has to happen before the release below.
  DrawLookParts(host);
  E::Release();
}

}  // namespace sandbox
