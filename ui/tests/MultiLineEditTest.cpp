// Multi-line view: only new items measured, the view at its end following new items, a view
// scrolled up staying, wrapped items counting all their lines, and the log view's colours.
#include "app/services/LogProgressManager.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/controls/LogBarCtrl.h"
#include "ui/controls/MultiLineEdit.h"
#include "ui/controls/MultiLineEditLog.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds the view from a plain vector and counts in `measured` how often an item's text is fetched,
// so a test can tell whether old items are read again. The counter is mutable because
// GetContentString is const.
class Lines : public CMultiLineEdit {
 public:
  Lines(CRenderControl* parent, unsigned name) : CMultiLineEdit(parent, name, true) {}
  unsigned GetContentCount() const override { return static_cast<unsigned>(items.size()); }
  void GetContentString(unsigned index, QString& text) const override {
    text = items[index];
    ++measured;
  }
  std::vector<QString> items;
  mutable int measured = 0;
};

class MultiLineEditTest : public testing::Test {
 protected:
  void SetUp() override {
    view = new Lines(host.GetRoot(), 700);
    const int lines = 2;
    // Room for exactly two lines of text between the margins, so the third one-line item is the
    // first that needs scrolling.
    view->ResizeWindow(300,
                       lines * CHostServices::GetFontHeight(3) + 2 * CRenderEngine::MultiLineEditDeflateRect);
  }
  // The item is stored before OnUpdate and OnRefresh run, so line counts and scroll position read
  // afterwards already include it.
  void Add(const QString& text) {
    view->items.push_back(text);
    view->OnUpdate();
    view->OnRefresh();
  }
  int Pos() const { return view->GetScrollPos(0); }

  TestFonts fonts;
  CControlHost host;
  Lines* view = nullptr;
};

TEST_F(MultiLineEditTest, AViewAtItsEndFollowsAViewScrolledUpStays) {
  view->OnRefresh();
  EXPECT_EQ(view->GetTotalLines(), 0);
  Add("one");
  Add("two");
  Add("three");
  EXPECT_EQ(view->GetTotalLines(), 3);
  EXPECT_EQ(Pos(), 1);           // the last two messages are shown
  EXPECT_EQ(view->measured, 3);  // each item measured once
  // A positive delta scrolls up. One notch is worth at least two lines, as the notch down below
  // goes from 0 to 2; here the position stops at 0.
  view->OnMouseWheel(0, 120, QPoint());
  EXPECT_EQ(Pos(), 0);
  Add("four");
  // The view is no longer at its end, so it stays; following would have given 4 - 2 = 2.
  EXPECT_EQ(Pos(), 0);
  view->OnMouseWheel(0, -120, QPoint());
  EXPECT_EQ(Pos(), 2);
  Add("five");
  // The notch down reached the end, so following resumes: 5 lines less 2 visible is 3.
  EXPECT_EQ(Pos(), 3);
}

TEST_F(MultiLineEditTest, AWrappedItemCountsAllItsLines) {
  Add("first");
  QString long_text;
  for (int i = 0; i < 40; ++i) long_text += QStringLiteral("word ");
  Add(long_text);
  const int wrapped = view->GetLineCounts()[1];
  EXPECT_GT(wrapped, 1);
  EXPECT_EQ(view->GetTotalLines(), 1 + wrapped);
  unsigned item = 0;
  int start = 0;
  view->FindLine(2, &item, &start);  // the wrapped item's second line
  EXPECT_EQ(item, 1u);
  EXPECT_EQ(start, 1);
  view->FindLine(view->GetTotalLines(), &item, &start);
  EXPECT_EQ(item, 2u);  // past the end: nothing drawn
}

TEST_F(MultiLineEditTest, LogViewShowsEveryMessageInItsModeColour) {
  CLogProgressManager* log = CLogProgressManager::Get();
  // The log is shared by the whole process and may already hold messages from other tests, so
  // counts and indexes are taken relative to this size.
  const size_t before = log->GetMessages().size();
  log->PostLogMessage(QStringLiteral("saved"), CLogProgressManager::LogInformation, false);
  log->PostLogMessage(QStringLiteral("slow"), CLogProgressManager::LogWarning, false);
  log->PostLogMessage(QStringLiteral("broken"), CLogProgressManager::LogError, false);
  auto* logView = new CMultiLineEditLog(host.GetRoot(), 701, false);
  ASSERT_EQ(logView->GetContentCount(), before + 3);
  // `mode` is both the offset of the message and the argument of ModeColor, so the messages above
  // must be posted in the order of the mode values.
  for (int mode = 0; mode < 3; ++mode) {
    QString text;
    RGBAi colour;
    logView->GetContentStringAndColor(static_cast<unsigned>(before) + mode, text, colour);
    const RGBAi expected = CLogBarCtrl::ModeColor(mode);
    EXPECT_EQ(colour.r, expected.r);
    EXPECT_EQ(colour.g, expected.g);
    EXPECT_EQ(colour.b, expected.b);
  }
  QString last;
  logView->GetContentString(static_cast<unsigned>(before) + 2, last);
  EXPECT_TRUE(last.endsWith(QStringLiteral("broken")));
}

}  // namespace
