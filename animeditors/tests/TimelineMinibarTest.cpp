// The time bar's mini-bar on a character's animation in the animation context: framing the whole
// animation and the selected keys (logged commands), the glass dragged by its middle and its ends,
// clicks beside it, the wheel, the pick zones, the key cells and the loop stamp, and ranges of a
// hundred million frames (the test build runs under UBSan, which fails any overflow).

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/TimelineDialog.h"
#include "animeditors/TimelineFocusActions.h"
#include "animeditors/TimelineMinibar.h"
#include "animeditors/tests/WalkTimelineFixture.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/RecordingEngine.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <QApplication>

#include <memory>
#include <vector>

// Ranges print as {start, end, visible start, visible length} in failure messages.
static void PrintTo(const CTimeBarInfo& r, std::ostream* out) {
  *out << "{" << r.start << ", " << r.end << ", " << r.visibleStart << ", " << r.visibleLength << "}";
}

namespace {

bool SameColour(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

using Times = WalkTimelineFixture::Times;
using Bytes = WalkTimelineFixture::Bytes;
using Zone = CTimelineMinibar::EZone;

// A bar 208 pixels wide: an inner width of 206 and, with the key width of 6, 200 pixels for frames.
constexpr int BarWidth = 208;
constexpr int BarHeight = 16;

class MinibarTest : public WalkTimelineFixture {
 protected:
  void SetUp() override {
    WalkTimelineFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(CDialogManager::Get()->GetCurrentScene(), _scene);
    ASSERT_EQ(CRenderEngine::TimeLineSCROLLBAR_KEY_WIDTH, 6);
    _host = std::make_unique<CControlHost>();
    _bar = new CTimelineMinibar(nullptr, _host->GetRoot());
    _bar->SetLocalRect(QRectangle(0, 0, BarWidth - 1, BarHeight - 1));
  }

  void TearDown() override {
    _host.reset();
    WalkTimelineFixture::TearDown();
  }

  void SetRange(const CTimeBarInfo& range) {
    _scene->SetTimeBarInfo(range);
    CloseSetUpStep();
  }
  CTimeBarInfo Range() const {
    CTimeBarInfo range;
    _scene->GetTimeBarInfo(range);
    return range;
  }
  // Mouse on the bar, in host coordinates (the bar sits at the host's origin).
  void Press(int x, Zone zone) { _bar->LButtonDown(0x1, QPoint(x, 5), zone); }
  void Move(int x, Zone zone = Zone::ZoneBeside) { _bar->MouseMove(0x1, QPoint(x, 5), zone); }
  void Release(int x) { _bar->LButtonUp(0, QPoint(x, 5), 0); }

  std::unique_ptr<CControlHost> _host;
  CTimelineMinibar* _bar = nullptr;
};

TEST_F(MinibarTest, FocusAnimationFramesEveryLayerAndTheCurrentTime) {
  struct Case {
    const char* name;
    std::vector<Times> layers;
    bool loop;
    int now;
    CTimeBarInfo expected;
  };
  const Case cases[] = {
      // Every key on frame 5 (the closing entry is not a key): 100 frames from there.
      {"one frame", {{5, 6}}, false, 5, {5, 105, 5, 100}},
      {"no layer", {}, false, 7, {7, 107, 7, 100}},
      // The current time outside the keys widens the range to it.
      {"time after the keys", {{10, 20, 30}}, false, 50, {10, 50, 10, 40}},
      {"time before the keys", {{10, 20, 30}}, false, -4, {-4, 20, -4, 24}},
      // A looping layer's closing entry is its loop key, and counts.
      {"looping", {{10, 20, 30}}, true, 10, {10, 30, 10, 20}},
      {"two layers", {{-3, 8}, {2, 12, 40}}, false, 0, {-3, 12, -3, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimation* animation = Make<CAnimation>(QString::fromLatin1(c.name), _hero->GetAnimDummy());
    _hero->SetCurrentAnim(animation);
    _walk = animation;
    CloseSetUpStep();
    CDialogManager::Get()->OnAfterCommand();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), animation);
    for (const Times& times : c.layers) Layer(times, {}, c.loop);
    SetNow(c.now);
    _bar->FocusAnimation();
    CUserActionManager::Get()->AfterMessage();
    EXPECT_EQ(Range(), c.expected);
    EXPECT_EQ(animation->GetTimeBarInfo(), c.expected) << "each animation keeps its own range";
    ASSERT_FALSE(LogLines().empty());
    EXPECT_TRUE(LogLines().back().startsWith(QStringLiteral("TimelineFocusAnimation")))
        << LogLines().back().toStdString();
  }
}

TEST_F(MinibarTest, FocusSelectionFitsTheWindowToTheSelectedKeys) {
  const Times times{0, 10, 20, 30, 40};
  const CTimeBarInfo before{-10, 100, 50, 20};
  struct Case {
    const char* name;
    Bytes selected;  // empty: the layer has no key selection
    CTimeBarInfo expected;
  };
  const Case cases[] = {
      {"two keys", {0, 1, 1, 0, 0}, {-10, 100, 10, 10}},
      {"first and last key", {1, 0, 0, 1, 0}, {-10, 100, 0, 30}},
      // The closing entry of a layer that does not loop is not a key.
      {"closing entry only", {0, 0, 0, 0, 1}, before},
      {"one key: a single frame", {0, 0, 1, 0, 0}, before},
      {"nothing selected", {0, 0, 0, 0, 0}, before},
      // Without a key selection every key is framed (no missing child is read).
      {"no key selection", {}, {-10, 100, 0, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layer(times, c.selected);
    SetRange(before);
    CUserActionManager::Get()->ExecuteActionSelf(CAtom("TimelineFocusSelection"));
    CUserActionManager::Get()->AfterMessage();
    EXPECT_EQ(Range(), c.expected);
  }
  // Keys outside the range widen it so that the glass stays on the bar.
  Layer({-50, 0, 300, 400}, {1, 0, 1, 0});
  SetRange(before);
  _bar->FocusSelection();
  EXPECT_EQ(Range(), (CTimeBarInfo{-50, 300, -50, 350}));
}

TEST_F(MinibarTest, DragsRecomputeFromTheRangeAtThePress) {
  Layer({0, 10, 20});
  // 208 frames over the 208-pixel bar: one pixel of mouse is one frame.
  const CTimeBarInfo start{0, 208, 0, 100};
  struct Case {
    const char* name;
    Zone zone;
    int pressX;
    int dx;
    CTimeBarInfo expected;
  };
  const Case cases[] = {
      // 10 past the start: 10 + 10 * 10 / 2 = 60 frames before it, and 60 frames longer.
      {"left end past the start", Zone::ZoneLeftEnd, 1, -10, {-60, 208, -60, 160}},
      {"left end inward", Zone::ZoneLeftEnd, 1, 30, {0, 208, 30, 70}},
      // Dragged past the right end: a window of one frame at the old right end.
      {"left end past the right end", Zone::ZoneLeftEnd, 1, 150, {0, 208, 99, 1}},
      {"glass", Zone::ZoneGlass, 50, 50, {0, 208, 50, 100}},
      {"glass past the end", Zone::ZoneGlass, 50, 200, {0, 208, 108, 100}},
      {"glass past the start", Zone::ZoneGlass, 50, -20, {0, 208, 0, 100}},
      {"right end inward", Zone::ZoneRightEnd, 100, -40, {0, 208, 0, 60}},
      {"right end never below one frame", Zone::ZoneRightEnd, 100, -200, {0, 208, 0, 1}},
      // 12 past the end: 12 * 12 / 2 = 72 more, and the range ends with the window.
      {"right end past the end", Zone::ZoneRightEnd, 100, 120, {0, 292, 0, 292}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRange(start);
    Press(c.pressX, c.zone);
    EXPECT_EQ(_bar->GetDragMode(), static_cast<int>(c.zone));
    EXPECT_TRUE(_bar->HasCapture());
    Move(c.pressX + c.dx / 2);
    Move(c.pressX + c.dx);
    EXPECT_EQ(Range(), c.expected);
    EXPECT_EQ(_bar->GetControlCursor().shape(), Qt::SizeHorCursor);
    // Back to the press: everything from the saved range again.
    Move(c.pressX);
    EXPECT_EQ(Range(), start);
    Move(c.pressX + c.dx);
    Release(c.pressX + c.dx);
    EXPECT_EQ(_bar->GetDragMode(), CTimelineMinibar::DragNone);
    EXPECT_FALSE(_bar->HasCapture());
    EXPECT_EQ(Range(), c.expected);
  }
  // The range is view state: no drag leaves an undo step.
  EXPECT_FALSE(CUndoRedoManager::Get()->CanUndo(_document));
}

TEST_F(MinibarTest, HoverCursorAndLostCapture) {
  Layer({0, 10});
  SetRange({0, 208, 0, 100});
  const std::pair<Zone, Qt::CursorShape> cases[] = {{Zone::ZoneBeside, Qt::ArrowCursor},
                                                    {Zone::ZoneLeftEnd, Qt::SizeHorCursor},
                                                    {Zone::ZoneGlass, Qt::ArrowCursor},
                                                    {Zone::ZoneRightEnd, Qt::SizeHorCursor}};
  for (const auto& [zone, shape] : cases) {
    _bar->MouseMove(0, QPoint(20, 5), zone);
    EXPECT_EQ(_bar->GetControlCursor().shape(), shape) << zone;
  }
  Press(50, Zone::ZoneGlass);
  _host->ReleaseCapture(_bar);
  _bar->OnLoseCapture();  // as the host tells the holder
  EXPECT_EQ(_bar->GetDragMode(), CTimelineMinibar::DragNone);
  Move(90);
  EXPECT_EQ(Range(), (CTimeBarInfo{0, 208, 0, 100})) << "no drag after the capture was lost";
}

TEST_F(MinibarTest, AClickBesideTheGlassPagesOnceWithinTheRange) {
  Layer({0, 10});
  // 1040 frames over 208 pixels: five frames a pixel.
  struct Case {
    const char* name;
    int visibleStart;
    int x;
    int expected;
  };
  const Case cases[] = {
      {"right of the glass", 100, 100, 200},
      {"left of the glass", 300, 10, 200},
      {"left, stopped at the start", 40, 2, 0},
      {"right, stopped at the end", 900, 205, 940},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRange({0, 1040, c.visibleStart, 100});
    Press(c.x, Zone::ZoneBeside);
    Release(c.x);
    EXPECT_EQ(Range(), (CTimeBarInfo{0, 1040, c.expected, 100}));
    EXPECT_EQ(_bar->GetDragMode(), CTimelineMinibar::DragNone);
  }
}

TEST_F(MinibarTest, TheWheelZoomsAroundThePointer) {
  Layer({0, 10});
  // Frame 150 under x = 30 (1040 frames over 208 pixels).
  struct Case {
    const char* name;
    int visibleStart, length, delta;
    int expectedStart, expectedLength;
  };
  const Case cases[] = {
      // 100 / 1.2 = 83.3: 83 frames, frame 150 still in the middle.
      {"one notch in", 100, 100, 120, 109, 83},
      {"one notch out", 100, 100, -120, 90, 120},
      {"two notches in", 100, 100, 240, 116, 69},
      // Four frames or less: one frame a notch.
      {"four frames in", 148, 4, 120, 149, 3},
      {"four frames out", 148, 4, -120, 148, 5},
      {"one frame stays one", 150, 1, 120, 150, 1},
      {"no longer than the range", 0, 1000, -1200, 0, 1040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRange({0, 1040, c.visibleStart, c.length});
    EXPECT_TRUE(_bar->MouseWheel(0, static_cast<short>(c.delta), QPoint(30, 5)));
    EXPECT_EQ(Range(), (CTimeBarInfo{0, 1040, c.expectedStart, c.expectedLength}));
  }
}

TEST_F(MinibarTest, WithoutAnAnimationPressesAndTheWheelAreIgnored) {
  _hero->SetCurrentAnim(nullptr);
  CloseSetUpStep();
  CDialogManager::Get()->OnAfterCommand();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), nullptr);
  EXPECT_FALSE(_bar->MouseWheel(0, 120, QPoint(30, 5)));
  Press(30, Zone::ZoneGlass);
  EXPECT_EQ(_bar->GetDragMode(), CTimelineMinibar::DragNone);
  EXPECT_FALSE(_bar->HasCapture());
}

TEST_F(MinibarTest, PickZonesAreTheBarTheGlassAndItsEnds) {
  Layer({0, 10});
  SetRange({0, 200, 50, 100});
  RecordingEngineScope recording;
  unsigned id = 10;
  _bar->PaintPick(id);
  EXPECT_EQ(id, 14u) << "four pick colours";
  std::vector<std::pair<unsigned, QRectangle>> rects;
  for (const auto& call : recording.engine->CallsOf(CRecordingRenderEngine::DrawCall))
    rects.emplace_back(
        call.colors.empty() ? 0u : CTimelineDialog::GetStackIdFromPickColor(call.colors.front()), call.rect);
  // x(50) = 1 + 50 * 200 / 200 = 51; the glass runs to x(150) + 5 = 156.
  const int strip = QApplication::startDragDistance();
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[0].second, QRectangle(1, 1, BarWidth - 2, BarHeight - 2));
  EXPECT_EQ(rects[1].second, QRectangle(50, 1, 50 + strip - 1, BarHeight - 2));
  EXPECT_EQ(rects[2].second, QRectangle(50 + strip, 1, 156 - strip, BarHeight - 2));
  EXPECT_EQ(rects[3].second, QRectangle(157 - strip, 1, 156, BarHeight - 2));
  for (unsigned zone = 0; zone < 4; ++zone) EXPECT_EQ(rects[zone].first, 10 + zone);
}

// The loop stamp's draws: textured draws of the interface's loop stamp.
int LoopStamps(const CRecordingRenderEngine& engine) {
  const unsigned stamp = CInterfaceDrawEngine::Get()->stampStackLoop.textureId;
  int count = 0;
  for (const auto& call : engine.CallsOf(CRecordingRenderEngine::DrawCall))
    count += call.textured && call.texture == stamp;
  return count;
}

TEST_F(MinibarTest, TheLoopStampShowsOnlyOnALoopingLayersClosingEntryWithRoom) {
  RecordingEngineScope recording;
  ASSERT_NE(CInterfaceDrawEngine::Get()->stampStackLoop.textureId, 0u);
  struct Case {
    const char* name;
    Times times;
    bool loop;
    int stamps;
  };
  const Case cases[] = {
      {"looping, room", {0, 50, 100}, true, 1},
      {"not looping", {0, 50, 100}, false, 0},
      // The closing entry just past the range's end: 4 pixels to the bar's edge, less than a key.
      {"looping, squeezed at the end", {0, 50, 203}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layer(c.times, {}, c.loop);
    SetRange({0, 200, 0, 100});
    recording.engine->ClearCalls();
    _bar->Paint();
    EXPECT_EQ(LoopStamps(*recording.engine), c.stamps);
  }
}

TEST_F(MinibarTest, KeysGlassAndTimeLineLandOnTheirPixels) {
  RecordingEngineScope recording;
  Layer({0, 50, 100}, {0, 1, 0});
  SetRange({0, 200, 50, 100});
  SetNow(120);
  _bar->Paint();
  _bar->SpecialPaint();
  std::vector<QRectangle> cells;
  QRectangle glass, timeLine;
  for (const auto& call : recording.engine->CallsOf(CRecordingRenderEngine::DrawCall)) {
    if (!call.colors.empty() && SameColour(call.colors.front(), _walk->GetCurrentStack()->GetColor()) &&
        !call.textured)
      cells.push_back(call.rect);
    if (!call.colors.empty() && call.colors.front().a == 128) glass = call.rect;
    if (call.rect.left == call.rect.right && !call.colors.empty() &&
        SameColour(call.colors.front(), CInterfaceDrawEngine::colorHighlight))
      timeLine = call.rect;
  }
  // Key 0 at x(0) = 1, six pixels wide; key 1 is selected (drawn black); the glass from x(50) = 51
  // to x(150) + 5 = 156, one row above the inner rectangle.
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.front(), QRectangle(1, 1, 6, BarHeight - 2));
  EXPECT_EQ(glass, QRectangle(51, 0, 156, BarHeight - 2));
  // The current time over everything, across the whole height: x(120) = 121.
  EXPECT_EQ(timeLine, QRectangle(121, 0, 121, BarHeight - 1));
}

TEST_F(MinibarTest, AHundredMillionFramesDrawAndDragWithoutOverflow) {
  RecordingEngineScope recording;
  constexpr int32_t Far = 100000000;
  Layer({0, Far / 2, Far - 1, Far}, {1, 0, 1, 0}, true);
  const CTimeBarInfo huge{0, Far, Far / 2, 1000};
  const CTimeBarInfo ranges[] = {
      huge,
      {-Far, Far, -Far, 2 * Far},
      // An empty or reversed range counts as one frame.
      {10, 10, 10, 0},
      {50, -50, 0, 5},
      {INT32_MIN + 1, INT32_MAX - 1, INT32_MIN + 1, INT32_MAX - 1},
  };
  for (const CTimeBarInfo& range : ranges) {
    SCOPED_TRACE(::testing::PrintToString(range.start) + " " + ::testing::PrintToString(range.end));
    SetRange(range);
    recording.engine->ClearCalls();
    _bar->Paint();
    _bar->SpecialPaint();
    unsigned id = 1;
    _bar->PaintPick(id);
    for (const auto& call : recording.engine->CallsOf(CRecordingRenderEngine::DrawCall)) {
      EXPECT_GE(call.rect.right, -64);
      EXPECT_LE(call.rect.left, BarWidth + 64);
    }
    for (Zone zone : {Zone::ZoneLeftEnd, Zone::ZoneGlass, Zone::ZoneRightEnd}) {
      SetRange(range);
      Press(100, zone);
      Move(-5000);
      Move(30000);
      Release(30000);
      const CTimeBarInfo after = Range();
      EXPECT_GE(after.visibleLength, 1);
      EXPECT_TRUE(_bar->MouseWheel(0, -1200, QPoint(207, 5)));
      EXPECT_TRUE(_bar->MouseWheel(0, 1200, QPoint(0, 5)));
      Press(0, Zone::ZoneBeside);
      Press(207, Zone::ZoneBeside);
    }
  }
  // The glass of a 1000-frame window in the middle of a hundred million frames: x(50,000,000) = 101.
  SetRange(huge);
  recording.engine->ClearCalls();
  _bar->Paint();
  bool found = false;
  for (const auto& call : recording.engine->CallsOf(CRecordingRenderEngine::DrawCall))
    if (!call.colors.empty() && call.colors.front().a == 128) {
      EXPECT_EQ(call.rect.left, 101);
      EXPECT_EQ(call.rect.right, 101 + 5);
      found = true;
    }
  EXPECT_TRUE(found);
  // Dragging the left end 10 pixels left over a hundred million frames: 10 * 10^8 / 208 frames.
  Press(101, Zone::ZoneLeftEnd);
  Move(91);
  Release(91);
  const int64_t d = int64_t{10} * Far / BarWidth;
  EXPECT_EQ(Range().visibleStart, Far / 2 - d);
  EXPECT_EQ(Range().visibleLength, 1000 + d);
}

}  // namespace
