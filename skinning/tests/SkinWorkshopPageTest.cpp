// The Skin Atelier page of the Preferences window: its rows, the short forms of its weight,
// strength and threshold edits, the fixed labels of its step switches, and the ranges of its
// influence and smoothing edits.
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "skinning/SkinWorkshopPreferencesPage.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/RecordingEngine.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/pages/PreferencesDialog.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace {

// Each test opens the Preferences window inside an in-memory control host, picks rows of the skin
// page by index, and compares them with expected text or with the values stored in the preferences
// node. SetUp must run first, since it finds that node and registers the root the window opens
// under. The preferences file is deleted before and after each test, so values typed in one test
// do not reach the next.
class SkinWorkshopPageTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    QFile::remove(CPreferences::GetDefaultPath());
    CInterfaceInformation::InitInterfaceInformation();
    CHostServices::SetMainRoot(host.GetRoot());
    node = CSkinWorkshopPreferences::Find();
  }
  void TearDown() override {
    // Walks a copy of the child list, so destroying a window cannot upset the iteration. Windows
    // and controls go before the dialog manager and the preferences are released.
    for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    host.DestroyControls();
    CDialogManager::Release();
    CPreferences::Release();
    QFile::remove(CPreferences::GetDefaultPath());
    ActionTest::TearDown();
  }
  // Opens the Preferences window on the skin page and answers its controls in row order.
  std::vector<CRenderControl*> OpenPage() {
    CPreferencesDialog* window = OpenPreferencesDialog(host.GetRoot());
    EXPECT_NE(window, nullptr);
    // ASSERT cannot be used in a function that returns a value, so a failed opening answers an
    // empty list. Callers therefore assert the size before they index.
    if (!window) return {};
    window->SetActivePreferences(node);
    // Runs after the page change and before the children are read, so the answered pointers are
    // collected only once the destruction is done.
    host.DestroyControls();
    std::vector<CRenderControl*> controls;
    // Text controls are left out, so an index counts the rows' own controls and not their
    // captions.
    for (CRenderControl* child : window->GetPanel()->GetChildren())
      if (!dynamic_cast<CRenderText*>(child)) controls.push_back(child);
    return controls;
  }
  // Enters text as a user would. Selecting the whole text first makes the typed characters replace
  // the old value instead of joining it; "12" arrives as two OnChar calls, and Return ends the
  // entry before the caller reads the node.
  void Enter(CRenderEdit* edit, const QString& text) {
    host.SetFocus(edit);
    edit->SetSelection(0, edit->GetText().size());
    for (QChar c : text) edit->OnChar(c.unicode(), 1, 0);
    edit->OnKeyDown(Qt::Key_Return, 1, 0);
    CUserActionManager::Get()->AfterMessage();
  }

  // Declared before the host, the fonts are constructed first and destroyed last.
  TestFonts fonts;
  CControlHost host;
  // Looked up in SetUp and not owned here; the tests assert it before use.
  CSkinWorkshopPreferences* node = nullptr;
};

TEST_F(SkinWorkshopPageTest, ThePageShowsItsThirteenRowsInOrder) {
  ASSERT_NE(node, nullptr);
  const std::vector<CRenderControl*> controls = OpenPage();
  ASSERT_EQ(controls.size(), 13u);
  // The tests below use static_cast on rows 1, 3, 4 and 9, which is valid only while the types
  // checked here hold.
  EXPECT_NE(dynamic_cast<CRenderCheckBoxDataWeightStepOn*>(controls[0]), nullptr);
  EXPECT_NE(dynamic_cast<CRenderFloatEditDataWeight*>(controls[1]), nullptr);
  EXPECT_NE(dynamic_cast<CRenderCheckBoxDataStrengthStepOn*>(controls[2]), nullptr);
  EXPECT_NE(dynamic_cast<CRenderFloatEditDataStrength*>(controls[3]), nullptr);
  EXPECT_NE(dynamic_cast<CRenderFloatEditDataPruneThreshold*>(controls[4]), nullptr);
  EXPECT_NE(dynamic_cast<CRenderComboTextData*>(controls[7]), nullptr);
  EXPECT_NE(dynamic_cast<CRenderComboTextData*>(controls[8]), nullptr);
  EXPECT_NE(dynamic_cast<CRenderIntEditData<int32_t>*>(controls[9]), nullptr);
  // The step switches keep their row text (their tooltip) and paint a short label.
  EXPECT_EQ(QString(controls[0]->GetName()),
            "If active, Weight Ramp will increase or decrease depending on step value set below");
  // Must be in scope before the Paint calls, because the drawn texts are read from its engine.
  RecordingEngineScope recording;
  controls[0]->Paint();
  controls[2]->Paint();
  const QStringList texts = recording.engine->Texts();
  EXPECT_TRUE(texts.contains("Activate/Deactivate Weight step")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Activate/Deactivate Strength step"));
  EXPECT_FALSE(texts.contains(QString(controls[0]->GetName())));
}

TEST_F(SkinWorkshopPageTest, WeightsStrengthsAndThresholdsPrintInTheirShortForms) {
  ASSERT_NE(node, nullptr);
  const std::vector<CRenderControl*> controls = OpenPage();
  ASSERT_EQ(controls.size(), 13u);
  auto* weight = static_cast<CRenderFloatEditDataWeight*>(controls[1]);
  auto* strength = static_cast<CRenderFloatEditDataStrength*>(controls[3]);
  auto* prune = static_cast<CRenderFloatEditDataPruneThreshold*>(controls[4]);
  // Weights use two decimals without the leading zero, so 0.1 gives ".10", and values next to the
  // ends shrink to "0." and "1.". Strengths keep the leading zero. Thresholds drop both the
  // leading zero and trailing zeros, and keep as many decimals as they need, as ".0015" shows.
  const struct {
    CRenderFloatEditData* edit;
    float value;
    const char* text;
  } cases[] = {
      {weight, 0.000001f, "0."}, {weight, 0.999995f, "1."}, {weight, 0.25f, ".25"},  {weight, 0.1f, ".10"},
      {strength, 0.1f, "0.10"},  {strength, 1.f, "1.00"},   {prune, 0.001f, ".001"}, {prune, 0.05f, ".05"},
      {prune, 0.1f, ".1"},       {prune, 0.0015f, ".0015"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.edit->FormatText(c.value), c.text);
  }
  // The edit shows the stored threshold.
  prune->RefreshValue();
  EXPECT_EQ(prune->GetText(), ".001");
}

TEST_F(SkinWorkshopPageTest, InfluencesStayWithinOneToEightAndSmoothingWithinTheCap) {
  ASSERT_NE(node, nullptr);
  const std::vector<CRenderControl*> controls = OpenPage();
  ASSERT_EQ(controls.size(), 13u);
  // The list holds base control pointers, so the row is cast to its own class first and then to
  // the CRenderEdit that Enter takes.
  auto* joints = static_cast<CRenderEdit*>(static_cast<CRenderIntEditData<int32_t>*>(controls[9]));
  // Values outside the range are stored as the nearest limit, not refused. Each expected result
  // differs from the one before it (8, 1, 4), so an entry that was ignored would show as a
  // failure.
  const struct {
    const char* typed;
    int32_t stored;
  } influences[] = {{"12", 8}, {"0", 1}, {"4", 4}};
  for (const auto& c : influences) {
    SCOPED_TRACE(c.typed);
    Enter(joints, c.typed);
    EXPECT_EQ(node->GetNbMaxJoints(), c.stored);
  }
  // The smoothing edit clamps as well: 5000 is stored as the cap of 1000, held as a float.
  Enter(static_cast<CRenderEdit*>(static_cast<CRenderFloatEditData*>(controls[11])), "5000");
  EXPECT_FLOAT_EQ(node->GetBodyIteration(), 1000.f);
}

}  // namespace
