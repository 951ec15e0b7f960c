// The matching window's drop (run under xvfb-run): 200 source rows, 200 targets in the stock, none
// paired by name. One iteration drops ten selected stock targets onto the rows with the mouse
// (press, the start-drag distance, moves over the target column, release), which runs the drop, the
// matching pass, the hierarchy check and the stock sort, then draws the frame (checked first to give
// the picture a whole frame gives; the drop selects the dropped objects in the scene, so the host
// draws it whole). BM_RepaintOnly draws the window's repaint alone, which the host draws only where
// the window lies; BM_DropTenRows reports its cost against a 16.7 ms frame and as a ratio to that
// repaint, and BM_DropTenRowsWholeFrame the same drop with the frame asked whole.
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/BenchGLHost.h"
#include "exchange/MatchingDialog.h"
#include "exchange/MatchingLists.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/host/CustomControlGL.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

constexpr int kRows = 200;
constexpr int kDropped = 10;
constexpr double kFrameMs = 1000.0 / 60.0;

struct Setup {
  CCustomControlGL* host = nullptr;
  CSloughToTargetDialog* dialog = nullptr;
  std::vector<CDataObject*> sources;
  std::vector<CDataObject*> targets;
};

// A chain of `count` joints under a new character of the current scene, named by `name`.
std::vector<CDataObject*> Chain(CScene* scene, const char* character, int count, QString (*name)(int)) {
  auto* root = static_cast<CCharacter*>(CCharacter::Create_());
  root->SetName(CAtom(QString::fromLatin1(character)));
  root->SetParent(scene);
  std::vector<CDataObject*> joints;
  CDataObject* parent = root;
  for (int i = 0; i < count; ++i) {
    CJoint* joint = static_cast<CJoint*>(CJoint::Create_());
    joint->SetName(CAtom(name(i)));
    joint->SetParent(parent);
    joints.push_back(joint);
    parent = joint;
  }
  return joints;
}

QString SourceName(int i) {
  return QStringLiteral("Bone%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Letters only: no source key matches them.
QString TargetName(int i) {
  return QStringLiteral("Part") + QChar('A' + i / 26) + QChar('a' + i % 26);
}

Setup& Get() {
  static Setup setup = [] {
    Setup s;
    s.host = pombench::StartGLHost("bench_matching", 1600, 900);
    if (!s.host->IsCreated()) return s;
    CScene* scene = CWorkspaceManager::Get()->GetCurrentScene<CScene>();
    s.sources = Chain(scene, "Source", kRows, &SourceName);
    s.targets = Chain(scene, "Target", kRows, &TargetName);
    s.dialog =
        static_cast<CSloughToTargetDialog*>(CSloughToTargetDialog::DialogReg.CreateDialog(s.host->GetRoot()));
    s.dialog->Initialize(CLocalString(636), CLocalString(638), s.sources, CLocalString(639), s.targets,
                         CLocalString(640), false);
    s.dialog->MoveWindow(100, 40);
    s.host->grabFramebuffer();
    QCoreApplication::processEvents();
    return s;
  }();
  return setup;
}

QPoint RowAt(const CRenderListCtrl* list, unsigned row) {
  const QRectangle rect = list->GetWindowRect();
  const int x = rect.left + 24;
  for (int y = rect.top + 1; y < rect.bottom; ++y)
    if (list->ComputeDragDestIndex(QPoint(x, y)) == int(row))
      return QPoint(x, y + list->GetItemHeight() / 2 - 1);
  return QPoint(-1, -1);
}

void Send(CCustomControlGL* host, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
  QMouseEvent event(type, at, host->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(host, &event);
}

double RepaintMs(Setup& s, int frames) {
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < frames; ++i) {
    s.dialog->Invalidate();
    pombench::DrawFrame(s.host);
  }
  return double(timer.nsecsElapsed()) / 1e6 / frames;
}

void BM_RepaintOnly(benchmark::State& state) {
  Setup& s = Get();
  if (!s.dialog) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  s.host->makeCurrent();
  for (auto _ : state) {
    s.dialog->Invalidate();
    pombench::DrawFrame(s.host);
  }
  s.host->doneCurrent();
}

// The dialog filled again, its frame drawn, the first ten stock rows selected; the press and
// release points of their drop onto the fourth row.
std::pair<QPoint, QPoint> PrepareDrop(Setup& s) {
  CSloughToTargetDialogStockList* stock = s.dialog->GetStockList();
  s.dialog->Initialize(CLocalString(636), CLocalString(638), s.sources, CLocalString(639), s.targets,
                       CLocalString(640), true);
  s.host->makeCurrent();
  pombench::DrawFrame(s.host);
  std::vector<unsigned> first(kDropped);
  for (unsigned i = 0; i < unsigned(kDropped); ++i) first[i] = i;
  stock->SelectDataArray(first);
  return {RowAt(stock, 0), RowAt(s.dialog->GetTargetList(), 3)};
}

// The drop with the mouse: press, the start-drag distance, moves over the target column, release.
void Drop(Setup& s, QPoint from, QPoint to) {
  const int step = QApplication::startDragDistance() + 2;
  Send(s.host, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Send(s.host, QEvent::MouseMove, from + QPoint(step, 0), Qt::NoButton, Qt::LeftButton);
  Send(s.host, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  Send(s.host, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  Send(s.host, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The frame after a drop as the host draws it and as a whole frame draws it: the same, pixel for
// pixel. (The drop selects the dropped objects in the scene, so the host draws that frame whole.)
bool FrameMatchesWholeFrame(Setup& s) {
  const auto [from, to] = PrepareDrop(s);
  s.host->doneCurrent();
  Drop(s, from, to);
  const QImage drawn = s.host->grabFramebuffer();
  s.host->Invalidate();
  const QImage whole = s.host->grabFramebuffer();
  return !drawn.isNull() && drawn == whole;
}

void DropTenRows(benchmark::State& state, bool wholeFrame) {
  Setup& s = Get();
  if (!s.dialog) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  if (!FrameMatchesWholeFrame(s)) {
    state.SkipWithError("the drop's frame differs from a whole frame");
    return;
  }
  QElapsedTimer wall;
  double elapsed = 0;
  int64_t landed = 0;
  const int partialBefore = s.host->GetPartialFrameCount();
  for (auto _ : state) {
    state.PauseTiming();
    const auto [from, to] = PrepareDrop(s);
    state.ResumeTiming();
    wall.restart();
    Drop(s, from, to);
    // The host's own event handling may leave its context; the frame is drawn in it.
    s.host->makeCurrent();
    if (wholeFrame) s.host->Invalidate();
    pombench::DrawFrame(s.host);
    elapsed += double(wall.nsecsElapsed()) / 1e6;
    state.PauseTiming();
    for (CDataObject* target : s.dialog->Targets()) landed += target != nullptr;
    s.host->doneCurrent();
    state.ResumeTiming();
  }
  if (landed != int64_t(kDropped) * state.iterations()) state.SkipWithError("the drop did not land ten rows");
  // Half the frames drawn are the drops' (the other half show the refilled dialog).
  state.counters["partial_frames"] = double(s.host->GetPartialFrameCount() - partialBefore) /
                                     double(std::max<int64_t>(1, 2 * state.iterations()));
  const double perDrop = elapsed / double(std::max<int64_t>(1, state.iterations()));
  s.host->makeCurrent();
  const double repaint = RepaintMs(s, 50);
  s.host->doneCurrent();
  state.counters["ms_per_drop"] = perDrop;
  state.counters["percent_of_frame"] = perDrop / kFrameMs * 100.0;
  state.counters["ratio_to_repaint"] = repaint > 0 ? perDrop / repaint : 0;
}

void BM_DropTenRows(benchmark::State& state) {
  DropTenRows(state, false);
}

void BM_DropTenRowsWholeFrame(benchmark::State& state) {
  DropTenRows(state, true);
}

BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropTenRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropTenRowsWholeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
