// The tab strips: drawing order, where names and suffixes go, and the document strip over a real
// workspace (tab clicks, close buttons and their releases).
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "render/RenderEngine.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/controls/WorkspaceTabCtrl.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Order = std::vector<unsigned>;

TEST(TabStrip, DrawingOrderPutsTheSelectedTabOnTop) {
  // Three tabs, the second current: 3, 1, then 2 (indices 2, 0, 1).
  EXPECT_EQ(CRenderTabCtrl::PaintOrder(3, 1), (Order{2, 0, 1}));
  EXPECT_EQ(CRenderTabCtrl::PaintOrder(3, CRenderTabCtrl::NoSelection), (Order{2, 1, 0}));
  EXPECT_EQ(CRenderTabCtrl::PaintOrder(1, 0), (Order{0}));
  EXPECT_TRUE(CRenderTabCtrl::PaintOrder(0, 0).empty());
  // Neighbours overlap by the overlap width; tab ends are one step apart.
  EXPECT_EQ(CRenderTabCtrl::TabRightEnd(40, 0), 40 + CRenderEngine::TabWidthOverlap + 188);
  EXPECT_EQ(CRenderTabCtrl::TabRightEnd(40, 2) - CRenderTabCtrl::TabRightEnd(40, 1), 188);
}

TEST(TabStrip, LongNamesAreCutSoTheSuffixStaysInside) {
  const int x = 100, cap = 18, reserved = 30;
  const CRenderTabCtrl::TextPlacement fits = CRenderTabCtrl::PlaceTexts(x, cap, 60, 8, reserved);
  EXPECT_FALSE(fits.cut);
  EXPECT_EQ(fits.suffixX, x + 60);
  const CRenderTabCtrl::TextPlacement cut = CRenderTabCtrl::PlaceTexts(x, cap, 300, 8, reserved);
  EXPECT_TRUE(cut.cut);
  // The suffix ends where the reserved part of the tab begins, counted from the name's start.
  EXPECT_EQ(cut.suffixX + 8, x - cap + CRenderEngine::TabWidth - reserved);
  // Exactly filling the room still fits.
  const int room = CRenderEngine::TabWidth - cap - reserved;
  EXPECT_FALSE(CRenderTabCtrl::PlaceTexts(x, cap, room - 8, 8, reserved).cut);
  EXPECT_TRUE(CRenderTabCtrl::PlaceTexts(x, cap, room - 7, 8, reserved).cut);
}

class DocumentTabs : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) documents.push_back(pomtest::NewEmptyDocument());
    pomtest::MakeCurrent(documents[1]);
    tabs = new CWorkspaceTabCtrl(host.GetRoot(), 40);
    tabs->SetLocalRect(QRectangle(0, 0, 799, CRenderEngine::TabHeight - 1));
  }
  void TearDown() override { pomtest::ReleaseWorkspace(); }
  static CWorkspaceManager* Workspace() { return CWorkspaceManager::Get(); }

  TestFonts fonts;
  CControlHost host;
  std::vector<CFileObject*> documents;
  CWorkspaceTabCtrl* tabs = nullptr;
};

TEST_F(DocumentTabs, TabsFollowTheWorkspace) {
  // NewEmptyDocument appends to the workspace's own first document.
  const unsigned count = tabs->GetTabCount();
  ASSERT_EQ(count, static_cast<unsigned>(Workspace()->GetDocumentCount()));
  EXPECT_EQ(tabs->GetSel(), static_cast<unsigned>(Workspace()->IndexOf(documents[1])));

  QString name, suffix;
  int reserved = 0;
  const unsigned index = static_cast<unsigned>(Workspace()->IndexOf(documents[2]));
  tabs->GetItemString(index, name, suffix, reserved);
  EXPECT_EQ(name, documents[2]->GetName().GetName());  // never saved: its name
  EXPECT_TRUE(suffix.isEmpty());
  EXPECT_EQ(tabs->GetToolTipText(index), documents[2]->GetName().GetName());

  // A click on a tab makes its document current.
  tabs->LButtonDown(1, QPoint(), index);
  EXPECT_EQ(Workspace()->GetCurrentDocument(), documents[2]);
  // A stale part past the tabs does nothing.
  tabs->LButtonDown(1, QPoint(), count + 5);
  EXPECT_EQ(Workspace()->GetCurrentDocument(), documents[2]);
}

TEST_F(DocumentTabs, CloseButtonsSit188PixelsApartAndCloseOnlyOnARelease) {
  tabs->OnRefresh();
  const auto& buttons = tabs->GetCloseButtons();
  ASSERT_EQ(buttons.size(), Workspace()->GetDocumentCount());
  for (size_t k = 1; k < buttons.size(); ++k)
    EXPECT_EQ(buttons[k]->GetLocalRect().left - buttons[k - 1]->GetLocalRect().left, 188);
  EXPECT_EQ(buttons[0]->GetLocalRect().right, 40 + CRenderEngine::TabCloseLeftOffset - 1);

  // The current tab's cross is drawn dark; the others are not.
  const unsigned sel = tabs->GetSel();
  for (size_t k = 0; k < buttons.size(); ++k) EXPECT_EQ(buttons[k]->InvertColor(), k == sel);

  // Pressing a close button and releasing it away from the button closes nothing.
  const size_t before = Workspace()->GetDocumentCount();
  CWorkspaceTabCloseButton* last = buttons.back();
  last->LButtonDown(1, QPoint(), 0);
  last->LButtonUp(0, QPoint(), 0xFFFFFFFFu);
  EXPECT_EQ(Workspace()->GetDocumentCount(), before);
  // Released over it, the (unmodified) document closes, and the next refresh rebuilds the buttons.
  last->LButtonDown(1, QPoint(), 0);
  last->LButtonUp(0, QPoint(), 0);
  EXPECT_EQ(Workspace()->GetDocumentCount(), before - 1);
  host.DestroyControls();
  tabs->OnRefresh();
  EXPECT_EQ(tabs->GetCloseButtons().size(), before - 1);
}

}  // namespace
