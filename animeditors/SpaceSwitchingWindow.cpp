// The space-switching dialog's window, its two controls, its registration and the loop check.

#include "animation/SpaceSwitchingDialog.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/AnimBankListCtrl.h"
#include "animeditors/SpaceSwitchingActions.h"
#include "animeditors/SpaceSwitchingControls.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderMsgBox.h"
#include "ui/host/GLHostAccess.h"
#include "views/AnimationSpaces.h"

#include <algorithm>
#include <utility>

// The state of a request, shared by the opening command and the dialog: the command sets it,
// OpenIfWanted tests it, and the dialog resets it to ActionNone whenever a button closes it.
CSpaceSwitchingDialog::ESpaceSwitchingAction CSpaceSwitchingDialog::_spaceSwitchingAction =
    CSpaceSwitchingDialog::ActionNone;
std::vector<CObject3D*> CSpaceSwitchingDialog::_selectedObjects;
CDialogSpaceSwitchingReg<CSpaceSwitchingDialog> CSpaceSwitchingDialog::DialogReg;

namespace {

// Null without a dialog manager, without a current scene, or when the current object is not a
// CScene; callers must handle all three alike.
CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

std::vector<CCharacter*> SceneCharacters() {
  std::vector<CCharacter*> characters;
  if (const CScene* scene = CurrentScene()) scene->GetChildrenOfKindRec(characters);
  return characters;
}

// Whether every 3D object of `scene` can be placed with the spaces it has at `frame` in its
// character's current animation, in either interface context: the drawing transforms' refresh in
// check mode, at a given frame. False when a pass places nothing more (a hierarchy or space loop).
bool SpacesResolveAtFrame(CScene* scene, int frame) {
  std::vector<ObjectAndItsSpaceAndCharacterStruct> list;
  std::vector<const CAnimStack*> stacks;
  FillObjectsWithAnimationSpaces(scene, list, stacks, frame);
  CPomeliaView::PlacedTransforms placed;
  placed.reserve(list.size());
  // An object may have to wait until its space is placed, so passes repeat with `placed` carried
  // over. Each pass must shorten the list, which also bounds the loop. Two objects that are each
  // other's space never leave it: the size stays 2 and the result is false.
  while (!list.empty()) {
    const size_t before = list.size();
    CPomeliaView::ComputeInvalidObjectsRenderGTTs(list, placed, Transform(), true, false);
    if (list.size() == before) return false;
  }
  return true;
}

bool HasSpaceableController(const std::vector<CCharacter*>& characters) {
  for (const CCharacter* character : characters) {
    const CReferenceArray<CObject3D>& controllers = character->GetControllers();
    for (size_t i = 0; i < controllers.GetCount(); ++i) {
      const CObject3D* controller = controllers.GetAt(i);
      // One spaceable controller in any of the characters is enough; null array entries are passed
      // over.
      if (controller && (controller->GetFlags() & CObject3D::FlagSpaceable)) return true;
    }
  }
  return false;
}

}  // namespace

// ---- Combo ----

CRenderComboCharacter::CRenderComboCharacter(CRenderControl* parent, const CLocalString& name)
    : CRenderComboText(parent, name) {
  // No list is linked yet at this point, so this only fills the characters and the selection.
  RefreshValue();
}

CCharacter* CRenderComboCharacter::GetCurrentCharacter() const {
  // With no characters the selection may still be 0; the size test then turns it into null.
  const int index = GetSel();
  return index >= 0 && static_cast<size_t>(index) < _characters.size()
             ? _characters[static_cast<size_t>(index)]
             : nullptr;
}

void CRenderComboCharacter::RefreshValue() {
  _characters = SceneCharacters();
  const CDialogManager* manager = CDialogManager::GetOrNot();
  const CDataObject* current = manager ? manager->GetCurrentCharacter() : nullptr;
  const auto it = std::find(_characters.begin(), _characters.end(), current);
  // A current character outside the scene selects the first item.
  const int index = it != _characters.end() ? static_cast<int>(it - _characters.begin()) : 0;
  // An unchanged index still needs a repaint, since the characters behind it may have been
  // replaced.
  if (index != GetSel()) {
    CRenderCombo::SetSel(index);
  } else {
    Invalidate();
  }
  // Rebuilt even when the index stayed the same, because that index can now stand for another
  // character.
  if (_list) _list->RefreshValue();
}

void CRenderComboCharacter::WriteValue() {
  if (_list) _list->RefreshValue();
}

void CRenderComboCharacter::GetString(unsigned index, QString& text) const {
  text = index < _characters.size() ? _characters[index]->GetName().GetName() : QString();
}

// ---- Space list ----

CRenderListController::CRenderListController(CRenderControl* parent, const CLocalString& name,
                                             CRenderComboCharacter* combo)
    : CRenderListCtrl(parent, name), _combo(combo) {
  ModifyStyle(StyleSingleSelection | StyleFullWidthSelection, 0);
  // Reads the combo's current character, so the combo must be fully built before this list is
  // made.
  RefreshValue();
}

// Without a character only the two fixed rows remain. With controllers A, B and C, where B is not
// spaceable and C is selected, `_rows` holds A alone and GetCount returns 3.
void CRenderListController::RefreshValue() {
  _rows.clear();
  if (CCharacter* character = _combo ? _combo->GetCurrentCharacter() : nullptr) {
    std::vector<CObject3D*> selected;
    CSpaceSwitchingDialog::GetSelectedControllersOfCurrentCharacter(selected);
    const CReferenceArray<CObject3D>& controllers = character->GetControllers();
    for (size_t i = 0; i < controllers.GetCount(); ++i) {
      CObject3D* controller = controllers.GetAt(i);
      if (!controller || !(controller->GetFlags() & CObject3D::FlagSpaceable)) continue;
      // A selected controller is one that will be moved, so offering it would let it become its
      // own space.
      if (std::find(selected.begin(), selected.end(), controller) != selected.end()) continue;
      _rows.push_back(controller);
    }
  }
  // An old row number could name a different controller after the rebuild, so the choice restarts
  // at the character.
  _current = 0;
  RequestScrollUpdate();
  Invalidate();
}

// The fixed rows are tested first so that `index - 2`, which is unsigned, cannot wrap. Row 3 reads
// `_rows[1]`, and a row past the end gives an empty text.
void CRenderListController::GetString(unsigned index, QString& text) const {
  if (index == RowCharacter)
    text = QStringLiteral("Character");
  else if (index == RowParent)
    text = QStringLiteral("Parent");
  else if (index - 2 < _rows.size())
    text = _rows[index - 2]->GetName().GetName();
  else
    text.clear();
}

void CRenderListController::SetCurrentRow(unsigned row) {
  // A row out of range is ignored, which keeps `_current` below GetCount.
  if (row >= GetCount() || row == _current) return;
  _current = row;
  Invalidate();
}

void CRenderListController::SelectDataArray(const std::vector<unsigned>& indices) {
  // The last index wins, and an empty selection keeps the old row, so one row stays current.
  if (!indices.empty()) SetCurrentRow(indices.back());
}

void CRenderListController::ActivateData(unsigned index) {
  SetCurrentRow(index);
}

CObject3D* CRenderListController::GetCurrentSpace() const {
  if (_current == RowCharacter) return _combo ? _combo->GetCurrentCharacter() : nullptr;
  // Null is a real answer here, the hierarchy parent, and is also returned for a row past the end;
  // the caller cannot tell them apart.
  if (_current == RowParent || _current - 2 >= _rows.size()) return nullptr;
  return _rows[_current - 2];
}

// ---- Dialog ----

CSpaceSwitchingDialog::CSpaceSwitchingDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)) {
  ModifyDialogStyle(DialogCloseButton, DialogFoldable);
  SetTitle(QString(CLocalString(TitleText)));
  // The order matters: the list's constructor reads the combo, and the combo can only be linked
  // once the list exists.
  _combo = new CRenderComboCharacter(this, CLocalString(ComboText));
  _list = new CRenderListController(this, CLocalString(ListText), _combo);
  _combo->SetList(_list);
  // The dialog is only ever built to create or change space keys.
  _keyButton = new CRenderButtonStampBox(this, CLocalString(KeyButtonId), QStringLiteral("Base_SpSw.png"),
                                         QStringLiteral("Aux_Jnt_Orient.png"));
  _keyButton->UpdateToolTipText(QString(CLocalString(KeyButtonTip)));
  _sizeBar = new CRenderSizeBar(this, CLocalString(SizeBarText), CLocalString(ListText));
  // Window height minus bar height puts the bar at the bottom edge of the size that Init gives the
  // window.
  _sizeBar->SetBarOffset(CRenderEngine::SpaceSwitchingWindowHeight - CRenderEngine::SizeBarHeight);
}

CSpaceSwitchingDialog::~CSpaceSwitchingDialog() = default;

void CSpaceSwitchingDialog::Init() {
  CGenericDialog::Init();
  ResizeWindow(CRenderEngine::ControlWindowWidth, CRenderEngine::SpaceSwitchingWindowHeight);
  OnResize();
  SetModal();
}

// Each path that closes the dialog sets the action to ActionNone first. Otherwise the next
// OpenIfWanted call would find the request still standing and open the dialog again.
void CSpaceSwitchingDialog::OnMenuButtonClicked(unsigned id) {
  if (id == CloseButtonId) {
    _spaceSwitchingAction = ActionNone;
    DestroyWindow();
    return;
  }
  if (id != KeyButtonId) {
    CGenericDialog::OnMenuButtonClicked(id);
    return;
  }
  CCharacter* target = _combo->GetCurrentCharacter();
  CObject3D* space = _list->GetCurrentSpace();
  // A reported conflict closes the dialog before any command has run, so no key is changed.
  if (IsControllerToBeSpaceSwitchedInConflictWithIkController(target, space)) {
    _spaceSwitchingAction = ActionNone;
    DestroyWindow();
    return;
  }
  if (_spaceSwitchingAction == ActionKeyCreationOrModification) {
    // A copy: the commands may change the selection.
    const std::vector<CObject3D*> objects = _selectedObjects;
    for (size_t i = 0; i < objects.size(); ++i)
      CUserActionManager::Get()->ExecuteAction(CActionModifySpaceSwitchingKey::ActionInfo,
                                               CParamList(1, new CParameterDirect<CObject3D*>(space)),
                                               nullptr);
    CancelCurrentActionIfSpaceSwitchingLoopProblemDetected(false);
  }
  _spaceSwitchingAction = ActionNone;
  DestroyWindow();
}

QString CSpaceSwitchingDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/space-switching");
}

// Returns true on every path, so the result does not say whether a dialog was opened. Without a
// main root the request is kept, and a later call can still serve it.
bool CSpaceSwitchingDialog::OpenIfWanted(CRenderDialog* openDialog) {
  if (openDialog || _spaceSwitchingAction == ActionNone) return true;
  CRenderControl* root = CHostServices::GetMainRoot();
  if (!root) return true;
  if (!HasSpaceableController(SceneCharacters())) {
    // Dropped before the message is shown, so that later calls do not raise the same box again.
    _spaceSwitchingAction = ActionNone;
    new CRenderMsgBox(root, QString(CLocalString(NoSpaceText)), CRenderMsgBox::FlagNoCancel, CLocalString(7),
                      false);
    return true;
  }
  CRenderDialog* dialog = DialogReg.CreateDialog(root);
  // Under the mouse, kept inside the window.
  QPoint cursor;
  if (GLHostCursorPos(MainGLHost(), &cursor)) {
    const QRectangle client = CHostServices::GetClientRect();
    const QRectangle size = dialog->GetLocalRect();
    // In a client area from 0 to 1000, a dialog 300 wide with the cursor at 950 would start at 800
    // and is held at 700. The outer max wins when the dialog is wider than the window: 1200 gives
    // -200, then 0, so the left edge stays visible. The row below does the same vertically, with
    // the top edge 8 above the cursor.
    const int x = std::max(client.left, std::min(cursor.x() - size.Width() / 2, client.right - size.Width()));
    const int y = std::max(client.top, std::min(cursor.y() - 8, client.bottom - size.Height()));
    dialog->MoveWindow(x, y);
  }
  dialog->SetFocus();
  return true;
}

// The walk changes shared state: current animations, the folder lock and the document's frame. All
// are dealt with after the loops, so a return added inside them would leave the scene on the wrong
// animation and frame.
bool SceneHasSpaceLoop(CScene& scene) {
  CFileObject* document = scene.GetFileRoot<CFileObject>();
  const int32_t frame = document ? document->GetCurrentFrame() : 0;
  std::vector<CCharacter*> characters;
  scene.GetChildrenOfKindRec(characters);
  // Every character's animation comes back, not only the current character's: the walk makes each
  // animation of each character current in turn.
  std::vector<std::pair<CCharacter*, CAnimation*>> remembered;
  for (CCharacter* character : characters) remembered.emplace_back(character, character->GetCurrentAnim());
  // Set before the first animation switch and cleared after the last restore, so it covers every
  // SetCurrentAnim call made here.
  CAnimListCtrl::_sAnimationFolderAreLocked = true;

  bool loop = false;
  for (CCharacter* character : characters) {
    std::vector<CAnimation*> animations;
    character->GetChildrenOfKindRec(animations);
    for (CAnimation* animation : animations) {
      // SpacesResolveAtFrame sees only a character's current animation, so each one has to be made
      // current to be checked.
      if (character->GetCurrentAnim() != animation) character->SetCurrentAnim(animation);
      const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
      for (size_t s = 0; s < stacks.GetCount(); ++s) {
        const CAnimStack* stack = stacks.GetAt(s);
        if (!stack) continue;
        for (uint32_t k = 0; k < stack->GetTimeArraySize(); ++k) {
          const int32_t time = stack->Time(k);
          // The document is moved to the key's time as well, so the frame passed to the check and
          // the document's own frame agree.
          if (document) document->SetCurrentFrame(time);
          if (!SpacesResolveAtFrame(&scene, time)) {
            loop = true;
            // Leaves only this layer's key loop. The remaining layers and animations are still
            // walked, and `loop` stays true.
            break;
          }
        }
      }
    }
  }

  for (const auto& [character, animation] : remembered)
    if (character->GetCurrentAnim() != animation) character->SetCurrentAnim(animation);
  CAnimListCtrl::_sAnimationFolderAreLocked = false;
  if (document) document->SetCurrentFrame(frame);
  return loop;
}

// Returns true when a loop was found, in which case the document's current undo step has been
// undone and an error logged. Returns false when there is no scene or every key time resolves, and
// then nothing is undone.
bool CSpaceSwitchingDialog::CancelCurrentActionIfSpaceSwitchingLoopProblemDetected(
    bool /*switchAnimationsThroughCharacters*/) {
  CScene* scene = CurrentScene();
  if (!scene || !SceneHasSpaceLoop(*scene)) return false;
  // Undo works on a document, so a scene without one gets the log message only.
  if (CFileObject* document = scene->GetFileRoot<CFileObject>())
    CUndoRedoManager::Get()->UndoCurrent(document);
  CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(LoopText)), CLogProgressManager::LogError,
                                             false);
  return true;
}
