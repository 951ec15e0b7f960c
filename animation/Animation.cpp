/*
 * Looks after an animation's list of layers and the current and selected layers that refer into
 * it. SetCurrentStack moves the selection along with the current layer, while OnRefDeleted clears
 * whichever reference pointed to a deleted one. A change to the layer list goes through
 * OnMemberModified, which tells the character, the layers and the animation cache. Resample
 * retimes the layers by planning the edits from a copy of the times and then applying them through
 * each layer's own methods.
 */
#include "animation/Animation.h"

#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/ResampleTimes.h"
#include "animation/AnimStackSpaceSwitching.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "ui/dialogs/DialogManager.h"

namespace {
constexpr uint32_t ViewState =
    CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored | CMemberAtomBase::FlagNoUndo;
}  // namespace

POM_DATA_OBJECT_CLASS(CAnimation, CDataObject, "Animation", 0, "Animation");
POM_MEMBER(CAnimation, StackList, _stackList, 0);
POM_MEMBER(CAnimation, CurrentStack, _currentStack, CMemberAtomBase::FlagNotModification);
POM_MEMBER(CAnimation, SelectedStackList, _selectedStackList,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored);
POM_MEMBER(CAnimation, CurrentTime, _currentTime, CMemberAtomBase::FlagNotModification);
POM_MEMBER(CAnimation, TimeBarInfo, _timeBarInfo, ViewState);
POM_MEMBER(CAnimation, CurveboardInfo, _curveboardInfo, ViewState);

CAnimation::CAnimation() = default;

CAnimation::~CAnimation() = default;

CAnimStack* CAnimation::GetCurrentStack() const {
  return _currentStack.Get();
}

void CAnimation::GetMRSStackList(std::vector<const CAnimStack*>& stacks) const {
  for (size_t i = 0; i < _stackList.GetCount(); ++i) {
    const CAnimStack* stack = _stackList.GetAt(i);
    // IsClassOf accepts the exact class only, so the space-switching layers, which derive from it,
    // are left out. Results are appended, and whatever the caller's vector already held stays.
    if (stack && stack->IsClassOf(CAnimStack::ClassReg())) stacks.push_back(stack);
  }
}

void CAnimation::GetMRSStackList(std::vector<CAnimStack*>& stacks) const {
  for (size_t i = 0; i < _stackList.GetCount(); ++i) {
    CAnimStack* stack = _stackList.GetAt(i);
    if (stack && stack->IsClassOf(CAnimStack::ClassReg())) stacks.push_back(stack);
  }
}

void CAnimation::GetSpaceSwitchingStackList(std::vector<const CAnimStackSpaceSwitching*>& stacks) const {
  for (size_t i = 0; i < _stackList.GetCount(); ++i) {
    const CAnimStack* stack = _stackList.GetAt(i);
    if (stack && stack->IsSpaceSwitchingStack())
      stacks.push_back(static_cast<const CAnimStackSpaceSwitching*>(stack));
  }
}

void CAnimation::SetCurrentStack(CAnimStack* stack) {
  CAnimStack* previous = _currentStack.Get();
  // Returning here also leaves the selected layers alone, even if others are selected.
  if (previous == stack) return;
  // Clearing before inserting makes the new layer the only selected one; with a null stack the
  // selection simply stays empty.
  ClearSelectedStackList();
  if (stack) {
    CRefArrayAccessor<CAnimStack> accessor(this, __SelectedStackList);
    accessor.Insert(0, stack);
  }
  if (previous) {
    if (CDataObject* selection = previous->GetChild(CAnimStackSelection::ClassReg())) selection->Erase();
  }
  SetMemberValue(this, __CurrentStack, stack);
  if (CDialogManager* manager = CDialogManager::GetOrNot()) manager->SetCurrentStack(stack);
}

void CAnimation::ClearSelectedStackList() {
  CRefArrayAccessor<CAnimStack> accessor(this, __SelectedStackList);
  CReferenceArray<CAnimStack>& selected = accessor.Array();
  // The count is taken before ReleaseAll because the notice needs it afterwards: with 3 layers
  // selected it reports 3 entries removed from index 0. An empty list sends no notice.
  const uint32_t count = static_cast<uint32_t>(selected.GetCount());
  if (count == 0) return;
  selected.ReleaseAll();
  NotifyOnRemove(__SelectedStackList, 0, count);
}

bool CAnimation::IsThereAMRSKeyAtThisFrameInAnotherMRSStack(const CAnimStack* excluded, int frame) const {
  std::vector<const CAnimStack*> stacks;
  GetMRSStackList(stacks);
  for (const CAnimStack* stack : stacks) {
    // The list holds no null entries, so a null `excluded` skips nothing and every keyed layer is
    // searched.
    if (stack == excluded) continue;
    int index = 0;
    if (stack->GetFrameKeyIndexIfExistingIncludingLoopIndex(frame, index, true)) return true;
  }
  return false;
}

void CAnimation::Resample(int newRate, int oldRate) {
  if (newRate <= 0 || oldRate <= 0) return;
  for (size_t s = 0; s < _stackList.GetCount(); ++s) {
    CAnimStack* stack = _stackList.GetAt(s);
    if (!stack || !stack->IsResampled()) continue;
    const uint32_t count = stack->GetTimeArraySize();
    if (count == 2 && stack->Time(0) == 0) continue;
    // The plan is worked out from this copy, since the edits below change the layer's own array.
    std::vector<int32_t> times;
    times.reserve(count);
    for (const CAnimStackKey& key : stack->GetTimeArray()) times.push_back(key.Time);
    // A layer holding a key on every frame is baked again afterwards, so that it still does.
    const int loop = stack->IsLooping() ? 1 : 0;
    // Must be evaluated before the edits, while the old times hold. For entries at 0, 1, 2, 3, 4
    // the span is 3 - 0 + 1 = 4 without looping, where the last entry is left out, and 4 - 0 + 1 =
    // 5 with it. A gap between frames makes the span larger than the number of keys. The test on
    // count keeps the unsigned count - 2 from wrapping round.
    const bool baked =
        count >= 2 && int64_t(times[count - 2 + loop]) - times[0] + 1 == stack->GetNbKeysConsideringLoop();
    // A removal shifts the entries behind it, so the edits have to run in the order the plan gives
    // them.
    for (const TimeArrayEdit& edit : PlanResample(times, newRate, oldRate)) {
      if (edit.kind == TimeArrayEdit::Remove)
        stack->TimeArrayRemoveKey(edit.position, 1);
      else
        stack->TimeArraySetKeyTimeVirtual(edit.position, edit.time);
    }
    // The track caches are emptied first, so that baking does not start from values cached under
    // the old times.
    if (baked) {
      for (CAnimTrackBase* track : *stack->GetTrackList())
        if (track) track->CleanCache();
      stack->Bake();
    }
  }
}

void CAnimation::OnStackDeletedOrStackTimeArrayChanged() {
  if (CCharacter* character = CCharacter::FindCharacter(this)) character->NotifySpaceKeyChanged();
  InvalidateWarningFrameLists();
  for (size_t i = 0; i < _stackList.GetCount(); ++i)
    if (CAnimStack* stack = _stackList.GetAt(i)) stack->OnStackListOrTimeChanged();
}

void CAnimation::InvalidateWarningFrameLists() {
  for (size_t i = 0; i < _stackList.GetCount(); ++i)
    if (CAnimStack* stack = _stackList.GetAt(i)) stack->InvalidateMember(CAnimStack::__WarningFrameList);
}

void CAnimation::AnimHasChanged() {
  CAnimCacheManager::NotifyAnimChanged(this);
}

void CAnimation::OnMemberModified(const CAtom& name) {
  CDataObject::OnMemberModified(name);
  // The null atom names no particular member, so it is handled as if the layer list had changed.
  // Other members, such as the current time, stop here and leave the caches alone.
  if (name != __StackList && name != CAtom::NullAtom) return;
  OnStackDeletedOrStackTimeArrayChanged();
  AnimHasChanged();
}

void CAnimation::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CDataObject::OnRefDeleted(reference, target);
  if (reference == &_currentStack) {
    // Sets the member directly instead of calling SetCurrentStack, which would reach into the
    // previous layer to erase its key selection. The selected list is a separate reference and is
    // handled by the branch below.
    SetMemberValue(this, __CurrentStack, nullptr);
  } else if (reference == &_selectedStackList) {
    CRefArrayAccessor<CAnimStack> accessor(this, __SelectedStackList);
    accessor.Remove(target);
  }
}

void CAnimation::OnFileLoaded() {
  CDataObject::OnFileLoaded();
  const CFileObject* document = GetFileRoot<CFileObject>();
  if (document && document->VersionNumberIsStrictlyPreviousTo(20, 2, 6, 9)) {
    const size_t count = _stackList.GetCount();
    for (size_t i = 0; i < count; ++i)
      if (CAnimStack* stack = _stackList.GetAt(i))
        stack->GenerateStackColor(static_cast<unsigned>(count - i - 1));
  }
}
