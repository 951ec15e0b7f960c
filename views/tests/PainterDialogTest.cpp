// The painter window: its sliders' steps, lower ends and texts, the start mode's fixed values and
// disabled controls, the weight each of the add and aim modes keeps, the size slider following the
// zone brush, and the six commands with their availability.
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "mesh/tests/SkinnedCylinder.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/CachedPicture.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/TestHome.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderObjectMemberEditData.h"
#include "views/ActionPaint.h"
#include "views/PainterDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Prefs = CSkinWorkshopPreferences;
// Drives the painter window without a real pointer or main loop: sliders get mouse messages
// directly, commands run through the action manager, and refreshes are called by hand. The
// settings under test live in the skin workshop preferences, which the window's controls, the
// paint commands and the tests all read or write. A typical test starts the weight brush, sets
// preferences, acts on a control or runs a command, then compares the preference with what the
// control shows. The scene is a skinned cylinder whose character is put in the rigging state,
// since start mode and a current pose change which controls and commands are available.
constexpr unsigned kElsewhere = 0xFFFFFFFFu;

// Each test gets its own preferences, scene and window. The brush a test starts stays active until
// TearDown ends it, so tests need not stop it themselves.
class PainterDialogTest : public meshtest::SkinnedCylinderFixture {
 protected:
  void SetUp() override {
    // Preferences left by an earlier test are dropped before the data folder is redirected, so
    // that the ones made next belong to the temporary folder.
    CPreferences::Release();
    _data = std::make_unique<pomtest::EnvOverride>("XDG_DATA_HOME", pomtest::MakeTempFolder("painterwindow"));
    SkinnedCylinderFixture::SetUp();
    SetMemberValue(_character, CCharacter::__StartMode, false);
    // Rigging without a current pose: the state in which weights are painted.
    SetMemberValue(_character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
    _scene->SetCurrentCharacter(_character);
    Finalize("Set up");
    MakeCurrent();
    // The dialog manager is told of the file, the selection and the end of the command by hand,
    // because no application loop runs here. This happens before the window is built.
    CDialogManager::Get()->OnFileChanged();
    CSelection::SelectObject(_joints[1]);
    Finalize("Select");
    CDialogManager::Get()->OnSelectionChanged();
    CDialogManager::Get()->OnAfterCommand();
    _host = std::make_unique<CControlHost>();
    _dialog = new CPainterDialog(_host->GetRoot());
    // Steps are off at the start, so a test that wants rounding to a step has to switch it on.
    Set(Prefs::__WeightStepOn, false);
    Set(Prefs::__StrengthStepOn, false);
  }
  void TearDown() override {
    // Active tools end first, while the window and the scene they work on still exist. The window
    // goes next, then the scene, and the preferences last. `_data` outlives this method, so the
    // release still runs with the redirected folder.
    CUserActionManager* manager = CUserActionManager::Get();
    while (manager->GetActiveTool()) manager->EndInteractiveAction();
    _host.reset();
    SkinnedCylinderFixture::TearDown();
    CPreferences::Release();
  }

  // T is deduced from both the member and the value, so the two types must agree exactly. That is
  // why callers write int32_t{0}, uint8_t{1} or 0.1f: a plain 0 for a uint8_t member would not
  // compile.
  template <class T>
  static void Set(const CMemberStructAtom<T>& member, T value) {
    SetMemberValue(Prefs::Find(), member, value);
  }
  static Prefs* P() { return Prefs::Find(); }
  static void Run(const CUserActionInfoBase& command) {
    // AfterMessage follows each command, as it would after a message in the application, so the
    // effects it triggers are in place when the caller checks them.
    CUserActionManager::Get()->ExecuteAction(command, CParamList(), nullptr);
    CUserActionManager::Get()->AfterMessage();
  }
  static void BrushOn(const CUserActionInfoBase& brush) {
    CUserActionManager::Get()->BeginInteractiveAction(brush);
  }
  // Drags `slider` (100 pixels of free rail) from its thumb by `dx` pixels; its value then.
  static float Drag(CRenderSlideDataSkinPaint* slider, int dx) {
    // The rectangle's right edge is inclusive, so a width of the thumb plus 99 leaves 100 pixels
    // to travel. On a range from 0 to 1 one pixel is then worth 0.01, and 29 pixels are worth
    // 0.29.
    slider->SetLocalRect(QRectangle(0, 0, slider->GetThumbWidth() + 99, 15));
    // The thumb's position comes from the slider's present value, so a caller sets the preference
    // first and the drag starts from there.
    const int x = slider->GetThumbRect().left + 2;
    slider->LButtonDown(0, QPoint(x, 5), CRenderSlide<float>::ThumbPart);
    EXPECT_TRUE(slider->IsDragging());
    // The move passes kElsewhere where the press passed ThumbPart: a drag under way must go on
    // when the pointer is off the thumb, as it is after a move of 1000 pixels.
    slider->MouseMove(CHostInputLeft, QPoint(x + dx, 5), kElsewhere);
    // Read before the button is released, so this is the value during the drag.
    const float value = slider->GetValue();
    slider->LButtonUp(0, QPoint(x + dx, 5), kElsewhere);
    return value;
  }
  static constexpr unsigned CHostInputLeft = 1;

  std::unique_ptr<pomtest::EnvOverride> _data;
  std::unique_ptr<CControlHost> _host;
  // Built into the control tree of `_host` and not deleted here; it must not be used once `_host`
  // is reset.
  CPainterDialog* _dialog = nullptr;
};

// Steps cut the value down to a multiple and do not round to the nearest. With a step of 0.1, a
// drag from 0 by 29 pixels gives 0.29 and lands on 0.2, while 30 pixels reach 0.3. From 0.5, 14
// pixels give 0.64 and land on 0.6. The moves of 1000 pixels check both ends of the range.
TEST_F(PainterDialogTest, WeightStepsGiveOnlyTenthsCutTowardZero) {
  BrushOn(CActionPaint::ActionInfo);
  Set(Prefs::__PaintMode, int32_t{0});
  Set(Prefs::__WeightStepOn, true);
  Set(Prefs::__WeightStep, 0.1f);
  CRenderSlideDataSkinPaintWeight* weight = _dialog->GetWeightSlider();
  const struct {
    float start;
    int dx;
    float expected;
  } cases[] = {{0.f, 29, 0.2f}, {0.f, 30, 0.3f}, {0.5f, 14, 0.6f}, {0.5f, -1000, 0.f}, {0.5f, 1000, 1.f}};
  for (const auto& c : cases) {
    Set(Prefs::__Value, c.start);
    EXPECT_NEAR(Drag(weight, c.dx), c.expected, 1e-6f) << c.start << " + " << c.dx;
  }
  // Without steps the hundredths rule alone applies.
  Set(Prefs::__WeightStepOn, false);
  Set(Prefs::__Value, 0.f);
  // The same 29 pixels that gave 0.2 with steps now give 0.29.
  EXPECT_NEAR(Drag(weight, 29), 0.29f, 1e-6f);
}

// The lower end of the strength depends on the step switch: 0.01 without steps, 0 with them, so
// that the left end is itself a multiple of the step.
TEST_F(PainterDialogTest, StrengthFullyLeftIsItsMinimumWithoutStepsAndZeroWithSteps) {
  BrushOn(CActionPaint::ActionInfo);
  Set(Prefs::__PaintMode, int32_t{1});
  CRenderSlideDataSkinPaintStrength* strength = _dialog->GetStrengthSlider();
  Set(Prefs::__Strength, 0.5f);
  EXPECT_NEAR(Drag(strength, -1000), 0.01f, 1e-6f);
  Set(Prefs::__StrengthStepOn, true);
  Set(Prefs::__StrengthStep, 0.25f);
  Set(Prefs::__Strength, 0.5f);
  EXPECT_NEAR(Drag(strength, -1000), 0.f, 1e-6f);
  Set(Prefs::__Strength, 0.f);
  // Sixty pixels from 0 come to about 0.6, which is cut to 0.5, the multiple of 0.25 below it.
  EXPECT_NEAR(Drag(strength, 60), 0.5f, 1e-6f);
}

// Texts drop the leading zero and cut surplus digits: 0.257 reads ".25" on the weight slider,
// which shows two decimals, and ".257" on the radius slider, which shows three. A value within a
// hair of one, such as 0.999995, reads "1." and not ".99".
TEST_F(PainterDialogTest, ThumbTexts) {
  const struct {
    CRenderSlideDataSkinPaint* slider;
    float value;
    const char* text;
  } cases[] = {
      {_dialog->GetWeightSlider(), 0.999995f, "1."}, {_dialog->GetWeightSlider(), 0.5f, ".50"},
      {_dialog->GetWeightSlider(), 0.257f, ".25"},   {_dialog->GetStrengthSlider(), 0.5f, ".500"},
      {_dialog->GetRadiusSlider(), 0.257f, ".257"},  {_dialog->GetRadiusSlider(), 1.f, "1."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.slider->FormatFloatText(c.value), QString::fromLatin1(c.text)) << c.value;
}

// The preferences are given values that differ from what start mode must show (0.3, 0.4 and brush
// 0), so the controls can pass only by showing the fixed values in place of the stored ones.
TEST_F(PainterDialogTest, StartModeShowsFullWeightAndStrengthAndTheHardBrushDisabled) {
  BrushOn(CActionPaint::ActionInfo);
  Set(Prefs::__Value, 0.3f);
  Set(Prefs::__Strength, 0.4f);
  Set(Prefs::__BrushType, uint8_t{0});
  Set(Prefs::__PaintModeRigid, int32_t{0});
  SetMemberValue(_character, CCharacter::__StartMode, true);
  Finalize("Start mode");
  _host->GetRoot()->RefreshAll();
  // Each control is also refreshed directly, so that its value and disabled state are up to date
  // before they are read.
  for (CRenderControl* control : std::initializer_list<CRenderControl*>{
           _dialog->GetWeightSlider(), _dialog->GetStrengthSlider(), _dialog->GetBrushCombo()})
    control->OnRefresh();
  EXPECT_EQ(_dialog->GetWeightSlider()->GetValue(), 1.f);
  EXPECT_EQ(_dialog->GetStrengthSlider()->GetValue(), 1.f);
  EXPECT_TRUE(_dialog->GetWeightSlider()->IsDisabled());
  EXPECT_TRUE(_dialog->GetStrengthSlider()->IsDisabled());
  EXPECT_EQ(_dialog->GetBrushCombo()->GetSel(), 1);
  EXPECT_TRUE(_dialog->GetBrushCombo()->IsDisabled());
  // Aim is refused on the rigid layer but the buttons still hear of the attempt.
  EXPECT_FALSE(CActionPaintModeAim::CanSelfExec());
  // Counting starts just before the aim command, so the single notification expected below is the
  // one sent by the refused attempt.
  CNotificationCounter changes(CUserActionManager::PaintSettingChangedEvent);
  Run(CActionPaintModeAim::ActionInfo);
  EXPECT_EQ(P()->GetPaintModeRigid(), 0);
  EXPECT_EQ(changes.count, 1);
  Run(CActionPaintModeSelect::ActionInfo);
  // In start mode the select command writes the rigid layer's mode, which is a setting apart from
  // the smooth skin's mode checked next.
  EXPECT_EQ(P()->GetPaintModeRigid(), 3);
  EXPECT_EQ(P()->GetPaintMode(), 0) << "the smooth skin's mode is left alone";
}

// The window's refresh runs in every frame: with nothing changed it leaves the window's cached
// picture alone; a change of what the brush combo, the strength slider or its label show marks it
// for drawing, and they then show the new state.
TEST_F(PainterDialogTest, AnIdleRefreshLeavesTheWindowDrawnAndARealChangeRedrawsIt) {
  BrushOn(CActionPaint::ActionInfo);
  Set(Prefs::__PaintMode, int32_t{0});
  Set(Prefs::__BrushType, uint8_t{0});
  Finalize("Brush");
  CRenderControl* root = _host->GetRoot();
  // Sends OnRefresh down the whole control tree, so one call stands for one frame's refresh of the
  // window.
  const auto refresh = [&] { root->RecCallMessageMethod(&CRenderControl::OnRefresh); };
  refresh();
  const struct {
    const char* change;
    std::function<void()> apply;
    std::function<bool()> shown;
  } cases[] = {
      {"hard brush", [] { Set(Prefs::__BrushType, uint8_t{1}); },
       [&] { return _dialog->GetBrushCombo()->GetSel() == 1 && !_dialog->GetBrushCombo()->IsDisabled(); }},
      {"select mode",
       [] { Set(Prefs::__PaintMode, int32_t{Prefs::PaintModeSelect}); },
       [&] {
         // The slider and its label are checked together, because each has its own disabled state
         // and one could be left behind.
         return _dialog->GetStrengthSlider()->IsDisabled() &&
                _dialog->GetLabel(CRenderTextPaintLabel::Strength)->IsDisabled();
       }},
      {"add mode",
       [] { Set(Prefs::__PaintMode, int32_t{Prefs::PaintModeAdd}); },
       [&] {
         return !_dialog->GetStrengthSlider()->IsDisabled() &&
                !_dialog->GetLabel(CRenderTextPaintLabel::Strength)->IsDisabled();
       }},
      {"start mode",
       [&] {
         SetMemberValue(_character, CCharacter::__StartMode, true);
         Finalize("Start mode");
       },
       [&] {
         return _dialog->GetBrushCombo()->GetSel() == 1 && _dialog->GetBrushCombo()->IsDisabled() &&
                _dialog->GetStrengthSlider()->IsDisabled();
       }},
      {"soft brush out of start mode",
       [&] {
         // The brush is set to soft after start mode ends; the combo must then leave the fixed
         // entry 1 and be enabled again.
         SetMemberValue(_character, CCharacter::__StartMode, false);
         Finalize("Rigging");
         Set(Prefs::__BrushType, uint8_t{0});
       },
       [&] { return _dialog->GetBrushCombo()->GetSel() == 0 && !_dialog->GetBrushCombo()->IsDisabled(); }},
  };
  // The cases run in order and each starts from the state the last one left: "add mode" is a
  // change only because "select mode" came before it. Reordering them can leave a case with
  // nothing to redraw.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // Takes up whatever is still pending before the window is marked as drawn; otherwise a late
    // change would look like a redraw without cause.
    refresh();
    pomtest::CachedPicture::MarkDrawn(_dialog);
    // Two idle refreshes, so that a control which marks itself on a second pass is caught too.
    refresh();
    refresh();
    EXPECT_FALSE(_dialog->IsDirty()) << "nothing changed";
    c.apply();
    // One refresh has to be enough both to mark the window and to bring the controls to the new
    // state.
    refresh();
    EXPECT_TRUE(_dialog->IsDirty());
    EXPECT_TRUE(c.shown());
  }
}

// Value holds the weight of the mode in use, and switching between add and aim brings back that
// mode's own number. Add is given 0.3 and aim 0.8; going back to each must return its number, not
// the one set last.
TEST_F(PainterDialogTest, AddAndAimEachKeepTheirOwnWeight) {
  BrushOn(CActionPaint::ActionInfo);
  Run(CActionPaintModeAdd::ActionInfo);
  CRenderSlideDataSkinPaintWeight* weight = _dialog->GetWeightSlider();
  weight->SetValue(0.3f);
  Run(CActionPaintModeAim::ActionInfo);
  weight->SetValue(0.8f);
  Run(CActionPaintModeAdd::ActionInfo);
  EXPECT_NEAR(P()->GetValue(), 0.3f, 1e-6f);
  Run(CActionPaintModeAim::ActionInfo);
  EXPECT_NEAR(P()->GetValue(), 0.8f, 1e-6f);
  // Smooth and select leave the weight where it is.
  Run(CActionPaintModeSmooth::ActionInfo);
  EXPECT_NEAR(P()->GetValue(), 0.8f, 1e-6f);
  // Confirms that the smooth command did take effect, so the unchanged weight is not due to a
  // refused command.
  EXPECT_EQ(P()->GetPaintMode(), 2);
}

// A double click on a slider opens an edit of its member over the thumb, with the focus; the value
// typed is clamped to the slider's range and written, and the edit goes with the focus. The
// weight's edit writes "Value" alone; a disabled slider opens none.
TEST_F(PainterDialogTest, ADoubleClickOpensAnEditOverTheThumbThatWritesTheClampedValue) {
  BrushOn(CActionPaint::ActionInfo);
  Run(CActionPaintModeAdd::ActionInfo);
  // A marker that differs from the weights typed below; the check after the loop shows whether an
  // edit reached this member as well.
  Set(Prefs::__ValueModeAim, 0.8f);
  Set(Prefs::__Strength, 0.5f);
  Set(Prefs::__RadiusFactor, 0.5f);
  CRenderSlideDataSkinPaint* weight = _dialog->GetWeightSlider();
  CRenderSlideDataSkinPaint* strength = _dialog->GetStrengthSlider();
  CRenderSlideDataSkinPaint* radius = _dialog->GetRadiusSlider();
  // Typed values lie inside and outside each range: "7" is clamped to the weight's upper end 1,
  // "0" to the strength's lower end 0.01 and ".05" to the radius's lower end 0.1. The last column
  // tells which sliders open the derived edit class; the weight slider opens the plain one.
  const struct {
    CRenderSlideDataSkinPaint* slider;
    const CMemberStructAtom<float>* member;
    const char* typed;
    float expected;
    bool twoDecimals;
  } cases[] = {
      {weight, &Prefs::__Value, "0.3", 0.3f, false},
      {weight, &Prefs::__Value, "7", 1.f, false},
      {strength, &Prefs::__Strength, "0", 0.01f, true},
      {strength, &Prefs::__Strength, ".25", 0.25f, true},
      {radius, &Prefs::__RadiusFactor, ".05", 0.1f, true},
      {radius, &Prefs::__RadiusFactor, ".75", 0.75f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    c.slider->SetLocalRect(QRectangle(0, 0, c.slider->GetThumbWidth() + 99, 15));
    // Taken before the double click and the commit, since the thumb moves once a new value is
    // written.
    const QRectangle thumb = c.slider->GetThumbRect();
    c.slider->LButtonDblClk(0, QPoint(thumb.left + 2, thumb.top + 2), CRenderSlide<float>::ThumbPart);
    // Stops the test here if no edit opened, because the next line takes the first child.
    ASSERT_EQ(c.slider->GetChildren().size(), 1u) << "the double click opens an edit";
    auto* edit = dynamic_cast<CRenderObjectMemberEditData*>(c.slider->GetChildren().front());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(dynamic_cast<CRenderObjectMemberEditDataSlide*>(edit) != nullptr, c.twoDecimals);
    EXPECT_TRUE(edit->HasFocus());
    // The edit reaches one pixel beyond the thumb on each side, hence left minus 1 and width plus
    // 2.
    EXPECT_EQ(edit->GetLocalRect().left, thumb.left - 1);
    EXPECT_EQ(edit->GetLocalRect().top, thumb.top);
    EXPECT_EQ(edit->GetLocalRect().Width(), thumb.Width() + 2);
    edit->SetText(QString::fromLatin1(c.typed));
    // The value is committed before the focus is taken away, so the write does not hang on the
    // edit's closing.
    edit->ValidateValue(true);
    _host->SetFocus(nullptr);
    EXPECT_NEAR(c.member->Value(P()), c.expected, 1e-6f);
    EXPECT_TRUE(_host->IsPendingDestruction(edit)) << "the edit goes with the focus";
    // Losing the focus only marks the edit for destruction. It is destroyed here so that the next
    // case, often on the same slider, again finds exactly one child.
    _host->DestroyControls();
  }
  EXPECT_NEAR(P()->GetValueModeAim(), 0.8f, 1e-6f) << "the weight's edit writes Value alone";

  // In smooth mode the weight slider is disabled: a double click opens nothing.
  Run(CActionPaintModeSmooth::ActionInfo);
  // The disabled state is worked out in the refresh, so the mode change has to be followed by one
  // before it can be checked.
  weight->OnRefresh();
  ASSERT_TRUE(weight->IsDisabled());
  const size_t before = weight->GetChildren().size();
  const QRectangle thumb = weight->GetThumbRect();
  weight->LButtonDblClk(0, QPoint(thumb.left + 2, thumb.top + 2), CRenderSlide<float>::ThumbPart);
  EXPECT_EQ(weight->GetChildren().size(), before);
}

// One slider serves two brushes by changing the preference it is bound to, and its lower end
// changes with it: 0.01 for the zone brush and 0.1 for the weight brush. The selection decides
// which brush the activate command starts: a blendshape face controller gives zones, a joint gives
// weights.
TEST_F(PainterDialogTest, TheSizeSliderFollowsTheBrushSwitchedOn) {
  CRenderSlideDataSkinPaintRadius* size = _dialog->GetRadiusSlider();
  EXPECT_EQ(size->GetMember(), &Prefs::__RadiusFactor);
  CBlendshapeFaceController* brow = Make<CBlendshapeFaceController>("Brow", _character);
  CSelection::SelectObject(brow);
  Finalize("Select");
  Run(CActionActivatePaint::ActionInfo);
  EXPECT_EQ(P()->GetPaintTool(), Prefs::PaintToolZones);
  // Compares the addresses of the member descriptors, so this checks which preference the slider
  // is bound to, whatever the values are.
  EXPECT_EQ(size->GetMember(), &Prefs::__BlendshapeRadiusFactor);
  EXPECT_FLOAT_EQ(size->GetMinimum(), 0.01f);
  Set(Prefs::__BlendshapeRadiusFactor, 0.3f);
  EXPECT_NEAR(Drag(size, -1000), 0.01f, 1e-6f);
  // Run once more with the controller still selected, so that the run after the joint is selected
  // starts the weight brush afresh.
  Run(CActionActivatePaint::ActionInfo);
  CSelection::SelectObject(_joints[1]);
  Finalize("Select");
  Run(CActionActivatePaint::ActionInfo);
  EXPECT_EQ(P()->GetPaintTool(), Prefs::PaintToolWeights);
  EXPECT_EQ(size->GetMember(), &Prefs::__RadiusFactor);
  EXPECT_FLOAT_EQ(size->GetMinimum(), 0.1f);
  // The same drag to the far left now stops at 0.1, which shows that the limit follows the binding
  // in use.
  EXPECT_NEAR(Drag(size, -1000), 0.1f, 1e-6f);
}

// Two levels of availability are checked: the mode commands and the scanner need the weight brush
// to be active, while front-back painting needs just the paint state, which SetUp provides by
// leaving the character without a current pose.
TEST_F(PainterDialogTest, CommandsAreAvailableOnlyWithTheWeightBrushAndToggleTheirSetting) {
  const CUserActionInfoBase* modeCommands[] = {
      &CActionPaintModeAdd::ActionInfo, &CActionPaintModeAim::ActionInfo, &CActionPaintModeSmooth::ActionInfo,
      &CActionPaintModeSelect::ActionInfo, &CActionPaintScanner::ActionInfo};
  for (const CUserActionInfoBase* command : modeCommands)
    EXPECT_FALSE(command->CanSelfExec()) << command->GetAtom().GetName().toStdString();
  EXPECT_TRUE(CActionPaintFrontBack::ActionInfo.CanSelfExec()) << "paint state suffices";
  BrushOn(CActionPaint::ActionInfo);
  for (const CUserActionInfoBase* command : modeCommands)
    EXPECT_TRUE(command->CanSelfExec()) << command->GetAtom().GetName().toStdString();
  // The starting values are kept and compared with their opposites, so the test holds whatever the
  // defaults are.
  const bool frontBack = P()->GetFrontBackPaint();
  const bool scanner = P()->GetScanner();
  CNotificationCounter changes(CUserActionManager::PaintSettingChangedEvent);
  Run(CActionPaintFrontBack::ActionInfo);
  Run(CActionPaintScanner::ActionInfo);
  EXPECT_EQ(P()->GetFrontBackPaint(), !frontBack);
  EXPECT_EQ(P()->GetScanner(), !scanner);
  // One notification for each of the two commands.
  EXPECT_EQ(changes.count, 2);
  // The buttons show the settings.
  EXPECT_EQ(_dialog->GetFrontBackButton()->IsPushed(), !frontBack);
  EXPECT_EQ(_dialog->GetScannerButton()->IsPushed(), !scanner);
  Run(CActionPaintModeSmooth::ActionInfo);
  // Button indices follow the mode numbers: smooth is mode 2, so button 2 is pushed and button 0
  // is not.
  EXPECT_TRUE(_dialog->GetModeButton(2)->IsPushed());
  EXPECT_FALSE(_dialog->GetModeButton(0)->IsPushed());
  // Outside the paint state paint-through is unavailable.
  SetMemberValue(_character, CCharacter::__CurrentPose, _character->GetRefPose());
  Finalize("Pose");
  EXPECT_FALSE(CActionPaintFrontBack::ActionInfo.CanSelfExec());
}

}  // namespace
