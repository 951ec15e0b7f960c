/*
 * Lends the host services fonts that _fonts owns, and resets the services before the vector frees
 * them.
 */
#include "ui/tests/TestFonts.h"

#include "render/RenderingFont.h"
#include "ui/core/HostServices.h"

TestFonts::TestFonts() {
  CHostServices::MakeInterfaceFonts(_fonts);
  CHostServices::SetClientRect(QRectangle(0, 0, 799, 599));
}

TestFonts::~TestFonts() {
  CHostServices::Reset();
}
