// Selections and the selection manager: order numbers of objects and elements, element selections
// following their mesh's vertex array, the erasing families, undo of selecting, and the
// "Selection Changed" notification.
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackSelection.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/Subscription.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

// Stand-ins for the classes of the animation-editor subsystem that selections meet; the selection
// code finds them by their registered names.
class CSelectableNode : public CDataObject {
  POM_DATA_OBJECT(CSelectableNode)

 public:
  bool CanSelect() const override { return true; }
};

POM_DATA_OBJECT_CLASS(CSelectableNode, CDataObject, "Selectable Node", 0, "");

namespace {

std::vector<bool> Bits(size_t count, std::initializer_list<size_t> set) {
  std::vector<bool> bits(count, false);
  for (size_t position : set) bits[position] = true;
  return bits;
}

class SelectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }

  void SetUp() override {
    CNotifyDispatcher::Get()->SendPostedEvents();
    _doc = CFileObject::Create_();
    _doc->SetUndoSuspended(true);
    _scene = Make<CScene>("Scène", _doc);
    _a = Make<CSelectableNode>("A", _scene);
    _b = Make<CSelectableNode>("B", _scene);
    _c = Make<CSelectableNode>("C", _scene);
    _mesh = Make<CMesh>("Mesh", _scene);
    std::vector<Vec4f> vertices;
    for (int i = 0; i < 12; ++i) vertices.emplace_back(static_cast<float>(i), 0.f, 0.f, 1.f);
    _mesh->SetVertexArray(vertices);
    _otherMesh = Make<CMesh>("Other mesh", _a);
    _otherMesh->SetVertexArray(vertices);
    // Hidden meshes: "Flags" bit 0 is what makes a mesh's selection drawn again.
    for (CMesh* mesh : {_mesh, _otherMesh}) mesh->ModifyFlags(0, CObject3D::FlagVisible);
    _doc->SetUndoSuspended(false);
    _manager = CSelectionManager::Get(_scene);
    Posted();
  }
  void TearDown() override { _doc->Destroy(); }

  template <class C>
  C* Make(const char* name, CDataObject* parent) {
    C* object = C::Create_();
    object->SetName(CAtom(QString::fromUtf8(name)));
    object->SetParent(parent);
    return object;
  }
  // Closes the action as the action manager does: the undo step, then the posted notifications.
  static bool Finalize(const char* name = "Select") {
    const bool kept = CUndoRedoManager::Get()->FinalizeAction(CAtom(name), 0);
    CNotifyDispatcher::Get()->SendPostedEvents();
    return kept;
  }
  // "Selection Changed" notifications delivered since the last call.
  int Posted() {
    CNotifyDispatcher::Get()->SendPostedEvents();
    const int count = _selectionChanges;
    _selectionChanges = 0;
    return count;
  }
  void OnSelectionChanged() { ++_selectionChanges; }
  static CSelection* SelectionOf(const CDataObject* object) {
    return static_cast<CSelection*>(object->GetChild(CSelection::ClassReg()));
  }
  // A vertex selection of `mesh`, made in its own action.
  CSelection* SelectVertices(CMesh* mesh, std::initializer_list<size_t> positions) {
    CSelection* selection = SelectionOf(mesh);
    if (!selection || !selection->IsElementSelection()) {
      selection = CSelection::Create_();
      selection->SetParent(mesh);
      selection->SetTargetMember(&CMesh::__VertexArray);
    }
    selection->SelectElements(Bits(mesh->GetVertexArray().size(), positions));
    Finalize();
    return selection;
  }

  CFileObject* _doc = nullptr;
  CScene* _scene = nullptr;
  CSelectableNode* _a = nullptr;
  CSelectableNode* _b = nullptr;
  CSelectableNode* _c = nullptr;
  CMesh* _mesh = nullptr;
  CMesh* _otherMesh = nullptr;
  CSelectionManager* _manager = nullptr;
  int _selectionChanges = 0;
  CSubscription<SelectionTest> _subscription{CSelectionManager::SelectionChangedNotifier, this,
                                             &SelectionTest::OnSelectionChanged};
};

TEST_F(SelectionTest, EmptySceneHasNoSelection) {
  EXPECT_EQ(CSelectionManager::Get(_scene), _manager);
  EXPECT_EQ(_manager->GetName(), CAtom("SelectionManager"));
  EXPECT_EQ(_manager->GetMaxIndex(), 0u);
  EXPECT_EQ(_manager->GetMaxElementIndex(), 0u);
  EXPECT_EQ(_manager->GetLastSelection(), nullptr);
  EXPECT_EQ(_manager->GetLastElementSelection(), nullptr);
  std::vector<uint32_t> keys{7};
  _manager->GetSelectedKeys(keys);  // no stack selection: the first key alone
  EXPECT_EQ(keys, (std::vector<uint32_t>{7, 0}));
  EXPECT_FALSE(_a->IsSelected());
  EXPECT_FALSE(CUndoRedoManager::Get()->CanUndo(_doc));  // making the manager is no undo step
}

TEST_F(SelectionTest, ObjectsAreNumberedInSelectionOrder) {
  for (CDataObject* object : {_a, _b, _c}) {
    CSelection::SelectObject(object);
    Finalize();
    EXPECT_EQ(Posted(), 1);
  }
  EXPECT_EQ(SelectionOf(_a)->GetSelectionIndex(), 1u);
  EXPECT_EQ(SelectionOf(_b)->GetSelectionIndex(), 2u);
  EXPECT_EQ(SelectionOf(_c)->GetSelectionIndex(), 3u);
  EXPECT_EQ(_manager->GetLastSelection(), SelectionOf(_c));
  EXPECT_TRUE(_c->IsLastSelected());
  EXPECT_TRUE(_a->IsSelected());
  EXPECT_FALSE(_a->IsLastSelected());
  EXPECT_FALSE(_mesh->IsSelected());

  // Deselecting C: the highest number is 2 again, and the next selection gets 3.
  CSelection::DeselectObject(_c);
  Finalize();
  EXPECT_EQ(Posted(), 1);
  EXPECT_EQ(_manager->GetMaxIndex(), 2u);
  CSelection::SelectObject(_mesh);
  Finalize();
  EXPECT_EQ(SelectionOf(_mesh)->GetSelectionIndex(), 3u);
  EXPECT_EQ(Posted(), 1);

  // Selecting A again gives it a new number and makes it the last, without a notification of its own.
  CSelection* selectionOfA = SelectionOf(_a);
  CSelection::SelectObject(_a);
  Finalize();
  EXPECT_EQ(Posted(), 0);
  EXPECT_EQ(SelectionOf(_a), selectionOfA);
  EXPECT_EQ(selectionOfA->GetSelectionIndex(), 4u);
  EXPECT_EQ(_manager->GetLastSelection(), selectionOfA);
  EXPECT_TRUE(_a->IsLastSelected());

  // Objects that cannot be selected are left alone.
  CSelection::SelectObject(_scene);
  EXPECT_FALSE(_scene->IsSelected());
}

TEST_F(SelectionTest, EqualNumbersMakeTheFirstRegisteredTheLast) {
  CSelection::SelectObject(_a);
  CSelection::SelectObject(_b);
  Finalize();
  SetMemberValue(SelectionOf(_b), CSelection::__SelectionIndex, 1u);
  Finalize();
  EXPECT_EQ(_manager->GetMaxIndex(), 1u);
  EXPECT_EQ(_manager->GetLastSelection(), SelectionOf(_a));
}

TEST_F(SelectionTest, SelectingIsUndoneButIsNoModification) {
  CSelection::SelectObject(_a);
  Finalize();
  EXPECT_FALSE(CUndoRedoManager::Get()->CanUndo(_doc));
  EXPECT_FALSE(_doc->IsModified());

  _b->SetName(CAtom("B2"));  // a real edit, with a selection in the same action
  CSelection::SelectObject(_b);
  Finalize("Rename");
  Posted();
  EXPECT_TRUE(_doc->IsModified());

  // The action's selection goes with it; A's selection, merged in front of it, stays.
  CUndoRedoManager::Get()->Undo(_doc);
  EXPECT_EQ(_b->GetName(), CAtom("B"));
  EXPECT_FALSE(_b->IsSelected());
  EXPECT_TRUE(_a->IsSelected());
  EXPECT_EQ(_manager->GetSelectionCount(), 1u);
  EXPECT_EQ(_manager->GetMaxIndex(), 1u);
  EXPECT_EQ(Posted(), 1);

  CUndoRedoManager::Get()->Redo(_doc);
  EXPECT_TRUE(_b->IsSelected());
  EXPECT_EQ(_manager->GetSelectionCount(), 2u);
  EXPECT_EQ(_manager->GetLastSelection(), SelectionOf(_b));
  EXPECT_EQ(Posted(), 1);
}

TEST_F(SelectionTest, ElementsAreNumberedInPositionOrder) {
  CSelection* selection = SelectVertices(_mesh, {3, 1});
  EXPECT_EQ(Posted(), 1);
  EXPECT_EQ(selection->GetSelectionArray()[1], 1u);
  EXPECT_EQ(selection->GetSelectionArray()[3], 2u);
  EXPECT_EQ(selection->GetSelectionArray().size(), 12u);
  EXPECT_EQ(selection->GetLastElementIndex(), 3u);

  SelectVertices(_mesh, {3});
  EXPECT_EQ(selection->GetSelectionArray()[3], 3u);
  EXPECT_EQ(selection->GetLastElementIndex(), 3u);
  EXPECT_EQ(_manager->GetMaxElementIndex(), 3u);
  EXPECT_EQ(_manager->GetLastElementSelection(), selection);
  EXPECT_EQ(Posted(), 1);  // an element change notifies
  EXPECT_FALSE(_mesh->IsSelected());

  // An object selection has no last element.
  CSelection::SelectObject(_a);
  EXPECT_EQ(SelectionOf(_a)->GetLastElementIndex(), 0u);
}

TEST_F(SelectionTest, VertexSelectionChangesInvalidateEveryMeshOfTheScene) {
  SelectVertices(_mesh, {0});
  for (CMesh* mesh : {_mesh, _otherMesh}) {
    EXPECT_TRUE(mesh->IsMemberInvalid(CMesh::___compiledSkinning));
    EXPECT_TRUE(mesh->IsMemberInvalid(CMesh::___optimizedRenderSelectionInfo));
    mesh->ClearInvalidBits(mesh->GetInvalidMask());
  }
  SelectVertices(_mesh, {5});
  EXPECT_TRUE(_otherMesh->IsMemberInvalid(CMesh::___compiledSkinning));
}

// Element selections follow their array: one entry per vertex, numbers kept with their vertices.
TEST_F(SelectionTest, ElementSelectionFollowsTheVertexArray) {
  struct Case {
    const char* name;
    std::function<void(CArrayAccessor<Vec4f>&)> edit;
    std::vector<uint32_t> expected;  // numbers of the 12 entries 0..11 selected as 1..12 before
  };
  const std::vector<Case> cases = {
      {"insert two at 5", [](auto& a) { a.Insert(5, 2); }, {1, 2, 3, 4, 5, 0, 0, 6, 7, 8, 9, 10, 11, 12}},
      {"insert past the end", [](auto& a) { a.Insert(40, 1); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}},
      {"remove 10 from 8 of 12", [](auto& a) { a.Remove(8, 10); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"remove from the start", [](auto& a) { a.Remove(0, 2); }, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"reorder: first and last swap",
       [](auto& a) {
         a.Reorder({11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0});
       },
       {12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}},
      {"rebuild from sources",
       [](auto& a) {
         a.ReorderRCP({2, 2, 0});
       },
       {3, 3, 1}},
  };
  std::vector<size_t> all(12);
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(_mesh->GetVertexArray().size(), 12u);
    CSelection* selection = CSelection::Create_();
    selection->SetParent(_mesh);
    selection->SetTargetMember(&CMesh::__VertexArray);
    Finalize();
    // Numbers 1..12 in position order, whatever the counter stood at.
    for (size_t i = 0; i < 12; ++i) selection->SelectElements(Bits(12, {i}));
    Finalize();
    std::vector<uint32_t> numbered = selection->GetSelectionArray();
    const uint32_t base = numbered[0] - 1;
    {
      CArrayAccessor<Vec4f> vertices(_mesh, CMesh::__VertexArray);
      c.edit(vertices);
    }
    Finalize("Edit mesh");
    std::vector<uint32_t> expected = c.expected;
    for (uint32_t& number : expected)
      if (number) number += base;
    EXPECT_EQ(selection->GetSelectionArray(), expected);
    EXPECT_EQ(selection->GetSelectionArray().size(), _mesh->GetVertexArray().size());

    // Undo restores the mesh and the selection together.
    CUndoRedoManager::Get()->Undo(_doc);
    EXPECT_EQ(_mesh->GetVertexArray().size(), 12u);
    EXPECT_EQ(SelectionOf(_mesh)->GetSelectionArray(), numbered);
    CUndoRedoManager::Get()->Redo(_doc);
    EXPECT_EQ(SelectionOf(_mesh)->GetSelectionArray(), expected);
    CUndoRedoManager::Get()->Undo(_doc);
    SelectionOf(_mesh)->Erase();
    Finalize();
  }
}

TEST_F(SelectionTest, DeselectingElementsAndObjects) {
  CSelection* selection = SelectVertices(_mesh, {2, 4});
  Posted();
  selection->DeselectElements(Bits(12, {2}));
  Finalize();
  EXPECT_EQ(SelectionOf(_mesh), selection);
  selection->DeselectElements(Bits(12, {4}));  // the last one: the selection goes
  Finalize();
  EXPECT_EQ(SelectionOf(_mesh), nullptr);
  EXPECT_EQ(_manager->GetSelectionCount(), 0u);
  EXPECT_EQ(Posted(), 2);

  // Deselecting an object that only carries an element selection changes nothing; selecting it
  // replaces the element selection by an object selection.
  SelectVertices(_mesh, {1});
  CSelection::DeselectObject(_mesh);
  ASSERT_NE(SelectionOf(_mesh), nullptr);
  EXPECT_TRUE(SelectionOf(_mesh)->IsElementSelection());
  CSelection::SelectObject(_mesh);
  Finalize();
  EXPECT_TRUE(_mesh->IsSelected());
  // One selection among the mesh's children, beside its two blendshape folders.
  size_t selections = 0;
  for (CDataObject* child : _mesh->GetChildren()) selections += child->IsKindOf(CSelection::ClassReg());
  EXPECT_EQ(selections, 1u);
  EXPECT_EQ(_manager->GetSelectionCount(), 1u);
}

TEST_F(SelectionTest, ErasingFamiliesAndLists) {
  CSelection::SelectObject(_b);
  CSelection::SelectObject(_a);
  CSelection* vertices = SelectVertices(_mesh, {0});
  CSelection* copySkin = SelectVertices(_otherMesh, {1});
  copySkin->SetForCopySkin(true);
  Finalize();

  std::vector<CSelection*> list{nullptr};
  _manager->GetSelectionList(list, nullptr);
  EXPECT_EQ(list, (std::vector<CSelection*>{nullptr, SelectionOf(_b), SelectionOf(_a)}));
  list.clear();
  _manager->GetSelectionList(list, &CMesh::__VertexArray);
  EXPECT_EQ(list, (std::vector<CSelection*>{vertices, copySkin}));

  // Meshes to redraw: only with a skin-copy selection, only meshes with flag bit 0.
  std::vector<CMesh*> meshes;
  EXPECT_FALSE(_manager->ComputeMeshesToRedraw(meshes));
  _mesh->ModifyFlags(CObject3D::FlagVisible, 0);
  EXPECT_TRUE(_manager->ComputeMeshesToRedraw(meshes));
  EXPECT_EQ(meshes, std::vector<CMesh*>{_mesh});

  // The skin-copy selections stay while an ordinary vertex selection exists.
  _manager->DeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection();
  EXPECT_EQ(_manager->GetSelectionCount(), 4u);
  _manager->DeselectAll_NotForCopySkin_Geometry();
  EXPECT_EQ(SelectionOf(_mesh), nullptr);
  _manager->DeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection();
  EXPECT_EQ(SelectionOf(_otherMesh), nullptr);
  SelectVertices(_mesh, {3});
  _manager->DeselectAllGeometry();
  EXPECT_EQ(_manager->GetSelectionCount(), 2u);
  _manager->DeselectAllControllers();
  EXPECT_EQ(_manager->GetSelectionCount(), 0u);
  Finalize();
  EXPECT_FALSE(_a->IsSelected());
}

TEST_F(SelectionTest, RemoveSelectedDescendantsErasesSelectedSubtrees) {
  CSelectableNode* inner = Make<CSelectableNode>("Inner", _b);
  Make<CSelectableNode>("Leaf", inner);
  CSelection::SelectObject(_a);  // _otherMesh goes with it
  CSelection::SelectObject(inner);
  Finalize();
  _manager->RemoveSelectedDescendants(_scene);
  Finalize("Delete");
  EXPECT_EQ(_scene->GetChildCount(), 5u);  // B, C, the mesh, the manager and the blendshape sight
  EXPECT_FALSE(_b->HasChildren());
  EXPECT_EQ(_manager->GetSelectionCount(), 0u);
}

TEST_F(SelectionTest, KeyAndAnimationSelections) {
  // Key selections register themselves once attached.
  auto* stack = Make<CAnimStackSelection>("Stack keys", _scene);
  stack->SetSelectionArray({0, 1, 0, 1});
  EXPECT_EQ(_manager->GetStackSelection(), stack);
  std::vector<uint32_t> keys;
  _manager->GetSelectedKeys(keys);
  EXPECT_EQ(keys, (std::vector<uint32_t>{1, 3}));

  auto* track = Make<CAnimTrackSelection>("Track keys", _scene);
  track->SetSelectionArray({{1, 2, 3}, {4, 5, 6}});
  _manager->RegisterTrackSelection(track);
  _manager->DeselectAllTracks();
  EXPECT_EQ(track->GetSelectionArray(), (std::vector<std::array<uint32_t, 3>>(2, {0, 0, 0})));
  EXPECT_EQ(_manager->GetTrackSelectionCount(), 1u);

  Make<CAnimSelection>("First", _a);
  Make<CAnimSelection>("Second", _b);
  EXPECT_EQ(_manager->GetAnimSelectionCount(), 2u);
  _manager->DeselectAllAnims();
  EXPECT_EQ(_manager->GetAnimSelectionCount(), 0u);
  EXPECT_EQ(_a->GetChild(CAnimSelection::ClassReg()), nullptr);

  // An erased stack selection leaves the manager: the first key alone again.
  stack->Erase();
  keys.clear();
  _manager->GetSelectedKeys(keys);
  EXPECT_EQ(keys, std::vector<uint32_t>{0});
}

// A copy of a selected object is selected too; animation selections are not copied.
TEST_F(SelectionTest, HierarchyCopiesKeepObjectSelections) {
  CSelection::SelectObject(_a);
  Make<CAnimSelection>("Anim", _a);
  Finalize();
  CDataObject* copy = _a->CopyHierarchy(_scene);
  Finalize("Copy");
  EXPECT_TRUE(copy->IsSelected());
  EXPECT_EQ(copy->GetChild(CAnimSelection::ClassReg()), nullptr);
  EXPECT_EQ(_manager->GetSelectionCount(), 2u);
}

}  // namespace
