/*
 * Helpers that read a layer's times, find its scene and selection, and write computed times back.
 * The scene is looked up from the stack at each call, so nothing is cached between calls. A caller
 * typically takes TimesOf and CurrentTimeOf, computes new values, then hands both to WriteTimes.
 */
#include "animeditors/internal/StackerCommandSupport.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animeditors/StackerKeyTimes.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/services/LogProgressManager.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

#include <QString>

#include <algorithm>

namespace stackercommands {

CAnimStack* CurrentStack() {
  // The dynamic_cast also yields null when the current stack is of another class.
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

float UnitFactorOf(const CAnimStack* stack) {
  const CTimelinePreferences* timeline = CTimelinePreferences::Find();
  const CScene* scene = stack ? scenedocument::SceneOf(stack) : nullptr;
  // Missing preferences count as time unit 1 and a missing scene as frame rate 0.
  return StackerKeyTimes::UnitFactor(timeline ? timeline->GetTimeUnit() : 1,
                                     scene ? scene->GetFrameRate() : 0);
}

int32_t CurrentTimeOf(const CAnimStack* stack) {
  const CScene* scene = stack ? scenedocument::SceneOf(stack) : nullptr;
  return scene ? scene->GetCurrentTimeOnTimeLine() : 0;
}

// The stack is dereferenced unchecked, so it must not be null, unlike in CurrentTimeOf.
std::vector<int32_t> TimesOf(const CAnimStack* stack) {
  std::vector<int32_t> times;
  times.reserve(stack->GetTimeArraySize());
  for (const CAnimStackKey& key : stack->GetTimeArray()) times.push_back(key.Time);
  return times;
}

void WriteTimes(CAnimStack* stack, const std::vector<int32_t>& times, int32_t previousCurrent,
                int32_t current) {
  // The shorter length wins: with 5 entries and 3 times, entries 0 to 2 are considered and the
  // rest keep their times.
  const uint32_t count = std::min(stack->GetTimeArraySize(), static_cast<uint32_t>(times.size()));
  for (uint32_t i = 0; i < count; ++i)
    if (stack->Time(i) != times[i]) stack->TimeArraySetKeyTimeVirtual(i, times[i]);
  // An unchanged frame leaves the time bar alone, even if the scene has moved since
  // previousCurrent was read.
  if (current != previousCurrent) SetCurrentTime(stack, current);
}

void SetCurrentTime(CAnimStack* stack, int32_t frame) {
  CScene* scene = scenedocument::SceneOf(stack);
  if (scene && scene->GetCurrentTimeOnTimeLine() != frame) scene->SetCurrentTimeOnTimeLine(frame);
}

CAnimStackSelection* SelectionOf(const CAnimStack* stack) {
  return stack ? static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()))
               : nullptr;
}

CAnimStackSelection* GetOrCreateSelection(CAnimStack* stack) {
  if (!stack) return nullptr;
  if (CAnimStackSelection* selection = SelectionOf(stack)) return selection;
  CAnimStackSelection* selection = CAnimStackSelection::Create_();
  // Parenting to the stack is what lets the next SelectionOf find this object instead of creating
  // another.
  selection->SetParent(stack);
  return selection;
}

void LogError(const QString& text) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogError, true);
}

}  // namespace stackercommands
