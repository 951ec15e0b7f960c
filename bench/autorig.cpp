// The auto-rigger's first step on a procedural humanoid of about 100,000 triangles with five
// fingers on each hand, at the program's voxel budgets (60 million for the body, 1.8 million for
// the hand): seconds per character. Also the selection of the hand's vertices near the surface
// voxels reached from the wrist, through the spatial grid against testing every vertex entry
// against every voxel; both selections are checked equal before timing.
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "autorig/ActionAutoRigger.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/HotPoint.h"
#include "autorig/tests/Humanoid.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "skinning/VoxelManager.h"
#include "ui/dialogs/DialogManager.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cfloat>
#include <tuple>
#include <vector>

namespace {

// Tessellation density for both figures, the rigged one in Setup and the one in Region, so
// changing it shifts the triangle counter and the voxel selection workload together.
constexpr int kSegments = 72;

// Built once by Setup and shared by every iteration. The pointers are plain, and nothing here
// destroys the objects behind them.
struct Bench {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;
  CMesh* mesh = nullptr;
  autorigtest::Humanoid body;
  size_t triangles = 0;
};

// Stores the mesh in two levels: polygons index corner entries, and corner entries index vertices.
// Every polygon gets corner entries of its own, even where neighbours share a vertex, so a vertex
// can occur in several entries. With a null parent the mesh is left outside any document, as
// Region needs.
CMesh* MakeMesh(const autorigtest::Humanoid& body, CDataObject* parent, size_t& triangles) {
  std::vector<Vec4f> vertices;
  std::vector<std::vector<uint32_t>> polygons;
  autorigtest::Tessellate(body, kSegments, vertices, polygons);
  std::vector<CPolygon> records;
  std::vector<uint32_t> corners;
  triangles = 0;
  for (const std::vector<uint32_t>& polygon : polygons) {
    CPolygon record;
    for (uint32_t vertex : polygon) {
      // The size is read before the push, so it is the slot the corner is about to take: after one
      // quad has filled 0 to 3, the next polygon starts at 4.
      record.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
      corners.push_back(vertex);
    }
    // A polygon of n corners counts as n - 2 triangles, a quad as 2. The subtraction is unsigned,
    // so it relies on polygons having at least two corners.
    triangles += polygon.size() - 2;
    records.push_back(record);
  }
  CMesh* mesh = CMesh::Create_();
  mesh->SetName(CAtom(QStringLiteral("Body")));
  if (parent) mesh->SetParent(parent);
  SetMemberValue(mesh, CMesh::__VertexArray, vertices);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, records);
  return mesh;
}

// The workspace, whose current document the dialog manager follows, is a widget: it needs the
// application object, made once, off-screen unless a platform is chosen.
void EnsureApplication() {
  // QApplication keeps referring to argc and argv for its whole life, so all three are static
  // rather than locals of this call.
  static int argc = 1;
  static char name[] = "bench_autorig";
  static char* argv[] = {name, nullptr};
  // Must come before the constructor below, which reads the variable to choose the platform
  // plugin.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

// The static initialiser runs on the first call only; later calls return the same document. Inside
// it the application has to exist before the workspace manager is first used.
Bench& Setup() {
  static Bench bench = [] {
    Bench b;
    EnsureApplication();
    CDataObjectContentRegManager::FinalizeAll();
    b.root = CFileObject::Create_();
    b.scene = CScene::Create_();
    b.scene->SetParent(b.root);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    CWorkspaceManager::Get()->ActivateFile(b.root);
    CDialogManager::Get()->OnFileChanged();
    b.body = autorigtest::MakeHumanoid({});
    b.mesh = MakeMesh(b.body, b.scene, b.triangles);
    CCharacter* character = CCharacter::Create_();
    character->SetName(CAtom(QStringLiteral("Hero")));
    character->SetParent(b.scene);
    CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Create_();
    state->SetParent(b.scene);
    SetMemberValue(state, CAutoRiggerDialogManager::__CharacterToAutoRig, character);
    {
      CRefArrayAccessor<CMesh> meshes(state, CAutoRiggerDialogManager::__MeshToAutoRigArray);
      meshes.Insert(0, b.mesh);
    }
    const Vec3f places[5] = {b.body.pelvis, b.body.neck, b.body.ankle, b.body.shoulder, b.body.wrist};
    for (const Vec3f& place : places) {
      CHotPoint* hotPoint = CHotPoint::Create_();
      hotPoint->SetParent(b.scene);
      SetMemberValue(hotPoint, CObject3D::__LTM, glm::translate(Mat4f(1.f), place));
      CRefArrayAccessor<CHotPoint> points(state, CAutoRiggerDialogManager::__HotPointArray);
      // Inserting at the current count appends, so the array keeps the order of places: pelvis at
      // 0, wrist at 4.
      points.Insert(static_cast<uint32_t>(points.Array().GetCount()), hotPoint);
    }
    // Closes the set-up as a step of its own, apart from the rigging that the timed loop takes
    // back with Undo.
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Body"), 0);
    return b;
  }();
  return bench;
}

// The first step with automatic fingers and three joints per finger, undone after each run.
void BM_FirstStepOnAHumanoidWithFingers(benchmark::State& state) {
  Bench& b = Setup();
  CUserActionManager* manager = CUserActionManager::Get();
  for (auto _ : state) {
    manager->AfterMessage();
    // The leading 5 is the number of parameters that follow and must change with them.
    manager->ExecuteAction(CAtom(QStringLiteral("AutoRigger")),
                           CParamList(5, new CParameterDirect<int>(0), new CParameterDirect<int>(3),
                                      new CParameterDirect<bool>(true), new CParameterDirect<int>(3),
                                      new CParameterDirect<bool>(false)),
                           nullptr);
    manager->AfterMessage();
    // The undo is kept off the clock. Without it, the next iteration would start from a character
    // that is already rigged.
    state.PauseTiming();
    CUndoRedoManager::Get()->Undo(b.root);
    state.ResumeTiming();
  }
  state.counters["triangles"] = double(b.triangles);
}
BENCHMARK(BM_FirstStepOnAHumanoidWithFingers)->Unit(benchmark::kSecond)->Iterations(2);

// The surface voxels that the hand re-voxelisation starts from, at the body budget.
struct HandRegion {
  CMesh* mesh = nullptr;
  std::vector<Vec3f> centres;
  float edge = 0.f;
  // Stays false until the two selections have been compared; HandSelection refuses to time
  // anything while it is false.
  bool same = false;
  size_t selected = 0;
};

HandRegion& Region() {
  static HandRegion region = [] {
    HandRegion r;
    size_t triangles = 0;
    const autorigtest::Humanoid body = autorigtest::MakeHumanoid({});
    r.mesh = MakeMesh(body, nullptr, triangles);
    VoxelManager& voxels = *VoxelManager::Get();
    uint32_t nx = 0, ny = 0, nz = 0;
    std::vector<Vec4f> positions;
    // The counts and positions filled here are not read again; the queries below go to the manager
    // itself, so this call has to precede them.
    voxels.ComputeVoxels(*r.mesh, 100.f, nx, ny, nz, positions, CActionAutoRigger::BodyVoxelBudget);
    // The voxel at the wrist is dereferenced at once, so the wrist must lie where the lookup finds
    // one.
    const Voxel* start =
        voxels.GetClosestNonUselessVoxelInSphere(*voxels.GetVoxelFromPosition(body.wrist, false));
    const Vec3f forward = CActionAutoRigger::SnapToCardinalAxis(body.wrist - body.shoulder);
    VoxelManager::VoxelSet reached;
    // FLT_MAX lifts the distance limit, leaving the extent of the set to the other conditions,
    // among them the shoulder-to-wrist direction.
    voxels.GetNonUselessVoxelsInRadius(reached, start, FLT_MAX, false, true, &forward);
    std::vector<const Voxel*> surface;
    for (const Voxel* v : reached)
      if (v->state == Voxel::Surface) surface.push_back(v);
    // Orders by x, then y, then z, so (1, 2, 9) comes before (1, 3, 0). The centres then no longer
    // depend on the set's iteration order.
    std::sort(surface.begin(), surface.end(), [](const Voxel* a, const Voxel* b) {
      return std::tie(a->x, a->y, a->z) < std::tie(b->x, b->y, b->z);
    });
    // Positions are copied out, so no voxel pointer outlives this initialiser.
    for (const Voxel* v : surface) r.centres.push_back(voxels.GetApproximatePosition(v));
    r.edge = voxels.GetLength();
    std::vector<Vec4f> gridVertices, bruteVertices;
    std::vector<uint32_t> gridEntries, bruteEntries;
    CActionAutoRigger::SelectVerticesNearVoxels(*r.mesh, r.centres, r.edge, gridVertices, gridEntries);
    CActionAutoRigger::SelectVerticesNearVoxelsBruteForce(*r.mesh, r.centres, r.edge, bruteVertices,
                                                          bruteEntries);
    // The comparison is exact and includes order: the same entries in another sequence would count
    // as a difference.
    r.same = gridEntries == bruteEntries && gridVertices == bruteVertices;
    r.selected = gridEntries.size();
    return r;
  }();
  return region;
}

void HandSelection(benchmark::State& state, bool grid) {
  // Fetched before the loop, so the voxelisation and the check stay out of the timing.
  HandRegion& r = Region();
  if (!r.same) {
    state.SkipWithError("the two selections differ");
    return;
  }
  for (auto _ : state) {
    // Fresh vectors in each iteration, so their growth is part of the time for both methods.
    std::vector<Vec4f> vertices;
    std::vector<uint32_t> entries;
    if (grid)
      CActionAutoRigger::SelectVerticesNearVoxels(*r.mesh, r.centres, r.edge, vertices, entries);
    else
      CActionAutoRigger::SelectVerticesNearVoxelsBruteForce(*r.mesh, r.centres, r.edge, vertices, entries);
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["voxels"] = double(r.centres.size());
  state.counters["selected"] = double(r.selected);
}
void BM_HandSelectionThroughTheGrid(benchmark::State& state) {
  HandSelection(state, true);
}
void BM_HandSelectionBruteForce(benchmark::State& state) {
  HandSelection(state, false);
}
BENCHMARK(BM_HandSelectionThroughTheGrid)->Unit(benchmark::kMillisecond);
// Fixed at two passes, whereas the library picks the count for the grid version.
BENCHMARK(BM_HandSelectionBruteForce)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
