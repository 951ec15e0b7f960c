// Opening the application menu (run under xvfb-run): a document with 45 undoable steps on the GL
// host, the logo clicked and its "Undo" list of 30 entries opened at once, as its shortcut does;
// one iteration builds and lays out both menus, draws the frame that shows them and closes them.
// BM_FrameWithoutMenu draws the same frame without the menus, so the difference is what the menus
// cost; BM_BuildLogoMenuWithUndoList builds and lays out the menus without drawing them. Reported
// per iteration against a 16.7 ms frame.
#include "app/actions/ParamList.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/BenchGLHost.h"
#include "menus/LogoButton.h"
#include "objectmodel/FileObject.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/host/CustomControlGL.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <benchmark/benchmark.h>

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kSteps = 45;

// One undoable step: the current document's scene renamed.
class CActionBenchRename : public CUserAction {
  POM_USER_ACTION(CActionBenchRename)
 public:
  void Execute(const CParamListBase&, CParamList**) override {
    if (CDataObject* scene = CWorkspaceManager::Get()->GetCurrentSceneObject())
      scene->SetName(CAtom(QStringLiteral("Scene%1").arg(++_count)));
  }

 private:
  static int _count;
};
int CActionBenchRename::_count = 0;
CUserActionInfo<CActionBenchRename> CActionBenchRename::ActionInfo("CActionBenchRename", 0);

CCustomControlGL* Host() {
  static CCustomControlGL* host = [] {
    CCustomControlGL* h = pombench::StartGLHost("bench_appmenu", 1600, 900);
    if (h->IsCreated()) {
      for (int i = 0; i < kSteps; ++i) {
        CUserActionManager::Get()->ExecuteAction(CActionBenchRename::ActionInfo, CParamList(), nullptr);
        CUserActionManager::Get()->AfterMessage();
      }
      h->grabFramebuffer();
      QCoreApplication::processEvents();
    }
    return h;
  }();
  return host;
}

void DrawFrame(CCustomControlGL* host, QOpenGLFunctions_3_3_Core* gl) {
  gl->glBindFramebuffer(GL_FRAMEBUFFER, host->framebufferId());
  host->Render();
  gl->glFinish();
}

void ReportFrameShare(benchmark::State& state, double seconds) {
  const double ms = seconds * 1000.0 / double(std::max<int64_t>(1, state.iterations()));
  state.counters["ms"] = ms;
  state.counters["percent_of_frame"] = ms / kFrameMs * 100.0;
}

void BM_OpenLogoMenuWithUndoList(benchmark::State& state) {
  CCustomControlGL* host = Host();
  CLogoButton* logo = host->IsCreated() ? CLogoButton::Find() : nullptr;
  if (!logo) {
    state.SkipWithError("no OpenGL 3.3 core context or no logo button");
    return;
  }
  host->makeCurrent();
  auto* gl = host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  qint64 timed = 0;
  for (auto _ : state) {
    QElapsedTimer wall;
    wall.start();
    CLogoButton::PopSubMenuWithNoClick(CLogoButton::SubMenuUndo);
    CMainMenu* menu = logo->GetMenu();
    if (!menu || !menu->GetOpenSubMenu() || menu->GetOpenSubMenu()->GetEntryCount() != 30) {
      state.SkipWithError("the Undo list did not open with 30 entries");
      break;
    }
    DrawFrame(host, gl);
    timed += wall.nsecsElapsed();
    state.PauseTiming();
    host->GetControlHost()->CloseContextMenus();
    host->DestroyControls();
    state.ResumeTiming();
  }
  ReportFrameShare(state, double(timed) / 1e9);
  host->doneCurrent();
}

// The menus built and laid out, without drawing them.
void BM_BuildLogoMenuWithUndoList(benchmark::State& state) {
  CCustomControlGL* host = Host();
  CLogoButton* logo = host->IsCreated() ? CLogoButton::Find() : nullptr;
  if (!logo) {
    state.SkipWithError("no OpenGL 3.3 core context or no logo button");
    return;
  }
  host->makeCurrent();
  for (auto _ : state) {
    CLogoButton::PopSubMenuWithNoClick(CLogoButton::SubMenuUndo);
    state.PauseTiming();
    host->GetControlHost()->CloseContextMenus();
    host->DestroyControls();
    state.ResumeTiming();
  }
  host->doneCurrent();
}

void BM_FrameWithoutMenu(benchmark::State& state) {
  CCustomControlGL* host = Host();
  if (!host->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  host->makeCurrent();
  auto* gl = host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  QElapsedTimer wall;
  wall.start();
  for (auto _ : state) {
    host->GetRoot()->Invalidate();
    DrawFrame(host, gl);
  }
  ReportFrameShare(state, double(wall.nsecsElapsed()) / 1e9);
  host->doneCurrent();
}

}  // namespace

BENCHMARK(BM_OpenLogoMenuWithUndoList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLogoMenuWithUndoList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutMenu)->Unit(benchmark::kMillisecond);
