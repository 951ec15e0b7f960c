// The GL host's render-timer tick (run under xvfb-run): a tick with nothing invalidated, which
// must cost next to nothing, against a full frame of the main screen (view background, document
// tab, log bar with a line, progress bar) drawn into the host's multisampled framebuffer and
// finished with glFinish.
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "render/CustomControlGL.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QSurfaceFormat>

#include <benchmark/benchmark.h>

namespace {

CCustomControlGL* Host() {
  static int argc = 1;
  static char name[] = "bench_host";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setDepthBufferSize(16);
    QSurfaceFormat::setDefaultFormat(format);
    return new QApplication(argc, argv);
  }();
  static CCustomControlGL* host = [] {
    auto* h = new CCustomControlGL(nullptr);
    h->resize(800, 600);
    h->show();
    QElapsedTimer clock;
    clock.start();
    while (!h->IsCreated() && clock.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    CWorkspaceManager::Get()->NewFile();
    CLogProgressManager::Get()->PostLogMessage(QStringLiteral("Scene ready"),
                                               CLogProgressManager::LogInformation, false);
    CLogProgressManager::Get()->UpdateProgress(40.f);
    h->grabFramebuffer();
    QCoreApplication::processEvents();
    return h;
  }();
  (void)app;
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
