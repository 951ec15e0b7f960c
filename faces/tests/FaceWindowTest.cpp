// The Face window without OpenGL: its buttons and their commands, the mesh combo and the list it
// filters, the rows and their buttons, what a drop accepts, the context menu and how a row is
// drawn (recorded by the recording render engine).

#include "faces/tests/FaceFixture.h"

#include "faces/FaceSetUpActions.h"

#include "scene/Joint.h"
#include "tests/support/CachedPicture.h"
#include "tests/support/RecordingEngine.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/DragContentManager.h"

#include <algorithm>
#include <functional>

namespace {

using facetest::FaceFixture;

class FaceWindowTest : public FaceFixture {
 protected:
  // Opens every listed controller (as its fold triangle does) and refreshes.
  void OpenAll() {
    for (CBlendshapeController* controller : _list->ListedControllers())
      Run(CActionOpenBlendshapeController::ActionInfo,
          CParamList(2, new CParameterDirect<CDataObject*>(controller), new CParameterDirect<bool>(true)));
  }
  std::vector<std::string> ComboTexts() const {
    std::vector<std::string> texts;
    CRenderComboBlendshapeMesh* combo = _window->GetCombo();
    for (int i = 0; i < combo->GetCount(); ++i) {
      QString text;
      combo->GetString(static_cast<unsigned>(i), text);
      texts.push_back(text.toStdString());
    }
    return texts;
  }
  // The row buttons' kinds and rows' texts, "Kind@row".
  std::vector<std::string> Buttons() const {
    std::vector<std::string> found;
    for (CFaceListButton* button : _list->GetRowButtons()) {
      const char* kind = dynamic_cast<CFaceListPositionButton*>(button) ? "Position"
                         : dynamic_cast<CFaceListPlusButton*>(button)   ? "Plus"
                                                                        : "Slash";
      found.push_back(std::string(kind) + "@" + std::to_string(_list->RowOf(button->GetObject())));
    }
    return found;
  }
};

TEST_F(FaceWindowTest, TheButtonsRunTheirCommandsInOrder) {
  const char* const commands[CFaceDialog::ButtonCount] = {"SetMeshAsFaceShape",
                                                          "MirrorFaceController",
                                                          "AddBlendshapeFaceController",
                                                          "AddBlendshapeSimpleController",
                                                          "Delete",
                                                          "PaintBlendshapesZones",
                                                          "LoadBlendshapeSetUp",
                                                          "SaveBlendshapeSetUp"};
  for (int b = 0; b < CFaceDialog::ButtonCount; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(CFaceDialog::CommandOf(b), QString::fromLatin1(commands[b]));
    ASSERT_NE(_window->GetButton(b), nullptr);
  }
  EXPECT_EQ(_window->GetTitle(), QStringLiteral("BLENDSHAPES"));
  EXPECT_EQ(
      QString(_window->GetButton(CFaceDialog::DeleteButton)->GetName()),
      QStringLiteral("Delete Blendshape Controller: Delete the selected blendshape controllers as well as "
                     "blendshape assignation"));
  // The add buttons follow their commands' availability: one mesh with shapes is listed.
  EXPECT_FALSE(_window->GetButton(CFaceDialog::AddFaceControllerButton)->IsDisabled());
  EXPECT_TRUE(_window->GetButton(CFaceDialog::DeleteButton)->IsDisabled());
  // A click on the face controller button adds one and starts renaming it.
  CRenderButtonStampBox* add = _window->GetButton(CFaceDialog::AddFaceControllerButton);
  add->OnDrop(true);
  Refresh();
  ASSERT_EQ(ControllerNames(), std::vector<std::string>{"Face Bs Ctrller"});
  EXPECT_EQ(_list->GetRenameItem(), _character->GetControllers()[0]);
  EXPECT_FALSE(_window->GetButton(CFaceDialog::DeleteButton)->IsDisabled());
  // The set-up file commands read the window's combo: loading needs a listed mesh, saving a selected
  // controller.
  EXPECT_EQ(CActionLoadBlendshapeSetUp::_comboBlendshapeMesh, _window->GetCombo());
  EXPECT_FALSE(_window->GetButton(CFaceDialog::LoadSetUpButton)->IsDisabled());
  EXPECT_FALSE(_window->GetButton(CFaceDialog::SaveSetUpButton)->IsDisabled());
  _window->DestroyWindow();
  _host.reset();
  EXPECT_EQ(CActionLoadBlendshapeSetUp::_comboBlendshapeMesh, nullptr);
}

TEST_F(FaceWindowTest, TheComboOffersAllOnlyWithTwoMeshesAndFiltersTheList) {
  EXPECT_EQ(ComboTexts(), std::vector<std::string>{"Head"});
  CBlendshapeFaceController* brow = Face("Brow");
  CMesh* body = AddMesh(_character, "Body");
  CBlendshape* belly = AddShape(body, "Belly");
  Finalize("Body");
  CBlendshapeSimpleController* breath =
      CBlendshapeFn::AddBlendshapeSimpleController(_character, QStringLiteral("Breath"), body, true, belly);
  Finalize("Breath");
  Refresh();
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Head", "Body", "All"}));
  // A change of the targets put the choice back on the first mesh.
  EXPECT_EQ(_window->GetCombo()->GetSel(), 0);
  EXPECT_EQ(Rows(), std::vector<std::string>{"Brow"});
  struct Case {
    int entry;
    std::vector<std::string> rows;
    CMesh* mesh;
  } const cases[] = {{1, {"Breath"}, body}, {2, {"Brow", "Breath"}, nullptr}, {0, {"Brow"}, _head}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    _window->GetCombo()->SetSel(c.entry);
    Refresh();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(_window->GetCombo()->GetSelectedMesh(), c.mesh);
  }
  (void)brow;
  (void)breath;
}

// The window re-reads the combo on every refresh pass: only a change of its meshes or of the choice
// asks for another frame, or the window would redraw for ever.
TEST_F(FaceWindowTest, TheComboAsksForAFrameOnlyWhenItsMeshesOrTheChoiceChange) {
  CRenderComboBlendshapeMesh* combo = _window->GetCombo();
  Refresh();
  _host->TakeInvalidate();
  for (int pass = 0; pass < 3; ++pass) combo->RefreshValue();
  EXPECT_FALSE(_host->TakeInvalidate());
  AddShape(AddMesh(_character, "Body"), "Belly");
  Finalize("Body");
  combo->RefreshValue();
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"Head", "Body", "All"}));
  EXPECT_TRUE(_host->TakeInvalidate());
  CRenderComboBlendshapeMesh::_sSelection = 1;
  combo->RefreshValue();
  EXPECT_EQ(combo->GetSel(), 1);
  EXPECT_TRUE(_host->TakeInvalidate());
}

TEST_F(FaceWindowTest, WithoutShapesTheComboShowsItsPlaceholderAndAddingIsUnavailable) {
  {
    CRefArrayAccessor<CBlendshape> targets(_head, CMesh::__BlendshapeTargetArray);
    targets.Remove(_smile);
    targets.Remove(_frown);
  }
  Finalize("No targets");
  Refresh();
  EXPECT_EQ(_window->GetCombo()->GetCount(), 0);
  EXPECT_FALSE(CActionAddBlendshapeFaceController::CanSelfExec());
  EXPECT_TRUE(_window->GetButton(CFaceDialog::AddFaceControllerButton)->IsDisabled());
  RecordingEngineScope recording;
  _window->GetCombo()->Paint();
  EXPECT_TRUE(recording.engine->Texts().contains(QStringLiteral("Blendshape mesh")))
      << recording.engine->Texts().join(QLatin1Char('|')).toStdString();
}

// The combo reads its meshes in every frame: the same meshes leave the window's cached picture
// alone; a renamed mesh, another target list or another choice redraws it with the new entries.
TEST_F(FaceWindowTest, TheComboRedrawsTheWindowOnlyWhenWhatItListsChanged) {
  CRenderComboBlendshapeMesh* combo = _window->GetCombo();
  CMesh* body = nullptr;
  const struct {
    const char* change;
    std::function<void()> apply;
    std::vector<std::string> texts;
    int selection;
  } cases[] = {
      {"renamed", [&] { _head->SetName(CAtom(QStringLiteral("Face"))); }, {"Face"}, 0},
      {"another mesh",
       [&] {
         body = AddMesh(_character, "Body");
         AddShape(body, "Belly");
       },
       {"Face", "Body", "All"},
       0},
      {"another choice", [&] { combo->SetSel(2); }, {"Face", "Body", "All"}, 2},
  };
  Refresh();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    Refresh();
    combo->GetSelectedMesh();
    pomtest::CachedPicture::MarkDrawn(_window);
    for (int frame = 0; frame < 2; ++frame) {
      Refresh();
      combo->GetSelectedMesh();  // as the window's buttons ask while it is drawn
    }
    EXPECT_FALSE(_window->IsDirty()) << "nothing changed";
    c.apply();
    Finalize(c.change);
    Refresh();
    combo->GetSelectedMesh();
    EXPECT_TRUE(_window->IsDirty());
    EXPECT_EQ(ComboTexts(), c.texts);
    EXPECT_EQ(combo->GetSel(), c.selection);
  }
}

TEST_F(FaceWindowTest, TheChoiceOutlivesTheWindowButNotACharacterChange) {
  CMesh* body = AddMesh(_character, "Body");
  AddShape(body, "Belly");
  Finalize("Body");
  Refresh();
  _window->GetCombo()->SetSel(1);
  _window->DestroyWindow();
  _window = static_cast<CFaceDialog*>(CFaceDialog::DialogReg.CreateDialog(_host->GetRoot()));
  _list = _window->GetList();
  Refresh();
  EXPECT_EQ(_window->GetCombo()->GetSel(), 1);
  EXPECT_EQ(_window->GetCombo()->GetSelectedMesh(), body);
  // Another character becomes the current one.
  CCharacter* other = NewCharacter("Other");
  _scene->SetCurrentCharacter(other);
  Finalize("Other");
  Refresh();
  EXPECT_EQ(CRenderComboBlendshapeMesh::_sSelection.load(), 0);
  EXPECT_EQ(_window->GetCombo()->GetCount(), 0);
}

TEST_F(FaceWindowTest, PlacementRowsFollowTheirChannelsWithButtonsOnTheFirstOnly) {
  CBlendshapeFaceController* brow = Face("Brow", 1);
  CBlendshapeSimpleController* blink = Simple("Blink", _frown);
  // Up: three placements; a second right channel.
  CBlendshapeFn::AddBlendshapeInfoBlendshape(Channel(brow, Up), 0.5f, _smile);
  CBlendshapeFn::AddBlendshapeInfoBlendshape(Channel(brow, Up), 0.25f, nullptr);
  Finalize("In-betweens");
  Run(CActionAddBlendshapeChannel::ActionInfo,
      CParamList(1, new CParameterDirect<CBlendshapeChannel*>(Channel(brow, Right))));
  OpenAll();
  // Brow, up 1 / 0.5 / 0.25, down, right, right (new), left, then Blink and its slider.
  ASSERT_EQ(Rows().size(), 10u);
  EXPECT_EQ(Rows()[0], "Brow");
  EXPECT_EQ(Rows()[2], "Smile");
  EXPECT_EQ(Rows()[8], "Blink");
  EXPECT_EQ(Rows()[9], "Frown");
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Position@0", "Slash@1", "Plus@1", "Slash@4", "Plus@4",
                                                 "Slash@5", "Plus@5", "Slash@6", "Slash@7", "Plus@7"}));
  (void)blink;

  // In-betweens are drawn 7 pixels further right than their channel's first placement.
  RecordingEngineScope recording;
  CInterfaceDrawEngine::Get();
  std::vector<int> lefts;
  for (unsigned row : {1u, 2u, 3u}) {
    int x = 100;
    recording.engine->ClearCalls();
    _list->DrawIcon(_list->GetEntries()[row].item, x, 0, CInterfaceDrawEngine::colorText, false);
    std::vector<CRecordingRenderEngine::Call> draws =
        recording.engine->CallsOf(CRecordingRenderEngine::DrawCall);
    ASSERT_FALSE(draws.empty());
    lefts.push_back(draws.front().rect.left);
  }
  EXPECT_EQ(lefts[1] - lefts[0], CFaceListCtrl::InBetweenIndent);
  EXPECT_EQ(lefts[2] - lefts[0], CFaceListCtrl::InBetweenIndent);
  EXPECT_EQ(CFaceListCtrl::InBetweenIndent, 7);
}

TEST_F(FaceWindowTest, RowButtonsRunTheirCommands) {
  CBlendshapeFaceController* brow = Face("Brow");
  OpenAll();
  const bool up = brow->IsUp();
  auto buttonOf = [&](auto* kind, size_t row) -> CFaceListButton* {
    using Kind = std::remove_pointer_t<decltype(kind)>;
    for (CFaceListButton* button : _list->GetRowButtons())
      if (dynamic_cast<Kind*>(button) && _list->RowOf(button->GetObject()) == row) return button;
    return nullptr;
  };
  CFaceListButton* position = buttonOf(static_cast<CFaceListPositionButton*>(nullptr), 0);
  ASSERT_NE(position, nullptr);
  EXPECT_TRUE(position->IsPushed());
  position->OnDrop(true);
  Refresh();
  EXPECT_EQ(brow->IsUp(), !up);
  // The left row (the fifth): slash then plus.
  CFaceListButton* slash = buttonOf(static_cast<CFaceListSlashButton*>(nullptr), 4);
  ASSERT_NE(slash, nullptr);
  slash->OnDrop(true);
  Refresh();
  EXPECT_EQ(Positions(Channel(brow, Left)), (std::vector<float>{-1.f, -0.5f}));
  CFaceListButton* plus = buttonOf(static_cast<CFaceListPlusButton*>(nullptr), 4);
  ASSERT_NE(plus, nullptr);
  plus->OnDrop(true);
  Refresh();
  EXPECT_EQ(brow->GetBlendshapeChannelArray().GetCount(), 5u);
  // A release away from the button runs nothing.
  CFaceListButton* again = buttonOf(static_cast<CFaceListPositionButton*>(nullptr), 0);
  ASSERT_NE(again, nullptr);
  again->OnDrop(false);
  Refresh();
  EXPECT_EQ(brow->IsUp(), !up);
}

TEST_F(FaceWindowTest, ADropAssignsOnlyOneShapeOfTheControllersMeshToAnUnlockedPlacement) {
  CBlendshapeFaceController* brow = Face("Brow");
  brow->AddInteractiveFace(0);
  CBlendshapeFaceController* locked = Face("Locked");
  CMesh* body = AddMesh(_character, "Body");
  CBlendshape* belly = AddShape(body, "Belly");
  CJoint* neck = Joint("Neck", _character, Vec3f(0.f, 1.f, 0.f));
  Finalize("Set up");
  CBlendshapeInfoBlendshape* target = Placement(Channel(brow, Up));
  struct Case {
    const char* what;
    std::vector<void*> dragged;
    CDataObject* target;
    bool accepted;
  } const cases[] = {
      {"a shape of the mesh", {_smile}, target, true},
      {"a shape of another mesh", {belly}, target, false},
      {"two shapes", {_smile, _frown}, target, false},
      {"a joint", {neck}, target, false},
      {"onto a placement whose zones are not painted", {_smile}, Placement(Channel(locked, Up)), false},
      {"onto a controller", {_smile}, brow, false},
      {"a controller row", {locked}, target, false},
      {"nothing", {}, target, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CFaceListCtrl::CanDropShapes(c.dragged, c.target), c.accepted);
  }
  // The tree's own answer reads the drag content.
  CDragContentManager::Get()->payload = {_smile};
  void* item = target;
  EXPECT_TRUE(_list->CanDrop(item));
  CDragContentManager::Get()->payload = {brow};
  EXPECT_FALSE(_list->CanDrop(item));
  CDragContentManager::Get()->payload.clear();
}

TEST_F(FaceWindowTest, TheContextMenuOffersTheOtherMouseButtons) {
  CBlendshapeFaceController* brow = Face("Brow", 1);
  CBlendshapeSimpleController* blink = Simple("Blink");
  OpenAll();
  constexpr unsigned L = CContextMenu::EntryLeftOut, S = CContextMenu::EntrySeparator,
                     I = CContextMenu::FlagIcon;
  Select({brow});
  EXPECT_EQ(_list->BuildMenuEntries(brow),
            (std::vector<unsigned>{1076, 1047, 1057, 844, L, L, S, 1463 | I, 853 | I, 1465 | I, S, 846, 14}));
  // A placement: "Unassign shape" while a placement is selected.
  CBlendshapeInfoBlendshape* up = Placement(Channel(brow, Up));
  Select({up});
  EXPECT_EQ(_list->BuildMenuEntries(up), (std::vector<unsigned>{1076, L, L, L, 1492, L, S, 846, 14}));
  // Something that cannot be deleted selected beside it blocks the deleting entries: a joint bound
  // by a controller that is not selected.
  CJoint* neck = Joint("Neck", _character, Vec3f(0.f, 1.f, 0.f));
  SetMemberValue(neck, CObject3D::__Constraint, static_cast<CController3D*>(blink));
  Finalize("Neck");
  ASSERT_FALSE(neck->CanDelete());
  Select({up, neck});
  EXPECT_EQ(_list->BuildMenuEntries(up), (std::vector<unsigned>{1076, L, L, L, L, L, L, 846, 14}));
  // A simple controller's row.
  Select({blink});
  EXPECT_EQ(_list->BuildMenuEntries(blink),
            (std::vector<unsigned>{1076, 1047, 1057, L, L, 1491, S, 846, 14}));

  // The other buttons' entries run ChooseDirection; the current one's changes nothing.
  Select({brow});
  _list->OnContextMenuClicked(0, 8, 853 | I, nullptr);
  Refresh();
  EXPECT_EQ(brow->GetClick(), 1u);
  _list->OnContextMenuClicked(0, 7, 1463 | I, nullptr);
  Refresh();
  EXPECT_EQ(brow->GetClick(), 0u);
  // "Unassign shape" on a placement runs Delete.
  SetMemberValue(up, CBlendshapeInfoBlendshape::__Blendshape, _smile);
  Finalize("Shape");
  Select({up});
  _list->OnContextMenuClicked(0, 4, 1492, nullptr);
  Refresh();
  EXPECT_EQ(up->GetBlendshape().Get(), nullptr);
  EXPECT_EQ(LastStep(), "Delete");
}

TEST_F(FaceWindowTest, RemovedControllersLeaveTheListAtOnce) {
  CBlendshapeFaceController* brow = Face("Brow");
  Face("Jaw");
  OpenAll();
  ASSERT_EQ(Rows().size(), 10u);
  Select({brow});
  ASSERT_TRUE(RunSelf("Delete"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Jaw", "", "", "", ""}));
  UndoLast();
  EXPECT_EQ(Rows().front(), "Brow");
}

}  // namespace
