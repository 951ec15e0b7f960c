// The looks of the button variants as their state rules compute them (no OpenGL: images are
// missing here, so every image button also shows that a missing image still gives a sized
// control), and the HUD-back button's picking.
#include "app/actions/UserActionInfoBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/buttons/RenderButtonBitmap.h"
#include "ui/buttons/RenderButtonStamp.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/buttons/RenderButtonSwitch.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/buttons/RenderButtonToggleHUDBack.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/RenderControlRoot.h"

#include <gtest/gtest.h>

namespace {

using E = CInterfaceDrawEngine;

testing::AssertionResult Same(const RGBAi& expected, const RGBAi& actual) {
  if (expected.r == actual.r && expected.g == actual.g && expected.b == actual.b && expected.a == actual.a)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                     << int(expected.b) << ", " << int(expected.a) << ") got ("
                                     << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                     << ", " << int(actual.a) << ")";
}

class Pushed : public CRenderButtonBehavior {
 public:
  Pushed(CRenderControl* control, bool pushed) : CRenderButtonBehavior(control), pushed(pushed) {}
  bool IsPushed() override { return pushed; }
  bool pushed;
};

class PartialSwitch : public CRenderButtonSwitch {
 public:
  using CRenderButtonSwitch::CRenderButtonSwitch;
  bool IsPartial() override { return partial; }
  bool partial = false;
};

TEST(ButtonVariants, SwitchColours) {
  struct Case {
    bool on, selected, last, hovered;
    RGBAi expected;
  };
  const Case cases[] = {
      {true, false, false, false, E::colorText},
      {true, false, false, true, RGBAi{198, 198, 198, 255}},
      {false, false, false, false, E::colorDark},
      {false, false, false, true, RGBAi{75, 75, 75, 255}},
      {true, true, false, false, E::colorSelectedItem},
      {false, true, false, false, E::colorSwitch},
      {true, false, true, false, E::colorBlack},
      {false, false, true, false, E::colorLight},
      // Last is tested before selected; hovered moves away from the highlight.
      {false, true, true, true, RGBAi{150, 150, 150, 255}},
      {true, true, true, true, RGBAi{45, 45, 45, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.on << c.selected << c.last << c.hovered);
    EXPECT_TRUE(Same(c.expected, CRenderButtonSwitch::StateColor(c.on, c.selected, c.last, c.hovered)));
  }
}

TEST(ButtonVariants, PartialSwitchIsHalvedAndCountsAsOn) {
  CControlHost host;
  auto* button = new PartialSwitch(host.GetRoot(), 1, QString());
  button->partial = true;
  EXPECT_TRUE(Same(RGBAi{76, 76, 76, 255}, button->ComputeColor()));
  button->MouseMove(0, QPoint(), 0);
  EXPECT_TRUE(Same(RGBAi{99, 99, 99, 255}, button->ComputeColor()));
}

TEST(ButtonVariants, IconBoxLooks) {
  CControlHost host;
  auto* button = new CRenderButtonStampBox(host.GetRoot(), 1, QStringLiteral("NoSuchIcon.png"), QString());
  auto* behavior = new Pushed(button, false);
  button->SetBehavior(behavior);

  // At rest: shadow, text-coloured icon, locator aux.
  CRenderButtonStampBox::Look look = button->ComputeLook();
  EXPECT_FALSE(look.pushedBackground);
  EXPECT_TRUE(look.shadow);
  EXPECT_TRUE(Same(E::colorText, look.icon));
  EXPECT_TRUE(Same(E::colorLocator, look.aux));

  // Pressed while not pushed: the light background, no shadow, a black icon.
  button->LButtonDown(1, QPoint(), 0);
  button->MouseMove(1, QPoint(), 0);
  look = button->ComputeLook();
  EXPECT_TRUE(look.pushedBackground);
  EXPECT_FALSE(look.shadow);
  EXPECT_TRUE(Same(E::colorBlack, look.icon));

  // Pressed while pushed previews the release: no background, the shadow, the highlight.
  behavior->pushed = true;
  look = button->ComputeLook();
  EXPECT_FALSE(look.pushedBackground);
  EXPECT_TRUE(look.shadow);
  EXPECT_TRUE(Same(E::colorHighlight, look.icon));
  button->LButtonUp(0, QPoint(), 0);

  // Pushed at rest: the light background and a black icon.
  button->OnMouseLeave(nullptr);
  look = button->ComputeLook();
  EXPECT_TRUE(look.pushedBackground);
  EXPECT_TRUE(Same(E::colorBlack, look.icon));

  // Disabled: both icons in colorBackTop, and a disabled pushed button does not look pushed.
  button->EnableWindow(false);
  look = button->ComputeLook();
  EXPECT_FALSE(look.pushedBackground);
  EXPECT_TRUE(Same(E::colorBackTop, look.icon));
  EXPECT_TRUE(Same(E::colorBackTop, look.aux));
}

TEST(ButtonVariants, DeleteButtonAuxIsRedUntilHoveredAndStaysDarkWhenDisabled) {
  CControlHost host;
  auto* button =
      new CRenderButtonStampBoxRedAux(host.GetRoot(), 1, QStringLiteral("NoSuchIcon.png"), QString());
  EXPECT_TRUE(Same(E::colorChannelX, button->ComputeLook().aux));
  button->MouseMove(0, QPoint(), 0);
  EXPECT_TRUE(Same(E::colorHighlight, button->ComputeLook().aux));
  button->EnableWindow(false);
  EXPECT_TRUE(Same(E::colorBackTop, button->ComputeLook().aux));

  auto* flagged =
      new CRenderButtonStampBoxRedAux(host.GetRoot(), 2, QStringLiteral("NoSuchIcon.png"), QString());
  flagged->SetRedOnlyWhenPushed(true);
  EXPECT_TRUE(Same(E::colorLocator, flagged->ComputeLook().aux));
  flagged->SetBehavior(new Pushed(flagged, true));
  EXPECT_TRUE(Same(E::colorChannelX, flagged->ComputeLook().aux));
}

TEST(ButtonVariants, BitmapFaces) {
  using F = CRenderButtonBitmap::EFace;
  struct Case {
    bool pushedLook, hovered, disabled, hasPushed, hasHover;
    F expected;
  };
  const Case cases[] = {
      {false, false, false, true, true, F::Normal},
      {false, true, false, true, true, F::Hover},
      {false, true, false, true, false, F::Normal},
      {true, true, false, true, true, F::Pushed},
      {true, false, false, false, true, F::Normal},
      {false, true, true, true, true, F::NormalDisabled},
      {false, false, true, false, false, F::NormalDisabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pushedLook << c.hovered << c.disabled << c.hasPushed << c.hasHover);
    EXPECT_EQ(CRenderButtonBitmap::ChooseFace(c.pushedLook, c.hovered, c.disabled, c.hasPushed, c.hasHover),
              c.expected);
  }
  EXPECT_TRUE(Same(RGBAi{128, 128, 128, 255}, CRenderButtonBitmap::DisabledColor));
}

TEST(ButtonVariants, StampsAreInvertedInTheActiveDialog) {
  CControlHost host;
  auto* dialog = new CRenderControl(host.GetRoot(), 10);
  auto* stamp = new CRenderButtonStamp(dialog, 11, QStringLiteral("NoSuchStamp.png"), QString());
  bool pushedImage = false;
  EXPECT_TRUE(Same(E::colorText, stamp->ComputeColor(pushedImage)));
  stamp->MouseMove(0, QPoint(), 0);
  EXPECT_TRUE(Same(E::colorHighlight, stamp->ComputeColor(pushedImage)));
  dialog->SetActiveDialog();
  EXPECT_TRUE(Same(E::colorText, stamp->ComputeColor(pushedImage)));
  stamp->OnMouseLeave(nullptr);
  EXPECT_TRUE(Same(E::colorBlack, stamp->ComputeColor(pushedImage)));

  // Pushed turns red (no pushed image here), unless the style keeps the state colour.
  stamp->SetBehavior(new Pushed(stamp, true));
  EXPECT_TRUE(Same(E::colorChannelX, stamp->ComputeColor(pushedImage)));
  EXPECT_FALSE(pushedImage);
  stamp->ModifyStyle(CRenderButtonStamp::StyleKeepPushedColour, 0);
  EXPECT_TRUE(Same(E::colorBlack, stamp->ComputeColor(pushedImage)));

  // Framed: highlight when hovered, else black, inverted or not.
  EXPECT_TRUE(Same(E::colorBlack, CRenderButtonStamp::StateColor(false, true, false)));
  EXPECT_TRUE(Same(E::colorHighlight, CRenderButtonStamp::StateColor(true, true, true)));
}

TEST(ButtonVariants, MissingImagesGiveSizedControls) {
  CControlHost host;
  const QSize placeholder = controlpaint::MissingImageSize(CRenderEngine::ResourcesScale);
  ASSERT_GT(placeholder.width(), 0);
  CRenderControl* buttons[] = {
      new CRenderButtonBitmap(host.GetRoot(), 1, QStringLiteral("NoSuch.png"), QString(), QString(),
                              QString()),
      new CRenderButtonStampBox(host.GetRoot(), 2, QStringLiteral("NoSuch.png"), QString()),
      new CRenderButtonStamp(host.GetRoot(), 3, QStringLiteral("NoSuch.png"), QString()),
      new CRenderButtonSwitch(host.GetRoot(), 4, QStringLiteral("NoSuch.png")),
  };
  for (CRenderControl* button : buttons) {
    EXPECT_EQ(button->GetLocalRect().Width(), placeholder.width());
    EXPECT_EQ(button->GetLocalRect().Height(), placeholder.height());
    button->Render();  // nothing to draw without an engine, and no crash
  }
}

TEST(ButtonVariants, HUDBackButtonIsPickedOnlyWhileTheHUDIsHidden) {
  CControlHost host;
  auto* button = new CRenderButtonToggleHUDBack(host.GetRoot(), 1, QStringLiteral("Hide_UI_Return.png"));
  auto* after = new CRenderButtonStamp(host.GetRoot(), 2, QStringLiteral("NoSuch.png"), QString());
  // Every visible control takes four identifiers for its scroll-bar parts, then its client parts.
  unsigned pickId = 1;
  host.GetRoot()->RenderPickUsefulChildren(pickId, false);
  unsigned part = 0;
  // The HUD shows: the HUD-back button has no client identifier (1 to 4 are its scroll-bar parts);
  // the stamp after it gets 5 to 8 and its client part 9.
  EXPECT_EQ(pickId, 10u);
  EXPECT_EQ(host.ControlFromPick(9, part), after);
  EXPECT_EQ(part, 4u);

  host.SetShowHUD(false);
  host.ClearPickTable();
  pickId = 1;
  host.GetRoot()->RenderPickUsefulChildren(pickId, false);
  // Hidden HUD: the button's client part is 5, and the stamp, hidden with the HUD, takes nothing.
  EXPECT_EQ(pickId, 6u);
  EXPECT_EQ(host.ControlFromPick(5, part), button);
  EXPECT_EQ(part, 4u);

  // The views' HUD command is found by name; without it a click still brings the HUD back.
  ASSERT_NE(button->GetActionInfo(), nullptr);
  EXPECT_EQ(button->GetActionInfo()->GetAtom().GetName(), QStringLiteral("ToggleHUD"));
  button->SetActionInfo(nullptr);
  button->LButtonDown(1, QPoint(), 0);
  button->LButtonUp(0, QPoint(), 0);
  EXPECT_TRUE(host.GetShowHUD());

  // After a main-window resize it sits in the bottom-left corner.
  button->OnMainWindowResize(QRectangle(0, 0, 799, 599));
  EXPECT_EQ(button->GetLocalRect().left, 0);
  EXPECT_EQ(button->GetLocalRect().bottom, 599);
}

TEST(ButtonVariants, TextButtonCaptionAndTooltip) {
  CControlHost host;
  auto* own = new CRenderButtonText(host.GetRoot(), 5, QStringLiteral("Cancel"));
  EXPECT_TRUE(own->GetToolTipText(0).isEmpty());
  auto* other = new CRenderButtonText(host.GetRoot(), 139, QStringLiteral("X"));
  EXPECT_EQ(other->GetToolTipText(0), QStringLiteral("Close file"));

  // Right-aligned, the caption ends half a line height before the right edge.
  const QRectangle draw(0, 0, 99, 19);
  const QPoint right = CRenderButtonText::CaptionPosition(draw, 40, 14, 0, true);
  EXPECT_EQ(right.x() + 40 - 1, draw.right - 14 / 2);
  const QPoint centred = CRenderButtonText::CaptionPosition(draw, 40, 14, 0, false);
  EXPECT_EQ(centred, QPoint(49 - 20 - 1, 9 - 7));

  EXPECT_TRUE(Same(RGBAi{100, 100, 100, 255}, CRenderButtonText::StateColor(true, true, false)));
  EXPECT_TRUE(Same(E::colorBlack, CRenderButtonText::StateColor(false, true, true)));
}

}  // namespace
