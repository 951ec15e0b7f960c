// The Spinner preferences page: its rows in order, with their control kinds and ranges, and the
// axis-hints box bound to one bit of "Flags".

#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderFloatEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns a control into one line of text, its name's id followed by its kind, so that the whole
// page can be compared as a list of strings. An unknown kind becomes "?" and fails the comparison
// instead of being skipped.
std::string Describe(CRenderControl* control) {
  const std::string id = std::to_string(control->GetName().GetId()) + " ";
  // Asked before the plain check box, so that a box bound to a bit is reported with its mask even
  // if it would also pass as a plain one.
  if (auto* flag = dynamic_cast<CRenderCheckBoxFlagData*>(control))
    return id + "bit " + std::to_string(flag->GetMask());
  if (dynamic_cast<CRenderCheckBoxData*>(control)) return id + "check box";
  if (auto* edit = dynamic_cast<CRenderFloatEditData*>(control)) {
    const bool largest = edit->GetMaximum() == std::numeric_limits<float>::max();
    // std::to_string writes six decimals, hence "0.000000" in the expected rows. An upper limit
    // other than the largest float is written as "?" and matches no row.
    return id + "float " + std::to_string(edit->GetMinimum()) + ".." + (largest ? "max" : "?");
  }
  return id + "?";
}

class SpinnerPreferencesPage : public ActionTest {
 protected:
  static void SetUpTestSuite() {
    ActionTest::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
    CInterfaceInformation::InitInterfaceInformation();
  }
  void TearDown() override {
    // The controls go before the preferences node that they edit.
    _host.reset();
    CPreferences::Release();
    ActionTest::TearDown();
  }
  std::unique_ptr<CControlHost> _host = std::make_unique<CControlHost>();
};

TEST_F(SpinnerPreferencesPage, ListsTheStepsTheCoefficientAndTheThreeSwitchesInOrder) {
  const CInterfaceInformation* page = nullptr;
  // The page is found by the address of the preferences class's registration, not by a name.
  for (const CInterfaceInformation::Registration& each : CInterfaceInformation::IntInfoList())
    if (each.first == &CSpinnerPreferences::ClassReg) page = each.second;
  ASSERT_NE(page, nullptr);
  auto* panel = new CRenderControl(_host->GetRoot(), 422);
  panel->ResizeWindow(300, 400);
  CSpinnerPreferences* node = CSpinnerPreferences::Find();
  page->CreateControls(panel, node, 0);
  std::vector<std::string> rows;
  CRenderCheckBoxFlagData* hints = nullptr;
  for (CRenderControl* child : panel->GetChildren()) {
    // Captions are left out, so the rows hold only the controls that edit a value, in the order of
    // the panel's children.
    if (dynamic_cast<CRenderText*>(child)) continue;
    rows.push_back(Describe(child));
    if (auto* flag = dynamic_cast<CRenderCheckBoxFlagData*>(child)) hints = flag;
  }
  const std::vector<std::string> expected = {
      "1251 float 0.000000..max",
      "1253 float 0.000000..max",
      "1255 float 0.000000..max",
      "1249 float 0.000000..max",
      "1256 bit 2",
      "1248 check box",
      "1258 check box",
  };
  EXPECT_EQ(rows, expected);
  ASSERT_NE(hints, nullptr);
  // The comparison covers the whole of Flags, so checking the box must set its own bit and no
  // other, and clearing it must bring back 0.
  hints->SetCheck(true);
  EXPECT_EQ(node->GetFlags(), uint32_t(CSpinnerPreferences::FlagShowAxisHints));
  hints->SetCheck(false);
  EXPECT_EQ(node->GetFlags(), 0u);
}

}  // namespace
