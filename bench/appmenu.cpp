// Opening the application menu (run under xvfb-run): a document with 45 undoable steps on the GL
// host, the logo clicked and its "Undo" list of 30 entries opened at once, as its shortcut does;
// one iteration builds and lays out both menus, draws the frame that shows them and closes them.
// The host draws that frame over the previous frame's picture, only where the menus lie;
// BM_OpenLogoMenuWithUndoListWholeFrame draws it whole, as a host without that would, after
// checking that both give the same picture. BM_FrameWithoutMenu draws the whole frame without the
// menus; BM_BuildLogoMenuWithUndoList builds and lays out the menus without drawing them. Reported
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
#include <QImage>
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

bool UndoListOpen(CLogoButton* logo) {
  CMainMenu* menu = logo->GetMenu();
  return menu && menu->GetOpenSubMenu() && menu->GetOpenSubMenu()->GetEntryCount() == 30;
}

void CloseMenus(CCustomControlGL* host) {
  host->GetControlHost()->CloseContextMenus();
  host->DestroyControls();
}

// The picture with the menus open as the host draws it over the previous frame and as a whole
// frame draws it: the same, pixel for pixel. The menus are closed again and that frame drawn.
bool PartialFrameMatchesWholeFrame(CCustomControlGL* host) {
  CLogoButton::PopSubMenuWithNoClick(CLogoButton::SubMenuUndo);
  const int partialBefore = host->GetPartialFrameCount();
  const QImage partial = host->grabFramebuffer();
  const bool drawnPartially = host->GetPartialFrameCount() > partialBefore;
  host->Invalidate();
  const QImage whole = host->grabFramebuffer();
  CloseMenus(host);
  host->grabFramebuffer();
  return drawnPartially && !partial.isNull() && partial == whole;
}

// One iteration: the menus opened and their frame drawn (whole after a repaint request of the
// host), timed; then closed, untimed.
void OpenLogoMenu(benchmark::State& state, bool whole) {
  CCustomControlGL* host = Host();
  CLogoButton* logo = host->IsCreated() ? CLogoButton::Find() : nullptr;
  if (!logo) {
    state.SkipWithError("no OpenGL 3.3 core context or no logo button");
    return;
  }
  if (!PartialFrameMatchesWholeFrame(host)) {
    state.SkipWithError("the menus' frame drawn over the previous one differs from a whole frame");
    return;
  }
  host->makeCurrent();
  auto* gl = host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  DrawFrame(host, gl);
  qint64 timed = 0;
  const int partialBefore = host->GetPartialFrameCount();
  for (auto _ : state) {
    QElapsedTimer wall;
    wall.start();
    CLogoButton::PopSubMenuWithNoClick(CLogoButton::SubMenuUndo);
    if (!UndoListOpen(logo)) {
      state.SkipWithError("the Undo list did not open with 30 entries");
      break;
    }
    if (whole) host->Invalidate();
    DrawFrame(host, gl);
    timed += wall.nsecsElapsed();
    state.PauseTiming();
    CloseMenus(host);
    // The frame that takes the menus away, so that each iteration opens them over the same picture.
    DrawFrame(host, gl);
    state.ResumeTiming();
  }
  ReportFrameShare(state, double(timed) / 1e9);
  // Half the frames drawn are the menus' (the other half take them away).
  state.counters["partial_frames"] = double(host->GetPartialFrameCount() - partialBefore) /
                                     double(std::max<int64_t>(1, 2 * state.iterations()));
  host->doneCurrent();
}

void BM_OpenLogoMenuWithUndoList(benchmark::State& state) {
  OpenLogoMenu(state, false);
}

void BM_OpenLogoMenuWithUndoListWholeFrame(benchmark::State& state) {
  OpenLogoMenu(state, true);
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
    CloseMenus(host);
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
BENCHMARK(BM_OpenLogoMenuWithUndoListWholeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLogoMenuWithUndoList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutMenu)->Unit(benchmark::kMillisecond);
