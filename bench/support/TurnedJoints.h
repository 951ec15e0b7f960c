#pragma once
// A document for the benchmarks that turn a selection of keyed joints: Hero > Root > Joint k (the
// first ones selected, placed on a small grid), one animation with one transform layer keyed at 0, 10 and 20
// (30 closes it), a track per joint and the key at 10 selected, shown in the animation context.
// Also the transform core's turn about one axis, as the axis and Spinner commands hand it over, the
// Spinner zone drag step made of it, a benchmark loop of such steps, and the program start of the
// benchmarks that drag so.

#include "bench/support/MedianRatios.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

class CAnimation;
class CAnimStack;
class CAnimTrackMRS;
class CFileObject;
class CJoint;
class CScene;

namespace benchsupport {

struct TurnedJoints {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CAnimation* animation = nullptr;
  CAnimStack* layer = nullptr;
  std::vector<CJoint*> joints;
  std::vector<CAnimTrackMRS*> tracks;
};

// Builds the document of `count` joints, the first `selected` of them (all by default) selected, and
// makes it the workspace's active file. `prepare`, when given, runs on the built document before it
// is activated (to set times, make layouts). The creation and the selection are closed as two undo
// steps. Release with ReleaseTurnedJoints.
TurnedJoints BuildTurnedJoints(size_t count, void (*prepare)(TurnedJoints&) = nullptr,
                               size_t selected = std::numeric_limits<size_t>::max());
void ReleaseTurnedJoints(TurnedJoints& document);

// The transform core's rotation of the selection by `angle` radians about `axis` in the Spinner's
// current mode and orientation, left open as the drag's transient execution.
void TurnSelection(CScene* scene, int axis, float angle);

// One step of a Spinner zone drag: the previous step's open execution undone, then the turn of the
// selection by `angle` about `axis`, left open in its turn.
void DragStep(TurnedJoints& document, int axis, float angle);

// A benchmark's loop of drag steps about `axis`, swinging between `angle` + 0.1 and `angle`, each
// followed by `after` when given (the toolkit's work after the command). Returns the number of steps;
// the last one is left open (EndDrag closes it).
size_t DragSteps(benchmark::State& state, TurnedJoints& document, int axis, float angle,
                 const std::function<void()>& after = nullptr);
// Reverts the drag's open step and closes the undo step.
void EndDrag(TurnedJoints& document);

// The program of a drag benchmark: the application, the Spinner's preferences in a folder of the
// run's own (rotate mode, no combined move and rotate), the benchmarks run with the median ratios of
// `pairs`; then `release` (the benchmark's documents) and the preferences' and keys' statics.
int RunSpinnerDragBenchmarks(int argc, char** argv, std::vector<RatioPair> pairs, void (*release)());

// The current time of the animation and of the scene set to the selected key (10): a `prepare` for
// BuildTurnedJoints.
void AtTheSelectedKey(TurnedJoints& document);

}  // namespace benchsupport
