// The weight brush's step on a skinned grid of 448 x 448 vertices (200,704), front and back: the
// deformed positions, the projection of every vertex, the weights under the brush moved toward their
// targets, and the repaint request. BM_BrushToolStep is one step as the tool takes it from a mouse
// move during a stroke; BM_PainterStepAlone the painter's step alone, so that the tool's own share
// shows as their difference. Goal: a tool step under 16.7 ms (one frame at 60 frames a second), the
// tool's share at most 10 % of the painter's step.
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "bench/support/PaintedGrid.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/core/HostInput.h"
#include "views/ActionPaint.h"
#include "views/PomeliaViewPainter.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kSide = 448;

using Painted = PaintedGrid;

Painted& Setup() {
  static Painted painted = BuildPaintedGrid(kSide);
  return painted;
}

// The vertices the last step moved off their even share.
void Count(benchmark::State& state, const Painted& p, bool painted) {
  if (!painted) state.SkipWithError("the brush painted nothing");
  size_t reached = 0;
  for (const CVertexWeightArray& weights : p.mesh->GetSkinWeightArray())
    if (std::fabs(weights.GetWeight(1) - 0.5f) > 1e-4f) ++reached;
  state.counters["vertices"] = static_cast<double>(p.mesh->GetVertexArray().size());
  state.counters["painted"] = static_cast<double>(reached);
}

void BM_PainterStepAlone(benchmark::State& state) {
  Painted& p = Setup();
  CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  bool remove = false;
  bool painted = true;
  int side = 0;
  for (auto _ : state) {
    state.PauseTiming();
    painter->ClearPaintTargetsMap();
    SetMemberValue(preferences, CSkinWorkshopPreferences::__IsAltMode, remove);
    remove = !remove;
    side = 1 - side;
    state.ResumeTiming();
    painted &= painter->DoAt(false, p.centre + QPoint(side * 40, 0));
  }
  Count(state, p, painted);
}
BENCHMARK(BM_PainterStepAlone)->Unit(benchmark::kMillisecond);

void BM_BrushToolStep(benchmark::State& state) {
  Painted& p = Setup();
  CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__TransformMode, int32_t{5});
  CUserActionManager* manager = CUserActionManager::Get();
  manager->BeginInteractiveAction(CActionPaint::ActionInfo);
  auto* brush = static_cast<CActionPaint*>(manager->GetActiveTool());
  // The press takes the mouse; the moves then paint, one step each (40 pixels apart, beyond the
  // step distance).
  brush->OnLButtonDown(CHostInput::FlagLeft, p.centre);
  bool painted = true;
  int side = 0;
  for (auto _ : state) {
    state.PauseTiming();
    painter->ClearPaintTargetsMap();
    SetMemberValue(preferences, CSkinWorkshopPreferences::__Value, side == 0 ? 0.1f : 0.05f);
    side = 1 - side;
    const QPoint before = brush->GetLastStepPoint();
    state.ResumeTiming();
    brush->OnMouseMove(CHostInput::FlagLeft, p.centre + QPoint(side * 40, 0));
    state.PauseTiming();
    painted &= brush->GetLastStepPoint() != before;
    state.ResumeTiming();
  }
  brush->OnLButtonUp(0, p.centre);
  manager->EndInteractiveAction();
  Count(state, p, painted);
}
BENCHMARK(BM_BrushToolStep)->Unit(benchmark::kMillisecond);

}  // namespace
