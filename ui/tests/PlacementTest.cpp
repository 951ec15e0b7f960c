// The dialog placement tree and the size bars: the default entries, scaling of offsets, the
// dialog height rule, damaged data, and dragging a size bar.
#include "objectmodel/BufferStream.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlHost.h"
#include "ui/core/InterfaceManager.h"
#include "ui/placement/PlacementNode.h"
#include "ui/placement/PlacementWriter.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/controls/RenderSizeBar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A dialog that counts the ends of its size-bar drags.
class Dialog : public CRenderControl {
 public:
  Dialog(CRenderControl* parent, unsigned name) : CRenderControl(parent, name) {}
  // Counts notifications instead of reacting to them, so a test can check that one press and
  // release reports exactly once, however many moves lie between.
  void OnSizeBarMoved() override { ++barMoves; }
  int barMoves = 0;
};

// The tests replace the display scale and the main window height function, both static, and load
// entries into the shared interface manager. TearDown puts these back so that the order of the
// tests does not matter.
class Placement : public testing::Test {
 protected:
  void TearDown() override {
    // Drops the manager with the entries a test loaded; the next Get() has to start without them.
    CInterfaceManager::Release();
    CRenderEngine::DisplaySizesScale = 1.f;
    CRenderSizeBar::MainWindowHeight = savedHeight;
  }
  Dialog* MakeDialog(unsigned name, int top = 40) {
    auto* dialog = new Dialog(host.GetRoot(), name);
    // Rectangles include their right and bottom edges, hence the -1: the dialog is
    // ControlWindowWidth wide and 400 high (top to top + 399).
    dialog->SetLocalRect(QRectangle(100, top, 100 + CRenderEngine::ControlWindowWidth - 1, top + 399));
    return dialog;
  }
  static QRectangle Rect(CRenderControl* control) { return control->GetLocalRect(); }

  CControlHost host;
  // The initializer runs when the fixture is built, before a test body can install its own
  // function, so this keeps the original one.
  int (*savedHeight)() = CRenderSizeBar::MainWindowHeight;
};

TEST_F(Placement, CamerasEntry) {
  Dialog* dialog = MakeDialog(147);
  auto* reverseFoot = new CRenderControl(dialog, 281);
  auto* animated = new CRenderControl(dialog, 146);
  CInterfaceManager::Get()->UpdatePlacement(dialog);
  // T is the first row below the closed window's height; the placed controls are measured from it.
  const int T = dialog->GetDrawRect().top + CRenderEngine::ControlWindowClosedHeight;
  EXPECT_EQ(Rect(reverseFoot), QRectangle(2, T + 2, 33, T + 33));
  EXPECT_EQ(Rect(animated), QRectangle(2, T + 1, 33, T + 32));
  // The lower of the two controls decides: reverseFoot ends at T + 33, one row below animated. The
  // + 1 turns that inclusive bottom into a height, and DialogMinHeight is the floor.
  EXPECT_EQ(dialog->GetLocalRect().Height(),
            std::max(T + 33 + 1 + CRenderEngine::DialogHeightOffset, CRenderEngine::DialogMinHeight));
}

TEST_F(Placement, TreeEntryWithItsSizeBar) {
  Dialog* dialog = MakeDialog(371);
  auto* tree = new CRenderControl(dialog, 372);
  auto* bar = new CRenderSizeBar(dialog, 471, 372);
  bar->SetBarOffset(150);
  CInterfaceManager::Get()->UpdatePlacement(dialog);
  const int T = dialog->GetDrawRect().top + CRenderEngine::ControlWindowClosedHeight;
  const int B = Rect(bar).top;
  EXPECT_EQ(B, 150);
  // The tree is stretched between two edges: it starts two rows below T and ends on the row just
  // above the bar, so moving the bar resizes it.
  EXPECT_EQ(Rect(tree), QRectangle(3, T + 2, CRenderEngine::ControlWindowWidth - 5, B - 1));
  // Pins the number behind the formula above: 165 + 5 gives a ControlWindowWidth of 170.
  EXPECT_EQ(Rect(tree).right, 165);
  // The bar's minimum keeps InterfaceManagerSetMinY of the tree; the height comes from the bar.
  EXPECT_EQ(bar->GetMinOffset(), 150 + CRenderEngine::InterfaceManagerSetMinY - (B - 1 - (T + 2) + 1));
  EXPECT_EQ(dialog->GetLocalRect().Height(),
            std::max(Rect(bar).bottom - CRenderEngine::SizeBarGizmoTopOffset + 1 +
                         CRenderEngine::DialogHeightOffset,
                     CRenderEngine::DialogMinHeight));
}

TEST_F(Placement, RightRootsStartAtTheControlWindowWidthWhateverTheDialogWidth) {
  Dialog* dialog = MakeDialog(371);
  // 400 is far wider than ControlWindowWidth, so a right edge measured from the dialog's real
  // width would end up well past 165.
  dialog->ResizeWindow(400, 300);
  auto* tree = new CRenderControl(dialog, 372);
  CInterfaceManager::Get()->UpdatePlacement(dialog);
  EXPECT_EQ(Rect(tree).right, CRenderEngine::ControlWindowWidth - 5);
}

TEST_F(Placement, OffsetsAreScaledWhenRead) {
  CRenderEngine::DisplaySizesScale = 1.5f;
  CPlacementWriter w;
  // The arguments are name, offset, border and number of children; this is a single node without
  // children.
  w.Node(5, 35, 1, 0);
  CBufferStream stream;
  stream.Resize(static_cast<uint32_t>(w.bytes.size()));
  std::memcpy(stream.GetData(), w.bytes.data(), w.bytes.size());
  // Reading starts at the stream's position, so it is put on the first byte.
  stream.SetPosition(0);
  PlacementNode node;
  ASSERT_TRUE(ReadPlacementNode(stream, node));
  // 35 * 1.5 is 52.5 and the result is 52: the fraction is dropped, not rounded up.
  EXPECT_EQ(node.offset, 52);
  EXPECT_EQ(node.border, PlacementNode::Left);
}

TEST_F(Placement, UnnamedChildrenGetNothingAndLaterBarsDecideTheHeight) {
  Dialog* dialog = MakeDialog(371);
  auto* stray = new CRenderControl(dialog, 999);
  stray->SetLocalRect(QRectangle(5, 5, 50, 50));
  auto* title = new CRenderControl(dialog, 140);
  title->SetLocalRect(QRectangle(5, 5, 20, 20));
  auto* first = new CRenderSizeBar(dialog, 471, 372);
  auto* second = new CRenderSizeBar(dialog, 472, 999);
  first->SetBarOffset(100);
  second->SetBarOffset(60);
  CInterfaceManager::Get()->UpdatePlacement(dialog);
  // A child the tree does not name is placed at (0, 0) with size 0 x 0; title buttons stay.
  EXPECT_EQ(Rect(stray), QRectangle(0, 0, -1, -1));
  EXPECT_EQ(Rect(title), QRectangle(5, 5, 20, 20));
  // Bars are stacked; the last one decides the height.
  EXPECT_EQ(Rect(first).top, 100);
  // The second bar's offset counts from the row after the first bar, not from the dialog's top.
  EXPECT_EQ(Rect(second).top, Rect(first).bottom + 1 + 60);
  EXPECT_EQ(dialog->GetLocalRect().Height(),
            std::max(Rect(second).bottom - CRenderEngine::SizeBarGizmoTopOffset + 1 +
                         CRenderEngine::DialogHeightOffset,
                     CRenderEngine::DialogMinHeight));
}

TEST_F(Placement, DefaultEntriesAndDamagedData) {
  CInterfaceManager* manager = CInterfaceManager::Get();
  // Without arguments the built-in entries are loaded.
  manager->LoadPlacementInfo();
  EXPECT_EQ(manager->CountNodes(147), 4u + 8u);
  EXPECT_EQ(manager->CountNodes(371), 6u + 4u);

  CPlacementWriter good;
  good.DialogCount(1);
  good.Dialog(500, 1);
  // Nodes are written depth first: 500 announces one child, so the 501 that follows belongs to it.
  good.Node(500, 0, 1, 1);
  good.Node(501, 4, 1, 0);
  // Every proper prefix is cut short; a bad border is refused; nothing is added either way.
  for (size_t cut = 0; cut < good.bytes.size(); ++cut) {
    EXPECT_FALSE(manager->LoadPlacementInfo(good.bytes.data(), cut)) << cut;
    EXPECT_FALSE(manager->HasEntry(500)) << cut;
  }
  std::vector<uint8_t> badBorder = good.bytes;
  // Only the border byte differs from the accepted data, so a refusal must come from its value and
  // not from the length.
  badBorder[8 + 4] = 9;
  EXPECT_FALSE(manager->LoadPlacementInfo(badBorder.data(), badBorder.size()));
  // The intact bytes still load after all the refused attempts. The count of 2 covers the root and
  // its child.
  EXPECT_TRUE(manager->LoadPlacementInfo(good.bytes.data(), good.bytes.size()));
  EXPECT_EQ(manager->CountNodes(500), 2u);

  // A chain nested deeper than the reader allows is refused.
  CPlacementWriter deep;
  deep.DialogCount(1);
  deep.Dialog(600, 1);
  // Each node announces one child and the last announces none, which gives a complete chain of
  // 2001 nodes. Its depth is what gets it refused.
  for (int i = 0; i < 2000; ++i) deep.Node(600, 1, 2, 1);
  deep.Node(600, 1, 2, 0);
  EXPECT_FALSE(manager->LoadPlacementInfo(deep.bytes.data(), deep.bytes.size()));
  EXPECT_FALSE(manager->HasEntry(600));
}

TEST_F(Placement, SizeBarDragStopsAtItsLimits) {
  // A lambda without captures converts to the plain function pointer. The fixed height makes the
  // lower limit predictable.
  CRenderSizeBar::MainWindowHeight = [] { return 600; };
  Dialog* dialog = MakeDialog(371, 40);
  new CRenderControl(dialog, 372);
  auto* bar = new CRenderSizeBar(dialog, 471, 372);
  bar->SetBarOffset(150);
  CInterfaceManager::Get()->UpdatePlacement(dialog);
  const int minimum = bar->GetMinOffset();

  // Far up: the minimum offset.
  const int bottomAtPress = dialog->GetMovingRect().bottom;
  // The dialog's bottom was read before this press because the drag changes the dialog's height.
  bar->LButtonDown(1, QPoint(10, 300), 0);
  EXPECT_TRUE(bar->HasCapture());
  bar->MouseMove(1, QPoint(10, -5000), 0);
  EXPECT_EQ(bar->GetBarOffset(), minimum);
  // Far down: the dialog's bottom reaches the main window's bottom.
  const int offsetAtPress = 150;
  bar->MouseMove(1, QPoint(10, 5000), 0);
  // The move counts from the press, not from the minimum reached in between: the offset starts
  // again at 150 and grows by the distance to row 599, the window's last.
  EXPECT_EQ(bar->GetBarOffset(), offsetAtPress + (600 - 1 - bottomAtPress));
  bar->LButtonUp(0, QPoint(10, 5000), 0);
  EXPECT_FALSE(bar->HasCapture());
  EXPECT_EQ(dialog->barMoves, 1);
  EXPECT_EQ(bar->GetControlCursor().shape(), Qt::SizeVerCursor);
}

TEST_F(Placement, SizeBarWithALimitControlStopsAtItsBottom) {
  // High enough that the limit control, not the window's bottom, stops the bar.
  CRenderSizeBar::MainWindowHeight = [] { return 2000; };
  Dialog* dialog = MakeDialog(371, 40);
  new CRenderControl(dialog, 372);
  auto* limit = new CRenderControl(dialog, 999);
  limit->SetLocalRect(QRectangle(0, 0, 10, 219));
  auto* bar = new CRenderSizeBarWithMaxHeight(dialog, 471, 372, limit);
  bar->SetBarOffset(150);
  bar->LButtonDown(1, QPoint(10, 300), 0);
  // The limit's bottom row is 219, inclusive, so the largest offset is 219 + 1.
  EXPECT_EQ(bar->GetMaxOffset(), 220);
  bar->MouseMove(1, QPoint(10, 5000), 0);
  EXPECT_EQ(bar->GetBarOffset(), 220);
  bar->LButtonUp(0, QPoint(), 0);
  // The minimum, 50, lies above the maximum, 20, as happens when there is too little room.
  EXPECT_EQ(CRenderSizeBar::ClampOffset(10, 50, 20), 20);  // the maximum wins
}

TEST_F(Placement, APressWithoutAMoveStillTellsTheDialog) {
  Dialog* dialog = MakeDialog(371, 40);
  auto* tree = new CRenderControl(dialog, 372);
  auto* bar = new CRenderSizeBar(dialog, 471, 372);
  bar->SetBarOffset(150);
  // A rectangle that no layout of this entry would produce, so a layout pass would show.
  tree->SetLocalRect(QRectangle(1, 1, 2, 2));
  bar->LButtonDown(1, QPoint(10, 300), 0);
  bar->LButtonUp(0, QPoint(10, 300), 0);
  EXPECT_EQ(dialog->barMoves, 1);
  // The layout was not recomputed.
  EXPECT_EQ(tree->GetLocalRect(), QRectangle(1, 1, 2, 2));
  // A release without a drag tells nothing more.
  bar->LButtonUp(0, QPoint(10, 300), 0);
  EXPECT_EQ(dialog->barMoves, 1);
}

}  // namespace
