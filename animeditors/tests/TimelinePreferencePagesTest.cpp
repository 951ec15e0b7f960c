// The time bar and curve board preference nodes with their pages: registrations, defaults, the rows
// in order with their control kinds and ranges, and the curve board's "DrawCurveFront" as the GL
// host reads it.

#include "animeditors/RenderCheckBoxDataUnifiedTimeline.h"
#include "app/preferences/CurveboardPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/controls/RenderEditFramerate.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/edits/RenderFloatEditData.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Matches on the address of the class's ClassReg function, without calling it. The result is null
// when no page is registered for the class, so the tests assert on it before building rows.
const CInterfaceInformation* PageOf(CDataObjectRegBase* (*classReg)()) {
  for (const CInterfaceInformation::Registration& each : CInterfaceInformation::IntInfoList())
    if (each.first == classReg) return each.second;
  return nullptr;
}

// What a row's control is, with its range where it has one.
std::string Describe(CRenderControl* control) {
  // Each description starts with the id of the control's name, as in "1269 int 2..10", so a row
  // with the right control but another label still fails the comparison.
  const std::string id = std::to_string(control->GetName().GetId()) + " ";
  // A dynamic_cast also succeeds for classes derived from its target, so the special kinds are
  // tried before the general ones: this one before the plain check box, the frame rate before the
  // int edit.
  if (dynamic_cast<CRenderCheckBoxDataUnifiedTimeline*>(control)) return id + "unified check box";
  if (dynamic_cast<CRenderCheckBoxData*>(control)) return id + "check box";
  if (auto* rate = dynamic_cast<CRenderEditFramerate*>(control))
    return id + "frame rate " + std::to_string(rate->GetMinimum()) + ".." +
           std::to_string(rate->GetMaximum());
  if (auto* edit = dynamic_cast<CRenderIntEditData<int>*>(control))
    return id + "int " + std::to_string(edit->GetMinimum()) + ".." + std::to_string(edit->GetMaximum());
  if (auto* edit = dynamic_cast<CRenderFloatEditData*>(control)) {
    // The largest float would print as a number of 39 digits, so it is shortened to "max". Another
    // upper bound becomes "?" and cannot match an expected row.
    const bool largest = edit->GetMaximum() == std::numeric_limits<float>::max();
    return id + "float " + std::to_string(edit->GetMinimum()) + ".." + (largest ? "max" : "?");
  }
  if (dynamic_cast<CRenderComboTextData*>(control)) return id + "combo";
  return id + "?";
}

// Builds a preference page's controls in a host of its own and turns them into text, so that a
// test compares a whole page with one list. Registrations and the page list are set up once for
// the suite; the host and the preferences last for one test.
class TimelinePreferencePages : public ActionTest {
 protected:
  static void SetUpTestSuite() {
    ActionTest::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
    CInterfaceInformation::InitInterfaceInformation();
  }
  void TearDown() override {
    // The host goes first, because the controls in it were created for a node of the preferences
    // released next.
    _host.reset();
    CPreferences::Release();
    ActionTest::TearDown();
  }

  // The page's controls for `node`, labels left out, in row order.
  std::vector<std::string> Rows(const CInterfaceInformation& page, CDataObject* node) {
    // Not deleted here: the panel is created under the root of _host, which TearDown resets.
    auto* panel = new CRenderControl(_host->GetRoot(), 422);
    panel->ResizeWindow(300, 400);
    page.CreateControls(panel, node, 0);
    std::vector<std::string> rows;
    // Only direct children of the panel are looked at. Comparing the vectors then checks their
    // number and order as well as their kinds.
    for (CRenderControl* child : panel->GetChildren())
      if (!dynamic_cast<CRenderText*>(child)) rows.push_back(Describe(child));
    return rows;
  }

  std::unique_ptr<CControlHost> _host = std::make_unique<CControlHost>();
};

TEST_F(TimelinePreferencePages, TheTimeBarPageHasItsRowsInOrderWithTheirRanges) {
  const CInterfaceInformation* page = PageOf(&CTimelinePreferences::ClassReg);
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> expected = {
      "1274 unified check box", "1269 int 2..10",           "1271 combo",
      "1059 frame rate 1..400", "1270 float 0.000000..max", "1268 int 1..500",
  };
  EXPECT_EQ(Rows(*page, CTimelinePreferences::Find()), expected);
}

TEST_F(TimelinePreferencePages, TheCurveBoardNodeHasItsPageAndDrivesTheHost) {
  const auto& registrations = CPreferences::GetRegistrations();
  // Asserted before the lookup below, as at() throws for a key that is absent.
  ASSERT_EQ(registrations.count(0.6f), 1u);
  EXPECT_EQ(registrations.at(0.6f)->GetDataObjectReg(), CCurveboardPreferences::ClassReg());
  CCurveboardPreferences* node = CCurveboardPreferences::Find();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetLabel().GetId(), 408);
  EXPECT_FALSE(node->GetDrawCurveFront());

  const CInterfaceInformation* page = PageOf(&CCurveboardPreferences::ClassReg);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Rows(*page, node), std::vector<std::string>{"1145 check box"});

  ASSERT_NE(GLHostHooks().drawCurveFront, nullptr);
  EXPECT_FALSE(GLHostHooks().drawCurveFront());
  // The hook is asked again after the change with nothing refreshed in between, which shows that
  // it reads the node at each call and keeps no earlier value.
  SetMemberValue(node, CCurveboardPreferences::__DrawCurveFront, true);
  EXPECT_TRUE(GLHostHooks().drawCurveFront());
}

}  // namespace
