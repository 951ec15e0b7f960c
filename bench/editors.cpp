// The Stacker's key list on an off-screen OpenGL context (run under xvfb-run): painting and picking
// the page of rows in view, scrolled to the middle of a layer of 10,000 keys and of a layer of 100
// keys. Only the rows in view are drawn and picked, so both layers should cost about the same
// (goal: within 1.5x). Each paint ends with glFinish so that the driver's work is counted. The
// ratios printed at the end are those of the medians of the repetitions.
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/RenderKeyList.h"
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

constexpr int kWidth = 200;
constexpr int kHeight = 600;

CSandboxHost* Host() {
  return benchsupport::SandboxFontHost(kWidth, kHeight);
}

// A document whose current layer has `keys` keys five frames apart (and its closing entry), the
// animation context on, so that the dialog manager follows the layer.
struct Document : benchsupport::LayersDocument {
  explicit Document(uint32_t keys) : benchsupport::LayersDocument(1, keys, 5) {}
};

// Paints (or, with `pick`, picks) the page of rows in the middle of a layer of `keys` keys.
void DrawPage(benchmark::State& state, uint32_t keys, bool pick) {
  CSandboxHost* host = Host();
  if (!host->IsReady()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  Document document(keys);
  CControlHost controls;
  auto* list = new CRenderKeyList(controls.GetRoot());
  list->ResizeWindow(kWidth, kHeight);
  list->Sync();
  if (list->GetStack() != document.stack || list->GetRowCount() < static_cast<int>(keys)) {
    state.SkipWithError("the key list does not show the layer");
    return;
  }
  list->SetScrollPos(0, list->GetRowCount() / 2);
  // Outside the measure: the first draw makes the glyphs and the programs.
  list->Render();
  GLF()->glFinish();
  for (auto _ : state) {
    if (pick) {
      unsigned id = 1;
      list->PaintPick(id);
      list->RenderPickUsefulChildren(id, false);
      benchmark::DoNotOptimize(id);
    } else {
      list->Render();
    }
    GLF()->glFinish();
  }
  state.counters["keys"] = keys;
  state.counters["edits"] = static_cast<double>(list->GetTimeEdits().size());
}

void BM_StackerPaint100(benchmark::State& state) {
  DrawPage(state, 100, false);
}
void BM_StackerPaint10000(benchmark::State& state) {
  DrawPage(state, 10000, false);
}
void BM_StackerPick100(benchmark::State& state) {
  DrawPage(state, 100, true);
}
void BM_StackerPick10000(benchmark::State& state) {
  DrawPage(state, 10000, true);
}

BENCHMARK(BM_StackerPaint100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StackerPaint10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StackerPick100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StackerPick10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"Stacker page paint, 10,000 keys / 100 keys", "BM_StackerPaint10000", "BM_StackerPaint100"},
       {"Stacker page pick, 10,000 keys / 100 keys", "BM_StackerPick10000", "BM_StackerPick100"}});
}
