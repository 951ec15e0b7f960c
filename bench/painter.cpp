// One step of the weight brush over a skinned grid of 224 x 224 vertices (50,176), front and back:
// the deformed positions, the projection of every vertex, and the weights of the vertices under a
// brush of 86 pixels moved toward their targets through one undoable array write. Goal: under
// 33 ms, two steps a frame at 60 frames a second being out of reach for such meshes anyway.
#include "app/preferences/SkinWorkshopPreferences.h"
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
#include "views/PomeliaViewPainter.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kSide = 224;

using Painted = PaintedGrid;

Painted& Setup() {
  static Painted painted = BuildPaintedGrid(kSide);
  return painted;
}

void BM_PainterStep(benchmark::State& state) {
  Painted& p = Setup();
  CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  bool remove = false;
  bool painted = true;
  for (auto _ : state) {
    // Each step starts a stroke of its own and takes back what the previous one gave.
    state.PauseTiming();
    painter->ClearPaintTargetsMap();
    SetMemberValue(preferences, CSkinWorkshopPreferences::__IsAltMode, remove);
    remove = !remove;
    state.ResumeTiming();
    painted &= painter->DoAt(false, p.centre);
  }
  if (!painted) state.SkipWithError("the brush painted nothing");
  // The vertices the last step moved off their even share.
  size_t reached = 0;
  for (const CVertexWeightArray& weights : p.mesh->GetSkinWeightArray())
    if (std::fabs(weights.GetWeight(1) - 0.5f) > 1e-4f) ++reached;
  state.counters["vertices"] = static_cast<double>(p.mesh->GetVertexArray().size());
  state.counters["painted"] = static_cast<double>(reached);
}
BENCHMARK(BM_PainterStep)->Unit(benchmark::kMillisecond);

}  // namespace
