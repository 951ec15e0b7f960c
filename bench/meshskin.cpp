// Skinning on the processor and the drawing arrays of large meshes.
//
// - ComputeSkinnedVertexArray of 1,000,000 vertices of 4 influences over 60 joints, against a memcpy
//   of the bytes the skinning reads and writes (positions in, influences, positions out; goal: half
//   of memcpy's bandwidth) and against the straightforward loop that sums a 4x4 matrix
//   M = sum w_k S_jk per vertex and divides M P by the weight sum. Both give the same positions,
//   checked before timing.
// - The render arrays of a 316 x 316 grid of quads (about 200,000 triangles), to hold against
//   100 ms.
#include "bench/support/GridMesh.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDrawCaches.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr size_t kVertices = 1000000;
constexpr uint32_t kJoints = 60;
constexpr uint32_t kInfluences = 4;
constexpr uint32_t kSide = 316;

struct Skinned {
  CFileObject* document = nullptr;
  CMesh* mesh = nullptr;
  CMesh* grid = nullptr;
};

// A character of 60 joints in a chain, each placed and turned its own way, and a skinned mesh of
// 1M vertices bound in the reference pose, skinned with the joints moved.
Skinned& Setup() {
  static Skinned skinned = [] {
    CDataObjectContentRegManager::FinalizeAll();
    Skinned s;
    s.document = CFileObject::Create_();
    s.document->SetUndoSuspended(true);
    CScene* scene = CScene::Create_();
    scene->SetParent(s.document);
    CCharacter* character = Named<CCharacter>("Rig", scene);
    std::vector<CJoint*> joints;
    CDataObject* parent = character;
    for (uint32_t j = 0; j < kJoints; ++j) {
      CJoint* joint = Named<CJoint>(QStringLiteral("J%1").arg(j).toLatin1().constData(), parent);
      joint->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 1.f, 0.f)));
      joints.push_back(joint);
      parent = joint;
    }
    s.mesh = Named<CMesh>("Skin", character);
    std::vector<Vec4f> vertices(kVertices);
    std::vector<CVertexWeightArray> weights(kVertices);
    uint32_t state = 12345;
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (size_t v = 0; v < kVertices; ++v) {
      vertices[v] = Vec4f(next() * 2.f - 1.f, next() * kJoints, next() * 2.f - 1.f, 1.f);
      for (uint32_t k = 0; k < kInfluences; ++k)
        weights[v].WeightArray.emplace_back(static_cast<uint32_t>(next() * kJoints) % kJoints,
                                            0.05f + next());
    }
    s.mesh->SetVertexArray(vertices);
    s.mesh->SetSkinned(true);
    SetMemberValue(s.mesh, CMesh::__SkinWeightArray, weights);
    SetMemberValue(s.mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(character));
    for (uint32_t j = 0; j < kJoints; ++j)
      joints[j]->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.1f * j, float(j), 0.f)) *
                              glm::rotate(Mat4f(1.f), 0.05f * float(j), Vec3f(0.f, 0.f, 1.f)));
    s.mesh->ComputeTransform(CMesh::CurrentDrawnFrame);

    s.grid = Named<CMesh>("Grid", scene);
    const uint32_t row = kSide + 1;
    s.grid->SetVertexArray(std::vector<Vec4f>(size_t(row) * row, Vec4f(0.f, 0.f, 0.f, 1.f)));
    SetGridQuads(s.grid, row);
    return s;
  }();
  return skinned;
}

// The straightforward loop: a 4x4 matrix summed per vertex, then (M P) / W.
void LiteralSkinning(const CMesh& mesh, std::vector<Vec4f>& out) {
  const std::vector<Vec4f>& vertices = mesh.GetVertexArray();
  const std::vector<CVertexWeightArray>& weights = mesh.GetSkinWeightArray();
  const std::vector<Mat4f>& matrices = mesh.GetJointTransfoMat4Array();
  out.resize(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    Mat4f m(0.f);
    float total = 0.f;
    for (const CVertexWeight& influence : weights[i].WeightArray) {
      m += influence.Weight * matrices[influence.BoneIndex];
      total += influence.Weight;
    }
    out[i] = (m * vertices[i]) / total;
  }
}

size_t SkinningBytes() {
  return kVertices * (2 * sizeof(Vec4f) + kInfluences * sizeof(CVertexWeight));
}

void CheckAgree() {
  static const bool checked = [] {
    const CMesh& mesh = *Setup().mesh;
    std::vector<Vec4f> ours, literal;
    mesh.ComputeSkinnedVertexArray(ours);
    LiteralSkinning(mesh, literal);
    for (size_t i = 0; i < ours.size(); ++i)
      for (int k = 0; k < 4; ++k)
        if (std::abs(ours[i][k] - literal[i][k]) > 1e-3f * (1.f + std::abs(literal[i][k])))
          throw std::runtime_error("the two skinnings disagree");
    return true;
  }();
  (void)checked;
}

void BM_ComputeSkinnedVertexArray1M(benchmark::State& state) {
  CheckAgree();
  const CMesh& mesh = *Setup().mesh;
  std::vector<Vec4f> out;
  mesh.ComputeSkinnedVertexArray(out);
  for (auto _ : state) {
    mesh.ComputeSkinnedVertexArray(out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SkinningBytes()));
}

void BM_LiteralSkinning1M(benchmark::State& state) {
  CheckAgree();
  const CMesh& mesh = *Setup().mesh;
  std::vector<Vec4f> out;
  LiteralSkinning(mesh, out);
  for (auto _ : state) {
    LiteralSkinning(mesh, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SkinningBytes()));
}

// The same bytes copied: what memory bandwidth allows.
void BM_MemcpySameBytes(benchmark::State& state) {
  const size_t bytes = SkinningBytes();
  std::vector<char> from(bytes, 1), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_RenderArrays200kTriangles(benchmark::State& state) {
  CMesh& grid = *Setup().grid;
  meshdraw::RenderArrays arrays;
  for (auto _ : state) {
    meshdraw::BuildRenderArrays(grid, arrays);
    benchmark::DoNotOptimize(arrays.Positions.data());
  }
  state.counters["triangles"] = static_cast<double>(arrays.Positions.size() / 3);
}

BENCHMARK(BM_ComputeSkinnedVertexArray1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralSkinning1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderArrays200kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
