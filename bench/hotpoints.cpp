// The hot point's release placement on a character of 200,000 triangles (run under xvfb-run): the
// mesh under the cursor is picked in the focused view, then the mouse ray's crossings of that
// mesh give the midpoint between its first and its last surface. The figure's two legs stand one
// behind the other, so the ray through them crosses four surfaces. Held against one picking pass
// of the focused view: the placement should cost at most five passes and stay under 100 ms.
#include "autorig/ActionHotPoint.h"
#include "bench/support/BenchGLHost.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

// Two legs (z from -12 to -4 and from 4 to 16), each a grid-walled box of `n` x `n` quads a face:
// 2 x 6 x n x n x 2 triangles.
CMesh* BuildFigure(CScene* scene, int n) {
  std::vector<Vec4f> vertices;
  std::vector<uint32_t> corners;
  std::vector<CPolygon> polygons;
  const auto box = [&](Vec3f low, Vec3f high) {
    // Each face as an n x n grid of quads on its plane.
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        for (int j = 0; j <= n; ++j)
          for (int i = 0; i <= n; ++i) {
            Vec3f p;
            p[axis] = side ? high[axis] : low[axis];
            p[u] = low[u] + (high[u] - low[u]) * float(i) / float(n);
            p[v] = low[v] + (high[v] - low[v]) * float(j) / float(n);
            vertices.emplace_back(p, 1.f);
          }
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) {
            CPolygon polygon;
            const uint32_t a = base + uint32_t(j * (n + 1) + i);
            for (uint32_t corner : {a, a + 1, a + uint32_t(n) + 2, a + uint32_t(n) + 1}) {
              polygon.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
              corners.push_back(corner);
            }
            polygons.push_back(polygon);
          }
      }
  };
  box(Vec3f(-3.f, 0.f, -12.f), Vec3f(3.f, 18.f, -4.f));
  box(Vec3f(-3.f, 0.f, 4.f), Vec3f(3.f, 18.f, 16.f));
  CMesh* mesh = CMesh::Create_();
  mesh->SetName(CAtom(QStringLiteral("Figure")));
  mesh->SetParent(scene);
  SetMemberValue(mesh, CMesh::__VertexArray, vertices);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
  return mesh;
}

struct Bench : pombench::SceneHost {
  QPoint point;
};

Bench& Setup() {
  static Bench bench = [] {
    Bench b{pombench::StartSceneHost("bench_hotpoints", 1280, 720), QPoint()};
    if (!b.scene) return b;
    // 2 boxes x 6 faces x 91 x 91 quads x 2 triangles: 198,744 triangles.
    BuildFigure(b.scene, 91);
    CDialogManager::Get()->OnFileChanged();
    CPomeliaView* view = b.scene->GetFocusedView();
    if (view && view->m_camera) {
      // Level with the legs' middle, 90 units in front, looking along -Z.
      SetMemberValue(view->m_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 9.f, 90.f)));
      // Through the middle of both legs from the front camera's side.
      b.point =
          QPoint((view->m_rect.left + view->m_rect.right) / 2, (view->m_rect.top + view->m_rect.bottom) / 2);
    }
    QCoreApplication::processEvents();
    return b;
  }();
  return bench;
}

void BM_OnePickingPass(benchmark::State& state) {
  Bench& bench = Setup();
  if (!pombench::SceneReady(state, bench)) return;
  bench.host->makeCurrent();
  std::vector<std::pair<CObject3D*, unsigned>> candidates;
  std::pair<CObject3D*, unsigned> picked(nullptr, 0);
  for (auto _ : state) {
    bench.scene->ViewPick(candidates, bench.point, picked, false, nullptr, nullptr);
    benchmark::DoNotOptimize(picked);
  }
  bench.host->doneCurrent();
}

void BM_HotPointReleasePlacement(benchmark::State& state) {
  Bench& bench = Setup();
  if (!pombench::SceneReady(state, bench)) return;
  bench.host->makeCurrent();
  // A probe: the placement as the release computes it, without running the tool's command.
  CActionHotPoint tool;
  Vec4f at(0.f);
  for (auto _ : state) {
    const bool placed = tool.PlaceElement(bench.point, true, true, &at);
    benchmark::DoNotOptimize(placed);
    benchmark::DoNotOptimize(at);
  }
  // 2 when the ray met the four surfaces (16 and -12 the first and the last).
  state.counters["z"] = at.z;
  bench.host->doneCurrent();
}

}  // namespace

BENCHMARK(BM_OnePickingPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HotPointReleasePlacement)->Unit(benchmark::kMillisecond)->UseRealTime();
