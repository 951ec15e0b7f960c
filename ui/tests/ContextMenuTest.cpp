// Context menu: which words are stored, the layout, hovering and its timer, sub-menus, choosing;
// the drag auto-scroll's pace and its band.
#include "render/RenderEngine.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/core/DragAutoScroll.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/lists/RenderListCtrl.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs context menus and the drag auto-scroll on a bare host, feeding pointer events and timer
// firings by hand instead of waiting for a window. A menu asks its Recorder for texts, row counts
// and sub-menus, and reports choices back to it; the Recorder appends them to the fixture's list,
// which the tests then compare with the host's popups and pending destruction. The sub-menu test
// relies on an order: hover a row, fire its timer, then look for the sub-menu. The auto-scroll
// tests check the delay formula alone, then drive a real list through the band above and below it.
struct Choice {
  unsigned context, index, id;
};

// Only id 500 has sub-menu entries and only context 500 has dynamic rows, so a sub-menu of 501
// counts as empty, and so does a dynamic menu of the fixture's context 7.
class Recorder : public CContextMenuCallbackBase {
 public:
  Recorder(CRenderControl* parent, std::vector<Choice>* choices) : _parent(parent), _choices(choices) {}
  CRenderControl* GetMenuParent() override { return _parent; }
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void*) override {
    if (_choices) _choices->push_back({context, index, id});
  }
  bool SubMenuHasEntries(unsigned, unsigned id) override { return id == 500; }
  // The sub-menu's own Recorder gets a null list, so nothing a sub-menu reports reaches the
  // choices that the tests count.
  CContextMenu* BuildSubMenu(unsigned, unsigned id) override {
    return new CContextMenu(new Recorder(_parent, nullptr), CContextMenu::DynamicEntries(), id, 0, 0, 0);
  }
  unsigned GetEntriesCount(unsigned context) override { return context == 500 ? 3 : 0; }
  void GetEntry(unsigned, unsigned index, QString& text) override {
    text = QStringLiteral("dynamic %1").arg(index);
  }

 private:
  CRenderControl* _parent;
  std::vector<Choice>* _choices;
};

class ContextMenuTest : public testing::Test {
 protected:
  // The constructor gets a bare pointer, so a closing 0 marks the end of the words. The array is a
  // by-value copy that dies on return: a menu must copy the words and not keep the pointer.
  CContextMenu* Menu(std::vector<unsigned> words, unsigned left = 0) {
    words.push_back(0);
    return new CContextMenu(new Recorder(host.GetRoot(), &choices), words.data(), 7, left, 0, 0);
  }
  // Open here means listed among the host's popups. That holds from construction on: the first
  // test expects it without calling Open.
  bool IsOpen(CContextMenu* menu) const {
    return host.GetPopups(CControlHost::PopupContextMenus).count(menu) != 0;
  }

  // Members are destroyed in reverse order, so the fonts, like the choices, must stay declared
  // before the host.
  TestFonts fonts;
  std::vector<Choice> choices;  // outlives the host, whose teardown reports the menus' going
  CControlHost host;
};

TEST_F(ContextMenuTest, LeftOutWordsAreSkippedAndAnEmptyListIsADynamicMenu) {
  constexpr unsigned X = CContextMenu::EntryLeftOut;
  struct Case {
    std::vector<unsigned> words;
    std::vector<uint32_t> stored;
  } cases[] = {
      {{1047, 1057, CContextMenu::EntrySeparator, 1076}, {1047, 1057, CContextMenu::EntrySeparator, 1076}},
      {{X, X, X, 1076}, {1076}},
      {{X, X, X, X}, {}},
  };
  for (const Case& c : cases) {
    CContextMenu* menu = Menu(c.words);
    EXPECT_EQ(menu->GetEntries(), c.stored);
    EXPECT_EQ(menu->IsDynamic(), c.stored.empty());
    if (c.stored.empty()) {
      EXPECT_EQ(menu->GetEntryCount(), 0u);  // the callback has no rows for this context
    }
    EXPECT_TRUE(IsOpen(menu));
  }
}

TEST_F(ContextMenuTest, ThreeRowsStandBetweenHalfRowMarginsAndTextsStartAtTheFontHeight) {
  CContextMenu* menu = Menu({1047, 1057, 1076});
  menu->Open(QPoint(10, 10), nullptr);
  const int f = CHostServices::GetFontHeight(3);
  const int lh = f + CRenderEngine::ContextMenuLineHeightOffset;
  EXPECT_EQ(static_cast<int>(menu->GetLineHeight()), lh);
  EXPECT_EQ(static_cast<int>(menu->GetLeftMargin()), f);
  // Each margin is half a row in integer division, so an odd line height loses a pixel: with 17
  // the menu is 3 * 17 + 2 * 8 = 67 high, not 68.
  EXPECT_EQ(menu->GetLocalRect().Height(), 3 * lh + 2 * (lh / 2));
  EXPECT_GT(menu->GetLocalRect().Width(), 2 * f);
}

TEST_F(ContextMenuTest, ACallbackTextEntryReportsIdZeroAndAChoiceClosesEveryMenu) {
  CContextMenu* menu = Menu({1047, CContextMenu::EntryCallbackText});
  menu->Open(QPoint(0, 0), nullptr);
  QString text;
  menu->GetEntryText(1, text);
  EXPECT_EQ(text, QStringLiteral("dynamic 1"));
  // Parts of the menu are numbered one above the entry index, so part 2 is entry 1. The same shift
  // holds for the moves and releases in the tests below.
  menu->OnLButtonUp(0, QPoint(), 2);
  // The choice, then the menu's going, reported with index 0xFFFFFFFF.
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].context, 7u);
  EXPECT_EQ(choices[0].index, 1u);
  EXPECT_EQ(choices[0].id, 0u);
  EXPECT_EQ(choices[1].index, 0xFFFFFFFFu);
  // Closing has two stages: the menu leaves the popups at once, but the object is only marked for
  // destruction. Its going has been reported by then, before the object is destroyed.
  EXPECT_FALSE(IsOpen(menu));
  EXPECT_TRUE(host.IsPendingDestruction(menu));
}

TEST_F(ContextMenuTest, TheHoverTimerRestartsOnlyOnAnotherEntry) {
  CContextMenu* menu = Menu({1047, 1057});
  menu->Open(QPoint(0, 0), nullptr);
  menu->OnMouseMove(0, QPoint(5, 5), 1);
  const unsigned first = menu->GetHoverTimer();
  EXPECT_NE(first, 0u);
  // Another move on the same entry must keep the running timer; restarting it each time would put
  // off the sub-menu for as long as the pointer moves.
  menu->OnMouseMove(0, QPoint(6, 6), 1);
  EXPECT_EQ(menu->GetHoverTimer(), first);
  menu->OnMouseMove(0, QPoint(6, 30), 2);
  EXPECT_NE(menu->GetHoverTimer(), first);
  EXPECT_FALSE(host.IsTimerRecorded(first));
  menu->OnMouseLeave(nullptr);
  EXPECT_EQ(menu->GetHoverTimer(), 0u);
  EXPECT_EQ(menu->GetHovered(), -1);
}

TEST_F(ContextMenuTest, AnOpenSubMenuKeepsItsParentRowLitAndStaysInsideTheClientArea) {
  // A word carries its flags or-ed onto the id, and the callback is asked with the bare id: 500
  // answers that it has entries, 501 that it has none.
  CContextMenu* menu = Menu({1047, 500 | CContextMenu::FlagSubMenu, 501 | CContextMenu::FlagSubMenu});
  menu->Open(QPoint(790, 10), nullptr);
  const QRectangle client = CHostServices::GetClientRect();
  EXPECT_EQ(menu->GetWindowRect().right, client.right);  // kept inside
  EXPECT_TRUE(menu->IsRowPickable(1));
  EXPECT_FALSE(menu->IsRowPickable(2));  // its sub-menu has no entries
  menu->OnMouseMove(0, QPoint(), 2);
  unsigned timer = menu->GetHoverTimer();
  ASSERT_TRUE(host.FireControlTimer(timer));
  CContextMenu* sub = menu->GetOpenSubMenu();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetContext(), 500u);
  EXPECT_EQ(sub->GetEntryCount(), 3u);
  EXPECT_TRUE(IsOpen(sub));
  // At the right edge the sub-menu shifts left just enough.
  EXPECT_EQ(sub->GetWindowRect().right, client.right);
  // Right edges are inclusive, so a sub-menu standing beside its parent would start at right + 1.
  // Here both end at the client's edge, so the sub-menu has to overlap its parent.
  EXPECT_LT(sub->GetWindowRect().left, menu->GetWindowRect().right + 1);
  // The argument is the control the pointer goes to. Leaving into the open sub-menu keeps entry 1
  // lit, whereas the earlier test leaves to nothing and loses the hovered row.
  menu->OnMouseLeave(sub);
  EXPECT_TRUE(menu->IsRowLit(1));
  EXPECT_FALSE(menu->IsRowLit(0));
  // Releasing on a sub-menu entry or a disabled entry chooses nothing and keeps the menus.
  menu->OnLButtonUp(0, QPoint(), 2);
  EXPECT_TRUE(choices.empty());
  EXPECT_TRUE(IsOpen(menu));
  EXPECT_TRUE(IsOpen(sub));
  CContextMenu* disabled = Menu({1047 | CContextMenu::FlagDisabled});
  disabled->OnLButtonUp(0, QPoint(), 1);
  EXPECT_TRUE(choices.empty());
  EXPECT_TRUE(IsOpen(disabled));
}

TEST_F(ContextMenuTest, ControlsOfAControlRowAreSpreadAcrossTheContent) {
  // The content starts at x = 10 and is 200 wide. The first control stands at its left end and the
  // last ends at 180 + 30 = 210, its right end; a single control is centred, at 10 + (200 - 40) /
  // 2 = 90.
  EXPECT_EQ(CContextMenu::CenteredControlXs({20, 30}, 200, 10, 10), (std::vector<int>{10, 180}));
  EXPECT_EQ(CContextMenu::CenteredControlXs({40}, 200, 10, 10), (std::vector<int>{90}));
  // Wider than the content: centred on the menu.
  EXPECT_EQ(CContextMenu::CenteredControlXs({100, 100}, 150, 10, 10), (std::vector<int>{-20, 90}));
}

// ---- drag auto-scroll ----

class Rows : public CRenderListCtrl {
 public:
  Rows(CRenderControl* parent, unsigned count) : CRenderListCtrl(parent, 700), _count(count) {}
  unsigned GetCount() const override { return _count; }
  void GetString(unsigned index, QString& text) const override { text = QString::number(index); }

 private:
  unsigned _count;
};

// The rows follow 100 - 80 * |overshoot| / margin with a floor of 10 ms: 10 of 20 gives 60, and 25
// gives 0, raised to 10. At 30 the result is -20, which as an unsigned delay would wrap to a huge
// wait, so the floor must be applied before the conversion.
TEST(DragAutoScroll, ThePaceGrowsWithTheDistanceAndNeverWraps) {
  struct Case {
    int overshoot, margin;
    unsigned ms;
  } cases[] = {{0, 20, 100}, {-1, 20, 96}, {10, 20, 60}, {-10, 20, 60}, {20, 20, 20},
               {25, 20, 10}, {30, 20, 10}, {40, 20, 10}, {-40, 20, 10}};
  for (const Case& c : cases)
    EXPECT_EQ(CDragAutoScroll::StepDelayMs(c.overshoot, c.margin), c.ms) << c.overshoot << " / " << c.margin;
}

TEST(DragAutoScroll, TheBandAroundTheClientAreaScrollsWithinRange) {
  TestFonts fonts;
  CControlHost host;
  auto* list = new Rows(host.GetRoot(), 20);
  list->MoveWindow(100, 100);
  list->ResizeWindow(200, 5 * list->GetItemHeight() + 4);
  list->RequestScrollUpdate();
  list->OnRefresh();
  CDragAutoScroll& scroll = *host.GetDragAutoScroll();
  scroll.Start(list, 0, list->GetItemHeight());
  const QRectangle client = list->GetAbsClientRect();
  // The top line still belongs to the client area and starts no timer; one pixel above it the
  // overshoot is -1 and scrolling begins.
  scroll.OnMouseMove(QPoint(client.left + 5, client.top));
  EXPECT_EQ(scroll.GetTimer(), 0u);
  scroll.OnMouseMove(QPoint(client.left + 5, client.top - 1));
  EXPECT_NE(scroll.GetTimer(), 0u);
  EXPECT_EQ(scroll.GetOvershoot(), -1);
  scroll.OnMouseMove(QPoint(client.left - 1, client.top - 1));  // beside the control
  EXPECT_EQ(scroll.GetTimer(), 0u);
  scroll.OnMouseMove(QPoint(client.left + 5, client.top - 2 * list->GetItemHeight() - 1));  // beyond two rows
  EXPECT_EQ(scroll.GetTimer(), 0u);
  // Below the list: down to the last page and no further.
  scroll.OnMouseMove(QPoint(client.left + 5, client.bottom + 3));
  const VScrollBar& bar = list->GetScrollInfo(0);
  // Forty firings are more than the list has rows, so the later ones test the stop at range minus
  // page. The timer id is read anew each turn, which also works if a step starts another timer.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(host.FireControlTimer(scroll.GetTimer()));
  EXPECT_EQ(list->GetScrollPos(0), bar.GetRange() - bar.GetPage());
  scroll.OnMouseMove(QPoint(client.left + 5, client.top - 3));
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(host.FireControlTimer(scroll.GetTimer()));
  EXPECT_EQ(list->GetScrollPos(0), 0);
  scroll.Stop();
  EXPECT_EQ(scroll.GetTimer(), 0u);
  EXPECT_EQ(host.TimerCount(), 0u);
}

}  // namespace
