#pragma once
// The tree control whose rows are data objects of the dialog manager's current scene. A row's
// selected state is its object's object selection; every selection change and every rename made
// from the tree runs a command ("SelectObjectArray", "DeselectObjectArray",
// "DeselectAllControllers", "RenameObject"). Abstract: a derived tree supplies the hierarchy shown
// (children, parent, texts, opened state) and the look of the rows. GUI thread only.

#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/Reference.h"
#include "ui/lists/RenderTreeCtrl.h"

#include <memory>
#include <vector>

class CDataObject;

class CListController : public CRenderTreeCtrl, public CRefOwner, public CAccessorSubscriptor {
 public:
  // The bit of a data object's object flags (transient: not saved, no undo) in which the scene tree
  // keeps whether the object's row is opened.
  static constexpr uint32_t OpenedBit = 0x4;
  static bool IsOpenedBitSet(const CDataObject* object);
  static void SetOpenedBit(CDataObject* object, bool opened);

  CListController(CRenderControl* parent, CLocalString const& name);
  ~CListController() override;

  // The scene followed (the dialog manager's current scene), or null.
  CDataObject* GetScene() const;

  void OnSelectionChanged() override;
  bool HasSelectionUnder(void* item) const override;
  void Rename(void* item, QString const& text) const override;
  bool IsFocus(void* item) override;
  bool IsSelected(void* item) override;
  void UnselectAllDescendants(void* item) override;
  void SelectDataArray(std::vector<void*>& items) override;
  void UnselectDataArray(std::vector<void*>& items) override;

  // The rows' answers are computed once per refresh for the whole scene: the objects at or above
  // an object selection, and those at or above the last selected 3D object. Marks them stale.
  void InvalidateSelectionCache() { _selectionCacheValid = false; }
  void OnRefresh() override;

  void OnValueAccessed(const CDataObject*, const CAtom&) override {}

 private:
  void UpdateSelectionCache() const;

  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _sceneProxy;
  // Objects at or above some object selection, and at or above the last selected 3D object.
  mutable std::vector<const CDataObject*> _withSelectionUnder;
  mutable std::vector<const CDataObject*> _withLastSelectedUnder;
  mutable bool _selectionCacheValid = false;
};
