// Mouse-move dispatch over open dialogs (run under xvfb-run): 20 generic dialogs of 30 text
// buttons each on the GL host, the pointer moving across them. One move costs an interface pick
// (the tree brought up to date, then the controls that can cover the cursor pixel drawn in pick
// colours and that pixel read back) and the routing to the hovered control; BM_InterfacePick
// measures one pick alone, so a dispatch that refreshed the pick target twice per move would cost
// about one move plus one pick. BM_InterfacePickSamePoint picks again where nothing changed, which
// reuses the last answer. Reported per move against a 16.7 ms frame.
#include "bench/support/BenchGLHost.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/host/CustomControlGL.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDialogs = 20;
constexpr int kControls = 30;
constexpr double kFrameMs = 1000.0 / 60.0;

class BenchDialog : public CGenericDialog {
 public:
  explicit BenchDialog(CRenderControl* parent) : CGenericDialog(parent, 147) {}
};

CCustomControlGL* Host() {
  static CCustomControlGL* host = [] {
    CCustomControlGL* h = pombench::StartGLHost("bench_dialogs", 1600, 900);
    if (h->IsCreated()) {
      for (int d = 0; d < kDialogs; ++d) {
        auto* dialog = new BenchDialog(h->GetRoot());
        dialog->SetLocalRect(QRectangle(0, 0, 169, 30 + kControls * 14));
        dialog->MoveWindow(10 + (d % 8) * 190, 10 + (d / 8) * 290);
        for (int c = 0; c < kControls; ++c) {
          auto* button = new CRenderButtonText(dialog, 1000 + c, QStringLiteral("Button %1").arg(c));
          button->SetLocalRect(QRectangle(4, 26 + c * 14, 160, 26 + c * 14 + 12));
        }
      }
      h->grabFramebuffer();
      QCoreApplication::processEvents();
    }
    return h;
  }();
  return host;
}

// Points that cross dialogs, their buttons and the gaps between them.
QPoint PointAt(int64_t i) {
  return QPoint(15 + int((i * 37) % 1500), 15 + int((i * 53) % 800));
}

void ReportFrameShare(benchmark::State& state, double seconds) {
  const double ms = seconds * 1000.0 / double(std::max<int64_t>(1, state.iterations()));
  state.counters["percent_of_frame"] = ms / kFrameMs * 100.0;
}

void BM_MouseMoveOverDialogs(benchmark::State& state) {
  CCustomControlGL* host = Host();
  if (!host->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  int64_t i = 0;
  QElapsedTimer wall;
  wall.start();
  for (auto _ : state) {
    const QPoint p = PointAt(i++);
    QMouseEvent move(QEvent::MouseMove, p, host->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &move);
  }
  ReportFrameShare(state, double(wall.nsecsElapsed()) / 1e9);
}

void BM_InterfacePick(benchmark::State& state) {
  CCustomControlGL* host = Host();
  if (!host->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  int64_t i = 0;
  unsigned part = 0;
  QElapsedTimer wall;
  wall.start();
  for (auto _ : state) {
    host->makeCurrent();
    benchmark::DoNotOptimize(host->InterfacePick(PointAt(i++), part));
    host->doneCurrent();
  }
  ReportFrameShare(state, double(wall.nsecsElapsed()) / 1e9);
}

void BM_InterfacePickSamePoint(benchmark::State& state) {
  CCustomControlGL* host = Host();
  if (!host->IsCreated()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  unsigned part = 0;
  QElapsedTimer wall;
  wall.start();
  for (auto _ : state) {
    host->makeCurrent();
    benchmark::DoNotOptimize(host->InterfacePick(PointAt(7), part));
    host->doneCurrent();
  }
  ReportFrameShare(state, double(wall.nsecsElapsed()) / 1e9);
}

BENCHMARK(BM_MouseMoveOverDialogs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterfacePick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterfacePickSamePoint)->Unit(benchmark::kMicrosecond);

}  // namespace
