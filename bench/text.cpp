// Interface text on an off-screen OpenGL context (run under xvfb-run): 1,000 characters in ten
// lines of 100 painted as one batch per line from the font's atlas (each line's layout kept from the
// paint before, and a new text laid out on every paint) against one draw call per glyph, and making
// the glyphs of characters 0 to 255 for the six interface fonts. Each paint ends with glFinish so
// that the driver's work is counted. Every glyph of the lines lies inside the frame, so both sides
// draw every glyph: the batch leaves none out.
//
// The per-glyph baseline is the loop a developer writes without a batch: the text program bound
// and its matrix location looked up once per line, the atlas page bound when it changes, and each
// glyph's quad sent and drawn on its own. Before timing, the lines are checked to lie inside the
// frame, and both paints are drawn into the cleared frame and must give the same pixels. At the end
// the program prints the ratio of the medians of the repetitions.
#include "bench/support/MedianRatios.h"
#include "render/GLFunctions.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "tools/toolkit_sandbox/SandboxHost.h"

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <benchmark/benchmark.h>

#include <glm/gtc/type_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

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

constexpr int kLines = 10;
constexpr int kLineLength = 100;
constexpr int kTop = 10;

// 1,000 characters in ten lines of 100, each narrower than the frame.
std::vector<QString> Lines() {
  QString text;
  const QString words = QStringLiteral("Pomelia skins and animates characters 0123456789. ");
  while (text.size() < kLines * kLineLength) text += words;
  std::vector<QString> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(text.mid(i * kLineLength, kLineLength));
  return lines;
}

int LineTop(const CRenderingFont& font, int line) {
  return kTop + line * font.GetLineHeight();
}

const RGBAi kWhite{255, 255, 255, 255};

// The glyph quads of `text` with its top at (x, y), as the batch places them: `quad` receives each
// glyph with pixels and its rectangle on the target.
template <class QuadFunction>
void ForEachGlyphQuad(CRenderingFont& font, const QString& text, int x, int y, QuadFunction quad) {
  float pen = static_cast<float>(x);
  CRenderingFont::FaceGlyph previous(nullptr, 0);
  for (int i = 0; i < text.size(); ++i) {
    CRenderingFont::FaceGlyph current;
    const CRenderingFont::GlyphInfo& g =
        font.GetGlyphInfo(static_cast<wchar_t>(text.at(i).unicode()), &current);
    if (i > 0) pen += static_cast<float>(font.GetKerning(previous, current));
    previous = current;
    if (g.page >= 0 && g.textureId != 0) {
      const float l = pen + static_cast<float>(g.left),
                  t = static_cast<float>(y + font.GetAscender() - g.top);
      quad(g, l, t, l + static_cast<float>(g.width), t + static_cast<float>(g.rows));
    }
    pen += static_cast<float>(g.advance);
  }
}

// Whether every glyph of the lines lies wholly inside a frame of `width` x `height` pixels.
bool LinesFitTheFrame(CRenderingFont& font, const std::vector<QString>& lines, int width, int height) {
  bool inside = true;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    ForEachGlyphQuad(
        font, lines[i], 0, LineTop(font, i),
        [&](const CRenderingFont::GlyphInfo&, float l, float t, float r, float b) {
          if (l < 0.f || t < 0.f || r > static_cast<float>(width) || b > static_cast<float>(height))
            inside = false;
        });
  }
  return inside;
}

// One draw call per glyph with the batch's program, quads and colour.
class CPerGlyphPainter {
 public:
  CPerGlyphPainter() {
    CShaderManager* manager = CShaderManager::Get();
    _program = manager ? manager->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
    if (!_program) return;
    _program->Activate();
    _matrixLocation = _program->GetUniformLocation(CAtom("modelViewProjectionMatrix"));
    _program->Deactivate();
  }
  bool IsReady() const { return _program && _matrixLocation >= 0; }

  void Paint(CRenderingFont& font, const std::vector<QString>& lines, const RGBAi& color) {
    CRenderEngine* engine = CRenderEngine::Get();
    _program->Activate();
    const glm::mat4 mvp = engine->ComputeModelViewProjectionMatrix();
    GLF()->glUniformMatrix4fv(_matrixLocation, 1, GL_FALSE, glm::value_ptr(mvp));
    engine->SetColor(color);
    engine->EnableMultisample(false);
    unsigned bound = 0;
    for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
      ForEachGlyphQuad(font, lines[line], 0, LineTop(font, line),
                       [&](const CRenderingFont::GlyphInfo& g, float l, float t, float r, float b) {
                         if (g.textureId != bound) engine->SetTexture(0, bound = g.textureId);
                         engine->AddVertexAndTextureAndColor({l, t, 0.f}, {g.u0, g.v0});
                         engine->AddVertexAndTextureAndColor({r, t, 0.f}, {g.u1, g.v0});
                         engine->AddVertexAndTextureAndColor({r, b, 0.f}, {g.u1, g.v1});
                         engine->AddVertexAndTextureAndColor({r, b, 0.f}, {g.u1, g.v1});
                         engine->AddVertexAndTextureAndColor({l, b, 0.f}, {g.u0, g.v1});
                         engine->AddVertexAndTextureAndColor({l, t, 0.f}, {g.u0, g.v0});
                         engine->Draw(EPrimitive::Triangles);
                       });
    }
    engine->SetTexture(0, 0);
    _program->Deactivate();
    engine->SetColor(CRenderEngine::_colorReset);
    engine->EnableMultisample(true);
  }

 private:
  CShaderProgram* _program = nullptr;
  int _matrixLocation = -1;
};

// The lines painted as one batch each.
void PaintBatches(CRenderingFont& font, const std::vector<QString>& lines, const RGBAi& color) {
  for (int line = 0; line < static_cast<int>(lines.size()); ++line)
    benchmark::DoNotOptimize(font.PaintText(lines[line], 0, LineTop(font, line), color));
}

// Empty when every glyph of the lines lies inside the frame and the batch and the per-glyph paint
// give the same pixels, and some; otherwise what went wrong. Draws into the host's frame, which the
// benchmarks then paint over.
std::string CompareBatchAndPerGlyph(CSandboxHost* host) {
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  font.LoadAllUnicode();
  CPerGlyphPainter perGlyph;
  if (!perGlyph.IsReady()) return "no text program";
  const std::vector<QString> lines = Lines();
  CRenderEngine* engine = CRenderEngine::Get();
  const RGBAi black{0, 0, 0, 255};
  host->BeginFrame();
  engine->Clear(black);
  PaintBatches(font, lines, kWhite);  // uploads the atlas, which the fit test needs
  const QImage batch = host->Grab();
  if (!LinesFitTheFrame(font, lines, host->Width(), host->Height()))
    return "a glyph of the lines lies outside the frame";
  host->BeginFrame();
  engine->Clear(black);
  perGlyph.Paint(font, lines, kWhite);
  const QImage glyphs = host->Grab();
  host->BeginFrame();
  if (batch.isNull() || batch != glyphs) return "the batch and the per-glyph paint differ";
  // Ink on every line: each line's band of rows holds a lit pixel.
  for (int line = 0; line < kLines; ++line) {
    bool lit = false;
    for (int y = LineTop(font, line); y < LineTop(font, line + 1) && y < batch.height() && !lit; ++y)
      for (int x = 0; x < batch.width() && !lit; ++x) lit = qRed(batch.pixel(x, y)) != 0;
    if (!lit) return "line " + std::to_string(line) + " painted nothing";
  }
  return {};
}

// The host, or null after a skip with the reason when it has no context or the two paints differ.
CSandboxHost* CheckedHost(benchmark::State& state) {
  CSandboxHost* host = Host();
  if (!host->IsReady()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return nullptr;
  }
  static const std::string disagreement = CompareBatchAndPerGlyph(host);
  if (!disagreement.empty()) {
    state.SkipWithError(disagreement.c_str());
    return nullptr;
  }
  return host;
}

void BM_PaintTextOneBatch(benchmark::State& state) {
  if (!CheckedHost(state)) return;
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  font.LoadAllUnicode();
  const std::vector<QString> lines = Lines();
  PaintBatches(font, lines, kWhite);  // uploads the atlas, untimed
  for (auto _ : state) {
    PaintBatches(font, lines, kWhite);
    GLF()->glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kLines * kLineLength);
}

// The same with a text that differs from every text painted before it (a counter in the first
// characters of each line), so that each paint lays its lines out anew.
void BM_PaintTextOneBatchNewText(benchmark::State& state) {
  if (!CheckedHost(state)) return;
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  font.LoadAllUnicode();
  std::vector<QString> lines = Lines();
  PaintBatches(font, lines, kWhite);  // uploads the atlas, untimed
  qint64 counter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (QString& line : lines)
      line.replace(0, 10, QStringLiteral("%1").arg(++counter, 10, 10, QLatin1Char('0')));
    state.ResumeTiming();
    PaintBatches(font, lines, kWhite);
    GLF()->glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kLines * kLineLength);
}

void BM_PaintTextDrawPerGlyph(benchmark::State& state) {
  if (!CheckedHost(state)) return;
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  font.LoadAllUnicode();
  const std::vector<QString> lines = Lines();
  PaintBatches(font, lines, kWhite);  // uploads the atlas, untimed
  CPerGlyphPainter perGlyph;
  for (auto _ : state) {
    perGlyph.Paint(font, lines, kWhite);
    GLF()->glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kLines * kLineLength);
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
BENCHMARK(BM_PaintTextOneBatchNewText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintTextDrawPerGlyph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAllUnicodeSixFonts)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"1,000 characters in ten lines, one draw per glyph against one batch per line",
        "BM_PaintTextDrawPerGlyph", "BM_PaintTextOneBatch"},
       {"1,000 characters in ten lines, one draw per glyph against one batch per line of a new text",
        "BM_PaintTextDrawPerGlyph", "BM_PaintTextOneBatchNewText"}});
}
