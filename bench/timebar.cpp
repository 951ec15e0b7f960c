// The time bar window on an off-screen OpenGL context (run under xvfb-run): painting and picking 20
// layer rows with 100 frames in view, once for layers of 2,000 keys (five frames apart, the view
// in the middle of them) and once for layers of 100 keys one frame apart, all in view. Keys out of
// view cost only their place in the pick identifiers, so both should cost about the same (goal:
// within 1.5x); a paint should fit well inside a 60 Hz frame (16.7 ms). Each pass ends with
// glFinish so that the driver's work is counted. The ratios printed at the end are those of the
// medians of the repetitions.
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/TimelineDialog.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/LayersDocument.h"
#include "bench/support/MedianRatios.h"
#include "bench/support/SandboxFontHost.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/GLFunctions.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <QApplication>
#include <QOpenGLFunctions_3_3_Core>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kLayers = 20;

CSandboxHost* Host() {
  return benchsupport::SandboxFontHost(kWidth, kHeight);
}

// A document whose current animation has kLayers layers of `keys` keys `spacing` frames apart, the
// animation context on, the time bar showing 100 frames from `first`.
struct Document : benchsupport::LayersDocument {
  Document(uint32_t keys, int32_t spacing, int32_t first) : benchsupport::LayersDocument(kLayers, keys, spacing) {
    CTimeBarInfo bar;
    bar.start = 0;
    bar.end = static_cast<int32_t>(keys) * spacing;
    bar.visibleStart = first;
    bar.visibleLength = 100;
    scene->SetTimeBarInfo(bar);
    SetMemberValue(CTimelinePreferences::Find(), CTimelinePreferences::__NbVisibleStacks, int32_t(kLayers));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Time bar"), 0);
  }
};

void Draw(benchmark::State& state, uint32_t keys, int32_t spacing, int32_t first, bool pick) {
  CSandboxHost* host = Host();
  if (!host->IsReady()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  Document document(keys, spacing, first);
  CControlHost controls;
  auto* bar = new CTimelineDialog(controls.GetRoot());
  bar->UpdateSize(QRectangle(0, 0, kWidth - 1, kHeight - 1));
  bar->OnRefresh();
  if (bar->GetVisibleStackCount() != kLayers) {
    state.SkipWithError("the time bar does not show the layers");
    return;
  }
  // Outside the measure: the first passes make the glyphs, the programs and the warning lists.
  bar->Paint();
  unsigned warm = 1;
  bar->PaintPick(warm);
  GLF()->glFinish();
  for (auto _ : state) {
    if (pick) {
      unsigned id = 1;
      bar->PaintPick(id);
      benchmark::DoNotOptimize(id);
    } else {
      bar->Paint();
      bar->SpecialPaint();
    }
    GLF()->glFinish();
  }
  unsigned picked = 0;
  for (unsigned n : bar->GetKeysPerRow()) picked += n;
  state.counters["keys"] = keys;
  state.counters["picked"] = picked;
}

void BM_TimeBarPaint100(benchmark::State& state) {
  Draw(state, 100, 1, 0, false);
}
void BM_TimeBarPaint2000(benchmark::State& state) {
  Draw(state, 2000, 5, 5000, false);
}
void BM_TimeBarPick100(benchmark::State& state) {
  Draw(state, 100, 1, 0, true);
}
void BM_TimeBarPick2000(benchmark::State& state) {
  Draw(state, 2000, 5, 5000, true);
}

BENCHMARK(BM_TimeBarPaint100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeBarPaint2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeBarPick100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeBarPick2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"Time bar paint, 20 x 2,000 keys / 20 x 100 keys", "BM_TimeBarPaint2000", "BM_TimeBarPaint100"},
       {"Time bar pick, 20 x 2,000 keys / 20 x 100 keys", "BM_TimeBarPick2000", "BM_TimeBarPick100"}});
}
