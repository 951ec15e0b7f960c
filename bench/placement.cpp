// Dialog placement: CInterfaceManager::UpdatePlacement of a dialog as large as the largest default
// entry (78 controls, one of them a size bar, and 342 placement nodes), which a size-bar drag runs
// on every mouse move. Each call moves the bar, so every call re-places children. Compare the time
// per call with a 16.7 ms frame.
#include "ui/core/ControlHost.h"
#include "ui/core/InterfaceManager.h"
#include "ui/placement/PlacementWriter.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/controls/RenderSizeBar.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr unsigned kDialog = 900;
constexpr unsigned kBar = 471;
constexpr unsigned kFirstControl = 1000;
constexpr int kControls = 77;    // besides the size bar
constexpr int kTwiceRight = 28;  // controls whose right edge is set a second time

// Two columns of controls, the first 60 above the size bar, the rest below it.
std::vector<uint8_t> LargeEntry() {
  CPlacementWriter w;
  w.DialogCount(1);
  w.Dialog(kDialog, 6);
  const auto id = [](int i) { return kFirstControl + static_cast<unsigned>(i); };
  // Left root: each control's left, then its right.
  w.Node(kDialog, 0, 1, kControls);
  for (int i = 0; i < kControls; ++i) {
    w.Node(id(i), 3 + (i % 2) * 82, 1, 1);
    w.Node(id(i), 80, 3, 0);
  }
  // Top root: the controls above the bar, top then bottom.
  w.Node(kDialog, 0, 2, 60);
  for (int i = 0; i < 60; ++i) {
    w.Node(id(i), 2 + (i / 2) * 20, 2, 1);
    w.Node(id(i), 18, 4, 0);
  }
  // Right root: a second right edge for some controls, flush with the dialog's right side.
  w.Node(kDialog, 0, 3, kTwiceRight);
  for (int i = 0; i < kTwiceRight; ++i) w.Node(id(2 * i + 1), -4, 3, 0);
  w.Node(kDialog, 0, 4, 0);
  // Bar roots: the controls below the bar hang from its bottom.
  w.Node(kBar, 0, 2, 0);
  w.Node(kBar, 0, 4, kControls - 60);
  for (int i = 60; i < kControls; ++i) {
    w.Node(id(i), 2 + ((i - 60) / 2) * 20, 2, 1);
    w.Node(id(i), 18, 4, 0);
  }
  return w.bytes;
}

void BM_UpdatePlacementLargestDialog(benchmark::State& state) {
  const std::vector<uint8_t> data = LargeEntry();
  CInterfaceManager* manager = CInterfaceManager::Get();
  manager->LoadPlacementInfo();
  if (!manager->HasEntry(kDialog) && !manager->LoadPlacementInfo(data.data(), data.size())) {
    state.SkipWithError("the placement data did not load");
    return;
  }
  CControlHost host;
  auto* dialog = new CRenderControl(host.GetRoot(), kDialog);
  dialog->SetLocalRect(QRectangle(0, 40, 169, 1039));
  for (int i = 0; i < kControls; ++i) {
    new CRenderControl(dialog, kFirstControl + static_cast<unsigned>(i));
    if (i == 59) new CRenderSizeBar(dialog, kBar, kFirstControl + 58);
  }
  auto* bar = static_cast<CRenderSizeBar*>(dialog->GetChild(kBar));
  if (dialog->GetChildren().size() != 78 || manager->CountNodes(kDialog) != 342) {
    state.SkipWithError("the dialog is not 78 controls and 342 nodes");
    return;
  }
  int step = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bar->SetBarOffset(640 + (step++ & 7));
    manager->UpdatePlacement(dialog);
    benchmark::DoNotOptimize(dialog->GetLocalRect());
  }
  // Wall time per call as a percentage of a 16.7 ms frame.
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  state.counters["frame_percent"] =
      100.0 * elapsed.count() / static_cast<double>(state.iterations()) / 0.0167;
  CInterfaceManager::Release();
}
BENCHMARK(BM_UpdatePlacementLargestDialog)->Unit(benchmark::kMicrosecond);

}  // namespace
