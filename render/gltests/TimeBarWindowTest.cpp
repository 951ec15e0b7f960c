// The time bar window drawn on a real context, compared with its golden picture: the buttons above
// the ruler, two layer rows (a looping layer with a selected key and space switches, the current
// layer with a faded key), their names left of the window, the playhead at the current time, and
// the mini-bar below the rows.
#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/TimelineDialog.h"
#include "app/selection/Selection.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderEngine.h"
#include "render/gltests/AnimEditorFixture.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <memory>
#include <vector>

namespace {

using E = CInterfaceDrawEngine;

class TimeBarWindowGL : public AnimEditorGL {
 protected:
  void AddJoints() override {
    _spine = pomtest::MakeNamed<CJoint>("Spine", _hip);
    _hand = pomtest::MakeNamed<CJoint>("Hand", _spine);
    _prop = pomtest::MakeNamed<CJoint>("Prop", _hip);
  }

  void SetUp() override {
    AnimEditorGL::SetUp();
    _looping = NewLayer({0, 10, 16, 17, 30}, RGBAi{48, 84, 150, 255}, true);
    _looping->SetName(CAtom("Arms"));
    SwitchSpace(_prop, _looping, 3, _spine);
    SwitchSpace(_hand, _looping, 0, nullptr);
    auto* selection = CAnimStackSelection::Create_();
    selection->SetParent(_looping);
    selection->SetSelectionArray({0, 1, 0, 0, 0});
    _faded = NewLayer({0, 20, 40, 60}, RGBAi{230, 200, 80, 255});
    _faded->SetName(CAtom("Legs"));
    _faded->TimeArraySetFadeIn(1, 6);
    _faded->TimeArraySetFadeOut(1, 8);
    SwitchSpace(_hand, _faded, 2, _prop);
    CSelection::SelectObject(_hand);
    _walk->SetCurrentStack(_faded);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Build"), 0);
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), _walk);
    auto* scene = dynamic_cast<CScene*>(_hero->GetScene());
    ASSERT_NE(scene, nullptr);
    CTimeBarInfo bar;
    bar.start = -5;
    bar.end = 70;
    bar.visibleStart = -5;
    bar.visibleLength = 70;
    scene->SetTimeBarInfo(bar);
    scene->SetCurrentTimeOnTimeLine(25);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Time bar"), 0);

    _host = std::make_unique<CControlHost>();
    _engine->Clear(E::colorBackBottom);
    _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    _engine->EnableBlend(true);
    _bar = dynamic_cast<CTimelineDialog*>(CTimelineDialog::DialogReg.CreateDialog(_host->GetRoot()));
    ASSERT_NE(_bar, nullptr);
    _host->GetRoot()->RecCallMessageMethod(&CRenderControl::OnRefresh);
    // A main window 1,080 pixels wide gives a bar 680 pixels wide (plus its scroll gap), shown from
    // x 100 so that the layer names fit at its left.
    _bar->UpdateSize(QRectangle(0, 0, 1079, Height - 1));
    _bar->MoveWindow(100, 40);
  }

  void TearDown() override {
    _host.reset();
    AnimEditorGL::TearDown();
  }

  CJoint* _spine = nullptr;
  CJoint* _hand = nullptr;
  CJoint* _prop = nullptr;
  CAnimStack* _looping = nullptr;
  CAnimStack* _faded = nullptr;
  std::unique_ptr<CControlHost> _host;
  CTimelineDialog* _bar = nullptr;
};

TEST_F(TimeBarWindowGL, LayersKeysFadesAndPlayhead) {
  ASSERT_EQ(_bar->GetStacks().size(), 2u);
  ASSERT_EQ(_bar->GetVisibleStackCount(), 2u);
  _host->GetRoot()->RefreshAll();
  _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
  PixelProjection();
  _bar->Render();
  const QRectangle window = _bar->GetWindowRect();
  const QImage image = GrabHost().mirrored(false, true).copy(0, window.top, Width, window.Height());
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("timebar-window.png")));
}

TEST_F(TimeBarWindowGL, TheRulerPicksItsZoneInsideTheRoundTopCorners) {
  _host->GetRoot()->RefreshAll();
  _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
  PixelProjection();
  _engine->EnableBlend(false);
  _engine->Clear(RGBAi{0, 0, 0, 0});
  // Identifiers carry an opaque alpha, as the host's pick pass gives them.
  unsigned id = 0xFF000001u;
  _bar->RenderPick(id, false);
  const QImage image = GrabHost().mirrored(false, true);
  const QRectangle window = _bar->GetWindowRect();
  const auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; };
  // The ruler is the first line of one identifier across the window (the buttons above it are
  // narrower).
  const int x1 = window.left + window.Width() / 4, x3 = window.left + 3 * window.Width() / 4;
  int top = -1;
  for (int y = window.top; y <= window.bottom && top < 0; ++y)
    if (at(x1, y) != 0 && at(x1, y) == at(x3, y)) top = y;
  ASSERT_GE(top, 0) << "the ruler picks one zone across the window";
  const unsigned ruler = at(x1, top);
  const auto leftmost = [&](int y) {
    for (int x = window.left; x <= x1; ++x)
      if (at(x, y) == ruler) return x;
    return x1 + 1;
  };
  // The ruler's first line starts right of the cut corner; lines further down reach further left.
  const int reach = leftmost(top + 10);
  EXPECT_GT(leftmost(top), reach);
  EXPECT_NE(at(reach, top), ruler);
}

}  // namespace
