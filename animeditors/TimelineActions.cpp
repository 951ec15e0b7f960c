/*
 * Moves the current time between keys and frames, shifts selected keys and changes fades on the
 * timeline. Shortcuts fetch the current animation or layer from the dialog manager and run the
 * command through RunOn; Execute reads the object back and does the work. The first and last key
 * commands use the scene of the animation they were given, while the key and frame steps use the
 * scene of the current document. The key drag checks the whole move before its first write, then
 * places the keys, restores time order and sets the time bar last.
 */
#include "animeditors/TimelineActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/TimelineMenuActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <vector>

CUserActionInfo<CActionToggleCurveboard> CActionToggleCurveboard::ActionInfo("CActionToggleCurveboard", 0);
CUserActionInfo<CActionSetCurrentTime> CActionSetCurrentTime::ActionInfo("CActionSetCurrentTime", 0);
CUserActionInfo<CActionFirstKey> CActionFirstKey::ActionInfo("CActionFirstKey", 0);
CUserActionInfo<CActionLastKey> CActionLastKey::ActionInfo("CActionLastKey", 0);
CUserActionInfo<CActionPreviousKey> CActionPreviousKey::ActionInfo("CActionPreviousKey", 0);
CUserActionInfo<CActionNextKey> CActionNextKey::ActionInfo("CActionNextKey", 0);
CUserActionInfo<CActionPreviousFrame> CActionPreviousFrame::ActionInfo("CActionPreviousFrame", 0);
CUserActionInfo<CActionNextFrame> CActionNextFrame::ActionInfo("CActionNextFrame", 0);
CUserActionInfo<CActionTimelineMoveKey> CActionTimelineMoveKey::ActionInfo("CActionTimelineMoveKey", 0);
CUserActionInfo<CActionTimelineAdjustFade> CActionTimelineAdjustFade::ActionInfo("CActionTimelineAdjustFade",
                                                                                 0);

namespace {

// Gives null both without a dialog manager and when the current object is of another class, so the
// CanSelfExec methods can rely on a single null test.
CAnimation* CurrentAnimation() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimation*>(manager->GetCurrentAnimation()) : nullptr;
}

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

CScene* CurrentDocumentScene() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
}

void LogError(const QString& text) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogError, false);
}

// Clamps instead of wrapping, so one frame past the largest 32-bit time stays at that time and
// does not turn negative.
int32_t Saturated(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Runs `info` with the current animation or layer, as the buttons and shortcuts do.
template <class T>
void RunOn(const CUserActionInfoBase& info, T* object) {
  // Without an object no command is started at all, so Execute is not run with a null parameter
  // from here.
  if (!object) return;
  CUserActionManager::Get()->ExecuteAction(info, CParamList(1, new CParameterDirect<T*>(object)), nullptr);
}

template <class T>
T* ReadOne(const CParamListBase& params) {
  T* object = nullptr;
  params.ReadParams(1, new CReadParameterDirect<T*>(&object));
  return object;
}

// One frame back (-1) or forth on the current document's scene; the layer's character then plays
// its sound around the new time.
void StepFrame(CAnimStack* stack, int step) {
  // The scene comes from the current document; the layer serves only to find the character whose
  // sound is played.
  CScene* scene = CurrentDocumentScene();
  if (!stack || !scene) return;
  // The sum is formed in 64 bits so that a step at either end of the range reaches Saturated
  // without overflowing. The time is set before the character is notified, as the sound has to
  // match the new time.
  scene->SetCurrentTimeOnTimeLine(Saturated(int64_t{scene->GetCurrentTimeOnTimeLine()} + step));
  if (CCharacter* character = CCharacter::FindCharacter(stack->GetAnimation()))
    character->NotifyActionDropToAudioScrub();
}

}  // namespace

// ---- Curve board ----

void CActionToggleCurveboard::Execute(const CParamListBase& params, CParamList**) {
  StaticExecute(ReadOne<CScene>(params));
}

void CActionToggleCurveboard::StaticExecute(CScene* scene) {
  if (!scene) return;
  CAccessor<CMemberStructAtom<bool>> shown(scene, CScene::__CurveboardForeground);
  shown.Value() = !shown.Value();
}

// ---- Current time ----

void CActionSetCurrentTime::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = nullptr;
  int time = 0;
  CAnimStack* stack = nullptr;
  params.ReadParams(3, new CReadParameterDirect<CAnimation*>(&animation),
                    new CReadParameterDirect<int>(&time), new CReadParameterDirect<CAnimStack*>(&stack));
  StaticExecute(animation, time, stack);
}

void CActionSetCurrentTime::StaticExecute(CAnimation* animation, int time, CAnimStack* stack) {
  if (!animation) return;
  // A layer of another animation is refused before anything changes. A null layer passes this test
  // and goes on to SetCurrentStack.
  if (stack && stack->GetAnimation() != animation) {
    LogError(
        QStringLiteral("SetCurrentTime: the layer %1 is not a layer of the animation %2; the time stays.")
            .arg(stack->GetName().GetName(), animation->GetName().GetName()));
    return;
  }
  // The layer is set even when the animation belongs to no scene; in that case only the time is
  // left alone.
  animation->SetCurrentStack(stack);
  if (CScene* scene = scenedocument::SceneOf(animation)) scene->SetCurrentTimeOnTimeLine(time);
}

// ---- First and last key ----

bool CActionFirstKey::FirstKeyTime(const CAnimation* animation, int32_t& time) {
  if (!animation) return false;
  bool found = false;
  const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
  for (uint32_t i = 0; i < stacks.GetCount(); ++i) {
    const CAnimStack* stack = stacks[i];
    if (!stack || stack->GetTimeArraySize() == 0) continue;
    // `found` keeps the caller's starting value out of the comparison: for layers starting at 5
    // and 8 the result is 5, although Execute passes in 0. When no layer has an entry, `time` is
    // left unwritten.
    if (!found || stack->Time(0) < time) time = stack->Time(0);
    found = true;
  }
  return found;
}

void CActionFirstKey::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = ReadOne<CAnimation>(params);
  int32_t time = 0;
  if (!FirstKeyTime(animation, time)) return;
  if (CScene* scene = scenedocument::SceneOf(animation)) scene->SetCurrentTimeOnTimeLine(time);
}

bool CActionFirstKey::CanSelfExec() {
  return CurrentAnimation() != nullptr;
}

void CActionFirstKey::SelfExec() {
  RunOn(ActionInfo, CurrentAnimation());
}

bool CActionLastKey::LastKeyTime(const CAnimation* animation, int32_t& time) {
  if (!animation) return false;
  bool found = false;
  const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
  for (uint32_t i = 0; i < stacks.GetCount(); ++i) {
    const CAnimStack* stack = stacks[i];
    if (!stack) continue;
    // A non-looping layer of one entry has no key before its closing entry.
    const int keys =
        std::min<int>(stack->GetNbKeysConsideringLoop(), static_cast<int>(stack->GetTimeArraySize()));
    // Skipping here also keeps `keys - 1` from turning into a huge unsigned index.
    if (keys < 1) continue;
    // The last key is the one at index keys - 1: for entries 0, 4 and 10 of which 2 count as keys,
    // the candidate is 4.
    const int32_t candidate = stack->Time(static_cast<uint32_t>(keys - 1));
    if (!found || candidate > time) time = candidate;
    found = true;
  }
  return found;
}

void CActionLastKey::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = ReadOne<CAnimation>(params);
  int32_t time = 0;
  if (!LastKeyTime(animation, time)) return;
  if (CScene* scene = scenedocument::SceneOf(animation)) scene->SetCurrentTimeOnTimeLine(time);
}

bool CActionLastKey::CanSelfExec() {
  return CurrentAnimation() != nullptr;
}

void CActionLastKey::SelfExec() {
  RunOn(ActionInfo, CurrentAnimation());
}

// ---- Previous and next key ----

bool CActionPreviousKey::PreviousKeyTime(const CAnimStack& stack, int32_t current, int32_t& time) {
  const uint32_t count = stack.GetTimeArraySize();
  // The search below leaves out the final entry, so it needs at least one entry before it.
  if (count < 2) return false;
  // Stops at the first entry that is not before the current time; the one ahead of it is the
  // answer. For entries 0, 4, 10 and 12 at time 6, i stops at 2 and the result is 4.
  uint32_t i = 0;
  while (i < count - 1 && current > stack.Time(i)) ++i;
  // At or before the first key the search wraps round: with the same entries at time 0, i becomes
  // 3 and the result is 10. A time past all keys also ends at i = 3 and gives 10.
  if (i == 0) i = count - 1;
  time = stack.Time(i - 1);
  return true;
}

void CActionPreviousKey::Execute(const CParamListBase& params, CParamList**) {
  const CAnimStack* stack = ReadOne<CAnimStack>(params);
  CScene* scene = CurrentDocumentScene();
  int32_t time = 0;
  if (stack && scene && PreviousKeyTime(*stack, scene->GetCurrentTimeOnTimeLine(), time))
    scene->SetCurrentTimeOnTimeLine(time);
}

bool CActionPreviousKey::CanSelfExec() {
  return CurrentStack() != nullptr;
}

void CActionPreviousKey::SelfExec() {
  RunOn(ActionInfo, CurrentStack());
}

bool CActionNextKey::NextKeyTime(const CAnimStack& stack, int32_t current, int32_t& time) {
  const uint32_t count = stack.GetTimeArraySize();
  if (count < 2) return false;
  // The comparison includes equality, so a time bar on a key moves past it: for entries 0, 4, 10
  // and 12 at time 4 the result is 10.
  uint32_t i = 0;
  while (i < count - 1 && current >= stack.Time(i)) ++i;
  // No key lies after the current time, so the search wraps to the first one: at time 10 the
  // result is 0. The final entry at 12 is not a target.
  if (i == count - 1) i = 0;
  time = stack.Time(i);
  return true;
}

void CActionNextKey::Execute(const CParamListBase& params, CParamList**) {
  const CAnimStack* stack = ReadOne<CAnimStack>(params);
  CScene* scene = CurrentDocumentScene();
  int32_t time = 0;
  if (stack && scene && NextKeyTime(*stack, scene->GetCurrentTimeOnTimeLine(), time))
    scene->SetCurrentTimeOnTimeLine(time);
}

bool CActionNextKey::CanSelfExec() {
  return CurrentStack() != nullptr;
}

void CActionNextKey::SelfExec() {
  RunOn(ActionInfo, CurrentStack());
}

// ---- Previous and next frame ----

void CActionPreviousFrame::Execute(const CParamListBase& params, CParamList**) {
  // The step is in frames and is not bound to the layer's keys, so it can leave their range.
  StepFrame(ReadOne<CAnimStack>(params), -1);
}

bool CActionPreviousFrame::CanSelfExec() {
  return CurrentStack() != nullptr;
}

void CActionPreviousFrame::SelfExec() {
  RunOn(ActionInfo, CurrentStack());
}

void CActionNextFrame::Execute(const CParamListBase& params, CParamList**) {
  StepFrame(ReadOne<CAnimStack>(params), 1);
}

bool CActionNextFrame::CanSelfExec() {
  return CurrentStack() != nullptr;
}

void CActionNextFrame::SelfExec() {
  RunOn(ActionInfo, CurrentStack());
}

// ---- Key drag ----

void CActionTimelineMoveKey::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  int offset = 0;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack), new CReadParameterDirect<int>(&offset));
  StaticExecute(stack, offset);
}

void CActionTimelineMoveKey::StaticExecute(CAnimStack* stack, int offset) {
  if (!stack) {
    LogError(QStringLiteral("TimelineMoveKey: no layer to move keys in."));
    return;
  }
  if (offset == 0) return;
  CScene* scene = scenedocument::SceneOf(stack);
  const uint32_t count = stack->GetTimeArraySize();
  // The child is looked up without being created, since a layer without a selection has no keys to
  // drag.
  const auto* selection =
      dynamic_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()));
  if (!scene || !selection || count == 0) return;
  const std::vector<uint8_t>& selected = selection->GetSelectionArray();
  // The bytes are used as one per entry below, so an array of another length cannot be matched to
  // the keys.
  if (selected.size() != count) return;

  // Times are computed in 64 bits: a move that would leave the 32-bit range is refused whole.
  std::set<int64_t> occupied;
  bool any = false;
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t time = stack->Time(i);
    if (!selected[i]) {
      // The places of the keys that stay are collected before any key moves, so the whole set is
      // known when the first selected key looks for a free frame.
      occupied.insert(time);
      continue;
    }
    any = true;
    // Each selected key is tested in this first pass, while nothing has been written, so a refusal
    // cannot leave some keys moved and others not.
    const int64_t moved = time + offset;
    if (moved < std::numeric_limits<int32_t>::min() || moved > std::numeric_limits<int32_t>::max()) {
      LogError(QStringLiteral("TimelineMoveKey: moving the keys of %1 by %2 frames leaves the time range; "
                              "nothing moves.")
                   .arg(stack->GetName().GetName())
                   .arg(offset));
      return;
    }
  }
  if (!any) return;

  const int64_t current = scene->GetCurrentTimeOnTimeLine();
  // The frame a key under the time bar would reach if its place were free. It is compared with the
  // wanted place of each key to find the one the bar should follow.
  const int64_t target = current + offset;
  // A key landing on a taken frame backs off one frame at a time towards where it came from. With
  // entries in time order, its own old frame is free, so the search ends there at the latest and
  // the result still fits in 32 bits.
  const int64_t back = offset > 0 ? -1 : 1;
  int64_t newCurrent = current;
  // Moving right, the last selected key goes first (and moving left the first one), so that a key
  // never steps back onto the place another selected key has just left behind it.
  for (uint32_t n = 0; n < count; ++n) {
    // With 4 entries and a move to the right, i runs 3, 2, 1, 0; to the left it runs 0 to 3.
    const uint32_t i = offset > 0 ? count - 1 - n : n;
    if (!selected[i]) continue;
    // For entries 0, 4 and 10 with only the second selected and an offset of 6, the wanted frame
    // 10 is taken and the key ends at 9. A time bar at 4 follows it to 9, because the match is
    // tested before backing off.
    int64_t time = int64_t{stack->Time(i)} + offset;
    const bool underCurrent = time == target;
    while (occupied.count(time)) time += back;
    if (underCurrent) newCurrent = time;
    stack->TimeArraySetKeyTimeVirtual(i, static_cast<int32_t>(time));
    // Placed keys block the ones that follow. If 4 and 5 move by 5 while 10 stays, 5 backs off to
    // 9, and 4, which wanted 9, ends at 8.
    occupied.insert(time);
  }

  // Back in time order; the closing entry keeps the last place.
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  // A moved key may have passed others: 0, 4, 10, 20 with the second moved by 8 holds 0, 12, 10,
  // 20 and needs the order 0, 2, 1, 3. Taking one off the end is valid because an empty layer has
  // already returned.
  SortKeyIndicesByTime(*stack, order.begin(), order.end() - 1);
  stack->TimeArrayReorderRCP(order);
  // The closing entry was left out of the sort, so a key can now lie after it. With the last key
  // at 25 and the closing entry at 20, the closing entry moves to 26.
  if (count >= 2 && stack->Time(count - 1) < stack->Time(count - 2)) {
    const int64_t closing = int64_t{stack->Time(count - 2)} + 1;
    stack->TimeArraySetKeyTimeVirtual(count - 1, Saturated(closing));
  }
  // Without a selected key under the current time the time stays where it was.
  scene->SetCurrentTimeOnTimeLine(static_cast<int32_t>(newCurrent));
}

// ---- Fade drag ----

void CActionTimelineAdjustFade::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  int index = 0;
  int offset = 0;
  bool fadeIn = false;
  params.ReadParams(4, new CReadParameterDirect<CAnimStack*>(&stack), new CReadParameterDirect<int>(&index),
                    new CReadParameterDirect<int>(&offset), new CReadParameterDirect<bool>(&fadeIn));
  StaticExecute(stack, index, offset, fadeIn);
}

// The offset acts in opposite directions: with a fade of 10 and an offset of 4, a fade in shrinks
// to 6 and a fade out grows to 14.
uint16_t CActionTimelineAdjustFade::AdjustedFade(uint16_t fade, int offset, bool fadeIn) {
  const int64_t value = fadeIn ? int64_t{fade} - offset : int64_t{fade} + offset;
  // Clamping comes before the cast, which would otherwise wrap: a fade in of 10 with an offset of
  // 12 gives 1 instead of a value near 65535. A fade therefore cannot be dragged down to 0.
  return static_cast<uint16_t>(std::clamp<int64_t>(value, 1, std::numeric_limits<uint16_t>::max()));
}

void CActionTimelineAdjustFade::StaticExecute(CAnimStack* stack, int index, int offset, bool fadeIn) {
  // The sign is tested first, because a negative index cast to unsigned would no longer show as
  // negative. A null layer is reported with the same message.
  if (!stack || index < 0 || static_cast<uint32_t>(index) >= stack->GetTimeArraySize()) {
    LogError(QStringLiteral("TimelineAdjustFade: the layer has no key %1; no fade changes.").arg(index));
    return;
  }
  const uint32_t key = static_cast<uint32_t>(index);
  const CAnimStackKey& entry = stack->GetTimeArray()[key];
  if (fadeIn)
    stack->TimeArraySetFadeIn(key, AdjustedFade(entry.FadeIn, offset, true));
  else
    stack->TimeArraySetFadeOut(key, AdjustedFade(entry.FadeOut, offset, false));
}
