// Keyboard shortcuts: a key press from the GL host's root control to the command run by name,
// against a bare ordered-map lookup of the key code; and the start-up of the shortcut manager
// reading a file of 200 bindings (rows aligned with it, fixed rows added, list sorted).
#include "app/actions/UserActionInfoBase.h"
#include "app/actions/UserActionManager.h"
#include "menus/ShortCutManager.h"
#include "menus/ShortCutPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

// The documents folder of the benchmark is a fresh one.
QTemporaryDir& Home() {
  static QTemporaryDir home;
  static const bool set = [] {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    return true;
  }();
  (void)set;
  return home;
}

// Counts its runs instead of doing anything.
class CCountingRunner : public CUserActionInfoBase {
 public:
  CCountingRunner() : CUserActionInfoBase(QStringLiteral("BenchShortcutCommand"), 0) {}
  bool CanSelfExec() const override { return true; }
  void SelfExec() const override { ++runs; }
  mutable long runs = 0;
};

constexpr int kKey = 0x01000038;  // F9

void KeyPressThroughTheRoot(benchmark::State& state) {
  Home();
  CShortCutManager::Release();
  CCountingRunner runner;
  CShortCutManager::Get()->GetPreferences()->SetShortcut(uint32_t(kKey) * 128u,
                                                         CAtom("BenchShortcutCommand"));
  CControlHost host;
  CRenderControl* root = host.GetRoot();
  for (auto _ : state) root->OnKeyDown(kKey, 1, 0);
  if (runner.runs != long(state.iterations())) state.SkipWithError("the key did not run its command");
  CShortCutManager::Release();
}
BENCHMARK(KeyPressThroughTheRoot);

void MapLookupOfTheCode(benchmark::State& state) {
  Home();
  CShortCutManager::Release();
  const std::map<uint32_t, CAtom> map = CShortCutManager::Get()->GetPreferences()->GetShortCutMap();
  uint32_t code = uint32_t(Qt::Key_G) * 128u;
  for (auto _ : state) {
    benchmark::DoNotOptimize(code);
    auto found = map.find(code);
    benchmark::DoNotOptimize(found);
  }
  CShortCutManager::Release();
}
BENCHMARK(MapLookupOfTheCode);

void StartUpWith200Bindings(benchmark::State& state) {
  Home();
  CShortCutManager::Release();
  {
    CShortCutManager* manager = CShortCutManager::Get();
    CShortCutPreferences::KeyMap map = manager->GetPreferences()->GetShortCutMap();
    const auto& catalogue = CShortCutPreferences::Catalogue();
    for (uint32_t i = 0; map.size() < 200; ++i)
      map[0x4000u + i * 128u + (i % 8)] = CAtom(catalogue[i % catalogue.size()].action);
    SetMemberValue(manager->GetPreferences(), CShortCutPreferences::__ShortCutMap, map);
    if (!manager->SaveToFile()) state.SkipWithError("the file was not written");
  }
  for (auto _ : state) {
    CShortCutManager::Release();
    benchmark::DoNotOptimize(CShortCutManager::Get());
  }
  QFile::remove(CShortCutManager::Get()->GetFilePath());
  CShortCutManager::Release();
}
BENCHMARK(StartUpWith200Bindings)->Unit(benchmark::kMillisecond);

}  // namespace
