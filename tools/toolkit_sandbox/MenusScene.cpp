/*
 * Puts a list, a tree, a context menu with an open sub-menu, a drag in progress and the quit
 * confirmation into one frame. Small subclasses feed fixed data to the controls through their
 * callbacks, and the interactive states are reached by calling mouse and timer handlers by hand.
 * The modified documents must exist before the exit dialog is built. The order at the end matters
 * too: render, draw the drag picture on top, end the drag, close the menus, destroy the controls,
 * then release the managers.
 */
#include "tools/toolkit_sandbox/MenusScene.h"

#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tools/toolkit_sandbox/SandboxHost.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/core/DragPicture.h"
#include "ui/dialogs/ExitDialog.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/lists/RenderListCtrl.h"
#include "ui/lists/RenderTreeCtrl.h"

#include <QApplication>

#include <memory>
#include <set>
#include <vector>

namespace sandbox {

namespace {

using E = CInterfaceDrawEngine;

class Names : public CRenderListCtrl {
 public:
  Names(CRenderControl* parent, std::set<unsigned> selected)
      : CRenderListCtrl(parent, 700), _selected(selected) {}
  // Must match the size of the names array in GetString, which is indexed without a check.
  unsigned GetCount() const override { return 10; }
  void GetString(unsigned index, QString& text) const override {
    static const char* const names[] = {"Hips",    "Spine",    "Chest",   "Neck",     "Head",
                                        "LeftArm", "RightArm", "LeftLeg", "RightLeg", "Root"};
    // The suffix makes each text long enough to run into the fade limit that DrawMenus sets on the
    // first list.
    text = QString::fromLatin1(names[index]) + QStringLiteral(" controller with a long name");
  }
  bool IsSelected(unsigned index) override { return _selected.count(index) != 0; }
  bool CanDrag(unsigned) const override { return true; }

 private:
  std::set<unsigned> _selected;
};

// One entry of the tree's data. A node owns its children, while parent is a plain back pointer.
// Pointers returned by Add stay valid when more children are added, because the vector moves only
// the owning pointers and not the nodes, so the tree control can use them as item handles.
struct Node {
  QString name;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  bool open = false;
  Node* Add(const char* childName, bool opened = false) {
    children.push_back(std::make_unique<Node>());
    children.back()->name = QString::fromLatin1(childName);
    children.back()->parent = this;
    children.back()->open = opened;
    return children.back().get();
  }
};

// Adapts Node to the tree control, which knows items only as void pointers. A null item stands for
// the invisible root: Of turns it into _root, so EnumChildren(nullptr) yields the top-level nodes.
// GetString and GetParent read the item directly and therefore need a real one.
class Hierarchy : public CRenderTreeCtrl {
 public:
  Hierarchy(CRenderControl* parent, Node* root) : CRenderTreeCtrl(parent, 701), _root(root) {}
  static Node* N(void* item) { return static_cast<Node*>(item); }
  Node* Of(void* item) const { return item ? N(item) : _root; }
  bool GetOpenedState(void* item) const override { return item && N(item)->open; }
  // Can be const because the open flag lives in the Node and not in this control.
  void SetOpenedState(void* item, bool open) const override {
    if (item) N(item)->open = open;
  }
  void GetString(void* item, QString& text) const override { text = N(item)->name; }
  void EnumChildren(void* item, std::vector<void*>& children) const override {
    for (auto& child : Of(item)->children) children.push_back(child.get());
  }
  bool HasChildren(void* item) const override { return !Of(item)->children.empty(); }
  // Hides the root from the control: for "Hips", whose parent is the root, the result is null,
  // while for "Spine" it is "Hips".
  void* GetParent(void* item) const override { return N(item)->parent == _root ? nullptr : N(item)->parent; }
  bool IsSelected(void* item) override { return item && N(item)->name == QLatin1String("Spine"); }
  bool HasSelectionUnder(void*) const override { return false; }

 private:
  Node* _root;
};

class MenuOwner : public CContextMenuCallbackBase {
 public:
  explicit MenuOwner(CRenderControl* root) : _root(root) {}
  CRenderControl* GetMenuParent() override { return _root; }
  void OnContextMenuClicked(unsigned, unsigned, unsigned, void*) override {}
  bool SubMenuHasEntries(unsigned, unsigned) override { return true; }
  // Gives the sub-menu a callback object of its own and no static entry list. Its rows come from
  // GetEntriesCount and GetEntry instead.
  CContextMenu* BuildSubMenu(unsigned, unsigned id) override {
    return new CContextMenu(new MenuOwner(_root), CContextMenu::DynamicEntries(), id, 0, 0, 0);
  }
  // Has to agree with the three texts in GetEntry.
  unsigned GetEntriesCount(unsigned) override { return 3; }
  void GetEntry(unsigned, unsigned index, QString& text) override {
    static const char* const entries[] = {"Whole skeleton", "Selected joints", "Children only"};
    text = QString::fromLatin1(entries[index]);
  }

 private:
  CRenderControl* _root;
};

// Two modified documents for the quit confirmation, one with a file and one untitled: a change
// recorded as one undo step each.
void TwoModifiedDocuments() {
  CDataObjectContentRegManager::FinalizeAll();
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  const char* const names[] = {"/scenes/Hero.pom", "New_2"};
  for (const char* name : names) {
    CFileObject* document = workspace->CreateNewFile();
    document->SetName(CAtom(QString::fromLatin1(name)));
    // A leading slash marks a name as a file path: "/scenes/Hero.pom" becomes a document with a
    // file, "New_2" an untitled one.
    document->SetUntitled(name[0] != '/');
    // The rename is the change that makes the document count as modified. It is closed as an undo
    // step inside the loop, so the two documents do not share one step.
    if (CDataObject* scene = CWorkspaceManager::GetSceneOf(document))
      scene->SetName(CAtom(QStringLiteral("Edited")));
    CUndoRedoManager::Get()->FinalizeAction(CAtom(QStringLiteral("Rename")), 0);
  }
}

}  // namespace

void DrawMenus(CSandboxHost& host) {
  CRenderEngine* engine = CRenderEngine::Get();
  const std::vector<std::unique_ptr<CRenderingFont>> fonts = host.BeginInterfaceScene();
  TwoModifiedDocuments();
  {
    CControlHost controls;
    CRenderControlRoot* root = controls.GetRoot();

    auto* list = new Names(root, {2, 3, 4});
    list->MoveWindow(10, 10);
    // Room for 8 of the 10 rows, so the list has something to scroll. The 4 extra pixels are added
    // on top of the rows.
    list->ResizeWindow(230, 8 * list->GetItemHeight() + 4);
    list->SetFadeLimit(170);
    list->RequestScrollUpdate();
    list->OnRefresh();
    list->SetFocusIndex(3);

    // The tree keeps raw pointers into this model. Being declared after the control host, the
    // model is destroyed before it, so the tree has to be torn down explicitly at the end of the
    // block.
    Node model;
    Node* hips = model.Add("Hips", true);
    Node* spine = hips->Add("Spine", true);
    spine->Add("Chest")->Add("Neck");
    spine->Add("LeftShoulder");
    hips->Add("LeftLeg")->Add("LeftFoot");
    hips->Add("RightLeg", true)->Add("RightFoot");
    model.Add("Camera");
    auto* tree = new Hierarchy(root, &model);
    tree->MoveWindow(260, 10);
    // Eight rows are visible: Hips, Spine, Chest, LeftShoulder, LeftLeg, RightLeg, RightFoot and
    // Camera. Neck and LeftFoot stay hidden under closed parents. Nine rows of height therefore
    // fit them all.
    tree->ResizeWindow(220, 9 * tree->GetItemHeight() + 4);
    tree->OnRefresh();
    tree->SetFocusItem(spine);

    // Flags are combined with the entry number in one value, and a 0 ends the list.
    const unsigned entries[] = {1047,
                                852 | CContextMenu::FlagIcon,
                                CContextMenu::EntrySeparator,
                                1057 | CContextMenu::FlagDisabled,
                                847 | CContextMenu::FlagSubMenu,
                                1076,
                                0};
    auto* menu = new CContextMenu(new MenuOwner(root), entries, 0, 0, 0, 0);
    menu->Open(QPoint(500, 10), nullptr);
    menu->OnMouseMove(0, QPoint(), 5);
    // Fires the hover timer by hand, so the sub-menu opens at once and without an event loop. The
    // leave call that follows names that sub-menu as the place the pointer went to.
    controls.FireControlTimer(menu->GetHoverTimer());
    menu->OnMouseLeave(menu->GetOpenSubMenu());

    // Six rows dragged from a second list: four painted and "...".
    auto* source = new Names(root, {0, 1, 2, 3, 4, 5});
    source->MoveWindow(10, 330);
    source->ResizeWindow(230, 3 * source->GetItemHeight() + 4);
    source->RequestScrollUpdate();
    source->OnRefresh();
    source->OnLButtonDown(0, QPoint(20, 335), 1);
    // Moves the pointer well past the distance Qt requires before a press becomes a drag; with a
    // distance of 10 it goes from y = 335 to 375.
    source->OnMouseMove(1, QPoint(20, 335 + 4 * QApplication::startDragDistance()), 1);

    auto* exitDialog = new CExitDialog(root);
    exitDialog->GetList()->OnRefresh();
    exitDialog->MoveWindow(300, 300);

    host.BeginFrame();
    root->RefreshAll();
    host.BeginFrame();
    // Paints the background over the whole frame again, directly beneath the controls rendered
    // next.
    E::Get()->DrawBackGradient(QRectangle(0, 0, host.Width() - 1, host.Height() - 1), false, E::colorBackTop,
                               E::colorBackBottom);
    engine->SetColor(CRenderEngine::_colorReset);
    root->Render();
    // Drawn after the root so that the picture lies over the controls, and before the capture is
    // lost, while the drag still exists.
    dragpicture::Draw(controls, QPoint(20, 420));
    source->OnLoseCapture();
    controls.CloseContextMenus();
    for (CRenderControl* child : std::vector<CRenderControl*>(root->GetChildren())) child->DestroyWindow();
    controls.DestroyControls();
  }
  CWorkspaceManager::Release();
  CHostServices::Reset();
  E::Release();
}

}  // namespace sandbox
