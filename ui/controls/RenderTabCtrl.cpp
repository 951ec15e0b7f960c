/*
 * Draws a row of overlapping tabs and turns picked parts back into tab clicks. Paint and PaintPick
 * both walk PaintOrder and place each tab with TabRightEnd, so an overlap belongs to the same tab
 * on screen and under the pointer. Count, selection and texts are asked of the subclass during
 * each pass and not kept here. Names too long for their tab are faded by shader values that
 * PaintItemText sets before the name and restores before the suffix.
 */
#include "ui/controls/RenderTabCtrl.h"

#include "render/InterfaceDrawEngine.h"
#include "render/ProgramUniform.h"
#include "render/RenderEngine.h"
#include "render/RenderHost.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

#include <QOpenGLFunctions_3_3_Core>

using E = CInterfaceDrawEngine;

namespace {

constexpr int kTabFont = 1;

int TextWidth(CRenderingFont* font, const QString& text) {
  if (!font || text.isEmpty()) return 0;
  QRectangle box;
  font->ComputeTextBox(text, box);
  // Box edges are inclusive: 0 to 9 is ten pixels. Empty text has left earlier, since it must
  // count as 0 and not 1.
  return box.right - box.left + 1;
}

CShaderProgram* Program(const char* name) {
  CShaderManager* manager = CShaderManager::Get();
  return manager ? manager->GetProgram(QLatin1String(name)) : nullptr;
}

}  // namespace

CRenderTabCtrl::CRenderTabCtrl(CRenderControl* parent, const CLocalString& name, const QString& image,
                               unsigned startOffset)
    : CRenderControl(parent, name), _startOffset(startOffset) {
  _tabImage = controlpaint::LoadImage(image, CRenderEngine::ResourcesScale * 0.5f);
}

int CRenderTabCtrl::CapWidth() const {
  return _tabImage ? _tabImage->width : 0;
}

int CRenderTabCtrl::CapHeight() const {
  return _tabImage ? _tabImage->height : 0;
}

// Neighbours share the overlap. Supposing a width of 100 and an overlap of 20, the step is 80:
// from offset 0, tab 0 covers 0 to 99 and ends at 100, while tab 1 starts at 80 and ends at 180.
int CRenderTabCtrl::TabRightEnd(unsigned startOffset, unsigned k) {
  const int step = CRenderEngine::TabWidth - CRenderEngine::TabWidthOverlap;
  return static_cast<int>(startOffset) + CRenderEngine::TabWidthOverlap + static_cast<int>(k + 1) * step;
}

std::vector<unsigned> CRenderTabCtrl::PaintOrder(unsigned count, unsigned selected) {
  std::vector<unsigned> order;
  order.reserve(count);
  // Testing before decrementing lets the unsigned counter stop after 0 instead of wrapping. Four
  // tabs with tab 1 selected give 3, 2, 0, 1.
  for (unsigned k = count; k-- > 0;) {
    if (k != selected) order.push_back(k);
  }
  // NoSelection and an outdated index both fail this test, so the order then holds just the plain
  // tabs.
  if (selected < count) order.push_back(selected);
  return order;
}

CRenderTabCtrl::TextPlacement CRenderTabCtrl::PlaceTexts(int x, int capWidth, int nameWidth, int suffixWidth,
                                                         int reserved) {
  TextPlacement placement;
  // Supposing a tab width of 100, a cap of 10 and 20 reserved, 70 pixels remain. A name of 60 with
  // a suffix of 8 fits, and the suffix follows at x + 60. A name of 65 does not, so the suffix is
  // pinned at x + 62, ending where the reserved part begins.
  const int available = CRenderEngine::TabWidth - capWidth - reserved;
  if (nameWidth + suffixWidth > available) {
    placement.cut = true;
    placement.suffixX = x - capWidth - suffixWidth + CRenderEngine::TabWidth - reserved;
  } else {
    placement.suffixX = x + nameWidth;
  }
  return placement;
}

void CRenderTabCtrl::OnLButtonDown(unsigned, QPoint, unsigned part) {
  // A pick read back after the tabs changed can name a tab that is gone.
  if (part < GetTabCount()) OnTabClicked(part);
  Invalidate();
}

// `x` is the tab's exclusive right end. The plain body fills the space between the two caps, and
// the right cap is the same image mirrored; with no image the cap width is 0 and the body alone
// spans the whole tab. For picking, `colour` carries the identifier and the geometry is unchanged.
void CRenderTabCtrl::DrawTab(int x, const RGBAi& colour, bool pick) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const int w = CapWidth(), h = CapHeight();
  const QRectangle draw = GetDrawRect();
  engine->DrawRect(QRectangle(x - CRenderEngine::TabWidth + w, 0, x - w - 1, draw.bottom - draw.top), colour);
  if (!_tabImage) return;
  CShaderProgram* program = Program(pick ? "DrawAlphaPick" : "DrawAlpha");
  if (program) program->Activate();
  engine->SetTexture(0, _tabImage->textureId);
  engine->SetColor(colour);
  engine->DrawRectUV(QRectangle(x - w, 0, x - 1, h - 1), 1.f, 0.f, 0.f, 1.f);
  engine->DrawRectUV(QRectangle(x - CRenderEngine::TabWidth, 0, x - CRenderEngine::TabWidth + w - 1, h - 1),
                     0.f, 1.f, 0.f, 1.f);
  if (program) program->Deactivate();
}

void CRenderTabCtrl::PaintItemText(unsigned index, int x, const RGBAi& colour) {
  CRenderingFont* font = CHostServices::GetFont(kTabFont);
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!font || !engine) return;
  QString name, suffix;
  int reserved = 0;
  GetItemString(index, name, suffix, reserved);
  const TextPlacement placement =
      PlaceTexts(x, CapWidth(), TextWidth(font, name), TextWidth(font, suffix), reserved);
  const QString program = QStringLiteral("DrawAlpha");
  if (placement.cut) {
    // The fade column is a window coordinate in device pixels.
    const float limit =
        static_cast<float>(GetRenderHostInfo().pixelRatio * (placement.suffixX + GetWindowRect().left));
    // Both values must be set before the name is painted. They stay in the program afterwards, so
    // alphaBase returns to 1 ahead of the suffix, which would otherwise fade too, as would later
    // text.
    SetProgramUniform(program, QStringLiteral("limit"), limit);
    SetProgramUniform(program, QStringLiteral("alphaBase"), 0.f);
  }
  const QRectangle draw = GetDrawRect();
  const int y = (draw.bottom + 1 - draw.top - CRenderEngine::TabHeightOffset - font->GetAscender()) / 2;
  font->PaintText(name, x, y, colour, 1.f);
  SetProgramUniform(program, QStringLiteral("alphaBase"), 1.f);
  font->PaintText(suffix, placement.suffixX, y, colour, 1.f);
}

void CRenderTabCtrl::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const unsigned count = GetTabCount();
  if (!engine || count == 0) return;
  engine->SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0);
  const unsigned selected = GetSel();
  for (unsigned k : PaintOrder(count, selected)) {
    const int x = TabRightEnd(_startOffset, k);
    const bool current = k == selected;
    DrawTab(x, current ? E::colorHighlight : E::colorBlack, false);
    // DrawTab leaves the cap's texture bound, so it is released before the text is painted.
    engine->SetTexture(0, 0);
    PaintItemText(k, x - CRenderEngine::TabWidth + CRenderEngine::TabNameLeftOffset,
                  current ? E::colorBlack : E::colorText);
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderTabCtrl::PaintPick(unsigned& pickId) {
  const unsigned count = GetTabCount();
  if (count == 0) return;
  // The identifier follows the tab's index and not its turn in the drawing order, so the part that
  // comes back is the index itself. The counter then moves on by the full count.
  for (unsigned k : PaintOrder(count, GetSel()))
    DrawTab(TabRightEnd(_startOffset, k), GetPickColor_(pickId + k), true);
  pickId += count;
}
