// The time bar's mini-bar drawn on a real context over a looping layer with a selected key,
// compared with its golden picture: the key cells with their numbers, the loop stamp on the loop
// key, the gap marks of the selected key, the glass of the visible window and the current-time
// line.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/TimelineMinibar.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderEngine.h"
#include "render/gltests/AnimEditorFixture.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <memory>

namespace {

using E = CInterfaceDrawEngine;

constexpr RGBAi LayerColour{230, 200, 80, 255};

class MinibarGL : public AnimEditorGL {
 protected:
  void SetUp() override {
    AnimEditorGL::SetUp();
    _host = std::make_unique<CControlHost>();
    _engine->Clear(E::colorBackBottom);
    _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    _engine->EnableBlend(true);
  }
  void TearDown() override {
    _host.reset();
    AnimEditorGL::TearDown();
  }
  QImage Grab(const QRectangle& rect) {
    return GrabHost().mirrored(false, true).copy(rect.left, rect.top, rect.Width(), rect.Height());
  }

  std::unique_ptr<CControlHost> _host;
};

TEST_F(MinibarGL, ALoopingLayerUnderTheGlass) {
  CAnimStack* layer = NewLayer({0, 12, 30, 44, 60}, LayerColour, true);
  auto* selection = CAnimStackSelection::Create_();
  selection->SetParent(layer);
  selection->SetSelectionArray({0, 0, 0, 1, 0});
  _walk->SetCurrentStack(layer);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Layer"), 0);
  CDialogManager::Get()->OnFileChanged();
  CDialogManager::Get()->OnAfterCommand();
  CDialogManager::Get()->SetCurrentStack(layer);
  ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), _walk);
  _scene->SetTimeBarInfo(CTimeBarInfo{0, 64, 10, 24});
  _scene->SetCurrentTimeOnTimeLine(16);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Range"), 0);

  auto* bar = new CTimelineMinibar(nullptr, _host->GetRoot());
  const QRectangle place(20, 20, 20 + 327, 20 + 15);
  bar->SetLocalRect(place);
  _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
  PixelProjection();
  bar->Render();
  const QImage image = Grab(QRectangle(place.left - 4, place.top - 4, place.right + 4, place.bottom + 4));

  // 320 pixels for 64 frames: five a frame, from x 1 of the bar (x 5 of the picture). The glass
  // runs from frame 10 (x 51) to frame 34 (x 171) plus the key width; the selected key 44 at x 221
  // is black, its top row clear of its number.
  const int top = 4 + 1;
  EXPECT_EQ(image.pixelColor(4 + 2, top), QColor(LayerColour.r, LayerColour.g, LayerColour.b));
  EXPECT_EQ(image.pixelColor(4 + 222, top), QColor(0, 0, 0));
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("timeline-minibar-window.png")));
}

}  // namespace
