/*
 * Shows the scene's characters as a two-level tree, with the reference pose, the bind poses and
 * the rig's pseudo animation below each character, in a window with buttons to create characters
 * and to add or delete reference poses. A row is a bare object pointer, and its role is found by
 * comparing it with the members of its character. Renaming or activating a row runs a user action
 * instead of changing the object directly. Subscriptions, hierarchy and scene notices and a
 * per-frame comparison of row marks then drop, reconcile or redraw the rows.
 */
#include "rig/CharacterBank.h"

#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "rig/CharacterBankActions.h"
#include "rig/SceneObjectActions.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Scene.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

namespace {

// This number is both the entry placed in the context menu and the id compared when the entry is
// clicked.
constexpr unsigned kRenameEntry = 1047;
constexpr unsigned kPaintAndCheckText = 153;
constexpr unsigned kPaintAndCheckTip = 154;
constexpr unsigned kBuildPoseText = 155;
constexpr unsigned kRefPoseText = 159;
constexpr unsigned kRefPoseTipBound = 156;
constexpr unsigned kRefPoseTipUnbound = 160;
constexpr unsigned kBindPoseTipWithRef = 148;
constexpr unsigned kBindPoseTipWithoutRef = 149;

// Rows travel through the tree as void pointers, so this cast relies on the CDataObject part lying
// at the very address that EnumChildren stored.
CDataObject* Item(void* item) {
  return static_cast<CDataObject*>(item);
}

bool IsCharacter(const CDataObject* object) {
  return object && object->IsKindOf(CCharacter::ClassReg());
}

void Run(const CUserActionInfoBase& info, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
}

}  // namespace

// ---- The list ----

CCharacterListCtrl::CCharacterListCtrl(CRenderControl* parent)
    : CRenderTreeCtrl(parent, CLocalString(NameText)) {
  CDialogManager* manager = CDialogManager::GetOrNot();
  // The proxy follows the dialog manager's current scene, and a change of scene arrives in
  // OnProxyTargetChanged. Without a manager it starts on a null reference and GetScene returns
  // null.
  _sceneProxy = std::make_unique<CRefProxy<CReference<CDataObject>>>(
      this, manager ? manager->GetCurrentSceneReference() : nullptr);
  ModifyStyle(StyleSingleSelection, StyleTreeLines);
  // Each registration here needs its counterpart in the destructor with the same arguments, or
  // notices would go to a destroyed list.
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CDataObject::__Name, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CCharacter::__CurrentPose, this, nullptr);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CCharacter::__RefPose, this, nullptr);
}

CCharacterListCtrl::~CCharacterListCtrl() {
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CDataObject::__Name, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CCharacter::__CurrentPose, this, nullptr);
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CCharacter::__RefPose, this, nullptr);
  _sceneProxy.reset();
}

CDataObject* CCharacterListCtrl::GetScene() const {
  return _sceneProxy ? _sceneProxy->Get() : nullptr;
}

CCharacter* CCharacterListCtrl::GetCurrentCharacter() const {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CCharacter*>(manager->GetCurrentCharacter()) : nullptr;
}

CCharacter* CCharacterListCtrl::CharacterOf(void* item) {
  return item ? CCharacter::FindCharacter(Item(item)) : nullptr;
}

// A character without a current pose counts as showing its rig's pseudo animation, so that row is
// then the current one. ActivateData uses the same convention when it passes a null pose.
bool CCharacterListCtrl::IsCurrentPoseRow(void* item) {
  const CCharacter* character = CharacterOf(item);
  if (!character || Item(item) == character) return false;
  const CCharacterPose* pose = character->GetCurrentPose();
  return pose ? Item(item) == pose : Item(item) == character->GetRigPseudoAnim();
}

void CCharacterListCtrl::LoadTextures() {
  CInterfaceDrawEngine* engine = CInterfaceDrawEngine::GetOrNot();
  // Without a draw engine the flag stays false and a later call tries again. Once an engine
  // exists, the flag is set before loading, so a missing picture is not looked up again at each
  // draw.
  if (_texturesLoaded || !engine) return;
  _texturesLoaded = true;
  // Icons are scaled to the row height at the first load: a row of 21 pixels gives icons 20 high
  // and an eye 10 high. The lower bound of 1 keeps the size valid for very small rows.
  const int row = std::max(GetItemHeight() - 1, 1);
  auto load = [&](const char* name) {
    return engine->GetInterfaceTextureResizeY(QString::fromLatin1(name), row);
  };
  _plus = load("CBank_Char_Plus_List.png");
  _minus = load("CBank_Char_Moins_List.png");
  _buildPose = load("CBank_BuildPose.png");
  _testPose = load("CBank_TestPose.png");
  _bindPose = load("CBank_BindPose.png");
  _refPose = load("CBank_RefPose.png");
  _bindRefPose = load("CBank_BindRefPose.png");
  _eye = engine->GetInterfaceTextureResizeY(QStringLiteral("Eye.png"), std::max(row / 2, 1));
  const float half = CRenderEngine::GetResourceScale(false) * 0.5f;
  SetBackgroundImage(engine->GetInterfaceTextureScale(QStringLiteral("CBank_Man_Backg.png"), half, half));
}

// ---- Model ----

bool CCharacterListCtrl::GetOpenedState(void* item) const {
  // The open state is kept in the flags of the object itself, so it survives ClearEntries, which
  // throws the rows away.
  return item && (Item(item)->GetObjectFlags() & OpenedBit) != 0;
}

void CCharacterListCtrl::SetOpenedState(void* item, bool open) const {
  if (!item) return;
  if (open)
    Item(item)->AddObjectFlags(OpenedBit);
  else
    Item(item)->RemoveObjectFlags(OpenedBit);
}

void CCharacterListCtrl::GetString(void* item, QString& text) const {
  const CDataObject* object = Item(item);
  const CCharacter* character = CharacterOf(item);
  // Roles are tested in a fixed order: the character, the rig, the reference pose. What remains is
  // a bind pose and shows its own name. The reference pose's label depends on whether a bind pose
  // exists as well.
  if (!object || !character || object == character) {
    text = object ? object->GetName().GetName() : QString();
  } else if (object == character->GetRigPseudoAnim()) {
    text = CLocalString(kPaintAndCheckText);
  } else if (object == character->FindRefPose()) {
    text = CLocalString(character->FindBindPose() ? kRefPoseText : kBuildPoseText);
  } else {
    text = object->GetName().GetName();
  }
}

void CCharacterListCtrl::EnumChildren(void* item, std::vector<void*>& rows) const {
  rows.clear();
  // A null item stands for the root, whose children are the characters in sorted order.
  if (!item) {
    std::vector<CCharacter*> characters = sceneobjects::CharactersExceptPOAN(GetScene());
    std::sort(characters.begin(), characters.end(), CDataObject::DataObjectComp());
    rows.assign(characters.begin(), characters.end());
    return;
  }
  if (!IsCharacter(Item(item))) return;
  const auto* character = static_cast<const CCharacter*>(Item(item));
  // The order of these steps is the order on screen: the reference pose, the sorted bind poses,
  // then the rig. Children of the folder that are not poses are filtered out.
  if (CCharacterPose* ref = character->FindRefPose()) rows.push_back(ref);
  if (const CDummy* folder = character->GetBindPosesDummy()) {
    std::vector<CDataObject*> poses;
    for (CDataObject* child : folder->GetChildren())
      if (child->IsKindOf(CCharacterPose::ClassReg())) poses.push_back(child);
    std::sort(poses.begin(), poses.end(), CDataObject::DataObjectComp());
    rows.insert(rows.end(), poses.begin(), poses.end());
  }
  if (CAnimation* rig = character->GetRigPseudoAnim()) rows.push_back(rig);
}

bool CCharacterListCtrl::HasChildren(void* item) const {
  return IsCharacter(Item(item));
}

// Rows below a character have that character as parent, although in the scene the bind poses sit
// in a folder between them. This has to agree with EnumChildren, which leaves the folder out.
void* CCharacterListCtrl::GetParent(void* item) const {
  if (!item || IsCharacter(Item(item))) return nullptr;
  return CharacterOf(item);
}

// OnRightClickMenu asks this too, so allowing another kind of row to be renamed would also give it
// the context menu.
bool CCharacterListCtrl::CanRename(void* item) const {
  return IsCharacter(Item(item));
}

void CCharacterListCtrl::Rename(void* item, QString const& text) const {
  if (!item) return;
  Run(CActionCharacterRename::ActionInfo,
      CParamList(2, new CParameterDirect<CDataObject*>(Item(item)), new CParameterDirect<QString>(text)));
}

// The current pose row of each character gets the eye, but only the one of the current character
// has the focus. If no character is found on either side, IsCurrentPoseRow still makes the answer
// false.
bool CCharacterListCtrl::IsFocus(void* item) {
  if (!item || IsCharacter(Item(item))) return false;
  return CharacterOf(item) == GetCurrentCharacter() && IsCurrentPoseRow(item);
}

void CCharacterListCtrl::ActivateData(void* item) {
  if (!item) return;
  CCharacter* character = CharacterOf(item);
  if (!character) return;
  // Activating a character row leaves its pose as it is. On a child row the pose is set first and
  // the character made current afterwards; the rig's row is no pose, so it passes null, which
  // selects the pseudo animation.
  if (Item(item) != character) {
    auto* pose =
        Item(item)->IsKindOf(CCharacterPose::ClassReg()) ? static_cast<CCharacterPose*>(Item(item)) : nullptr;
    Run(CActionCharacterSetCurrentPose::ActionInfo,
        CParamList(2, new CParameterDirect<CCharacter*>(character),
                   new CParameterDirect<CCharacterPose*>(pose)));
  }
  Run(CActionSetCurrentCharacter::ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(character)));
}

QString CCharacterListCtrl::GetToolTipText(unsigned part) {
  // Part 0 and parts without a live row take the tree's own tip. The row index is checked against
  // the entries because they may have been cleared since the part was numbered.
  if (part == 0) return CRenderTreeCtrl::GetToolTipText(part);
  const unsigned row = RowOfPart(part);
  if (row == NoRow || row >= GetEntries().size()) return CRenderTreeCtrl::GetToolTipText(part);
  void* item = GetEntries()[row].item;
  const CCharacter* character = CharacterOf(item);
  if (!character || Item(item) == character) return character ? character->GetName().GetName() : QString();
  if (Item(item) == character->GetRigPseudoAnim()) return CLocalString(kPaintAndCheckTip);
  if (Item(item) == character->FindRefPose())
    return CLocalString(character->FindBindPose() ? kRefPoseTipBound : kRefPoseTipUnbound);
  return CLocalString(character->FindRefPose() ? kBindPoseTipWithRef : kBindPoseTipWithoutRef);
}

// ---- Drawing ----

bool CCharacterListCtrl::DrawIcon(void* item, int& x, int y, RGBAi const&, bool open) {
  LoadTextures();
  const CDataObject* object = Item(item);
  const CCharacter* character = CharacterOf(item);
  InterfaceTexture* icon = nullptr;
  if (object == character)
    icon = open ? _minus : _plus;
  else if (character && object == character->GetRigPseudoAnim())
    icon = _testPose;
  else if (character && object == character->FindRefPose())
    icon = character->FindBindPose() ? _refPose : _buildPose;
  else
    icon = _bindPose;
  // All icons are drawn at the size of the plus icon so that the texts line up, hence nothing is
  // drawn without it. Rectangle edges are inclusive: at x 5 a width of 20 covers 5 to 24, and x
  // moves on to 25.
  if (!icon || !_plus) return false;
  RGBAi white;
  white.r = white.g = white.b = white.a = 255;
  controlpaint::DrawTextureTinted(icon, QRectangle(x, y, x + _plus->width - 1, y + _plus->height - 1), white);
  x += _plus->width;
  return true;
}

QRectangle CCharacterListCtrl::GetIconRect() {
  LoadTextures();
  // With inclusive edges, a right and bottom of -1 describe an empty rectangle, so no room is
  // taken for an icon that cannot be drawn.
  if (!_plus) return QRectangle(0, 0, -1, -1);
  return QRectangle(0, 0, _plus->width - 1, GetItemHeight() - 1);
}

void CCharacterListCtrl::DrawItem(QRectangle& rect, void* item, RGBAi const& colour) {
  LoadTextures();
  const CCharacter* character = CharacterOf(item);
  if (!character || Item(item) == character) return;
  // Both edges belong to the row, hence the added 1: rows 100 to 119 give a height of 20, and an
  // eye 10 high is centred from 105 to 114.
  const int height = rect.bottom - rect.top + 1;
  if (_eye && IsCurrentPoseRow(item)) {
    const int right = rect.right - CRenderEngine::CharacterListCtrlEyeIconRightOffset;
    const int top = rect.top + (height - _eye->height) / 2;
    controlpaint::DrawTextureTinted(
        _eye, QRectangle(right - _eye->width + 1, top, right, top + _eye->height - 1), colour);
  }
  // With the character and the rig excluded and no reference pose present, only bind poses are
  // left. They get this mark because one of them serves as reference in that case.
  if (_bindRefPose && !character->FindRefPose() && Item(item) != character->GetRigPseudoAnim()) {
    // The width of the eye is subtracted even on rows that show none, so the marks stay in one
    // column and never lie under an eye.
    const int right = rect.right - CRenderEngine::CharacterListCtrlIconRightOffsetWhenBindPoseUsedAsRef -
                      (_eye ? _eye->width : 0);
    const int top = rect.top + (height - _bindRefPose->height) / 2;
    controlpaint::DrawTextureTinted(
        _bindRefPose, QRectangle(right - _bindRefPose->width + 1, top, right, top + _bindRefPose->height - 1),
        colour);
  }
}

void CCharacterListCtrl::GetTextColor(void* item, RGBAi& colour, bool) {
  const CCharacter* current = GetCurrentCharacter();
  // The colour passed in is left unchanged unless the row is the current character or its current
  // pose.
  if (!item || !current) return;
  if (Item(item) == current || IsFocus(item)) colour = CInterfaceDrawEngine::colorHighlight;
}

void CCharacterListCtrl::Paint() {
  // After ClearEntries the list would be painted empty until the next refresh, so the rows are
  // rebuilt here first. A dirty list that still has rows waits for OnRefresh.
  if (IsContentDirty() && GetEntries().empty()) UpdateContent();
  CRenderTreeCtrl::Paint();
}

// ---- Menu and refresh ----

void CCharacterListCtrl::OnRightClickMenu(QPoint point, unsigned part) {
  const unsigned row = RowOfPart(part);
  if (row == NoRow || row >= GetEntries().size()) return;
  void* item = GetEntries()[row].item;
  if (!CanRename(item)) return;
  static const unsigned entries[] = {kRenameEntry, 0};
  auto* menu = new CContextMenu(new CContextMenuCallback<CCharacterListCtrl>(this), entries, 0, 0, 0, 0);
  menu->SetOwner(GetOwner());
  // The item given to Open comes back as userData in OnContextMenuClicked, which is how the rename
  // finds its row.
  menu->Open(point, item);
}

void CCharacterListCtrl::OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) {
  if (id == kRenameEntry) {
    if (userData) SetRenameItem(userData);
    return;
  }
  // Separators and the id 0xFFFFFFFF name no entry and are swallowed here; other ids go on to the
  // tree.
  if (id == CContextMenu::EntrySeparator || id == 0xFFFFFFFFu) return;
  CRenderTreeCtrl::OnContextMenuClicked(context, index, id, userData);
}

void CCharacterListCtrl::OnRefresh() {
  // The pending item is cleared after use, so the rename starts in one refresh only and is not
  // restarted in each frame.
  if (_pendingRename) {
    Focus(_pendingRename);
    SetRenameItem(_pendingRename);
    _pendingRename = nullptr;
  }
  // The rows are reconciled in every frame; the tree redraws for changed rows, and the marks drawn
  // from the characters' state are compared here, so that an idle frame redraws nothing.
  SetContentDirty();
  CRenderTreeCtrl::OnRefresh();
  // The marks are taken after the base refresh so that they describe the reconciled rows. The
  // vectors also differ when the number of rows has changed.
  std::vector<unsigned> marks = RowMarks();
  if (marks != _drawnMarks) {
    _drawnMarks = std::move(marks);
    Invalidate();
  }
}

// Packs the state that the drawing code reads for each row into bits. The reference pose row of
// the current character, when it is the current pose, gives 0x1 + 0x4 + 0x10 + 0x40 = 0x55, and
// 0x5D if a bind pose exists too. New state shown in a row needs a bit here, or its change may not
// cause a redraw.
std::vector<unsigned> CCharacterListCtrl::RowMarks() {
  const CCharacter* current = GetCurrentCharacter();
  std::vector<unsigned> marks;
  marks.reserve(GetEntries().size());
  for (const Entry& entry : GetEntries()) {
    const CDataObject* object = Item(entry.item);
    const CCharacter* character = CharacterOf(entry.item);
    unsigned mark = 0;
    if (IsCurrentPoseRow(entry.item)) mark |= 0x1;
    if (current && object == current) mark |= 0x2;
    if (IsFocus(entry.item)) mark |= 0x40;
    if (character) {
      if (character->FindRefPose()) mark |= 0x4;
      if (character->FindBindPose()) mark |= 0x8;
      if (object == character->FindRefPose()) mark |= 0x10;
      if (object == character->GetRigPseudoAnim()) mark |= 0x20;
    }
    marks.push_back(mark);
  }
  return marks;
}

void CCharacterListCtrl::OnSelectionChanged() {
  ClearEntries();
  Invalidate();
}

// A change on a character or pose redraws at once. A change on another object only marks the
// content for reconciling, which redraws if a row turns out different.
void CCharacterListCtrl::OnValueChanged(const CDataObject* object, const CAtom&) {
  if (object && (object->IsKindOf(CCharacter::ClassReg()) || object->IsKindOf(CCharacterPose::ClassReg())))
    Invalidate();
  if (object && object->IsKindOf(CDataObject::ClassReg())) SetContentDirty();
}

void CCharacterListCtrl::OnHierarchyChanged(CDataObject*, CDataObject* object) {
  // An object without a parent has been taken out of the tree of objects. Its rows go first, since
  // they hold bare pointers that would dangle once it is deleted.
  if (object && !object->GetParent()) DropItemRows(object);
  if (object && (object->IsKindOf(CCharacter::ClassReg()) || object->IsKindOf(CCharacterPose::ClassReg()))) {
    ClearEntries();
    Invalidate();
  }
}

void CCharacterListCtrl::OnProxyTargetChanged(const CRefProxyBase*) {
  // The pending item belongs to the previous scene, as do the rows, so keeping it would start a
  // rename on an object no longer listed.
  _pendingRename = nullptr;
  ClearEntries();
  Invalidate();
}

// ---- The window ----

CDialogReg<CCharacterBankDialog> CCharacterBankDialog::DialogReg(nullptr, 0);

CCharacterBankDialog::CCharacterBankDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  const QString create = QStringLiteral("Aux_Common_Create.png");
  _create =
      new CRenderButtonStampBox(this, CLocalString(CreateText), QStringLiteral("Base_Char.png"), create);
  _addRef = new CRenderButtonStampBox(this, CLocalString(AddRefText), QStringLiteral("Base_Ref.png"), create);
  auto* remove =
      new CRenderButtonStampBoxRedAux(this, CLocalString(DeleteRefText), QStringLiteral("Base_Ref.png"),
                                      QStringLiteral("Aux_Common_Delete.png"));
  remove->SetRedOnlyWhenPushed(false);
  _deleteRef = remove;
  // The buttons carry their actions themselves, so the window needs no click handler for them.
  _create->SetActionInfo(&CActionCharacterBankCreateCharacter::ActionInfo);
  _addRef->SetActionInfo(&CActionCharacterBankAddRefPose::ActionInfo);
  _deleteRef->SetActionInfo(&CActionCharacterBankDeleteRefPose::ActionInfo);
  _list = new CCharacterListCtrl(this);
  // The size bar finds the list by name, so it must be given the same NameText that the list
  // passes to its own base constructor.
  new CRenderSizeBar(this, CLocalString(SizeBarText), CLocalString(CCharacterListCtrl::NameText));
  ModifyDialogStyle(DialogHelpButton, 0);
}

// Null covers a missing dialog manager, a window that is not open and a dialog of another type.
CCharacterBankDialog* CCharacterBankDialog::FindOpen() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CCharacterBankDialog*>(manager->FindDialog(&DialogReg)) : nullptr;
}

QString CCharacterBankDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/character-bank");
}

// Keys that reach the window are passed to the list, so the tree can be used from the keyboard
// while the window has the input. Without a list the key is reported as not handled.
bool CCharacterBankDialog::OnKeyDown(int key, int repeatCount, unsigned flags) {
  return _list ? _list->OnKeyDown(key, repeatCount, flags) : false;
}
