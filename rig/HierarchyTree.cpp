/*
 * Shows the scene's 3D objects as tree rows and turns menu clicks and drops into user actions. A
 * row's item is the object pointer itself and null stands for the scene, so the list callbacks
 * read the live objects and keep no copy of the hierarchy. Subscriptions taken in the constructor
 * mark the content dirty when objects change, and painting rebuilds it. A right click derives the
 * menu from the selection and the chosen id comes back to the click handler; a drag is tested
 * first, then dropped through the same payload. The window around the tree takes its size
 * behaviour from the Tree preferences.
 */
#include "rig/HierarchyTree.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/SelectedObjects.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/ObjectIcon.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "rig/HierarchyPreferences.h"
#include "rig/SceneObjectActions.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/DragContentManager.h"
#include "ui/core/ObjectIcons.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenameDialog.h"

#include <algorithm>

namespace {

constexpr unsigned kLeftOut = CContextMenu::EntryLeftOut;
constexpr unsigned kSeparator = CContextMenu::EntrySeparator;
// Class registration flag: objects of the class take no dropped children.
constexpr uint32_t kClassFlagNoDroppedChildren = 0x800;

// Positions in the menu template.
enum : size_t {
  // These index MenuTemplate and the copy of it that BuildMenuEntries edits, so a text inserted
  // into the template shifts every later position here.
  kRename = 0,
  kRenameTool = 1,
  kDelete = 2,
  kDuplicate = 3,
  kPickable = 4,
  kSeparator1 = 5,
  kSeparatorSkin = 19,
  kLockSkin = 20,
  kUnlockSkin = 21,
  kUnlockAllSkin = 22,
  kIsolateSkin = 23,
  kSeparatorCamera = 24,
  kUseCamera = 25,
};

// A void pointer may only be cast back to the type it came from: rows must be stored as
// CDataObject pointers, as EnumChildren does, and not as pointers to a derived class.
CDataObject* Item(void* item) {
  return static_cast<CDataObject*>(item);
}

// Gives null both for a null object and for one that is not 3D, so callers need a single test.
CObject3D* As3D(CDataObject* object) {
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

const CObject3D* As3D(const CDataObject* object) {
  return object && object->IsObject3D() ? static_cast<const CObject3D*>(object) : nullptr;
}

void Run(const CUserActionInfoBase& info, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
}

void RunByName(const char* name, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(CAtom(QString::fromLatin1(name)), params, nullptr);
}

CParamList SceneParam(CScene* scene) {
  return CParamList(1, new CParameterDirect<CScene*>(scene));
}

// Whether some 3D object below `object` is bound by a constraint whose constraining object is
// neither dragged nor below a dragged object.
bool HasOutsideConstraintBelow(const CDataObject* object, const std::vector<CDataObject*>& dragged) {
  // Only descendants are examined, at any depth; a constraint on `object` itself does not count.
  for (const CDataObject* child : object->GetChildren()) {
    if (const CObject3D* child3D = As3D(child))
      if (const CObject3D* constraint = child3D->GetConstraint()) {
        // Any dragged object may hold the constraining one. With A and B dragged together, a joint
        // under A constrained by something under B does not stop the drop.
        const bool inside = std::any_of(dragged.begin(), dragged.end(),
                                        [&](const CDataObject* d) { return d->IsAncestor(constraint); });
        if (!inside) return true;
      }
    if (HasOutsideConstraintBelow(child, dragged)) return true;
  }
  return false;
}

// Appends in depth-first order, a selected parent before its selected descendants. Unselected
// objects are still searched through, and `object` itself is not added.
void AppendSelectedBelow(CDataObject* object, std::vector<CDataObject*>& out) {
  for (CDataObject* child : object->GetChildren()) {
    if (child->IsSelected()) out.push_back(child);
    AppendSelectedBelow(child, out);
  }
}

}  // namespace

// ---- The tree ----

const unsigned CHierarchyCtrl::MenuTemplate[26] = {
    1047, 1057, 844,  845, 1281, kSeparator, 1077,       1076, 847,  846,  15,   14,         kSeparator,
    1462, 1461, 1460, 851, 850,  849,        kSeparator, 1467, 1470, 1469, 1466, kSeparator, 1495};

// The general subscriptions are not tied to this tree's scene, so OnValueChanged has to filter
// what arrives. Each registration here needs its counterpart in the destructor, with the same
// arguments, or the registry would keep a pointer to a destroyed tree.
CHierarchyCtrl::CHierarchyCtrl(CRenderControl* parent) : CListController(parent, CLocalString(NameText)) {
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CDataObject::__Name, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CObject3D::__Flags, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CMesh::__SkinnedMeshIsLocked, this, nullptr);
  CSubscriptorRegistry::RegisterHierarchySubscriptor(this);
}

CHierarchyCtrl::~CHierarchyCtrl() {
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CDataObject::__Name, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CObject3D::__Flags, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CMesh::__SkinnedMeshIsLocked, this, nullptr);
  CSubscriptorRegistry::UnregisterHierarchySubscriptor(this);
}

// Runs from the drawing code, and without an engine it leaves the flag false so that a later call
// tries again. Once the engine exists the work is done a single time. Icons are one pixel lower
// than a row, so a row height of 17 asks for 16, and never less than 1.
void CHierarchyCtrl::LoadTextures() {
  CInterfaceDrawEngine* engine = CInterfaceDrawEngine::GetOrNot();
  if (_texturesLoaded || !engine) return;
  _texturesLoaded = true;
  const float half = CRenderEngine::GetResourceScale(false) * 0.5f;
  SetBackgroundImage(engine->GetInterfaceTextureScale(QStringLiteral("Tree_Backg.png"), half, half));
  objecticons::InitIcons(static_cast<unsigned>(std::max(GetItemHeight() - 1, 1)));
}

// A refused object takes its whole subtree out of the tree, because EnumChildren looks at direct
// children only and does not lift grandchildren up to the parent's row.
bool CHierarchyCtrl::ObjectDisplayed(const CDataObject* object) {
  const CObject3D* object3D = As3D(object);
  if (!object3D || object->IsKindOf(CDummy::ClassReg())) return false;
  if (object->DataObjectRegVirtual()->GetFlags() & CDataObjectRegBase::FlagHiddenInTree) return false;
  if ((object3D->GetFlags() & CObject3D::FlagListedOnlyWithChildren) && !object->HasChildren()) return false;
  return true;
}

// The opened state is looked up by object and not by row, so rebuilding the rows does not collapse
// the tree.
bool CHierarchyCtrl::GetOpenedState(void* item) const {
  return IsOpenedBitSet(Item(item));
}

// The method is const to match the list's interface, yet the row layout has to be redrawn, hence
// the cast on the last line.
void CHierarchyCtrl::SetOpenedState(void* item, bool open) const {
  if (!item) return;
  SetOpenedBit(Item(item), open);
  if (CHierarchyDialog* dialog = CHierarchyDialog::FindOpen()) dialog->BringToFront();
  const_cast<CHierarchyCtrl*>(this)->Invalidate();
}

void CHierarchyCtrl::GetString(void* item, QString& text) const {
  text = item ? Item(item)->GetName().GetName() : QString();
}

// A null item lists the top level, that is the scene's own children. The rows are cleared first,
// so without a scene the caller gets an empty list and not the previous one.
void CHierarchyCtrl::EnumChildren(void* item, std::vector<void*>& rows) const {
  rows.clear();
  const CDataObject* parent = item ? Item(item) : GetScene();
  if (!parent) return;
  std::vector<CDataObject*> children;
  for (CDataObject* child : parent->GetChildren())
    if (ObjectDisplayed(child)) children.push_back(child);
  std::sort(children.begin(), children.end(), CDataObject::DataObjectComp());
  rows.assign(children.begin(), children.end());
}

// Must apply the same filter as EnumChildren; otherwise a row could claim children and open to
// nothing. It stops at the first displayed child and needs no sorting.
bool CHierarchyCtrl::HasChildren(void* item) const {
  const CDataObject* parent = item ? Item(item) : GetScene();
  if (!parent) return false;
  for (const CDataObject* child : parent->GetChildren())
    if (ObjectDisplayed(child)) return true;
  return false;
}

// The scene has no row, so a top-level object answers null, the same value that EnumChildren takes
// to mean the scene.
void* CHierarchyCtrl::GetParent(void* item) const {
  if (!item) return nullptr;
  CDataObject* parent = Item(item)->GetParent();
  return parent && parent != GetScene() ? parent : nullptr;
}

bool CHierarchyCtrl::CanRename(void* item) const {
  const CObject3D* object = As3D(Item(item));
  return object && object->CanSelect() && !(object->GetFlags() & CObject3D::FlagReadOnlyName);
}

// The activated row is ignored: the rename dialog works on the last clicked objects.
void CHierarchyCtrl::ActivateData(void*) {
  CRenameDialog::UpdateSelection(CRenameDialog::LastClickedObjects);
}

// `x` is both input and output: it moves past the gap and the icon so that what follows in the row
// starts after them. Without a texture it still moves by a fixed gap, and false reports that
// nothing was drawn.
bool CHierarchyCtrl::DrawIcon(void* item, int& x, int y, RGBAi const&, bool) {
  LoadTextures();
  x += CRenderEngine::HierarchyDialogCtrlWidthGap;
  const CObjectIcon* icon = item ? Item(item)->GetIcon() : nullptr;
  const InterfaceTexture* texture = icon ? icon->GetTexture() : nullptr;
  if (!texture) {
    x += CRenderEngine::HierarchyDialogCtrlNoIconTextureGap;
    return false;
  }
  RGBAi opaque;
  opaque.r = opaque.g = opaque.b = opaque.a = 255;
  // The rectangle's right and bottom edges are inclusive: a texture 16 wide at x = 10 covers 10 to
  // 25.
  controlpaint::DrawTextureTinted(texture, QRectangle(x, y, x + texture->width - 1, y + texture->height - 1),
                                  opaque);
  x += texture->width;
  return true;
}

// Measured from the general 3D object icon for every row, whatever icon the row itself shows, and
// relative to the row's own corner.
QRectangle CHierarchyCtrl::GetIconRect() {
  LoadTextures();
  const InterfaceTexture* texture = CObject3D::_classIcon.GetTexture();
  if (!texture) return QRectangle(0, 0, CRenderEngine::HierarchyDialogCtrlWidthGap - 1, GetItemHeight() - 1);
  return QRectangle(0, 0, CRenderEngine::HierarchyDialogCtrlWidthGap + texture->width - 1,
                    texture->height - 1);
}

// Dims the rows of invisible objects; selected rows, visible objects and objects that are not 3D
// keep the colour the caller passed in.
void CHierarchyCtrl::GetTextColor(void* item, RGBAi& colour, bool) {
  if (!item || IsSelected(item)) return;
  const CObject3D* object = As3D(Item(item));
  if (!object || (object->GetFlags() & CObject3D::FlagVisible)) return;
  const RGBAi& back = CInterfaceDrawEngine::colorBackTop;
  const RGBAi& text = CInterfaceDrawEngine::colorText;
  // Weighs background and text almost equally in integers, each product rounded down: background
  // 40 and text 200 give 20 + 99 = 119.
  auto mix = [](int a, int b) { return static_cast<uint8_t>(std::min(255, a * 128 / 255 + b * 127 / 255)); };
  colour.r = mix(back.r, text.r);
  colour.g = mix(back.g, text.g);
  colour.b = mix(back.b, text.b);
  colour.a = static_cast<uint8_t>(std::min(255, back.a + text.a));
}

bool CHierarchyCtrl::CanDrag(void* item) const {
  const CObject3D* object = As3D(Item(item));
  return object && object->CanReparent();
}

// One object that fails refuses the whole drop. A null target is the scene and skips the target's
// own tests, and an empty list passes once the target is acceptable.
bool CHierarchyCtrl::CanDropObjects(const std::vector<CDataObject*>& dragged, CDataObject* target) const {
  if (target) {
    if (!target->IsObject3D()) return false;
    if (target->DataObjectRegVirtual()->GetFlags() & kClassFlagNoDroppedChildren) return false;
  }
  for (const CDataObject* object : dragged) {
    if (!object) continue;
    // Putting an object below its own descendant would close a loop in the hierarchy.
    if (target && object->IsAncestor(target)) return false;
    if (HasOutsideConstraintBelow(object, dragged)) return false;
    if (object->IsKindOf(CBlendshape::ClassReg())) return false;
    // A character may go to the top level, but not below an object that has a character above it.
    if (object->IsKindOf(CCharacter::ClassReg()) && target && target->HasAncestorOf(CCharacter::ClassReg()))
      return false;
  }
  return true;
}

// Without a drag manager the list stays empty, and only the target is tested.
bool CHierarchyCtrl::CanDrop(void*& target) const {
  std::vector<CDataObject*> dragged;
  if (const CDragContentManager* drag = CDragContentManager::GetOrNot())
    for (void* item : drag->payload) dragged.push_back(Item(item));
  return CanDropObjects(dragged, Item(target));
}

// Both skin actions run for every dragged object before anything is re-parented, so they still see
// the old parents and can compare them with the destination. The counter is cleared once, ahead of
// the loop, and so spans the whole drop.
void CHierarchyCtrl::DropObjects(const std::vector<CDataObject*>& dragged, CDataObject* target) const {
  CDataObject* destination = target ? target : GetScene();
  if (!destination) return;
  CActionUnskinMeshesWithoutJoints::ClearCounter();
  for (CDataObject* object : dragged) {
    if (!object) continue;
    // Builds a fresh parameter list for each call, so the two actions do not share parameter
    // objects.
    auto params = [&] {
      return CParamList(2, new CParameterDirect<CDataObject*>(object),
                        new CParameterDirect<CDataObject*>(destination));
    };
    Run(CActionUnskinMeshesNotUnderTheSameCharacter::ActionInfo, params());
    Run(CActionUnskinMeshesWithoutJoints::ActionInfo, params());
  }
  // Selected descendants are listed after their dragged ancestor: dragging A with a selected C
  // somewhere below it gives A, C.
  std::vector<CDataObject*> list;
  for (CDataObject* object : dragged) {
    if (!object) continue;
    list.push_back(object);
    AppendSelectedBelow(object, list);
  }
  // The action receives the address of a local vector, which is valid only until this method
  // returns.
  Run(CActionReparentObjects::ActionInfo,
      CParamList(2, new CParameterDirect<std::vector<CDataObject*>*>(&list),
                 new CParameterDirect<CDataObject*>(destination)));
}

void CHierarchyCtrl::Drop(void* target) const {
  std::vector<CDataObject*> dragged;
  if (const CDragContentManager* drag = CDragContentManager::GetOrNot())
    for (void* item : drag->payload) dragged.push_back(Item(item));
  DropObjects(dragged, Item(target));
}

// Works on a copy of the template and marks entries as left out without removing them, so the
// position constants stay valid to the end.
std::vector<unsigned> CHierarchyCtrl::BuildMenuEntries() const {
  std::vector<unsigned> entries(std::begin(MenuTemplate), std::end(MenuTemplate));
  CDataObject* scene = GetScene();
  const std::vector<CDataObject*> selected = SelectedObjectsOf(scene);
  bool renamable = false, deletable = false, undeletable = false, duplicable = false;
  bool lockable = false, unlockable = false;
  const CDataObject* last = nullptr;
  for (CDataObject* object : selected) {
    if (object->IsLastSelected()) last = object;
    if (CanRename(object)) renamable = true;
    if (const CObject3D* object3D = As3D(object)) {
      (object3D->CanDelete() ? deletable : undeletable) = true;
      if (object3D->CanDuplicate()) duplicable = true;
    }
    if (object->IsKindOf(CMesh::ClassReg())) {
      const auto* mesh = static_cast<const CMesh*>(object);
      // A mixed selection can set both flags, and then the lock and unlock entries appear
      // together.
      if (mesh->IsSkinned()) (mesh->IsSkinnedMeshLocked() ? unlockable : lockable) = true;
    }
  }
  bool anyLocked = false, isolationPossible = false;
  const CScene* sceneObject = dynamic_cast<const CScene*>(scene);
  if (const CCharacter* character = sceneObject ? sceneObject->GetCurrentCharacter() : nullptr) {
    std::vector<CMesh*> meshes;
    character->GetChildrenOfKindRec(meshes);
    bool lastIsSkinnedMesh = false, allIsolated = true;
    for (const CMesh* mesh : meshes) {
      const bool locked = mesh->IsLockedSkinned();
      if (locked) anyLocked = true;
      if (mesh == last && mesh->IsSkinned()) lastIsSkinnedMesh = true;
      // The isolated state is the last selected mesh unlocked and all the others locked, so a mesh
      // breaks it when being locked coincides with being the last one. With A last and unlocked, a
      // locked B means there is nothing left to isolate; an unlocked B keeps the entry available.
      if (locked == (mesh == last)) allIsolated = false;
    }
    isolationPossible = lastIsSkinnedMesh && !allIsolated;
  }
  if (!renamable) entries[kRename] = entries[kRenameTool] = kLeftOut;
  if (undeletable || !deletable) entries[kDelete] = kLeftOut;
  if (!duplicable) entries[kDuplicate] = kLeftOut;
  bool keptPickable = false;
  // The last selected object alone decides this entry. If it already has the background flag, the
  // opposite text takes the same position.
  if (const CObject3D* last3D = As3D(last)) {
    if (last3D->CanBeSetAsBackground()) {
      keptPickable = true;
      if (last3D->GetFlags() & CObject3D::FlagBackground) entries[kPickable] = SetAsPickableText;
    } else {
      entries[kPickable] = kLeftOut;
    }
  }
  if (!renamable && !deletable && !duplicable && !keptPickable) entries[kSeparator1] = kLeftOut;
  if (!lockable) entries[kLockSkin] = kLeftOut;
  if (!unlockable) entries[kUnlockSkin] = kLeftOut;
  if (!anyLocked) entries[kUnlockAllSkin] = kLeftOut;
  if (!isolationPossible) entries[kIsolateSkin] = kLeftOut;
  if (!lockable && !unlockable && !anyLocked && !isolationPossible) entries[kSeparatorSkin] = kLeftOut;
  if (!(last && last->IsKindOf(CCameraAnimated::ClassReg())))
    entries[kSeparatorCamera] = entries[kUseCamera] = kLeftOut;
  // With no last selection, what depends on one goes. The loop starts at kPickable, leaving the
  // first four entries to the tests above, and compares template ids, so a replaced pickable text
  // is dropped too. The exempt ids, showing and hiding everything among them, are merely skipped:
  // nothing already left out comes back.
  CSelectionManager* manager = scene ? CSelectionManager::GetOfDocumentScene(scene) : nullptr;
  if (!manager || !manager->GetLastSelection()) {
    for (size_t i = kPickable; i < entries.size(); ++i) {
      const unsigned id = MenuTemplate[i];
      if (id == kSeparator || id == 1076 || id == 846 || id == 14 || id == 1460 || id == 849) continue;
      entries[i] = kLeftOut;
    }
  }
  return entries;
}

// The menu receives a bare pointer without a length, so the appended 0 marks the end of the
// entries.
void CHierarchyCtrl::OnRightClickMenu(QPoint point, unsigned) {
  std::vector<unsigned> entries = BuildMenuEntries();
  entries.push_back(0);
  auto* menu = new CContextMenuHierarchyCtrl(this, entries.data());
  menu->SetOwner(GetOwner());
  menu->Open(point, nullptr);
}

// Ids without a case here, 1047 for example, do nothing in the switch and are left to the base
// class, which is also given the handled ones afterwards.
void CHierarchyCtrl::OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) {
  if (id == kSeparator || id == 0xFFFFFFFFu) return;
  CScene* scene = dynamic_cast<CScene*>(GetScene());
  switch (id) {
    case 844:
      Run(CActionDeleteTreeObject::ActionInfo, SceneParam(scene));
      break;
    case 845:
      Run(CActionDuplicateSelected::ActionInfo, SceneParam(scene));
      break;
    case 1462:
      Run(CActionShowSelected::ActionInfo, SceneParam(scene));
      break;
    case 1461:
      Run(CActionShowHierarchy::ActionInfo, SceneParam(scene));
      break;
    case 1460:
      Run(CActionShowAll::ActionInfo, SceneParam(scene));
      break;
    case 851:
      Run(CActionHideSelected::ActionInfo, SceneParam(scene));
      break;
    case 850:
      Run(CActionHideHierarchy::ActionInfo, SceneParam(scene));
      break;
    case 849:
      Run(CActionHideAll::ActionInfo, SceneParam(scene));
      break;
    case 1281:
    case SetAsPickableText:
      // One action serves both directions: 1281 passes true, and SetAsPickableText passes false.
      RunByName("SetOrUnsetAsBackground", CParamList(1, new CParameterDirect<bool>(id == 1281)));
      break;
    case 1467:
    case 1470:
    case 1469:
    case 1466: {
      // The ids are not in numeric order of mode: 1467, 1470, 1469 and 1466 give 0 to 3, following
      // the menu order of lock, unlock, unlock all and isolate.
      const unsigned mode = id == 1467 ? 0u : id == 1470 ? 1u : id == 1469 ? 2u : 3u;
      RunByName("LockSkinnedMeshes",
                CParamList(2, new CParameterDirect<CScene*>(scene), new CParameterDirect<unsigned>(mode)));
      break;
    }
    case 1495:
      RunByName("SetCameraIfLastSelected", CParamList());
      break;
    default:
      break;
  }
  CListController::OnContextMenuClicked(context, index, id, userData);
  // Comes after the base class has processed the click, and so follows whatever the base does with
  // the same id.
  if (id == 1057) CRenameDialog::UpdateSelection(CRenameDialog::LastClickedObjects);
}

// ---- Refresh ----

void CHierarchyCtrl::OnValueChanged(const CDataObject* object, const CAtom&) {
  // Changes to objects outside the displayed scene are ignored. Which value changed does not
  // matter, since names affect the sorting and flags affect both filtering and colour.
  const CDataObject* scene = GetScene();
  if (!object || !scene || !scene->IsAncestor(object)) return;
  SetContentDirty();
  Invalidate();
}

void CHierarchyCtrl::OnHierarchyChanged(CDataObject*, CDataObject* object) {
  // An object without a parent has left the hierarchy, so its rows go at once; one that was merely
  // moved is picked up by the next rebuild.
  if (object && !object->GetParent()) DropItemRows(object);
  InvalidateSelectionCache();
  SetContentDirty();
  Invalidate();
}

void CHierarchyCtrl::OnHierarchyModified(CDataObject* object, CDataObject*) {
  if (object && !object->GetParent()) DropItemRows(object);
  InvalidateSelectionCache();
  SetContentDirty();
  Invalidate();
}

// Rows hold plain object pointers, so those of a removed object are dropped immediately and not
// left for a later refresh.
void CHierarchyCtrl::OnObjectRemoved(CDataObject* object) {
  DropItemRows(object);
  InvalidateSelectionCache();
}

// The existing rows belong to the previous target and are discarded as a whole, together with the
// cached selection.
void CHierarchyCtrl::OnProxyTargetChanged(const CRefProxyBase*) {
  ClearEntries();
  InvalidateSelectionCache();
  Invalidate();
}

void CHierarchyCtrl::Paint() {
  // Fills the list here only if it is both dirty and empty; a dirty list that still has rows goes
  // to the base class as it is.
  if (IsContentDirty() && GetEntries().empty()) UpdateContent();
  CListController::Paint();
}

// ---- The context menu ----

CContextMenuHierarchyCtrl::CContextMenuHierarchyCtrl(CHierarchyCtrl* tree, const unsigned* entries)
    : CContextMenu(new CContextMenuCallback<CHierarchyCtrl>(tree), entries, 0, 0, 0, 0), _tree(tree) {}

CContextMenuHierarchyCtrl::~CContextMenuHierarchyCtrl() {
  _tree = nullptr;
}

// ---- The window ----

namespace {
// DialogReg takes the address of this function, which links the window to the class of the Tree
// preferences.
const CDataObjectRegBase* PreferenceNode() {
  return CHierarchyPreferences::ClassReg();
}
}  // namespace

CDialogReg<CHierarchyDialog> CHierarchyDialog::DialogReg(&PreferenceNode, 0);

CHierarchyDialog::CHierarchyDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  // The tree and the size bar are created with the window as their parent, and the destructor does
  // not delete them. The bar is given the same text that names the tree, so the two must stay
  // equal.
  _tree = new CHierarchyCtrl(this);
  new CRenderSizeBar(this, CLocalString(SizeBarText), CLocalString(CHierarchyCtrl::NameText));
  ModifyDialogStyle(DialogHelpButton, 0);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CHierarchyPreferences::__ResizementMode, this,
                                                   CHierarchyPreferences::ClassReg());
}

// Repeats the constructor's arguments, including the preference class, so that the same
// subscription is the one withdrawn.
CHierarchyDialog::~CHierarchyDialog() {
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CHierarchyPreferences::__ResizementMode, this,
                                                     CHierarchyPreferences::ClassReg());
}

// Null covers both a missing dialog manager and a window that is not open, so callers such as
// SetOpenedState test the result.
CHierarchyDialog* CHierarchyDialog::FindOpen() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CHierarchyDialog*>(manager->FindDialog(&DialogReg)) : nullptr;
}

QString CHierarchyDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/tree");
}

// A missing node gives 0, the same answer the node gives for a stored position outside its list.
int CHierarchyDialog::GetResizementMode() const {
  const CHierarchyPreferences* node = CHierarchyPreferences::Find();
  return node ? node->GetResizementMode() : 0;
}

void CHierarchyDialog::OnValueChanged(const CDataObject*, const CAtom& name) {
  if (name == CHierarchyPreferences::__ResizementMode) OnResizementSettingChanged();
}
