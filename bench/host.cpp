// The GL host's render-timer tick (run under xvfb-run): a tick with nothing invalidated, which
// must cost next to nothing, against a full frame of the main screen (view background, document
// tab, log bar with a line, progress bar) drawn into the host's multisampled framebuffer and
// finished with glFinish.
#include "app/services/LogProgressManager.h"
#include "bench/support/BenchGLHost.h"
#include "render/CustomControlGL.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <benchmark/benchmark.h>

namespace {

CCustomControlGL* Host() {
  static CCustomControlGL* host = [] {
    CCustomControlGL* h = pombench::StartGLHost("bench_host", 800, 600);
    CLogProgressManager::Get()->PostLogMessage(QStringLiteral("Scene ready"),
                                               CLogProgressManager::LogInformation, false);
    CLogProgressManager::Get()->UpdateProgress(40.f);
    h->grabFramebuffer();
    QCoreApplication::processEvents();
    return h;
  }();
  return host;
}

void BM_RenderTimerTickNothingInvalidated(benchmark::State& state) {
  CCustomControlGL* host = Host();
  if (!host->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  const int frames = host->GetFrameCount();
  for (auto _ : state) host->NeedUpdateRender();
  QCoreApplication::processEvents();
  if (host->GetFrameCount() != frames) state.SkipWithError("the idle ticks drew a frame");
}

void BM_FullFrameOfTheMainScreen(benchmark::State& state) {
  CCustomControlGL* host = Host();
  if (!host->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  host->makeCurrent();
  auto* gl = host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  for (auto _ : state) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, host->framebufferId());
    host->Render();
    gl->glFinish();
  }
  host->doneCurrent();
}

BENCHMARK(BM_RenderTimerTickNothingInvalidated);
BENCHMARK(BM_FullFrameOfTheMainScreen)->Unit(benchmark::kMillisecond);

}  // namespace
