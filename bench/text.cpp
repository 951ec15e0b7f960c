// Interface text on an off-screen OpenGL context (run under xvfb-run): 1,000 characters painted
// as one batch from the font's atlas against one draw call per glyph, and making the glyphs of
// characters 0 to 255 for the six interface fonts. Each paint ends with glFinish so that the
// driver's work is counted.
#include "render/GLFunctions.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tools/toolkit_sandbox/SandboxHost.h"

#include <QGuiApplication>
#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

CSandboxHost* Host() {
  static int argc = 1;
  static char name[] = "bench_text";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  static CSandboxHost* host = [] {
    auto* h = new CSandboxHost(1024, 256);
    h->BeginFrame();
    return h;
  }();
  (void)app;
  return host;
}

QString Text() {
  QString text;
  const QString words = QStringLiteral("Pomelia skins and animates characters 0123456789. ");
  while (text.size() < 1000) text += words;
  text.truncate(1000);
  return text;
}

void BM_PaintTextOneBatch(benchmark::State& state) {
  CSandboxHost* host = Host();
  if (!host->IsReady()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  font.LoadAllUnicode();
  const QString text = Text();
  const RGBAi white{255, 255, 255, 255};
  for (auto _ : state) {
    benchmark::DoNotOptimize(font.PaintText(text, 0, 10, white));
    GLF()->glFinish();
  }
  state.SetItemsProcessed(state.iterations() * text.size());
}

void BM_PaintTextDrawPerGlyph(benchmark::State& state) {
  CSandboxHost* host = Host();
  if (!host->IsReady()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  font.LoadAllUnicode();
  const QString text = Text();
  CRenderEngine* engine = CRenderEngine::Get();
  for (auto _ : state) {
    engine->SetColor(RGBAi{255, 255, 255, 255});
    int pen = 0;
    CRenderingFont::FaceGlyph previous(nullptr, 0);
    for (int i = 0; i < text.size(); ++i) {
      CRenderingFont::FaceGlyph current;
      const CRenderingFont::GlyphInfo& glyph =
          font.GetGlyphInfo(static_cast<wchar_t>(text.at(i).unicode()), &current);
      if (i > 0) pen += font.GetKerning(previous, current);
      previous = current;
      font.RenderGlyph(pen + glyph.left, 10 + font.GetAscender() - glyph.top, glyph);
      pen += glyph.advance;
    }
    GLF()->glFinish();
  }
  state.SetItemsProcessed(state.iterations() * text.size());
}

void BM_LoadAllUnicodeSixFonts(benchmark::State& state) {
  CSandboxHost* host = Host();
  if (!host->IsReady()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  struct Slot {
    const char* file;
    int size, cap;
  } fonts[] = {{"Nexa Heavy.ttf", 0, 11}, {"Nexa Heavy.ttf", 0, 8},  {"Nexa Heavy.ttf", 0, 14},
               {"DejaVuSans.ttf", 13, 0}, {"DejaVuSans.ttf", 11, 0}, {"Nexa Heavy.ttf", 0, 20}};
  for (auto _ : state) {
    for (const Slot& slot : fonts) {
      CRenderingFont font(CAtom(slot.file), slot.size, slot.cap, false);
      font.LoadAllUnicode();
      benchmark::DoNotOptimize(font.GetAtlasPageCount());
    }
  }
}

}  // namespace

BENCHMARK(BM_PaintTextOneBatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintTextDrawPerGlyph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAllUnicodeSixFonts)->Unit(benchmark::kMillisecond);
