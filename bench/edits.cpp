// Appending to a log view (run under xvfb-run like the other interface benchmarks): a multi-line
// view that already holds N measured messages gets one more. Only the new message is wrapped, so
// BM_AppendToLogView should cost about the same at N = 10 and N = 10,000; BM_RemeasureLogView
// wraps all N messages, which is what every append would cost without the kept line counts.
#include "render/RenderingFont.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/controls/MultiLineEdit.h"
#include "ui/core/RenderControlRoot.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class MessageView : public CMultiLineEdit {
 public:
  explicit MessageView(CRenderControl* parent) : CMultiLineEdit(parent, 0, true) {}
  unsigned GetContentCount() const override { return static_cast<unsigned>(messages.size()); }
  void GetContentString(unsigned index, QString& text) const override { text = messages[index]; }
  std::vector<QString> messages;
};

// Interface fonts for measuring; no OpenGL needed.
void EnsureFonts() {
  static int argc = 1;
  static char name[] = "bench_edits";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  static std::vector<std::unique_ptr<CRenderingFont>> fonts = [] {
    std::vector<std::unique_ptr<CRenderingFont>> made;
    CHostServices::MakeInterfaceFonts(made);
    CHostServices::SetClientRect(QRectangle(0, 0, 1599, 899));
    return made;
  }();
  (void)app;
}

QString Message(int i) {
  return QStringLiteral("Saved \"Character_%1.pom\" / Animation layer %2 baked at 30 fps").arg(i).arg(i % 7);
}

void Fill(MessageView* view, int count) {
  view->ResizeWindow(600, 300);
  for (int i = 0; i < count; ++i) view->messages.push_back(Message(i));
  view->OnUpdate();
  view->OnRefresh();
}

void BM_AppendToLogView(benchmark::State& state) {
  EnsureFonts();
  CControlHost host;
  auto* view = new MessageView(host.GetRoot());
  Fill(view, static_cast<int>(state.range(0)));
  const QString extra = Message(-1);
  for (auto _ : state) {
    view->messages.push_back(extra);
    view->OnUpdate();
    view->OnRefresh();
    state.PauseTiming();
    view->messages.pop_back();
    view->OnUpdate();
    view->OnRefresh();  // drops the count again, measures nothing
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AppendToLogView)->Arg(10)->Arg(10000);

void BM_RemeasureLogView(benchmark::State& state) {
  EnsureFonts();
  CControlHost host;
  std::vector<QString> messages;
  for (int i = 0; i < state.range(0); ++i) messages.push_back(Message(i));
  for (auto _ : state) {
    state.PauseTiming();
    auto* view = new MessageView(host.GetRoot());
    view->ResizeWindow(600, 300);
    view->messages = messages;
    state.ResumeTiming();
    view->OnUpdate();
    view->OnRefresh();
    state.PauseTiming();
    delete view;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemeasureLogView)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
