// Rebuilding the properties window (run under xvfb-run like the other interface benchmarks): the
// selected object's class chain has three pages of sixteen rows each (colour boxes, check boxes and
// labelled integer edits), built base page first under the window's content, after the previous
// build was destroyed, as a selection change does. The "frame_permille" counter is the rebuild's
// part of a 16.7 ms frame (60 Hz) in thousandths; the goal is well under one frame (1000).
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "render/RenderingFont.h"
#include "ui/controls/ColorBox.h"
#include "ui/core/ControlFactory.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/pages/PropertiesDialog.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/edits/RenderIntEditData.h"

#include "app/preferences/IntEditBounds.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

class CBenchPageA : public CDataObject {
  POM_DATA_OBJECT(CBenchPageA)

 public:
  static CMemberStructAtom<RGBAi> __Colour;
  RGBAi colour{68, 68, 89, 255};
};
POM_DATA_OBJECT_CLASS(CBenchPageA, CDataObject, "Bench Page A", 0, "");
POM_MEMBER(CBenchPageA, Colour, colour, 0);

class CBenchPageB : public CBenchPageA {
  POM_DATA_OBJECT(CBenchPageB)

 public:
  static CMemberStructAtom<bool> __Flag;
  bool flag = true;
};
POM_DATA_OBJECT_CLASS(CBenchPageB, CBenchPageA, "Bench Page B", 0, "");
POM_MEMBER(CBenchPageB, Flag, flag, 0);

class CBenchPageC : public CBenchPageB {
  POM_DATA_OBJECT(CBenchPageC)

 public:
  static CMemberStructAtom<unsigned int> __Count;
  unsigned int count = 12;
};
POM_DATA_OBJECT_CLASS(CBenchPageC, CBenchPageB, "Bench Page C", 0, "");
POM_MEMBER(CBenchPageC, Count, count, 0);

namespace {

constexpr int kRows = 16;
constexpr double kFrameMs = 1000.0 / 60.0;

void EnsureInterface() {
  static int argc = 1;
  static char name[] = "bench_pages";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  static std::vector<std::unique_ptr<CRenderingFont>> fonts = [] {
    std::vector<std::unique_ptr<CRenderingFont>> made;
    CHostServices::MakeInterfaceFonts(made);
    CHostServices::SetClientRect(QRectangle(0, 0, 1599, 899));
    CDataObjectContentRegManager::FinalizeAll();
    return made;
  }();
  (void)app;
}

// The three pages, made once and bound to their classes.
void EnsurePages() {
  static std::vector<std::unique_ptr<CInterfaceInformation>> pages = [] {
    std::vector<std::unique_ptr<CInterfaceInformation>> made;
    made.push_back(std::make_unique<CInterfaceInformation>(&CBenchPageA::ClassReg));
    made.push_back(std::make_unique<CInterfaceInformation>(&CBenchPageB::ClassReg));
    made.push_back(std::make_unique<CInterfaceInformation>(&CBenchPageC::ClassReg));
    const CRenderIntEditDataParam<unsigned int> range{0, 1000, 0};
    for (int row = 0; row < kRows; ++row) {
      made[0]->Add(1127, CBenchPageA::__Colour,
                   new CControlFactoryParam<CRenderColorBox, RGBAi>(RGBAi{7, 199, 107, 255}), 0);
      made[1]->Add(1131, CBenchPageB::__Flag, new CControlFactory<CRenderCheckBoxData>(),
                   CInterfaceInformation::NoLabel);
      made[2]->Add(
          1188, CBenchPageC::__Count,
          new CControlFactoryParam<CRenderIntEditData<unsigned int>, CRenderIntEditDataParam<unsigned int>>(
              range),
          0);
    }
    CInterfaceInformation::InitInterfaceInformation();
    return made;
  }();
  (void)pages;
}

void BM_RebuildPropertiesOfThreePages(benchmark::State& state) {
  EnsureInterface();
  EnsurePages();
  CControlHost host;
  auto* content = new CRenderControl(host.GetRoot(), CLocalString(437));
  content->ResizeWindow(300, 2000);
  CBenchPageC* object = CBenchPageC::Create_();
  int height = 0;
  for (auto _ : state) {
    for (CRenderControl* child : std::vector<CRenderControl*>(content->GetChildren())) child->DestroyWindow();
    host.DestroyControls();
    height = propertieswindow::BuildPages(content, object);
    benchmark::DoNotOptimize(height);
  }
  state.counters["controls"] = static_cast<double>(content->GetChildren().size());
  state.counters["page_height"] = static_cast<double>(height);
  // Time per rebuild in thousandths of a frame.
  state.counters["frame_permille"] = benchmark::Counter(
      kFrameMs * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  content->DestroyWindow();
  host.DestroyControls();
  object->Destroy();
}
BENCHMARK(BM_RebuildPropertiesOfThreePages)->Unit(benchmark::kMillisecond);

}  // namespace
