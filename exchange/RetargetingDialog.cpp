/*
 * Lets the user pair the controllers of two characters and start a retargeting from those pairs.
 * The opening action gathers the scene's characters, the creator trims them and settles on a
 * source and a target, then builds the window and applies the matchings stored for that pair. A
 * later choice in either combo runs the same two creator steps on the open window. PrepareDialog
 * must come before StartAndFillDialog, and the vectors given to it must still be alive then. The
 * retarget button hands over the source rows and target rows as two parallel arrays.
 */
#include "exchange/RetargetingDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceManager.h"
#include "exchange/MatchingLists.h"
#include "exchange/Retargeting.h"
#include "exchange/RetargetingPreferences.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/RetargetingMatching.h"
#include "scene/Scene.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderCheckBoxData.h"

#include <algorithm>
#include <map>

CUserActionInfo<CActionStartRetargetingDialog> CActionStartRetargetingDialog::ActionInfo(
    "CActionStartRetargetingDialog", 0x41);
CDialogReg<CPOANImportDialog> CPOANImportDialog::DialogReg(nullptr, 0);

namespace {

constexpr unsigned kTextTwoCharactersNeeded = 992;

CDataObject* CurrentSceneOfDialogs() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? manager->GetCurrentScene() : nullptr;
}

// Walks the tree depth first, parent before children. The descent does not depend on the filter,
// so a character below a skipped one is still found.
void CollectCharacters(CDataObject* object, std::vector<CCharacter*>& characters) {
  for (CDataObject* child : object->GetChildren()) {
    // A character read from an animation exchange file is hidden and never saved: not a choice.
    if (child->IsKindOf(CCharacter::ClassReg()) &&
        !(child->GetObjectFlags() & CDataObject::ObjectFlagNotStored))
      characters.push_back(static_cast<CCharacter*>(child));
    CollectCharacters(child, characters);
  }
}

// Keeps the character's own controller order and drops null entries. An empty result, also given
// for a null character, is what makes PrepareDialog discard that character.
std::vector<CDataObject*> ListedControllers(const CCharacter* character) {
  std::vector<CDataObject*> list;
  if (!character) return list;
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (uint32_t i = 0; i < controllers.GetCount(); ++i)
    if (CObject3D* controller = controllers.GetAt(i); controller && controller->POAN_IsMatchable())
      list.push_back(controller);
  return list;
}

// The animation bank's preference node and its "SkipRetargetingAlignRefPosesWindow" member, found
// by name: the bank lives beside this folder.
CDataObject* BankPreferences() {
  // The lookup yields null when no such class is registered; the preferences are then left alone
  // and callers get null.
  CDataObjectRegBase* reg = CDataObjectRegBase::GetDataObjectReg(CAtom("class CAnimBankPreferences"));
  CPreferences* preferences = reg ? CPreferences::Get() : nullptr;
  return preferences ? preferences->GetPrefNodeOfClass(reg) : nullptr;
}

const CAtom& SkipMember() {
  static const CAtom name("SkipRetargetingAlignRefPosesWindow");
  return name;
}

}  // namespace

// ---- Opening action ----

std::vector<CCharacter*> CActionStartRetargetingDialog::SortedCharacters(CDataObject* scene) {
  std::vector<CCharacter*> characters;
  if (scene) CollectCharacters(scene, characters);
  std::sort(characters.begin(), characters.end(), CDataObject::DataObjectComp());
  return characters;
}

// Counts characters without looking at their controllers, so Execute can still end with the
// warning when PrepareDialog drops some of them.
bool CActionStartRetargetingDialog::CanSelfExec() {
  return SortedCharacters(CurrentSceneOfDialogs()).size() >= 2;
}

void CActionStartRetargetingDialog::SelfExec() {
  // If the current scene is not a CScene the cast passes null, and Execute then finds no
  // characters and posts the warning.
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo,
      CParamList(1, new CParameterDirect<CScene*>(dynamic_cast<CScene*>(CurrentSceneOfDialogs()))), nullptr);
}

void CActionStartRetargetingDialog::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  std::vector<CCharacter*> characters = SortedCharacters(scene);
  CPOANDialogCreator creator;
  // Declared beside the creator because it keeps pointers to both vectors until StartAndFillDialog
  // has read them.
  std::vector<CDataObject*> sources, stock;
  bool prepared = false;
  // The default pair is read only once there are characters to read it from.
  if (!characters.empty()) {
    // First and last in sorted order are the starting pair given to the scene's lookup.
    // PrepareDialog checks whatever pair results, so a character that is no longer listed does no
    // harm here.
    CCharacter* source = characters.front();
    CCharacter* target = characters.back();
    scene->GetLastPOANCharactersUsed(source, target);
    prepared = creator.PrepareDialog(characters, source, target, sources, stock);
  }
  if (!prepared) {
    CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(kTextTwoCharactersNeeded)),
                                               CLogProgressManager::LogWarning, true);
    return;
  }
  // PrepareDialog has already trimmed this same vector, so the combos offer only characters that
  // have matchable controllers.
  creator.StartAndFillDialog(characters, nullptr);
}

// ---- Creator ----

bool CPOANDialogCreator::PrepareDialog(std::vector<CCharacter*>& characters, CCharacter* source,
                                       CCharacter* target, std::vector<CDataObject*>& sourceObjects,
                                       std::vector<CDataObject*>& stockObjects) {
  // Edits the caller's list in place. From here on both ends of the pair have at least one
  // controller to show.
  characters.erase(std::remove_if(characters.begin(), characters.end(),
                                  [](CCharacter* c) { return !c || ListedControllers(c).empty(); }),
                   characters.end());
  if (characters.size() < 2) return false;
  const auto listed = [&](CCharacter* c) {
    return std::find(characters.begin(), characters.end(), c) != characters.end();
  };
  // The source is settled first so that the target's fallback can avoid it. With the list A, B and
  // a pair where neither is listed, the source becomes A, and the target then finds A taken and
  // becomes B. If only the source is unlisted and the target is A, the source becomes B.
  if (!listed(source)) source = characters[0] == target ? characters[1] : characters[0];
  if (!listed(target)) target = characters[0] == source ? characters[1] : characters[0];
  stockObjects = ListedControllers(target);
  sourceObjects = ListedControllers(source);
  _source = source;
  _target = target;
  // Only addresses are kept; the caller owns the vectors.
  _sourceObjects = &sourceObjects;
  _stockObjects = &stockObjects;
  return true;
}

// A null dialog means create one; otherwise the given window is refilled and keeps its combos,
// position and character list. Returns null when there is no main root window to create it in.
CPOANImportDialog* CPOANDialogCreator::StartAndFillDialog(const std::vector<CCharacter*>& characters,
                                                          CPOANImportDialog* dialog) {
  const bool created = dialog == nullptr;
  if (created) {
    CRenderControl* root = CHostServices::GetMainRoot();
    if (!root) return nullptr;
    dialog = static_cast<CPOANImportDialog*>(CPOANImportDialog::DialogReg.CreateDialog(root));
    // The combos and character array must exist before the code below asks the dialog for its
    // source and target characters.
    dialog->SetCharacterList(characters, _source, _target);
  }
  static const std::vector<CDataObject*> kNone;
  dialog->Initialize(CLocalString(CPOANImportDialog::TitleText), CLocalString(CPOANImportDialog::SourceLabel),
                     _sourceObjects ? *_sourceObjects : kNone, CLocalString(CPOANImportDialog::StockLabel),
                     _stockObjects ? *_stockObjects : kNone, CLocalString(CPOANImportDialog::TargetLabel),
                     !created);
  CCharacter* source = dialog->GetSourceOrTargetCharacter(true);
  CCharacter* target = dialog->GetSourceOrTargetCharacter(false);
  if (source && target) {
    // Runs before the search so that matching tables it brings into the scene are among those
    // found below the source.
    if (CRetargetingPreferences* node = CRetargetingPreferencesManager::Get()->GetPrefNode(source, target))
      node->MatchingFileToScene();
    std::vector<CRetargetingMatching*> tables;
    source->GetChildrenOfKindRec(tables);
    // Tables for other targets are passed over. If several name this target, they are applied in
    // turn and a later one wins on the rows they share.
    for (CRetargetingMatching* table : tables)
      if (table->GetTargetCharacter() == target) dialog->OverrideMatchPOAN(table);
  }
  if (created) {
    const QRectangle client = CHostServices::GetClientRect();
    const QRectangle& own = dialog->GetLocalRect();
    // Centres the window: a client width of 1000 and a window width of 400 give a left edge of
    // 300.
    dialog->MoveWindow((client.Width() - own.Width()) / 2, (client.Height() - own.Height()) / 2);
    // Reached only on creation, so changing a character in the combos does not bring the advice up
    // again.
    if (!CRenderMsgBoxRetargetingAlignRefPoses::IsSkipped())
      new CRenderMsgBoxRetargetingAlignRefPoses(CHostServices::GetMainRoot());
  }
  return dialog;
}

// ---- Character combo ----

CRenderComboTextStringRetargeting::CRenderComboTextStringRetargeting(CRenderControl* parent,
                                                                     const CLocalString& label,
                                                                     std::vector<QString>& names)
    : CRenderComboTextString(parent, label, names),
      _dialog(dynamic_cast<CPOANImportDialog*>(parent)),
      _character(this),
      _scene(this) {
  SizeToTexts(names);
  _scene = CurrentSceneOfDialogs();
}

// While the flag is set WriteValue returns before refilling, so a selection made by code is not
// taken for a user's choice.
void CRenderComboTextStringRetargeting::ShowIndex(int index) {
  _quiet = true;
  SetSel(index);
  _quiet = false;
}

void CRenderComboTextStringRetargeting::WriteValue() {
  CRenderComboTextString::WriteValue();
  if (_quiet || !_dialog) return;
  std::vector<CCharacter*> characters =
      CActionStartRetargetingDialog::SortedCharacters(CurrentSceneOfDialogs());
  CPOANDialogCreator creator;
  std::vector<CDataObject*> sources, stock;
  const int sourceIndex = _dialog->GetSourceCombo() ? _dialog->GetSourceCombo()->GetCurrentIndex() : -1;
  const int targetIndex = _dialog->GetTargetCombo() ? _dialog->GetTargetCombo()->GetCurrentIndex() : -1;
  // The combo indices refer to this list, from which the names were made, not to the freshly
  // collected one, whose order or length may differ. The reference stays good through the refill
  // because only SetCharacterList replaces the list.
  const std::vector<CCharacter*>& offered = _dialog->GetCharacters();
  CCharacter* source =
      sourceIndex >= 0 && size_t(sourceIndex) < offered.size() ? offered[size_t(sourceIndex)] : nullptr;
  CCharacter* target =
      targetIndex >= 0 && size_t(targetIndex) < offered.size() ? offered[size_t(targetIndex)] : nullptr;
  // An index out of range arrives as null and is replaced by a fallback. Failure means fewer than
  // two usable characters remain, so the window closes and nothing of it is used afterwards.
  if (!creator.PrepareDialog(characters, source, target, sources, stock)) {
    _dialog->DestroyWindow();
    return;
  }
  creator.StartAndFillDialog(characters, _dialog);
  // Moves the watched reference to the new choice; otherwise changes to the former character would
  // still decide when the window closes.
  const int index = GetCurrentIndex();
  _character = index >= 0 && size_t(index) < offered.size() ? offered[size_t(index)] : nullptr;
}

// Closes the window when its rows can no longer be relied on: the character is gone, its
// controller list changed, or the current document is no longer the character's file. A change of
// current character within the same document leaves it open.
void CRenderComboTextStringRetargeting::OnRefValueChanged(const CDataObject* object, const CAtom& member) {
  if (!_dialog || _dialog->IsDestroying()) return;
  CCharacter* character = _character.Get();
  bool close = character == nullptr;
  if (member == CAtom("Controllers") && object == character) close = true;
  if (member == CAtom("CurrentCharacter") && character) {
    CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
    if (!workspace || workspace->GetCurrentDocument() != character->GetFileRoot()) close = true;
  }
  if (close) _dialog->DestroyWindow();
}

void CRenderComboTextStringRetargeting::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CRefOwner::OnRefDeleted(reference, target);
  // Compares the address of the reference, so losing the object held by another reference of this
  // combo does not close the window here.
  if (reference == &_character && _dialog && !_dialog->IsDestroying()) _dialog->DestroyWindow();
}

// ---- Window ----

CPOANImportDialog::CPOANImportDialog(CRenderControl* parent) : CSloughToTargetDialog(parent, TitleText) {
  CDialogManager* manager = CDialogManager::GetOrNot();
  // Follows the dialog manager's current scene; a change arrives in OnProxyTargetChanged, which
  // closes the window.
  _sceneProxy = std::make_unique<CRefProxy<CReference<CDataObject>>>(
      this, manager ? manager->GetCurrentSceneReference() : nullptr);
  _retargetButton =
      new CRenderButtonStampBox(this, CLocalString(RetargetButtonName), QStringLiteral("Base_Bank.png"),
                                QStringLiteral("Aux_Anim_Retargeting.png"));
}

CPOANImportDialog::~CPOANImportDialog() {
  // Releases the proxy first, while the members of the window it was given still exist.
  _sceneProxy.reset();
}

void CPOANImportDialog::SetCharacterList(const std::vector<CCharacter*>& characters, CCharacter* source,
                                         CCharacter* target) {
  _characterArray = characters;
  std::vector<QString> names;
  // Names are added in the order of the character array, so a combo index is also an index into
  // that array.
  for (CCharacter* character : characters) names.push_back(character->GetName().GetName());
  const auto indexOf = [&](CCharacter* c, int absent) {
    const auto it = std::find(characters.begin(), characters.end(), c);
    return it == characters.end() ? absent : int(it - characters.begin());
  };
  // A character not in the list falls back to the first entry as source and the last as target. An
  // empty list gives 0 and -1, which the range checks below turn into null.
  const int sourceIndex = indexOf(source, 0);
  const int targetIndex = indexOf(target, int(characters.size()) - 1);
  _targetCombo = new CRenderComboTextStringRetargeting(this, CLocalString(TargetComboName), names);
  _sourceCombo = new CRenderComboTextStringRetargeting(this, CLocalString(SourceComboName), names);
  _sourceCombo->ShowIndex(sourceIndex);
  _sourceCombo->SetCharacter(sourceIndex >= 0 && size_t(sourceIndex) < characters.size()
                                 ? characters[size_t(sourceIndex)]
                                 : nullptr);
  _targetCombo->ShowIndex(targetIndex);
  _targetCombo->SetCharacter(targetIndex >= 0 && size_t(targetIndex) < characters.size()
                                 ? characters[size_t(targetIndex)]
                                 : nullptr);
}

// Applies a stored table to the rows while keeping each target object in one place, either a row
// or the stock. Example: rows S1-T1 and S2-T2, stock T3, table entry S1-T2. T2 is taken out of the
// second row, T1 goes to the stock and the first row gets T2, leaving S2 empty and the stock at
// T3, T1.
void CPOANImportDialog::OverrideMatchPOAN(CRetargetingMatching* matching) {
  if (!matching) return;
  _userMapping.clear();
  std::map<CDataObject*, CDataObject*> matches;
  matching->GetMatches(matches);
  const CReferenceArray<CDataObject>& sources = matching->GetSources();
  for (uint32_t i = 0; i < sources.GetCount(); ++i) {
    CDataObject* source = sources.GetAt(i);
    if (!source) continue;
    // A source stored without a match gives null, which empties its row below instead of leaving
    // the present target.
    CDataObject* stored = matches.count(source) ? matches[source] : nullptr;
    // Source and target arrays run in parallel, so the position found here is also the target's
    // row. Sources that the window does not show are skipped.
    const auto rowIt = std::find(_sloughArray.begin(), _sloughArray.end(), source);
    if (rowIt == _sloughArray.end()) continue;
    const size_t row = size_t(rowIt - _sloughArray.begin());
    if (row >= _targetArray.size()) continue;
    if (_targetArray[row] != stored) {
      if (stored) {
        const auto inRows = std::find(_targetArray.begin(), _targetArray.end(), stored);
        const auto inStock = std::find(_stockArray.begin(), _stockArray.end(), stored);
        // A stored target found in neither place is not offered by this window; the row then keeps
        // its present target and no user mapping is recorded.
        if (inRows != _targetArray.end())
          *inRows = nullptr;
        else if (inStock != _stockArray.end())
          _stockArray.erase(inStock);
        else
          continue;
      }
      // The displaced target must go back to the stock before the row is overwritten, or it could
      // no longer be chosen.
      if (_targetArray[row]) _stockArray.push_back(_targetArray[row]);
      _targetArray[row] = stored;
    }
    _userMapping[source] = stored;
  }
  CheckHierarchyMatching();
  // The arrays can be changed before the list controls exist; once they do, they must be given the
  // new contents.
  if (_stockList) {
    _stockList->ReplaceList(_stockArray);
    _targetList->ReplaceList(_targetArray);
  }
}

void CPOANImportDialog::EnableButtons(bool enable) {
  if (_retargetButton) _retargetButton->EnableWindow(enable);
}

void CPOANImportDialog::OnMenuButtonClicked(unsigned id) {
  CSloughToTargetDialog::OnMenuButtonClicked(id);
  if (id != RetargetButtonName) return;
  // Parameters go in the order the action reads them: sources, targets, aligned, skipStore.
  // Passing true then false treats the reference poses as coinciding and lets the matching be
  // stored. A null in the target array marks a source that drives nothing.
  CUserActionManager::Get()->ExecuteAction(
      CActionPastePOAN::ActionInfo,
      CParamList(4, new CParameterDirect<std::vector<CDataObject*>*>(&_sloughArray),
                 new CParameterDirect<std::vector<CDataObject*>*>(&_targetArray),
                 new CParameterDirect<bool>(true), new CParameterDirect<bool>(false)),
      nullptr);
}

// Any list other than the source list, the stock included, belongs to the target character.
CDataObject* CPOANImportDialog::GetCharacterForList(const CSloughToTargetDialogSloughList* list) {
  return GetSourceOrTargetCharacter(list == _sloughList);
}

// Gives null while the combos do not exist yet, or when nothing valid is selected; callers have to
// test for it.
CCharacter* CPOANImportDialog::GetSourceOrTargetCharacter(bool source) const {
  const CRenderComboTextStringRetargeting* combo = source ? _sourceCombo : _targetCombo;
  if (!combo) return nullptr;
  const int index = combo->GetCurrentIndex();
  return index >= 0 && size_t(index) < _characterArray.size() ? _characterArray[size_t(index)] : nullptr;
}

void CPOANImportDialog::OnSelectionChanged() {
  // Selection changes can arrive before the lists are built or during teardown, when there is
  // nothing to synchronise.
  if (_destroying || _characterArray.empty() || !_targetList) return;
  CDataObject* scene = _characterArray.front()->GetScene();
  _targetList->SyncSelectionChanged(scene);
  _sloughList->SyncSelectionChanged(scene);
}

void CPOANImportDialog::OnDestroy() {
  // Set before the base class tears the window down, so that callbacks arriving meanwhile neither
  // touch the lists nor destroy the window a second time.
  _destroying = true;
  CSloughToTargetDialog::OnDestroy();
}

void CPOANImportDialog::OnProxyTargetChanged(const CRefProxyBase*) {
  if (!_destroying) DestroyWindow();
}

// Depth-first search that returns the first match. The starting object is compared whatever its
// class, but the descent follows dummies only, so a dummy below some other kind of object is not
// reached.
CDataObject* CPOANImportDialog::RecFindDummy(CDataObject* object, const QString& name) {
  if (!object) return nullptr;
  if (object->GetName().GetName() == name) return object;
  for (CDataObject* child : object->GetChildren()) {
    if (!child->IsKindOf(CDummy::ClassReg())) continue;
    if (CDataObject* found = RecFindDummy(child, name)) return found;
  }
  return nullptr;
}

// ---- Advice box ----

bool CRenderMsgBoxRetargetingAlignRefPoses::IsSkipped() {
  // Without the preference node or its member the answer is false, so the advice is shown.
  CDataObject* node = BankPreferences();
  const auto* skip = node ? static_cast<const bool*>(node->GetMemberPtr(SkipMember())) : nullptr;
  return skip && *skip;
}

CRenderMsgBoxRetargetingAlignRefPoses::CRenderMsgBoxRetargetingAlignRefPoses(CRenderControl* parent)
    : CRenderMsgBox(parent, QString(CLocalString(MessageText)), FlagNoCancel, CLocalString(0u), false) {
  const QRectangle client = GetClientRect();
  // Adds height for the check box below the message: edges of 0 to 299 and 0 to 99 ask for 300 by
  // 120.
  ResizeWindow(client.right - client.left + 1, client.bottom - client.top + 21);
  CDataObject* node = BankPreferences();
  const CMemberAtomBase* member = node ? node->GetMemberData(SkipMember()) : nullptr;
  // Without the bank's preference there is nothing to bind a check box to, and the box appears
  // without one.
  if (member) {
    _skip = new CRenderCheckBoxData(this, CLocalString(SkipText), node, *member);
    // Measured again because the resize above has made the earlier rectangle stale. The check box
    // ends 10 units from the right edge and starts 24 above the bottom.
    const QRectangle box = GetClientRect();
    const QRectangle check = _skip->GetLocalRect();
    _skip->MoveWindow((box.right - box.left) - (check.right - check.left) - 10, (box.bottom - box.top) - 24);
  }
  SetModal();
}
