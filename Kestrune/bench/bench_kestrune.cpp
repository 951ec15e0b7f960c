// Reading a character through libKestrune (importer, EnumContents, every mesh accessor, the skin
// and blendshape queries) against Blender's FBX import without animation (the import call alone,
// timed inside Blender) and assimp's ReadFile without post-processing; then the same character
// with its animation (EnumAnimationsMergeLayers into a counting collector) against Blender's full
// import. One run each per repetition (three unless --benchmark_repetitions says otherwise), then
// the ratios of the medians of the repetitions.
//
// Before timing, Kestrune and assimp read the character once and must find every polygon of the
// mesh (Kestrune also every key); Blender prints the polygons it imported and a run that misses
// any stops its benchmark with an error.
//
// The character, made once in the temporary folder through the FBX object layer: a chain of 100
// joints, a skinned mesh of 50,000 points (a 250 x 200 grid of quads with normals and UVs), one
// blend shape, and 1,000 frames of rotation keys on every joint.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BlenderRun.h"
#include "Kestrune/Kestrune/Kestrune.h"
#include "Kestrune/fbxsdk/fbxsdk.h"

namespace {

constexpr int kJoints = 100;
constexpr int kColumns = 250, kRows = 200;  // 50,000 points
constexpr int kFrames = 1000;
constexpr long kPolygons = (kColumns - 1) * (kRows - 1);

std::string CharacterFile() {
  const std::string path =
      (std::filesystem::temp_directory_path() / "kestrune_bench_character_v1.fbx").string();
  if (std::filesystem::exists(path)) return path;
  using namespace fbxsdk;
  FbxManager* manager = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(manager, "character");
  scene->GetGlobalSettings().SetTimeMode(FbxTime::eFrames30);
  FbxNode* parent = scene->GetRootNode();
  std::vector<FbxNode*> joints;
  for (int j = 0; j < kJoints; ++j) {
    FbxNode* joint = FbxNode::Create(scene, ("joint" + std::to_string(j)).c_str());
    joint->SetNodeAttribute(FbxSkeleton::Create(scene, joint->GetName()));
    joint->LclTranslation.Set(FbxDouble3(0, j == 0 ? 0.0 : 1.0, 0));
    parent->AddChild(joint);
    parent = joint;
    joints.push_back(joint);
  }
  FbxNode* node = FbxNode::Create(scene, "body");
  scene->GetRootNode()->AddChild(node);
  FbxMesh* mesh = FbxMesh::Create(scene, "body");
  node->SetNodeAttribute(mesh);
  mesh->InitControlPoints(kColumns * kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c)
      mesh->SetControlPointAt(FbxVector4(c * 0.1, r * 0.5, 0), r * kColumns + c);
  std::vector<int> vertices, starts;
  for (int r = 0; r + 1 < kRows; ++r)
    for (int c = 0; c + 1 < kColumns; ++c) {
      starts.push_back(static_cast<int>(vertices.size()));
      const int a = r * kColumns + c;
      for (int v : {a, a + 1, a + kColumns + 1, a + kColumns}) vertices.push_back(v);
    }
  const int corners = static_cast<int>(vertices.size());
  mesh->SetPolygons(std::move(vertices), std::move(starts));
  FbxGeometryElementNormal* normals = mesh->CreateElementNormal();
  normals->SetMappingMode(FbxLayerElement::eByControlPoint);
  normals->GetDirectArray().Values().assign(kColumns * kRows, FbxVector4(0, 0, 1, 0));
  FbxGeometryElementUV* uvs = mesh->CreateElementUV("map1");
  uvs->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  uvs->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  for (int i = 0; i < kColumns * kRows; ++i)
    uvs->GetDirectArray().Add(FbxVector2((i % kColumns) / double(kColumns), (i / kColumns) / double(kRows)));
  uvs->GetIndexArray().Values() =
      std::vector<int>(mesh->PolygonVertices().begin(), mesh->PolygonVertices().end());
  (void)corners;
  node->AddMaterial(FbxSurfacePhong::Create(scene, "skin"));

  FbxSkin* skin = FbxSkin::Create(scene, "skin");
  const int rowsPerJoint = kRows / kJoints;
  for (int j = 0; j < kJoints; ++j) {
    FbxCluster* cluster = FbxCluster::Create(scene, "");
    cluster->SetLink(joints[j]);
    for (int r = j * rowsPerJoint; r < (j + 1) * rowsPerJoint; ++r)
      for (int c = 0; c < kColumns; ++c) cluster->AddControlPointIndex(r * kColumns + c, 1.0);
    cluster->SetTransformLinkMatrix(joints[j]->EvaluateGlobalTransform());
    cluster->SetTransformMatrix(node->EvaluateGlobalTransform());
    skin->AddCluster(cluster);
  }
  mesh->AddDeformer(skin);
  FbxBlendShape* blend = FbxBlendShape::Create(scene, "shapes");
  mesh->AddDeformer(blend);
  FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, "bulge");
  blend->AddBlendShapeChannel(channel);
  FbxShape* shape = FbxShape::Create(scene, "bulge");
  shape->InitControlPoints(kColumns * kRows);
  for (int i = 0; i < kColumns * kRows; ++i)
    shape->SetControlPointAt(mesh->GetControlPointAt(i) + FbxVector4(0, 0, i % 7 == 0 ? 0.2 : 0.0), i);
  channel->AddTargetShape(shape, 100.0);

  FbxAnimStack* stack = FbxAnimStack::Create(scene, "take");
  FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "base");
  stack->AddMember(layer);
  for (FbxNode* joint : joints)
    for (const char* axis : {"X", "Y", "Z"}) {
      FbxAnimCurve* curve = joint->LclRotation.GetCurve(layer, axis, true);
      curve->KeyModifyBegin();
      for (int f = 0; f < kFrames; ++f) {
        FbxTime time;
        time.SetFrame(f, FbxTime::eFrames30);
        const int k = curve->KeyAdd(time);
        curve->KeySet(k, time, static_cast<float>(10.0 * std::sin(f * 0.05)),
                      FbxAnimCurveDef::eInterpolationLinear);
      }
      curve->KeyModifyEnd();
    }
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  const bool written = exporter->Initialize(path.c_str()) && exporter->Export(scene);
  manager->Destroy();
  if (!written) std::fprintf(stderr, "the character could not be written\n");
  return path;
}

// Counts the keys it is given.
class CountingAnim final : public AnimImport {
 public:
  void AddTransKeyX(void*, double, float v) override { Count(v); }
  void AddTransKeyY(void*, double, float v) override { Count(v); }
  void AddTransKeyZ(void*, double, float v) override { Count(v); }
  void AddRotationKeyX(void*, double, float v) override { Count(v); }
  void AddRotationKeyY(void*, double, float v) override { Count(v); }
  void AddRotationKeyZ(void*, double, float v) override { Count(v); }
  void AddScaleKeyX(void*, double, float v) override { Count(v); }
  void AddScaleKeyY(void*, double, float v) override { Count(v); }
  void AddScaleKeyZ(void*, double, float v) override { Count(v); }
  void AddShapeWeightKey(void*, double, float v) override { Count(v); }
  void AddFOVKey(void*, double, float v) override { Count(v); }
  void SetOpacity(float) override {}
  void SetAdditive() override {}
  long keys = 0;
  double sum = 0.0;

 private:
  void Count(float value) {
    ++keys;
    sum += value;
  }
};

// Creates nothing; counts what it is told.
class CountingCallback : public FBXImporterCallback {
 public:
  void* AddBone(void*, void*, const QString&, Vector4, Vector4, Vector4, int) override {
    return ++created, this;
  }
  void AddCameraAndTargetAndHideJoint(void*, void*, void*&, const QString&, Vector4, Vector4, Vector4, float,
                                      float, int, void*, void*&, const QString&, Vector4, Vector4, Vector4,
                                      int) override {}
  void AddDefaultCameraTarget(void*) override {}
  AnimImport* CreateAnim(const QString&) override { return &anim; }
  int CreateLayeredAnim(const QString&, int& animation) override { return animation = 0; }
  AnimImport* AddLayerToAnim(int, const QString&) override { return nullptr; }
  void AddMaterial(void*, const MaterialPhongInfo&, bool) override {}
  void* AddMesh(void*, const QString&, void* mesh, Vector4, Vector4, Vector4, int) override {
    meshes.push_back(mesh);
    return this;
  }
  void* AddDummy(void*, const QString&, Vector4, Vector4, Vector4, int, bool, bool) override { return this; }
  void UpdateProgress(float, const QString&) override {}
  void* GetBlendshapeController(void*) override { return nullptr; }
  int created = 0;
  std::vector<void*> meshes;
  CountingAnim anim;
};

// Everything the application reads of a mesh on import.
long ReadMesh(void* mesh) {
  const FBXMeshImportTable& m = FBXMeshImport;
  long sum = 0;
  for (int v = 0; v < m.GetVertexSize(mesh); ++v) sum += static_cast<long>(m.GetVertex(mesh, v).x);
  for (int p = 0; p < m.GetPolygonCount(mesh); ++p) {
    sum += m.GetPolygonMaterial(mesh, p);
    for (int c = 0; c < m.GetPolygonSize(mesh, p); ++c) sum += m.GetVertexIndex(mesh, p, c);
  }
  unsigned int layers = 0;
  unsigned long count = 0;
  Vector4* vectors = nullptr;
  unsigned int* indices = nullptr;
  m.ImportNormals(mesh, layers, vectors, count, indices);
  delete[] vectors;
  delete[] indices;
  sum += static_cast<long>(count);
  const char** names = nullptr;
  Vector2* uvs = nullptr;
  m.ImportUVs(mesh, layers, names, uvs, count, indices);
  delete[] names;
  delete[] uvs;
  delete[] indices;
  sum += static_cast<long>(count);
  for (int s = 0; s < GetSkinDeformerCount(mesh); ++s)
    for (int k = 0; k < GetClusterCount(mesh, s); ++k) {
      ClusterInfo info{};
      Vector4 rows[4];
      GetClusterInfoAndLinkedJointBindGTM(mesh, s, k, info, rows);
      GetMeshBindGTM(mesh, s, k, rows);
      sum += info.count;
    }
  QString name;
  float weight = 0;
  for (int b = 0; b < GetBlendshapeCount(mesh); ++b) {
    void* blend = GetBlendshape(mesh, b, name);
    for (int c = 0; c < GetBlendShapeChannelCount(blend); ++c) {
      void* channel = GetBlendShapeChannel(blend, c, name);
      for (int t = 0; t < GetTargetShapeCount(channel); ++t) {
        void* shape = GetTargetShape(channel, t, name, weight);
        std::vector<Vector4> points(GetShapeVertexCount(shape)), normals(GetShapeNormalCount(shape));
        Vector4* p = points.data();
        Vector4* n = normals.data();
        GetShapeVerticesAndNormals(shape, p, n);
        sum += static_cast<long>(points.size());
      }
    }
  }
  return sum;
}

// The seconds of each repetition.
std::vector<double> g_kestrune, g_assimp, g_blender;
std::vector<double> g_kestruneAnimated, g_blenderAnimated;

// With `animation`, also the merged animation reading as the application's import runs it. False
// when the library refuses the file, or when the reading misses a key (every joint's nine
// components at every frame). With `polygons`, the polygons of every mesh read.
bool ReadThroughKestrune(const std::string& path, bool animation = false, long* polygons = nullptr) {
  CountingCallback callback;
  FBXImporter* importer = CreateImporter(QString::fromStdString(path), &callback);
  if (!importer) return false;
  importer->EnumContents();
  if (animation) importer->EnumAnimationsMergeLayers();
  long sum = 0;
  for (void* mesh : callback.meshes) sum += ReadMesh(mesh);
  if (polygons) {
    *polygons = 0;
    for (void* mesh : callback.meshes) *polygons += FBXMeshImport.GetPolygonCount(mesh);
  }
  DeleteImporter();
  benchmark::DoNotOptimize(sum);
  benchmark::DoNotOptimize(callback.anim.sum);
  return !animation || callback.anim.keys == static_cast<long>(kJoints) * kFrames * 9;
}

// Empty when assimp reads the file; otherwise its error.
std::string ReadThroughAssimp(const std::string& path) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  benchmark::DoNotOptimize(scene);
  return scene ? std::string() : "assimp refused the file: " + std::string(importer.GetErrorString());
}

// Both readers run once untimed first, so that neither is timed on a heap the other has warmed
// (on a virtual machine first-touch page faults cost more than the reading itself); that run also
// checks that both find every polygon, and Kestrune every key. Empty when they do; otherwise what
// failed.
const std::string& CheckAndWarmUp(const std::string& path) {
  static const std::string failure = [&path]() -> std::string {
    long ours = 0;
    if (!ReadThroughKestrune(path, true, &ours)) return "the library refused the file or missed keys";
    const long theirs = kestrunebench::AssimpPolygons(path);
    if (theirs < 0) return "assimp refused the file";
    if (ours != kPolygons || theirs != kPolygons)
      return "the readers disagree: " + std::to_string(ours) + " polygons read by Kestrune, " +
             std::to_string(theirs) + " by assimp, " + std::to_string(kPolygons) + " written";
    return {};
  }();
  return failure;
}

// Kestrune without (argument 0) or with (1) the animation.
void BM_Kestrune(benchmark::State& state) {
  const std::string path = CharacterFile();
  const bool animation = state.range(0) != 0;
  if (!CheckAndWarmUp(path).empty()) {
    state.SkipWithError(CheckAndWarmUp(path).c_str());
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!ReadThroughKestrune(path, animation)) {
      state.SkipWithError("the library refused the file or missed keys");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (animation ? g_kestruneAnimated : g_kestrune).push_back(seconds);
    state.SetIterationTime(seconds);
  }
}

void BM_Assimp(benchmark::State& state) {
  const std::string path = CharacterFile();
  if (!CheckAndWarmUp(path).empty()) {
    state.SkipWithError(CheckAndWarmUp(path).c_str());
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string error = ReadThroughAssimp(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    g_assimp.push_back(seconds);
    state.SetIterationTime(seconds);
  }
}

// Blender's import call alone, timed inside Blender and printed as "seconds=<value>"; without
// (argument 0) or with (1) the animation. After its timing the script prints the polygons of the
// meshes it imported, which must be every polygon of the character.
void BM_Blender(benchmark::State& state) {
  const std::string path = CharacterFile();
  const bool animation = state.range(0) != 0;
  std::vector<double>& results = animation ? g_blenderAnimated : g_blender;
  const std::string script = (std::filesystem::temp_directory_path() /
                              (animation ? "kestrune_bench_blender_anim.py" : "kestrune_bench_blender.py"))
                                 .string();
  std::ofstream(script) << "import bpy, sys, time\n"
                           "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                           "start = time.perf_counter()\n"
                           "bpy.ops.import_scene.fbx(filepath=sys.argv[-1], use_anim="
                        << (animation ? "True" : "False")
                        << ")\n"
                           "print('seconds=%f' % (time.perf_counter() - start))\n"
                           "print('polygons=%d' % sum(len(o.data.polygons) for o in bpy.data.objects"
                           " if o.type == 'MESH'))\n";
  for (auto _ : state) {
    long polygons = -1;
    const double seconds = kestrunebench::RunBlenderTimed(script, {path}, &polygons);
    if (seconds <= 0) {
      state.SkipWithError("Blender did not import the file (is the Debian package blender installed?)");
      return;
    }
    if (polygons != kPolygons) {
      state.SkipWithError(
          ("Blender imported " + std::to_string(polygons) + " polygons, not " + std::to_string(kPolygons))
              .c_str());
      return;
    }
    results.push_back(seconds);
    state.SetIterationTime(seconds);
  }
}

BENCHMARK(BM_Kestrune)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assimp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blender)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Three repetitions unless the command line chooses a number: each Blender run takes seconds.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=3";
  if (std::none_of(argv + 1, argv + argc,
                   [](const char* a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; }))
    args.push_back(repetitions.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using kestrunebench::Median;
  const double kestrune = Median(g_kestrune), assimp = Median(g_assimp), blender = Median(g_blender);
  const double kestruneAnimated = Median(g_kestruneAnimated), blenderAnimated = Median(g_blenderAnimated);
  std::printf("Ratios of the medians of the repetitions:\n");
  if (kestrune > 0) {
    if (blender > 0)
      std::printf("Blender import / Kestrune read = %.1f (goal: 5 or more)\n", blender / kestrune);
    if (assimp > 0)
      std::printf("assimp ReadFile / Kestrune read = %.2f (goal: 1 or more)\n", assimp / kestrune);
  }
  if (kestruneAnimated > 0) {
    if (blenderAnimated > 0)
      std::printf("Blender full import / Kestrune read with animation = %.1f (goal: 5 or more)\n",
                  blenderAnimated / kestruneAnimated);
    if (assimp > 0)
      std::printf("Kestrune read with animation / assimp ReadFile = %.2f (goal: 1 or less)\n",
                  kestruneAnimated / assimp);
  }
  kestrunebench::PrintExportRatio();
  return 0;
}
