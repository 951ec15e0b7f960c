// The record of what changed between two frames of a control tree: which windows (children of the
// root) asked to be redrawn, and when the next frame must be drawn whole because a change named no
// window.
#include "ui/core/ControlHost.h"
#include "ui/core/FrameDamage.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Checks what framedamage records when controls under a host change. The fixture puts two windows
// under the root, and the table test makes one change per row, then calls framedamage::Take, which
// returns a whole-frame flag and the list of windows touched. Since Take also starts the next
// record, SetUp and each row end with a Take that leaves nothing over for the row after.
class FrameDamage : public testing::Test {
 public:
  void SetUp() override {
    windowA = new CRenderControl(host.GetRoot(), 101);
    // The middle control, 102, only adds depth: a request from inner has to be traced past its
    // parent to reach windowA, the root's child.
    inner = new CRenderControl(new CRenderControl(windowA, 102), 103);
    windowB = new CRenderControl(host.GetRoot(), 104);
    windowB->SetLocalRect(QRectangle(10, 10, 50, 50));
    // The first record of a host says whole; the frames start from the one after it.
    framedamage::Take(host);
  }
  CControlHost host;
  CRenderControl* windowA = nullptr;
  CRenderControl* inner = nullptr;
  CRenderControl* windowB = nullptr;
};

TEST_F(FrameDamage, ChangesNameTheirWindowOrAskForAWholeFrame) {
  struct Case {
    const char* change;
    std::function<void(FrameDamage&)> run;
    bool whole;
    std::vector<int> windows;  // 0 windowA, 1 windowB
  };
  const std::vector<Case> cases = {
      {"nothing", [](FrameDamage&) {}, false, {}},
      {"a control deep in a window", [](FrameDamage& f) { f.inner->Invalidate(); }, false, {0}},
      {"both windows, each once",
       [](FrameDamage& f) {
         // windowA is named twice, first through inner and then directly, with windowB in between;
         // the expected {0, 1} holds it once.
         f.inner->Invalidate();
         f.windowB->Invalidate();
         f.windowA->Invalidate();
       },
       false,
       {0, 1}},
      {"a window moved", [](FrameDamage& f) { f.windowB->MoveWindow(30, 40); }, false, {1}},
      {"a window laid out without a repaint request",
       [](FrameDamage& f) { f.windowB->SetLocalRect(QRectangle(0, 0, 5, 5)); },
       false,
       {1}},
      {"a window's look changed", [](FrameDamage& f) { framedamage::NoteWindow(*f.inner); }, false, {0}},
      {"a control created in a window",
       [](FrameDamage& f) { new CRenderControl(f.windowB, 105); },
       false,
       {1}},
      {"a control destroyed in a window",
       [](FrameDamage& f) {
         CRenderControl* doomed = new CRenderControl(f.windowB, 106);
         // Creating the control is itself a change to windowB, so that record is taken here. What
         // the row then sees comes from the destruction alone.
         framedamage::Take(f.host);
         doomed->DestroyWindow();
         f.host.DestroyControls();
       },
       false,
       {1}},
      {"the focus moved", [](FrameDamage& f) { f.host.SetFocus(f.inner); }, false, {0}},
      {"the host asked for a repaint", [](FrameDamage& f) { f.host.Invalidate(); }, true, {}},
      {"the host asked among window requests",
       [](FrameDamage& f) {
         // The whole-frame request in the middle drops neither the window named before it nor the
         // one named after it.
         f.inner->Invalidate();
         f.host.Invalidate();
         f.windowB->Invalidate();
       },
       true,
       {0, 1}},
      {"the root invalidated", [](FrameDamage& f) { f.host.GetRoot()->Invalidate(); }, true, {}},
      {"the heads-up display hidden", [](FrameDamage& f) { f.host.SetShowHUD(false); }, true, {}},
      {"a modal pushed", [](FrameDamage& f) { f.host.PushModal(f.windowB); }, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    c.run(*this);
    const framedamage::Damage damage = framedamage::Take(host);
    EXPECT_EQ(damage.whole, c.whole);
    std::vector<const CRenderControl*> expected;
    for (int w : c.windows) expected.push_back(w == 0 ? windowA : windowB);
    // Vectors compare element by element, so the order counts too: {0, 1} wants windowA before
    // windowB.
    EXPECT_EQ(damage.windows, expected);
    // Taking the record starts a new one.
    EXPECT_FALSE(framedamage::Take(host).whole);
    // The rows share one host, so the two changes that would outlast their row are undone, and the
    // last Take drops whatever the undoing records.
    if (c.change == std::string("the heads-up display hidden")) host.SetShowHUD(true);
    if (c.change == std::string("a modal pushed")) host.PopModal();
    framedamage::Take(host);
  }
}

TEST_F(FrameDamage, AWindowIsTheRootsChildHoldingTheControl) {
  EXPECT_EQ(framedamage::WindowOf(*inner), windowA);
  EXPECT_EQ(framedamage::WindowOf(*windowB), windowB);
  // The root and a control without a parent have no window above them, so the answer is null.
  EXPECT_EQ(framedamage::WindowOf(*host.GetRoot()), nullptr);
  CRenderControl loose;
  EXPECT_EQ(framedamage::WindowOf(loose), nullptr);
}

}  // namespace
