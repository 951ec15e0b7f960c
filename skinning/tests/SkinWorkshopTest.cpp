// The Skin Atelier without GL: its buttons and their commands; the weight list's rows, numbers,
// colours and lock switches; the hide, switch, select-through and unbind commands; the weight ramp
// and the row weight edits.

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/ActionUnbindSkin.h"
#include "mesh/SkinWorkshopInfo.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "skinning/SkinSwitchCommands.h"
#include "skinning/SkinWorkshopControls.h"
#include "skinning/SkinWorkshopDialog.h"
#include "skinning/SkinningWeightList.h"
#include "skinning/WeightCommands.h"
#include "skinning/tests/WeightTestSupport.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderEdit.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderDialog.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>

namespace {

using weighttest::SameWeights;
using weighttest::Weights;

// Drives the skinning window through its own controls and commands on a small skinned strip and
// checks the rows, locks, weights, hidden vertices and undo names that come out. The fixture
// builds the strip, opens the window under a control host and keeps its weight list at hand. A
// test changes the selection or a member, closes that change with Finalize, and calls Refresh
// before it reads what the list shows. Selection, locks and scene carry over from step to step
// inside one test, so the steps of a test cannot be reordered freely.
bool SameColour(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The window, the list and the mesh are kept as plain pointers and not deleted here: the window
// sits under the host's root, the list comes from the window, and the mesh is made through the
// base fixture.
class SkinWorkshopTest : public weighttest::FigureFixture {
 protected:
  static void SetUpTestSuite() {
    // Static functions are not virtual, so this one hides the base's and has to call it itself. It
    // runs once for the suite, while SetUp runs before each test.
    FigureFixture::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
    CInterfaceInformation::InitInterfaceInformation();
  }
  void SetUp() override {
    // The base goes first because the lines below already use its _scene and its mesh helpers.
    FigureFixture::SetUp();
    // Made before the host and the window and released after the host in TearDown, so the fonts
    // outlive the controls.
    _fonts = std::make_unique<TestFonts>();
    // Written and closed as a step of its own before the window is created, so the window meets a
    // scene whose context index is already set.
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
    Finalize("Rig context");
    // A strip of three quads (eight vertices); the first four carry Hips and Spine, the fourth
    // Spine alone.
    _mesh = SkinnedMesh("Skin", GridPositions(3, 1, 0.f, 0.f), GridQuads(3, 1),
                        {{{"Hips", 1.f}, {"Spine", 0.f}},
                         {{"Hips", 0.5f}, {"Spine", 0.5f}},
                         {{"Hips", 0.25f}, {"Spine", 0.75f}},
                         {{"Spine", 1.f}}});
    _host = std::make_unique<CControlHost>();
    // The static_cast checks nothing at run time. It holds because the registration used is the
    // one of CSkinWorkshopDialog itself.
    _window =
        static_cast<CSkinWorkshopDialog*>(CSkinWorkshopDialog::DialogReg.CreateDialog(_host->GetRoot()));
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null window.
    ASSERT_NE(_window, nullptr);
    _list = _window->GetWeightList();
    _list->SetLocalRect(QRectangle(0, 100, 299, 399));
    Refresh();
  }
  void TearDown() override {
    // HeldModifiers_ is static and outlives the test. Without this line a Shift held by one test
    // would still be held in the next.
    CRenderEdit::HeldModifiers_ = _savedModifiers;
    _host.reset();
    _fonts.reset();
    CPreferences::Release();
    FigureFixture::TearDown();
  }
  // What the interface does after each message: the command closed, the windows refreshed.
  void Refresh() {
    // The command is closed first, then the dialogs are told, then the window's controls refresh,
    // so what they read is a finished change.
    Manager()->AfterMessage();
    CDialogManager::Get()->OnAfterCommand();
    _window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  }
  // Adds to the selection instead of replacing it: after Arm_L and then Hand_L both are selected,
  // and the later one is the joint being edited. A test that wants another edited joint therefore
  // just selects it.
  void SelectJoint(const char* name) {
    CSelection::SelectObject(JointNamed(name));
    Finalize("Select");
    _list->OnSelectionChanged();
  }
  // Replaces the former vertex selection but leaves the selected joints alone: Select({0}) after
  // Select({0, 1}) leaves vertex 0 by itself.
  void Select(const std::vector<uint32_t>& vertices) {
    SelectVertices(_mesh, vertices);
    Finalize("Select");
    _list->OnSelectionChanged();
  }
  // Reads the names through GetString, the list's own text, so a comparison covers both which
  // joints are listed and their order.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (unsigned r = 0; r < _list->GetCount(); ++r) {
      QString text;
      _list->GetString(r, text);
      rows.push_back(text.toStdString());
    }
    return rows;
  }
  // The index is not checked here. The tests assert Rows() first, so that r names a row that
  // exists.
  const CSkinWorkshopInfo::JointRow& Row(unsigned r) const { return _list->GetInfo()->GetWeightTable()[r]; }
  // One byte for each row, in the order of Rows(), 1 for locked. The same joint can therefore move
  // to another place when rows come or go.
  std::vector<uint8_t> Locks() const { return _list->GetInfo()->GetLockedStateArray(); }
  // Which vertices of the mesh are hidden.
  static std::vector<bool> Hidden(const CMesh* mesh) {
    // A word other than zero counts as hidden, whatever its value. The result is as long as the
    // stored list, so comparing it with eight entries also checks that list's length.
    std::vector<bool> hidden;
    for (uint32_t word : mesh->GetSavedSelectedVerticesToHide()) hidden.push_back(word != 0);
    return hidden;
  }
  void HoldShift(bool held) {
    // Neither lambda captures anything, so both turn into the plain function pointer the hook
    // holds. The tests thus do not depend on the real keyboard.
    CRenderEdit::HeldModifiers_ = held ? [] { return int(Qt::ShiftModifier); } : [] { return 0; };
  }

  std::unique_ptr<TestFonts> _fonts;
  std::unique_ptr<CControlHost> _host;
  CSkinWorkshopDialog* _window = nullptr;
  CSkinningWeightList* _list = nullptr;
  CMesh* _mesh = nullptr;
  // Read when the fixture object is constructed, before a test body can replace the hook; gtest
  // constructs a new fixture for each test.
  int (*_savedModifiers)() = CRenderEdit::HeldModifiers_;
};

TEST_F(SkinWorkshopTest, WindowHoldsABatteryOfSkinButtonsTheRampAndTheList) {
  EXPECT_EQ(_window->GetTitle(), QStringLiteral("SKIN ATELIER"));
  EXPECT_NE(_window->GetDialogStyle() & CRenderDialog::DialogHelpButton, 0u);
  // The place in the array is the button's number. More names than ButtonCount would not compile,
  // and fewer would leave null pointers at the end.
  const char* const commands[CSkinWorkshopDialog::ButtonCount] = {
      "SelectFrontBack",      "BindSkin",          "BindSkinEx",   "SwitchDuoSkin", "UnbindSkin",
      "MirrorSkin",           "CopyWeights",       "PasteWeights", "FixWeights",    "PruneWeights",
      "HiddenVerticesMeshes", "UpdateSkinnedMesh", "Paint"};
  for (int b = 0; b < CSkinWorkshopDialog::ButtonCount; ++b) {
    SCOPED_TRACE(b);
    ASSERT_NE(_window->GetButton(b), nullptr);
    EXPECT_EQ(CSkinWorkshopDialog::CommandOf(b), QString::fromLatin1(commands[b]));
    // Every command of the window is registered and reached by its button; the painter button is
    // the brush tool's while that tool exists.
    if (const CUserActionInfoBase* action = _window->GetButton(b)->GetActionInfo())
      EXPECT_EQ(action->GetAtom().GetName(), QString::fromLatin1(commands[b]));
    else
      EXPECT_EQ(b, int(CSkinWorkshopDialog::PainterButton));
  }
  EXPECT_NE(_window->GetRamp(), nullptr);
  // Looking the child up by its name must lead to the very object GetWeightList returned, not to a
  // second list.
  EXPECT_EQ(_window->GetChild(CLocalString(CSkinningWeightList::NameText)), _list);
  // GetPrefNode hands back something callable, hence the second pair of brackets, and the call
  // yields the registration.
  EXPECT_EQ(CSkinWorkshopDialog::DialogReg.GetPrefNode()(), CSkinWorkshopPreferences::ClassReg());
}

TEST_F(SkinWorkshopTest, OneJointWithoutVerticesGivesARowWithoutNumbersAndNoLock) {
  SelectJoint("Arm_L");
  Refresh();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Arm_L"}));
  // A negative largest weight marks a row without numbers. Zero could not do so, since a joint
  // with weight 0 on a selected vertex is a proper row that prints "0.".
  EXPECT_LT(Row(0).maxWeight, 0.f);
  // With joints but no vertices selected the override is on and a joint reads as unlocked; the
  // next test sees it off once vertices are selected.
  EXPECT_TRUE(_list->GetInfo()->GetLockOverride());
  EXPECT_FALSE(_list->GetInfo()->IsLocked(JointNamed("Hips")));
  ASSERT_EQ(_list->GetWeightEdits().size(), 1u);
  float value = 0.f;
  // ValueNone says there is nothing to show, so the content of value is not looked at.
  EXPECT_EQ(_list->GetWeightEdits()[0]->ReadValue(&value), CRenderValueEditBase::ValueNone);
  // Its lock switch shows the paint image: the selected joint is the one being edited.
  EXPECT_TRUE(_list->GetLockButtons()[0]->IsPushed());
}

TEST_F(SkinWorkshopTest, RowsCarryTheSmallestLastAndLargestWeightOfTheSelectedVertices) {
  SelectJoint("Spine");
  Select({0, 1});  // vertex 1 is selected last (numbers go in position order)
  Refresh();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Hips", "Spine"}));
  EXPECT_FALSE(_list->GetInfo()->GetLockOverride());
  // The columns are smallest, last and largest. Hips weighs 1 on vertex 0 and 0.5 on vertex 1,
  // which gives 0.5, 0.5, 1; Spine weighs 0 and 0.5, which gives 0, 0.5, 0.5.
  const float expected[2][3] = {{0.5f, 0.5f, 1.f}, {0.f, 0.5f, 0.5f}};
  for (unsigned r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    EXPECT_FLOAT_EQ(Row(r).minWeight, expected[r][0]);
    EXPECT_FLOAT_EQ(Row(r).lastWeight, expected[r][1]);
    EXPECT_FLOAT_EQ(Row(r).maxWeight, expected[r][2]);
  }
  // Starts at -1, which is no weight, so a ReadValue that wrote nothing would fail the comparison
  // below.
  float value = -1.f;
  EXPECT_EQ(_list->GetWeightEdits()[0]->ReadValue(&value), CRenderValueEditBase::ValueEditable);
  EXPECT_FLOAT_EQ(value, 0.5f);

  // Vertex 0 alone: Spine is listed with its weight 0 there, which prints "0."; its name is dim
  // once another joint is the one being edited (that one is always bright).
  Select({0});
  Refresh();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Hips", "Spine"}));
  EXPECT_FLOAT_EQ(Row(1).minWeight, 0.f);
  EXPECT_FLOAT_EQ(Row(1).maxWeight, 0.f);
  EXPECT_EQ(CSkinningWeightList::FormatWeight(Row(1).maxWeight), QStringLiteral("0."));
  // GetTextColor works on the colour passed in, so it is set anew before each call; otherwise the
  // second check could see the result of the first.
  RGBAi colour = CInterfaceDrawEngine::colorText;
  _list->GetTextColor(1, colour);
  EXPECT_TRUE(SameColour(colour, CInterfaceDrawEngine::colorHighlight));
  SelectJoint("Hips");
  Refresh();
  colour = CInterfaceDrawEngine::colorText;
  _list->GetTextColor(1, colour);
  EXPECT_TRUE(SameColour(colour, CInterfaceDrawEngine::colorTextDim));
  EXPECT_EQ(_list->GetWeightEdits()[0]->ReadValue(&value), CRenderValueEditBase::ValueEditable);
  EXPECT_FLOAT_EQ(value, 1.f);
}

TEST_F(SkinWorkshopTest, WeightsPrintInThreeCharacters) {
  // Digits are cut off, not rounded: 0.257 gives ".25" and 0.9999 gives ".99", so "1." is kept for
  // a full weight. Values above 1 also print "1.", a tiny weight prints "0.", and 0.5 keeps its
  // last zero so that fractions line up.
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.999f, ".99"}, {1.f, "1."},   {1.5f, "1."},     {0.000001f, "0."}, {0.25f, ".25"},
               {0.257f, ".25"}, {0.5f, ".50"}, {0.9999f, ".99"}, {0.f, "0."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CSkinningWeightList::FormatWeight(c.value), QString::fromLatin1(c.text));
  }
}

TEST_F(SkinWorkshopTest, ShiftClickLocksARangeButTheEditedJointAndLocksSurviveRebuilds) {
  // Every joint of the figure listed: Hips and Spine carry the vertices, Arm_L and Hand_L are
  // selected, Hand_L last.
  SelectJoint("Arm_L");
  // Selected after Arm_L, which makes Hand_L the edited joint that the Shift range has to leave
  // out.
  SelectJoint("Hand_L");
  Select({1});
  Refresh();
  // The joints that weigh on the selected vertex come first, then the selected joints that do not,
  // although those were selected earlier.
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Hips", "Spine", "Arm_L", "Hand_L"}));
  HoldShift(false);
  // Releasing the mouse over the button is the click. It locks row 0 and makes it the row the
  // Shift click below starts from.
  _list->GetLockButtons()[0]->OnDrop(true);
  Refresh();
  EXPECT_EQ(Locks(), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(LastUndoName(), QStringLiteral("SetWeightLocks"));
  HoldShift(true);
  // Row 0 was clicked last and is locked, and the click on row 3 locks too, so the range is 0 to
  // 3. Row 3 is Hand_L, the edited joint, and stays free, which leaves 1, 1, 1, 0.
  _list->GetLockButtons()[3]->OnDrop(true);
  Refresh();
  // Rows 0 to 3 take the new state but the last selected joint's.
  EXPECT_EQ(Locks(), (std::vector<uint8_t>{1, 1, 1, 0}));
  EXPECT_TRUE(_list->GetInfo()->IsLocked(JointNamed("Spine")));
  EXPECT_FALSE(_list->GetInfo()->IsLocked(JointNamed("Hand_L")));

  // One click, one undo step.
  Undo(_scene);
  EXPECT_EQ(Locks(), (std::vector<uint8_t>{1, 0, 0, 0}));
  Redo(_scene);
  EXPECT_EQ(Locks(), (std::vector<uint8_t>{1, 1, 1, 0}));

  // Fewer rows in another order: Arm_L no longer selected. The joints keep their locks.
  CSelection::DeselectObject(JointNamed("Arm_L"));
  Finalize("Deselect");
  _list->OnSelectionChanged();
  Refresh();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Hips", "Spine", "Hand_L"}));
  // Hand_L has moved from row 3 to row 2 and is still unlocked. Locks carried over by row number
  // would have given it Arm_L's.
  EXPECT_EQ(Locks(), (std::vector<uint8_t>{1, 1, 0}));
  // Arm_L had no row in between and still comes back locked, so its lock did not go with the row.
  // It is now also the last selected joint, and being edited does not lift a lock it already has.
  SelectJoint("Arm_L");
  Refresh();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Hips", "Spine", "Arm_L", "Hand_L"}));
  EXPECT_EQ(Locks(), (std::vector<uint8_t>{1, 1, 1, 0}));
}

TEST_F(SkinWorkshopTest, ShiftRangeOnlyFollowsARowLeftInTheNewState) {
  // The states before the click, with row 1 alone locked. Each case below locks, so row 1 is the
  // one row a range can start from.
  const std::vector<uint8_t> states{0, 1, 0, 0, 0};
  struct Case {
    unsigned clicked;
    // Signed because -1 stands for no row clicked yet. It must be tested before it is used as an
    // index into the states.
    int last;
    bool shift;
    bool newState;
    std::vector<unsigned> rows;
  };
  const Case cases[] = {
      {4, 1, true, true, {1, 2, 3, 4}},  // row 1 is locked: the range reaches it
      {0, 3, true, true, {0}},           // row 3 is not in the new state
      {4, 1, false, true, {4}},          // without Shift
      {2, -1, true, true, {2}},          // no row clicked since the rebuild
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked);
    // RangeOf works from its arguments alone, so the rule is tested without clicks. Both ends
    // belong to the range: from row 1 to row 4 gives four rows.
    EXPECT_EQ(CRenderWeightLockButton::RangeOf(c.clicked, c.last, c.shift, c.newState, states), c.rows);
  }
}

TEST_F(SkinWorkshopTest, HidingTwiceCountsTwoAndHidingNothingShowsAll) {
  CCharacter* body = _character;
  Select({0});
  ASSERT_TRUE(CActionHiddenVerticesMeshes::Apply(body));
  Finalize("Hide");
  EXPECT_EQ(body->GetHiddenVerticesCounter(), 1u);
  EXPECT_TRUE(weightedit::VertexSelections(_scene).empty());
  // Hiding emptied the vertex selection, so without this new one the next Apply would be the case
  // that shows everything.
  Select({2});
  ASSERT_TRUE(CActionHiddenVerticesMeshes::Apply(body));
  Finalize("Hide");
  EXPECT_EQ(body->GetHiddenVerticesCounter(), 2u);
  // The second hiding adds vertex 2 to the stored list and keeps vertex 0, instead of starting a
  // new list.
  EXPECT_EQ(Hidden(_mesh), (std::vector<bool>{true, false, true, false, false, false, false, false}))
      << "both sets";

  // Nothing selected: everything shows again, and the vertices that were hidden are selected.
  ASSERT_TRUE(CActionHiddenVerticesMeshes::Apply(body));
  Finalize("Show");
  EXPECT_EQ(body->GetHiddenVerticesCounter(), 0u);
  // The list keeps its eight entries and is set to zero, not emptied.
  EXPECT_EQ(_mesh->GetSavedSelectedVerticesToHide(), (std::vector<uint32_t>(8, 0u)));
  const std::vector<CSelection*> selections = weightedit::VertexSelections(_scene);
  ASSERT_EQ(selections.size(), 1u);
  // One flag for each vertex of the mesh, other than zero where selected. The size is asserted
  // first because the lines below index into it.
  const std::vector<uint32_t>& flags = selections[0]->GetSelectionArray();
  ASSERT_EQ(flags.size(), 8u);
  EXPECT_NE(flags[0], 0u);
  EXPECT_EQ(flags[1], 0u);
  EXPECT_NE(flags[2], 0u);
  EXPECT_EQ(flags[3], 0u);
}

TEST_F(SkinWorkshopTest, HidingLengthensAShortListOfHiddenVertices) {
  // Two entries for a mesh of eight vertices. Vertex 3 lies past the end, so hiding it has to
  // lengthen the list to eight with zeros before index 3 can be set.
  SetMemberValue(_mesh, CMesh::__SavedSelectedVerticesToHide, std::vector<uint32_t>{0, 0});
  Finalize("Old list");
  Select({3});
  ASSERT_TRUE(CActionHiddenVerticesMeshes::Apply(_character));
  Finalize("Hide");
  EXPECT_EQ(Hidden(_mesh), (std::vector<bool>{false, false, false, true, false, false, false, false}));
}

TEST_F(SkinWorkshopTest, TheRampAddsOneStepPerTenPixelsOfTheWholeDrag) {
  // Moving up is a negative dy and adds weight. At 0.1 a step, -25 holds two whole tens and gives
  // 0.2, and the 5 pixels over are dropped. -9 is less than one step, so it stays in the
  // accumulator for the next move to add to.
  const struct {
    int dy;
    float increment;
    int left;
  } cases[] = {{-25, 0.2f, 0}, {-9, 0.f, -9}, {10, -0.1f, 0}, {-10, 0.1f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dy);
    int accumulator = 0;
    float increment = 0.f;
    CRenderSpinnerWeightZone::Accumulate(c.dy, 0.1f, accumulator, increment);
    EXPECT_NEAR(increment, c.increment, 1e-6f);
    EXPECT_EQ(accumulator, c.left);
  }

  // Through the ramp: Spine edited on vertices 1 and 2, Hips free to give weight.
  SelectJoint("Spine");
  Select({1, 2});
  Refresh();
  CRenderSpinnerWeightZone* ramp = _window->GetRamp();
  ASSERT_FALSE(ramp->IsInactive());
  EXPECT_EQ(CRenderSpinnerWeightZone::StepText(0.1f), QStringLiteral(".10"));
  ASSERT_TRUE(ramp->OnClicked(QPoint(10, 40)));
  ramp->OnDrag(QPoint(10, 15), true);  // 25 pixels up in one move
  // Read while the drag is still on. From y 40 to y 15 is the -25 of the first case above, so the
  // sum is two steps.
  EXPECT_NEAR(ramp->GetCumulativeIncrement(), 0.2f, 1e-6f);
  ramp->OnDrop(true);
  Refresh();
  // Spine gains 0.2 on each vertex and Hips gives it up, so each sum stays 1: on vertex 1 from 0.5
  // to 0.7, on vertex 2 from 0.75 to 0.95.
  EXPECT_TRUE(SameWeights(SmoothOf(_mesh, 1), {{"Hips", 0.3f}, {"Spine", 0.7f}}));
  EXPECT_TRUE(SameWeights(SmoothOf(_mesh, 2), {{"Hips", 0.05f}, {"Spine", 0.95f}}));
  EXPECT_EQ(LastUndoName(), QStringLiteral("SpinnerWeight"));

  // With Hips locked no joint is left to share weight with: the ramp goes inactive.
  _list->GetLockButtons()[0]->OnDrop(true);
  Refresh();
  EXPECT_TRUE(ramp->IsInactive());
  EXPECT_FALSE(ramp->OnClicked(QPoint(10, 40)));
}

TEST_F(SkinWorkshopTest, RowEditsTakeOnlyZeroAndOneInTheRigidLayer) {
  SelectJoint("Spine");
  Select({1});
  Refresh();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"Hips", "Spine"}));
  // StartMode decides which layer an edit writes: RigidOf is read while it is on, SmoothOf after
  // it is off again.
  SetMemberValue(_character, CCharacter::__StartMode, true);
  Finalize("Rigid layer");
  ASSERT_TRUE(_character->IsStartMode());
  Refresh();
  CRenderWeightEdit* spine = _list->GetWeightEdits()[1];
  // The rigid weights start at 0.5 and 0.5, so an edit that is ignored leaves exactly these. The
  // new value equals Spine's old one, though.
  spine->WriteValue(0.5f);
  Refresh();
  EXPECT_TRUE(SameWeights(RigidOf(_mesh, 1), {{"Hips", 0.5f}, {"Spine", 0.5f}})) << "0.5 does nothing";
  // A full rigid weight hands the vertex over to Spine and Hips drops out of the list. The step is
  // named AttachVertices, not SetWeight as in the smooth layer.
  spine->WriteValue(1.f);
  Refresh();
  EXPECT_TRUE(SameWeights(RigidOf(_mesh, 1), {{"Spine", 1.f}}));
  EXPECT_EQ(LastUndoName(), QStringLiteral("AttachVertices"));
  // Outside it any value sets the weight.
  SetMemberValue(_character, CCharacter::__StartMode, false);
  Finalize("Smooth layer");
  Refresh();
  // The smooth layer still holds 0.5 and 0.5, as the rigid edit did not reach it. Spine is set to
  // 0.25 and Hips takes the remaining 0.75.
  _list->GetWeightEdits()[1]->WriteValue(0.25f);
  Refresh();
  EXPECT_TRUE(SameWeights(SmoothOf(_mesh, 1), {{"Hips", 0.75f}, {"Spine", 0.25f}}));
  EXPECT_EQ(LastUndoName(), QStringLiteral("SetWeight"));
}

TEST_F(SkinWorkshopTest, SwitchingTheSkinLayerNeedsAProcessedOrForeignSkin) {
  // Skinned here, never smooth-processed: nothing to switch to.
  SetMemberValue(_mesh, CMesh::__SkinnedWithPomelia, true);
  Finalize("Skinned here");
  EXPECT_FALSE(CanSwitchDuoSkin());
  // Another mesh that came skinned from elsewhere makes the switch available.
  CMesh* foreign = SkinnedMesh("Foreign", GridPositions(1, 1, 0.f, 2.f), GridQuads(1, 1), {});
  (void)foreign;
  EXPECT_TRUE(CanSwitchDuoSkin());
  EXPECT_EQ(
      Run(CActionSwitchDuoSkin::ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(_character))),
      QStringLiteral("SwitchDuoSkin"));
  EXPECT_TRUE(_character->IsStartMode());
  // The same command run a second time leads back, so it turns the layer over and does not set a
  // fixed one.
  Run(CActionSwitchDuoSkin::ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(_character)));
  EXPECT_FALSE(_character->IsStartMode());
}

TEST_F(SkinWorkshopTest, SelectThroughTurnsThePreferenceOver) {
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  ASSERT_NE(preferences, nullptr);
  // The starting value is read, not assumed, so the test holds for either default. The second run
  // brings it back.
  const bool before = preferences->GetFrontBackSelect();
  Run(CActionSelectFrontBack::ActionInfo, CParamList());
  EXPECT_EQ(preferences->GetFrontBackSelect(), !before);
  EXPECT_EQ(_window->GetButton(CSkinWorkshopDialog::SelectThroughButton)->IsPushed(), !before);
  Run(CActionSelectFrontBack::ActionInfo, CParamList());
  EXPECT_EQ(preferences->GetFrontBackSelect(), before);
}

TEST_F(SkinWorkshopTest, UnbindingKeepsTheWorldPositionAndLeavesPropsUnderTheirJoint) {
  CJoint* arm = JointNamed("Arm_L");
  // Moves the arm off its place, so that a cuff which lost its parent's transform would show up as
  // a shifted matrix.
  arm->SetLTM(glm::translate(glm::mat4(1.f), glm::vec3(1.f, 2.f, 3.f)));
  Finalize("Move arm");
  // A plain prop carried by the arm, and a skinned mesh parented under it too.
  CMesh* prop = NewMesh("Watch", 3, {{0, 1, 2}}, arm);
  CMesh* cuff = NewMesh("Cuff", 3, {{0, 1, 2}}, arm);
  cuff->SetSkinned(true);
  Finalize("Skin cuff");
  // Both world matrices are copied before the command, since the cuff's parent changes with it.
  const Mat4f cuffWorld = cuff->GetCurrentGTT().matrix;
  const Mat4f propWorld = prop->GetCurrentGTT().matrix;
  CSelection::SelectObject(prop);
  CSelection::SelectObject(cuff);
  Finalize("Select");
  EXPECT_TRUE(CActionUnbindSkin::CanSelfExec());
  EXPECT_EQ(Run(CActionUnbindSkin::ActionInfo, CParamList(1, new CParameterDirect<CScene*>(_scene))),
            QStringLiteral("UnbindSkin"));
  EXPECT_FALSE(cuff->IsSkinned());
  EXPECT_EQ(cuff->GetParent(), _scene);
  const Mat4f after = cuff->GetCurrentGTT().matrix;
  // The cuff's matrix is worked out again under a new parent, so small float differences are
  // allowed. The prop is not touched and must match exactly.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(after[c][r], cuffWorld[c][r], 1e-5f) << c << r;
  // The prop was never skinned: it stays with the arm, where it was.
  EXPECT_EQ(prop->GetParent(), arm);
  EXPECT_EQ(prop->GetCurrentGTT().matrix, propWorld);
  // One Undo brings back both the skinned state and the old parent, so the command is a single
  // step.
  Undo(_scene);
  EXPECT_TRUE(cuff->IsSkinned());
  EXPECT_EQ(cuff->GetParent(), arm);
}

TEST_F(SkinWorkshopTest, UnbindingLeavesLockedSkins) {
  CSelection::SelectObject(_mesh);
  SetMemberValue(_mesh, CMesh::__SkinnedMeshIsLocked, true);
  Finalize("Lock");
  EXPECT_FALSE(CActionUnbindSkin::CanSelfExec());
  // Apply is called directly, past CanSelfExec, to show that it respects the lock by itself; its
  // result is 0 and the mesh stays skinned under the character.
  EXPECT_EQ(CActionUnbindSkin::Apply(_scene), 0);
  EXPECT_TRUE(_mesh->IsSkinned());
  EXPECT_EQ(_mesh->GetParent(), _character);
}

}  // namespace
