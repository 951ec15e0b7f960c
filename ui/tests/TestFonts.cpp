#include "ui/tests/TestFonts.h"

#include "objectmodel/Atom.h"
#include "render/RenderingFont.h"
#include "ui/HostServices.h"

TestFonts::TestFonts() {
  struct Slot {
    const char* file;
    int size, cap;
    bool real;
  } faces[] = {{"Nexa Heavy.ttf", 0, 11, false}, {"Nexa Heavy.ttf", 0, 11, false},
               {"Nexa Heavy.ttf", 0, 10, false}, {"DejaVuSans.ttf", 13, 0, true},
               {"DejaVuSans.ttf", 9, 0, false},  {"Nexa Heavy.ttf", 0, 9, false}};
  for (int i = 0; i < CHostServices::FontCount; ++i) {
    _fonts.emplace_back(new CRenderingFont(CAtom(faces[i].file), faces[i].size, faces[i].cap, faces[i].real));
    const int height = _fonts.back()->GetLineHeight();
    CHostServices::SetFont(i, _fonts.back().get(), i == 5 ? height * 5 / 4 : height);
  }
  CHostServices::SetClientRect(QRectangle(0, 0, 799, 599));
}

TestFonts::~TestFonts() {
  CHostServices::Reset();
}
