// The blendshape editing commands run as the Face window and a replayed log run them: the mouse
// button of face controllers, opening controllers, channels and in-betweens, shape assignment,
// controller order, the up/down flag, deletion and the two add commands with their availability.

#include "faces/tests/FaceFixture.h"

#include "mesh/Polygon.h"

namespace {

using facetest::FaceFixture;

class BlendshapeEditActionsTest : public FaceFixture {};

TEST_F(BlendshapeEditActionsTest,
       ChoosingAnotherMouseButtonClearsTheZonesAndShapesOfSelectedFaceControllers) {
  CBlendshapeFaceController* brow = Face("Brow", 0);
  CBlendshapeFaceController* jaw = Face("Jaw", 0);
  CBlendshapeSimpleController* blink = Simple("Blink", _frown);
  // The brow: a shape up, an in-between under it, and a painted zone.
  SetMemberValue(Placement(Channel(brow, Up)), CBlendshapeInfoBlendshape::__Blendshape, _smile);
  CBlendshapeFn::AddBlendshapeInfoBlendshape(Channel(brow, Up), 0.5f, _frown);
  brow->AddInteractiveFace(0);
  jaw->AddInteractiveFace(0);
  Finalize("Set up");
  Select({brow, blink});
  auto choose = [&](unsigned text) {
    Run(CActionChooseDirection::ActionInfo,
        CParamList(2,
                   new CParameterDirect<CObject3DHiddenInTree*>(_character->GetBlendshapeControllersDummy()),
                   new CParameterDirect<unsigned>(text)));
  };

  choose(CActionChooseDirection::RightText);
  EXPECT_EQ(brow->GetClick(), 2u);
  EXPECT_TRUE(brow->GetInteractiveFaces().empty());
  // The in-between went; the up direction stays present, its shape gone.
  EXPECT_EQ(Positions(Channel(brow, Up)), std::vector<float>{1.f});
  EXPECT_EQ(Placement(Channel(brow, Up))->GetBlendshape().Get(), nullptr);
  EXPECT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 4u);
  EXPECT_EQ(LastStep(), "ChooseDirection");
  // Unselected face controllers and simple controllers are left alone.
  EXPECT_EQ(jaw->GetClick(), 0u);
  EXPECT_EQ(jaw->GetInteractiveFaces().size(), 1u);
  EXPECT_EQ(Placement(Channel(blink, 0))->GetBlendshape().Get(), _frown);

  // The same button again changes nothing and records nothing.
  Finalize("Marker");
  const std::string before = LastStep();
  choose(CActionChooseDirection::RightText);
  EXPECT_EQ(brow->GetClick(), 2u);
  EXPECT_EQ(LastStep(), before);

  // The middle entry, and an identifier of no entry.
  choose(CActionChooseDirection::MiddleText);
  EXPECT_EQ(brow->GetClick(), 1u);
  choose(1000);
  EXPECT_EQ(brow->GetClick(), 0xFFFFFFFFu);

  // Undo brings the middle button back.
  UndoLast();
  EXPECT_EQ(brow->GetClick(), 1u);
}

TEST_F(BlendshapeEditActionsTest, OpeningTouchesOnlyControllers) {
  CBlendshapeFaceController* brow = Face("Brow");
  auto open = [&](CDataObject* object, bool state) {
    Run(CActionOpenBlendshapeController::ActionInfo,
        CParamList(2, new CParameterDirect<CDataObject*>(object), new CParameterDirect<bool>(state)));
  };
  open(brow, true);
  EXPECT_TRUE(brow->IsOpened());
  // The opened state is view state: it leaves no undo step and marks nothing modified.
  Finalize("Marker");
  const std::string marker = LastStep();
  open(brow, false);
  EXPECT_FALSE(brow->IsOpened());
  EXPECT_EQ(LastStep(), marker);
  // Another kind of object is left alone.
  open(Channel(brow, Up), true);
  open(_head, true);
  EXPECT_FALSE(_head->GetObjectFlags() & CListController::OpenedBit);
  EXPECT_FALSE(brow->IsOpened());
}

TEST_F(BlendshapeEditActionsTest, ANewChannelFollowsItsSiblingWithAPlacementAtTheDirectionsEnd) {
  struct Case {
    size_t channel;
    uint32_t direction;
    float position;
  } const cases[] = {{Up, 0, 1.f}, {Down, 1, -1.f}, {Right, 3, 1.f}, {Left, 2, -1.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    CBlendshapeFaceController* brow = Face("Brow");
    CBlendshapeChannel* given = Channel(brow, c.channel);
    Run(CActionAddBlendshapeChannel::ActionInfo,
        CParamList(1, new CParameterDirect<CBlendshapeChannel*>(given)));
    ASSERT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 5u);
    CBlendshapeChannel* added = Channel(brow, c.channel + 1);
    ASSERT_NE(added, given);
    EXPECT_EQ(added->GetDirection(), c.direction);
    EXPECT_EQ(Positions(added), std::vector<float>{c.position});
    EXPECT_EQ(Placement(added)->GetBlendshape().Get(), nullptr);
    // The channels before and after keep their order around it.
    EXPECT_EQ(Channel(brow, c.channel), given);
    EXPECT_EQ(LastStep(), "AddBlendshapeChannel");
    UndoLast();
    EXPECT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 4u);
  }
}

TEST_F(BlendshapeEditActionsTest, AnInBetweenSitsHalfwayToTheNearestPlacement) {
  CBlendshapeFaceController* brow = Face("Brow");
  CBlendshapeChannel* left = Channel(brow, Left);
  auto insert = [&] {
    Run(CActionAddBlendshapeInfo::ActionInfo, CParamList(1, new CParameterDirect<CBlendshapeChannel*>(left)));
  };
  insert();
  EXPECT_EQ(Positions(left), (std::vector<float>{-1.f, -0.5f}));
  insert();
  EXPECT_EQ(Positions(left), (std::vector<float>{-1.f, -0.5f, -0.25f}));
  EXPECT_EQ(LastStep(), "AddBlendshapeInfo");
  CBlendshapeChannel* up = Channel(brow, Up);
  Run(CActionAddBlendshapeInfo::ActionInfo, CParamList(1, new CParameterDirect<CBlendshapeChannel*>(up)));
  EXPECT_EQ(Positions(up), (std::vector<float>{1.f, 0.5f}));
}

TEST_F(BlendshapeEditActionsTest, AssigningAShapeSelectsThePlacementInsteadOfTheShape) {
  CBlendshapeFaceController* brow = Face("Brow");
  CBlendshapeInfoBlendshape* up = Placement(Channel(brow, Up));
  Select({_smile});
  Run(CActionAssignShape::ActionInfo, CParamList(2, new CParameterDirect<CBlendshape*>(_smile),
                                                 new CParameterDirect<CBlendshapeInfoBlendshape*>(up)));
  EXPECT_EQ(up->GetBlendshape().Get(), _smile);
  EXPECT_FALSE(_smile->IsSelected());
  EXPECT_TRUE(up->IsSelected());
  EXPECT_EQ(LastStep(), "AssignShape");
  // No shape clears the placement.
  Run(CActionAssignShape::ActionInfo, CParamList(2, new CParameterDirect<CBlendshape*>(nullptr),
                                                 new CParameterDirect<CBlendshapeInfoBlendshape*>(up)));
  EXPECT_EQ(up->GetBlendshape().Get(), nullptr);
}

TEST_F(BlendshapeEditActionsTest, MovedControllersGoBeforeTheTargetInTheirOwnOrder) {
  struct Case {
    std::vector<bool> moved;
    uint32_t target;
    std::vector<uint32_t> order;
  } const cases[] = {
      {{false, true, false, true, false}, 0, {1, 3, 0, 2, 4}},
      {{false, true, false, true, false}, 0xFFFFFFFFu, {0, 2, 4, 1, 3}},
      {{false, true, false, true, false}, 9, {0, 2, 4, 1, 3}},
      {{false, true, false, true, false}, 1, {0, 1, 3, 2, 4}},
      {{true, false, false, false, false}, 4, {1, 2, 3, 0, 4}},
      {{false, false, false, false, false}, 2, {0, 1, 2, 3, 4}},
      {{}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.order));
    EXPECT_EQ(CActionMoveBlendshapeController::Order(c.moved, c.target), c.order);
  }
}

TEST_F(BlendshapeEditActionsTest, MovingControllersReordersTheCharactersControllers) {
  std::vector<CBlendshapeController*> all;
  for (const char* name : {"A", "B", "C", "D", "E"}) all.push_back(Face(name));
  ASSERT_EQ(ControllerNames(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  // Listed out of array order: they keep the array's order.
  std::vector<CBlendshapeController*> moved = {all[3], all[1]};
  auto move = [&](CBlendshapeController* target) {
    Run(CActionMoveBlendshapeController::ActionInfo,
        CParamList(2, new CParameterDirect<std::vector<CBlendshapeController*>*>(&moved),
                   new CParameterDirect<CBlendshapeController*>(target)));
  };
  move(all[0]);
  EXPECT_EQ(ControllerNames(), (std::vector<std::string>{"B", "D", "A", "C", "E"}));
  EXPECT_EQ(LastStep(), "MoveBlendshapeController");
  // The log line lists the moved controllers between braces.
  const std::vector<QString>& lines = CUserActionManager::Get()->GetLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().contains(QLatin1Char('{'))) << lines.back().toStdString();
  UndoLast();
  EXPECT_EQ(ControllerNames(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));

  // A target that is not a controller of the character: to the end.
  CBlendshapeFaceController* stranger = CBlendshapeFaceController::Create_();
  move(stranger);
  EXPECT_EQ(ControllerNames(), (std::vector<std::string>{"A", "C", "E", "B", "D"}));
  stranger->Destroy();
  // The same order again records nothing.
  Finalize("Marker");
  const std::string marker = LastStep();
  move(nullptr);
  EXPECT_EQ(ControllerNames(), (std::vector<std::string>{"A", "C", "E", "B", "D"}));
  EXPECT_EQ(LastStep(), marker);
}

TEST_F(BlendshapeEditActionsTest, ThePositionButtonFlipsUpAndDown) {
  CBlendshapeFaceController* brow = Face("Brow");
  const bool before = brow->IsUp();
  Run(CActionModifyPositionBlendshapeController::ActionInfo,
      CParamList(1, new CParameterDirect<CBlendshapeFaceController*>(brow)));
  EXPECT_EQ(brow->IsUp(), !before);
  EXPECT_EQ(LastStep(), "ModifyPositionBlendshapeController");
  Run(CActionModifyPositionBlendshapeController::ActionInfo,
      CParamList(1, new CParameterDirect<CBlendshapeFaceController*>(brow)));
  EXPECT_EQ(brow->IsUp(), before);
}

TEST_F(BlendshapeEditActionsTest, DeleteErasesSelectedControllersThenSelectedPlacements) {
  CBlendshapeFaceController* brow = Face("Brow");
  CBlendshapeFaceController* jaw = Face("Jaw");
  // Nothing selected: unavailable.
  Select({});
  EXPECT_FALSE(CActionDelete::CanSelfExec());
  // The brow, one of its placements, and an in-between of the jaw.
  CBlendshapeInfoBlendshape* between =
      CBlendshapeFn::AddBlendshapeInfoBlendshape(Channel(jaw, Up), 0.5f, _smile);
  Finalize("In-between");
  Select({Placement(Channel(brow, Down)), brow, between});
  EXPECT_TRUE(CActionDelete::CanSelfExec());
  ASSERT_TRUE(RunSelf("Delete"));
  EXPECT_EQ(ControllerNames(), std::vector<std::string>{"Jaw"});
  EXPECT_EQ(Positions(Channel(jaw, Up)), std::vector<float>{1.f});
  EXPECT_EQ(LastStep(), "Delete");
  UndoLast();
  EXPECT_EQ(ControllerNames(), (std::vector<std::string>{"Brow", "Jaw"}));

  // The last placement of a direction is emptied, not erased.
  SetMemberValue(Placement(Channel(jaw, Left)), CBlendshapeInfoBlendshape::__Blendshape, _frown);
  Finalize("Shape");
  Select({Placement(Channel(jaw, Left))});
  ASSERT_TRUE(RunSelf("Delete"));
  ASSERT_EQ(jaw->GetBlendshapeChannelArray().GetCount(), 4u);
  EXPECT_EQ(Placement(Channel(jaw, Left))->GetBlendshape().Get(), nullptr);
  EXPECT_EQ(Positions(Channel(jaw, Left)), std::vector<float>{-1.f});
}

TEST_F(BlendshapeEditActionsTest, AddedControllersDriveTheComboMeshAndAreSelectedAlone) {
  ASSERT_TRUE(CActionAddBlendshapeFaceController::CanSelfExec());
  Select({_head});
  ASSERT_TRUE(RunSelf("AddBlendshapeFaceController"));
  ASSERT_TRUE(RunSelf("AddBlendshapeFaceController"));
  ASSERT_TRUE(RunSelf("AddBlendshapeSimpleController"));
  const std::vector<std::string> names = ControllerNames();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "Face Bs Ctrller");
  // The second asks for the same name and is given a unique one.
  EXPECT_NE(names[1], names[0]);
  EXPECT_EQ(names[1].rfind("Face Bs Ctrller", 0), 0u) << names[1];
  EXPECT_EQ(names[2], "Bs Ctrller");
  const CReferenceArray<CObject3D>& controllers = _character->GetControllers();
  auto* face = dynamic_cast<CBlendshapeFaceController*>(controllers[1]);
  auto* simple = dynamic_cast<CBlendshapeSimpleController*>(controllers[2]);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(face->GetMesh().Get(), _head);
  EXPECT_EQ(face->GetClick(), 0u);
  EXPECT_EQ(face->GetBlendshapeChannelArray().GetCount(), 4u);
  EXPECT_EQ(simple->GetBlendshapeChannelArray().GetCount(), 1u);
  // Only the last one is selected; the mesh is not any more.
  EXPECT_TRUE(simple->IsSelected());
  EXPECT_FALSE(face->IsSelected());
  EXPECT_FALSE(_head->IsSelected());
  EXPECT_EQ(LastStep(), "AddBlendshapeSimpleController");
  // The window starts renaming the new controller.
  EXPECT_EQ(_list->GetRenameItem(), simple);
}

TEST_F(BlendshapeEditActionsTest, TheAddCommandsNeedAMeshInTheCombo) {
  // "All" with two meshes: no mesh at the selected index.
  CMesh* body = AddMesh(_character, "Body");
  AddShape(body, "Belly");
  Finalize("Body");
  Refresh();
  ASSERT_EQ(_window->GetCombo()->GetCount(), 3);
  _window->GetCombo()->SetSel(2);
  EXPECT_FALSE(CActionAddBlendshapeFaceController::CanSelfExec());
  EXPECT_FALSE(CActionAddBlendshapeSimpleController::CanSelfExec());
  EXPECT_FALSE(RunSelf("AddBlendshapeFaceController"));
  _window->GetCombo()->SetSel(1);
  EXPECT_TRUE(CActionAddBlendshapeSimpleController::CanSelfExec());
  ASSERT_TRUE(RunSelf("AddBlendshapeSimpleController"));
  auto* simple = dynamic_cast<CBlendshapeController*>(_character->GetControllers()[0]);
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->GetMesh().Get(), body);

  // No mesh with shapes at all, and no window: unavailable.
  _window->DestroyWindow();
  _host.reset();
  EXPECT_EQ(CActionAddBlendshapeFaceController::_comboBlendshapeMesh, nullptr);
  EXPECT_FALSE(CActionAddBlendshapeFaceController::CanSelfExec());
  EXPECT_FALSE(CActionAddBlendshapeSimpleController::CanSelfExec());
}

}  // namespace
