// The curve editor's control without OpenGL: its value window (framing, wheel and Shift-navigation
// zoom, mapping), its curve cache of the selected objects' tracks and when it is rebuilt, its pick
// identifiers and its rectangle selection, on a character whose hip is keyed at 0, 10 and 20 with
// X = 1, 2, 3 (the layer closes at 30).

#include "animation/FrameList.h"
#include "animeditors/Curveboard.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "render/RecordingRenderEngine.h"
#include "tests/support/RecordingEngine.h"
#include "ui/core/ControlHost.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/RenderControlRoot.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

using namespace stackcommandstest;

namespace {

constexpr unsigned kShift = 0x4;
constexpr int kWidth = 1000;
constexpr int kHeight = 600;
// The full-area height without a time bar: 85 % of the control's height.
constexpr float kH = kHeight * 85 / 100;

class CurveboardTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    SetMemberValue(_scene, CScene::__LayoutIndex, int32_t(CScene::LayoutSingle));
    SetMemberValue(_scene, CScene::__CurveboardForeground, true);
    Finalize("Curve editor shown");
    _stack = Layer({0, 10, 20, 30}, {_hip, _hand, _prop});
    MakeCurrentLayer(_stack);
  }
  void TearDown() override {
    if (CDialogManager* dialogs = CDialogManager::GetOrNot()) dialogs->SetRoot(nullptr);
    _host.reset();
    StackCommandsFixture::TearDown();
  }

  CCurveboard* Board() {
    _host = std::make_unique<CControlHost>();
    CDialogManager::Get()->SetRoot(_host->GetRoot());
    auto* board = new CCurveboard(_host->GetRoot());
    board->ResizeWindow(kWidth, kHeight);
    return board;
  }
  // Selects exactly `objects`; the dialog manager tells the controls, as after a command.
  void Select(const std::vector<CDataObject*>& objects) {
    SelectObjects(objects);
    CDialogManager::Get()->OnSelectionChanged();
  }
  static void Refresh(CCurveboard* board) { board->RecCallMessageMethod(&CRenderControl::OnRefresh); }
  CCurveboardInfo Window() const { return _animation->GetCurveboardInfo(); }
  void SetWindow(float min, float max) {
    SetMemberValue(_animation, CAnimation::__CurveboardInfo, CCurveboardInfo{min, max});
    Finalize("Window");
  }
  void Display(uint32_t mask) {
    SetMemberValue(_scene, CScene::__CurveboardChannelDisplay, mask);
    Finalize("Channels");
  }

  CAnimStack* _stack = nullptr;
  std::unique_ptr<CControlHost> _host;
};

TEST(CurveboardSteps, FramingTable) {
  const float never = CCurveboard::NeverFramed;
  struct Case {
    const char* what;
    float lo, hi, min, max;
    float expectMin, expectMax;
  };
  const Case cases[] = {
      {"nothing to frame in a window never framed", FLT_MAX, -FLT_MAX, never, FLT_MAX, -180.f, 180.f},
      {"nothing to frame keeps a framed window", FLT_MAX, -FLT_MAX, -2.f, 7.f, -2.f, 7.f},
      {"a flat curve gets 0.01 around its largest value", 4.f, 4.004f, never, FLT_MAX, 3.999f, 4.009f},
      {"values frame exactly", -1.f, 3.f, -2.f, 7.f, -1.f, 3.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float min = c.min, max = c.max;
    CCurveboard::FrameWindow(c.lo, c.hi, min, max);
    EXPECT_FLOAT_EQ(min, c.expectMin);
    EXPECT_FLOAT_EQ(max, c.expectMax);
  }
}

TEST(CurveboardSteps, MappingPutsMaxAndMinWhereTheWindowSays) {
  float sy = 0.f, ty = 0.f;
  CCurveboard::ComputeVerticalMapping(-5.f, 15.f, 510, false, QRectangle(), sy, ty);
  EXPECT_NEAR(sy * 15.f + ty, 0.12f * 510.f, 1e-3f) << "max at 0.12 H";
  EXPECT_NEAR(sy * -5.f + ty, 1.12f * 510.f, 1e-3f) << "min at 1.12 H";
  // Docked in a view 200 rows high from row 100: 10.2 % and 95.2 % down the view.
  CCurveboard::ComputeVerticalMapping(-5.f, 15.f, 510, true, QRectangle(0, 100, 400, 299), sy, ty);
  EXPECT_NEAR(sy * 15.f + ty, 100.f + 0.102f * 200.f, 1e-3f);
  EXPECT_NEAR(sy * -5.f + ty, 100.f + 0.952f * 200.f, 1e-3f);
}

TEST(CurveboardSteps, ZoomKeepsThePivotAndClampsTheFactor) {
  struct Case {
    float factor, expectedRange;
  };
  const Case cases[] = {{std::pow(0.995f, 20.f), 10.f * std::pow(0.995f, 20.f)},
                        {std::pow(0.995f, -20.f), 10.f * std::pow(0.995f, -20.f)},
                        {1e-9f, 10.f * 1e-5f},
                        {1e9f, 10.f * 1e6f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    float min = 0.f, max = 0.f;
    CCurveboard::ZoomWindow(0.f, -2.5f, 7.5f, c.factor, min, max);
    EXPECT_NEAR(max - min, c.expectedRange, c.expectedRange * 1e-3f);
    // The pivot keeps its fraction of the window (a quarter of the way up).
    EXPECT_NEAR((0.f - min) / (max - min), 0.25f, 1e-3f);
  }
}

TEST(CurveboardSteps, ThreeTracksOfTenKeysSpan1489IdentifiersThatDecodeBack) {
  constexpr int tracks = 3, keys = 10;
  const unsigned block = CCurveboard::PickBlockSize(tracks, keys);
  EXPECT_EQ(block, 1u + (48u * 10u + 16u) * 3u);
  EXPECT_EQ(block, 1489u);
  EXPECT_EQ(CCurveboard::PickBlockSize(0, keys), 0u);
  std::set<std::tuple<int, int, int, int, int>> seen;
  for (unsigned id = 0; id < block; ++id) {
    const CCurveboard::PickElement e = CCurveboard::DecodePickId(id, tracks, keys);
    ASSERT_NE(e.kind, CCurveboard::PickElement::None) << id;
    unsigned back = 0;
    if (e.kind == CCurveboard::PickElement::Curve) back = 1 + 16 * e.track + e.channel;
    if (e.kind == CCurveboard::PickElement::KeyElement)
      back = 1 + 16 * tracks + 3 * ((16 * e.track + e.channel) * keys + e.key) + e.element;
    EXPECT_EQ(back, id);
    EXPECT_TRUE(seen.insert({int(e.kind), e.track, e.channel, e.key, e.element}).second) << id;
  }
  EXPECT_EQ(CCurveboard::DecodePickId(block, tracks, keys).kind, CCurveboard::PickElement::None);
}

TEST_F(CurveboardTest, ANewAnimationIsFramedAtItsFirstRebuildThenEmptyFramingsKeepTheWindow) {
  CCurveboard* board = Board();
  ASSERT_TRUE(board->IsVisible());
  ASSERT_FLOAT_EQ(Window().min, CCurveboard::NeverFramed);
  // Nothing selected: nothing to frame, the window becomes -180 ... 180.
  Refresh(board);
  EXPECT_TRUE(board->GetTracks().IsEmpty());
  EXPECT_FLOAT_EQ(Window().min, -180.f);
  EXPECT_FLOAT_EQ(Window().max, 180.f);
  // Two objects selected: the window stays until framed.
  Select({_hip, _prop});
  Refresh(board);
  ASSERT_EQ(board->GetTracks().GetCount(), 2u);
  EXPECT_FLOAT_EQ(Window().max, 180.f);
  // Translation 0 to 3 (X 1 to 3, Y and Z 0), rotation 0, scale 1.
  board->FocusAnimation();
  EXPECT_FLOAT_EQ(Window().min, 0.f);
  EXPECT_FLOAT_EQ(Window().max, 3.f);
  Select({});
  Refresh(board);
  board->FocusAnimation();
  EXPECT_FLOAT_EQ(Window().min, 0.f) << "nothing to frame keeps the window";
  EXPECT_FLOAT_EQ(Window().max, 3.f);
  // A lone joint of the character, selected last, brings the whole animation in view.
  SetWindow(-50.f, 50.f);
  Select({_hand});
  Refresh(board);
  EXPECT_FLOAT_EQ(Window().min, 0.f);
  EXPECT_FLOAT_EQ(Window().max, 3.f);
}

TEST_F(CurveboardTest, FramingFollowsTheShownChannels) {
  Select({_hip});
  CCurveboard* board = Board();
  Refresh(board);
  struct Case {
    uint32_t display;
    float min, max;
  };
  const Case cases[] = {
      {0x1, 1.f, 3.f}, {0x40, 0.995f, 1.005f}, {0x2, -0.005f, 0.005f}, {0xFFFFFFFF, 0.f, 3.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    Display(c.display);
    board->FocusAnimation();
    EXPECT_FLOAT_EQ(Window().min, c.min);
    EXPECT_FLOAT_EQ(Window().max, c.max);
  }
}

TEST_F(CurveboardTest, FrameKeyRangeTakesTheKeysOfTheKeySelectionOrAllKeys) {
  Select({_hip});
  CCurveboard* board = Board();
  Refresh(board);
  Display(0x1);
  // No key selection object on the layer: every key (X 1 to 3).
  ASSERT_EQ(_stack->GetChild(CAnimStackSelection::ClassReg()), nullptr);
  board->FocusSelection();
  EXPECT_FLOAT_EQ(Window().min, 1.f);
  EXPECT_FLOAT_EQ(Window().max, 3.f);
  // Keys 1 and 2 selected on the layer.
  SelectKeys(_stack, {0, 1, 1, 0});
  board->FocusSelection();
  EXPECT_FLOAT_EQ(Window().min, 2.f);
  EXPECT_FLOAT_EQ(Window().max, 3.f);
}

TEST_F(CurveboardTest, TheCacheHoldsOneSamplePerFrameOfEachShownChannel) {
  Select({_hip, _prop});
  CCurveboard* board = Board();
  Refresh(board);
  ASSERT_EQ(board->GetCache().size(), 2u);
  const CCurveboard::CurveCache& cache = board->GetCache()[0];
  ASSERT_EQ(cache.channelMask, 0x1FFu);
  ASSERT_EQ(cache.GetSampleCount(), 21u) << "frames 0 to 20: the closing entry only ends key 2";
  EXPECT_EQ(cache.inTangents.size(), 3u * 9u);
  CAnimTrackMRS* track = TrackIn(_stack, _hip);
  for (int frame = 0; frame <= 20; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_FLOAT_EQ(cache.values[size_t(frame) * 9], track->GetInterpolValue(_stack, frame)->translationX);
    EXPECT_FLOAT_EQ(cache.values[size_t(frame) * 9 + 6], 1.f) << "scale X";
  }
  EXPECT_FLOAT_EQ(cache.values[10 * 9], 2.f);
  EXPECT_EQ(board->GetRebuildCount(), 1u);
  Refresh(board);
  EXPECT_EQ(board->GetRebuildCount(), 1u) << "rebuilt only when dirty";
  // A key change marks the cache dirty; the next refresh reads the new value.
  track->SetValue(1, 0x1, 5.f);
  Finalize("Key");
  EXPECT_TRUE(board->IsCacheDirty());
  Refresh(board);
  EXPECT_FLOAT_EQ(board->GetCache()[0].values[10 * 9], 5.f);
}

TEST_F(CurveboardTest, HiddenTheControlOnlyKeepsItsCacheMarkedDirty) {
  Select({_hip});
  CCurveboard* board = Board();
  Refresh(board);
  ASSERT_EQ(board->GetRebuildCount(), 1u);
  const CCurveboardInfo framed = Window();
  SetMemberValue(_scene, CScene::__CurveboardForeground, false);
  Finalize("Hidden");
  EXPECT_FALSE(board->IsVisible());
  Select({_hip, _hand});
  SetWindow(CCurveboard::NeverFramed, FLT_MAX);
  Refresh(board);
  EXPECT_EQ(board->GetRebuildCount(), 1u);
  EXPECT_TRUE(board->IsCacheDirty());
  EXPECT_TRUE(board->GetCache().empty());
  EXPECT_FLOAT_EQ(Window().min, CCurveboard::NeverFramed) << "no framing while hidden";
  // Shown again: rebuilt (and framed) at the first refresh.
  SetMemberValue(_scene, CScene::__CurveboardForeground, true);
  Finalize("Shown");
  EXPECT_TRUE(board->IsVisible());
  Refresh(board);
  EXPECT_EQ(board->GetRebuildCount(), 2u);
  EXPECT_EQ(board->GetCache().size(), 2u);
  EXPECT_FLOAT_EQ(Window().min, framed.min);
  EXPECT_FLOAT_EQ(Window().max, framed.max);
}

TEST_F(CurveboardTest, ThePlainWheelIsNotTakenTheShiftWheelZoomsAroundThePointer) {
  Select({_hip});
  CCurveboard* board = Board();
  Refresh(board);
  SetWindow(-10.f, 10.f);
  const QPoint pointer(500, 200);
  EXPECT_FALSE(board->OnMouseWheel(0, 120, pointer));
  EXPECT_FLOAT_EQ(Window().min, -10.f);
  EXPECT_FLOAT_EQ(Window().max, 10.f);
  const float before = board->GetValueAt(pointer.y());
  EXPECT_TRUE(board->OnMouseWheel(kShift, 120, pointer));
  EXPECT_NEAR(Window().max - Window().min, 20.f * std::pow(0.995f, 20.f), 1e-3f);
  EXPECT_NEAR(board->GetValueAt(pointer.y()), before, 1e-3f) << "the value under the pointer stays";
  EXPECT_TRUE(board->OnMouseWheel(kShift, -120, pointer));
  EXPECT_NEAR(Window().max - Window().min, 20.f, 1e-3f);
  EXPECT_NEAR(board->GetValueAt(pointer.y()), before, 1e-3f);
  // Through the GL host's hook: the same control answers.
  ASSERT_TRUE(GLHostHooks().curveboardWheel);
  EXPECT_TRUE(GLHostHooks().curveboardWheel(kShift, 120, pointer));
}

TEST_F(CurveboardTest, ShiftNavigationZoomsAndPansFromTheWindowAtThePress) {
  Select({_hip});
  CCurveboard* board = Board();
  Refresh(board);
  SetWindow(-10.f, 10.f);
  const QPoint press(400, 300);
  const float v = board->GetValueAt(press.y());
  board->OnCurveboardMouseBtDown(kShift, press);
  // Zoom (right button): 0.995^(dx - dy) of the window at the press, every move from it.
  board->OnCurveboardMouseMoved(40, 0, kShift, CCurveboard::NavZoom);
  board->OnCurveboardMouseMoved(100, -20, kShift, CCurveboard::NavZoom);
  EXPECT_NEAR(Window().max - Window().min, 20.f * std::pow(0.995f, 120.f), 1e-3f);
  EXPECT_NEAR(board->GetValueAt(press.y()), v, 1e-3f);
  board->OnCurveboardMouseBtUp(press, CCurveboard::NavZoom);
  // Pan (middle button): dragging down moves the curves down, by the full-area scale.
  SetWindow(-10.f, 10.f);
  board->OnCurveboardMouseBtDown(kShift, press);
  board->OnCurveboardMouseMoved(0, 51, kShift, CCurveboard::NavPan);
  const float d = 51.f / (kH / -20.f);
  EXPECT_NEAR(Window().min, -10.f - d, 1e-3f);
  EXPECT_NEAR(Window().max, 10.f - d, 1e-3f);
  EXPECT_GT(Window().min, -10.f) << "the window moves up, the curves down";
  // The left button changes nothing.
  SetWindow(-10.f, 10.f);
  board->OnCurveboardMouseMoved(30, 30, kShift, CCurveboard::NavLeft);
  EXPECT_FLOAT_EQ(Window().min, -10.f);
}

TEST_F(CurveboardTest, WithoutASelectedObjectNothingIsPickedAndNoIdentifierUsed) {
  CCurveboard* board = Board();
  Refresh(board);
  unsigned id = 100;
  board->PaintPick(id);
  EXPECT_EQ(id, 100u);
  // Three tracks of the layer's three keys: the whole block.
  Select({_hip, _hand, _prop});
  Refresh(board);
  board->PaintPick(id);
  EXPECT_EQ(id, 100u + 1u + (48u * 3u + 16u) * 3u);
}

TEST_F(CurveboardTest, APickUnderAOnePixelScissorDrawsOnlyWhatLiesNearThatPixel) {
  Select({_hip, _hand, _prop});
  CCurveboard* board = Board();
  Refresh(board);
  QPointF key;
  ASSERT_TRUE(board->GetKeyPoint(0, 0, 1, key));
  const int kx = int(std::floor(key.x())), ky = int(std::floor(key.y()));
  RecordingEngineScope recording;
  // The elements a pick pass draws, decoded from their colours, and how many vertices it sends.
  struct Drawn {
    std::set<std::tuple<int, int, int, int, int>> elements;
    int vertices = 0;
  };
  const int keys = int(_stack->GetNbKeysConsideringLoop());
  auto pick = [&](bool scissor) {
    recording.engine->ClearCalls();
    if (scissor) recording.engine->PushInterfaceScissorRect(QRectangle(kx, ky, kx, ky), false);
    unsigned id = 100;
    board->PaintPick(id);
    if (scissor) recording.engine->PopInterfaceScissorRect();
    Drawn drawn;
    for (const auto& call : recording.engine->CallsOf(CRecordingRenderEngine::DrawCall)) {
      drawn.vertices += call.vertexCount;
      for (const RGBAi& c : call.colors) {
        const unsigned value = unsigned(c.r) | unsigned(c.g) << 8 | unsigned(c.b) << 16 | unsigned(c.a) << 24;
        const CCurveboard::PickElement e = CCurveboard::DecodePickId(value - 100u, 3, keys);
        drawn.elements.insert({int(e.kind), e.track, e.channel, e.key, e.element});
      }
    }
    return drawn;
  };
  const Drawn all = pick(false);
  const Drawn near = pick(true);
  const std::tuple<int, int, int, int, int> theKey{CCurveboard::PickElement::KeyElement, 0, 0, 1, 1};
  for (const Drawn* drawn : {&all, &near}) EXPECT_EQ(drawn->elements.count(theKey), 1u);
  for (const auto& element : near.elements) EXPECT_EQ(all.elements.count(element), 1u);
  // The key and handle squares of three tracks' nine channels against the few around one point (wide
  // lines need the GL programs, which a recording engine does not run).
  EXPECT_LT(near.elements.size(), all.elements.size() / 4);
  EXPECT_LT(near.vertices * 10, all.vertices);
}

TEST_F(CurveboardTest, RotationHandlesLieTwelvePixelsAcrossOthersFollowTheTangent) {
  Select({_hip});
  CCurveboard* board = Board();
  Refresh(board);
  for (unsigned channel : {3u, 4u, 5u}) {
    SCOPED_TRACE(channel);
    QPointF key, in, out;
    ASSERT_TRUE(board->GetKeyPoint(0, channel, 1, key));
    ASSERT_TRUE(board->GetHandlePoints(0, channel, 1, in, out));
    EXPECT_DOUBLE_EQ(in.y(), key.y());
    EXPECT_DOUBLE_EQ(out.y(), key.y());
    EXPECT_DOUBLE_EQ(key.x() - in.x(), 12.0);
    EXPECT_DOUBLE_EQ(out.x() - key.x(), 12.0);
  }
  // Translation X rises through key 1: its handles lie 45 pixels away, the outgoing one higher.
  QPointF key, in, out;
  ASSERT_TRUE(board->GetKeyPoint(0, 0, 1, key));
  ASSERT_TRUE(board->GetHandlePoints(0, 0, 1, in, out));
  EXPECT_NEAR(std::hypot(out.x() - key.x(), out.y() - key.y()), 45.0, 1e-3);
  EXPECT_NEAR(std::hypot(in.x() - key.x(), in.y() - key.y()), 45.0, 1e-3);
  EXPECT_LT(out.y(), key.y());
  EXPECT_GT(in.y(), key.y());
}

TEST_F(CurveboardTest, ARectangleSelectsTheKeysInsideElseTheCurvesItCrosses) {
  Select({_hip});
  CCurveboard* board = Board();
  Refresh(board);
  Display(0x1);
  const CCurveboard::Mapping map = board->GetMapping();
  CCurveboard::RectanglePick pick;
  // Around key 1 of translation X.
  QPointF key;
  ASSERT_TRUE(board->GetKeyPoint(0, 0, 1, key));
  const int kx = int(key.x()), ky = int(key.y());
  ASSERT_TRUE(board->ComputeRectanglePick(QRectangle(kx - 3, ky - 3, kx + 3, ky + 3), pick));
  ASSERT_TRUE(pick.keys);
  ASSERT_EQ(pick.masks.size(), 1u);
  for (size_t i = 0; i < pick.masks[0].size(); ++i)
    EXPECT_EQ(pick.masks[0][i], i == 4 ? 1u : 0u) << "only key 1's key mask, channel 0: slot " << i;
  // One row between the samples of frames 14 and 15, across both: no sample inside, but the curve
  // crosses it.
  const float y14 = map.ValueToY(board->GetCache()[0].values[14 * 9]);
  const float y15 = map.ValueToY(board->GetCache()[0].values[15 * 9]);
  ASSERT_GT(std::abs(y14 - y15), 3.f);
  const int row = int((y14 + y15) / 2.f);
  const int x14 = int(map.TimeToX(14.f)), x15 = int(map.TimeToX(15.f));
  ASSERT_TRUE(board->ComputeRectanglePick(QRectangle(x14, row, x15, row), pick));
  EXPECT_FALSE(pick.keys);
  ASSERT_EQ(pick.curves.size(), 1u);
  EXPECT_EQ(pick.curves[0], 0x1u);
  // Far from the curve: nothing.
  EXPECT_FALSE(board->ComputeRectanglePick(QRectangle(x14, 2, x15, 4), pick));
  // A hidden channel is not selected.
  Display(0x2);
  EXPECT_FALSE(board->ComputeRectanglePick(QRectangle(kx - 3, ky - 3, kx + 3, ky + 3), pick));
}

TEST_F(CurveboardTest, TheCurveEditorShowsInTheAnimationContextAsTheSceneDecides) {
  CCurveboard* board = Board();
  EXPECT_TRUE(board->IsVisible());
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
  Finalize("Rigging");
  EXPECT_FALSE(board->IsVisible());
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
  SetMemberValue(_scene, CScene::__CurveboardForeground, false);
  Finalize("Animation, hidden");
  EXPECT_FALSE(board->IsVisible());
  SetMemberValue(_scene, CScene::__LayoutIndex, int32_t(CScene::LayoutCurveboard));
  Finalize("Layout 2");
  EXPECT_TRUE(board->IsVisible()) << "layout 2 forces the curve editor in the animation context";
}

}  // namespace
