// The FBX export command on a large animated character against Blender's FBX export of the same
// scene.
//
// The character: the 100-bone armature whose nine channels are keyed at each of 1,000 frames
// (bench/make_animated_character.py, written once in the temporary folder by Blender), read in by
// the import command once before timing.
// - ExportBaked, ExportLayered: the export command run through the action manager with the
//   animations baked (one key per frame of the mixed pose) or layer by layer. One run each.
// - BlenderExport: Blender imports the same file, then only its FBX export call is timed, inside
//   Blender. One run.
// Afterwards the ratios Blender / command and baked / layered are printed.
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/ExportPreferences.h"
#include "bench/support/BlenderFiles.h"
#include "exchange/ExchangeActions.h"
#include "exchange/ExportFBXAction.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/WorkspaceTestSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

double g_baked = 0, g_layered = 0, g_blender = 0;

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_fbxexport";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
}

using benchsupport::AnimatedCharacter;
using benchsupport::TempPath;

// The scene holding the imported character, made once.
CScene* Scene() {
  static CScene* scene = [] {
    EnsureApplication();
    CDataObjectContentRegManager::FinalizeAll();
    CFileObject* document = pomtest::NewEmptyDocument();
    pomtest::MakeCurrent(document);
    scenedocument::CreateDocumentScene(document);
    CScene* made = scenedocument::AsScene(document->GetScene());
    CUserActionManager::Get()->ExecuteAction(
        CActionImportFBX::ActionInfo,
        CParamList(4, new CParameterDirect<CScene*>(made),
                   new CParameterDirect<QString>(QString::fromStdString(AnimatedCharacter())),
                   new CParameterDirect<unsigned>(0u), new CParameterDirect<int>(0)),
        nullptr);
    CUserActionManager::Get()->AfterMessage();
    return made;
  }();
  return scene;
}

void Export(benchmark::State& state, bool baked, double& seconds) {
  if (AnimatedCharacter().empty()) {
    state.SkipWithError(
        "Blender could not write the animated character (is the Debian package blender installed?)");
    return;
  }
  CScene* scene = Scene();
  SetMemberValue(CExportPreferences::Find(), CExportPreferences::__ExportFlags,
                 baked ? CExportPreferences::DefaultFlags
                       : CExportPreferences::DefaultFlags & ~CExportPreferences::BakeAnimations);
  const std::string path =
      TempPath(baked ? "pomelia_bench_export_baked.fbx" : "pomelia_bench_export_layered.fbx");
  for (auto _ : state) {
    std::filesystem::remove(path);
    const auto start = std::chrono::steady_clock::now();
    CUserActionManager::Get()->ExecuteAction(
        CActionExportFBX::ActionInfo,
        CParamList(3, new CParameterDirect<CScene*>(scene), new CParameterDirect<unsigned long>(0ul),
                   new CParameterDirect<QString>(QString::fromStdString(path))),
        nullptr);
    CUserActionManager::Get()->AfterMessage();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (!std::filesystem::exists(path)) state.SkipWithError("the command wrote no file");
  }
}

void BM_ExportBaked(benchmark::State& state) {
  Export(state, true, g_baked);
}

void BM_ExportLayered(benchmark::State& state) {
  Export(state, false, g_layered);
}

void BM_BlenderExport(benchmark::State& state) {
  const std::string path = AnimatedCharacter();
  if (path.empty()) {
    state.SkipWithError("Blender could not write the animated character");
    return;
  }
  const std::string script = TempPath("pomelia_bench_fbxexport.py");
  const std::string output = TempPath("pomelia_bench_fbxexport.txt");
  std::ofstream(script) << "import bpy, sys, time\n"
                           "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
                           "bpy.ops.import_scene.fbx(filepath=sys.argv[-2])\n"
                           "start = time.perf_counter()\n"
                           "bpy.ops.export_scene.fbx(filepath=sys.argv[-1])\n"
                           "print('seconds=%f' % (time.perf_counter() - start))\n";
  for (auto _ : state) {
    const std::string command = "/usr/bin/blender -b --factory-startup --python '" + script + "' -- '" +
                                path + "' '" + TempPath("pomelia_bench_export_blender.fbx") + "' > '" +
                                output + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("Blender did not export the character");
      return;
    }
    std::ifstream in(output);
    std::string line;
    double seconds = 0;
    while (std::getline(in, line))
      if (line.rfind("seconds=", 0) == 0) seconds = std::stod(line.substr(8));
    if (seconds <= 0) {
      state.SkipWithError("Blender reported no export time");
      return;
    }
    g_blender = seconds;
    state.SetIterationTime(seconds);
  }
}

BENCHMARK(BM_ExportBaked)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportLayered)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlenderExport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_baked > 0 && g_blender > 0) std::printf("Blender / baked command: %.1fx\n", g_blender / g_baked);
  if (g_layered > 0 && g_blender > 0)
    std::printf("Blender / layered command: %.1fx\n", g_blender / g_layered);
  if (g_baked > 0 && g_layered > 0) std::printf("baked / layered: %.2f\n", g_baked / g_layered);
  return 0;
}
