/*
 * Commands for working with a character's controllers: stepping through them, selecting them by
 * kind or side, giving them tracks in a layer or taking those away, and editing names, order,
 * flags, smoothing and blendshape values. The navigation and selection commands start in SelfExec,
 * which packs the current scene or character as a parameter and goes through the action manager;
 * Execute then reads it back and does the work. Both families walk picker::NavigationOrder, so the
 * current layer decides which controllers they can reach. The shared state is the dialog manager's
 * current items and the scene's selection, whose last entry is the starting point for stepping.
 */
#include "rig/PickerActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/ControllerIterator.h"
#include "animation/KeyBase.h"
#include "animation/SpaceSwitchingDialog.h"
#include "animeditors/AnimBankActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/FileObject.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "scene/Scene.h"
#include "ui/core/UiHooks.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>
#include <map>
#include <set>

CUserActionInfo<CActionPreviousController> CActionPreviousController::ActionInfo("CActionPreviousController",
                                                                                 0);
CUserActionInfo<CActionNextController> CActionNextController::ActionInfo("CActionNextController", 0);
CUserActionInfo<CActionFirstController> CActionFirstController::ActionInfo("CActionFirstController", 0);
CUserActionInfo<CActionLastController> CActionLastController::ActionInfo("CActionLastController", 0);
CUserActionInfo<CActionSelectAllControllers> CActionSelectAllControllers::ActionInfo(
    "CActionSelectAllControllers", 0);
CUserActionInfo<CActionSelectLeftControllers> CActionSelectLeftControllers::ActionInfo(
    "CActionSelectLeftControllers", 0);
CUserActionInfo<CActionSelectRightControllers> CActionSelectRightControllers::ActionInfo(
    "CActionSelectRightControllers", 0);
CUserActionInfo<CActionSelectIKControllers> CActionSelectIKControllers::ActionInfo(
    "CActionSelectIKControllers", 0);
CUserActionInfo<CActionSelectRFControllers> CActionSelectRFControllers::ActionInfo(
    "CActionSelectRFControllers", 0);
CUserActionInfo<CActionSelectAllBSControllers> CActionSelectAllBSControllers::ActionInfo(
    "CActionSelectAllBSControllers", 0);
CUserActionInfo<CActionSelectAllFBSControllers> CActionSelectAllFBSControllers::ActionInfo(
    "CActionSelectAllFBSControllers", 0);
CUserActionInfo<CActionSelectLeftFBSControllers> CActionSelectLeftFBSControllers::ActionInfo(
    "CActionSelectLeftFBSControllers", 0);
CUserActionInfo<CActionSelectRightFBSControllers> CActionSelectRightFBSControllers::ActionInfo(
    "CActionSelectRightFBSControllers", 0);
CUserActionInfo<CActionSelectUpFBSControllers> CActionSelectUpFBSControllers::ActionInfo(
    "CActionSelectUpFBSControllers", 0);
CUserActionInfo<CActionSelectDownFBSControllers> CActionSelectDownFBSControllers::ActionInfo(
    "CActionSelectDownFBSControllers", 0);
CUserActionInfo<CActionEditStackControllers> CActionEditStackControllers::ActionInfo(
    "CActionEditStackControllers", 0);
CUserActionInfo<CActionMultiSelectionPicker> CActionMultiSelectionPicker::ActionInfo(
    "CActionMultiSelectionPicker", 0);
CUserActionInfo<CActionToggleSpaceable> CActionToggleSpaceable::ActionInfo("CActionToggleSpaceable", 0);
CUserActionInfo<CActionPickerDialogRename> CActionPickerDialogRename::ActionInfo("CActionPickerDialogRename",
                                                                                 0);
CUserActionInfo<CActionPickerReorderControllers> CActionPickerReorderControllers::ActionInfo(
    "CActionPickerReorderControllers", 0);
CUserActionInfo<CActionModifyNbSmoothIteration> CActionModifyNbSmoothIteration::ActionInfo(
    "CActionModifyNbSmoothIteration", 0);
CUserActionInfo<CActionSetBlendshapeInfluence> CActionSetBlendshapeInfluence::ActionInfo(
    "CActionSetBlendshapeInfluence", 0);

// ---- Permutation parameter ----

QString CParamText<std::vector<unsigned int>>::ToString(const std::vector<unsigned int>& value) {
  // The elements 3, 1 and 2 give "{3, 1, 2}", and an empty list gives "{}". FromString splits on
  // the same braces.
  QString text(QLatin1Char('{'));
  for (size_t i = 0; i < value.size(); ++i) {
    if (i) text += QLatin1String(", ");
    text += QString::number(value[i]);
  }
  text += QLatin1Char('}');
  return text;
}

bool CParamText<std::vector<unsigned int>>::FromString(const QString& token, std::vector<unsigned int>& value,
                                                       CParamValueStore*) {
  // The list is emptied before parsing and again at the first element that is not an unsigned
  // number, so a failure never leaves a partial order behind: "{0, x, 2}" and "{0, -1}" both
  // return false with an empty list.
  std::vector<QString> texts;
  value.clear();
  if (!paramtext::SplitList(token, QLatin1Char('{'), QLatin1Char('}'), texts)) return false;
  for (const QString& text : texts) {
    bool ok = false;
    const unsigned int element = text.toUInt(&ok);
    if (!ok) {
      value.clear();
      return false;
    }
    value.push_back(element);
  }
  return true;
}

namespace {

void LogWarning(const QString& text) {
  // Without a log manager the message is dropped, so the callers need no check of their own.
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
    log->PostLogMessage(text, CLogProgressManager::LogWarning, false);
}

void Run(const CUserActionInfoBase& info, const CParamList& params) {
  CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
}

CSelectionManager* SelectionOf(CScene* scene) {
  return scene ? CSelectionManager::Get(scene) : nullptr;
}

CObject3D* LastSelectedObject(CScene* scene) {
  CSelectionManager* manager = SelectionOf(scene);
  // A selection entry belongs to the thing it selects, so the object is the entry's parent. The
  // result is null when the last selected thing is not a 3D object.
  CSelection* last = manager ? manager->GetLastSelection() : nullptr;
  return last ? dynamic_cast<CObject3D*>(last->GetParent()) : nullptr;
}

CScene* SceneOf(const CCharacter* character) {
  return character ? dynamic_cast<CScene*>(character->GetScene<CFileObject>()) : nullptr;
}

// The selected 3D objects of `scene`, in selection-list order.
std::vector<CObject3D*> SelectedObjects(CScene* scene) {
  // Entries whose parent is not a 3D object are left out, and the others keep their order. A null
  // scene gives an empty list.
  std::vector<CObject3D*> objects;
  CSelectionManager* manager = SelectionOf(scene);
  if (!manager) return objects;
  std::vector<CSelection*> selections;
  manager->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections)
    if (auto* object = selection ? dynamic_cast<CObject3D*>(selection->GetParent()) : nullptr)
      objects.push_back(object);
  return objects;
}

// The last time entry closes the loop and is not a key of its own: times 0, 10, 20 and 30 hold 3
// keys. Testing for zero entries keeps the unsigned subtraction from wrapping round on an empty
// layer.
uint32_t KeyCount(const CAnimStack* stack) {
  const uint32_t entries = stack ? stack->GetTimeArraySize() : 0;
  return entries > 0 ? entries - 1 : 0;
}

// A layer's track list is indexed by controller index. A negative index means the object has no
// place in it, an index past the end gives null as well, and a slot inside the list may itself be
// null, so callers must test the result.
CAnimTrackBase* TrackOf(const CAnimStack* stack, const CObject3D* object) {
  if (!stack || !object || object->GetControllerIndex() < 0) return nullptr;
  const std::vector<CAnimTrackBase*>* list = stack->GetTrackList();
  const auto index = static_cast<size_t>(object->GetControllerIndex());
  return list && index < list->size() ? (*list)[index] : nullptr;
}

}  // namespace

namespace picker {

CScene* CurrentScene() {
  // Null without a dialog manager or when the current item has another type. The three getters
  // that follow work the same way, and their callers treat null as nothing to do.
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CScene*>(manager->GetCurrentScene()) : nullptr;
}

CCharacter* CurrentCharacter() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CCharacter*>(manager->GetCurrentCharacter()) : nullptr;
}

CAnimation* CurrentAnimation() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimation*>(manager->GetCurrentAnimation()) : nullptr;
}

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

// Lists the controllers in the iterator's order, filtered by the layer when one is given.
// Stepping, selection and the CanSelfExec test all rely on this one list, so a change of order or
// filter here reaches all of them.
std::vector<CObject3D*> NavigationOrder(const CCharacter* character, CAnimStack* stack) {
  std::vector<CObject3D*> order;
  if (!character) return order;
  // A layer of another character does not filter this one's controllers.
  if (stack && CCharacter::FindCharacter(stack) != character) stack = nullptr;
  for (CControllerIterator it(character->GetControllers(), stack); !it.finished(); ++it) order.push_back(*it);
  return order;
}

bool HasTrack(const CAnimStack* stack, const CObject3D* object) {
  // False both for a slot without a track and for an object that has no slot in the layer.
  return TrackOf(stack, object) != nullptr;
}

}  // namespace picker

// ---- Navigation ----

bool CActionControllerNavigation::CanSelfExec() {
  const CCharacter* character = picker::CurrentCharacter();
  // A character alone is not enough: the command is offered only when the current layer leaves at
  // least one controller to step to.
  return character && !picker::NavigationOrder(character, picker::CurrentStack()).empty();
}

std::vector<CObject3D*> CActionControllerNavigation::Order(const CParamListBase& params, CScene*& scene) {
  // The scene is reset before reading, so a missing parameter leaves it null and the list empty,
  // and the callers then select nothing. The controllers come from the current character, not from
  // the scene that was passed.
  scene = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CScene*>(&scene));
  if (!scene) return {};
  return picker::NavigationOrder(picker::CurrentCharacter(), picker::CurrentStack());
}

void CActionControllerNavigation::SelectAlone(CScene* scene, CObject3D* target) {
  CSelectionManager* manager = SelectionOf(scene);
  // Both tests come before the deselection, so a null target leaves the present selection as it
  // is.
  if (!manager || !target) return;
  manager->DeselectAllControllers();
  CSelection::SelectObject(target);
}

// Gives -1 when nothing suitable was selected last and also when that object is not in the order,
// for instance because the current layer filters it out. A result of 0 or more therefore proves
// that the order is not empty.
int CActionControllerNavigation::LastSelectedIndex(CScene* scene, const std::vector<CObject3D*>& order) {
  const CObject3D* last = LastSelectedObject(scene);
  if (!last) return -1;
  const auto it = std::find(order.begin(), order.end(), last);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

namespace {

void RunWithScene(const CUserActionInfoBase& info) {
  // Without a current scene the command is not run at all.
  if (CScene* scene = picker::CurrentScene()) Run(info, CParamList(1, new CParameterDirect<CScene*>(scene)));
}

}  // namespace

void CActionPreviousController::SelfExec() {
  RunWithScene(ActionInfo);
}

void CActionPreviousController::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  const std::vector<CObject3D*> order = Order(params, scene);
  const int at = LastSelectedIndex(scene, order);
  if (at < 0) return;
  // Wraps round at the front: among 5 controllers, index 3 leads to 2 and index 0 leads to 4. The
  // size_t arithmetic cannot go below zero, because 0 takes the other branch.
  SelectAlone(scene, order[at == 0 ? order.size() - 1 : size_t(at) - 1]);
}

void CActionNextController::SelfExec() {
  RunWithScene(ActionInfo);
}

void CActionNextController::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  const std::vector<CObject3D*> order = Order(params, scene);
  const int at = LastSelectedIndex(scene, order);
  if (at < 0) return;
  // Wraps round at the end: among 5 controllers, index 3 leads to 4 and index 4 leads back to 0.
  SelectAlone(scene, order[size_t(at) + 1 == order.size() ? 0 : size_t(at) + 1]);
}

void CActionFirstController::SelfExec() {
  RunWithScene(ActionInfo);
}

void CActionFirstController::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  const std::vector<CObject3D*> order = Order(params, scene);
  // Unlike Previous and Next, this needs no earlier selection, so it also works as a way into the
  // list.
  if (!order.empty()) SelectAlone(scene, order.front());
}

void CActionLastController::SelfExec() {
  RunWithScene(ActionInfo);
}

void CActionLastController::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  const std::vector<CObject3D*> order = Order(params, scene);
  if (!order.empty()) SelectAlone(scene, order.back());
}

// ---- Selection by kind and side ----

bool CActionSelectControllers::CanSelfExec() {
  // Only a character is required. The command stays available when no controller matches its
  // filter, and running it then just clears the controller selection.
  return picker::CurrentCharacter() != nullptr;
}

CCharacter* CActionSelectControllers::ReadCharacter(const CParamListBase& params) {
  // Stays null when the parameter gives no character, which the generated Execute methods test
  // before they call a selection helper.
  CCharacter* character = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CCharacter*>(&character));
  return character;
}

void CActionSelectControllers::RunOnCurrentCharacter(const CUserActionInfoBase& info) {
  if (CCharacter* character = picker::CurrentCharacter())
    Run(info, CParamList(1, new CParameterDirect<CCharacter*>(character)));
}

void CActionSelectControllers::SelectControllers(const CCharacter* character, const CDataObjectRegBase* reg,
                                                 bool left, bool right, bool kindOf) {
  // Replaces the controller selection with the controllers that pass every given filter. A null
  // class accepts any kind, and kindOf tests with IsKindOf in place of IsClassOf. The sides are
  // judged by the controller's name alone, so setting both left and right would demand a name that
  // matches both.
  CScene* scene = SceneOf(character);
  CSelectionManager* manager = SelectionOf(scene);
  if (!manager) return;
  // Read before the deselection, which would otherwise lose which object was selected last.
  CObject3D* former = LastSelectedObject(scene);
  manager->DeselectAllControllers();
  CMirrorMatch match;
  // The mirror preferences are consulted only when a side is asked for; otherwise the default
  // match stays unused.
  if (left || right) {
    match = CMirrorPreferences::CurrentMirrorMatch();
  }
  for (CObject3D* object : picker::NavigationOrder(character, picker::CurrentStack())) {
    if (reg && !(kindOf ? object->IsKindOf(reg) : object->IsClassOf(reg))) continue;
    const QString name = object->GetName().GetName();
    if (left && !match.IsLeft(name)) continue;
    if (right && !match.IsRight(name)) continue;
    CSelection::SelectObject(object);
  }
  // If the formerly last object passed the filter too, it is selected once more after the loop, so
  // that it comes last again and Previous and Next go on from it. If it was filtered out, it stays
  // deselected.
  if (former && former->IsSelected()) CSelection::SelectObject(former);
}

// Takes the face controllers whose IsUp answer equals the argument, so the up and down commands
// split them into two groups without overlap. The former last selection is not restored here; the
// last match in navigation order ends up last.
void CActionSelectControllers::SelectFaceControllers(const CCharacter* character, bool up) {
  CSelectionManager* manager = SelectionOf(SceneOf(character));
  if (!manager) return;
  manager->DeselectAllControllers();
  for (CObject3D* object : picker::NavigationOrder(character, picker::CurrentStack())) {
    const auto* face = dynamic_cast<const CBlendshapeFaceController*>(object);
    if (face && face->IsUp() == up) CSelection::SelectObject(object);
  }
}

// Defines both SelfExec and Execute for one command class. ActionInfo resolves to that class's own
// static member, and CALL may use the local variable "character", which is not null when CALL
// runs.
#define POM_PICKER_SELECT_BODY(C, CALL)                            \
  void C::SelfExec() {                                             \
    RunOnCurrentCharacter(ActionInfo);                             \
  }                                                                \
  void C::Execute(const CParamListBase& params, CParamList**) {    \
    if (const CCharacter* character = ReadCharacter(params)) CALL; \
  }

// After the character, the arguments are the class filter, left, right and kindOf. Only the
// command for all blendshape controllers sets kindOf.
POM_PICKER_SELECT_BODY(CActionSelectAllControllers,
                       SelectControllers(character, nullptr, false, false, false))
POM_PICKER_SELECT_BODY(CActionSelectLeftControllers,
                       SelectControllers(character, nullptr, true, false, false))
POM_PICKER_SELECT_BODY(CActionSelectRightControllers,
                       SelectControllers(character, nullptr, false, true, false))
POM_PICKER_SELECT_BODY(CActionSelectIKControllers,
                       SelectControllers(character, CControllerIK::ClassReg(), false, false, false))
POM_PICKER_SELECT_BODY(CActionSelectRFControllers,
                       SelectControllers(character, CControllerReverseFoot::ClassReg(), false, false, false))
POM_PICKER_SELECT_BODY(CActionSelectAllBSControllers,
                       SelectControllers(character, CBlendshapeController::ClassReg(), false, false, true))
POM_PICKER_SELECT_BODY(CActionSelectAllFBSControllers,
                       SelectControllers(character, CBlendshapeFaceController::ClassReg(), false, false,
                                         false))
POM_PICKER_SELECT_BODY(CActionSelectLeftFBSControllers,
                       SelectControllers(character, CBlendshapeFaceController::ClassReg(), true, false,
                                         false))
POM_PICKER_SELECT_BODY(CActionSelectRightFBSControllers,
                       SelectControllers(character, CBlendshapeFaceController::ClassReg(), false, true,
                                         false))
POM_PICKER_SELECT_BODY(CActionSelectUpFBSControllers, SelectFaceControllers(character, true))
POM_PICKER_SELECT_BODY(CActionSelectDownFBSControllers, SelectFaceControllers(character, false))

#undef POM_PICKER_SELECT_BODY

// ---- Layers ----

void CActionEditStackControllers::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  CObject3D* object = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<CObject3D*>(&object));
  // With onlyAdd false the command is a toggle: it adds tracks when the clicked object has none in
  // the layer and removes them otherwise.
  PublicExecute(stack, object, false);
}

// The clicked object alone sets the direction for all concerned objects. If A has no track and B
// has one, clicking A with both selected gives A a track and leaves B's alone, while clicking B
// removes both objects' tracks. With onlyAdd, a click on an object that already has a track
// changes nothing.
void CActionEditStackControllers::PublicExecute(CAnimStack* stack, CObject3D* object, bool onlyAdd) {
  if (!stack || !object || object->GetControllerIndex() < 0) return;
  const std::vector<CAnimTrackBase*>* trackList = stack->GetTrackList();
  if (!trackList) return;
  // The layer's own parent is preferred and the current animation is the fallback. It may still be
  // null; the tracks are then edited all the same, but the space step and the final announcement
  // are skipped.
  CAnimation* animation = dynamic_cast<CAnimation*>(stack->GetParent());
  if (!animation) animation = picker::CurrentAnimation();
  const bool adding = !picker::HasTrack(stack, object);
  if (!adding && onlyAdd) return;

  // The concerned objects: the selected objects of the clicked object's character, or it alone.
  std::vector<CObject3D*> concerned;
  // The selection counts only when the clicked object is part of it; a click on an unselected
  // object concerns that object alone. Selected objects of other characters, or without a slot in
  // this layer's track list, are left out.
  if (object->IsSelected()) {
    const CCharacter* character = CCharacter::FindCharacter(object);
    for (CObject3D* selected : SelectedObjects(dynamic_cast<CScene*>(object->GetScene<CFileObject>())))
      if (CCharacter::FindCharacter(selected) == character && selected->GetControllerIndex() >= 0 &&
          static_cast<size_t>(selected->GetControllerIndex()) < trackList->size())
        concerned.push_back(selected);
  }
  // Also covers a clicked object that is selected but did not pass the filter above.
  if (concerned.empty()) concerned.push_back(object);

  if (adding) {
    // Order numbers: a rig controller's functional group first, then the controller; an object met
    // again takes the later number.
    std::map<CObject3D*, unsigned> numbers;
    // If controller C has the group A and B, and A is selected as well after C, the numbers run A
    // = 0, B = 1, C = 2 and then A = 3, so the tracks are created in the order B, C, A.
    unsigned next = 0;
    // A layer that cannot hold controller tracks gets no group members, just the concerned objects
    // themselves.
    const bool groups = stack->CanHoldControllerTracks();
    for (CObject3D* o : concerned) {
      if (o->IsRigController() && groups)
        if (const auto* controller = dynamic_cast<const CController3D*>(o)) {
          std::vector<CObject3D*> group;
          controller->GetFunctionalObjectsGroup(0, group);
          for (CObject3D* member : group)
            if (member) numbers[member] = next++;
        }
      numbers[o] = next++;
    }
    std::vector<std::pair<unsigned, CObject3D*>> ordered;
    // The map is sorted by object address, which says nothing about the wanted order. Swapping
    // each pair puts the number first for the sort, and as the numbers are unique, the addresses
    // never decide.
    for (const auto& [o, n] : numbers) ordered.emplace_back(n, o);
    std::sort(ordered.begin(), ordered.end());
    // Group members may already have a track or may have no controller index, so both are checked
    // again for each object before a track is created.
    for (const auto& entry : ordered)
      if (entry.second->GetControllerIndex() >= 0 && !picker::HasTrack(stack, entry.second))
        entry.second->CreateTrack(stack);
    stack->CleanTrackList();
    // Keys at frames where another layer keys the objects take that layer's space.
    if (animation) {
      // The count leaves out the entry that closes the loop, so k always stands for a real key.
      const uint32_t keys = KeyCount(stack);
      for (uint32_t k = 0; k < keys; ++k) {
        const int32_t frame = stack->Time(k);
        if (!animation->IsThereAMRSKeyAtThisFrameInAnotherMRSStack(stack, frame)) continue;
        for (const auto& entry : ordered) {
          // The track is looked up afresh. Objects without a track, or with one of another type,
          // give null here and are passed over.
          auto* track = dynamic_cast<CAnimTrackMRS*>(TrackOf(stack, entry.second));
          CObject3D* target = track ? track->GetTarget() : nullptr;
          if (!target) continue;
          CObject3D* space = target->GetSpaceFromFrame(animation, static_cast<unsigned>(frame), stack);
          CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(space, {k}, {track}, nullptr, false, nullptr);
        }
      }
    }
  } else {
    // Removing: the concerned objects and the controllers that drive them.
    std::set<CObject3D*> removed;
    for (CObject3D* o : concerned) {
      removed.insert(o);
      if (const auto* controller = dynamic_cast<const CController3D*>(o)) {
        std::vector<CObject3D*> group;
        controller->GetFunctionalObjectsGroup(1, group);
        removed.insert(group.begin(), group.end());
      }
    }
    // All tracks are looked up before the first one is erased, so that no lookup by index runs on
    // a list that an erasure may have changed.
    std::vector<CAnimTrackBase*> tracks;
    for (CObject3D* o : removed)
      if (CAnimTrackBase* track = TrackOf(stack, o)) tracks.push_back(track);
    for (CAnimTrackBase* track : tracks) track->Erase();
    stack->CleanTrackList();
    // The chains constraining the object's descendants recompute their keys: mark them changed.
    std::set<CController3D*> constraints;
    object->HasConstrainedDescendants(constraints);
    for (CController3D* c : constraints) {
      // Tested after the erasures, so a controller that has just lost its own track is passed
      // over; it has no keys left in this layer to recompute from.
      if (!c || c == object || !picker::HasTrack(stack, c)) continue;
      CObject3D* root = c->GetChainRootObject();
      auto* rootTrack = dynamic_cast<CAnimTrackMRS*>(TrackOf(stack, root));
      if (!rootTrack) continue;
      // No key value is written here. Marking the elements of the chain root's track is enough to
      // report them as changed, and the accessor closes at the end of each turn of the loop.
      CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(rootTrack, CAnimTrackBase::__KeyList);
      const int keys = stack->GetNbKeysConsideringLoop();
      for (int k = 0; k < keys; ++k) accessor.MarkElement(static_cast<uint32_t>(k));
    }
  }
  if (animation) {
    // Opening and closing an accessor records and announces the change of the animation's layers.
    CRefArrayAccessor<CAnimStack> layers(animation, CAnimation::__StackList);
  }
}

// ---- Spaces, names, order, smoothing ----

void CActionMultiSelectionPicker::GetListOfConcernedObject(CObject3D* object,
                                                           std::vector<CObject3D*>& objects) {
  // Yields the whole selection when the object is in it, compared by controller index, and
  // otherwise the object alone. A null object gives an empty list, even when other objects are
  // selected.
  objects.clear();
  bool found = false;
  for (CObject3D* selected : SelectedObjects(picker::CurrentScene())) {
    objects.push_back(selected);
    if (object && selected->GetControllerIndex() == object->GetControllerIndex()) found = true;
  }
  if (!found) {
    objects.clear();
    if (object) objects.push_back(object);
  }
}

void CActionToggleSpaceable::Execute(const CParamListBase& params, CParamList**) {
  CObject3D* object = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CObject3D*>(&object));
  if (!object) return;
  std::vector<CObject3D*> objects;
  GetListOfConcernedObject(object, objects);
  // The state of the clicked object is read once, before the loop, and decides for all. If it is
  // spaceable and two other selected objects are not, all three end up without the flag rather
  // than each being flipped.
  const bool clear = (object->GetFlags() & CObject3D::FlagSpaceable) != 0;
  for (CObject3D* o : objects) {
    if (clear)
      o->ModifyFlags(0, CObject3D::FlagSpaceable);
    else
      o->ModifyFlags(CObject3D::FlagSpaceable, 0);
  }
}

void CActionPickerDialogRename::Execute(const CParamListBase& params, CParamList**) {
  CObject3D* object = nullptr;
  QString text;
  params.ReadParams(2, new CReadParameterDirect<CObject3D*>(&object),
                    new CReadParameterDirect<QString>(&text));
  if (!object) return;
  // The name is checked before anything is written, so a refused name leaves the object untouched
  // and only logs a warning.
  if (!animbank::IsAcceptableName(text)) {
    LogWarning(
        QStringLiteral("Rename: a name may not be empty nor hold \"/\" or a control character (\"%1\"); "
                       "the name was kept.")
            .arg(text));
    return;
  }
  object->SetName(CAtom(text));
}

// The right length, every index in range and no index twice together prove that each index occurs
// once. For a count of 3, {2, 0, 1} passes, while {0, 1} fails on length, {0, 0, 1} on the repeat
// and {0, 1, 3} on range. An empty order is valid for a count of 0.
bool CActionPickerReorderControllers::IsPermutation(const std::vector<unsigned int>& order, size_t count) {
  if (order.size() != count) return false;
  std::vector<bool> seen(count, false);
  for (unsigned int index : order) {
    // The range test must stay on the left: it keeps seen[index] from being read past the end.
    if (index >= count || seen[index]) return false;
    seen[index] = true;
  }
  return true;
}

void CActionPickerReorderControllers::Execute(const CParamListBase& params, CParamList**) {
  CCharacter* character = nullptr;
  std::vector<unsigned int> order;
  params.ReadParams(2, new CReadParameterDirect<CCharacter*>(&character),
                    new CReadParameterDirect<std::vector<unsigned int>>(&order));
  if (!character) return;
  // Checked before the accessor is opened, so a refused order neither moves a controller nor
  // records a change. An order with a gap or a repeat would lose or double controllers.
  if (!IsPermutation(order, character->GetControllers().GetCount())) {
    LogWarning(QStringLiteral("Reorder: the order does not list each of the character's %1 controllers once; "
                              "the order was kept.")
                   .arg(character->GetControllers().GetCount()));
    return;
  }
  CRefArrayAccessor<CObject3D> accessor(character, CCharacter::__Controllers);
  accessor.ReorderRCP(std::vector<uint32_t>(order.begin(), order.end()));
}

// Cycles 0, 1, 2 and back to 0. Any other stored value is treated like 0 and goes to 1, so the
// cycle recovers from an unexpected number.
int CActionModifyNbSmoothIteration::NextMethod(int method) {
  switch (method) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 0;
    default:
      return 1;
  }
}

void CActionModifyNbSmoothIteration::Execute(const CParamListBase& params, CParamList**) {
  CJoint* joint = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CJoint*>(&joint));
  if (!joint) return;
  // The next method is worked out once from the clicked joint and given to all, so joints with
  // different methods end up alike: with the clicked joint at 2 and another at 0, both become 0.
  const int32_t method = NextMethod(joint->GetSmoothMethod());
  const CCharacter* character = picker::CurrentCharacter();
  std::vector<CObject3D*> objects;
  GetListOfConcernedObject(joint, objects);
  for (CObject3D* o : objects) {
    auto* target = dynamic_cast<CJoint*>(o);
    // The selection may hold objects that are not joints, or joints of another character; both are
    // left alone. The test also applies to the clicked joint itself.
    if (!target || CCharacter::FindCharacter(target) != character) continue;
    SetMemberValue(target, CJoint::__SmoothMethod, method);
  }
}

void CActionSetBlendshapeInfluence::Execute(const CParamListBase& params, CParamList**) {
  CAnimTrackBlendshape* track = nullptr;
  float value = 0.f;
  params.ReadParams(2, new CReadParameterDirect<CAnimTrackBlendshape*>(&track),
                    new CReadParameterDirect<float>(&value));
  CScene* scene = picker::CurrentScene();
  const CAnimStack* stack = picker::CurrentStack();
  // All three are needed: the track to write to, the scene for its selected keys and the layer for
  // the number of keys.
  if (!track || !scene || !stack) return;
  std::vector<uint32_t> keys;
  CSelectionManager::Get(scene)->GetSelectedKeys(keys);
  // Selected indices at or past the count are ignored, which includes the entry that closes the
  // loop: with 4 time entries the count is 3, so a selection of 1 and 3 writes key 1 only. The
  // count comes from the current layer, so the track passed in has to belong to that layer.
  const uint32_t count = KeyCount(stack);
  for (uint32_t k : keys)
    if (k < count) track->SetValue(k, 0x4000, value);
}
