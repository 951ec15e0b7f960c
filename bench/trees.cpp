// The tree control on an off-screen OpenGL context (run under xvfb-run). A tree of 10,000 items
// (100 open parents of 100 children): reconciling the shown rows after one rename against building
// them from nothing; and painting and picking one page of rows in trees of 100 and of 10,000
// items, which should cost the same, only the visible rows being drawn. Each paint ends with
// glFinish so that the driver's work is counted.
#include "bench/support/SandboxFontHost.h"
#include "render/GLFunctions.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/lists/RenderTreeCtrl.h"

#include <QApplication>
#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 600;

CSandboxHost* Host() {
  static int argc = 1;
  static char name[] = "bench_trees";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  return benchsupport::SandboxFontHost(kWidth, kHeight);
}

struct Node {
  QString name;
  Node* parent = nullptr;
  std::vector<Node*> children;
  bool open = true;
};

// `parents` open parents of `perParent` children each.
struct Model {
  Node root;
  std::vector<std::unique_ptr<Node>> nodes;
  Model(int parents, int perParent) {
    for (int p = 0; p < parents; ++p) {
      nodes.push_back(std::make_unique<Node>());
      Node* parent = nodes.back().get();
      parent->name = QStringLiteral("Group %1").arg(p);
      parent->parent = &root;
      root.children.push_back(parent);
      for (int c = 0; c < perParent; ++c) {
        nodes.push_back(std::make_unique<Node>());
        Node* child = nodes.back().get();
        child->name = QStringLiteral("Joint %1_%2").arg(p).arg(c);
        child->parent = parent;
        parent->children.push_back(child);
      }
    }
  }
};

class Tree : public CRenderTreeCtrl {
 public:
  Tree(CRenderControl* parent, Node* root) : CRenderTreeCtrl(parent, 701), _root(root) {}
  static Node* N(void* item) { return static_cast<Node*>(item); }
  Node* Of(void* item) const { return item ? N(item) : _root; }
  bool GetOpenedState(void* item) const override { return item && N(item)->open; }
  void SetOpenedState(void* item, bool open) const override {
    if (item) N(item)->open = open;
  }
  void GetString(void* item, QString& text) const override { text = N(item)->name; }
  void EnumChildren(void* item, std::vector<void*>& children) const override {
    for (Node* child : Of(item)->children) children.push_back(child);
  }
  bool HasChildren(void* item) const override { return !Of(item)->children.empty(); }
  void* GetParent(void* item) const override { return N(item)->parent == _root ? nullptr : N(item)->parent; }
  bool IsSelected(void* item) override { return item == GetFocusItem(); }

 private:
  Node* _root;
};

struct Fixture {
  CControlHost controls;
  Model model;
  Tree* tree;
  Fixture(int parents, int perParent) : model(parents, perParent) {
    tree = new Tree(controls.GetRoot(), &model.root);
    tree->ResizeWindow(kWidth, kHeight);
    tree->OnRefresh();
  }
};

void BM_RebuildAfterOneRename(benchmark::State& state) {
  Host();
  Fixture f(100, 100);
  Node* renamed = f.model.root.children[50]->children[50];
  int round = 0;
  for (auto _ : state) {
    renamed->name = QStringLiteral("Renamed %1").arg(++round);
    f.tree->SetContentDirty();
    f.tree->OnRefresh();
  }
  state.counters["rows"] = static_cast<double>(f.tree->GetEntries().size());
}

void BM_RebuildFromEmpty(benchmark::State& state) {
  Host();
  Fixture f(100, 100);
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh tree has no rows: the rebuild inserts every one.
    Tree* fresh = new Tree(f.controls.GetRoot(), &f.model.root);
    fresh->ResizeWindow(kWidth, kHeight);
    state.ResumeTiming();
    fresh->OnRefresh();
    state.PauseTiming();
    fresh->DestroyWindow();
    f.controls.DestroyControls();
    state.ResumeTiming();
  }
}

// Draws (or, with `pick`, picks) the page of rows in the middle of a tree of `parents` open parents
// of `perParent` children.
void DrawPage(benchmark::State& state, int parents, int perParent, bool pick) {
  CSandboxHost* host = Host();
  if (!host->IsReady()) {
    state.SkipWithError("no OpenGL 3.3 core context");
    return;
  }
  Fixture f(parents, perParent);
  f.tree->SetScrollPos(0, static_cast<int>(f.tree->GetEntries().size()) / 2);
  // Outside the measure: the first draw makes the glyphs and the line drawer's program.
  f.tree->Render();
  GLF()->glFinish();
  for (auto _ : state) {
    if (pick) {
      unsigned id = 1;
      f.tree->PaintPick(id);
      benchmark::DoNotOptimize(id);
    } else {
      f.tree->Render();
    }
    GLF()->glFinish();
  }
  state.counters["items"] = parents * (perParent + 1);
}

void BM_PaintPage100(benchmark::State& state) {
  DrawPage(state, 1, 99, false);
}
void BM_PaintPage10000(benchmark::State& state) {
  DrawPage(state, 100, 99, false);
}
void BM_PickPage100(benchmark::State& state) {
  DrawPage(state, 1, 99, true);
}
void BM_PickPage10000(benchmark::State& state) {
  DrawPage(state, 100, 99, true);
}

}  // namespace

BENCHMARK(BM_RebuildAfterOneRename)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildFromEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPage100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPage10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickPage100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickPage10000)->Unit(benchmark::kMicrosecond);
