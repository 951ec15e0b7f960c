#pragma once
// The host's six interface fonts made for a test (measuring needs no OpenGL) and installed in
// CHostServices with their heights, with a client rectangle of 800 x 600; all removed again when
// the object goes.

#include <memory>
#include <vector>

class CRenderingFont;

class TestFonts {
 public:
  TestFonts();
  ~TestFonts();
  TestFonts(const TestFonts&) = delete;
  TestFonts& operator=(const TestFonts&) = delete;

 private:
  std::vector<std::unique_ptr<CRenderingFont>> _fonts;
};
