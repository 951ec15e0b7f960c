// A Spinner zone drag step with the Transform window open against the same step with it closed.
//
// The step is what each mouse move of a Spinner zone drag runs in the animation context: the
// previous execution is reverted, then the transform core turns the selected keys of the selection
// (50 joints of a character, one selected key each in the current layer) about Z. With the window
// open, the step is followed by what the toolkit does after every command: the window's refresh
// (one Update, since the drag changed the keys of every selected track) and the repaint of its
// value edits (each reads its value again). Goal: the open window costs at most 1.2 times the
// closed one.
#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/MedianRatios.h"
#include "bench/support/TurnedJoints.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"
#include "transformui/SpinnerDialog.h"
#include "transformui/TransformDialog.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderFloatEditBase.h"
#include "views/ActionTransformAxis.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <vector>

namespace {

constexpr size_t kTurned = 50;
constexpr int kAxisZ = 2;
constexpr float kSwept = 0.5f;

// The turned joints with the current time on the selected key.
struct TurnDocument : benchsupport::TurnedJoints {
  TurnDocument()
      : benchsupport::TurnedJoints(benchsupport::BuildTurnedJoints(kTurned, benchsupport::AtTheSelectedKey)) {
  }
  ~TurnDocument() { benchsupport::ReleaseTurnedJoints(*this); }
};

TurnDocument* turnDocument = nullptr;

TurnDocument& Document() {
  if (!turnDocument) turnDocument = new TurnDocument;
  return *turnDocument;
}

// The toolkit's work after the command: the window's refresh and the repaint of its value edits.
void AfterCommand(CTransformDialog* window) {
  window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  for (CRenderControl* control : window->GetEdits())
    if (auto* edit = dynamic_cast<CRenderFloatEditBase*>(control)) edit->RefreshValue();
}

void BM_ZoneDragStepWindowClosed(benchmark::State& state) {
  TurnDocument& document = Document();
  benchsupport::DragSteps(state, document, kAxisZ, kSwept);
  benchsupport::EndDrag(document);
}
BENCHMARK(BM_ZoneDragStepWindowClosed)->Unit(benchmark::kMillisecond);

void BM_ZoneDragStepWindowOpen(benchmark::State& state) {
  TurnDocument& document = Document();
  CControlHost host;
  auto* window = static_cast<CTransformDialog*>(CTransformDialog::DialogReg.CreateDialog(host.GetRoot()));
  window->RecCallMessageMethod(&CRenderControl::OnSelectionChanged);
  AfterCommand(window);
  if (window->GetShownObject() != document.joints.back() || !window->GetShownTrack()) {
    state.SkipWithError("the window does not show the last selected joint's track");
    return;
  }
  const unsigned updates = window->GetUpdateCount();
  const size_t n = benchsupport::DragSteps(state, document, kAxisZ, kSwept, [window] { AfterCommand(window); });
  state.counters["updates per step"] =
      benchmark::Counter(double(window->GetUpdateCount() - updates) / double(std::max<size_t>(n, 1)));
  benchsupport::EndDrag(document);
  window->DestroyWindow();
  host.DestroyControls();
}
BENCHMARK(BM_ZoneDragStepWindowOpen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunSpinnerDragBenchmarks(
      argc, argv,
      {{"one Spinner zone drag step on 50 joints with the Transform window open against closed",
        "BM_ZoneDragStepWindowOpen", "BM_ZoneDragStepWindowClosed"}},
      [] { delete turnDocument; });
}
