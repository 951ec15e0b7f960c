// The Stacker window and its key list driven through the controls' mouse handlers as the GL host
// calls them (no OpenGL here: nothing is drawn, the fonts and images are missing): selection by
// click, drags that move or copy keys, the timing edits' bounds, and the buttons bound to the
// current layer.

#include "animeditors/RenderKeyList.h"
#include "animeditors/StackerButtons.h"
#include "animeditors/StackerDialog.h"
#include "animeditors/StackerKeyEdits.h"
#include "animeditors/StackerTimingActions.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "app/preferences/TimelinePreferences.h"
#include "audio/AnimStackAudio.h"
#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <QApplication>

#include <memory>

using namespace stackcommandstest;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr unsigned kLeft = 0x1;
constexpr unsigned kControl = 0x8;

class StackerWindowTest : public StackCommandsFixture {
 protected:
  void TearDown() override {
    _host.reset();
    StackCommandsFixture::TearDown();
  }

  // A Stacker window 170 x 400 whose key list is 300 pixels high, following the current layer.
  CStackerDialog* Window() {
    if (!_host) _host = std::make_unique<CControlHost>();
    auto* window = new CStackerDialog(_host->GetRoot());
    window->ResizeWindow(170, 400);
    window->GetKeyList()->MoveWindow(0, 60);
    window->GetKeyList()->ResizeWindow(170, 300);
    Refresh(window);
    return window;
  }
  static void Refresh(CRenderControl* window) { window->RecCallMessageMethod(&CRenderControl::OnRefresh); }

  // A point in host coordinates at height `y` inside the list's rows (unscrolled), left of centre.
  static QPoint PointAt(CRenderKeyList* list, int y) {
    const QRectangle r = list->GetWindowRect();
    return QPoint(r.left + 60, r.top + y);
  }
  // The host point on row `row`'s middle, and the part the pick gives that row.
  static QPoint RowPoint(CRenderKeyList* list, int row) {
    return PointAt(list, row * list->GetRowHeight() + list->GetRowHeight() / 2);
  }
  static unsigned Part(int row) { return static_cast<unsigned>(row) + 1; }

  // A press on `row`, moves to the boundary before row `boundary`, a release with `flags`.
  static void Drag(CRenderKeyList* list, int row, int boundary, unsigned flags) {
    const QPoint press = RowPoint(list, row);
    list->OnLButtonDown(kLeft, press, Part(row));
    const QPoint drop = PointAt(list, boundary * list->GetRowHeight());
    const int distance = QApplication::startDragDistance() + 1;
    list->OnMouseMove(kLeft, press + QPoint(distance, 0), Part(row));
    list->OnMouseMove(kLeft | flags, drop, 0);
    list->OnLButtonUp(flags, drop, 0);
    CUserActionManager::Get()->AfterMessage();
  }

  std::unique_ptr<CControlHost> _host;
};

}  // namespace

TEST_F(StackerWindowTest, RowsCountTheLoopKeyAndDropsNeverLandAfterTheFinalEntry) {
  CAnimStack* layer = Layer({0, 10, 20, 30});
  MakeCurrentLayer(layer);
  CRenderKeyList* list = Window()->GetKeyList();
  const int h = list->GetRowHeight();
  struct Case {
    bool loop;
    int y;
    unsigned drop;
  };
  const Case cases[] = {
      {false, 0, 0u},
      {false, h / 2 - 1, 0u},
      {false, h / 2 + 1, 1u},
      {false, 3 * h, 3u},   // the boundary before the final entry
      {false, 50 * h, 3u},  // limited to the rows
      {true, 3 * h, 3u},
      {true, 4 * h, CRenderKeyList::NoIndex},  // after the loop key: the entry count
      {true, 50 * h, CRenderKeyList::NoIndex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " y " << c.y);
    const uint32_t loop = CAnimStack::FlagLoop;
    layer->ModifyFlags(c.loop ? loop : 0u, c.loop ? 0u : loop);
    Finalize("Loop");
    list->Sync();
    EXPECT_EQ(list->GetRowCount(), c.loop ? 4 : 3);
    EXPECT_EQ(list->DropIndexAt(c.y), c.drop);
  }
}

TEST_F(StackerWindowTest, AClickOnOneOfSeveralSelectedKeysLeavesItAloneAPressKeepsTheGroup) {
  CAnimStack* layer = Layer({0, 10, 20, 30, 40});
  MakeCurrentLayer(layer);
  SelectKeys(layer, {1, 1, 1, 0, 0});
  CRenderKeyList* list = Window()->GetKeyList();
  list->OnLButtonDown(kLeft, RowPoint(list, 1), Part(1));
  EXPECT_EQ(KeySelection(layer), (Bytes{1, 1, 1, 0, 0}));
  EXPECT_TRUE(list->HasCapture());
  list->OnLButtonUp(0, RowPoint(list, 1), Part(1));
  EXPECT_EQ(KeySelection(layer), (Bytes{0, 1, 0, 0, 0}));
  EXPECT_FALSE(list->HasCapture());
  // Empty space does nothing.
  list->OnLButtonDown(kLeft, PointAt(list, 290), 0);
  EXPECT_FALSE(list->HasCapture());
  EXPECT_EQ(KeySelection(layer), (Bytes{0, 1, 0, 0, 0}));
}

TEST_F(StackerWindowTest, ADragMovesTheSelectionAndControlAtTheDropCopiesIt) {
  struct Case {
    unsigned flags;
    Times times;
    Bytes selection;
    std::vector<float> x;  // the hip's key values (key k holds k + 1 before the drop)
  };
  const Case cases[] = {
      // Keys 0 and 1 go before key 3, key 2 first.
      {0, {0, 10, 20, 30, 40}, {0, 1, 1, 0, 0}, {3, 1, 2, 4, 5}},
      // Copies of keys 0 and 1 before key 3, selected.
      {kControl, {0, 10, 20, 30, 40, 50, 60}, {0, 0, 0, 1, 1, 0, 0}, {1, 2, 3, 1, 2, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    CAnimStack* layer = Layer({0, 10, 30, 40, 50}, {_hip});
    MakeCurrentLayer(layer);
    SelectKeys(layer, {1, 1, 0, 0, 0});
    CRenderKeyList* list = Window()->GetKeyList();
    Drag(list, 0, 3, c.flags);
    EXPECT_FALSE(list->IsDragging());
    EXPECT_EQ(list->GetDropIndex(), CRenderKeyList::NoIndex);
    EXPECT_EQ(TimesOf(layer).size(), c.times.size());
    std::vector<float> x;
    for (uint32_t k = 0; k < TimesOf(layer).size(); ++k) x.push_back(XOf(layer, _hip, k));
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(KeySelection(layer).size(), c.selection.size());
    if (c.flags == kControl) {
      EXPECT_EQ(KeySelection(layer), c.selection);
    }
    // One undo step brings the five keys back.
    UndoLast();
    EXPECT_EQ(TimesOf(layer), (Times{0, 10, 30, 40, 50}));
  }
}

TEST_F(StackerWindowTest, TheLoopRowNeverStartsADragAndSevenKeysShowFourCellsAndMore) {
  CAnimStack* layer = Layer({0, 10, 20, 30, 40, 50, 60, 70, 80});
  layer->ModifyFlags(CAnimStack::FlagLoop, 0);
  Finalize("Loop");
  MakeCurrentLayer(layer);
  SelectKeys(layer, {1, 1, 1, 1, 1, 1, 1, 0, 1});
  CRenderKeyList* list = Window()->GetKeyList();
  ASSERT_EQ(list->GetRowCount(), 9);
  const int distance = QApplication::startDragDistance() + 1;
  // The loop row (row 8) is the final entry.
  list->OnLButtonDown(kLeft, RowPoint(list, 8), Part(8));
  list->OnMouseMove(kLeft, RowPoint(list, 8) + QPoint(0, -3 * list->GetRowHeight() - distance), 0);
  EXPECT_FALSE(list->IsDragging());
  list->OnLoseCapture();
  // Below the start distance nothing starts either; past it the selected keys before the final
  // entry are dragged.
  list->OnLButtonDown(kLeft, RowPoint(list, 2), Part(2));
  list->OnMouseMove(kLeft, RowPoint(list, 2) + QPoint(distance - 2, 0), Part(2));
  EXPECT_FALSE(list->IsDragging());
  list->OnMouseMove(kLeft, RowPoint(list, 2) + QPoint(distance, 0), Part(2));
  ASSERT_TRUE(list->IsDragging());
  EXPECT_EQ(list->GetDraggedKeys(), (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(CRenderKeyList::DragPictureCells(7), 4u);
  EXPECT_TRUE(CRenderKeyList::DragPictureHasMore(7));
  EXPECT_EQ(CRenderKeyList::DragPictureCells(5), 5u);
  EXPECT_FALSE(CRenderKeyList::DragPictureHasMore(5));
  // A lost capture ends the drag without a drop.
  list->OnLoseCapture();
  EXPECT_FALSE(list->IsDragging());
  EXPECT_TRUE(list->GetDraggedKeys().empty());
  EXPECT_EQ(TimesOf(layer), (Times{0, 10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(StackerWindowTest, TimeEditBoundsFollowTheNeighboursAndTheUnit) {
  CAnimStack* layer = Layer({-5, 10, 20, 30});
  MakeCurrentLayer(layer);
  CRenderKeyList* list = Window()->GetKeyList();
  ASSERT_EQ(list->GetTimeEdits().size(), 3u);
  ASSERT_EQ(list->GetGapEdits().size(), 2u);
  struct Case {
    unsigned row;
    int minimum;
    int maximum;
  };
  // The last key row (time 20) may reach 9999; every row moves the later ones with it.
  const Case frames[] = {{0, -9999, -5 + 9979}, {1, -4, 10 + 9979}, {2, 11, 9999}};
  for (const Case& c : frames) {
    SCOPED_TRACE(c.row);
    int minimum = 0, maximum = 0;
    ASSERT_TRUE(CRenderKeyTimeEdit::Bounds(layer, c.row, minimum, maximum));
    EXPECT_EQ(minimum, c.minimum);
    EXPECT_EQ(maximum, c.maximum);
  }
  int minimum = 0, maximum = 0;
  EXPECT_FALSE(CRenderKeyTimeEdit::Bounds(layer, 4, minimum, maximum));
  EXPECT_FALSE(CRenderKeyTimeEdit::Bounds(nullptr, 0, minimum, maximum));

  // The first key goes down to -9999 frames; a typed value beyond is clamped.
  CRenderKeyTimeEdit* first = list->GetTimeEdits()[0];
  first->RefreshValue();
  first->SetText(QStringLiteral("-20000"));
  first->ValidateValue(false);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(TimesOf(layer), (Times{-9999, -9984, -9974, -9964}));
  UndoLast();
  // A gap typed below one frame becomes one frame.
  CRenderKeyGapEdit* gap = list->GetGapEdits()[1];
  gap->RefreshValue();
  gap->SetText(QStringLiteral("0"));
  gap->ValidateValue(false);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(TimesOf(layer), (Times{-5, 10, 11, 21}));

  // In milliseconds at 25 frames a second the bounds are milliseconds too.
  CTimelinePreferences* preferences = CTimelinePreferences::Find();
  if (!preferences) GTEST_SKIP() << "no time bar preferences";
  SetMemberValue(_scene, CScene::__FrameRate, 25u);
  SetMemberValue(preferences, CTimelinePreferences::__TimeUnit, 0);
  Finalize("Milliseconds");
  ASSERT_TRUE(CRenderKeyTimeEdit::Bounds(layer, 0, minimum, maximum));
  EXPECT_EQ(minimum, -9999 * 40);
  EXPECT_EQ(maximum, (-5 + 9999 - 11) * 40);
  gap->RefreshValue();
  EXPECT_EQ(gap->GetMinimum(), 40);
  SetMemberValue(preferences, CTimelinePreferences::__TimeUnit, 1);
  Finalize("Frames");
}

TEST_F(StackerWindowTest, AnAudioLayerShowsClipLengthsReadOnlyAndNoGapSum) {
  auto* audio = CAnimStackAudio::Create_();
  CAnimStack::PostCreate(_animation, audio, 0, 0, QStringLiteral("Sound"));
  audio->TimeArrayResize(3);
  for (uint32_t i = 0; i < 3; ++i) audio->TimeArraySetKeyTime(i, Times{0, 10, 25}[i]);
  Finalize("Audio layer");
  MakeCurrentLayer(audio);
  SelectKeys(audio, {1, 1, 0});
  CStackerDialog* window = Window();
  CRenderKeyList* list = window->GetKeyList();
  ASSERT_EQ(list->GetGapEdits().size(), 2u);  // one per clip
  for (unsigned i = 0; i < 2; ++i) {
    int value = 0;
    EXPECT_EQ(list->GetGapEdits()[i]->ReadValue(&value), CRenderKeyGapEdit::ValueReadOnly);
    EXPECT_EQ(value, audio->GetKeyLengthFrames(i));
  }
  EXPECT_EQ(window->GetGapSumEdit()->ReadValue(nullptr), CRenderKeyGapSumEdit::ValueNone);
  // Loop, ghosts and quick selection are for poses.
  EXPECT_TRUE(window->GetLoopButton()->IsDisabled());
  EXPECT_TRUE(window->GetPreviousGhostsButton()->IsDisabled());
  EXPECT_TRUE(window->GetNextGhostsButton()->IsDisabled());
  EXPECT_TRUE(window->GetQuickSelectButton()->IsDisabled());
}

TEST_F(StackerWindowTest, TheGapSumShowsTheSelectedGapsAndRetimesThem) {
  CAnimStack* layer = Layer({0, 10, 30, 40});
  MakeCurrentLayer(layer);
  CStackerDialog* window = Window();
  CRenderKeyGapSumEdit* sum = window->GetGapSumEdit();
  EXPECT_EQ(sum->ReadValue(nullptr), CRenderKeyGapSumEdit::ValueNone);  // no selection yet
  SelectKeys(layer, {1, 1, 1, 0});
  int value = 0;
  ASSERT_EQ(sum->ReadValue(&value), CRenderKeyGapSumEdit::ValueEditable);
  EXPECT_EQ(value, 30);  // gaps of keys 1 and 2; key 0 has none
  sum->RefreshValue();
  EXPECT_EQ(sum->GetMinimum(), 2);
  sum->SetText(QStringLiteral("60"));
  sum->ValidateValue(false);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(TimesOf(layer), (Times{0, 20, 60, 70}));
}

TEST_F(StackerWindowTest, ATimeChangeScrollsTheCurrentKeyIntoView) {
  Times times;
  for (int i = 0; i <= 200; ++i) times.push_back(i * 10);
  CAnimStack* layer = Layer(times);
  MakeCurrentLayer(layer);
  CRenderKeyList* list = Window()->GetKeyList();
  const int page = list->GetDrawRect().Height() / list->GetRowHeight();
  ASSERT_GT(page, 2);
  ASSERT_LT(page, 150);
  struct Case {
    int frame;
    int first;  // the first row that must be in view
    int last;
  };
  const Case cases[] = {{1500, 150, 150}, {1505, 150, 151}, {35, 3, 4}, {-50, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    At(c.frame);
    Refresh(list);
    const int position = list->GetScrollPos(0);
    EXPECT_LE(position, c.first);
    EXPECT_GE(position + page - 1, c.last);
  }
  // After the last key row the list goes back to the first row.
  At(1995);
  Refresh(list);
  EXPECT_EQ(list->GetScrollPos(0), 0);
}

TEST_F(StackerWindowTest, WithoutALayerTheListHidesAndTheLayerButtonsAreDisabled) {
  CStackerDialog* window = Window();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentStack(), nullptr);
  EXPECT_FALSE(window->GetKeyList()->IsVisible());
  EXPECT_TRUE(window->GetLoopButton()->IsDisabled());
  EXPECT_TRUE(window->GetPreviousGhostsButton()->IsDisabled());
  EXPECT_TRUE(window->GetNextGhostsButton()->IsDisabled());
  EXPECT_TRUE(window->GetQuickSelectButton()->IsDisabled());
  EXPECT_EQ(window->GetGapSumEdit()->ReadValue(nullptr), CRenderKeyGapSumEdit::ValueNone);
  window->UpdateButtons();
  InterfaceTexture* frame = nullptr;
  window->GetCreateButton()->GetMainTexture(frame);
  EXPECT_EQ(frame, window->GetDefaultButtonImage());
  EXPECT_EQ(window->GetCreateButton()->GetToolTipText(0).left(10), QString(CLocalString(679)).left(10));
  EXPECT_EQ(window->GetDeleteButton()->GetToolTipText(0).left(10), QString(CLocalString(682)).left(10));

  // A layer made current shows the list and enables the buttons at the next refresh.
  CAnimStack* layer = Layer({0, 10, 20});
  MakeCurrentLayer(layer);
  Refresh(window);
  EXPECT_TRUE(window->GetKeyList()->IsVisible());
  EXPECT_FALSE(window->GetLoopButton()->IsDisabled());
  EXPECT_FALSE(window->GetNextGhostsButton()->IsDisabled());
  EXPECT_FALSE(window->GetQuickSelectButton()->IsDisabled());
  EXPECT_EQ(window->GetKeyList()->GetTimeEdits().size(), 2u);
}

TEST_F(StackerWindowTest, LoopRunsTheToggleCommandGhostButtonsWriteTheDisplayFlags) {
  CAnimStack* layer = Layer({0, 10, 20});
  MakeCurrentLayer(layer);
  CStackerDialog* window = Window();
  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  window->GetLoopButton()->GetBehavior()->OnDrop(true);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(layer->GetFlags() & CAnimStack::FlagLoop, CAnimStack::FlagLoop);
  EXPECT_TRUE(window->GetLoopButton()->GetBehavior()->IsPushed());
  ASSERT_GT(CUserActionManager::Get()->GetLogLines().size(), lines);
  EXPECT_TRUE(
      CUserActionManager::Get()->GetLogLines()[lines].startsWith(QStringLiteral("ToggleStackerFlag")));
  UndoLast();
  EXPECT_EQ(layer->GetFlags() & CAnimStack::FlagLoop, 0u);
  // A release off the button does nothing.
  window->GetLoopButton()->GetBehavior()->OnDrop(false);
  EXPECT_EQ(layer->GetFlags() & CAnimStack::FlagLoop, 0u);

  const size_t before = CUserActionManager::Get()->GetLogLines().size();
  const uint32_t ghosts = layer->GetFlagsNoModify() & 3u;
  window->GetNextGhostsButton()->GetBehavior()->OnDrop(true);
  EXPECT_EQ(layer->GetFlagsNoModify() & 3u, ghosts ^ 2u);
  window->GetPreviousGhostsButton()->GetBehavior()->OnDrop(true);
  EXPECT_EQ(layer->GetFlagsNoModify() & 3u, ghosts ^ 3u);
  EXPECT_EQ(CUserActionManager::Get()->GetLogLines().size(), before);  // no command ran
  EXPECT_EQ(window->GetNextGhostsButton()->GetBehavior()->GetRelatedShortcuttableAction(),
            &CActionStackerToggleNextGhosts::ActionInfo);
  // A mask of two bits clears both when either is set.
  CRenderFlagNoModifyButtonBehavior::Toggle(layer, 3);
  EXPECT_EQ(layer->GetFlagsNoModify() & 3u, (ghosts ^ 3u) ? 0u : 3u);
}

TEST_F(StackerWindowTest, QuickSelectionRunsOnlyWhenReleasedOverThePressedZone) {
  CAnimStack* layer = Layer({0, 10, 20, 30, 40});
  MakeCurrentLayer(layer);
  SelectKeys(layer, {0, 0, 1, 0, 0});
  CStackerDialog* window = Window();
  CRenderStackSelButton* button = window->GetQuickSelectButton();
  button->MoveWindow(120, 40);
  button->ResizeWindow(40, 20);
  const QRectangle r = button->GetWindowRect();
  const QPoint upperRight(r.right - 3, r.top + 2);
  const QPoint lowerRight(r.right - 3, r.bottom - 2);
  const QPoint left(r.left + 3, r.top + 10);
  EXPECT_EQ(button->ZoneAt(upperRight - QPoint(r.left, r.top)), 1);
  EXPECT_EQ(button->ZoneAt(lowerRight - QPoint(r.left, r.top)), 2);
  EXPECT_EQ(button->ZoneAt(left - QPoint(r.left, r.top)), 0);
  button->OnLButtonDown(kLeft, upperRight, 1);
  EXPECT_EQ(button->GetPressedZone(), 1);
  button->OnMouseMove(kLeft, lowerRight, 2);
  EXPECT_EQ(button->GetHoveredZone(), CRenderStackSelButton::NoZone);
  button->OnLButtonUp(0, lowerRight, 2);
  EXPECT_EQ(KeySelection(layer), (Bytes{0, 0, 1, 0, 0}));
  EXPECT_EQ(button->GetPressedZone(), CRenderStackSelButton::NoZone);

  button->OnLButtonDown(kLeft, left, 0);
  button->OnLButtonUp(0, left, 0);
  EXPECT_EQ(KeySelection(layer), (Bytes{1, 1, 1, 1, 0}));
}
