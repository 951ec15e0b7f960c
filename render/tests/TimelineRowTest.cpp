// Keyed layers drawn on the time bar and its minibar, as a screenshot compared with a golden and
// checked pixel by pixel, and the pick ids of keys and fade handles read back from the target.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/TimelineDialog.h"
#include "app/selection/Selection.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderingFont.h"
#include "render/tests/AnimEditorFixture.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/core/HostServices.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr RGBAi Background{30, 30, 36, 255};
constexpr RGBAi DarkLayer{48, 84, 150, 255};
constexpr RGBAi LightLayer{230, 200, 80, 255};
constexpr RGBAi SelectedKey{224, 224, 224, 255};
constexpr RGBAi Timing{153, 153, 153, 255};
constexpr RGBAi Black{0, 0, 0, 255};
constexpr RGBAi Grey{128, 128, 128, 255};
constexpr RGBAi LoopRed{244, 67, 54, 255};

// Two layers of Hero's current animation, ten pixels per frame from x 10:
// - looping, dark: keys at 0, 10 (selected), 16, 17 (the prop switches into the spine's space), and
//   the loop key at 30; timings 10 (text on the selection bar), 6 (only a line), 1 (nothing), 13;
// - the current layer, light: keys at 0, 20 (fade-in 6, fade-out 8) and 40 (the selected hand
//   switches into the prop's space), closing at 60.
class TimelineRowGL : public AnimEditorGL {
 protected:
  static constexpr int RowA = 10;
  static constexpr int RowB = 50;
  static constexpr int RowWidth = 640;

  void AddJoints() override {
    _spine = pomtest::MakeNamed<CJoint>("Spine", _hip);
    _hand = pomtest::MakeNamed<CJoint>("Hand", _spine);
    _prop = pomtest::MakeNamed<CJoint>("Prop", _hip);
  }

  void SetUp() override {
    AnimEditorGL::SetUp();
    _looping = NewLayer({0, 10, 16, 17, 30}, DarkLayer, true);
    SwitchSpace(_prop, _looping, 3, _spine);
    SwitchSpace(_hand, _looping, 0, nullptr);
    auto* selection = CAnimStackSelection::Create_();
    selection->SetParent(_looping);
    selection->SetSelectionArray({0, 1, 0, 0, 0});

    _faded = NewLayer({0, 20, 40, 60}, LightLayer);
    _faded->TimeArraySetFadeIn(1, 6);
    _faded->TimeArraySetFadeOut(1, 8);
    SwitchSpace(_hand, _faded, 2, _prop);
    CSelection::SelectObject(_hand);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Build"), 0);

    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentCharacter(), _hero);
    CDialogManager::Get()->SetCurrentStack(_faded);
    _dialog.SetScale(CTimeBarScale(10, 0.f, 10.f));
  }

  static QRectangle Row(int top, int left = 0) { return QRectangle(left, top, RowWidth - 1, top + 25); }

  // The state the host paints the interface in.
  void InterfaceState() {
    _engine->EnableDepthTest(false);
    _engine->EnableCull(false);
    _engine->SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0);
    _engine->EnableBlend(true);
  }

  // The host's pixels inside `rect`, top row first.
  QImage Grab(const QRectangle& rect) {
    return GrabHost().mirrored(false, true).copy(rect.left, rect.top, rect.Width(), rect.Height());
  }
  static QColor Q(const RGBAi& c) { return QColor(c.r, c.g, c.b); }

  unsigned IdAt(int x, int y) { return CTimelineDialog::GetStackIdFromPickColor(ReadPixel(x, y)); }

  CJoint* _spine = nullptr;
  CJoint* _hand = nullptr;
  CJoint* _prop = nullptr;
  CAnimStack* _looping = nullptr;
  CAnimStack* _faded = nullptr;
  CTimelineDialog _dialog{nullptr};
};

TEST_F(TimelineRowGL, KeysFadesStampsAndTimings) {
  // No drawer ran: the wide fade-in outline takes the width the engine starts with.
  EXPECT_EQ(CRenderEngine::_actualLineWidth, 1.f);
  _engine->Clear(Background);
  _engine->Clear();
  InterfaceState();
  _looping->TimelinePaint(RowA, &_dialog, Row(RowA), 1.f, 0);
  _faded->TimelinePaint(RowB, &_dialog, Row(RowB), 1.f, 0);
  const QImage image = Grab(QRectangle(0, 0, RowWidth - 1, 99));

  // Keys in the layer's colour, the selected one light; a key one frame before the next ends two
  // pixels before it.
  EXPECT_EQ(image.pixelColor(11, RowA + 1), Q(DarkLayer));
  EXPECT_EQ(image.pixelColor(111, RowA + 1), Q(SelectedKey));
  EXPECT_EQ(image.pixelColor(178, RowA + 1), Q(DarkLayer));
  EXPECT_EQ(image.pixelColor(179, RowA + 1), Q(Background));
  EXPECT_EQ(image.pixelColor(11, RowB + 1), Q(LightLayer));
  // Numbers: light on the dark layer, black on the light layer and on the selected key.
  EXPECT_GT(CountNear(image, QRectangle(10, RowA, 24, RowA + 25), SelectedKey), 3);
  EXPECT_GT(CountNear(image, QRectangle(10, RowB, 24, RowB + 25), Black), 3);
  EXPECT_GT(CountNear(image, QRectangle(110, RowA, 124, RowA + 25), Black), 3);
  // No number in the squeezed key.
  EXPECT_EQ(CountNear(image, QRectangle(170, RowA, 178, RowA + 25), DarkLayer), 9 * 26);
  // The loop key's stamp in red; the prop's switch (not selected) in grey; the hand's (selected)
  // in the light layer's text colour.
  EXPECT_GT(CountNear(image, QRectangle(310, RowA, 324, RowA + 25), LoopRed), 3);
  EXPECT_GT(CountNear(image, QRectangle(180, RowA, 194, RowA + 25), Grey), 3);
  EXPECT_GT(CountNear(image, QRectangle(410, RowB, 424, RowB + 25), Black), 3);
  EXPECT_EQ(CountNear(image, QRectangle(410, RowB, 424, RowB + 25), Grey), 0);

  // Timings: the selected interval's bar; the 6-frame interval only its line; the 13-frame
  // interval's line reaches out to its keys, the faded intervals' lines do not.
  const int middleA = RowA + 13, middleB = RowB + 13;
  EXPECT_EQ(image.pixelColor(30, RowA + 5), Q(SelectedKey));
  EXPECT_EQ(image.pixelColor(147, middleA), Q(Timing));
  EXPECT_EQ(image.pixelColor(147, middleA - 4), Q(Background));
  EXPECT_EQ(image.pixelColor(207, middleA), Q(Timing));
  EXPECT_EQ(image.pixelColor(37, middleB), Q(Background));

  // Fades of the light layer's second key: the fade-in ramp's edge at two pixels before the key,
  // its handle below the ramp's foot, the fade-out ramp's edge three pixels after the key.
  const int bottomB = RowB + 25;
  EXPECT_EQ(image.pixelColor(208, RowB + 12), Q(LightLayer));
  EXPECT_EQ(image.pixelColor(180, bottomB), Q(LightLayer));
  EXPECT_EQ(image.pixelColor(148, bottomB - 1), Q(LightLayer));
  EXPECT_EQ(image.pixelColor(227, RowB + 12), Q(LightLayer));
  EXPECT_EQ(image.pixelColor(294, bottomB - 1), Q(LightLayer));

  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("timeline-row.png")));
}

// Keys scrolled away left of the row still take their five ids each: the ids of a key do not
// depend on scrolling.
TEST_F(TimelineRowGL, PickIdsAdvanceByFivePerKeyScrolledAwayOrNot) {
  InterfaceState();
  _engine->EnableBlend(false);
  _engine->Clear(RGBAi{0, 0, 0, 0});
  _engine->Clear();
  unsigned next = 1;
  _looping->TimelinePaintPick(next, RowA, &_dialog, Row(RowA, 120), 0);
  EXPECT_EQ(next, 26u);
  _faded->TimelinePaintPick(next, RowB, &_dialog, Row(RowB, 120), 0);
  EXPECT_EQ(next, 41u);
  const struct {
    int x, y;
    unsigned id;
  } cases[] = {
      // The looping layer: key 0 scrolled away; key 1 with ids after those of key 0; key 2 up to
      // two pixels before key 3; the loop key.
      {15, RowA + 5, 0},
      {112, RowA + 5, 6},
      {172, RowA + 5, 11},
      {178, RowA + 5, 11},
      {179, RowA + 5, 0},
      {182, RowA + 5, 16},
      {315, RowA + 5, 21},
      // The light layer: key 0 scrolled away; key 1 with its fade-in handle, half a row wide left
      // of frame 14, and its fade-out handle from frame 28; key 2.
      {15, RowB + 5, 0},
      {215, RowB + 5, 31},
      {137, RowB + 5, 32},
      {149, RowB + 5, 32},
      {136, RowB + 5, 0},
      {150, RowB + 5, 0},
      {290, RowB + 5, 33},
      {302, RowB + 5, 33},
      {303, RowB + 5, 0},
      {415, RowB + 5, 36},
  };
  for (const auto& c : cases) EXPECT_EQ(IdAt(c.x, c.y), c.id) << c.x << ", " << c.y;
}

// A damaged document's layer with keys at the ends of the frame range and long fades: drawn and
// picked without overflow, its keys far outside the row, the ids still advancing.
TEST_F(TimelineRowGL, KeysAtTheEndsOfTheFrameRangeStayOutOfTheRow) {
  CAnimStack* far = NewLayer({INT32_MIN, 0, INT32_MAX}, LightLayer);
  far->ModifyFlags(CAnimStack::FlagLoop, 0);
  far->TimeArraySetFadeIn(0, 65535);
  far->TimeArraySetFadeOut(2, 65535);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Far"), 0);
  InterfaceState();
  _engine->Clear(Background);
  _engine->Clear();
  far->TimelinePaint(RowA, &_dialog, Row(RowA), 1.f, 0);
  EXPECT_EQ(
      CountNear(Grab(QRectangle(0, 0, RowWidth - 1, 99)), QRectangle(0, RowA, 9, RowA + 25), Background),
      10 * 26);
  unsigned next = 7;
  far->TimelinePaintPick(next, RowA, &_dialog, Row(RowA), 0);
  EXPECT_EQ(next, 22u);
}

TEST_F(TimelineRowGL, MinibarKeysNumbersAndGaps) {
  _engine->Clear(Background);
  _engine->Clear();
  InterfaceState();
  const QRectangle bar(10, 10, 329, 23);
  const int xs[] = {10, 60, 63, 200};
  for (int i = 0; i < 4; ++i) {
    const int x = xs[i];
    const QRectangle cell(x, bar.top, x + CRenderEngine::TimeLineSCROLLBAR_KEY_WIDTH - 1, bar.bottom);
    _faded->MinibarDrawKey(unsigned(i), cell, i == 1 ? SelectedKey : LightLayer, Black, i == 1);
    _faded->MinibarPaintKeyNumber(i, x, bar, Black);
    if (i > 0) _faded->MinibarPaintGap(xs[i - 1], x, bar);
  }
  const QImage image = Grab(QRectangle(0, 0, 339, 33));
  // The gap bars over the middle third, from one pixel after a key to two before the next; none
  // between keys three pixels apart.
  EXPECT_EQ(image.pixelColor(17, 14), Q(SelectedKey));
  EXPECT_EQ(image.pixelColor(17, 13), Q(Background));
  EXPECT_EQ(image.pixelColor(17, 18), Q(SelectedKey));
  EXPECT_EQ(image.pixelColor(17, 19), Q(Background));
  EXPECT_EQ(image.pixelColor(58, 15), Q(SelectedKey));
  EXPECT_EQ(image.pixelColor(59, 15), Q(Background));
  EXPECT_EQ(image.pixelColor(100, 15), Q(SelectedKey));
  EXPECT_EQ(image.pixelColor(201, 10), Q(LightLayer));
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("timeline-minibar.png")));
}

}  // namespace
