// The Picker on a character of 1,000 joints, all keyed in the current layer.
//
// A Spinner zone drag step (the previous execution reverted, then the selected keys of 50 joints
// turned about Z) with the Picker open against the same step with it closed: with the window open,
// the step is followed by the window's refresh, in which the list rebuilds its 1,000 rows once
// (the keys changed) and keeps its per-row buttons. Goal: the open window costs at most 1.2 times
// the closed one. Then, in edit-layer mode (a hammer on every row): the refresh after a rename,
// the rebuild after a change of keys, which keeps the 1,000 hammers, and a rebuild from empty,
// which makes them.
#include "animation/AnimStack.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "bench/support/MedianRatios.h"
#include "bench/support/TurnedJoints.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/PickerControlList.h"
#include "rig/PickerDialog.h"
#include "scene/Joint.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <vector>

namespace {

constexpr size_t kJoints = 1000;
constexpr size_t kTurned = 50;
constexpr int kAxisZ = 2;
constexpr float kSwept = 0.5f;

// The turned joints, the first 50 of 1,000 selected, with the current time on the selected key.
struct TurnDocument : benchsupport::TurnedJoints {
  TurnDocument()
      : benchsupport::TurnedJoints(
            benchsupport::BuildTurnedJoints(kJoints, benchsupport::AtTheSelectedKey, kTurned)) {}
  ~TurnDocument() { benchsupport::ReleaseTurnedJoints(*this); }
};

TurnDocument* turnDocument = nullptr;

TurnDocument& Document() {
  if (!turnDocument) turnDocument = new TurnDocument;
  return *turnDocument;
}

// The toolkit's work after the command: the window's refresh.
void AfterCommand(CPickerDialog* window) {
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
}

void BM_ZoneDragStepPickerClosed(benchmark::State& state) {
  TurnDocument& document = Document();
  benchsupport::DragSteps(state, document, kAxisZ, kSwept);
  benchsupport::EndDrag(document);
}
BENCHMARK(BM_ZoneDragStepPickerClosed)->Unit(benchmark::kMillisecond);

CPickerDialog* OpenPicker(CControlHost& host) {
  auto* window = static_cast<CPickerDialog*>(CPickerDialog::DialogReg.CreateDialog(host.GetRoot()));
  window->GetList()->SetLocalRect(QRectangle(0, 60, 199, 459));
  AfterCommand(window);
  return window;
}

void BM_ZoneDragStepPickerOpen(benchmark::State& state) {
  TurnDocument& document = Document();
  CControlHost host;
  CPickerDialog* window = OpenPicker(host);
  if (window->GetList()->GetCount() != kJoints) {
    state.SkipWithError("the Picker does not list the character's joints");
    return;
  }
  benchsupport::DragSteps(state, document, kAxisZ, kSwept, [window] { AfterCommand(window); });
  benchsupport::EndDrag(document);
  window->DestroyWindow();
  host.DestroyControls();
}
BENCHMARK(BM_ZoneDragStepPickerOpen)->Unit(benchmark::kMillisecond);

// Edit-layer mode for the rebuild benchmarks: every joint listed with its hammer.
struct EditLayerMode {
  explicit EditLayerMode(TurnDocument& document) : _document(document) {
    _document.layer->ModifyFlags(CAnimStack::FlagControllerEditing, 0);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Edit layer"), 0);
  }
  ~EditLayerMode() {
    _document.layer->ModifyFlags(0, CAnimStack::FlagControllerEditing);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Edit layer"), 0);
  }
  TurnDocument& _document;
};

void BM_RefreshAfterRename(benchmark::State& state) {
  TurnDocument& document = Document();
  EditLayerMode mode(document);
  CControlHost host;
  CPickerDialog* window = OpenPicker(host);
  size_t n = 0;
  for (auto _ : state) {
    document.joints[500]->SetName(CAtom((n++ & 1) ? "Renamed" : "Joint500"));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Rename"), 0);
    AfterCommand(window);
    benchmark::ClobberMemory();
  }
  window->DestroyWindow();
  host.DestroyControls();
}
BENCHMARK(BM_RefreshAfterRename)->Unit(benchmark::kMillisecond);

void BM_RebuildKeepingHammers(benchmark::State& state) {
  TurnDocument& document = Document();
  EditLayerMode mode(document);
  CControlHost host;
  CPickerDialog* window = OpenPicker(host);
  if (window->GetList()->GetHammerButtons().size() != kJoints + 1) {
    state.SkipWithError("the Picker shows no hammer per row");
    return;
  }
  for (auto _ : state) {
    window->GetList()->MarkForRebuild();
    AfterCommand(window);
    benchmark::ClobberMemory();
  }
  window->DestroyWindow();
  host.DestroyControls();
}
BENCHMARK(BM_RebuildKeepingHammers)->Unit(benchmark::kMillisecond);

void BM_RebuildFromEmpty(benchmark::State& state) {
  TurnDocument& document = Document();
  EditLayerMode mode(document);
  CControlHost host;
  for (auto _ : state) {
    CPickerDialog* window = OpenPicker(host);
    benchmark::ClobberMemory();
    state.PauseTiming();
    window->DestroyWindow();
    host.DestroyControls();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RebuildFromEmpty)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunSpinnerDragBenchmarks(
      argc, argv,
      {{"one Spinner zone drag step on 50 of 1,000 joints with the Picker open against closed",
        "BM_ZoneDragStepPickerOpen", "BM_ZoneDragStepPickerClosed"},
       {"a rebuild from empty against one that keeps the hammers", "BM_RebuildFromEmpty",
        "BM_RebuildKeepingHammers"}},
      [] { delete turnDocument; });
}
