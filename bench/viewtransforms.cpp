// The drawing-transform refresh that runs before every frame and every pick, on a scene of 10,000
// joints (100 chains of 100, each joint moved and turned from its parent), against a plain
// parent-first walk that places the same objects from their parents' transforms with no list, no
// map and no dependency passes: what collecting the objects and ordering spaces costs.
#include "bench/support/MedianRatios.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

constexpr int kChains = 100;
constexpr int kChainLength = 100;

struct Document {
  CFileObject* root = nullptr;
  CScene* scene = nullptr;

  Document() {
    CDataObjectContentRegManager::FinalizeAll();
    root = CFileObject::Create_();
    scene = CScene::Create_();
    scene->SetParent(root);
    for (int c = 0; c < kChains; ++c) {
      CDataObject* parent = scene;
      for (int k = 0; k < kChainLength; ++k) {
        CJoint* joint = CJoint::Create_();
        joint->SetName(CAtom(QStringLiteral("Joint%1_%2").arg(c).arg(k)));
        joint->SetParent(parent);
        joint->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 1.f, 0.1f * float(k % 3))) *
                      glm::rotate(Mat4f(1.f), 0.01f * float(k), Vec3f(0.f, 0.f, 1.f)));
        parent = joint;
      }
    }
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  }
  ~Document() { root->Destroy(); }
};

Document& Doc() {
  static Document document;
  return document;
}

void Walk(CDataObject* object, const Transform& parent) {
  for (CDataObject* child : object->GetChildren()) {
    if (!child->IsObject3D()) continue;
    auto* object3D = static_cast<CObject3D*>(child);
    Transform placed;
    object3D->ComputeGTTfromGTTs_LTK(placed, parent, object3D->GetCurrentLTK());
    object3D->ComputeRenderGTT(parent);
    Walk(child, placed);
  }
}

void BM_ComputeRenderGTTs10000(benchmark::State& state) {
  Document& document = Doc();
  for (auto _ : state)
    benchmark::DoNotOptimize(CPomeliaView::ComputeRenderGTTs(document.scene, Transform(), false, false));
}
BENCHMARK(BM_ComputeRenderGTTs10000)->Unit(benchmark::kMillisecond);

void BM_ParentFirstWalk10000(benchmark::State& state) {
  Document& document = Doc();
  for (auto _ : state) {
    Walk(document.scene, Transform());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ParentFirstWalk10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"refreshing the drawing transforms of 10,000 joints against a parent-first walk",
        "BM_ComputeRenderGTTs10000", "BM_ParentFirstWalk10000"}});
}
