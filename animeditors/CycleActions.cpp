/*
 * Builds walk-cycle keys by taking poses from one run of a layer's keys and writing them,
 * mirrored, onto another. SelfExec packs the current layer and channel mask into a parameter list
 * for the action manager, and Execute unpacks the same two values, so their order must agree in
 * both places. Both Execute methods treat the last time entry as a closing marker rather than a
 * key, pair source and target keys by position, and call CopyInfosToMirror before ApplyMirror. The
 * step command inserts its new keys first, because its targets do not exist until then.
 */
#include "animeditors/CycleActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animeditors/KeyClipboardActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "scene/Character.h"
#include "scene/MirrorMatch.h"
#include "scene/Object3D.h"
#include "scene/SymmetricalInfo.h"
#include "transformui/TransformDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>
#include <climits>
#include <set>

CUserActionInfo<CActionCycleStep> CActionCycleStep::ActionInfo("CActionCycleStep", 0);
CUserActionInfo<CActionCycleSide> CActionCycleSide::ActionInfo("CActionCycleSide", 0);

namespace {

// "Cycle side was not processed because current layer has an odd number of keys ..."
constexpr unsigned kOddKeysText = 961;
// The step length of a layer that is not looping and has a single key.
constexpr int32_t kSingleKeyStep = 5;

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

bool CanCycle() {
  const CAnimStack* stack = CurrentStack();
  return stack && stack->CanCycleAndMirrorKeys();
}

void RunOnCurrentStack(const CUserActionInfoBase& info) {
  CAnimStack* stack = CurrentStack();
  if (!stack) return;
  CUserActionManager::Get()->ExecuteAction(
      info,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack),
                 new CParameterDirect<unsigned>(CTransformDialog::GetChannelSelectionOrAll())),
      nullptr);
}

// The outputs are reset first, so a parameter that is not read leaves null or 0. Only a null layer
// counts as failure; a mask of 0 is passed on.
bool ReadStackAndMask(const CParamListBase& params, CAnimStack*& stack, unsigned& mask) {
  stack = nullptr;
  mask = 0;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned>(&mask));
  return stack != nullptr;
}

// The controller index is the object's slot in the track list. A null object or an index outside
// the list gives null, which callers must check.
CAnimTrackBase* TrackAt(const std::vector<CAnimTrackBase*>& tracks, const CObject3D* object) {
  const int32_t index = object ? object->GetControllerIndex() : -1;
  if (index < 0 || static_cast<size_t>(index) >= tracks.size()) return nullptr;
  return tracks[static_cast<size_t>(index)];
}

}  // namespace

// ---- Step ----

bool CActionCycleStep::CanSelfExec() {
  return CanCycle();
}

void CActionCycleStep::SelfExec() {
  RunOnCurrentStack(ActionInfo);
}

// With times 0, 4, 10, 16 in a looping layer, d is 16 - 10 = 6: the kept keys 0, 4, 10 are
// followed by 16, 20, 26 and the closing entry 32. Without looping d comes from 10 - 4, and the
// closing entry keeps its own time. Either way n entries become 2n - 1.
std::vector<int32_t> CActionCycleStep::SteppedTimes(const std::vector<int32_t>& times, bool looping) {
  const size_t n = times.size();
  const size_t last = n - 1;
  // Differences and running sums stay in 64 bits because they can leave the 32-bit range; times
  // are clamped only on conversion at the end.
  int64_t d = 0;
  if (looping)
    d = int64_t(times[n - 1]) - times[n - 2];
  else if (last < 2)
    d = kSingleKeyStep;
  else
    d = int64_t(times[n - 2]) - times[n - 3];
  std::vector<int64_t> t(times.begin(), times.end() - 1);
  t.push_back(t[n - 2] + d);
  // Replays the gaps between the original keys, n - 2 of them, so nothing is added here when n is
  // 2. The gap before the closing entry is not among them.
  for (size_t i = n; i < 2 * n - 2; ++i) {
    const size_t k = i - n;
    t.push_back(t[i - 1] + (int64_t(times[k + 1]) - times[k]));
  }
  t.push_back(looping ? t[2 * n - 3] + d : times[n - 1]);
  std::vector<int32_t> result;
  result.reserve(t.size());
  for (int64_t value : t)
    result.push_back(static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
  return result;
}

void CActionCycleStep::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned mask = 0;
  if (!ReadStackAndMask(params, stack, mask)) return;
  const uint32_t n = stack->GetTimeArraySize();
  // A layer holding only its closing entry has no key to take a step length or a pose from.
  if (n < 2) return;
  std::vector<int32_t> times;
  for (uint32_t i = 0; i < n; ++i) times.push_back(stack->Time(i));
  const std::vector<int32_t> stepped = SteppedTimes(times, stack->IsLooping());
  const uint32_t last = n - 1;
  // Makes room for n - 1 keys in front of the closing entry, which ends up at index 2n - 2. The
  // old times had to be read before this.
  stack->TimeArrayAddKey(last, last);
  for (uint32_t i = n - 1; i < stepped.size() && i < stack->GetTimeArraySize(); ++i)
    if (stack->Time(i) != stepped[i]) stack->TimeArraySetKeyTimeVirtual(i, stepped[i]);

  CCharacter* character = CCharacter::FindCharacter(stack);
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  if (!character || !tracks) return;
  const CMirrorMatch rules = CActionSymmetricalKeys::MirrorRules();
  std::set<CObject3D*, RFCmpStruct> objects;
  const CReferenceArray<CObject3D>& controllers = character->GetControllers();
  for (size_t i = 0; i < controllers.GetCount(); ++i) {
    CObject3D* controller = controllers.GetAt(i);
    if (!controller) continue;
    CObject3D* partner = character->FindSymmetrical(controller, rules);
    if (!partner) partner = controller;
    CAnimTrackBase* own = TrackAt(*tracks, controller);
    CAnimTrackBase* other = TrackAt(*tracks, partner);
    // Both tracks must carry the same channels under the mask, or the object is left out. An
    // object without a partner is compared with itself and passes.
    if (!own || !other || (mask & own->GetChannelMask()) != (mask & other->GetChannelMask())) continue;
    objects.insert(controller);
  }
  std::vector<unsigned> sources;
  std::vector<unsigned> targets;
  // With n = 4, keys 0, 1, 2 go to keys 3, 4, 5, and the closing entry at 6 is not a target.
  for (unsigned j = 0; j + 1 < n; ++j) {
    sources.push_back(j);
    targets.push_back(n - 1 + j);
  }
  std::vector<SymmetricalInfo> infos;
  CActionSymmetricalKeys::CopyInfosToMirror(infos, mask, character, stack, sources, rules, objects, *tracks,
                                            true);
  CActionSymmetricalKeys::ApplyMirror(infos, *tracks, character, stack, targets);
}

// ---- Side ----

bool CActionCycleSide::CanSelfExec() {
  return CanCycle();
}

void CActionCycleSide::SelfExec() {
  RunOnCurrentStack(ActionInfo);
}

// For count 4 the targets are 2, 3, 0, 1, so keys 0 and 2 trade places, as do 1 and 3. An odd
// count gives no such pairs: 3 would yield 1, 2, 0.
std::vector<unsigned> CActionCycleSide::HalfCycleTargets(unsigned count) {
  std::vector<unsigned> targets;
  for (unsigned i = 0; i < count; ++i) targets.push_back((count / 2 + i) % count);
  return targets;
}

void CActionCycleSide::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned mask = 0;
  if (!ReadStackAndMask(params, stack, mask) || stack->GetTimeArraySize() == 0) return;
  const unsigned count = stack->GetTimeArraySize() - 1;
  if (count % 2 != 0) {
    CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(kOddKeysText)),
                                               CLogProgressManager::LogWarning, false);
    return;
  }
  // Zero is even, so a layer holding only its closing entry passes the parity test and stops here
  // without a warning.
  if (count == 0) return;
  std::vector<unsigned> sources;
  for (unsigned i = 0; i < count; ++i) sources.push_back(i);
  const std::vector<unsigned> targets = HalfCycleTargets(count);
  CCharacter* character = CCharacter::FindCharacter(stack);
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  if (!character || !tracks) return;
  const CMirrorMatch rules = CActionSymmetricalKeys::MirrorRules();
  std::set<CObject3D*, RFCmpStruct> objects;
  CActionSymmetricalKeys::GetObjectsToMirror(objects, SceneAbove(stack), *tracks);
  std::vector<SymmetricalInfo> infos;
  // Each target key is also a source key, so the poses must all be gathered before the first is
  // written; otherwise some keys would be mirrored from poses already replaced.
  CActionSymmetricalKeys::CopyInfosToMirror(infos, mask, character, stack, sources, rules, objects, *tracks,
                                            true);
  CActionSymmetricalKeys::ApplyMirror(infos, *tracks, character, stack, targets);
}
