/*
 * Implements the layer commands of an animation: creating, duplicating, merging, extracting,
 * deleting and reordering layers. SelfExec takes the current animation or layer from the dialog
 * manager, packs it into a parameter list and sends it with the class's ActionInfo through the
 * action manager; Execute unpacks the list and does the work, so it also serves callers that bring
 * their own parameters. CanSelfExec mostly looks at the layer selection. Layers live in the
 * animation's ordered StackList, where index 0 is the top row. A layer's time array ends with a
 * closing entry that is not a key, so loops over keys stop one entry early.
 */
#include "animeditors/StackActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/NodeMergeInfo.h"
#include "animation/SpaceSwitchingDialog.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Object3D.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/RenderDialog.h"
#include "ui/lists/RenderListCtrl.h"

#include <QGuiApplication>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

// Each SelfExec below names its command to ExecuteAction by passing the ActionInfo of its own
// class.
CUserActionInfo<CActionCreateStacker> CActionCreateStacker::ActionInfo("CActionCreateStacker", 0);
CUserActionInfo<CActionDuplicateStacker> CActionDuplicateStacker::ActionInfo("CActionDuplicateStacker", 0);
CUserActionInfo<CActionMergeStacker> CActionMergeStacker::ActionInfo("CActionMergeStacker", 0);
CUserActionInfo<CActionExtractStacker> CActionExtractStacker::ActionInfo("CActionExtractStacker", 0);
CUserActionInfo<CActionDeleteStacker> CActionDeleteStacker::ActionInfo("CActionDeleteStacker", 0);
CUserActionInfo<CActionUpStacker> CActionUpStacker::ActionInfo("CActionUpStacker", 0);
CUserActionInfo<CActionDownStacker> CActionDownStacker::ActionInfo("CActionDownStacker", 0);

namespace {

// A layer weighs in a merge from this opacity on.
constexpr float kWeighingOpacity = 0.00001f;
// The length of the single key of a new layer: its closing entry lies this many frames after it.
constexpr int32_t kNewLayerKeyLength = 10;
// The Mixer window's layer list.
constexpr unsigned kMixerListName = 351;

// Gives null both when there is no dialog manager and when its current animation is of another
// type, so callers need a single null test.
CAnimation* CurrentAnimation() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimation*>(manager->GetCurrentAnimation()) : nullptr;
}

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

void LogError(const QString& text) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogError, false);
}

// Copies the list into a plain vector and drops null entries. Callers can then insert, erase or
// clear in the document while they loop, and can call methods on the elements without testing
// them.
std::vector<CAnimStack*> Stacks(const CReferenceArray<CAnimStack>& list) {
  std::vector<CAnimStack*> stacks;
  for (size_t i = 0; i < list.GetCount(); ++i)
    if (CAnimStack* stack = list.GetAt(i)) stacks.push_back(stack);
  return stacks;
}

// The single selected layer of the current animation, or null.
CAnimStack* SoleSelectedStack(const CAnimation* animation) {
  // A null animation is accepted here, so callers can pass CurrentAnimation() straight in. The one
  // entry itself may still be null, and callers test the result.
  if (!animation || animation->GetSelectedStackList().GetCount() != 1) return nullptr;
  return animation->GetSelectedStackList().GetAt(0);
}

// The pointer starts out null, so a read that leaves it untouched shows up as null, which the
// Execute methods test before changing anything.
CAnimation* ReadAnimation(const CParamListBase& params) {
  CAnimation* animation = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CAnimation*>(&animation));
  return animation;
}

CAnimStack* ReadStack(const CParamListBase& params) {
  CAnimStack* stack = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CAnimStack*>(&stack));
  return stack;
}

// Does nothing without a current animation. The null last argument means that no result list is
// asked for; the create command needs one and therefore makes its own call in SelfExec.
void RunOnAnimation(const CUserActionInfoBase& info) {
  if (CAnimation* animation = CurrentAnimation())
    CUserActionManager::Get()->ExecuteAction(
        info, CParamList(1, new CParameterDirect<CAnimation*>(animation)), nullptr);
}

void RunOnStack(const CUserActionInfoBase& info) {
  if (CAnimStack* stack = CurrentStack())
    CUserActionManager::Get()->ExecuteAction(info, CParamList(1, new CParameterDirect<CAnimStack*>(stack)),
                                             nullptr);
}

// Makes `stack` the animation's current layer without touching the layer selection.
void MakeCurrent(CAnimation* animation, CAnimStack* stack) {
  // The current layer is held in two places, the animation's member and the dialog manager, and
  // both have to be set to agree. The manager may be absent. A null stack is passed on as it is
  // and leaves the animation without a current layer, which duplication relies on.
  SetMemberValue(animation, CAnimation::__CurrentStack, stack);
  if (CDialogManager* manager = CDialogManager::GetOrNot()) manager->SetCurrentStack(stack);
}

// Moves a layer's closing entry to frame `end`, at least one frame after its last key.
void CloseAfterLastKey(CAnimStack* stack, int64_t end) {
  // The last entry is the closing one, so the last key sits just before it; an array holding only
  // the closing entry has no key to keep clear of and is left alone. The sum is done in 64 bits so
  // that a key at the highest frame cannot overflow, and the result is capped at INT32_MAX. With
  // the last key at 30, an end of 25 becomes 31, while an end of 40 stays 40.
  const uint32_t last = stack->GetTimeArraySize() - 1;
  if (last == 0) return;
  end = std::max<int64_t>(end, int64_t(stack->Time(last - 1)) + 1);
  stack->TimeArraySetKeyTimeVirtual(last, static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX)));
}

}  // namespace

// ---- Create ----

std::vector<CObject3D*> CActionCreateStacker::CollectTrackedObjects(
    const std::vector<CObject3D*>& controllers, bool tracksGroups) {
  // Each object's place is that of its last visit.
  std::map<CObject3D*, size_t> visits;
  // Grows by one at every visit, so a later visit overwrites the earlier place and no two objects
  // share a number. Take A and then B, both selected, where A is a controller whose group is B and
  // C, and B is no controller: B gets 0, C 1, A 2, then B again 3, which gives the order C, A, B.
  size_t counter = 0;
  for (CObject3D* object : controllers) {
    // The selection is tested only for the objects passed in. Group members are added below
    // whether or not they are selected, provided they can have an MRS track.
    if (!object || !object->IsSelected() || object->HasNoMRSTrack()) continue;
    if (tracksGroups) {
      if (const auto* controller = dynamic_cast<const CController3D*>(object)) {
        std::vector<CObject3D*> group;
        controller->GetFunctionalObjectsGroup(0, group);
        for (CObject3D* member : group)
          if (member && !member->HasNoMRSTrack()) visits[member] = counter++;
      }
    }
    visits[object] = counter++;
  }
  // The map is ordered by pointer value, which varies from run to run. Sorting pairs that lead
  // with the visit number restores the visiting order, and since the numbers are unique the
  // pointers never decide.
  std::vector<std::pair<size_t, CObject3D*>> ordered;
  for (const auto& visit : visits) ordered.emplace_back(visit.second, visit.first);
  std::sort(ordered.begin(), ordered.end());
  std::vector<CObject3D*> objects;
  for (const auto& entry : ordered) objects.push_back(entry.second);
  return objects;
}

void CActionCreateStacker::Execute(const CParamListBase& params, CParamList** results) {
  CAnimation* animation = ReadAnimation(params);
  if (!animation) {
    LogError(QStringLiteral("New layer: no animation was given; nothing changed."));
    return;
  }
  CAnimStack* stack = nullptr;
  int index = 0;
  // Fills in both the new layer and its index in the list; the layer stays null when none could be
  // made, and then nothing more is done.
  CAnimStack::CreateMRSStack(stack, index, animation);
  if (!stack) return;
  // The tracks and the key have to exist before the spaces are set, because SetMRSTracksSpaces
  // walks the layer's track list and skips tracks without keys.
  CreateMRSTracks(animation, stack, static_cast<unsigned>(index), results, 0);
  SetMRSTracksSpaces(animation, stack);
}

bool CActionCreateStacker::CanSelfExec() {
  return CurrentAnimation() != nullptr;
}

// Makes its own ExecuteAction call because it needs the index of the new layer to open its name
// for editing. The result list belongs to this method and is deleted here; it stays null if
// Execute stopped early, which HandleMixerDialogNameEdit accepts.
void CActionCreateStacker::SelfExec() {
  CAnimation* animation = CurrentAnimation();
  if (!animation) return;
  CParamList* result = nullptr;
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo, CParamList(1, new CParameterDirect<CAnimation*>(animation)), &result);
  HandleMixerDialogNameEdit(result);
  delete result;
}

void CActionCreateStacker::CreateMRSTracks(CAnimation* animation, CAnimStack* stack, unsigned index,
                                           CParamList** result, int time) {
  if (!animation || !stack) return;
  // An animation that belongs to no character still gets its layer, with the key and closing entry
  // below but without tracks.
  if (const CCharacter* character = CCharacter::FindCharacter(animation)) {
    std::vector<CObject3D*> controllers;
    const auto& list = character->GetControllers();
    for (size_t i = 0; i < list.GetCount(); ++i) controllers.push_back(list.GetAt(i));
    const bool groups = stack->CanHoldControllerTracks();
    for (CObject3D* object : CollectTrackedObjects(controllers, groups)) object->CreateTrack(stack);
    stack->CleanTrackList();
  }
  // Inserts the one key in front of the closing entry and then places both. With time 0 the key
  // lies at frame 0 and the closing entry at frame 10.
  stack->TimeArrayAddKey(0, 1);
  stack->TimeArraySetKeyTimeVirtual(0, time);
  CloseAfterLastKey(stack, int64_t(time) + kNewLayerKeyLength);
  MakeCurrent(animation, stack);
  if (result) *result = new CParamList(1, new CParameterDirect<unsigned>(index));
}

void CActionCreateStacker::SetMRSTracksSpaces(CAnimation* animation, CAnimStack* stack) {
  if (!animation || !stack) return;
  for (CAnimTrackBase* track : *stack->GetTrackList()) {
    auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
    CObject3D* target = mrs ? mrs->GetTarget() : nullptr;
    if (!target || mrs->GetKeyCount() == 0) continue;
    // The space is asked for per target, with the new layer passed along, and then applied to key
    // 0 of this one track. Tracks of another type, without a target or without keys have nothing
    // to set.
    CObject3D* space = target->GetSpaceFromFrame(animation, 0, stack);
    CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(space, {0}, {mrs}, nullptr, false, nullptr);
  }
}

// Leaves quietly when there is no dialog manager, the dialog is not registered or not found, or no
// result was produced, so that creating a layer also works without the Mixer window.
void CActionCreateStacker::HandleMixerDialogNameEdit(const CParamList* result) {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDialogRegBase* reg = CDialogRegBase::FindByClassName(QStringLiteral("CMixerDialog"));
  CRenderDialog* dialog = manager && reg ? manager->FindDialog(reg) : nullptr;
  if (!dialog || !result) return;
  unsigned index = 0;
  result->ReadParams(1, new CReadParameterDirect<unsigned>(&index));
  if (auto* list = dynamic_cast<CRenderListCtrl*>(dialog->GetChild(CLocalString(kMixerListName))))
    list->SetRenameItem(index);
}

// ---- Duplicate ----

void CActionDuplicateStacker::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = ReadAnimation(params);
  if (!animation) {
    LogError(QStringLiteral("Duplicate layers: no animation was given; nothing changed."));
    return;
  }
  CAnimStack* current = animation->GetCurrentStack();
  CAnimStack* newCurrent = nullptr;
  std::vector<CAnimStack*> copies;
  // Layers that cannot be duplicated or whose copy fails are skipped one by one, and the rest are
  // still copied.
  for (CAnimStack* source : Stacks(animation->GetSelectedStackList())) {
    if (!source->CanBeDuplicated()) continue;
    auto* copy = dynamic_cast<CAnimStack*>(source->CopyHierarchy(animation));
    if (!copy) continue;
    // Looked up afresh for each source, because earlier insertions shift the rows. Inserting at
    // the source's own index pushes the source down: with A and B both selected, the list A, B
    // becomes A', A, B and then A', A, B', B. A source that is not in the list has its copy
    // appended at the end.
    const int64_t at = animation->GetStackList().IndexOf(source);
    {
      CRefArrayAccessor<CAnimStack> accessor(animation, CAnimation::__StackList);
      accessor.Insert(
          at < 0 ? static_cast<uint32_t>(animation->GetStackList().GetCount()) : static_cast<uint32_t>(at),
          copy);
    }
    copy->CleanTrackList();
    copies.push_back(copy);
    if (source == current) newCurrent = copy;
  }
  // Null when the former current layer was not among those copied. MakeCurrent leaves the
  // selection alone, so the selection is rebuilt separately below.
  MakeCurrent(animation, newCurrent);
  animation->ClearSelectedStackList();
  CRefArrayAccessor<CAnimStack> selected(animation, CAnimation::__SelectedStackList);
  for (CAnimStack* copy : copies) selected.Insert(static_cast<uint32_t>(selected.Array().GetCount()), copy);
}

// Stricter than Execute: a single selected layer that cannot be duplicated makes this false,
// although Execute would only skip it.
bool CActionDuplicateStacker::CanSelfExec() {
  const CAnimation* animation = CurrentAnimation();
  if (!animation) return false;
  const std::vector<CAnimStack*> selected = Stacks(animation->GetSelectedStackList());
  return std::all_of(selected.begin(), selected.end(),
                     [](const CAnimStack* s) { return s->CanBeDuplicated(); });
}

void CActionDuplicateStacker::SelfExec() {
  RunOnAnimation(ActionInfo);
}

// ---- Merge ----

bool CActionMergeStacker::FindMergedStacks(const CAnimation& animation, std::vector<CAnimStack*>& merged,
                                           CAnimStack*& nameGiver) {
  // Both outputs are reset first, and the failing paths leave them empty and null, so a caller
  // never sees half a choice.
  merged.clear();
  nameGiver = nullptr;
  const std::vector<CAnimStack*> all = Stacks(animation.GetStackList());
  std::vector<CAnimStack*> candidates;
  for (CAnimStack* stack : Stacks(animation.GetSelectedStackList()))
    if (stack->CanBeMerged() && std::find(all.begin(), all.end(), stack) != all.end())
      candidates.push_back(stack);
  CAnimStack* current = animation.GetCurrentStack();
  if (candidates.size() == 1) {
    // The current layer with the next mergeable layer below it (the selected one without a current
    // layer of the list).
    nameGiver = current && std::find(all.begin(), all.end(), current) != all.end() ? current : candidates[0];
    auto at = std::find(all.begin(), all.end(), nameGiver);
    // The search goes down the list from the row after the name giver and passes over layers that
    // cannot be merged. In the list A, B, C with A current and only C mergeable below it, the
    // result is A and C.
    auto next = std::find_if(at + 1, all.end(), [](const CAnimStack* s) { return s->CanBeMerged(); });
    if (next == all.end()) {
      nameGiver = nullptr;
      return false;
    }
    merged = {nameGiver, *next};
    return true;
  }
  if (candidates.size() < 2) return false;
  // Candidates are in selection order, so without a current layer among them the last one in the
  // selection gives the name. The loop below walks the layer list instead, so the merged layers
  // come out in row order however they were selected.
  nameGiver = std::find(candidates.begin(), candidates.end(), current) != candidates.end()
                  ? current
                  : candidates.back();
  for (CAnimStack* stack : all)
    if (std::find(candidates.begin(), candidates.end(), stack) != candidates.end()) merged.push_back(stack);
  return true;
}

std::set<int> CActionMergeStacker::CollectKeyTimes(const std::vector<CAnimStack*>& stacks) {
  // Signed frames: keys before frame 0 come first.
  std::set<int> times;
  for (const CAnimStack* stack : stacks) {
    if (!stack || stack->GetOpacity() < kWeighingOpacity) continue;
    const uint32_t count = stack->GetTimeArraySize();
    // Written as i + 1 < count so that an empty array does not wrap around in unsigned arithmetic.
    // Layers with keys at 0, 10 and a closing entry at 20, and with keys at 5, 10 and a closing
    // entry at 30, give 0, 5, 10.
    for (uint32_t i = 0; i + 1 < count; ++i) times.insert(stack->Time(i));
  }
  return times;
}

void CActionMergeStacker::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = ReadAnimation(params);
  std::vector<CAnimStack*> stacks;
  CAnimStack* nameGiver = nullptr;
  if (!animation || !FindMergedStacks(*animation, stacks, nameGiver)) {
    LogError(QStringLiteral("Merge layers: no two mergeable layers were given; nothing changed."));
    return;
  }
  const std::vector<const CAnimStack*> sources(stacks.begin(), stacks.end());
  // These times become the keys of the merged layer, and the same set goes to both the mixing and
  // the pasting, so it is collected once, before any layer is created or erased.
  const std::set<int> times = CollectKeyTimes(stacks);

  // One merge record per object animated in a weighing layer: the last such layer's track sets its
  // channels. Objects whose tracks make no record (space switches) are not merged.
  std::map<CObject3D*, std::unique_ptr<NodeMergeInfo>> records;
  std::vector<CObject3D*> order;
  for (CAnimStack* stack : stacks) {
    if (stack->GetOpacity() < kWeighingOpacity) continue;
    for (CAnimTrackBase* track : *stack->GetTrackList()) {
      CObject3D* target = track ? track->GetTarget() : nullptr;
      if (!target) continue;
      NodeMergeInfo* record = nullptr;
      track->Mixer_CreateNodeMergeInfo(record, track->GetChannelMask());
      if (!record) continue;
      // An object enters the order once, at its first record, while its record is replaced by that
      // of each later layer. The map owns the records, so replacing one frees the previous one,
      // and an early return frees them all.
      if (!records.count(target)) order.push_back(target);
      records[target].reset(record);
    }
  }
  // The mixed keys are worked out before the new layer is created, so the layer list still holds
  // just the layers that were there when the command began.
  for (CObject3D* object : order) {
    NodeMergeInfo* record = records[object].get();
    object->Mixer_ComputeRelativeMixedKeys(record, times, animation, sources);
  }

  CAnimStack* merged = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(merged, index, animation);
  if (!merged) return;
  // Taken now because the name giver is one of the merged layers and is erased further down.
  const CAtom name = nameGiver->GetName();
  // No weighing layer has a key, so there is nothing to mix. The result is one key at zero
  // opacity, which is below the weighing limit, so a later merge passes over this layer too.
  if (times.empty()) {
    merged->TimeArrayAddKey(0, 1);
    SetMemberValue(merged, CAnimStack::__Opacity, 0.f);
    CloseAfterLastKey(merged, kNewLayerKeyLength);
  } else {
    // The merged keys, then the closing entry at the latest end of the weighing layers.
    int64_t end = std::numeric_limits<int64_t>::min();
    for (const CAnimStack* stack : stacks)
      if (stack->GetOpacity() >= kWeighingOpacity && stack->GetTimeArraySize() > 1)
        end = std::max<int64_t>(end, stack->Time(stack->GetTimeArraySize() - 1));
    // Keys go in ahead of the closing entry. The set runs in ascending order, so key i receives
    // the i-th time and the array stays sorted. The keys must be in place before Mixer_Merge fills
    // the layer with the same times.
    merged->TimeArrayAddKey(0, static_cast<uint32_t>(times.size()));
    uint32_t i = 0;
    for (int time : times) merged->TimeArraySetKeyTimeVirtual(i++, time);
    CloseAfterLastKey(merged, end);
    // release() takes the record out of the map's ownership, so the map will not free it once it
    // has been handed to Mixer_Merge.
    for (CObject3D* object : order) object->Mixer_Merge(records[object].release(), times, merged);
    merged->CleanTrackList();

    // Each key takes the space the merged layers gave its object at its frame.
    const uint32_t count = merged->GetTimeArraySize();
    for (CAnimTrackBase* track : *merged->GetTrackList()) {
      auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
      CObject3D* target = mrs ? mrs->GetTarget() : nullptr;
      if (!target) continue;
      {
        CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(mrs, CAnimTrackBase::__KeyList);
        for (uint32_t j = 0; j + 1 < count && j < mrs->GetKeyCount(); ++j) {
          unsigned isDefault = 0;
          // Asks the source layers themselves, so this step, like MergeControllerExtras below, has
          // to run before they are erased.
          CObject3D* space = target->GetSpaceFromFrameFromStackList(
              sources, static_cast<unsigned>(merged->Time(j)), isDefault);
          accessor.MarkElement(j);
          if (CKeyMRS* key = mrs->GetKeyMRS(j)) key->SetSpace(space);
        }
      }
      // Spaces were changed on the key objects directly, so the track's cache is cleared once its
      // keys are done.
      mrs->CleanCache();
    }
    MergeControllerExtras(stacks, times, merged);
  }

  for (CAnimStack* stack : stacks) stack->Erase();
  // Named once the merged layers are gone, so that the name stays as it was.
  merged->SetName(name);
  MakeCurrent(animation, merged);
}

bool CActionMergeStacker::CanSelfExec() {
  const CAnimation* animation = CurrentAnimation();
  if (!animation) return false;
  const std::vector<CAnimStack*> selected = Stacks(animation->GetSelectedStackList());
  const auto candidates =
      std::count_if(selected.begin(), selected.end(), [](const CAnimStack* s) { return s->CanBeMerged(); });
  // Two mergeable selected layers are enough. Otherwise the selection must be one mergeable layer
  // with another mergeable one further down the list; the test against end() also keeps at + 1
  // within range.
  if (candidates >= 2) return true;
  if (selected.size() != 1 || candidates != 1) return false;
  const std::vector<CAnimStack*> all = Stacks(animation->GetStackList());
  auto at = std::find(all.begin(), all.end(), selected[0]);
  return at != all.end() &&
         std::any_of(at + 1, all.end(), [](const CAnimStack* s) { return s->CanBeMerged(); });
}

void CActionMergeStacker::SelfExec() {
  RunOnAnimation(ActionInfo);
}

// ---- Extract ----

void CActionExtractStacker::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* source = nullptr;
  unsigned mask = 0;
  bool keep = false;
  params.ReadParams(3, new CReadParameterDirect<CAnimStack*>(&source),
                    new CReadParameterDirect<unsigned>(&mask), new CReadParameterDirect<bool>(&keep));
  // The layer must belong to an animation, since the new layer is created in that same animation.
  if (!source || !source->GetAnimation()) {
    LogError(QStringLiteral("Extract layer: no layer was given; nothing changed."));
    return;
  }
  PublicExecute(source, mask, keep);
}

bool CActionExtractStacker::CanSelfExec() {
  const CAnimStack* selected = SoleSelectedStack(CurrentAnimation());
  return selected && selected->CanBeExtracted();
}

void CActionExtractStacker::SelfExec() {
  CAnimStack* stack = CurrentStack();
  if (!stack) return;
  // Every channel of the selected objects; Control copies them and leaves the source as it is.
  const unsigned mask = 0xFFFFFFFFu;
  // Read when the command starts and passed on as a parameter, so Execute depends on its
  // parameters and not on the keyboard.
  const bool keep = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo,
      CParamList(3, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<unsigned>(mask),
                 new CParameterDirect<bool>(keep)),
      nullptr);
}

void CActionExtractStacker::PublicExecute(CAnimStack* source, unsigned mask, bool keep) {
  CAnimation* animation = source ? source->GetAnimation() : nullptr;
  if (!animation || !source->CanBeExtracted()) return;
  const std::vector<CAnimTrackBase*>& tracks = *source->GetTrackList();
  // A controller index serves as the position in the layer's track list. Null objects, negative
  // indices and indices beyond the list give null, so group members without a track here are
  // passed over.
  auto trackOf = [&tracks](const CObject3D* object) -> CAnimTrackBase* {
    const int32_t index = object ? object->GetControllerIndex() : -1;
    return index >= 0 && static_cast<size_t>(index) < tracks.size() ? tracks[static_cast<size_t>(index)]
                                                                    : nullptr;
  };
  // The extracted tracks in controller order, the functional groups of the controllers with them.
  std::map<int32_t, CAnimTrackBase*> extracted;
  std::set<CController3D*> constraining;
  for (CAnimTrackBase* track : tracks) {
    CObject3D* target = track ? track->GetTarget() : nullptr;
    if (!target || !target->IsSelected() || !(track->GetChannelMask() & mask)) continue;
    // Keying by controller index sorts the tracks and keeps a track that is reached twice, by its
    // own selection and through a group, from being extracted twice. Group members come along even
    // when they are not selected.
    extracted[target->GetControllerIndex()] = track;
    if (const auto* controller = dynamic_cast<const CController3D*>(target)) {
      std::vector<CObject3D*> group;
      controller->GetFunctionalObjectsGroup(0, group);
      for (CObject3D* member : group)
        if (CAnimTrackBase* memberTrack = trackOf(member))
          extracted[member->GetControllerIndex()] = memberTrack;
    }
    std::set<CController3D*> constraints;
    target->HasConstrainedDescendants(constraints);
    constraining.insert(constraints.begin(), constraints.end());
  }
  // Checked before the layer is created, so a selection without matching tracks adds no empty
  // layer.
  if (extracted.empty()) return;

  CAnimStack* layer = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(layer, index, animation);
  if (!layer) return;
  // The source's timing, flags, weight and colour.
  const std::vector<CAnimStackKey> times = source->GetTimeArray();
  layer->TimeArrayResize(static_cast<uint32_t>(times.size()));
  for (uint32_t i = 0; i < times.size(); ++i) layer->TimeArraySet(i, times[i]);
  SetMemberValue(layer, CAnimStack::__Flags, source->GetFlags());
  SetMemberValue(layer, CAnimStack::__Opacity, source->GetOpacity());
  SetMemberValue(layer, CAnimStack::__Color, source->GetColor());
  SetMemberValue(layer, CAnimStack::__Tweenage, source->GetTweenage());
  // Named after the target with the lowest controller index. This has to precede the loop below,
  // which may erase that track.
  layer->SetName(extracted.begin()->second->GetTarget()->GetName());

  const std::vector<CAnimTrackBase*> moved = [&extracted] {
    std::vector<CAnimTrackBase*> list;
    for (const auto& entry : extracted) list.push_back(entry.second);
    return list;
  }();
  for (CAnimTrackBase* track : moved) {
    // Splits the channels between both layers. With track channels 0111 and mask 0011 the copy
    // keeps 0011 and the source track 0100; with mask 0111 nothing remains and the source track is
    // erased. With keep the source track is not touched.
    const uint32_t channels = track->GetChannelMask() & mask;
    if (auto* copy = dynamic_cast<CAnimTrackBase*>(track->CopyHierarchy(layer)))
      SetMemberValue(copy, CAnimTrackBase::__ChannelMask, channels);
    if (keep) continue;
    const uint32_t rest = track->GetChannelMask() & ~channels;
    if (rest == 0)
      track->Erase();
    else
      SetMemberValue(track, CAnimTrackBase::__ChannelMask, rest);
  }
  source->CleanTrackList();
  layer->CleanTrackList();
  // Runs last on the tracks, when both layers hold their final channels and their track lists have
  // been cleaned. The constraining controllers were gathered earlier, before any track was moved.
  CorrectControllerTracks(source, layer, constraining);
  animation->SetCurrentStack(layer);
}

// ---- Delete ----

void CActionDeleteStacker::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = ReadAnimation(params);
  if (!animation) {
    LogError(QStringLiteral("Delete layers: no animation was given; nothing changed."));
    return;
  }
  // Works on a copy of the selection, since erasing layers may alter the list itself. A layer that
  // has already left the document is not erased again.
  for (CAnimStack* stack : Stacks(animation->GetSelectedStackList()))
    if (stack->IsInDocument()) stack->Erase();
  animation->ClearSelectedStackList();
}

bool CActionDeleteStacker::CanSelfExec() {
  const CAnimation* animation = CurrentAnimation();
  return animation && animation->GetSelectedStackList().GetCount() > 0;
}

void CActionDeleteStacker::SelfExec() {
  RunOnAnimation(ActionInfo);
}

// ---- Up and down ----

bool stackactions::MoveStack(CAnimStack* stack, int step) {
  CAnimation* animation = stack ? stack->GetAnimation() : nullptr;
  if (!animation) return false;
  const int64_t at = animation->GetStackList().IndexOf(stack);
  // Computed in signed 64 bits so that moving up from row 0 gives -1 and is refused instead of
  // wrapping around.
  const int64_t to = at + step;
  if (at < 0 || to < 0 || to >= static_cast<int64_t>(animation->GetStackList().GetCount())) return false;
  CRefArrayAccessor<CAnimStack> accessor(animation, CAnimation::__StackList);
  // The target index holds for both directions once the layer is taken out. Moving B down in A, B,
  // C leaves A, C and inserts at 2, giving A, C, B; moving it up inserts at 0, giving B, A, C.
  accessor.Remove(stack);
  accessor.Insert(static_cast<uint32_t>(to), stack);
  return true;
}

namespace {

// Shared by both move commands; the sign of step chooses the direction and the wording of the
// message. A layer already at the edge is no error: MoveStack returns false and nothing is logged.
void MoveFromParams(const CParamListBase& params, int step) {
  CAnimStack* stack = ReadStack(params);
  if (!stack || !stack->GetAnimation()) {
    LogError(step < 0 ? QStringLiteral("Layer up: no layer was given; nothing changed.")
                      : QStringLiteral("Layer down: no layer was given; nothing changed."));
    return;
  }
  stackactions::MoveStack(stack, step);
}

// Whether the single selected layer can move one row by `step`.
bool CanMove(int step) {
  // Applies the same limits as MoveStack without changing the list. The animation needs no test of
  // its own, because SoleSelectedStack returns null for a null animation.
  const CAnimation* animation = CurrentAnimation();
  const CAnimStack* selected = SoleSelectedStack(animation);
  if (!selected) return false;
  const int64_t at = animation->GetStackList().IndexOf(selected);
  const int64_t to = at + step;
  return at >= 0 && to >= 0 && to < static_cast<int64_t>(animation->GetStackList().GetCount());
}

}  // namespace

void CActionUpStacker::Execute(const CParamListBase& params, CParamList**) {
  MoveFromParams(params, -1);
}

bool CActionUpStacker::CanSelfExec() {
  return CanMove(-1);
}

void CActionUpStacker::SelfExec() {
  RunOnStack(ActionInfo);
}

void CActionDownStacker::Execute(const CParamListBase& params, CParamList**) {
  MoveFromParams(params, 1);
}

bool CActionDownStacker::CanSelfExec() {
  return CanMove(1);
}

void CActionDownStacker::SelfExec() {
  RunOnStack(ActionInfo);
}
