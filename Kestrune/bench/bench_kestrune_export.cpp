// Writing a character through libKestrune's exporter (CreateExporter, CreateMaterials,
// CreateHierarchy, CreateAnim, FBXExport, DestroyExporter over query tables) against Blender's FBX
// export of the same scene: Blender first imports the file that the library wrote, then only its
// export call is timed, inside Blender. One run each per repetition; the program's main prints the
// ratio of the medians of the repetitions.
//
// Before timing, the library's first file (written untimed) must hold every polygon of the scene
// as assimp reads it; each file Blender exports must hold the same polygons, or its benchmark stops
// with an error.
//
// The character: a chain of 100 joints, a skinned mesh of 50,000 points (a 250 x 200 grid of
// quads with normals and UVs, each point weighted on two joints), one material, and 1,000 frames
// at 30 frames per second of rotation keys on every joint and translation keys on the root.
#include <benchmark/benchmark.h>

#include <QString>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BlenderRun.h"
#include "Kestrune/Kestrune/Kestrune.h"

namespace {

constexpr unsigned int kJoints = 100;
// Twice as many rows as joints, so that JointOfRow gives each joint two rows.
constexpr unsigned int kColumns = 250, kRows = 200;  // 50,000 points
constexpr unsigned int kFrames = 1000;
constexpr float kRate = 30.0f;

// The application side: nodes (root, joints, mesh) as indices into one array.
struct BenchNode {
  std::string name;
  // 0 for the root, 1 for the mesh, 2 for a joint; kNodes hands it out as it stands.
  int kind;
  Vector4 t;
  // Not owned: they point at members of the same BenchScene.
  std::vector<BenchNode*> children;
};

// The data behind the query tables. The child lists hold addresses inside the object itself, so a
// copy would still refer to the nodes of the original.
struct BenchScene {
  BenchNode root{"Scene", 0, Vector4(0, 0, 0, 1), {}};
  std::vector<BenchNode> joints;
  BenchNode mesh{"body", 1, Vector4(0, 0, 0, 1), {}};
  std::vector<Vector4> points;
  std::vector<unsigned int> corners;  // polygon vertices, four per quad
  std::vector<Vector2> uvs;           // per polygon vertex
  // Shared by all points, since the grid is flat and faces +Z.
  Vector4 normal{0, 0, 1, 0};
  Matrix4 identity;
  // The node whose transform is being asked for: set by the second entry of kNodes, cleared by the
  // sixth and read by the translation entry between them.
  BenchNode* current = nullptr;

  BenchScene() {
    joints.reserve(kJoints);
    // Joint 0 sits at the origin and each later one 1 above its parent, so joint j stands at
    // height j.
    for (unsigned int j = 0; j < kJoints; ++j)
      joints.push_back(BenchNode{"joint" + std::to_string(j), 2, Vector4(0, j ? 1.0f : 0.0f, 0, 1), {}});
    // Addresses are taken only now that the vector has all its joints; adding more later could
    // move them and leave the child lists dangling.
    root.children.push_back(&joints[0]);
    for (unsigned int j = 0; j + 1 < kJoints; ++j) joints[j].children.push_back(&joints[j + 1]);
    root.children.push_back(&mesh);
    // Row by row, so point r * kColumns + c. Row r lies at height 0.5 * r: rows 2j and 2j + 1 are
    // at j and j + 0.5, beside joint j.
    for (unsigned int r = 0; r < kRows; ++r)
      for (unsigned int c = 0; c < kColumns; ++c) points.push_back(Vector4(c * 0.1f, r * 0.5f, 0, 1));
    // One quad fewer than points in each direction, 249 x 199 = 49,551. The first has the points
    // 0, 1, 251, 250, counterclockwise seen from +Z, which agrees with the normal.
    for (unsigned int r = 0; r + 1 < kRows; ++r)
      for (unsigned int c = 0; c + 1 < kColumns; ++c)
        for (unsigned int p :
             {r * kColumns + c, r * kColumns + c + 1, (r + 1) * kColumns + c + 1, (r + 1) * kColumns + c}) {
          corners.push_back(p);
          // Column and row are recovered from the point index: point 251 is column 1, row 1,
          // giving (0.004, 0.005).
          uvs.push_back(Vector2(float(p % kColumns) / kColumns, float(p / kColumns) / kRows));
        }
    for (int i = 0; i < 4; ++i) identity.rows[i] = Vector4(i == 0, i == 1, i == 2, i == 3);
  }
  // Rows 0 and 1 give joint 0, rows 198 and 199 joint 99. The limit matters only if kRows grows
  // beyond twice kJoints.
  unsigned int JointOfRow(unsigned int row) const { return row / 2 < kJoints ? row / 2 : kJoints - 1; }
};

// The lambdas in the tables below capture nothing, so they reach the scene through this pointer.
// It must be set before WriteThroughKestrune runs.
BenchScene* g_scene = nullptr;
// Valid only for handles made from a BenchNode pointer, as the root, the children and the joints
// are.
BenchNode* Node(void* h) {
  return static_cast<BenchNode*>(h);
}

// Entries are matched by position, so their order must follow the struct's. Node handles are
// BenchNode pointers, beginning with the root given to CreateExporter. Only the translation
// differs between nodes; rotation is zero and scaling one throughout.
const NodeInfoInterface kNodes = {
    [](void* h) -> const char* { return Node(h)->name.c_str(); },
    [](void* h) { g_scene->current = Node(h); },
    [](Vector4& v) { v = g_scene->current->t; },
    [](Vector4& v) { v = Vector4(0, 0, 0, 0); },
    [](Vector4& v) { v = Vector4(1, 1, 1, 0); },
    [] { g_scene->current = nullptr; },
    [](void*) -> void* { return nullptr; },
    [](void* h) -> unsigned int { return static_cast<unsigned int>(Node(h)->children.size()); },
    [](void* h, unsigned int i) -> void* { return Node(h)->children[i]; },
    [](void* h) { return Node(h)->kind; },
    [](void*) { return 0; },
    [](void*) { return 1.0f; },
    [](void*) { return 1000.0f; },
};

// At namespace scope because the mesh table returns its address.
const unsigned int kMaterialZero = 0;

// The mesh handle is ignored throughout, as there is only one mesh. Points are shared between
// quads, while UVs are stored per polygon vertex: corner c of polygon p is element 4 * p + c, so
// corner 2 of polygon 10 is element 42.
const MeshInfoInterface kMeshes = {
    [](void*, unsigned int i) -> const Vector4* { return &g_scene->points[i]; },
    [](void*) -> unsigned int { return kColumns * kRows; },
    [](void*, unsigned int) -> const Vector4* { return &g_scene->normal; },
    [](void*, unsigned int) -> unsigned int { return 0; },
    [](void*) -> unsigned int { return static_cast<unsigned int>(g_scene->corners.size()); },
    [](void*) -> unsigned int { return 1; },
    [](void*, unsigned int) { return 0; },
    [](void*) -> unsigned int { return 0; },
    [](void*) -> unsigned int { return 0; },
    [](void*, unsigned int) -> const Vector4* { return nullptr; },
    [](void*, unsigned int) -> unsigned int { return 0; },
    [](void*) -> unsigned int { return 0; },
    [](void*) -> unsigned int { return 0; },
    [](void*, unsigned int e) -> const Vector2* { return &g_scene->uvs[e]; },
    [](void*, unsigned int e) -> unsigned int { return g_scene->corners[e]; },
    [](void*) -> unsigned int { return static_cast<unsigned int>(g_scene->corners.size()); },
    [](void*) -> unsigned int { return 1; },
    [](void*) -> const QString* {
      // Static, so that the returned pointer stays valid after the call.
      static const QString name("map1");
      return &name;
    },
    [](void*, unsigned int) -> unsigned int { return 4; },
    [](void*, unsigned int p, unsigned int c) -> unsigned int { return 4 * p + c; },
    [](void*, unsigned int) -> unsigned int { return 0; },
    [](void*) -> unsigned int { return static_cast<unsigned int>(g_scene->corners.size() / 4); },
    [](void*, unsigned int i) -> const unsigned int* { return &g_scene->corners[i]; },
    [](void*, void*, unsigned int) -> const unsigned int* { return &kMaterialZero; },
    [](void*) -> unsigned int { return 1; },
    [](void*) { return true; },
    [](void*, unsigned int) -> unsigned int { return 2; },
    [](void*, unsigned int v, unsigned int w, unsigned int* joints, unsigned int& count, float& weight) {
      // The row's joint or the next one, then the ancestors up to the root.
      unsigned int j = g_scene->JointOfRow(v / kColumns);
      // Each point has two influences of 0.5, which add up to 1. Point 1000 is in row 4: influence
      // 0 starts at joint 2, influence 1 at joint 3. In the last two rows there is no next joint,
      // so both stay on joint 99.
      if (w == 1 && j + 1 < kJoints) ++j;
      count = 0;
      // Joint 2 gives 2, 1, 0. The test comes before the decrement, so index 0 is included and the
      // unsigned counter ends the loop without wrapping into it. The caller's array needs room for
      // kJoints entries, which the last joint fills.
      for (unsigned int a = j + 1; a-- > 0;) joints[count++] = a;
      weight = 0.5f;
    },
    [](void*) -> unsigned int { return kJoints; },
    [](void*, unsigned int i) -> void* { return &g_scene->joints[i]; },
    [](void*, unsigned int j, Matrix4& m) {
      m = g_scene->identity;
      // The unit offsets of joints 1 to j add up to height j, so this must change together with
      // the joint translations set in BenchScene.
      m.rows[3].y = static_cast<float>(j);
    },
    [](void*, Matrix4& m) { m = g_scene->identity; },
    [](void*) { return true; },
    [](void*) -> unsigned int { return 0; },
    [](unsigned int, QString&) -> unsigned int { return 0; },
    [](void*, unsigned int, unsigned int, QString&) -> unsigned int { return 0; },
    [](void*, unsigned int, unsigned int, Vector4*, float&, void*) {},
    [](unsigned int, unsigned int, float&) -> void* { return nullptr; },
    [](void*, unsigned int, unsigned int, void*, float*&, float*&) -> unsigned int { return 0; },
    [] {},
    nullptr,
};

// Incoming handles are ignored except for the joint index. The scene pointer serves as a non-null
// handle that no entry here reads through. Translation keys exist for joint 0 alone and rotation
// keys for every joint; the other key counts are zero and their readers leave the outputs
// untouched.
const AnimationInfoInterface kAnimation = {
    [](void*) { return false; },
    [](void*) { return 1; },
    [](void*, int) -> void* { return g_scene; },
    [](void*, void*) -> const char* { return "Base"; },
    [](void*, void*) { return 100.0f; },
    [](void*, void*) { return false; },
    [](void*, void*) { return false; },
    [](void*, unsigned int, float*) {},
    [](void*, void*, unsigned int j) -> unsigned int { return j == 0 ? kFrames : 0; },
    [](void*, void*, unsigned int, unsigned int k, float& time, float* values, unsigned int* codes,
       float* out, float* in) {
      // Key 45 lies at 45 / 30 = 1.5 seconds.
      time = static_cast<float>(k) / kRate;
      for (int c = 0; c < 3; ++c) {
        // Only Y moves: it climbs for 30 keys and falls back to 0, so key 45 has 10 * 15 / 30 = 5.
        values[c] = c == 1 ? 10.0f * static_cast<float>(k % 30) / 30.0f : 0.0f;
        codes[c] = 0;
        out[c] = in[c] = 0.0f;
      }
    },
    [](void*, void*, unsigned int) -> unsigned int { return kFrames; },
    [](void*, void*, unsigned int j, unsigned int k, float& time, float* values) {
      time = static_cast<float>(k) / kRate;
      values[0] = 0.0f;
      // Y advances by 7 per key and is shifted by the joint index, so neighbouring keys always
      // differ and no two joints share a curve. Key 51 of joint 3 gives (357 + 3) % 360 = 0.
      values[1] = static_cast<float>((k * 7 + j) % 360);
      // A ramp that restarts every 60 keys: key 51 gives 20 * 51 / 60 = 17.
      values[2] = 20.0f * static_cast<float>(k % 60) / 60.0f;
    },
    [](void*, void*, unsigned int) -> unsigned int { return 0; },
    [](void*, void*, unsigned int, unsigned int, float&, float*, unsigned int*, float*, float*) {},
    [](void*, void*, unsigned int) -> unsigned int { return 0; },
    [](void*, void*, unsigned int, unsigned int, float&, float&, unsigned int&, float&, float&) {},
    [](void*) -> unsigned int { return kJoints; },
    [](void*, unsigned int i) -> void* { return &g_scene->joints[i]; },
    [](void*, unsigned int) -> void* { return nullptr; },
};

// The 30 equals kRate, which spaces the key times; change the two together.
const SceneInfoInterface kSceneInfo = {
    [](QString& name) { name = "bench"; },
    [] { return 30u; },
    [] { return false; },
    [] { return false; },
    [](unsigned int, unsigned int) {},
    [](char** version) {
      *version = new char[6];
      // Five letters and the terminator fill the six bytes. The array comes from new[], so it has
      // to be released with delete[].
      std::snprintf(*version, 6, "bench");
    },
};

// Drops the reports, so that no printing is added to the timed call.
class NoProgress : public FBXExporterCallback {
 public:
  void UpdateProgress(float, const char*) override {}
};

// One complete export, from creating the exporter to destroying it, all of which the benchmark
// times. It needs g_scene set, since every table reads from it. False when no exporter is created
// or the file is not written.
bool WriteThroughKestrune(const std::string& path) {
  // Declared before the exporter is made, so that it outlives the exporter that was given its
  // address.
  NoProgress progress;
  FBXExporter* exporter = CreateExporter(kNodes, kMeshes, &g_scene->root, &progress);
  if (!exporter) return false;
  MaterialPhongInfo material{};
  material.name = "skin";
  material.diffuse.color = Vector4(0.8f, 0.7f, 0.6f, 1);
  material.specularFactor.value = 0.2f;
  exporter->CreateMaterials(&material, 1);
  exporter->CreateHierarchy(nullptr, 0, nullptr, 0);
  exporter->CreateAnim("Take 1", g_scene, kAnimation);
  const bool written = exporter->FBXExport(QString::fromStdString(path), kSceneInfo);
  // Also reached when writing failed; the result was saved beforehand because the exporter is not
  // used after this.
  exporter->DestroyExporter();
  return written;
}

// Shared by both benchmarks: the library's export leaves its file here and Blender's reads it as
// input. Each write uses the same path again.
std::string WrittenFile() {
  return (std::filesystem::temp_directory_path() / "kestrune_bench_export.fbx").string();
}

// The seconds of each repetition.
std::vector<double> g_kestruneWrite, g_blenderExport;

constexpr long kPolygons = (kColumns - 1) * (kRows - 1);

// The scene lives on this function's stack and g_scene points at it meanwhile, so each way out has
// to clear the pointer.
void BM_KestruneExport(benchmark::State& state) {
  BenchScene scene;
  g_scene = &scene;
  const std::string path = WrittenFile();
  // This untimed write also warms the heap for the timed ones. A failed write counts as -1 and so
  // fails the same comparison as a wrong count.
  const long polygons = WriteThroughKestrune(path) ? kestrunebench::AssimpPolygons(path) : -1;
  if (polygons != kPolygons) {
    state.SkipWithError(("the library's file holds " + std::to_string(polygons) +
                         " polygons as assimp reads it, not " + std::to_string(kPolygons))
                            .c_str());
    g_scene = nullptr;
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool written = WriteThroughKestrune(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!written) {
      state.SkipWithError("the library did not write the file");
      // Leaves the loop instead of returning, so that g_scene is still cleared below.
      break;
    }
    g_kestruneWrite.push_back(seconds);
    // The benchmark is registered with UseManualTime, so this is the time it reports.
    state.SetIterationTime(seconds);
  }
  g_scene = nullptr;
}

// Blender imports the library's file (untimed), then exports it with its animation; only the
// export call is timed, inside Blender, and printed as "seconds=<value>".
void BM_BlenderExport(benchmark::State& state) {
  const std::string input = WrittenFile();
  const std::string output =
      (std::filesystem::temp_directory_path() / "kestrune_bench_blender_export.fbx").string();
  const std::string script =
      (std::filesystem::temp_directory_path() / "kestrune_bench_blender_export.py").string();
  // The stream is a temporary, closed at the end of the statement, so the script is complete on
  // disk before Blender starts. Its argv[-2] and argv[-1] are the input and output paths, in the
  // order RunBlenderTimed is given them.
  std::ofstream(script) << "import bpy, sys, time\n"
                           "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                           "bpy.ops.import_scene.fbx(filepath=sys.argv[-2], anim_offset=0)\n"
                           "start = time.perf_counter()\n"
                           "bpy.ops.export_scene.fbx(filepath=sys.argv[-1], bake_anim=True)\n"
                           "print('seconds=%f' % (time.perf_counter() - start))\n";
  // A missing or unreadable file gives -1 and stops here, before any Blender run.
  const long expected = kestrunebench::AssimpPolygons(input);
  if (expected != kPolygons) {
    state.SkipWithError("the library's file is missing or incomplete (run BM_KestruneExport first)");
    return;
  }
  for (auto _ : state) {
    // Without this, a file left by an earlier repetition could pass the polygon check after a
    // failed export. Removing a file that does not exist is no error.
    std::filesystem::remove(output);
    const double seconds = kestrunebench::RunBlenderTimed(script, {input, output});
    if (seconds <= 0) {
      state.SkipWithError("Blender did not export the file (is the Debian package blender installed?)");
      return;
    }
    // Counted by assimp, as for the library's file, and outside the time that the script measures.
    const long polygons = kestrunebench::AssimpPolygons(output);
    if (polygons != expected) {
      state.SkipWithError(
          ("Blender's file holds " + std::to_string(polygons) + " polygons, not " + std::to_string(expected))
              .c_str());
      return;
    }
    // Reached only by a run whose file passed the check, so the median holds no incomplete export.
    g_blenderExport.push_back(seconds);
    state.SetIterationTime(seconds);
  }
}

// One iteration per repetition puts one value per repetition into the vector. This registration
// stays ahead of Blender's, which needs the file written here.
BENCHMARK(BM_KestruneExport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlenderExport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Defined here because the two vectors are local to this file; call it after the benchmarks have
// run. If either was filtered out or failed throughout, its median is 0 and nothing is printed,
// which also avoids dividing by zero. Medians of 12 s and 0.8 s would print 15.0.
void kestrunebench::PrintExportRatio() {
  const double kestrune = Median(g_kestruneWrite), blender = Median(g_blenderExport);
  if (kestrune > 0 && blender > 0)
    std::printf("Blender export / Kestrune write = %.1f (goal: 10 or more)\n", blender / kestrune);
}
