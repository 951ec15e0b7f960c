/*
 * Shows the current character's animation folder as a tree and turns the user's gestures into
 * commands. A row is the data object itself, passed as an untyped pointer, and a null item stands
 * for the root folder, which has no row. The model methods answer from the objects at each call,
 * so opened and selected states are not stored here. Changes come back through subscriptions and
 * through the refresh, which rebuilds the rows and compares what was last drawn. The followed
 * character and animation are kept to notice a switch.
 */
#include "animeditors/AnimBankListCtrl.h"

#include "animation/Animation.h"
#include "animeditors/AnimBankActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneViewActions.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/DragContentManager.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenameDialog.h"

#include <algorithm>
#include <functional>

// Shared by all lists: while it is true, SetOpenedState returns early and folders neither open nor
// close through the list.
bool CAnimListCtrl::_sAnimationFolderAreLocked = false;

namespace {

// The "Rename Tool" entry of the tree's context menu.
constexpr unsigned kRenameToolEntry = 1057;

void Run(const CUserActionInfoBase& info, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
}

// Undoes the conversion made in EnumChildren, where CDataObject pointers become untyped row items.
// The cast checks nothing, so an item of another origin must hold the same kind of pointer.
CDataObject* Item(void* item) {
  return static_cast<CDataObject*>(item);
}

bool IsAnimation(const CDataObject* object) {
  return object && object->IsKindOf(CAnimation::ClassReg());
}

bool IsFolder(const CDataObject* object) {
  return object && object->IsKindOf(CDummy::ClassReg());
}

bool IsRow(const CDataObject* object) {
  return IsAnimation(object) || IsFolder(object);
}

// Looks at the object first and then goes down depth first, stopping at the first hit. Children
// that are no rows are skipped, selection objects among them. With folder A holding folder B and a
// selected animation in B, the answer for A is true.
bool HasSelectionAtOrBelow(const CDataObject* object) {
  if (object->GetChild(CAnimSelection::ClassReg())) return true;
  for (const CDataObject* child : object->GetChildren())
    if (IsRow(child) && HasSelectionAtOrBelow(child)) return true;
  return false;
}

bool SameColour(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Keeps the order and drops null items, so the result can be empty even when the input is not;
// callers test for that before running a command.
std::vector<CDataObject*> AsObjects(const std::vector<void*>& items) {
  std::vector<CDataObject*> objects;
  objects.reserve(items.size());
  for (void* item : items)
    if (item) objects.push_back(Item(item));
  return objects;
}

}  // namespace

CAnimListCtrl::CAnimListCtrl(CRenderControl* parent) : CRenderTreeCtrl(parent, CLocalString(NameText)) {
  // Both scroll bars, no connecting lines: the folder icons carry the open and closed marks.
  ModifyStyle(StyleVScroll | StyleHScroll, StyleTreeLines);
  // These reports can concern objects of other characters too; OnValueChanged sorts them out. The
  // destructor must repeat all three registrations with the same arguments, or the registry would
  // keep a pointer to a dead list.
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CDataObject::__Name, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CDummy::__Opened, this, nullptr);
  CSubscriptorRegistry::RegisterHierarchySubscriptor(this);
  FollowCharacter(GetCharacter());
  // Recorded here so that the first refresh sees no change of animation and does not set the focus
  // a second time.
  _followedAnimation = CurrentAnimation();
  if (_followedCharacter && _followedAnimation) Focus(const_cast<CAnimation*>(_followedAnimation));
}

CAnimListCtrl::~CAnimListCtrl() {
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CDataObject::__Name, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CDummy::__Opened, this, nullptr);
  CSubscriptorRegistry::UnregisterHierarchySubscriptor(this);
}

CAnimListCtrl* CAnimListCtrl::FindIn(CRenderControl* dialog) {
  return dialog ? dynamic_cast<CAnimListCtrl*>(dialog->GetChild(CLocalString(NameText))) : nullptr;
}

CCharacter* CAnimListCtrl::GetCharacter() const {
  return animbank::CurrentCharacter();
}

CAnimation* CAnimListCtrl::CurrentAnimation() const {
  const CCharacter* character = GetCharacter();
  return character ? character->GetCurrentAnim() : nullptr;
}

CDataObject* CAnimListCtrl::GetRootFolder() const {
  const CCharacter* character = GetCharacter();
  return character ? character->GetAnimDummy() : nullptr;
}

// ---- Model ----

bool CAnimListCtrl::GetOpenedState(void* item) const {
  // The cast gives null for an animation, which therefore counts as closed.
  const auto* folder = dynamic_cast<const CDummy*>(Item(item));
  return item && folder && folder->IsOpened();
}

void CAnimListCtrl::SetOpenedState(void* item, bool open) const {
  auto* folder = item ? dynamic_cast<CDummy*>(Item(item)) : nullptr;
  // A folder already in the wanted state runs no command, which avoids an undo step and a log line
  // without effect.
  if (!folder || _sAnimationFolderAreLocked || folder->IsOpened() == open) return;
  Run(CActionOpenFolder::ActionInfo,
      CParamList(2, new CParameterDirect<CDummy*>(folder), new CParameterDirect<bool>(open)));
}

// The item itself counts, so a selected animation answers true without having children.
bool CAnimListCtrl::HasSelectionUnder(void* item) const {
  const CDataObject* object = item ? Item(item) : GetRootFolder();
  return object && HasSelectionAtOrBelow(object);
}

void CAnimListCtrl::GetString(void* item, QString& text) const {
  text = item ? Item(item)->GetName().GetName() : QString();
}

void CAnimListCtrl::EnumChildren(void* item, std::vector<void*>& rows) const {
  rows.clear();
  const CDataObject* parent = item ? Item(item) : GetRootFolder();
  if (!parent || !GetCharacter()) return;
  std::vector<CDataObject*> children;
  for (CDataObject* child : parent->GetChildren())
    if (IsRow(child)) children.push_back(child);
  // Folders come before animations, then names are compared by case. A folder "walk" and the
  // animations "idle" and "Run" are listed as walk, Run, idle, because capitals sort before small
  // letters. Equal names fall back to the address, which keeps their order the same from one
  // rebuild to the next; std::less is used because a plain comparison of unrelated pointers has no
  // guaranteed order.
  std::sort(children.begin(), children.end(), [](const CDataObject* a, const CDataObject* b) {
    const bool folderA = IsFolder(a), folderB = IsFolder(b);
    if (folderA != folderB) return folderA;
    const int order = QString::compare(a->GetName().GetName(), b->GetName().GetName(), Qt::CaseSensitive);
    if (order != 0) return order < 0;
    return std::less<const CDataObject*>()(a, b);
  });
  rows.assign(children.begin(), children.end());
}

// Uses the same row test as EnumChildren but stops at the first match, without collecting or
// sorting.
bool CAnimListCtrl::HasChildren(void* item) const {
  const CDataObject* parent = item ? Item(item) : GetRootFolder();
  if (!parent) return false;
  for (const CDataObject* child : parent->GetChildren())
    if (IsRow(child)) return true;
  return false;
}

void* CAnimListCtrl::GetParent(void* item) const {
  if (!item) return nullptr;
  CDataObject* parent = Item(item)->GetParent();
  // The animation folder is the invisible root: its rows have no parent row.
  if (!parent || parent == GetRootFolder() || parent->IsKindOf(CScene::ClassReg())) return nullptr;
  return parent;
}

// Checking the name and making it unique are left to the command; the new text reaches the row
// through the name subscription.
void CAnimListCtrl::Rename(void* item, QString const& text) const {
  if (!item) return;
  Run(CActionAnimBankRename::ActionInfo,
      CParamList(2, new CParameterDirect<CDataObject*>(Item(item)), new CParameterDirect<QString>(text)));
}

// An item is selected when it has a selection object as a child, so undo and commands from
// elsewhere show up without any bookkeeping in the list.
bool CAnimListCtrl::IsSelected(void* item) {
  return item && Item(item)->GetChild(CAnimSelection::ClassReg()) != nullptr;
}

// The item is ignored: the selection of the whole scene is cleared, not just one branch.
void CAnimListCtrl::UnselectAllDescendants(void*) {
  if (CScene* scene = animbank::CurrentScene())
    Run(CActionDeselectAllAnims::ActionInfo, CParamList(1, new CParameterDirect<CScene*>(scene)));
}

// Folders fail the cast and are left alone, so activating one does not change the current
// animation.
void CAnimListCtrl::ActivateData(void* item) {
  auto* animation = item ? dynamic_cast<CAnimation*>(Item(item)) : nullptr;
  CCharacter* character = GetCharacter();
  if (!animation || !character) return;
  Run(CActionSetCurrentAnim::ActionInfo, CParamList(2, new CParameterDirect<CDataObject*>(character),
                                                    new CParameterDirect<CDataObject*>(animation)));
  CRenameDialog::UpdateSelection(CRenameDialog::LastClickedAnimations);
}

void CAnimListCtrl::SelectDataArray(std::vector<void*>& items) {
  std::vector<CDataObject*> objects = AsObjects(items);
  if (objects.empty()) return;
  // The parameter holds the address of the local vector, so the command has to be done with it
  // when Run returns.
  Run(CActionSelectAnimArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)));
}

void CAnimListCtrl::UnselectDataArray(std::vector<void*>& items) {
  std::vector<CDataObject*> objects = AsObjects(items);
  if (objects.empty()) return;
  Run(CActionDeselectAnimArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)));
}

// ---- Drag and drop ----

CDataObject* CAnimListCtrl::DropDestination(void* target) const {
  // Empty space means the root folder, an animation means the folder that holds it, and a folder
  // means itself.
  if (!target) return GetRootFolder();
  CDataObject* object = Item(target);
  return IsAnimation(object) ? object->GetParent() : object;
}

// On success the target is replaced by the folder that will receive the items; on refusal it stays
// as it was. If folder A is dragged onto an animation in its subfolder B, the destination is B,
// and since A is an ancestor of B the drop is refused.
bool CAnimListCtrl::CanDrop(void*& target) const {
  CDataObject* destination = DropDestination(target);
  if (!destination) return false;
  if (const CDragContentManager* drag = CDragContentManager::GetOrNot())
    for (void* dragged : drag->payload)
      if (dragged && Item(dragged)->IsAncestor(destination)) return false;
  target = destination;
  return true;
}

void CAnimListCtrl::Drop(void* target) const {
  // Resolving again is harmless after CanDrop has replaced the target, because a folder resolves
  // to itself.
  CDataObject* destination = DropDestination(target);
  const CDragContentManager* drag = CDragContentManager::GetOrNot();
  if (!destination || !drag) return;
  // The loop walks a copy, so a change to the drag content while the commands run cannot
  // invalidate it. Each dragged item is moved by a command of its own and so becomes a separate
  // undo step.
  const std::vector<void*> payload = drag->payload;
  for (void* dragged : payload)
    if (dragged)
      Run(CActionAnimBankReparent::ActionInfo,
          CParamList(2, new CParameterDirect<CDataObject*>(Item(dragged)),
                     new CParameterDirect<CDataObject*>(destination)));
}

void CAnimListCtrl::OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) {
  CRenderTreeCtrl::OnContextMenuClicked(context, index, id, userData);
  if (id == kRenameToolEntry) CRenameDialog::UpdateSelection(CRenameDialog::LastClickedAnimations);
}

// ---- Drawing ----

void CAnimListCtrl::LoadTextures() {
  CInterfaceDrawEngine* engine = CInterfaceDrawEngine::GetOrNot();
  // The flag is set once an engine exists, so calls made earlier simply try again later.
  if (_texturesLoaded || !engine) return;
  _texturesLoaded = true;
  const int row = GetItemHeight();
  // One pixel less than the row keeps icons of neighbouring rows apart. A row height of 21 asks
  // for icons 20 high and, further down, an eye 10 high.
  _folderIcon = engine->GetInterfaceTextureResizeY(QStringLiteral("Bank_Folder_List.png"), row - 1);
  _animationIcon = engine->GetInterfaceTextureResizeY(QStringLiteral("Bank_Bobine_List.png"), row - 1);
  _closedMark = engine->GetInterfaceTextureResizeY(QStringLiteral("Bank_Folder_Plus_List.png"), row - 1);
  _openMark = engine->GetInterfaceTextureResizeY(QStringLiteral("Bank_Folder_Moins_List.png"), row - 1);
  _eye = engine->GetInterfaceTextureResizeY(QStringLiteral("Eye.png"), std::max(row / 2, 1));
  const float half = CRenderEngine::GetResourceScale(false) * 0.5f;
  SetBackgroundImage(engine->GetInterfaceTextureScale(QStringLiteral("Bank_Bobine_Backg.png"), half, half));
}

// Moves x past the icon so that the caller can go on drawing behind it. Without a texture x stays
// unchanged and the result is false.
bool CAnimListCtrl::DrawIcon(void* item, int& x, int y, RGBAi const& colour, bool open) {
  LoadTextures();
  const CDataObject* object = Item(item);
  const InterfaceTexture* icon = IsAnimation(object) ? _animationIcon : _folderIcon;
  if (!icon) return false;
  // The far edges are inclusive, hence the minus one: an icon 16 wide at x = 4 covers 4 to 19.
  const QRectangle rect(x, y, x + icon->width - 1, y + icon->height - 1);
  controlpaint::DrawTextureTinted(icon, rect, colour);
  if (!IsAnimation(object) && HasChildren(item)) {
    const InterfaceTexture* mark = open ? _openMark : _closedMark;
    // The mark lies on top of the icon and needs a contrasting colour: highlight on a black icon,
    // black on any other.
    const RGBAi markColour = SameColour(colour, CInterfaceDrawEngine::colorBlack)
                                 ? CInterfaceDrawEngine::colorHighlight
                                 : CInterfaceDrawEngine::colorBlack;
    if (mark)
      controlpaint::DrawTextureTinted(mark, QRectangle(x, y, x + mark->width - 1, y + mark->height - 1),
                                      markColour);
  }
  x += icon->width;
  return true;
}

QRectangle CAnimListCtrl::GetIconRect() {
  LoadTextures();
  // With inclusive edges, a far edge of -1 describes an empty rectangle.
  if (!_folderIcon) return QRectangle(0, 0, -1, -1);
  return QRectangle(0, 0, _folderIcon->width - 1, _folderIcon->height - 1);
}

bool CAnimListCtrl::HoldsCurrentAnimation(void* item) const {
  const CAnimation* current = CurrentAnimation();
  return item && current && Item(item) != current && Item(item)->IsAncestor(current);
}

void CAnimListCtrl::DrawItem(QRectangle& rect, void* item, RGBAi const& colour) {
  LoadTextures();
  const bool current = item && Item(item) == CurrentAnimation();
  // When the current animation is hidden in a closed folder, the folder's row carries the eye in
  // its place.
  const bool closedHolder = IsFolder(Item(item)) && !GetOpenedState(item) && HoldsCurrentAnimation(item);
  if (!_eye || !(current || closedHolder)) return;
  const int height = rect.bottom - rect.top + 1;
  const int right = rect.right - 1;
  // The eye is about half a row high, so starting a quarter down centres it: in a row of 20 it
  // covers 5 to 14.
  const int top = rect.top + height / 4;
  controlpaint::DrawTextureTinted(
      _eye, QRectangle(right - _eye->width + 1, top, right, top + _eye->height - 1), colour);
  // Takes the eye's space from the rectangle so that later drawing stays clear of it. With a right
  // edge of 100 and an eye 10 wide, the eye covers 90 to 99 and the edge moves to 88.
  rect.right -= _eye->width + 2;
}

void CAnimListCtrl::GetTextColor(void* item, RGBAi& colour, bool) {
  if (item && Item(item) == CurrentAnimation()) colour = CInterfaceDrawEngine::colorHighlight;
}

// ---- Refresh ----

void CAnimListCtrl::FollowCharacter(CCharacter* character) {
  // Called from both the refresh and the painting, so it has to cost nothing while the character
  // is the same. On a switch the old rows go at once, since they point at objects of the previous
  // character.
  if (character == _followedCharacter) return;
  _followedCharacter = character;
  _characterRef = character;
  ClearEntries();
}

void CAnimListCtrl::OnRefresh() {
  // Comes before the focus change, so that the new animation is focused among the rows of its own
  // character.
  FollowCharacter(GetCharacter());
  const CAnimation* animation = CurrentAnimation();
  if (animation != _followedAnimation) {
    _followedAnimation = animation;
    if (animation) Focus(const_cast<CAnimation*>(animation));
  }
  // Selections, moves and new items arrive through commands: the rows are reconciled in every
  // frame. The tree redraws for changed rows, and the marks drawn from the animations' state are
  // compared here, so that an idle frame redraws nothing.
  SetContentDirty();
  CRenderTreeCtrl::OnRefresh();
  // Taken after the base class has refreshed, because the marks are listed in the order of the
  // current rows. A different number of rows also makes the lists differ.
  std::vector<unsigned> marks = RowMarks();
  if (marks != _drawnMarks) {
    _drawnMarks = std::move(marks);
    Invalidate();
  }
}

// Packs what is drawn for a row into bits: 1 for the current animation, 2 for a closed folder
// holding it, 4 for selected and 8 for focused. A current animation that is both selected and
// focused gives 13.
std::vector<unsigned> CAnimListCtrl::RowMarks() {
  const CAnimation* current = CurrentAnimation();
  std::vector<unsigned> marks;
  marks.reserve(GetEntries().size());
  for (const Entry& entry : GetEntries()) {
    unsigned mark = 0;
    if (current && Item(entry.item) == current) mark |= 0x1;
    if (IsFolder(Item(entry.item)) && !GetOpenedState(entry.item) && HoldsCurrentAnimation(entry.item))
      mark |= 0x2;
    if (IsSelected(entry.item)) mark |= 0x4;
    if (IsFocus(entry.item)) mark |= 0x8;
    marks.push_back(mark);
  }
  return marks;
}

void CAnimListCtrl::Paint() {
  // A character switched since the last refresh: its rows are not shown with the old ones.
  FollowCharacter(GetCharacter());
  // Rows not built yet (a window painted before its first refresh) are built here; the rename edit
  // is left to the refresh step, which may create controls.
  if (IsContentDirty() && GetEntries().empty()) UpdateContent();
  CRenderTreeCtrl::Paint();
}

void CAnimListCtrl::OnValueChanged(const CDataObject* object, const CAtom&) {
  const CCharacter* character = GetCharacter();
  // Changes outside the current character's tree are ignored and cause no rebuild.
  if (!object || !character || !character->IsAncestor(object)) return;
  SetContentDirty();
  Invalidate();
}

void CAnimListCtrl::OnHierarchyModified(CDataObject* object, CDataObject*) {
  // An object without a parent has been detached and may be destroyed next, so its rows go now
  // instead of at the next refresh.
  if (object && !object->GetParent()) DropItemRows(object);
  SetContentDirty();
  Invalidate();
}

// The rows hold plain pointers, so they must be dropped before the object is gone.
void CAnimListCtrl::OnObjectRemoved(CDataObject* object) {
  DropItemRows(object);
}

void CAnimListCtrl::OnHierarchyChanged(CDataObject*, CDataObject* object) {
  // Here the affected object is the second argument, whereas OnHierarchyModified takes it from the
  // first.
  if (object && !object->GetParent()) DropItemRows(object);
  SetContentDirty();
  Invalidate();
}

void CAnimListCtrl::OnRefDeleted(CReferenceBase*, CDataObject*) {
  // Forgetting the pointer makes the next character count as new, even if it is created at the
  // same address as the deleted one.
  _followedCharacter = nullptr;
  _characterRef.Clear();
  ClearEntries();
}
