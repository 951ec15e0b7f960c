// Static texts, the title bar, the frame and the static image without OpenGL: sizes, tooltips,
// background rule, links and what picking gives them.
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/RenderFrame.h"
#include "ui/controls/RenderStaticImage.h"
#include "ui/controls/RenderText.h"
#include "ui/buttons/RenderTitleBar.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using E = CInterfaceDrawEngine;

// Receives the clicks of child controls and keeps their ids in order, so a test can check which
// control reported and how often.
class Parent : public CRenderControl {
 public:
  using CRenderControl::CRenderControl;
  void OnMenuButtonClicked(unsigned id) override { clicks.push_back(id); }
  std::vector<unsigned> clicks;
};

class StaticText : public testing::Test {
 protected:
  // Has to stay declared before host and font: members are built in this order, so the fonts are
  // installed by the time GetFont runs, and they are destroyed last, after the host.
  TestFonts fonts;
  CControlHost host;
  CRenderingFont* font = CHostServices::GetFont(3);
};

TEST_F(StaticText, TooltipIsTheNameTextOnlyWhenTheTextDiffers) {
  // No text is passed here, so the label shows the text of name 139 and a tooltip would only
  // repeat it. The control below shows 0.50 instead, and its tooltip supplies the name.
  auto* label = new CRenderText(host.GetRoot(), 139, font, E::colorText, E::colorHighlight, 0);
  EXPECT_TRUE(label->GetToolTipText(0).isEmpty());
  auto* value = new CRenderText(host.GetRoot(), 139, QStringLiteral("0.50"), font, E::colorText, 0);
  EXPECT_EQ(value->GetToolTipText(0), QStringLiteral("Close file"));
}

TEST_F(StaticText, BackgroundFill) {
  struct Case {
    unsigned long style;
    bool filled;
  };
  // Filling is the default. Only StyleTransparent on its own turns it off; StyleFilled wins when
  // both are set.
  const Case cases[] = {{0, true},
                        {CRenderText::StyleTransparent, false},
                        {CRenderText::StyleTransparent | CRenderText::StyleFilled, true},
                        {CRenderText::StyleFilled, true}};
  for (const Case& c : cases) EXPECT_EQ(CRenderText::FillsBackground(c.style), c.filled) << c.style;
}

TEST_F(StaticText, AtLeastTwoLineHeightsWide) {
  const int line = font->GetLineHeight();
  auto* shortText = new CRenderText(host.GetRoot(), 1, QStringLiteral("a"), font, E::colorText, 0);
  // One letter is narrower than the minimum, so the width comes from the line height and not from
  // the text.
  EXPECT_EQ(shortText->GetLocalRect().Width(), 2 * line);
  EXPECT_EQ(shortText->GetLocalRect().Height(), line);
  const QString longText = QStringLiteral("A rather long label");
  auto* wide = new CRenderText(host.GetRoot(), 2, longText, font, E::colorText, 0);
  QRectangle box;
  font->ComputeTextBox(longText, box);
  // The box edges are inclusive, hence the + 1: a box from 0 to 99 is 100 pixels wide.
  EXPECT_EQ(wide->GetLocalRect().Width(), box.right - box.left + 1 + CRenderEngine::TextWidthOffset);
  // SetText neither resizes nor invalidates.
  host.TakeInvalidate();
  wide->SetText(QStringLiteral("x"));
  EXPECT_EQ(wide->GetLocalRect().Width(), box.right - box.left + 1 + CRenderEngine::TextWidthOffset);
  EXPECT_FALSE(host.IsInvalid());
}

TEST_F(StaticText, Alignment) {
  // Inclusive edges make this 100 pixels wide. For a text of 40 and a margin of 3, left gives 3,
  // right gives 100 - 40 - 3 = 57 and centred gives (100 - 40) / 2 = 30. Centring ignores the
  // margin and wins over right alignment.
  const QRectangle draw(0, 0, 99, 15);
  EXPECT_EQ(CRenderText::TextX(0, draw, 40, 3), 3);
  EXPECT_EQ(CRenderText::TextX(CRenderText::StyleAlignRight, draw, 40, 3), 100 - 40 - 3);
  EXPECT_EQ(CRenderText::TextX(CRenderText::StyleCentred, draw, 40, 3), 30);
  EXPECT_EQ(CRenderText::TextX(CRenderText::StyleCentred | CRenderText::StyleAlignRight, draw, 40, 3), 30);
}

TEST_F(StaticText, LinksChangeColourAndTellTheParentOnRelease) {
  auto* parent = new Parent(host.GetRoot(), 50);
  auto* link = new CRenderText(parent, 803, font, E::colorText, E::colorHighlight, 0);
  // The first argument holds the styles to add, the second those to remove.
  link->ModifyStyle(CRenderText::StyleTransparent | CRenderText::StyleLink, 0);
  EXPECT_EQ(link->GetControlCursor().shape(), Qt::PointingHandCursor);
  link->MouseMove(0, QPoint(), 0);
  EXPECT_EQ(link->GetCurrentColor().r, E::colorHighlight.r);
  link->OnMouseLeave(nullptr);
  EXPECT_EQ(link->GetCurrentColor().r, E::colorText.r);
  // A release is enough, wherever the press began.
  link->LButtonUp(0, QPoint(), 0);
  EXPECT_EQ(parent->clicks, std::vector<unsigned>{803});

  // Same parent, colours and mouse calls, but no StyleLink: the colour stays, and the count of 1
  // is still the click of the link above.
  auto* plain = new CRenderText(parent, 804, font, E::colorText, E::colorHighlight, 0);
  EXPECT_EQ(plain->GetControlCursor().shape(), Qt::ArrowCursor);
  plain->MouseMove(0, QPoint(), 0);
  plain->LButtonUp(0, QPoint(), 0);
  EXPECT_EQ(plain->GetCurrentColor().r, E::colorText.r);
  EXPECT_EQ(parent->clicks.size(), 1u);
}

TEST_F(StaticText, StaticImageLinkReportsAtThePressAndAMissingImageKeepsASize) {
  auto* parent = new Parent(host.GetRoot(), 50);
  auto* image = new CRenderStaticImage(parent, 60, QStringLiteral("NoSuchPicture.png"));
  EXPECT_FALSE(image->HasImage());
  EXPECT_GT(image->GetLocalRect().Width(), 0);
  // The same press is sent before and after StyleLink is added, so the style alone decides whether
  // the parent hears of it. Unlike a text link, the image needs no release.
  image->LButtonDown(1, QPoint(), 0);
  EXPECT_TRUE(parent->clicks.empty());
  image->ModifyStyle(CRenderStaticImage::StyleLink, 0);
  image->LButtonDown(1, QPoint(), 0);
  EXPECT_EQ(parent->clicks, std::vector<unsigned>{60});
}

TEST_F(StaticText, UnpickableTextsAndFramesShiftNoPickIdentifiers) {
  // The same control after an unpickable text and a frame, or after nothing, picks alike apart
  // from the scroll-bar identifiers every visible control takes.
  auto* text = new CRenderUnpickableText(host.GetRoot(), 1, QStringLiteral("label"), font, E::colorText, 0);
  auto* frame = new CRenderFrame(host.GetRoot(), 2);
  auto* title = new CRenderTitleBar(host.GetRoot(), 3, QStringLiteral("TITLE"));
  // Numbering starts at 1. The text takes 1 to 4, the frame 5 to 8 and the title bar 9 to 12 for
  // their scroll bars; the title bar's client area then takes 13, which leaves 14 as the next free
  // identifier.
  unsigned pickId = 1;
  host.GetRoot()->RenderPickUsefulChildren(pickId, false);
  // 4 scroll-bar identifiers each, and one client identifier for the title bar only.
  EXPECT_EQ(pickId, 1u + 3 * 4 + 1);
  unsigned part = 0;
  EXPECT_EQ(host.ControlFromPick(13, part), title);
  // Parts count from 0 within a control: 0 to 3 are the scroll-bar identifiers, so 4 is the client
  // area.
  EXPECT_EQ(part, 4u);
  EXPECT_EQ(title->GetLocalRect().Width(), CRenderEngine::ControlWindowWidth);
  EXPECT_EQ(title->GetLocalRect().Height(), CHostServices::GetFontHeight(2));
  (void)text;
  (void)frame;
}

}  // namespace
