// Full import of large FBX files (read and build the object layer) against assimp's import of the
// same files without post-processing; prints the time ratios and, for the Blender-made file, the
// medians of the ratios of rounds that run both imports back to back, by wall-clock and by
// processor time, and the ratio of the peak memory each import adds.
//
// Before timing a file, both imports read it once untimed and must find the same polygons.
//
// Two files, each made once into the temporary folder:
// - a grid of 502,681 points and 1,002,528 triangles written by Blender's own exporter
//   (make_grid.py beside this file), when Blender is installed;
// - a grid of about a million triangles (as quads) written by the layer's own writer, with
//   normals, UVs, a material, and a skin over a chain of joints.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

// The Blender-made grid, or an empty text when Blender is not installed or fails.
std::string BlenderGrid() {
  static const std::string path = [] {
    const std::string out =
        (std::filesystem::temp_directory_path() / "kestrune_bench_blender_grid_v1.fbx").string();
    if (std::filesystem::exists(out)) return out;
    if (std::system("command -v blender > /dev/null 2>&1") != 0) {
      std::fprintf(stderr, "blender is not installed: the Blender-made grid is left out\n");
      return std::string();
    }
    const std::string partial = out + ".part.fbx";
    const std::string command = "blender -b --factory-startup --python '" FBXSDK_BENCH_DIR
                                "/make_grid.py' -- '" +
                                partial + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(partial)) {
      std::fprintf(stderr, "Blender could not write the grid\n");
      return std::string();
    }
    std::filesystem::rename(partial, out);
    return out;
  }();
  return path;
}

// With `polygons`, the polygons of every mesh imported.
bool LayerImport(const std::string& path, long* polygons = nullptr) {
  FbxManager* manager = FbxManager::Create();
  FbxImporter* importer = FbxImporter::Create(manager, "");
  FbxScene* scene = FbxScene::Create(manager, "myScene");
  const bool ok = importer->Initialize(path.c_str()) && importer->Import(scene);
  benchmark::DoNotOptimize(scene->GetNodeCount());
  if (polygons) {
    *polygons = 0;
    for (int i = 0; i < scene->GetSrcObjectCount<FbxMesh>(); ++i)
      *polygons += scene->GetSrcObject<FbxMesh>(i)->GetPolygonCount();
  }
  manager->Destroy();
  return ok;
}

bool AssimpImport(const std::string& path, long* polygons = nullptr) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  benchmark::DoNotOptimize(scene);
  if (scene && polygons) {
    *polygons = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) *polygons += scene->mMeshes[m]->mNumFaces;
  }
  return scene != nullptr;
}

// Both imports run once untimed before any timing of a file, so that neither is timed on a heap
// the other has warmed, and must find the same polygons. Empty when they do; otherwise what failed.
std::string CheckAndWarmUp(const std::string& path) {
  static std::map<std::string, std::string> checked;
  auto found = checked.find(path);
  if (found != checked.end()) return found->second;
  long ours = -1, theirs = -1;
  std::string failure;
  if (!LayerImport(path, &ours))
    failure = "the layer refused the file";
  else if (!AssimpImport(path, &theirs))
    failure = "assimp refused the file";
  else if (ours != theirs || ours <= 0)
    failure = "the imports disagree: " + std::to_string(ours) + " polygons from the layer, " +
              std::to_string(theirs) + " from assimp";
  return checked[path] = failure;
}

// Fastest time of each import per file, in seconds: wall-clock time, and processor time of all
// the process's threads (steadier than wall-clock time on a loaded machine).
struct Times {
  double layer = 0.0, assimp = 0.0;
  double layerCpu = 0.0, assimpCpu = 0.0;
};

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}
Times gBlender, gOwn;

void Record(double& best, double seconds) {
  if (best == 0.0 || seconds < best) best = seconds;
}

// Imports `path` once with the layer or with assimp and gives its wall-clock and processor
// seconds; false when the import fails.
bool TimedImport(const std::string& path, bool layer, double& seconds, double& processorSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ProcessorSeconds();
  const bool ok = layer ? LayerImport(path) : AssimpImport(path);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  processorSeconds = ProcessorSeconds() - cpuStart;
  return ok;
}

void RunImport(benchmark::State& state, const std::string& path, bool layer, Times& times) {
  if (path.empty()) {
    state.SkipWithError("no input file");
    return;
  }
  const std::string failure = CheckAndWarmUp(path);
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  for (auto _ : state) {
    double seconds = 0.0, cpu = 0.0;
    if (!TimedImport(path, layer, seconds, cpu)) state.SkipWithError("import failed");
    Record(layer ? times.layer : times.assimp, seconds);
    Record(layer ? times.layerCpu : times.assimpCpu, cpu);
    state.SetIterationTime(seconds);
  }
  state.counters["MB/s"] = std::filesystem::file_size(path) / 1e6 / (layer ? times.layer : times.assimp);
}

void BM_LayerImportBlenderGrid(benchmark::State& state) {
  RunImport(state, BlenderGrid(), true, gBlender);
}
void BM_AssimpImportBlenderGrid(benchmark::State& state) {
  RunImport(state, BlenderGrid(), false, gBlender);
}
void BM_LayerImport(benchmark::State& state) {
  RunImport(state, LargeFile(), true, gOwn);
}
void BM_AssimpImport(benchmark::State& state) {
  RunImport(state, LargeFile(), false, gOwn);
}

BENCHMARK(BM_LayerImportBlenderGrid)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpImportBlenderGrid)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerImport)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpImport)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), 0 when absent.
long StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stol(line.substr(field.size() + 1));
  return 0;
}

// Peak resident memory (bytes) that one import adds, measured in a fresh process (this program
// started again with --peak-memory), so that neither import inherits the other's heap: the
// child resets its high-water mark, imports and prints the peak above the memory it started
// with. -1 when it cannot be measured.
double PeakMemoryAdded(const std::string& program, const char* importer, const std::string& path) {
  const std::string command = "'" + program + "' --peak-memory " + importer + " '" + path + "'";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1.0;
  double added = -1.0;
  if (std::fscanf(child, "%lf", &added) != 1) added = -1.0;
  return pclose(child) == 0 ? added : -1.0;
}

int MeasurePeakMemory(const std::string& importer, const std::string& path) {
  std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current size
  const long before = StatusKb("VmRSS");
  if (!(importer == "layer" ? LayerImport(path) : AssimpImport(path))) return 1;
  std::printf("%.0f\n", 1024.0 * (StatusKb("VmHWM") - before));
  return 0;
}

void PrintRatio(const char* what, const Times& t) {
  if (t.layer > 0.0 && t.assimp > 0.0)
    std::printf(
        "Full import, %s: layer %.3f s, assimp %.3f s, assimp / layer = %.2f (processor time: layer %.3f s, "
        "assimp %.3f s, assimp / layer = %.2f)\n",
        what, t.layer, t.assimp, t.assimp / t.layer, t.layerCpu, t.assimpCpu, t.assimpCpu / t.layerCpu);
}

// On a shared machine the load changes from one second to the next, and a best time of each
// side can come from different moments. Here both imports run back to back in each round, in
// alternating order, so that each ratio compares the two under the same load; prints the median
// ratio and its range, by wall-clock and by processor time.
void PrintPairedRatios(const char* what, const std::string& path, int rounds) {
  if (path.empty() || !CheckAndWarmUp(path).empty()) return;
  std::vector<double> wall, cpu;
  for (int round = 0; round < rounds; ++round) {
    double seconds[2], processor[2];  // layer, assimp
    for (int k = 0; k < 2; ++k) {
      const bool layer = (round + k) % 2 == 0;
      if (!TimedImport(path, layer, seconds[layer ? 0 : 1], processor[layer ? 0 : 1])) return;
    }
    wall.push_back(seconds[1] / seconds[0]);
    cpu.push_back(processor[1] / processor[0]);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf(
      "Paired rounds, %s, medians of the per-round ratios over %d rounds: wall time assimp / layer = %.2f "
      "(lowest %.2f, highest %.2f); processor time assimp / layer = %.2f (lowest %.2f, highest %.2f)\n",
      what, rounds, wall[wall.size() / 2], wall.front(), wall.back(), cpu[cpu.size() / 2], cpu.front(),
      cpu.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak-memory") return MeasurePeakMemory(argv[2], argv[3]);
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintRatio("Blender-made grid", gBlender);
  PrintRatio("layer-written grid", gOwn);
  const std::string grid = BlenderGrid();
  PrintPairedRatios("Blender-made grid", grid, 11);
  if (!grid.empty()) {
    double layer = -1.0, assimp = -1.0;
    for (int run = 0; run < 3; ++run) {
      const double l = PeakMemoryAdded(program, "layer", grid);
      const double a = PeakMemoryAdded(program, "assimp", grid);
      layer = layer < 0.0 ? l : std::min(layer, l);
      assimp = assimp < 0.0 ? a : std::min(assimp, a);
    }
    if (layer > 0.0 && assimp > 0.0)
      std::printf(
          "Peak memory added, Blender-made grid: layer %.1f MB, assimp %.1f MB, layer / assimp = %.2f\n",
          layer / 1e6, assimp / 1e6, layer / assimp);
  }
  benchmark::Shutdown();
  return 0;
}
