/*
 * Keeps the fonts, their recorded heights, the client rectangle and the main root in one static
 * record that the accessors read and write. MakeInterfaceFonts hands ownership of the fonts to the
 * caller and leaves only raw pointers in the record, so the caller's list must outlive their use
 * or Reset must come first.
 */
#include "ui/core/HostServices.h"

#include "objectmodel/Atom.h"
#include "render/RenderingFont.h"
#include "ui/host/CustomControlGL.h"

namespace {

struct State {
  CRenderingFont* fonts[CHostServices::FontCount] = {};
  int heights[CHostServices::FontCount] = {};
  QRectangle client;
  bool clientSet = false;
  CRenderControl* root = nullptr;
};

State& Host() {
  static State state;
  return state;
}

bool ValidSlot(int slot) {
  return slot >= 0 && slot < CHostServices::FontCount;
}

}  // namespace

CRenderingFont* CHostServices::GetFont(int slot) {
  return ValidSlot(slot) ? Host().fonts[slot] : nullptr;
}

int CHostServices::GetFontHeight(int slot) {
  return ValidSlot(slot) ? Host().heights[slot] : 0;
}

void CHostServices::SetFont(int slot, CRenderingFont* font, int height) {
  if (!ValidSlot(slot)) return;
  Host().fonts[slot] = font;
  // A null font records height 0 whatever was passed, so the two getters agree that the slot is
  // empty.
  Host().heights[slot] = font ? height : 0;
}

void CHostServices::MakeInterfaceFonts(std::vector<std::unique_ptr<CRenderingFont>>& fonts) {
  static const struct {
    const char* file;
    int size, capHeight;
    bool realDimension;
  } kFaces[FontCount] = {{"Nexa Heavy.ttf", 0, 11, false}, {"Nexa Heavy.ttf", 0, 11, false},
                         {"Nexa Heavy.ttf", 0, 10, false}, {"DejaVuSans.ttf", 13, 0, true},
                         {"DejaVuSans.ttf", 9, 0, false},  {"Nexa Heavy.ttf", 0, 9, false}};
  fonts.clear();
  for (int slot = 0; slot < FontCount; ++slot) {
    const auto& face = kFaces[slot];
    fonts.emplace_back(new CRenderingFont(CAtom(face.file), face.size, face.capHeight, face.realDimension));
    const int height = fonts.back()->GetLineHeight();
    // The five quarters are taken in integers and round down: a line height of 13 gives 65 / 4 =
    // 16.
    SetFont(slot, fonts.back().get(), slot == 5 ? height * 5 / 4 : height);
  }
}

QRectangle CHostServices::GetClientRect() {
  if (Host().clientSet) return Host().client;
  // Edges are inclusive: a main widget of 800 by 600 gives right 799 and bottom 599.
  if (CCustomControlGL* frame = CCustomControlGL::GetMainFrame())
    return QRectangle(0, 0, frame->width() - 1, frame->height() - 1);
  return QRectangle();
}

void CHostServices::SetClientRect(const QRectangle& rect) {
  Host().client = rect;
  Host().clientSet = true;
}

CRenderControl* CHostServices::GetMainRoot() {
  return Host().root;
}

void CHostServices::SetMainRoot(CRenderControl* root) {
  Host().root = root;
}

void CHostServices::Reset() {
  Host() = State();
}
