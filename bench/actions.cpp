// The overhead of one command: a command that does nothing, run through the action manager and
// closed by the after-message step, as a key press or a button does it. The command runs on a
// worker of the global thread pool while the GUI thread waits; the synchronous variant (flag 0x40)
// runs on the calling thread and shows what the hand-over to the worker costs. Both must stay far
// below one frame (16 ms).
#include "app/actions/ParamList.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

class CActionBenchNothing : public CUserAction {
  POM_USER_ACTION(CActionBenchNothing)
 public:
  void Execute(const CParamListBase&, CParamList**) override {}
};
CUserActionInfo<CActionBenchNothing> CActionBenchNothing::ActionInfo("CActionBenchNothing", 0);

class CActionBenchNothingHere : public CUserAction {
  POM_USER_ACTION(CActionBenchNothingHere)
 public:
  void Execute(const CParamListBase&, CParamList**) override {}
};
CUserActionInfo<CActionBenchNothingHere> CActionBenchNothingHere::ActionInfo("CActionBenchNothingHere", 0x40);

// The application object the manager's GUI thread belongs to.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_actions";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
}

void RoundTrip(benchmark::State& state, const CUserActionInfoBase& info) {
  EnsureApplication();
  CUserActionManager* manager = CUserActionManager::Get();
  const CParamList params;
  for (auto _ : state) {
    manager->ExecuteAction(info, params, nullptr);
    manager->AfterMessage();
  }
  // A command that changed nothing leaves no line: the log stays empty.
  if (!manager->GetLogLines().empty())
    state.SkipWithError("the log kept lines of commands that changed nothing");
}

void BM_CommandOnWorker(benchmark::State& state) {
  RoundTrip(state, CActionBenchNothing::ActionInfo);
}
BENCHMARK(BM_CommandOnWorker)->Unit(benchmark::kMicrosecond);

void BM_CommandSynchronous(benchmark::State& state) {
  RoundTrip(state, CActionBenchNothingHere::ActionInfo);
}
BENCHMARK(BM_CommandSynchronous)->Unit(benchmark::kMicrosecond);

}  // namespace
