// The Picker's commands run as its buttons, keys and replayed log lines run them: walking the
// controllers, selecting them by kind and side, adding objects to and removing them from a layer,
// marking spaces, renaming, reordering the controllers, cycling the skin smoothing and writing a
// blendshape controller's influence into the selected keys.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "blendshapes/KeyBlendshape.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/PickerActions.h"
#include "rig/PickerControlList.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace stackcommandstest;

// The helpers read the outcome back from the scene and the character, because most commands here
// are judged by the state they leave. Selected() and Controllers() both walk the character's
// controller list from first to last, so an expected list in a test has to be written in that
// order, not in the order of selection.
class PickerActionsTest : public StackCommandsFixture {
 protected:
  // Null has two causes: nothing is selected, or the parent of the last selection is not a
  // CObject3D.
  CObject3D* Last() const {
    CSelection* last = CSelectionManager::Get(_scene)->GetLastSelection();
    return last ? dynamic_cast<CObject3D*>(last->GetParent()) : nullptr;
  }
  // Looks at the character's controllers alone. An object outside that list can be selected and
  // still be absent here, so an empty result does not prove that the scene has no selection.
  std::vector<CObject3D*> Selected() const {
    std::vector<CObject3D*> objects;
    for (size_t i = 0; i < _character->GetControllers().GetCount(); ++i)
      if (_character->GetControllers().GetAt(i)->IsSelected())
        objects.push_back(_character->GetControllers().GetAt(i));
    return objects;
  }
  // Returns a copy, so a list taken before a command can be compared with the one after it.
  std::vector<CObject3D*> Controllers() const {
    std::vector<CObject3D*> objects;
    for (size_t i = 0; i < _character->GetControllers().GetCount(); ++i)
      objects.push_back(_character->GetControllers().GetAt(i));
    return objects;
  }
  // One command serves both directions: it adds a track when the clicked object has none in the
  // stack and removes it when it has one. Calling this twice with the same object therefore undoes
  // the first call for that object.
  void EditStack(CAnimStack* stack, CObject3D* object) {
    Run(CActionEditStackControllers::ActionInfo,
        CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<CObject3D*>(object)));
  }
};

TEST_F(PickerActionsTest, NavigationWrapsAndIgnoresObjectsOutsideTheList) {
  // Without a current layer every controller is listed: hip, hand, prop, driver.
  const std::vector<CObject3D*> order = picker::NavigationOrder(_character, nullptr);
  // The expectations below rest on this order, so the test stops here if it differs.
  ASSERT_EQ(order, (std::vector<CObject3D*>{_hip, _hand, _prop, _driver}));
  CObject3D* lamp = Make<CObject3D>("Lamp", _scene);
  Finalize("Lamp");
  // Each row names a command, the object selected before it and the object that should be last
  // afterwards. With four controllers, Next from driver (position 3) wraps to hip (position 0),
  // and Previous from hip wraps to driver. The lamp has no position to step from, so Next and
  // Previous leave it alone, while First and Last need no starting point and still work.
  struct Case {
    const char* command;
    CObject3D* selected;
    CObject3D* expected;  // null: the selection stays as it was
  } const cases[] = {
      {"NextController", _driver, _hip}, {"PreviousController", _hip, _driver},
      {"NextController", _hand, _prop},  {"PreviousController", _prop, _hand},
      {"NextController", lamp, nullptr}, {"PreviousController", lamp, nullptr},
      {"FirstController", lamp, _hip},   {"LastController", lamp, _driver},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Every row sets its own selection, so no row depends on the result of the one before.
    SelectObjects({c.selected});
    ASSERT_TRUE(RunSelf(c.command));
    if (c.expected) {
      EXPECT_EQ(Last(), c.expected);
      // The first half of the condition lets a row expect the object it started from, which then
      // rightly stays selected.
      EXPECT_FALSE(c.selected != c.expected && c.selected->IsSelected()) << "the selection is replaced";
      EXPECT_EQ(Selected(), std::vector<CObject3D*>{c.expected});
    } else {
      // Checked through Last(), since Selected() reports only controllers of the character.
      EXPECT_EQ(Last(), c.selected);
    }
  }
}

TEST_F(PickerActionsTest, NavigationFollowsTheLayersTracksAndNeedsACharacter) {
  // Only hand and prop get tracks, so the list to walk shrinks from four objects to two.
  CAnimStack* stack = Layer({0, 10, 20}, {_hand, _prop});
  MakeCurrentLayer(stack);
  SelectObjects({_prop});
  ASSERT_TRUE(RunSelf("NextController"));
  EXPECT_EQ(Last(), _hand) << "only the layer's objects are listed: prop wraps to hand";
  SelectObjects({_hip});
  ASSERT_TRUE(RunSelf("NextController"));
  EXPECT_EQ(Last(), _hip) << "hip has no track in the layer";

  // The character is taken away directly and not by a command, so OnAfterCommand is called by hand
  // before the commands are asked whether they can run.
  _scene->SetCurrentCharacter(nullptr);
  Finalize("No character");
  CDialogManager::Get()->OnAfterCommand();
  EXPECT_FALSE(CActionNextController::ActionInfo.CanSelfExec());
  EXPECT_FALSE(CActionSelectAllControllers::ActionInfo.CanSelfExec());
}

// The new objects join the controllers in the order they are made, which is why the expected lists
// run foot, left, face and not by kind.
TEST_F(PickerActionsTest, SelectionsByKindAndSide) {
  auto* ik = Make<CControllerIK>("IK", _character);
  auto* foot = Make<CControllerReverseFoot>("l_Foot", _character);
  // The two arms differ in both name prefix and the sign of x. The foot and the brow are given
  // only the l_ prefix and are still expected on the left.
  CJoint* left = Joint("l_Arm", _character, Vec3f(1.f, 0.f, 0.f));
  CJoint* right = Joint("r_Arm", _character, Vec3f(-1.f, 0.f, 0.f));
  auto* face = Make<CBlendshapeFaceController>("l_Brow", _character);
  auto* plain = Make<CBlendshapeSimpleController>("Smile", _character);
  Finalize("Rig");
  // With the flag set, the same controller must be found by the Up command and missed by the Down
  // command.
  SetMemberValue(face, CBlendshapeController::__IsUp, true);
  Finalize("Up");
  struct Case {
    const char* command;
    std::vector<CObject3D*> expected;
  } const cases[] = {
      {"SelectIKControllers", {ik}},
      {"SelectRFControllers", {foot}},
      {"SelectLeftControllers", {foot, left, face}},
      {"SelectRightControllers", {right}},
      {"SelectAllBSControllers", {face, plain}},
      {"SelectAllFBSControllers", {face}},
      {"SelectLeftFBSControllers", {face}},
      {"SelectRightFBSControllers", {}},
      {"SelectUpFBSControllers", {face}},
      {"SelectDownFBSControllers", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Starting from hip makes the empty rows meaningful: a command that finds nothing must still
    // clear the selection, otherwise hip would remain in Selected().
    SelectObjects({_hip});
    ASSERT_TRUE(RunSelf(c.command));
    EXPECT_EQ(Selected(), c.expected);
  }
  // The former last selection stays last when it is selected again; otherwise the last one listed.
  SelectObjects({_hand});
  ASSERT_TRUE(RunSelf("SelectAllControllers"));
  EXPECT_EQ(Selected().size(), Controllers().size());
  EXPECT_EQ(Last(), _hand);
  SelectObjects({_hand});
  ASSERT_TRUE(RunSelf("SelectLeftControllers"));
  // Hand is not among the left controllers, so it cannot stay last, and face is the final entry of
  // foot, left, face.
  EXPECT_EQ(Last(), face);
}

TEST_F(PickerActionsTest, AddingAControllerAddsItsGroupFirstAndRemovingTakesItOut) {
  CAnimStack* stack = Layer({0, 10, 20});
  MakeCurrentLayer(stack);
  EditStack(stack, _driver);
  std::vector<CObject3D*> created;
  // Children are visited in stored order, and those that are not tracks are skipped by the cast,
  // so the list shows the order in which the tracks lie in the stack.
  for (CDataObject* child : stack->GetChildren())
    if (auto* track = dynamic_cast<CAnimTrackBase*>(child)) created.push_back(track->GetTarget());
  EXPECT_EQ(created, (std::vector<CObject3D*>{_hip, _hand, _driver})) << "the group's tracks come first";
  EXPECT_FALSE(picker::HasTrack(stack, _prop));

  // Driver now has a track, so the same call takes it out.
  EditStack(stack, _driver);
  EXPECT_FALSE(picker::HasTrack(stack, _driver));
  EXPECT_TRUE(picker::HasTrack(stack, _hip)) << "the driven objects stay";
  // Reverts the removal alone; the earlier adding is a separate step and stays.
  UndoLast();
  EXPECT_TRUE(picker::HasTrack(stack, _driver));
}

TEST_F(PickerActionsTest, AHammerOnASelectedObjectActsOnTheCharactersSelection) {
  CAnimStack* stack = Layer({0, 10}, {_hip});
  MakeCurrentLayer(stack);
  // Neither object has a track yet, so a click on prop adds one for both.
  SelectObjects({_prop, _hand});
  EditStack(stack, _prop);
  EXPECT_TRUE(picker::HasTrack(stack, _prop));
  EXPECT_TRUE(picker::HasTrack(stack, _hand));
  // The clicked object's state decides: hand has a track, so both selected objects go.
  SelectObjects({_hip, _prop});
  // Prop received its track above and hip had one from the start, so this click removes both.
  EditStack(stack, _prop);
  EXPECT_FALSE(picker::HasTrack(stack, _prop));
  EXPECT_FALSE(picker::HasTrack(stack, _hip));
  EXPECT_TRUE(picker::HasTrack(stack, _hand)) << "not selected";
}

TEST_F(PickerActionsTest, ToggleSpaceableFollowsTheClickedObject) {
  // The two flags start out opposite to show whose state counts. Clicking hip, which has the flag,
  // clears it on both; inverting each object separately would have set it on prop.
  _hip->ModifyFlags(CObject3D::FlagSpaceable, 0);
  _prop->ModifyFlags(0, CObject3D::FlagSpaceable);
  Finalize("Flags");
  SelectObjects({_hip, _prop});
  Run(CActionToggleSpaceable::ActionInfo, CParamList(1, new CParameterDirect<CObject3D*>(_hip)));
  EXPECT_EQ(_hip->GetFlags() & CObject3D::FlagSpaceable, 0u);
  EXPECT_EQ(_prop->GetFlags() & CObject3D::FlagSpaceable, 0u);
  // Prop is now without the flag, so the click sets it on both.
  Run(CActionToggleSpaceable::ActionInfo, CParamList(1, new CParameterDirect<CObject3D*>(_prop)));
  EXPECT_NE(_hip->GetFlags() & CObject3D::FlagSpaceable, 0u);
  EXPECT_NE(_prop->GetFlags() & CObject3D::FlagSpaceable, 0u);
  // A click on an object outside the selection concerns it alone.
  Run(CActionToggleSpaceable::ActionInfo, CParamList(1, new CParameterDirect<CObject3D*>(_hand)));
  EXPECT_NE(_hand->GetFlags() & CObject3D::FlagSpaceable, 0u);
  // Hip and prop are still selected here, and hip must keep its flag although hand was clicked.
  EXPECT_NE(_hip->GetFlags() & CObject3D::FlagSpaceable, 0u);
}

TEST_F(PickerActionsTest, RenameMakesNamesUniqueAndRefusesBadNames) {
  auto rename = [&](CObject3D* object, const QString& text) {
    Run(CActionPickerDialogRename::ActionInfo,
        CParamList(2, new CParameterDirect<CObject3D*>(object), new CParameterDirect<QString>(text)));
  };
  rename(_prop, QStringLiteral("Staff"));
  EXPECT_EQ(_prop->GetName().GetName(), QStringLiteral("Staff"));
  rename(_driver, QStringLiteral("Staff"));
  EXPECT_NE(_driver->GetName().GetName(), QStringLiteral("Staff")) << "a sibling holds the name";
  // Only the beginning is checked, so the form of the suffix that makes the name unique is left
  // open.
  EXPECT_TRUE(_driver->GetName().GetName().startsWith(QStringLiteral("Staff")));
  // The three refused kinds are an empty name, one with a slash and one with a control character.
  // Prop must keep its earlier name each time.
  for (const QString& bad : {QString(), QStringLiteral("a/b"), QStringLiteral("tab\there")}) {
    SCOPED_TRACE(bad.toStdString());
    rename(_prop, bad);
    EXPECT_EQ(_prop->GetName().GetName(), QStringLiteral("Staff"));
  }
}

TEST_F(PickerActionsTest, ReorderAppliesPermutationsAndRefusesOthersOnReplay) {
  const std::vector<CObject3D*> before = Controllers();
  ASSERT_EQ(before.size(), 4u);
  // Dragging the prop (position 2) before the hip (position 0).
  const std::vector<unsigned> order = CControlList::DropPermutation(4, {2}, 0);
  // Entry i holds the old position of the object that ends up at position i. Here slot 0 takes old
  // 2 (prop), then hip, hand and driver follow in their former order.
  EXPECT_EQ(order, (std::vector<unsigned>{2, 0, 1, 3}));
  EXPECT_EQ(CControlList::DropPermutation(4, {1}, 1), (std::vector<unsigned>{0, 1, 2, 3})) << "onto itself";
  // The last argument is an insertion point, so 4, one past the last position, is valid for four
  // controllers. Dragged items keep their order among themselves.
  EXPECT_EQ(CControlList::DropPermutation(4, {0, 1}, 4), (std::vector<unsigned>{2, 3, 0, 1})) << "to the end";
  Run(CActionPickerReorderControllers::ActionInfo,
      CParamList(2, new CParameterDirect<CCharacter*>(_character),
                 new CParameterDirect<std::vector<unsigned>>(order)));
  EXPECT_EQ(Controllers(), (std::vector<CObject3D*>{_prop, _hip, _hand, _driver}));
  // The index an object reports must agree with its new place in the list.
  EXPECT_EQ(_prop->GetControllerIndex(), 0);
  UndoLast();
  EXPECT_EQ(Controllers(), before);

  // Replayed lines: the list travels by value; anything but a permutation of four is refused.
  const char* const refused[] = {"{0, 1, 2}", "{0, 1, 2, 2}", "{0, 1, 2, 7}", "{0, 1, 2, 3, 4}", "{x}"};
  // The texts are in turn too short, with a duplicate, with a position out of range, too long and
  // not a number.
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    std::vector<unsigned> read;
    // A text may be refused by the parser or later by the command; either will do, as long as the
    // order of the controllers is unchanged.
    if (CParamText<std::vector<unsigned>>::FromString(QString::fromLatin1(text), read, nullptr))
      Run(CActionPickerReorderControllers::ActionInfo,
          CParamList(2, new CParameterDirect<CCharacter*>(_character),
                     new CParameterDirect<std::vector<unsigned>>(read)));
    EXPECT_EQ(Controllers(), before);
  }
  std::vector<unsigned> read;
  // What ToString writes into a line must be read back by FromString as the same list.
  ASSERT_TRUE(CParamText<std::vector<unsigned>>::FromString(
      CParamText<std::vector<unsigned>>::ToString({3, 2, 1, 0}), read, nullptr));
  EXPECT_EQ(read, (std::vector<unsigned>{3, 2, 1, 0}));
}

TEST_F(PickerActionsTest, SmoothingCyclesThroughThreeStatesOnTheSelectedJoints) {
  auto smooth = [&](CJoint* joint) {
    Run(CActionModifyNbSmoothIteration::ActionInfo, CParamList(1, new CParameterDirect<CJoint*>(joint)));
  };
  // The starting method is read and not assumed, so the test holds for whichever state a new joint
  // has.
  const int start = _hip->GetSmoothMethod();
  smooth(_hip);
  smooth(_hip);
  smooth(_hip);
  EXPECT_EQ(_hip->GetSmoothMethod(), start) << "three clicks come back";
  // The cast is unchecked, so the fixture's prop has to be a joint.
  auto* prop = static_cast<CJoint*>(_prop);
  SetMemberValue(prop, CJoint::__SmoothMethod, 2);
  Finalize("Off");
  SelectObjects({_hip, _prop, _driver});
  smooth(_hip);
  EXPECT_EQ(_hip->GetSmoothMethod(), CActionModifyNbSmoothIteration::NextMethod(start));
  // Prop was set to 2 beforehand, yet it takes the successor of hip's value and not of its own.
  EXPECT_EQ(prop->GetSmoothMethod(), CActionModifyNbSmoothIteration::NextMethod(start))
      << "follows the clicked joint";
  // A value outside the cycle leads back into it: 7 gives 1, not 8.
  EXPECT_EQ(CActionModifyNbSmoothIteration::NextMethod(7), 1);
}

TEST_F(PickerActionsTest, InfluenceIsWrittenIntoTheSelectedKeysAsOneStep) {
  auto* head = Make<CObject3D>("Head", _character);
  auto* shape = Make<CBlendshape>("SmileShape", Make<CObject3D>("Blendshapes", head));
  CBlendshapeSimpleController* smile =
      CBlendshapeFn::AddBlendshapeSimpleController(_character, QStringLiteral("Smile"), head, true, shape);
  Finalize("Smile");
  ASSERT_NE(smile, nullptr);
  CAnimStack* stack = Layer({0, 10, 20, 30});
  auto* track = dynamic_cast<CAnimTrackBlendshape*>(smile->CreateTrack(stack));
  stack->CleanTrackList();
  Finalize("Track");
  ASSERT_NE(track, nullptr);
  MakeCurrentLayer(stack);
  // Reads the key afresh on each call, so the same lambda serves before and after an undo.
  auto influence = [&](uint32_t key) { return track->GetKeyBlendshape(key)->GetValue(1); };
  auto set = [&](float value) {
    Run(CActionSetBlendshapeInfluence::ActionInfo,
        CParamList(2, new CParameterDirect<CAnimTrackBlendshape*>(track),
                   new CParameterDirect<float>(value)));
  };
  // One entry per key of the layer: the first three are selected, the fourth is not.
  SelectKeys(stack, {1, 1, 1, 0});
  set(0.5f);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(influence(k), 0.5f) << k;
  // A single undo has to bring all three keys back to 0, which shows that the writes form one
  // step.
  UndoLast();
  for (uint32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(influence(k), 0.f) << k;
  SelectKeys(stack, {0, 0, 0, 0});
  set(0.75f);
  // Without a selected key the command writes nothing, and the keys keep the value from after the
  // undo.
  for (uint32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(influence(k), 0.f) << "no key selected: " << k;

  // Values below one show two decimals without the leading zero, and a full influence shows as
  // "1." alone. The choice follows rounding: 0.999999 rounds to 1.00 and so reads like 1, while
  // 0.523 becomes ".52".
  struct Text {
    float value;
    const char* shown;
  } const texts[] = {{1.f, "1."},   {0.999999f, "1."}, {0.25f, ".25"},
                     {0.5f, ".50"}, {0.523f, ".52"},   {0.f, ".00"}};
  for (const Text& t : texts) {
    SCOPED_TRACE(t.value);
    EXPECT_EQ(CRenderPickerBlendshapeSlide::FormatInfluence(t.value), QString::fromLatin1(t.shown));
  }
}

}  // namespace
