// The Tree window's control without GL: its rows (order, filters), the answers of selection and
// focus it computes once per refresh, its drop refusals, the context menu built from the scene's
// selection, and the preferences of the window (old files doubled, values out of the list).

#include "animeditors/tests/StackCommandsFixture.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/services/AppTools.h"
#include "blendshapes/Blendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "rig/HierarchyPreferences.h"
#include "rig/HierarchyTree.h"
#include "rig/tests/RigWindowFixture.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/FileVersion.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/pages/InterfaceInformation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace stackcommandstest;

constexpr unsigned kLeftOut = CContextMenu::EntryLeftOut;

class HierarchyTreeTest : public rigtest::RigWindowFixture<CHierarchyDialog> {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenWindow(true));
    _tree = _window->GetTree();
    _tree->SetLocalRect(QRectangle(0, 20, 199, 459));
    Refresh();
  }
  std::vector<QString> Children(void* item) const {
    std::vector<void*> rows;
    _tree->EnumChildren(item, rows);
    std::vector<QString> names;
    for (void* row : rows) names.push_back(static_cast<CDataObject*>(row)->GetName().GetName());
    return names;
  }
  // The entries of the context menu that are not left out.
  std::vector<unsigned> MenuShown() const {
    std::vector<unsigned> shown;
    for (unsigned id : _tree->BuildMenuEntries())
      if (id != kLeftOut) shown.push_back(id);
    return shown;
  }

  CHierarchyCtrl* _tree = nullptr;
};

TEST_F(HierarchyTreeTest, RowsAreSortedByNameAndFiltered) {
  Make<CJoint>("arm", _hip);
  CDummy* folder = Make<CDummy>("Folder", _hip);
  Make<CJoint>("InFolder", folder);
  CObject3D* holder = Make<CObject3D>("Holder", _hip);
  holder->ModifyFlags(CObject3D::FlagListedOnlyWithChildren, 0);
  Finalize("Rows");
  // Upper case first; the folder and its content are never rows; the holder without child neither.
  EXPECT_EQ(Children(_hip), (std::vector<QString>{"Hand", "arm"}));
  EXPECT_TRUE(CHierarchyCtrl::ObjectDisplayed(_hip));
  EXPECT_FALSE(CHierarchyCtrl::ObjectDisplayed(folder));
  Make<CJoint>("Kept", holder);
  Finalize("Child");
  EXPECT_EQ(Children(_hip), (std::vector<QString>{"Hand", "Holder", "arm"}));
  EXPECT_EQ(Children(nullptr), (std::vector<QString>{"Hero"}));
}

TEST_F(HierarchyTreeTest, SelectionUnderAndFocusFollowTheSelection) {
  SelectObjects({_hand});
  Refresh();
  EXPECT_TRUE(_tree->HasSelectionUnder(_character));
  EXPECT_TRUE(_tree->HasSelectionUnder(_hip));
  EXPECT_FALSE(_tree->HasSelectionUnder(_prop));
  // A collapsed row shows the focus of the last selected object below it; an opened one does not.
  EXPECT_TRUE(_tree->IsFocus(_hip));
  CListController::SetOpenedBit(_hip, true);
  EXPECT_FALSE(_tree->IsFocus(_hip));
  EXPECT_TRUE(_tree->IsFocus(_hand));
  // A vertex selection alone is no selection under.
  CMesh* mesh = Make<CMesh>("Body", _prop);
  Finalize("Mesh");
  SelectObjects({});
  auto* vertices = CSelection::Create_();
  vertices->SetParent(mesh);
  vertices->SetTargetMember(&CMesh::__SkinnedMeshIsLocked);
  Finalize("Vertices");
  Refresh();
  EXPECT_FALSE(_tree->HasSelectionUnder(_prop));
  EXPECT_FALSE(_tree->HasSelectionUnder(_character));
  // A selected object taken out of the scene marks nothing above it; put back, it does again.
  SelectObjects({_hand});
  _hand->SetParent(nullptr);
  Finalize("Out");
  Refresh();
  EXPECT_FALSE(_tree->HasSelectionUnder(_hip));
  EXPECT_FALSE(_tree->HasSelectionUnder(_character));
  _hand->SetParent(_hip);
  Finalize("Back");
  Refresh();
  EXPECT_TRUE(_tree->HasSelectionUnder(_hip));
  EXPECT_TRUE(_tree->HasSelectionUnder(_character));
}

TEST_F(HierarchyTreeTest, DropRefusals) {
  CCharacter* other = NewCharacter("Other");
  CBlendshape* shape = Make<CBlendshape>("Shape", _character);
  CObject3D* lamp = Make<CObject3D>("Lamp", _scene);
  Finalize("Objects");
  struct Case {
    const char* what;
    std::vector<CDataObject*> dragged;
    CDataObject* target;
    bool accepted;
  } const cases[] = {
      {"a joint onto another", {_hand}, _prop, true},
      {"a joint onto its own child", {_hip}, _hand, false},
      {"a joint onto itself", {_hip}, _hip, false},
      {"a blendshape", {shape}, _prop, false},
      {"a character onto another", {_character}, other, false},
      {"a character onto a joint of its own", {_character}, _hip, false},
      {"a character onto the scene", {_character}, nullptr, true},
      {"a character onto an object outside characters", {_character}, lamp, true},
      {"nothing dragged", {}, _hip, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(_tree->CanDropObjects(c.dragged, c.target), c.accepted);
  }
}

TEST_F(HierarchyTreeTest, MenuFollowsTheSelection) {
  // Nothing selected: only the commands on everything.
  SelectObjects({});
  Refresh();
  EXPECT_EQ(MenuShown(), (std::vector<unsigned>{1076, 846, 14, CContextMenu::EntrySeparator, 1460, 849}));
  // A locked skinned mesh offers to unlock, not to lock.
  CMesh* body = Make<CMesh>("Body", _character);
  body->SetSkinned(true);
  SetMemberValue(body, CMesh::__SkinnedMeshIsLocked, true);
  Finalize("Locked mesh");
  SelectObjects({body});
  Refresh();
  std::vector<unsigned> shown = MenuShown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), 1470u), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), 1467u), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), 1495u), shown.end()) << "no camera selected";
  // "Use this camera" for an animated camera last selected.
  CCameraAnimated* camera = Make<CCameraAnimated>("Shot", _scene);
  Finalize("Camera");
  SelectObjects({camera});
  Refresh();
  shown = MenuShown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), 1495u), shown.end());
}

TEST_F(HierarchyTreeTest, RenameRunsOneCommandAndLeavesOneLine) {
  const size_t before = CUserActionManager::Get()->GetLogLines().size();
  _tree->Rename(_prop, QStringLiteral("Staff"));
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(_prop->GetName().GetName(), QStringLiteral("Staff"));
  ASSERT_EQ(CUserActionManager::Get()->GetLogLines().size(), before + 1);
  EXPECT_TRUE(CUserActionManager::Get()->GetLogLines().back().startsWith(QStringLiteral("RenameObject ")));
}

TEST_F(HierarchyTreeTest, RightClickOnAnUnselectedRowReplacesTheSceneSelection) {
  SelectObjects({_hip, _prop});
  Refresh();
  std::vector<void*> one{_hand};
  _tree->UnselectAllDescendants(_hand);
  _tree->SelectDataArray(one);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_FALSE(_hip->IsSelected());
  EXPECT_FALSE(_prop->IsSelected());
  EXPECT_TRUE(_hand->IsSelected());
}

TEST_F(HierarchyTreeTest, PreferencesOfOldFilesAreDoubledAndOutOfListValuesReadAsStandard) {
  struct Case {
    short minor, wip;  // of version 19.3.minor.wip
    int32_t stored;
    int read;
  } const cases[] = {
      {3, 7, 1, 2},   // written by 19.3.3.7: doubled
      {3, 8, 1, 1},   // written since: kept
      {3, 7, 7, 0},   // doubled out of the list: Standard
      {3, 8, 13, 0},  // out of the list: Standard
      {3, 8, -1, 0},
  };
  QString folder;
  apptools::GetAppDataDirectory(folder);
  const QString path = folder + QStringLiteral("preferences.pom");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "19.3." << c.minor << "." << c.wip << " stored " << c.stored);
    // The file is written first: the open window hears of the node's value and reads the
    // preferences in use, which are then released.
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    auto* node = CHierarchyPreferences::Create_();
    node->SetParent(document);
    SetMemberValue(node, CHierarchyPreferences::__ResizementMode, c.stored);
    ASSERT_TRUE(document->Save(path, nullptr, false, false));
    document->Destroy();
    CPreferences::Release();
    pomtest::SetFileVersion(path, 19, 3, c.minor, c.wip);
    const CHierarchyPreferences* loaded = CHierarchyPreferences::Find();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetResizementMode(), c.read);
    EXPECT_EQ(_window->GetResizementMode(), c.read);
  }
  CPreferences::Release();
}

}  // namespace
