/*
 * Answers what a tree asks about its rows and turns the changes it wants into commands. A row item
 * is an untyped pointer to a data object, cast back on entry. Questions about what lies under a
 * row are settled by binary search in two sorted lists, rebuilt on the first such question after a
 * selection change or a refresh marked them stale. Selecting, deselecting and renaming alter no
 * object here; they go by name to the action manager.
 */
#include "ui/lists/ListController.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/DataObject.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

namespace {

CDataObject* Item(void* item) {
  return static_cast<CDataObject*>(item);
}

// Without an action manager the request is dropped and the caller is not told.
void Run(const char* name, const CParamList& params) {
  if (CUserActionManager* manager = CUserActionManager::Get())
    manager->ExecuteAction(CAtom(QString::fromLatin1(name)), params, nullptr);
}

// Null items are skipped, so the result can be shorter than `items`; the order is kept.
std::vector<CDataObject*> AsObjects(const std::vector<void*>& items) {
  std::vector<CDataObject*> objects;
  objects.reserve(items.size());
  for (void* item : items)
    if (item) objects.push_back(Item(item));
  return objects;
}

// The kind test must come first, since the static cast is valid only for a CSelection.
bool IsObjectSelection(const CDataObject* object) {
  return object->IsKindOf(CSelection::ClassReg()) &&
         !static_cast<const CSelection*>(object)->IsElementSelection();
}

// Marks `object` and its ancestors up to the scene.
void AddWithAncestors(const CDataObject* object, const CDataObject* scene,
                      std::vector<const CDataObject*>& out) {
  for (; object; object = object->GetParent()) {
    out.push_back(object);
    // Tested after the push, so the scene itself is in the list too. HasSelectionUnder relies on
    // that for a null item.
    if (object == scene) break;
  }
}

// Marks every object below `scene` that holds an object selection, with its ancestors. The
// selections are those the scene's selection manager lists, so that the cost follows the
// selection, not the size of the scene; one whose object has left the scene marks nothing.
void FindSelections(CDataObject* scene, std::vector<const CDataObject*>& under) {
  CSelectionManager* manager = CSelectionManager::GetOfDocumentScene(scene);
  if (!manager) return;
  std::vector<CSelection*> selections;
  manager->GetSelectionList(selections, nullptr);
  for (const CSelection* selection : selections) {
    if (!selection || !IsObjectSelection(selection)) continue;
    const CDataObject* object = selection->GetParent();
    if (!object || !scene->IsAncestor(object)) continue;
    AddWithAncestors(object, scene, under);
  }
}

// `sorted` must be in ascending pointer order, which UpdateSelectionCache establishes.
bool Contains(const std::vector<const CDataObject*>& sorted, const CDataObject* object) {
  return std::binary_search(sorted.begin(), sorted.end(), object);
}

}  // namespace

bool CListController::IsOpenedBitSet(const CDataObject* object) {
  return object && (object->GetObjectFlags() & OpenedBit) != 0;
}

void CListController::SetOpenedBit(CDataObject* object, bool opened) {
  if (!object) return;
  if (opened)
    object->AddObjectFlags(OpenedBit);
  else
    object->RemoveObjectFlags(OpenedBit);
}

CListController::CListController(CRenderControl* parent, CLocalString const& name)
    : CRenderTreeCtrl(parent, name) {
  CDialogManager* manager = CDialogManager::GetOrNot();
  // Without a dialog manager the proxy gets a null reference instead of the current scene's.
  _sceneProxy = std::make_unique<CRefProxy<CReference<CDataObject>>>(
      this, manager ? manager->GetCurrentSceneReference() : nullptr);
}

CListController::~CListController() {
  // Released in the body, while the other members and the bases of this owner still exist.
  _sceneProxy.reset();
}

CDataObject* CListController::GetScene() const {
  return _sceneProxy ? _sceneProxy->Get() : nullptr;
}

void CListController::OnSelectionChanged() {
  _selectionCacheValid = false;
  Invalidate();
}

// Const because the row queries are; the lists and the flag are mutable. Without a scene both
// lists stay empty and still count as valid, so the queries answer false.
void CListController::UpdateSelectionCache() const {
  if (_selectionCacheValid) return;
  _withSelectionUnder.clear();
  _withLastSelectedUnder.clear();
  if (CDataObject* scene = GetScene()) {
    FindSelections(scene, _withSelectionUnder);
    CSelectionManager* manager = CSelectionManager::GetOfDocumentScene(scene);
    CSelection* last = manager ? manager->GetLastSelection() : nullptr;
    const CDataObject* lastObject = last ? last->GetParent() : nullptr;
    if (lastObject && lastObject->IsObject3D()) AddWithAncestors(lastObject, scene, _withLastSelectedUnder);
  }
  // Objects that share ancestors add them repeatedly: two selected siblings under one group put
  // the group and the scene in twice. Sorting brings equal pointers together for unique and gives
  // the binary search its order.
  for (auto* list : {&_withSelectionUnder, &_withLastSelectedUnder}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  _selectionCacheValid = true;
}

// A null item stands for the scene, so it asks whether anything in it is selected. An object that
// is selected itself counts as well.
bool CListController::HasSelectionUnder(void* item) const {
  const CDataObject* object = item ? Item(item) : GetScene();
  if (!object) return false;
  UpdateSelectionCache();
  return Contains(_withSelectionUnder, object);
}

// The last selected object's own row has the focus. A closed row also takes it on behalf of a last
// selected 3D object below it; an opened row leaves it to the rows beneath.
bool CListController::IsFocus(void* item) {
  const CDataObject* object = Item(item);
  if (!object) return false;
  if (object->IsLastSelected()) return true;
  if (IsOpenedBitSet(object)) return false;
  UpdateSelectionCache();
  return Contains(_withLastSelectedUnder, object);
}

bool CListController::IsSelected(void* item) {
  return item && Item(item)->IsSelected();
}

void CListController::Rename(void* item, QString const& text) const {
  if (!item) return;
  Run("RenameObject",
      CParamList(2, new CParameterDirect<CDataObject*>(Item(item)), new CParameterDirect<QString>(text)));
}

// The item is ignored: the command gets the scene, whichever row was meant.
void CListController::UnselectAllDescendants(void*) {
  CDataObject* scene = GetScene();
  Run("DeselectAllControllers", CParamList(1, new CParameterDirect<CDataObject*>(scene)));
}

// The command receives the address of a local vector, which is valid only until this method
// returns.
void CListController::SelectDataArray(std::vector<void*>& items) {
  std::vector<CDataObject*> objects = AsObjects(items);
  Run("SelectObjectArray", CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)));
}

void CListController::UnselectDataArray(std::vector<void*>& items) {
  std::vector<CDataObject*> objects = AsObjects(items);
  Run("DeselectObjectArray", CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)));
}

// The flag is cleared before the base class refreshes, so that row queries made from there see the
// current selections.
void CListController::OnRefresh() {
  // Commands may have changed any selection: the rows' answers are computed again at most once.
  _selectionCacheValid = false;
  CRenderTreeCtrl::OnRefresh();
}
