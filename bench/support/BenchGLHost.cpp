/*
 * Brings up a GL widget inside a Qt application and gives benchmarks a host, and on request a
 * scene, to draw with. StartSceneHost builds on StartGLHost and leaves the scene null on failure,
 * which SceneReady turns into a skipped benchmark. Both drawing functions go through Draw, so a
 * single frame and a timed one do the same work.
 */
#include "bench/support/BenchGLHost.h"

#include "app/workspace/WorkspaceManager.h"
#include "scene/Scene.h"
#include "ui/host/CustomControlGL.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QSurfaceFormat>

namespace pombench {

CCustomControlGL* StartGLHost(const char* programName, int width, int height) {
  // QApplication keeps referring to argc and argv for as long as it lives, so both are static, and
  // the name is copied, cut to 63 characters.
  static int argc = 1;
  static char name[64];
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    qstrncpy(name, programName, sizeof(name));
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setDepthBufferSize(16);
    // The default format applies to contexts created afterwards, so it has to be set before the
    // host exists.
    QSurfaceFormat::setDefaultFormat(format);
    new QApplication(argc, argv);
  }
  auto* host = new CCustomControlGL(nullptr);
  host->resize(width, height);
  host->show();
  QElapsedTimer clock;
  clock.start();
  // The context comes up while events are handled, and no event loop runs yet, so they are pumped
  // here until the host is created or 60 seconds pass.
  while (!host->IsCreated() && clock.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  CWorkspaceManager::Get()->NewFile();
  return host;
}

SceneHost StartSceneHost(const char* programName, int width, int height, int layout) {
  SceneHost started;
  started.host = StartGLHost(programName, width, height);
  CScene* scene = CWorkspaceManager::Get()->GetCurrentScene<CScene>();
  if (!started.host->IsCreated() || !scene) return started;
  if (layout >= 0) scene->ChangeLayout(static_cast<CScene::ELayout>(layout), -1, -1);
  scene->OnSize(width, height);
  started.scene = scene;
  return started;
}

bool SceneReady(benchmark::State& state, const SceneHost& started) {
  if (started.host && started.host->IsCreated() && started.scene) return true;
  state.SkipWithError("no OpenGL 3.3 core context or no scene");
  return false;
}

namespace {

void Draw(CCustomControlGL* host, QOpenGLFunctions_3_3_Core* gl) {
  gl->glBindFramebuffer(GL_FRAMEBUFFER, host->framebufferId());
  host->Render();
  // GL calls may merely queue work; without this wait a timed frame could end before the card has
  // drawn it.
  gl->glFinish();
}

}  // namespace

void DrawFrame(CCustomControlGL* host) {
  Draw(host, host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>());
}

void DrawFrames(benchmark::State& state, CCustomControlGL* host) {
  host->makeCurrent();
  // The entry points are looked up once, outside the timed frames.
  auto* gl = host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  for (auto _ : state) Draw(host, gl);
  host->doneCurrent();
}

}  // namespace pombench
