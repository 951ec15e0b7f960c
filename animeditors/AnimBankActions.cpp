/*
 * Carries out the animation bank's commands on the animations and folders kept under a character's
 * animation folder. Selection lives in the object tree itself: a selected object has a
 * CAnimSelection child, which the commands add, look for or erase. SelfExec, where defined here,
 * picks up the current character or scene and sends it through the action manager; an Execute that
 * needs parameters reads them in the order they were packed. The two creating commands hand their
 * new object back through `results`, which lets RunAndRename start the in-place rename in the open
 * bank window.
 */
#include "animeditors/AnimBankActions.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/AnimBankListCtrl.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/ReadParameterChecked.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/RenderDialog.h"

#include <algorithm>
#include <set>

CUserActionInfo<CActionDeselectAllAnims> CActionDeselectAllAnims::ActionInfo("CActionDeselectAllAnims", 0);
CUserActionInfo<CActionSelectAnimArray> CActionSelectAnimArray::ActionInfo("CActionSelectAnimArray", 0);
CUserActionInfo<CActionDeselectAnimArray> CActionDeselectAnimArray::ActionInfo("CActionDeselectAnimArray", 0);
CUserActionInfo<CActionOpenFolder> CActionOpenFolder::ActionInfo("CActionOpenFolder", 0);
CUserActionInfo<CActionAnimBankRename> CActionAnimBankRename::ActionInfo("CActionAnimBankRename", 0);
CUserActionInfo<CActionAnimBankReparent> CActionAnimBankReparent::ActionInfo("CActionAnimBankReparent", 0);
CUserActionInfo<CActionAnimBankCreateAnim> CActionAnimBankCreateAnim::ActionInfo("CActionAnimBankCreateAnim",
                                                                                 0);
CUserActionInfo<CActionAnimBankCopyAnim> CActionAnimBankCopyAnim::ActionInfo("CActionAnimBankCopyAnim", 0);
CUserActionInfo<CActionAnimBankImportAnim> CActionAnimBankImportAnim::ActionInfo(
    "CActionAnimBankImportAnim", CUserActionInfoBase::FlagSynchronous);
CUserActionInfo<CActionAnimBankExportAnim> CActionAnimBankExportAnim::ActionInfo(
    "CActionAnimBankExportAnim", CUserActionInfoBase::FlagSynchronous);
CUserActionInfo<CActionAnimBankCreateFolder> CActionAnimBankCreateFolder::ActionInfo(
    "CActionAnimBankCreateFolder", 0);
CUserActionInfo<CActionAnimBankDelete> CActionAnimBankDelete::ActionInfo("CActionAnimBankDelete", 0);

namespace {

const QString kNewAnimation = QStringLiteral("New animation");
const QString kNewFolder = QStringLiteral("New folder");
const QString kFirstLayer = QStringLiteral("All");

// Without a log manager the message is dropped, and the command that warned carries on or returns
// just the same.
void LogWarning(const QString& text) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
    log->PostLogMessage(text, CLogProgressManager::LogWarning, false);
}

// The object list of a selection command; null (with a warning) when a logged path is unknown.
std::vector<CDataObject*>* ReadObjectList(const CParamListBase& params, const char* command) {
  std::vector<CDataObject*>* objects = nullptr;
  // Starts true so that only a failed check by the reader turns the whole list down; one unknown
  // path is enough to leave every object untouched.
  bool ok = true;
  params.ReadParams(1, new CReadParameterChecked<std::vector<CDataObject*>*>(&objects, &ok));
  if (!ok) {
    LogWarning(QStringLiteral("%1: an animation or folder of the list no longer exists; nothing changed.")
                   .arg(QLatin1String(command)));
    return nullptr;
  }
  // The pointer can still be null here, without a warning, so callers test it before they loop.
  return objects;
}

// Stays null when no character was read; each caller checks for that itself.
CCharacter* ReadCharacter(const CParamListBase& params) {
  CCharacter* character = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CCharacter*>(&character));
  return character;
}

// Goes through the action manager instead of calling Execute directly. When `results` is given,
// the caller must delete the list it receives, as RunAndRename does.
void Run(const CUserActionInfoBase& info, const CParamList& params, CParamList** results = nullptr) {
  CUserActionManager::Get()->ExecuteAction(info, params, results);
}

// The CAnimSelection child is the mark of selection; a null object counts as not selected.
bool HasAnimSelection(const CDataObject* object) {
  return object && object->GetChild(CAnimSelection::ClassReg()) != nullptr;
}

// An object already marked is left alone, so repeated calls or duplicates in a list do not add a
// second mark.
void Select(CDataObject* object) {
  if (!object || HasAnimSelection(object)) return;
  CAnimSelection::Create_()->SetParent(object);
}

void DeselectAll(CDataObject* scene) {
  if (CSelectionManager* manager = scene ? CSelectionManager::GetOfDocumentScene(scene) : nullptr)
    manager->DeselectAllAnims();
}

// Asks about the whole current scene, not just the current character. The copy, export and delete
// commands use it to decide whether they can run.
bool AnySelection() {
  CDataObject* scene = animbank::CurrentScene();
  CSelectionManager* manager = scene ? CSelectionManager::GetOfDocumentScene(scene) : nullptr;
  return manager && manager->GetAnimSelectionCount() > 0;
}

// The open bank window's list, or null.
CAnimListCtrl* OpenBankList() {
  // Any missing link (no dialog manager, no registered dialog class, window not open) gives null.
  // RunAndRename then skips the rename, and the created object keeps its default name.
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDialogRegBase* reg = CDialogRegBase::FindByClassName(QStringLiteral("CAnimBankDialog"));
  CRenderDialog* dialog = manager && reg ? manager->FindDialog(reg) : nullptr;
  return dialog ? CAnimListCtrl::FindIn(dialog) : nullptr;
}

// Runs a creating command on the current character and starts the in-place rename of what it made
// in the open bank window.
template <class Result>
void RunAndRename(const CUserActionInfoBase& info) {
  CCharacter* character = animbank::CurrentCharacter();
  if (!character) return;
  CParamList* result = nullptr;
  Run(info, CParamList(1, new CParameterDirect<CCharacter*>(character)), &result);
  // The list stays null when the command created nothing, for example when the character has no
  // animation folder.
  if (!result) return;
  // `Result` must be the very pointer type the command stored in its results, since the value is
  // read back with that type.
  Result created = nullptr;
  result->ReadParams(1, new CReadParameterDirect<Result>(&created));
  // Only the parameter list is freed; the created object belongs to the document and its pointer
  // has already been read out.
  delete result;
  if (CAnimListCtrl* list = created ? OpenBankList() : nullptr) {
    // The new item gets the focus first, then its name is opened for editing.
    list->Focus(created);
    list->SetRenameItem(created);
  }
}

}  // namespace

namespace animbank {

// "Walk 2" passes; "Walk/Run", a name with a tab in it and the empty name do not. A name made only
// of spaces passes.
bool IsAcceptableName(const QString& name) {
  if (name.isEmpty()) return false;
  for (const QChar c : name)
    if (c == QLatin1Char('/') || c.category() == QChar::Other_Control) return false;
  return true;
}

std::vector<CDataObject*> SelectedItems(CDataObject* scene) {
  std::vector<CDataObject*> items;
  CSelectionManager* manager = scene ? CSelectionManager::GetOfDocumentScene(scene) : nullptr;
  if (!manager) return items;
  // Each selection is a child of the object it marks, so its parent is the selected item. Empty
  // slots and selections without a parent are skipped. An object bearing two marks would be listed
  // twice.
  const auto& selections = manager->GetAnimSelections();
  for (size_t i = 0; i < selections.GetCount(); ++i)
    if (CAnimSelection* selection = selections[i])
      if (CDataObject* item = selection->GetParent()) items.push_back(item);
  return items;
}

CCharacter* CurrentCharacter() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  // The cast gives null both when nothing is current and when the current object is of another
  // type.
  return manager ? dynamic_cast<CCharacter*>(manager->GetCurrentCharacter()) : nullptr;
}

CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CScene*>(manager->GetCurrentScene()) : nullptr;
}

}  // namespace animbank

// ---- Selection ----

void CActionDeselectAllAnims::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  DeselectAll(scene);
}

void CActionSelectAnimArray::Execute(const CParamListBase& params, CParamList**) {
  // Adds to the present selection and does not clear it first. Null entries in the list are
  // skipped by Select.
  if (std::vector<CDataObject*>* objects = ReadObjectList(params, "SelectAnimArray"))
    for (CDataObject* object : *objects) Select(object);
}

void CActionDeselectAnimArray::Execute(const CParamListBase& params, CParamList**) {
  // Objects that are null or not selected are passed over; for the others the mark itself is
  // erased, never the object.
  if (std::vector<CDataObject*>* objects = ReadObjectList(params, "DeselectAnimArray"))
    for (CDataObject* object : *objects)
      if (CDataObject* selection = object ? object->GetChild(CAnimSelection::ClassReg()) : nullptr)
        selection->Erase();
}

// ---- Folders, renames and moves ----

void CActionOpenFolder::Execute(const CParamListBase& params, CParamList**) {
  CDummy* folder = nullptr;
  bool open = false;
  params.ReadParams(2, new CReadParameterDirect<CDummy*>(&folder), new CReadParameterDirect<bool>(&open));
  // The member is written only when the state really differs, so opening an open folder changes
  // nothing.
  if (folder && folder->IsOpened() != open) SetMemberValue(folder, CDummy::__Opened, open);
}

void CActionAnimBankRename::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* item = nullptr;
  QString name;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&item),
                    new CReadParameterDirect<QString>(&name));
  if (!item) return;
  if (!animbank::IsAcceptableName(name)) {
    LogWarning(QStringLiteral("Rename: a name may not be empty nor hold \"/\" or a control character; \"%1\" "
                              "keeps its name.")
                   .arg(item->GetName().GetName()));
    return;
  }
  // Validating an in-place rename without a change keeps the name (no unique suffix added).
  if (item->GetName().GetName() != name) item->SetName(CAtom(name));
}

void CActionAnimBankReparent::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* item = nullptr;
  CDataObject* destination = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&item),
                    new CReadParameterDirect<CDataObject*>(&destination));
  if (!item || !destination) return;
  // A folder moved into itself or its own content would leave the document's tree.
  if (item->IsAncestor(destination)) {
    LogWarning(QStringLiteral("Move: \"%1\" cannot go into itself or its own content.")
                   .arg(item->GetName().GetName()));
    return;
  }
  // An item already in the destination is not attached again, but the steps below still run and
  // may open the folder.
  if (item->GetParent() != destination) item->SetParent(destination);
  // A folder directly under a character is the root of its bank and is left as it is. Any other
  // closed folder is opened, so that the item just moved into it can be seen.
  const CDataObject* above = destination->GetParent();
  auto* folder = dynamic_cast<CDummy*>(destination);
  if (folder && !(above && above->IsKindOf(CCharacter::ClassReg())) && !folder->IsOpened())
    SetMemberValue(folder, CDummy::__Opened, true);
}

// ---- New animation ----

CAnimation* CActionAnimBankCreateAnim::CreateAnim(CCharacter* character) {
  CDummy* root = character ? character->GetAnimDummy() : nullptr;
  // Nothing has been changed yet at this point; Execute turns the null into a warning.
  if (!root) return nullptr;
  // The old selection goes first and the new animation is marked at the end, which leaves it as
  // the only one selected.
  DeselectAll(character->GetScene<CFileObject>());
  CAnimation* animation = CAnimation::Create_();
  animation->SetParent(root);
  animation->SetName(CAtom(kNewAnimation));
  // If no layer comes back, the animation stays without layer or tracks but still becomes current
  // and selected.
  CAnimStack* stack = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(stack, index, animation);
  if (stack) {
    stack->SetName(CAtom(kFirstLayer));
    stack->TimeArrayAddKey(0, 1);
    const auto& controllers = character->GetControllers();
    // Counts down with an unsigned index: three controllers are visited as 2, 1, 0, and with none
    // the body never runs. The test compares before the decrement, so the wrapped value is not
    // used as an index.
    for (size_t i = controllers.GetCount(); i-- > 0;) {
      CObject3D* controller = controllers.GetAt(i);
      // Audio objects and the like have no move-rotate-scale track.
      if (controller && !controller->HasNoMRSTrack()) controller->CreateTrack(stack);
    }
    // Runs once, after every controller has had its track created.
    stack->CleanTrackList();
  }
  character->SetCurrentAnim(animation);
  Select(animation);
  return animation;
}

void CActionAnimBankCreateAnim::Execute(const CParamListBase& params, CParamList** results) {
  CAnimation* animation = CreateAnim(ReadCharacter(params));
  if (!animation) {
    LogWarning(QStringLiteral("New animation: no character was given; nothing changed."));
    return;
  }
  // The list is built only for a caller that asked for it; otherwise nobody would free it.
  if (results) *results = new CParamList(1, new CParameterDirect<CAnimation*>(animation));
}

bool CActionAnimBankCreateAnim::CanSelfExec() {
  return animbank::CurrentCharacter() != nullptr;
}

void CActionAnimBankCreateAnim::SelfExec() {
  // The type given here has to match the one Execute stores in its results.
  RunAndRename<CAnimation*>(ActionInfo);
}

// ---- Duplicate ----

void CActionAnimBankCopyAnim::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = ReadCharacter(params);
  CDataObject* scene = character ? character->GetScene<CFileObject>() : nullptr;
  if (!scene) return;
  // The items must be collected before DeselectAll below, which removes the marks they are found
  // by.
  std::vector<CDataObject*> items = animbank::SelectedItems(scene);
  // A selected folder is copied with its whole content: what it holds is not copied again.
  std::vector<CDataObject*> kept;
  // With folder A and an animation inside it both selected, only A is kept, because copying both
  // would duplicate the animation twice. Only folders count as containers here, and an item listed
  // twice is kept once.
  for (CDataObject* item : items) {
    const bool inside = std::any_of(items.begin(), items.end(), [item](const CDataObject* other) {
      return other != item && dynamic_cast<const CDummy*>(other) && other->IsAncestor(item);
    });
    if (!inside && std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(item);
  }
  // The marks move from the originals to the copies: all are cleared here, then each copy gets its
  // own in the loop.
  DeselectAll(scene);
  // Read once before the loop, because making a copy current changes what GetCurrentAnim would
  // return.
  CAnimation* current = character->GetCurrentAnim();
  for (CDataObject* item : kept) {
    CDataObject* parent = item->GetParent();
    // The copy is placed beside its original, under the same parent. An item without a parent, or
    // one whose copy fails, is skipped and the others go on.
    CDataObject* copy = parent ? item->CopyHierarchy(parent) : nullptr;
    if (!copy) continue;
    Select(copy);
    // Only a directly copied item is compared: when the current animation lies inside a copied
    // folder, the original stays current. The cast relies on the copy being of the same class as
    // the item.
    if (item == current) character->SetCurrentAnim(static_cast<CAnimation*>(copy));
  }
}

bool CActionAnimBankCopyAnim::CanSelfExec() {
  return AnySelection();
}

void CActionAnimBankCopyAnim::SelfExec() {
  if (CCharacter* character = animbank::CurrentCharacter())
    Run(ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(character)));
}

// ---- Import and export ----

void CActionAnimBankImportAnim::Execute(const CParamListBase&, CParamList**) {
  // The work is left to the workspace manager and the parameters are not read; without a manager
  // nothing happens.
  if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->ImportPOANFile();
}

bool CActionAnimBankImportAnim::CanSelfExec() {
  const CCharacter* character = animbank::CurrentCharacter();
  // Importing is offered only for a character that has at least one controller.
  return character && character->GetControllers().GetCount() > 0;
}

void CActionAnimBankImportAnim::SelfExec() {
  if (CCharacter* character = animbank::CurrentCharacter())
    Run(ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(character)));
}

void CActionAnimBankExportAnim::Execute(const CParamListBase&, CParamList**) {
  if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->ExportPOANFile();
}

bool CActionAnimBankExportAnim::CanSelfExec() {
  return AnySelection();
}

void CActionAnimBankExportAnim::SelfExec() {
  // The character may be null here; Execute does not read its parameters, so that makes no
  // difference to it.
  Run(ActionInfo, CParamList(1, new CParameterDirect<CCharacter*>(animbank::CurrentCharacter())));
}

// ---- New folder ----

void CActionAnimBankCreateFolder::Execute(const CParamListBase& params, CParamList** results) {
  CCharacter* character = ReadCharacter(params);
  CDummy* root = character ? character->GetAnimDummy() : nullptr;
  if (!root) {
    LogWarning(QStringLiteral("New folder: no character was given; nothing changed."));
    return;
  }
  CDummy* folder = CDummy::Create_();
  // New folders go directly under the character's animation folder, whatever is selected. Unlike a
  // new animation, a new folder leaves the selection as it was.
  folder->SetParent(root);
  folder->SetName(CAtom(kNewFolder));
  // RunAndRename reads this back as a `CDummy*` and then frees the list.
  if (results) *results = new CParamList(1, new CParameterDirect<CDummy*>(folder));
}

bool CActionAnimBankCreateFolder::CanSelfExec() {
  return animbank::CurrentCharacter() != nullptr;
}

void CActionAnimBankCreateFolder::SelfExec() {
  RunAndRename<CDummy*>(ActionInfo);
}

// ---- Delete ----

void CActionAnimBankDelete::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  // The character comes from the scene passed in, not from the dialog manager, so the command
  // depends on its parameter alone.
  const CCharacter* character = scene ? scene->GetCurrentCharacter() : nullptr;
  CDummy* root = character ? character->GetAnimDummy() : nullptr;
  // Only what the bank shows: selections left on other characters' animations stay untouched.
  if (root)
    root->RemoveObjectsInHierarchyIf([](const CDataObject* object) { return HasAnimSelection(object); });
}

bool CActionAnimBankDelete::CanSelfExec() {
  // True for a selection anywhere in the scene. If none of it lies under the current character,
  // the command runs but finds nothing to remove.
  return AnySelection();
}

void CActionAnimBankDelete::SelfExec() {
  if (CScene* scene = animbank::CurrentScene())
    Run(ActionInfo, CParamList(1, new CParameterDirect<CScene*>(scene)));
}
