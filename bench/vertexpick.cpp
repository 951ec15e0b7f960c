// Vertex picking in the views over a skinned grid of 317 x 317 vertices (about 100,000), two
// influences per vertex, seen through a perspective camera at a quarter of 1280 x 720 pixels.
//
// - A 200-point lasso and a rectangle as the views pick them (blocks of nearby vertices whose
//   projected bounds lie wholly in or out of the region are decided whole; the others are skinned,
//   projected and tested, the region's bounds first, then the lasso's per-row edge lists) against
//   brute force: the straightforward skinning loop, projection, and every lasso edge tested for
//   every vertex.
//   Goal: 5 times faster, the same vertices (checked before timing).
// - Filling a selection of one vertex over the grid (one breadth-first walk) against a plain
//   breadth-first search written with std::queue. Goal: within 1.5 times.
#include "mesh/VertexPick.h"
#include "mesh/VertexPickBlocks.h"
#include "bench/support/GridMesh.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <queue>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kSide = 317;
constexpr int kWidth = 1280 / 4, kHeight = 720 / 4;

struct Fixture {
  CMesh* mesh = nullptr;
  glm::mat4 screen{1.f};
  std::vector<QPoint> lasso;
  CMeshFn::NeighbourLists neighbours;
};

Fixture& Setup() {
  static Fixture fixture = [] {
    CDataObjectContentRegManager::FinalizeAll();
    Fixture f;
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    CScene* scene = CScene::Create_();
    scene->SetParent(document);
    CCharacter* character = Named<CCharacter>("Rig", scene);
    CJoint* root = Named<CJoint>("Root", character);
    CJoint* tip = Named<CJoint>("Tip", root);
    tip->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 1.f, 0.f)));
    f.mesh = Named<CMesh>("Skin", character);
    const size_t count = size_t(kSide) * kSide;
    std::vector<Vec4f> vertices(count);
    std::vector<CVertexWeightArray> weights(count);
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x) {
        const size_t v = size_t(y) * kSide + x;
        vertices[v] = Vec4f(float(x) / (kSide - 1) * 2.f - 1.f, float(y) / (kSide - 1) * 2.f, 0.f, 1.f);
        const float w = float(y) / (kSide - 1);
        weights[v].WeightArray = {CVertexWeight(0, 1.f - w), CVertexWeight(1, w)};
      }
    f.mesh->SetVertexArray(vertices);
    SetGridQuads(f.mesh, kSide);
    f.mesh->SetSkinned(true);
    SetMemberValue(f.mesh, CMesh::__SkinWeightArray, weights);
    SetMemberValue(f.mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(character));
    root->SetRenderGTM(Mat4f(1.f));
    tip->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.3f, 1.f, 0.f)) *
                      glm::rotate(Mat4f(1.f), 0.4f, Vec3f(0.f, 0.f, 1.f)));
    f.mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
    const glm::mat4 projection = glm::perspective(0.8f, float(kWidth) / float(kHeight), 0.1f, 100.f);
    const glm::mat4 view =
        glm::lookAt(glm::vec3(0.f, 1.f, 3.f), glm::vec3(0.f, 1.f, 0.f), glm::vec3(0.f, 1.f, 0.f));
    f.screen = vertexpick::ScreenMatrix(kWidth, kHeight, projection, view, f.mesh->GetRenderGTM());
    // A wavy loop of 200 points round the middle of the view.
    for (int i = 0; i < 200; ++i) {
      const double a = 6.283185307179586 * i / 200;
      const double r = 50 + 15 * std::sin(7 * a);
      f.lasso.emplace_back(int(kWidth / 2 + r * std::cos(a)), int(kHeight / 2 + 0.8 * r * std::sin(a)));
    }
    f.mesh->GetVertexNeighbourConnexions(f.neighbours);
    return f;
  }();
  return fixture;
}

std::vector<glm::vec4> Project(const std::vector<Vec4f>& positions, const glm::mat4& screen) {
  std::vector<glm::vec4> out(positions.size());
  for (size_t v = 0; v < positions.size(); ++v)
    out[v] = vertexpick::ComputeScreenPosition(positions[v], screen, 0, 0);
  return out;
}

// The views' path.
std::vector<bool> Pick(const Fixture& f, bool lasso) {
  const std::vector<QPoint> none;
  const vertexpick::Region region = vertexpick::MakeRegion(
      {kWidth / 2 - 60, kHeight / 2 - 45}, {kWidth / 2 + 60, kHeight / 2 + 45}, lasso ? f.lasso : none, 10);
  const vertexpick::CLassoRows rows(lasso ? f.lasso : none);
  float nearest = INFINITY;
  std::vector<bool> bits;
  vertexpick::PickMeshFrontAndBack(*f.mesh, f.screen, 0, 0, region, lasso ? &rows : nullptr, nearest, bits);
  return bits;
}

// Brute force: the plain skinning loop, projection, every vertex tested against every lasso edge.
std::vector<bool> Brute(const Fixture& f, bool lasso) {
  const std::vector<Vec4f>& vertices = f.mesh->GetVertexArray();
  const std::vector<CVertexWeightArray>& weights = f.mesh->GetSkinWeightArray();
  const std::vector<Mat4f>& matrices = f.mesh->GetJointTransfoMat4Array();
  std::vector<Vec4f> skinned(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    Mat4f m(0.f);
    float total = 0.f;
    for (const CVertexWeight& influence : weights[i].WeightArray) {
      m += influence.Weight * matrices[influence.BoneIndex];
      total += influence.Weight;
    }
    skinned[i] = (m * vertices[i]) / total;
  }
  const std::vector<glm::vec4> screen = Project(skinned, f.screen);
  std::vector<bool> bits(screen.size(), false);
  const std::vector<QPoint> none;
  const vertexpick::Region region = vertexpick::MakeRegion(
      {kWidth / 2 - 60, kHeight / 2 - 45}, {kWidth / 2 + 60, kHeight / 2 + 45}, lasso ? f.lasso : none, 10);
  for (size_t v = 0; v < screen.size(); ++v) {
    const glm::vec4& p = screen[v];
    // Every edge first, the bounds after.
    const bool in = !lasso || vertexpick::IsIn(QPoint(int(p.x), int(p.y)), f.lasso);
    bits[v] = in && p.z <= 1.f && region.Contains(p.x, p.y);
  }
  return bits;
}

void CheckAgree(bool lasso) {
  const Fixture& f = Setup();
  const std::vector<bool> fast = Pick(f, lasso), brute = Brute(f, lasso);
  size_t count = 0;
  for (bool bit : fast) count += bit;
  if (fast != brute || count == 0) throw std::runtime_error("the pick and brute force disagree");
}

void BM_LassoPick100k(benchmark::State& state) {
  CheckAgree(true);
  for (auto _ : state) benchmark::DoNotOptimize(Pick(Setup(), true));
}

void BM_LassoBruteForce100k(benchmark::State& state) {
  CheckAgree(true);
  for (auto _ : state) benchmark::DoNotOptimize(Brute(Setup(), true));
}

void BM_RectanglePick100k(benchmark::State& state) {
  CheckAgree(false);
  for (auto _ : state) benchmark::DoNotOptimize(Pick(Setup(), false));
}

void BM_RectangleBruteForce100k(benchmark::State& state) {
  CheckAgree(false);
  for (auto _ : state) benchmark::DoNotOptimize(Brute(Setup(), false));
}

std::vector<bool> Seed() {
  std::vector<bool> selected(size_t(kSide) * kSide, false);
  selected[selected.size() / 2] = true;
  return selected;
}

void BM_FillGrid100k(benchmark::State& state) {
  const Fixture& f = Setup();
  const std::vector<bool> seed = Seed();
  for (auto _ : state) benchmark::DoNotOptimize(CMeshFn::FloodMarks(seed, f.neighbours));
}

void BM_PlainBreadthFirst100k(benchmark::State& state) {
  const Fixture& f = Setup();
  const std::vector<bool> seed = Seed();
  for (auto _ : state) {
    std::vector<bool> marks(seed.size(), false);
    std::queue<uint32_t> queue;
    for (size_t v = 0; v < seed.size(); ++v)
      if (seed[v]) queue.push(uint32_t(v));
    while (!queue.empty()) {
      const uint32_t v = queue.front();
      queue.pop();
      for (uint32_t n : f.neighbours[v])
        if (!seed[n] && !marks[n]) {
          marks[n] = true;
          queue.push(n);
        }
    }
    benchmark::DoNotOptimize(marks);
  }
}

}  // namespace

BENCHMARK(BM_LassoPick100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LassoBruteForce100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectanglePick100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectangleBruteForce100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillGrid100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBreadthFirst100k)->Unit(benchmark::kMillisecond);
