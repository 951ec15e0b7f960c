#pragma once
// The Tree window: the 3D objects of the current scene as a tree (characters, joints, meshes,
// cameras, controllers and every other 3D object, with their class icons), sorted by name. From it
// the user selects, renames, expands and collapses, deletes, duplicates, shows and hides objects,
// makes them pickable or not, locks and unlocks skin weights, picks the camera of a view and
// re-parents objects by drag and drop; every change runs a command. GUI thread only.

#include "objectmodel/AccessorSubscriptor.h"
#include "ui/controls/ContextMenu.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/lists/ListController.h"

#include <vector>

class CHierarchyCtrl : public CListController, public CHierarchySubscriptor {
 public:
  enum : unsigned { NameText = 372 };
  // The entries of the context menu, in order.
  static const unsigned MenuTemplate[26];
  static constexpr unsigned SetAsPickableText = 1493;

  explicit CHierarchyCtrl(CRenderControl* parent);
  ~CHierarchyCtrl() override;

  // Whether `object` is a row of the tree: a 3D object that is no folder, whose class is not kept
  // out of the tree, and that is not listed only while it has children when it has none.
  static bool ObjectDisplayed(const CDataObject* object);
  // The context menu's entries for the scene's current selection (left-out entries marked
  // EntryLeftOut, "Set as pickable" in place of "Set as unpickable" where it applies).
  std::vector<unsigned> BuildMenuEntries() const;
  // The dragged objects' drop test and drop on `target` (null: the scene), with the objects given.
  bool CanDropObjects(const std::vector<CDataObject*>& dragged, CDataObject* target) const;
  void DropObjects(const std::vector<CDataObject*>& dragged, CDataObject* target) const;

  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) override;
  bool GetOpenedState(void* item) const override;
  void SetOpenedState(void* item, bool open) const override;
  void GetString(void* item, QString& text) const override;
  void EnumChildren(void* item, std::vector<void*>& rows) const override;
  bool HasChildren(void* item) const override;
  void* GetParent(void* item) const override;
  bool CanRename(void* item) const override;
  void ActivateData(void* item) override;
  bool DrawIcon(void* item, int& x, int y, RGBAi const& colour, bool open) override;
  QRectangle GetIconRect() override;
  void GetTextColor(void* item, RGBAi& colour, bool open) override;
  bool CanDrag(void* item) const override;
  bool CanDrop(void*& target) const override;
  void Drop(void* target) const override;
  void OnRightClickMenu(QPoint point, unsigned part) override;

  void OnHierarchyChanged(CDataObject* target, CDataObject* object) override;
  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;
  void OnHierarchyModified(CDataObject* object, CDataObject* oldParent) override;
  void OnObjectRemoved(CDataObject* object) override;
  void Paint() override;

 private:
  void LoadTextures();
  bool _texturesLoaded = false;
};

// The Tree window's context menu; keeps the tree that opened it until it is destroyed.
class CContextMenuHierarchyCtrl : public CContextMenu {
 public:
  CContextMenuHierarchyCtrl(CHierarchyCtrl* tree, const unsigned* entries);
  ~CContextMenuHierarchyCtrl() override;
  CHierarchyCtrl* GetTree() const { return _tree; }

 private:
  CHierarchyCtrl* _tree;
};

class CHierarchyDialog : public CGenericDialog, public CAccessorSubscriptor {
 public:
  enum : unsigned { TitleText = 371, SizeBarText = 471 };
  static CDialogReg<CHierarchyDialog> DialogReg;

  explicit CHierarchyDialog(CRenderControl* parent);
  ~CHierarchyDialog() override;

  QString GetManualEntryURL() const override;
  // "ResizementMode" of the Tree preferences (0 without a node).
  int GetResizementMode() const override;
  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}

  CHierarchyCtrl* GetTree() const { return _tree; }
  // The open Tree window, or null.
  static CHierarchyDialog* FindOpen();

 private:
  CHierarchyCtrl* _tree = nullptr;
};
