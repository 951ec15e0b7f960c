// Full import of a large FBX file (read and build the object layer) against assimp's import of the
// same file without post-processing, one run each; prints the ratio.
//
// The file is made once with the layer's own writer: a grid of about a million triangles (as
// quads) with normals, UVs, a material, and a skin over a chain of joints.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxExporter.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"

using namespace fbxsdk;

namespace {

constexpr int kGrid = 708;  // 708 x 708 quads: 1,002,528 triangles
constexpr int kJoints = 32;

std::string LargeFile() {
  const std::string path = (std::filesystem::temp_directory_path() / "kestrune_bench_large_v1.fbx").string();
  if (std::filesystem::exists(path)) return path;
  FbxManager* manager = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(manager, "large");
  FbxNode* parent = scene->GetRootNode();
  FbxNode* joints[kJoints];
  for (int j = 0; j < kJoints; ++j) {
    joints[j] = FbxNode::Create(scene, ("joint" + std::to_string(j)).c_str());
    joints[j]->SetNodeAttribute(FbxSkeleton::Create(scene, joints[j]->GetName()));
    joints[j]->LclTranslation.Set(FbxDouble3(j == 0 ? 0.0 : 1.0, 0, 0));
    parent->AddChild(joints[j]);
    parent = joints[j];
  }
  FbxNode* node = FbxNode::Create(scene, "grid");
  scene->GetRootNode()->AddChild(node);
  FbxMesh* mesh = FbxMesh::Create(scene, "grid");
  node->SetNodeAttribute(mesh);
  node->AddMaterial(FbxSurfacePhong::Create(scene, "grid"));
  const int side = kGrid + 1;
  mesh->InitControlPoints(side * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      mesh->GetControlPoints()[y * side + x] = FbxVector4(x, y, 0.01 * ((x * y) % 7));
  std::vector<int> vertices, starts;
  vertices.reserve(4 * kGrid * kGrid);
  starts.reserve(kGrid * kGrid);
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      starts.push_back(static_cast<int>(vertices.size()));
      for (int c : {y * side + x, y * side + x + 1, (y + 1) * side + x + 1, (y + 1) * side + x})
        vertices.push_back(c);
    }
  }
  mesh->SetPolygons(std::move(vertices), std::move(starts));
  FbxGeometryElementNormal* normals = mesh->CreateElementNormal();
  normals->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  normals->SetReferenceMode(FbxLayerElement::eDirect);
  normals->GetDirectArray().Values().assign(mesh->GetPolygonVertexCount(), FbxVector4(0, 0, 1, 0));
  FbxGeometryElementUV* uvs = mesh->CreateElementUV("map1");
  uvs->SetMappingMode(FbxLayerElement::eByControlPoint);
  uvs->SetReferenceMode(FbxLayerElement::eDirect);
  for (int i = 0; i < side * side; ++i)
    uvs->GetDirectArray().Add(FbxVector2((i % side) / double(kGrid), (i / side) / double(kGrid)));
  FbxGeometryElementMaterial* material = mesh->CreateElementMaterial();
  material->SetMappingMode(FbxLayerElement::eAllSame);
  material->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  material->GetIndexArray().Add(0);
  FbxSkin* skin = FbxSkin::Create(scene, "");
  for (int j = 0; j < kJoints; ++j) {
    FbxCluster* cluster = FbxCluster::Create(scene, "");
    cluster->SetLink(joints[j]);
    for (int i = j; i < side * side; i += kJoints) cluster->AddControlPointIndex(i, 1.0);
    cluster->SetTransformLinkMatrix(joints[j]->EvaluateGlobalTransform());
    skin->AddCluster(cluster);
  }
  mesh->AddDeformer(skin);
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  if (!exporter->Initialize(path.c_str()) || !exporter->Export(scene))
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
  manager->Destroy();
  return path;
}

double gOurs = 0.0, gAssimp = 0.0;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LayerImport(benchmark::State& state) {
  const std::string path = LargeFile();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    FbxManager* manager = FbxManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* scene = FbxScene::Create(manager, "myScene");
    if (!importer->Initialize(path.c_str()) || !importer->Import(scene)) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(scene->GetNodeCount());
    gOurs = Seconds(start);
    manager->Destroy();
  }
  state.counters["MB/s"] = std::filesystem::file_size(path) / 1e6 / gOurs;
}

void BM_AssimpImport(benchmark::State& state) {
  const std::string path = LargeFile();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
    gAssimp = Seconds(start);
  }
  state.counters["MB/s"] = std::filesystem::file_size(path) / 1e6 / gAssimp;
}

BENCHMARK(BM_LayerImport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpImport)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (gOurs > 0.0 && gAssimp > 0.0)
    std::printf("Full import: layer %.3f s, assimp %.3f s, assimp / layer = %.2f\n", gOurs, gAssimp,
                gAssimp / gOurs);
  benchmark::Shutdown();
  return 0;
}
