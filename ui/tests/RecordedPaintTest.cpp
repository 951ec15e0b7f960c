// Controls painted on the recording engine, without GL or a display: what each draws, where, with
// which font, colour and state.
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RecordingRenderEngine.h"
#include "render/RenderingFont.h"
#include "tests/support/RecordingEngine.h"
#include "ui/controls/ProgressBarCtrl.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/DragPicture.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

namespace {

using E = CInterfaceDrawEngine;
using Call = CRecordingRenderEngine::Call;

bool Same(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool SameRect(const QRectangle& a, const QRectangle& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class RecordedPaint : public testing::Test {
 protected:
  RecordingEngineScope _scope;
  CRecordingRenderEngine* _engine = _scope.engine;
  TestFonts _fonts;
  CControlHost _host;
  CRenderingFont* _font = CHostServices::GetFont(3);
};

// A static text inside its parent: clipped to its rectangle, its background filled black unless it is
// transparent, its text in its font and colour from its left edge, its line centred on the control.
TEST_F(RecordedPaint, StaticTextFillsClipsAndWritesItsLine) {
  struct Case {
    const char* what;
    unsigned long style;
    bool filled;
  };
  const Case cases[] = {
      {"plain", 0, true},
      {"transparent", CRenderText::StyleTransparent, false},
      {"transparent but filled", CRenderText::StyleTransparent | CRenderText::StyleFilled, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* label = new CRenderText(_host.GetRoot(), 1, QStringLiteral("Hello"), _font, E::colorText, 0);
    label->ModifyStyle(c.style, 0);
    const int w = label->GetLocalRect().Width(), h = label->GetLocalRect().Height();
    ASSERT_EQ(h, _font->GetLineHeight());
    label->MoveWindow(100, 200);
    const QRectangle onScreen(100, 200, 100 + w - 1, 200 + h - 1);
    _engine->ClearCalls();
    label->Render();

    const std::vector<Call> scissors = _engine->CallsOf(CRecordingRenderEngine::ScissorCall);
    ASSERT_FALSE(scissors.empty());
    EXPECT_TRUE(scissors[0].on);
    EXPECT_TRUE(SameRect(scissors[0].rect, onScreen));

    const std::vector<Call> texts = _engine->CallsOf(CRecordingRenderEngine::TextCall);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(texts[0].font, _font);
    EXPECT_TRUE(Same(texts[0].color, E::colorText));
    EXPECT_EQ(texts[0].rect.left, 100);
    // The line centred on the control, to a pixel.
    EXPECT_NEAR(texts[0].rect.top + _font->GetLineHeight() / 2.0, 200 + h / 2.0, 1.0);
    EXPECT_TRUE(texts[0].state.scissor);

    const std::vector<Call> draws = _engine->CallsOf(CRecordingRenderEngine::DrawCall);
    const bool filled = !draws.empty() && !draws[0].textured && draws[0].colors.size() == 1 &&
                        Same(draws[0].colors[0], E::colorBlack) && SameRect(draws[0].rect, onScreen);
    EXPECT_EQ(filled, c.filled);
    // Every glyph lies inside the control.
    for (const Call& draw : draws) {
      EXPECT_GE(draw.rect.left, onScreen.left);
      EXPECT_LE(draw.rect.right, onScreen.right);
      EXPECT_GE(draw.rect.top, onScreen.top);
      EXPECT_LE(draw.rect.bottom, onScreen.bottom);
    }
    delete label;
  }
}

// A hidden control paints nothing, its texts included.
TEST_F(RecordedPaint, AHiddenTextPaintsNothing) {
  auto* label = new CRenderText(_host.GetRoot(), 1, QStringLiteral("Hidden"), _font, E::colorText, 0);
  label->ModifyStyle(0, CRenderControl::StyleVisible);
  _engine->ClearCalls();
  label->Render();
  EXPECT_TRUE(_engine->Calls().empty());
}

// The drag picture: a target of the rows' width rounded up to 4, filled with the highlight colour and
// then its alpha alone set to 75 %, both replacing what is there; the rows paint colour only, blended
// over; the host then draws the picture blended at the pointer.
TEST_F(RecordedPaint, DragPictureFillsThenLetsTheRowsPaintColourOnlyAndIsDrawnAtThePointer) {
  CRecordingRenderEngine::State rowState;
  bool rowsPainted = false;
  ASSERT_TRUE(dragpicture::Make(_host, 201, 30, [&] {
    rowState = _engine->CurrentState();
    rowsPainted = true;
  }));
  ASSERT_TRUE(rowsPainted);
  ASSERT_NE(_host.GetDragImage(), nullptr);
  const QRectangle picture(0, 0, 203, 29);
  EXPECT_EQ(_host.GetDragImage()->GetDrawingRect(), picture);

  const std::vector<Call> targets = _engine->CallsOf(CRecordingRenderEngine::TargetCall);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_TRUE(targets[0].on);
  EXPECT_FALSE(targets[1].on);
  std::vector<Call> draws = _engine->CallsOf(CRecordingRenderEngine::DrawCall);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].rect, picture);
  EXPECT_TRUE(Same(draws[0].colors.at(0), E::colorHighlight));
  EXPECT_EQ(draws[0].state.colorMask, 15);
  EXPECT_EQ(draws[0].state.srcRGB, EBlendFactor::One);
  EXPECT_EQ(draws[0].state.dstRGB, EBlendFactor::Zero);
  EXPECT_EQ(draws[1].rect, picture);
  EXPECT_EQ(draws[1].colors.at(0).a, 192);
  EXPECT_EQ(draws[1].state.colorMask, 8);  // alpha only
  EXPECT_EQ(draws[1].state.srcRGB, EBlendFactor::One);
  EXPECT_EQ(rowState.colorMask, 7);
  EXPECT_TRUE(rowState.blend);
  EXPECT_EQ(rowState.srcRGB, EBlendFactor::SrcAlpha);
  EXPECT_EQ(rowState.dstRGB, EBlendFactor::OneMinusSrcAlpha);
  EXPECT_EQ(_engine->CurrentState().colorMask, 15);

  _engine->ClearCalls();
  dragpicture::Draw(_host, QPoint(50, 60));
  draws = _engine->CallsOf(CRecordingRenderEngine::DrawCall);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_TRUE(draws[0].textured);
  EXPECT_EQ(draws[0].texture, _host.GetDragImage()->GetTextureID());
  EXPECT_EQ(draws[0].rect, QRectangle(50, 60, 253, 89));
  EXPECT_TRUE(draws[0].state.blend);
  EXPECT_EQ(draws[0].state.srcRGB, EBlendFactor::SrcAlpha);
  _host.SetDragImage(nullptr);
}

TEST(LogAndProgressBars, PercentText) {
  EXPECT_EQ(CProgressBarCtrl::ProgressText(49.6f), QStringLiteral("50 %"));
  EXPECT_EQ(CProgressBarCtrl::ProgressText(100.f), QStringLiteral("100 %"));
  EXPECT_EQ(CProgressBarCtrl::ProgressText(0.4f), QStringLiteral("0 %"));
}

}  // namespace
