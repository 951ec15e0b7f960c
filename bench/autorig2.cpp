// The auto-rigger's second step on a humanoid of about 100,000 triangles (two meshes of closed
// tubes: trunk, head, legs and feet, and the arms) carrying the half skeleton and the skin of a
// first step: seconds per character for the three roads of the second stage.
//
// - Mirror: untouched weights; the skeleton, the skin and the new IK arms and reverse feet are
//   mirrored.
// - Rigid: the rigid weights were edited; the smooth weights are recomputed from them first.
// - Unskinned: the arms were never bound; every mesh is bound rigidly and the arms smoothly first.
//
// The first step's share is measured by the auto-rigger's own benchmark; the set-up here (the
// figure and its first binding) is not timed.
#include "autorig/AutoRigger2.h"
#include "autorig/tests/HalfBiped.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/ReferenceArray.h"
#include "rig/ControllerIK.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Rings and ring vertices eleven times the tests' figure: about 110,000 triangles.
constexpr int kDetail = 11;

struct Figure {
  CFileObject* document = nullptr;
  CCharacter* character = nullptr;
  std::vector<CMesh*> meshes;
  size_t triangles = 0;
};

Figure MakeFigure(bool bindArms) {
  CDataObjectContentRegManager::FinalizeAll();
  Figure figure;
  figure.document = CFileObject::Create_();
  figure.document->SetUndoSuspended(true);
  CScene* scene = CScene::Create_();
  scene->SetParent(figure.document);
  figure.character = CCharacter::Create_();
  figure.character->SetParent(scene);
  halfbiped::BuildSkeleton(figure.character);
  figure.meshes = {halfbiped::MakeBody(scene, kDetail), halfbiped::MakeArms(scene, kDetail)};
  for (const CMesh* mesh : figure.meshes)
    for (const CPolygon& polygon : mesh->GetPolygonArray()) figure.triangles += polygon.IndexArray.size() - 2;
  halfbiped::Bind(figure.character, bindArms ? figure.meshes : std::vector<CMesh*>{figure.meshes[0]});
  return figure;
}

void SecondStage(benchmark::State& state, bool rigid, bool bindArms) {
  size_t triangles = 0, chains = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Figure figure = MakeFigure(bindArms);
    triangles = figure.triangles;
    state.ResumeTiming();
    CActionAutoRigger2AfterPopUp::Run(figure.character, figure.meshes, rigid);
    state.PauseTiming();
    // The IK arms and reverse feet made, four when the rig is whole.
    chains = 0;
    const CReferenceArray<CObject3D>& controllers = figure.character->GetControllers();
    for (size_t i = 0; i < controllers.GetCount(); ++i)
      chains += dynamic_cast<CControllerIK*>(controllers.GetAt(i)) ? 1 : 0;
    figure.document->Destroy();
    state.ResumeTiming();
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["chains"] = static_cast<double>(chains);
}

void BM_SecondStageMirror(benchmark::State& state) {
  SecondStage(state, false, true);
}
void BM_SecondStageRigid(benchmark::State& state) {
  SecondStage(state, true, true);
}
void BM_SecondStageUnskinned(benchmark::State& state) {
  SecondStage(state, false, false);
}
BENCHMARK(BM_SecondStageMirror)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SecondStageRigid)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SecondStageUnskinned)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
