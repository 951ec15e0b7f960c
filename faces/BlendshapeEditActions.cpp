/*
 * Implements the undoable commands that build, edit, reorder and delete a character's blendshape
 * controllers. Each Execute unpacks its parameters through ReadParams into null or zero defaults
 * and returns early when something it needs is absent. The edits then go through SetMemberValue,
 * an array accessor, CBlendshapeFn or an object's own Erase. Commands that take no object find
 * their character through faceedit::CurrentCharacter, and the two add commands take their mesh
 * from a class-wide combo pointer. SelfExec is the entry from the interface: it sends the command
 * through the action manager instead of calling Execute directly.
 */
#include "faces/BlendshapeEditActions.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "faces/FaceDialog.h"
#include "faces/FaceListCtrl.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

CUserActionInfo<CActionChooseDirection> CActionChooseDirection::ActionInfo("CActionChooseDirection", 0);
CUserActionInfo<CActionOpenBlendshapeController> CActionOpenBlendshapeController::ActionInfo(
    "CActionOpenBlendshapeController", 0);
CUserActionInfo<CActionAddBlendshapeChannel> CActionAddBlendshapeChannel::ActionInfo(
    "CActionAddBlendshapeChannel", 0);
CUserActionInfo<CActionAddBlendshapeInfo> CActionAddBlendshapeInfo::ActionInfo("CActionAddBlendshapeInfo", 0);
CUserActionInfo<CActionAssignShape> CActionAssignShape::ActionInfo("CActionAssignShape", 0);
CUserActionInfo<CActionMoveBlendshapeController> CActionMoveBlendshapeController::ActionInfo(
    "CActionMoveBlendshapeController", 0);
CUserActionInfo<CActionModifyPositionBlendshapeController>
    CActionModifyPositionBlendshapeController::ActionInfo("CActionModifyPositionBlendshapeController", 0);
CUserActionInfo<CActionDelete> CActionDelete::ActionInfo("CActionDelete", 0);
CUserActionInfo<CActionAddBlendshapeFaceController> CActionAddBlendshapeFaceController::ActionInfo(
    "CActionAddBlendshapeFaceController", 0);
CUserActionInfo<CActionAddBlendshapeSimpleController> CActionAddBlendshapeSimpleController::ActionInfo(
    "CActionAddBlendshapeSimpleController", 0);

// Null until CFaceDialog stores its combo here, and nulled again by that combo's destructor. While
// it is null, ComboMesh gives null and CanSelfExec answers false.
CRenderComboBlendshapeMesh* CActionAddBlendshapeFaceController::_comboBlendshapeMesh = nullptr;
CRenderComboBlendshapeMesh* CActionAddBlendshapeSimpleController::_comboBlendshapeMesh = nullptr;

// Null has two causes: no dialog manager exists, or its current character is unset or of another
// class. Callers test the one result and need not tell the cases apart.
CCharacter* faceedit::CurrentCharacter() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CCharacter*>(manager->GetCurrentCharacter()) : nullptr;
}

namespace {

// Every object of class T below `root`, depth first in child order.
template <class T>
std::vector<T*> Below(const CDataObject* root) {
  std::vector<T*> found;
  // A null root leaves the vector empty, so callers can loop over the result without a test of
  // their own.
  if (root) root->GetChildrenOfKindRec(found);
  return found;
}

// The mesh the combo has at its selected index, the combo refreshed first; null without a combo.
CMesh* ComboMesh(CRenderComboBlendshapeMesh* combo) {
  // GetSelectedMesh also gives null for the combo's "All" entry, so a null here does not mean that
  // the character has no blendshape mesh.
  return combo ? combo->GetSelectedMesh() : nullptr;
}

// The one selected blendshape controller after an add: every controller of the scene is
// deselected, then the new one selected.
void SelectAlone(CBlendshapeController* controller) {
  // The selection manager belongs to a scene, which is reached through the controller. A
  // controller without a scene skips the deselection but is still selected, and a null controller
  // does nothing at all.
  CScene* scene = controller ? dynamic_cast<CScene*>(controller->GetScene()) : nullptr;
  if (CSelectionManager* manager = scene ? CSelectionManager::Get(scene) : nullptr)
    manager->DeselectAllControllers();
  if (controller) CSelection::SelectObject(controller);
}

// Runs an add command as a button or a shortcut does, then starts renaming the new controller in
// the open Face window's list.
void RunAddAndRename(const CUserActionInfoBase& info) {
  // Stays null when Execute leaves early, for instance without a current character; then there is
  // nothing to read and no rename starts.
  CParamList* results = nullptr;
  CUserActionManager::Get()->ExecuteAction(info, CParamList(), &results);
  CBlendshapeController* controller = nullptr;
  if (results) {
    // The type read here has to match the CParameterDirect type that both add commands put in the
    // list. The pointer is copied out before the list is deleted, and this function owns that
    // list.
    results->ReadParams(1, new CReadParameterDirect<CBlendshapeController*>(&controller));
    delete results;
  }
  const CDialogManager* manager = CDialogManager::GetOrNot();
  // The command has already run by now, so a closed Face window or one without a list only skips
  // the rename; the new controller stays.
  auto* dialog = manager ? dynamic_cast<CFaceDialog*>(manager->FindDialog(&CFaceDialog::DialogReg)) : nullptr;
  if (dialog && controller && dialog->GetList()) dialog->GetList()->StartRename(controller);
}

}  // namespace

// ---- ChooseDirection ----

uint32_t CActionChooseDirection::ClickOf(unsigned text) {
  // The fallback lies outside the three button values 0 to 2, so an unknown text can never pass
  // for the left button.
  switch (text) {
    case LeftText:
      return 0;
    case MiddleText:
      return 1;
    case RightText:
      return 2;
    default:
      return 0xFFFFFFFFu;
  }
}

// Works only on the direct children of the folder; controllers nested deeper are not reached.
void CActionChooseDirection::Execute(const CParamListBase& params, CParamList**) {
  CObject3DHiddenInTree* folder = nullptr;
  unsigned text = 0;
  params.ReadParams(2, new CReadParameterDirect<CObject3DHiddenInTree*>(&folder),
                    new CReadParameterDirect<unsigned>(&text));
  if (!folder) return;
  const uint32_t click = ClickOf(text);
  std::vector<CBlendshapeFaceController*> controllers;
  // The controllers are gathered before any is edited, which keeps the walk over the children
  // apart from the changes below. IsKindOf is what makes the static_cast valid.
  for (CDataObject* child : folder->GetChildren())
    if (child->IsKindOf(CBlendshapeFaceController::ClassReg()))
      controllers.push_back(static_cast<CBlendshapeFaceController*>(child));
  for (CBlendshapeFaceController* controller : controllers) {
    // Skipping an equal value matters beyond saving a write: without this test, choosing the
    // button a controller already uses would wipe its pick area and placements.
    if (!controller->IsSelected() || controller->GetClick() == click) continue;
    SetMemberValue(controller, CBlendshapeFaceController::__Click, click);
    CArrayAccessor<uint32_t> faces(controller, CBlendshapeFaceController::__InteractiveFaces);
    // Removes the whole array, from index 0 over its full length.
    faces.Remove(0, static_cast<uint32_t>(faces.Array().size()));
    // Below returns a finished vector, so erasing a placement does not disturb the search that
    // found it.
    for (CBlendshapeInfoBlendshape* info : Below<CBlendshapeInfoBlendshape>(controller)) info->Erase();
  }
}

// ---- OpenBlendshapeController ----

void CActionOpenBlendshapeController::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* object = nullptr;
  bool open = false;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&object),
                    new CReadParameterDirect<bool>(&open));
  auto* controller = dynamic_cast<CBlendshapeController*>(object);
  // Null and objects of other classes fail the cast and end here. A request for the state the
  // controller already has writes nothing.
  if (!controller || controller->IsOpened() == open) return;
  SetMemberValue(controller, CBlendshapeController::__Opened, open);
}

// ---- AddBlendshapeChannel ----

void CActionAddBlendshapeChannel::Execute(const CParamListBase& params, CParamList**) {
  CBlendshapeChannel* channel = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CBlendshapeChannel*>(&channel));
  CBlendshapeController* controller = channel ? channel->GetBlendshapeController() : nullptr;
  if (!controller) return;
  const uint32_t direction = channel->GetDirection();
  // The sign follows the direction: up and right lie on the positive side, the other directions on
  // the negative one. A down channel therefore starts with its placement at -1.
  const float position =
      direction == CBlendshapeChannel::DirectionUp || direction == CBlendshapeChannel::DirectionRight ? 1.f
                                                                                                      : -1.f;
  CBlendshapeChannel* added =
      CBlendshapeFn::AddBlendshapeChannel(controller, direction, true, position, nullptr);
  CRefArrayAccessor<CBlendshapeChannel> accessor(controller, CBlendshapeController::__BlendshapeChannelArray);
  const CReferenceArray<CBlendshapeChannel>& channels = accessor.Array();
  // The default position is the end of the list, used if the given channel is not found in it.
  // Otherwise the new channel goes one past it: a channel at index 1 gives position 2, and the
  // entries from there on move back by one.
  uint32_t at = static_cast<uint32_t>(channels.GetCount());
  for (size_t i = 0; i < channels.GetCount(); ++i)
    if (channels[i] == channel) at = static_cast<uint32_t>(i + 1);
  accessor.Insert(at, added);
}

// ---- AddBlendshapeInfo ----

void CActionAddBlendshapeInfo::Execute(const CParamListBase& params, CParamList**) {
  CBlendshapeChannel* channel = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CBlendshapeChannel*>(&channel));
  // A channel always holds a placement; one read from a damaged document may not.
  if (!channel || channel->GetBlendshapeInfoArray().GetCount() == 0) return;
  // Halving keeps the sign, so the new placement stays on the channel's own side of 0: a last
  // placement at -1 gives -0.5, and one at 0.5 gives 0.25.
  const float position = channel->GetLastBlendshapeInfo()->GetPosition();
  CBlendshapeFn::AddBlendshapeInfoBlendshape(channel, 0.5f * position, nullptr);
}

// ---- AssignShape ----

void CActionAssignShape::Execute(const CParamListBase& params, CParamList**) {
  CBlendshape* shape = nullptr;
  CBlendshapeInfoBlendshape* info = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CBlendshape*>(&shape),
                    new CReadParameterDirect<CBlendshapeInfoBlendshape*>(&info));
  // Only the placement is required. Without it the shape keeps its selection, because nothing was
  // assigned.
  if (!info) return;
  // A null shape is written like any other value, which is how a placement is cleared; only the
  // deselection below has to skip it.
  SetMemberValue(info, CBlendshapeInfoBlendshape::__Blendshape, shape);
  if (shape) CSelection::DeselectObject(shape);
  CSelection::SelectObject(info);
}

// ---- MoveBlendshapeController ----

std::vector<uint32_t> CActionMoveBlendshapeController::Order(const std::vector<bool>& moved,
                                                             uint32_t target) {
  // Splits the indices into moved and staying ones, both ascending, then inserts the moved block
  // before the first staying index not below the target. With four entries, entry 0 moved and
  // target 2, the staying ones are 1, 2, 3 and the result is 1, 0, 2, 3. The comparison is >=
  // because the target may itself be moved: with 1 and 2 moved and target 2, the block goes before
  // 3, giving 0, 1, 2, 3. A target past the end finds no place and appends.
  std::vector<uint32_t> taken, order;
  for (uint32_t i = 0; i < moved.size(); ++i) (moved[i] ? taken : order).push_back(i);
  auto at = std::find_if(order.begin(), order.end(), [target](uint32_t i) { return i >= target; });
  order.insert(at, taken.begin(), taken.end());
  return order;
}

void CActionMoveBlendshapeController::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CBlendshapeController*>* list = nullptr;
  CBlendshapeController* target = nullptr;
  params.ReadParams(2, new CReadParameterDirect<std::vector<CBlendshapeController*>*>(&list),
                    new CReadParameterDirect<CBlendshapeController*>(&target));
  CCharacter* character = faceedit::CurrentCharacter();
  if (!character || !list) return;
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  // The flags run parallel to the character's controller array, one per slot, since Order returns
  // indices into that array.
  std::vector<bool> moved(controllers.GetCount(), false);
  uint32_t targetIndex = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < controllers.GetCount(); ++i) {
    CObject3D* controller = controllers[i];
    // An empty slot keeps its false flag, so it still has an index and counts among the entries
    // that stay.
    if (!controller) continue;
    moved[i] = std::find(list->begin(), list->end(), controller) != list->end();
    // Only the first match is taken. With a null or unlisted target the index stays 0xFFFFFFFF,
    // which Order treats as the end.
    if (target && controller == target && targetIndex == 0xFFFFFFFFu) targetIndex = i;
  }
  CRefArrayAccessor<CObject3D> accessor(character, CCharacter::__Controllers);
  // Order returns every old index exactly once, so the reordering neither drops nor doubles a
  // controller.
  accessor.ReorderRCP(Order(moved, targetIndex));
}

// ---- ModifyPositionBlendshapeController ----

void CActionModifyPositionBlendshapeController::Execute(const CParamListBase& params, CParamList**) {
  CBlendshapeFaceController* controller = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CBlendshapeFaceController*>(&controller));
  // The new value comes from the current one, not from a parameter, so running the command twice
  // restores the flag.
  if (controller) SetMemberValue(controller, CBlendshapeController::__IsUp, !controller->IsUp());
}

// ---- Delete ----

bool CActionDelete::CanSelfExec() {
  // Looks at controllers first, then placements, and stops at the first selected one. Both kinds
  // are tested because Execute erases both.
  const CCharacter* character = faceedit::CurrentCharacter();
  if (!character) return false;
  for (const CBlendshapeController* controller : Below<CBlendshapeController>(character))
    if (controller->IsSelected()) return true;
  for (const CBlendshapeInfoBlendshape* info : Below<CBlendshapeInfoBlendshape>(character))
    if (info->IsSelected()) return true;
  return false;
}

void CActionDelete::SelfExec() {
  // Passes no place for results, as this command returns none.
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionDelete::Execute(const CParamListBase&, CParamList**) {
  CCharacter* character = faceedit::CurrentCharacter();
  if (!character) return;
  for (CBlendshapeController* controller : Below<CBlendshapeController>(character))
    if (controller->IsSelected()) controller->Erase();
  // Gathered again: the placements of erased controllers went with them.
  for (CBlendshapeInfoBlendshape* info : Below<CBlendshapeInfoBlendshape>(character))
    if (info->IsSelected()) info->Erase();
}

// ---- The two add commands ----

bool CActionAddBlendshapeFaceController::CanSelfExec() {
  // False on the combo's "All" entry too: a new controller drives one mesh, so one has to be
  // picked first.
  return ComboMesh(_comboBlendshapeMesh) != nullptr;
}

void CActionAddBlendshapeFaceController::SelfExec() {
  RunAddAndRename(ActionInfo);
}

void CActionAddBlendshapeFaceController::Execute(const CParamListBase&, CParamList** results) {
  // Only the character is required below. The mesh may be null when the command is run without
  // asking CanSelfExec, and it is then handed on as null.
  CMesh* mesh = ComboMesh(_comboBlendshapeMesh);
  CCharacter* character = faceedit::CurrentCharacter();
  if (!character) return;
  CBlendshapeController* controller =
      CBlendshapeFn::AddBlendshapeFaceController(character, QStringLiteral("Face Bs Ctrller"), mesh, true, 0);
  if (!controller) return;
  SelectAlone(controller);
  // The list is allocated only when the caller asked for results, and the caller deletes it, as
  // RunAddAndRename does. The pointer is stored under the base controller type because that is the
  // type read back there.
  if (results) *results = new CParamList(1, new CParameterDirect<CBlendshapeController*>(controller));
}

bool CActionAddBlendshapeSimpleController::CanSelfExec() {
  // Uses this class's own combo pointer, which the window sets separately from the face controller
  // command's.
  return ComboMesh(_comboBlendshapeMesh) != nullptr;
}

void CActionAddBlendshapeSimpleController::SelfExec() {
  RunAddAndRename(ActionInfo);
}

void CActionAddBlendshapeSimpleController::Execute(const CParamListBase&, CParamList** results) {
  CMesh* mesh = ComboMesh(_comboBlendshapeMesh);
  CCharacter* character = faceedit::CurrentCharacter();
  if (!character) return;
  CBlendshapeController* controller = CBlendshapeFn::AddBlendshapeSimpleController(
      character, QStringLiteral("Bs Ctrller"), mesh, true, nullptr);
  // Nothing is selected or returned when no controller was made, so the caller's result stays as
  // it was.
  if (!controller) return;
  SelectAlone(controller);
  // Uses the same base pointer type as the face controller command, so one reader serves both.
  if (results) *results = new CParamList(1, new CParameterDirect<CBlendshapeController*>(controller));
}
