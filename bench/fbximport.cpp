// The FBX import command on a large file against Blender's import of the same file.
//
// The file: the flat grid of 502,681 points and 1,002,528 triangles (with normals and UVs) that
// Blender's own exporter writes from Kestrune/fbxsdk/bench/make_grid.py, made once in the
// temporary folder.
// - ImportCommand: the import command run through the action manager into the scene of a new
//   document, with its undo step recorded and closed, as a user's import runs. One run.
// - BlenderImport: Blender's import call alone, timed inside Blender (its start-up excluded). One
//   run.
// - ImportAnimatedCommand, BlenderImportAnimated: the same two for an animated character of 100
//   bones with every channel keyed at each of 1,000 frames (bench/make_animated_character.py, made
//   once in the temporary folder): the command reads the keys and builds the animation.
// The process runs with the program's allocator settings, as the pomelia command gives them: it
// starts itself once more with them (Blender, started from it, does not inherit them).
// Afterwards the ratios of the times and the peak resident memory of this process and of Blender
// (each with its start-up) are printed. Run the two in separate processes for a fair peak memory
// (--benchmark_filter=ImportCommand, then BlenderImport).
#include "animation/AnimStack.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "bench/support/BlenderFiles.h"
#include "exchange/ExchangeActions.h"
#include "mesh/Mesh.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "shell/AllocatorSettings.h"
#include "tests/support/WorkspaceTestSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr long kTriangles = 1002528;
double g_command = 0, g_blender = 0;
double g_animatedCommand = 0, g_animatedBlender = 0;
long g_blenderPeakKb = 0;

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_fbximport";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
}

using benchsupport::AnimatedCharacter;

// The Blender-made grid, or an empty text when Blender cannot write it.
std::string Grid() {
  static const std::string path =
      benchsupport::BlenderMadeFile("Kestrune/fbxsdk/bench/make_grid.py", "pomelia_bench_fbximport_grid.fbx");
  return path;
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs the import command on `path` into the scene of a new document, as a user's import runs,
// timing the command alone, once per iteration; `check` looks at the scene afterwards (untimed) and
// answers an error text, empty when the import is whole. The seconds go to `seconds`.
void TimeImportCommand(benchmark::State& state, const std::string& path, const char* missing,
                       std::string (*check)(CScene* scene), double& seconds) {
  if (path.empty()) {
    state.SkipWithError(missing);
    return;
  }
  EnsureApplication();
  CDataObjectContentRegManager::FinalizeAll();
  for (auto _ : state) {
    state.PauseTiming();
    pomtest::ReleaseWorkspace();
    CFileObject* document = pomtest::NewEmptyDocument();
    pomtest::MakeCurrent(document);
    scenedocument::CreateDocumentScene(document);
    CScene* scene = scenedocument::AsScene(document->GetScene());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    CUserActionManager::Get()->ExecuteAction(
        CActionImportFBX::ActionInfo,
        CParamList(4, new CParameterDirect<CScene*>(scene),
                   new CParameterDirect<QString>(QString::fromStdString(path)),
                   new CParameterDirect<unsigned>(0u), new CParameterDirect<int>(0)),
        nullptr);
    CUserActionManager::Get()->AfterMessage();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const std::string error = check(scene);
    state.ResumeTiming();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.counters["peak_MB"] = double(PeakKb()) / 1024.0;
}

// Runs Blender's import of `path` in a Blender started for it, once per iteration, timing the import
// call alone inside Blender: `report` is Python run after the import, printing "name=value" lines;
// `accept` reads them (name, value) and answers whether the import is whole. The seconds go to
// `seconds` and are the iteration's time.
void TimeBlenderImport(benchmark::State& state, const std::string& path, const char* stem,
                       const char* missing, const char* incomplete, const std::string& report,
                       bool (*accept)(const std::map<std::string, std::string>& values), double& seconds) {
  if (path.empty()) {
    state.SkipWithError(missing);
    return;
  }
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  const std::string script = (temporary / (std::string(stem) + ".py")).string();
  const std::string output = (temporary / (std::string(stem) + ".txt")).string();
  std::ofstream(script) << "import bpy, sys, time, resource\n"
                           "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                           "start = time.perf_counter()\n"
                           "bpy.ops.import_scene.fbx(filepath=sys.argv[-1])\n"
                           "print('seconds=%f' % (time.perf_counter() - start))\n"
                        << report;
  for (auto _ : state) {
    const std::string command = "/usr/bin/blender -b --factory-startup --python '" + script + "' -- '" +
                                path + "' > '" + output + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(incomplete);
      return;
    }
    std::ifstream in(output);
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
      const size_t equals = line.find('=');
      if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    const double took = values.count("seconds") ? std::stod(values["seconds"]) : 0.0;
    if (took <= 0 || !accept(values)) {
      state.SkipWithError(incomplete);
      return;
    }
    seconds = took;
    state.SetIterationTime(took);
  }
}

long LongOf(const std::map<std::string, std::string>& values, const char* name) {
  const auto it = values.find(name);
  return it == values.end() ? -1 : std::stol(it->second);
}

void BM_ImportCommand(benchmark::State& state) {
  TimeImportCommand(
      state, Grid(), "Blender could not write the grid (is the Debian package blender installed?)",
      [](CScene* scene) {
        std::vector<CMesh*> meshes;
        scene->GetChildrenOfKindRec(meshes);
        size_t triangles = 0;
        for (CMesh* mesh : meshes) triangles += mesh->GetPolygonArray().size();
        return triangles == static_cast<size_t>(kTriangles)
                   ? std::string()
                   : "the command imported " + std::to_string(triangles) + " polygons";
      },
      g_command);
}

void BM_BlenderImport(benchmark::State& state) {
  TimeBlenderImport(
      state, Grid(), "pomelia_bench_fbximport",
      "Blender could not write the grid (is the Debian package blender installed?)",
      "Blender did not import every polygon of the grid",
      "print('polygons=%d' % sum(len(o.data.polygons) for o in bpy.data.objects if o.type == 'MESH'))\n"
      "print('peak_kb=%d' % resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n",
      [](const std::map<std::string, std::string>& values) {
        g_blenderPeakKb = std::max(0L, LongOf(values, "peak_kb"));
        return LongOf(values, "polygons") == kTriangles;
      },
      g_blender);
  state.counters["peak_MB"] = double(g_blenderPeakKb) / 1024.0;
}

void BM_ImportAnimatedCommand(benchmark::State& state) {
  TimeImportCommand(
      state, AnimatedCharacter(), "Blender could not write the animated character",
      [](CScene* scene) {
        // Every bone keyed at every frame: at least one layer of 1,000 keys.
        std::vector<CAnimStack*> stacks;
        scene->GetChildrenOfKindRec(stacks);
        size_t keys = 0;
        for (CAnimStack* stack : stacks) keys += stack->GetTimeArraySize() - 1;
        return keys >= 1000u ? std::string() : "the command built " + std::to_string(keys) + " keys";
      },
      g_animatedCommand);
}

void BM_BlenderImportAnimated(benchmark::State& state) {
  TimeBlenderImport(
      state, AnimatedCharacter(), "pomelia_bench_fbximport_animated",
      "Blender could not write the animated character",
      "Blender did not import every key of the animated character",
      "print('keys=%d' % sum(len(c.keyframe_points) for a in bpy.data.actions for c in a.fcurves))\n",
      [](const std::map<std::string, std::string>& values) {
        return LongOf(values, "keys") >= 100L * 9L * 1000L;
      },
      g_animatedBlender);
}

BENCHMARK(BM_ImportCommand)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlenderImport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAnimatedCommand)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlenderImportAnimated)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  pomshell::ApplyProgramAllocatorSettings(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_command > 0 && g_blender > 0)
    std::printf("Blender import / import command = %.1f (goal: 50 or more)\n", g_blender / g_command);
  if (g_animatedCommand > 0 && g_animatedBlender > 0)
    std::printf("animated character: Blender import / import command = %.1f (goal: 50 or more)\n",
                g_animatedBlender / g_animatedCommand);
  std::printf("peak resident memory: this process %.0f MB", double(PeakKb()) / 1024.0);
  if (g_blenderPeakKb > 0) std::printf(", Blender %.0f MB", double(g_blenderPeakKb) / 1024.0);
  std::printf("\n");
  return 0;
}
