// A repaint of the four-view layout at 1920 x 1080 (run under xvfb-run) showing a character of 200
// joints in the Light joint style (no display preference chooses another style yet), against the
// same repaint of views that only clear: what drawing the joints costs per frame, to hold against
// the 16.7 ms of a 60 Hz frame. Each frame runs what the host runs: the drawing transforms of the
// whole document, the views, the frames; the placement of the joints is also measured alone.
#include "animation/Transform.h"
#include "app/workspace/WorkspaceManager.h"
#include "bench/support/BenchGLHost.h"
#include "render/CustomControlGL.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "views/CameraBase.h"
#include "views/PomeliaView.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr int JointCount = 200;

CJoint* NewJoint(CDataObject* parent, int index) {
  CJoint* joint = CJoint::Create_();
  joint->SetName(CAtom(QStringLiteral("Joint%1").arg(index)));
  joint->SetParent(parent);
  return joint;
}

// A spine of 40 joints with four limbs of 40 joints hanging from every tenth spine joint, each
// joint a few units from its parent and slightly turned, so that bones point every way.
CCharacter* BuildCharacter(CScene* scene) {
  CCharacter* character = CCharacter::Create_();
  character->SetName(CAtom(QStringLiteral("Bench")));
  character->SetParent(scene);
  std::vector<CJoint*> spine;
  int made = 0;
  CDataObject* parent = character;
  for (int i = 0; i < 40; ++i) parent = spine.emplace_back(NewJoint(parent, made++));
  for (int limb = 0; limb < 4; ++limb) {
    parent = spine[static_cast<size_t>(limb * 10 + 5)];
    for (int i = 0; i < 40; ++i) parent = NewJoint(parent, made++);
  }
  CCharacterPose* pose = character->FindRefPose();
  for (int i = 0; i < JointCount; ++i) {
    const Mat4f turn = glm::rotate(Mat4f(1.f), 0.15f * static_cast<float>(i % 7), Vec3f(0.3f, 1.f, 0.2f));
    if (pose) pose->SetMatrix(i, glm::translate(turn, Vec3f(0.f, 4.f, 0.f)));
  }
  return character;
}

struct Bench {
  CCustomControlGL* host = nullptr;
  CScene* scene = nullptr;
  CCharacter* character = nullptr;
};

Bench& Setup() {
  static Bench bench = [] {
    Bench b;
    b.host = pombench::StartGLHost("bench_viewdraw", 1920, 1080);
    b.scene = CWorkspaceManager::Get()->GetCurrentScene<CScene>();
    if (!b.host->IsCreated() || !b.scene) return b;
    b.scene->ChangeLayout(CScene::LayoutFourViews, -1, -1);
    // The host here is no main window, whose size the repaint would read.
    b.scene->OnSize(1920, 1080);
    const CReferenceArray<CCameraBase>& cameras = b.scene->GetCameraList();
    for (size_t i = 0; i < cameras.GetCount(); ++i)
      if (CCameraBase* camera = cameras[i]) camera->SetRenderFlag(CCameraBase::RenderJoints, true);
    b.character = BuildCharacter(b.scene);
    QCoreApplication::processEvents();
    return b;
  }();
  return bench;
}

void Repaint(benchmark::State& state, bool withCharacter) {
  Bench& bench = Setup();
  if (!bench.host->IsCreated() || !bench.character) {
    state.SkipWithError("no OpenGL 3.3 core context or no scene");
    return;
  }
  bench.character->SetParent(withCharacter ? static_cast<CDataObject*>(bench.scene) : nullptr);
  bench.host->makeCurrent();
  auto* gl = bench.host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  for (auto _ : state) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, bench.host->framebufferId());
    bench.host->Render();
    gl->glFinish();
  }
  bench.host->doneCurrent();
  bench.character->SetParent(bench.scene);
}

void BM_RepaintFourViewsClearingOnly(benchmark::State& state) {
  Repaint(state, false);
}

void BM_RepaintFourViews200JointsLight(benchmark::State& state) {
  Repaint(state, true);
}

// The part of each repaint that places the 200 joints before any drawing.
void BM_DrawingTransforms200Joints(benchmark::State& state) {
  Bench& bench = Setup();
  if (!bench.character) {
    state.SkipWithError("no scene");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(CPomeliaView::ComputeRenderGTTs(bench.scene, Transform(), false, false));
}

BENCHMARK(BM_DrawingTransforms200Joints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintFourViewsClearingOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintFourViews200JointsLight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
