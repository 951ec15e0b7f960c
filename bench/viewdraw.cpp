// A repaint of the four-view layout at 1920 x 1080 (run under xvfb-run) showing a character of 200
// joints in the Light and in the Classic joint style, against the same repaint of views that only
// clear: what drawing the joints costs per frame, to hold against
// the 16.7 ms of a 60 Hz frame. The same repaint with five skinned meshes and two meshes with
// blendshape targets added to the character (10,000 vertices each, deformed on the card) shows what
// drawing meshes adds. Each frame runs what the host runs: the drawing transforms of the
// whole document, the views, the frames; the placement of the joints is also measured alone, and a
// pick through the four views' identifier drawing.
//
// A character wearing one skinned mesh of 200,000 triangles is repainted alone with the default
// shaded flags (0x1038) and with the wireframe flags (0x4038), against the four views drawing only
// that mesh's shaded pass: what the view's pass sequence, grid, overlay and tripod add to the mesh.
#include "app/preferences/DisplayPreferences.h"
#include "bench/support/BenchGLHost.h"
#include "blendshapes/Blendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "scene/CameraBase.h"
#include "scene/CameraOrtho.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Object3D.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "ui/host/CustomControlGL.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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
  std::vector<CJoint*> joints;
  CDataObject* parent = character;
  for (int i = 0; i < 40; ++i) parent = joints.emplace_back(NewJoint(parent, i));
  for (int limb = 0; limb < 4; ++limb) {
    parent = joints[static_cast<size_t>(limb * 10 + 5)];
    for (int i = 0; i < 40; ++i)
      parent = joints.emplace_back(NewJoint(parent, static_cast<int>(joints.size())));
  }
  // Each local matrix goes into the joint's "LTM" and its slot of the reference pose (slots are
  // indexed by controller index).
  CCharacterPose* pose = character->FindRefPose();
  for (int i = 0; i < JointCount && pose; ++i) {
    const Mat4f turn = glm::rotate(Mat4f(1.f), 0.15f * static_cast<float>(i % 7), Vec3f(0.3f, 1.f, 0.2f));
    const Mat4f local = glm::translate(turn, Vec3f(0.f, 4.f, 0.f));
    pose->SetMatrix(joints[static_cast<size_t>(i)]->GetControllerIndex(), local);
    joints[static_cast<size_t>(i)]->SetLTM(local);
  }
  return character;
}

// A cylinder of 100 x 100 vertices (radius 3, height 30) round the spine, as quads.
CMesh* NewCylinder(CCharacter* character, int index, float offset) {
  constexpr int kAround = 100, kUp = 100;
  CMesh* mesh = CMesh::Create_();
  mesh->SetName(CAtom(QStringLiteral("Mesh%1").arg(index)));
  mesh->SetParent(character);
  std::vector<Vec4f> vertices;
  for (int r = 0; r < kUp; ++r)
    for (int s = 0; s < kAround; ++s) {
      const float a = 6.2831853f * float(s) / kAround;
      vertices.emplace_back(offset + 3.f * std::cos(a), 0.3f * float(r), 3.f * std::sin(a), 1.f);
    }
  std::vector<uint32_t> corners;
  std::vector<CPolygon> quads;
  for (int r = 0; r + 1 < kUp; ++r)
    for (int s = 0; s < kAround; ++s) {
      const int n = (s + 1) % kAround;
      CPolygon quad;
      for (int v : {r * kAround + s, (r + 1) * kAround + s, (r + 1) * kAround + n, r * kAround + n}) {
        quad.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
        corners.push_back(static_cast<uint32_t>(v));
      }
      quads.push_back(quad);
    }
  mesh->SetVertexArray(vertices);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, quads);
  return mesh;
}

// Five meshes skinned to four spine joints per vertex and two with three blendshape targets.
std::vector<CMesh*> BuildMeshes(CCharacter* character) {
  std::vector<CMesh*> meshes;
  CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(character);
  for (int m = 0; m < 7; ++m) {
    CMesh* mesh = NewCylinder(character, m, 10.f * float(m - 3));
    if (m < 5) {
      mesh->SetSkinned(true);
      std::vector<CVertexWeightArray> weights(mesh->GetVertexArray().size());
      for (size_t v = 0; v < weights.size(); ++v) {
        const uint32_t base = static_cast<uint32_t>(v / 100 * 39 / 100);
        for (uint32_t k = 0; k < 4; ++k) weights[v].WeightArray.emplace_back(std::min(base + k, 39u), 0.25f);
      }
      SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
      SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, weights);
      SetMemberValue(mesh, CMesh::__BindPose, bind);
    } else {
      for (int t = 0; t < 3; ++t) {
        CBlendshape* target = CBlendshape::Create_();
        target->SetName(CAtom(QStringLiteral("Target%1").arg(t)));
        target->SetParent(mesh->GetBlendshapesDummy());
        SetMemberValue(
            target, CBlendshape::__VertexArray,
            std::vector<Vec4f>(mesh->GetVertexArray().size(), Vec4f(0.f, 0.1f * float(t), 0.f, 0.f)));
        CRefArrayAccessor<CBlendshape> targets(mesh, CMesh::__BlendshapeTargetArray);
        targets.Insert(static_cast<uint32_t>(t), target);
      }
    }
    meshes.push_back(mesh);
  }
  return meshes;
}

void ShowMeshes(const std::vector<CMesh*>& meshes, bool shown) {
  for (CMesh* mesh : meshes)
    mesh->ModifyFlags(shown ? CObject3D::FlagVisible : 0u, shown ? 0u : uint32_t(CObject3D::FlagVisible));
}

struct Bench : pombench::SceneHost {
  CCharacter* character = nullptr;
  std::vector<CMesh*> meshes;
};

Bench& Setup() {
  static Bench bench = [] {
    Bench b{pombench::StartSceneHost("bench_viewdraw", 1920, 1080, CScene::LayoutFourViews), nullptr, {}};
    if (!b.scene) return b;
    const CReferenceArray<CCameraBase>& cameras = b.scene->GetCameraList();
    for (size_t i = 0; i < cameras.GetCount(); ++i)
      if (CCameraBase* camera = cameras[i]) camera->SetRenderFlag(CCameraBase::RenderJoints, true);
    b.character = BuildCharacter(b.scene);
    b.meshes = BuildMeshes(b.character);
    ShowMeshes(b.meshes, false);
    QCoreApplication::processEvents();
    return b;
  }();
  return bench;
}

void Repaint(benchmark::State& state, bool withCharacter) {
  Bench& bench = Setup();
  if (!pombench::SceneReady(state, bench)) return;
  bench.character->SetParent(withCharacter ? static_cast<CDataObject*>(bench.scene) : nullptr);
  pombench::DrawFrames(state, bench.host);
  bench.character->SetParent(bench.scene);
}

void BM_RepaintFourViews200JointsAndSevenMeshes(benchmark::State& state) {
  Bench& bench = Setup();
  ShowMeshes(bench.meshes, true);
  Repaint(state, true);
  ShowMeshes(bench.meshes, false);
}

void BM_RepaintFourViewsClearingOnly(benchmark::State& state) {
  Repaint(state, false);
}

void BM_RepaintFourViews200JointsLight(benchmark::State& state) {
  Repaint(state, true);
}

// The display preference chooses Classic for the repaint, Light again afterwards.
void BM_RepaintFourViews200JointsClassic(benchmark::State& state) {
  Setup();
  CDisplayPreferences* display = CDisplayPreferences::Find();
  if (!display) {
    state.SkipWithError("no display preferences");
    return;
  }
  SetMemberValue(display, CDisplayPreferences::__JointDisplayMode,
                 int32_t{CDisplayPreferences::JointDisplayClassic});
  Repaint(state, true);
  SetMemberValue(display, CDisplayPreferences::__JointDisplayMode,
                 int32_t{CDisplayPreferences::JointDisplayLight});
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

// A pick at a point of the first view: the views' pick walk draws every joint's and bone's
// identifier, then the pixel under the point is read back.
void BM_PickFourViews200JointsLight(benchmark::State& state) {
  Bench& bench = Setup();
  if (!pombench::SceneReady(state, bench)) return;
  bench.host->makeCurrent();
  const QPoint point(1920 / 4, 1080 / 4);
  std::vector<std::pair<CObject3D*, unsigned>> candidates;
  std::pair<CObject3D*, unsigned> picked(nullptr, 0);
  bench.scene->ViewPick(candidates, point, picked, true, nullptr, nullptr);
  if (candidates.size() < JointCount) {
    bench.host->doneCurrent();
    state.SkipWithError("the pick walk did not reach the joints");
    return;
  }
  for (auto _ : state) {
    bench.scene->ViewPick(candidates, point, picked, true, nullptr, nullptr);
    benchmark::DoNotOptimize(picked);
  }
  bench.host->doneCurrent();
}

// A character of three joints 100 cm apart (J1 bent 40 degrees at the knee) wearing a cylinder of
// 500 x 201 vertices (radius 30, height 200): 100,000 quads, 200,000 triangles, skinned to the
// joints by height. Built once, kept out of the scene but for its own benchmarks.
struct Heavy {
  CCharacter* character = nullptr;
  CMesh* mesh = nullptr;
};

Heavy& HeavySetup() {
  static Heavy heavy = [] {
    Heavy h;
    Bench& bench = Setup();
    if (!bench.scene) return h;
    h.character = CCharacter::Create_();
    h.character->SetName(CAtom(QStringLiteral("Heavy")));
    h.character->SetParent(bench.scene);
    std::vector<CJoint*> joints;
    CDataObject* parent = h.character;
    for (int j = 0; j < 3; ++j) parent = joints.emplace_back(NewJoint(parent, 1000 + j));
    CCharacterPose* pose = h.character->FindRefPose();
    const Mat4f up = glm::translate(Mat4f(1.f), Vec3f(0.f, 100.f, 0.f));
    for (int j = 1; j < 3 && pose; ++j) {
      pose->SetMatrix(joints[size_t(j)]->GetControllerIndex(), up);
      joints[size_t(j)]->SetLTM(up);
    }
    constexpr int kAround = 500, kUp = 201;
    h.mesh = CMesh::Create_();
    h.mesh->SetName(CAtom(QStringLiteral("HeavySkin")));
    h.mesh->SetParent(h.character);
    std::vector<Vec4f> vertices;
    std::vector<CVertexWeightArray> weights;
    for (int r = 0; r < kUp; ++r) {
      const float y = float(r);
      const float knee = std::clamp((y - 50.f) / 100.f, 0.f, 1.f);
      for (int s = 0; s < kAround; ++s) {
        const float a = 6.2831853f * float(s) / kAround;
        vertices.emplace_back(30.f * std::cos(a), y, 30.f * std::sin(a), 1.f);
        CVertexWeightArray list;
        if (knee < 1.f) list.WeightArray.emplace_back(0, 1.f - knee);
        if (knee > 0.f) list.WeightArray.emplace_back(1, knee);
        weights.push_back(list);
      }
    }
    std::vector<uint32_t> corners;
    std::vector<CPolygon> quads;
    for (int r = 0; r + 1 < kUp; ++r)
      for (int s = 0; s < kAround; ++s) {
        const int n = (s + 1) % kAround;
        CPolygon quad;
        for (int v : {r * kAround + s, (r + 1) * kAround + s, (r + 1) * kAround + n, r * kAround + n}) {
          quad.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
          corners.push_back(static_cast<uint32_t>(v));
        }
        quads.push_back(quad);
      }
    h.mesh->SetVertexArray(vertices);
    SetMemberValue(h.mesh, CMesh::__VertexIArray, corners);
    SetMemberValue(h.mesh, CMesh::__PolygonArray, quads);
    h.mesh->SetSkinned(true);
    SetMemberValue(h.mesh, CMesh::__SkinWeightArray, weights);
    SetMemberValue(h.mesh, CMesh::__RigidSkinWeightArray, weights);
    SetMemberValue(h.mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(h.character));
    joints[1]->SetLTM(up * glm::rotate(Mat4f(1.f), glm::radians(40.f), Vec3f(0.f, 0.f, 1.f)));
    h.character->SetParent(nullptr);
    return h;
  }();
  return heavy;
}

// The heavy character alone in the scene, framed by the four views' cameras with `flags`; undone
// by the destructor.
class HeavyScene {
 public:
  HeavyScene(Bench& bench, Heavy& heavy, uint32_t flags) : _bench(bench), _heavy(heavy) {
    bench.character->SetParent(nullptr);
    heavy.character->SetParent(bench.scene);
    const CReferenceArray<CCameraBase>& cameras = bench.scene->GetCameraList();
    const Vec3f centre(0.f, 100.f, 0.f), eye(180.f, 200.f, 320.f);
    for (size_t i = 0; i < 7 && i < cameras.GetCount(); ++i) {
      CCameraBase* camera = cameras[i];
      _saved.push_back({camera->GetLTM(), camera->GetRenderFlags()});
      if (i == 0)
        camera->SetLTM(glm::inverse(glm::lookAt(eye, centre, Vec3f(0.f, 1.f, 0.f))));
      else
        camera->SetLTM(glm::translate(Mat4f(1.f), centre) * CCameraOrtho::CameraMatrix(int(i) - 1));
      SetMemberValue(camera, CCameraBase::__RenderFlags, flags);
      if (i > 0) SetMemberValue(camera, CCameraOrtho::__CentimetersInHeight, 260.f);
    }
    CPomeliaView::ComputeRenderGTTs(bench.scene, Transform(), false, false);
  }
  ~HeavyScene() {
    const CReferenceArray<CCameraBase>& cameras = _bench.scene->GetCameraList();
    for (size_t i = 0; i < _saved.size(); ++i) {
      cameras[i]->SetLTM(_saved[i].first);
      SetMemberValue(cameras[i], CCameraBase::__RenderFlags, _saved[i].second);
    }
    _heavy.character->SetParent(nullptr);
    _bench.character->SetParent(_bench.scene);
  }
  HeavyScene(const HeavyScene&) = delete;
  HeavyScene& operator=(const HeavyScene&) = delete;

 private:
  Bench& _bench;
  Heavy& _heavy;
  std::vector<std::pair<Mat4f, uint32_t>> _saved;
};

// The whole repaint of the four views with the heavy character, the cameras at `flags`.
void RepaintHeavy(benchmark::State& state, uint32_t flags) {
  Bench& bench = Setup();
  Heavy& heavy = HeavySetup();
  if (!bench.host->IsCreated() || !heavy.mesh) {
    state.SkipWithError("no OpenGL 3.3 core context or no scene");
    return;
  }
  HeavyScene scene(bench, heavy, flags);
  pombench::DrawFrames(state, bench.host);
}

void BM_RepaintFourViews200kTrianglesShaded(benchmark::State& state) {
  RepaintHeavy(state, 0x1038);
}

void BM_RepaintFourViews200kTrianglesWireframe(benchmark::State& state) {
  RepaintHeavy(state, 0x4038);
}

// The floor of the two above: each of the four views sets up its camera and draws the heavy mesh
// in the shaded pass alone, nothing else.
void BM_FourViewsMeshPassZeroOnly200kTriangles(benchmark::State& state) {
  Bench& bench = Setup();
  Heavy& heavy = HeavySetup();
  if (!bench.host->IsCreated() || !heavy.mesh) {
    state.SkipWithError("no OpenGL 3.3 core context or no scene");
    return;
  }
  HeavyScene scene(bench, heavy, 0x1038);
  bench.host->makeCurrent();
  auto* gl = bench.host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  CRenderEngine* engine = CRenderEngine::Get();
  CRenderManager* manager = CRenderManager::Get();
  std::vector<CPomeliaView>& views = *bench.scene->GetLayoutViews(CScene::LayoutFourViews);
  for (auto _ : state) {
    gl->glBindFramebuffer(GL_FRAMEBUFFER, bench.host->framebufferId());
    engine->Clear(RGBAi{0, 0, 0, 255});
    engine->Clear();
    engine->EnableDepthTest(true);
    engine->EnableDepthWrite(true);
    for (CPomeliaView& view : views) {
      CRenderManager::CFrameRect viewport;
      viewport.x = view.m_rect.left;
      viewport.y = view.m_rect.top;
      viewport.width = view.m_rect.Width();
      viewport.height = view.m_rect.Height();
      manager->SetViewport(viewport);
      view.m_camera->Setup(true);
      manager->_renderPass = 0;
      manager->_passFlags[CPomeliaView::SwitchNoGhosts] = true;
      engine->PushWorldMatrix();
      engine->MultModelViewMatrix(heavy.mesh->GetRenderGTM());
      heavy.mesh->Render();
      engine->PopWorldMatrix();
      manager->_passFlags[CPomeliaView::SwitchNoGhosts] = false;
    }
    gl->glFinish();
  }
  bench.host->doneCurrent();
}

BENCHMARK(BM_DrawingTransforms200Joints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintFourViewsClearingOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintFourViews200JointsLight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintFourViews200JointsClassic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintFourViews200JointsAndSevenMeshes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PickFourViews200JointsLight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourViewsMeshPassZeroOnly200kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintFourViews200kTrianglesShaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintFourViews200kTrianglesWireframe)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
