/*
 * Keeps a layer's time array and answers which key holds a given frame, creates layers inside an
 * animation and supplies the default behaviour of a plain keyed layer. The time-array edits test
 * their arguments first and open an accessor afterwards, so a refused or empty edit reports
 * nothing to the tracks. The lookups read the array directly and count keys through
 * GetNbKeysConsideringLoop or leave out the closing entry themselves. Creation runs in two steps:
 * PreCreate settles the animation, position and colour index, then PostCreate lists, parents,
 * names and colours the new layer. Deletion takes the layer out of its animation's list again.
 */
#include "animation/AnimStack.h"

#include "animation/Animation.h"
#include "animation/KeyIndexRules.h"
#include "animation/StackColor.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/text/LocalString.h"
#include "animation/AnimStackSpaceSwitching.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "render/InterfaceDrawEngine.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

#include <cmath>

POM_DATA_OBJECT_CLASS(CAnimStack, CDataObject, "AnimStack", 0, "");
POM_MEMBER(CAnimStack, TimeArray, _timeArray, 0);
// Computed on demand, never stored, copied or counted as a modification.
POM_MEMBER(CAnimStack, WarningFrameList, _warningFrameList,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored |
               CMemberAtomBase::FlagComputed | CMemberAtomBase::FlagNotCopied);
POM_MEMBER(CAnimStack, Flags, _flags, 0);
// The Stacker's display toggles: not a modification, not undone.
POM_MEMBER(CAnimStack, FlagsNoModify, _flagsNoModify,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNoUndo);
POM_MEMBER(CAnimStack, Color, _color, 0);
POM_MEMBER(CAnimStack, Opacity, _opacity, 0);
POM_MEMBER(CAnimStack, Tweenage, _tweenage, 0);
POM_MEMBER(CAnimStack, SpaceSwitchingStack, _spaceSwitchingStack, CMemberAtomBase::FlagNotModification);

namespace {
using TimeArrayAccessor = CArrayAccessor<CAnimStackKey>;
}  // namespace

CAnimStack::CAnimStack() : _spaceSwitchingStack(this) {
  SetName(CAtom(QStringLiteral("Stack")));
  // Gives the new layer the one entry a time array must hold, since a layer's last entry is the
  // one that closes it.
  TimeArrayResize(1);
}

CAnimStack::~CAnimStack() = default;

CAnimStackSpaceSwitching* CAnimStack::GetSpaceSwitchingStack() const {
  return _spaceSwitchingStack.Get();
}

// The clear mask is applied last, so a bit present in both masks ends up cleared: flags 0x2 with
// set 0x5 and clear 0x4 give 0x3.
void CAnimStack::ModifyFlags(uint32_t set, uint32_t clear) {
  CAccessor<decltype(__Flags)> accessor(this, __Flags);
  accessor.Value() = (accessor.Value() | set) & ~clear;
}

// The parent's class is checked before the cast, so a layer that has no parent yet, or one of
// another class, gets null.
CAnimation* CAnimStack::GetAnimation() const {
  CDataObject* parent = GetParent();
  return parent && parent->IsKindOf(CAnimation::ClassReg()) ? static_cast<CAnimation*>(parent) : nullptr;
}

CCharacter* CAnimStack::FindCharacter() const {
  return CCharacter::FindCharacter(this);
}

// ---- Time-array edits ----

void CAnimStack::TimeArrayResize(uint32_t count) {
  const uint32_t size = GetTimeArraySize();
  // Leaving before the accessor is made keeps a resize to the same size from reaching the tracks
  // as an edit.
  if (count == size) return;
  TimeArrayAccessor accessor(this, __TimeArray);
  if (count > size)
    accessor.Insert(size, count - size);
  else
    accessor.Remove(count, size - count);
}

uint32_t CAnimStack::TimeArrayAddKey(uint32_t index, uint32_t count) {
  if (count == 0) return index;
  TimeArrayAccessor accessor(this, __TimeArray);
  return accessor.Insert(index, count);
}

void CAnimStack::TimeArrayRemoveKey(uint32_t index, uint32_t count) {
  if (count == 0 || index >= GetTimeArraySize()) return;
  TimeArrayAccessor accessor(this, __TimeArray);
  accessor.Remove(index, count);
}

void CAnimStack::TimeArrayRemoveKey(const std::vector<uint8_t>& mask) {
  const uint32_t size = GetTimeArraySize();
  // A mask of another length cannot be matched to the entries, so it is refused whole rather than
  // applied in part.
  if (size == 0 || mask.size() != size) return;
  std::vector<uint32_t> order;
  const uint32_t kept = BuildReorderArrayForRemoval(mask, order);
  if (kept == size) return;
  TimeArrayAccessor accessor(this, __TimeArray);
  // Mask {0,1,0,1} keeps 2 entries: former entries 0 and 2 move to the front, then Remove(2, 2)
  // cuts the tail. With nothing kept there is no order to establish and the removal alone does the
  // work.
  if (kept > 0) accessor.Reorder(order);
  accessor.Remove(kept, size - kept);
}

void CAnimStack::TimeArrayReorderRCP(const std::vector<uint32_t>& order) {
  const uint32_t size = GetTimeArraySize();
  // Every index is checked before anything is written, so a bad order leaves the array untouched.
  // Repeated indices pass: {0,0,1} is accepted and copies entry 0 twice.
  for (uint32_t source : order)
    if (source >= size) return;
  // On three entries {0,1,2} changes nothing and stops here, while {0,1} goes on because it
  // shortens the array.
  bool changed = order.size() != size;
  for (size_t i = 0; i < order.size() && !changed; ++i) changed = order[i] != i;
  if (!changed) return;
  TimeArrayAccessor accessor(this, __TimeArray);
  accessor.ReorderRCP(order);
}

void CAnimStack::TimeArraySet(uint32_t index, const CAnimStackKey& key) {
  if (index >= GetTimeArraySize()) return;
  TimeArrayAccessor accessor(this, __TimeArray);
  accessor.Array()[index] = key;
}

void CAnimStack::TimeArraySetFlags(uint32_t index, uint32_t flags) {
  if (index >= GetTimeArraySize()) return;
  TimeArrayAccessor accessor(this, __TimeArray);
  accessor.Array()[index].Flags = flags;
}

// The entry stays at its index whatever its new time. The caller must keep the times ascending,
// because FrameToKeyIndex and the sorted lookups stop at the first later entry.
void CAnimStack::TimeArraySetKeyTime(uint32_t index, int32_t time) {
  if (index >= GetTimeArraySize()) return;
  TimeArrayAccessor accessor(this, __TimeArray);
  accessor.Array()[index].Time = time;
}

void CAnimStack::TimeArraySetFadeIn(uint32_t index, uint16_t frames) {
  if (index >= GetTimeArraySize()) return;
  TimeArrayAccessor accessor(this, __TimeArray);
  accessor.Array()[index].FadeIn = frames;
}

void CAnimStack::TimeArraySetFadeOut(uint32_t index, uint16_t frames) {
  if (index >= GetTimeArraySize()) return;
  TimeArrayAccessor accessor(this, __TimeArray);
  accessor.Array()[index].FadeOut = frames;
}

// ---- Queries ----

int CAnimStack::GetNbKeysConsideringLoop() const {
  return static_cast<int>(NbKeysConsideringLoop(_timeArray.size(), IsLooping()));
}

uint32_t CAnimStack::GetNbFrames() const {
  std::vector<int32_t> times;
  times.reserve(_timeArray.size());
  for (const CAnimStackKey& key : _timeArray) times.push_back(key.Time);
  return NbFramesOfTimes(times.data(), times.size(), IsLooping());
}

bool CAnimStack::GetFrameKeyIndexIfExistingIncludingLoopIndex(int frame, int& index, bool sorted) const {
  for (size_t i = 0; i < _timeArray.size(); ++i) {
    // Stopping early is right for ascending times alone; a caller whose array may be out of order
    // passes false and has every entry examined. If several entries share the frame, the first one
    // is answered.
    if (sorted && _timeArray[i].Time > frame) return false;
    if (_timeArray[i].Time == frame) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

bool CAnimStack::GetFrameKeyIndexIfExistingExcludingLoopIndex(int frame, int& index, bool sorted) const {
  // A lone entry is the closing one, so no key remains to be searched. The closing entry is left
  // out here even in a looping layer, where it counts as a key.
  if (_timeArray.size() < 2) return false;
  for (size_t i = 0; i + 1 < _timeArray.size(); ++i) {
    if (sorted && _timeArray[i].Time > frame) return false;
    if (_timeArray[i].Time == frame) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// With entries at 0, 10 and 20 in a layer that does not loop, two keys count. Frame 5 gives
// previous 0, next 1; frame 10 gives 1 and 1; frame 15 gives 1 and 2 with `outside` set, next
// being the closing entry. In a looping layer a frame after the loop key gives next equal to the
// entry count, so test `outside` before indexing with it.
void CAnimStack::FrameToKeyIndex(int frame, uint32_t& previous, uint32_t& next, bool& outside) const {
  previous = next = 0;
  outside = false;
  const uint32_t keys = static_cast<uint32_t>(GetNbKeysConsideringLoop());
  if (keys == 0) {
    outside = true;
    return;
  }
  uint32_t i = 0;
  bool onKey = false;
  for (; i < keys; ++i) {
    const int32_t time = _timeArray[i].Time;
    if (time == frame) {
      previous = next = i;
      onKey = true;
      break;
    }
    if (time > frame) break;
    previous = i;
    next = i + 1;
  }
  // The index is 0 both before the first key and exactly on it; `onKey` tells the two apart.
  outside = (i == keys) || (i == 0 && !onKey);
}

uint32_t CAnimStack::GetCurrentKeyIndex() const {
  // The time bar of the layer's own document: the interface may follow another document.
  const CScene* scene = scenedocument::SceneOf(this);
  if (!scene) return NoKey;
  // The time stays 0 in interface context 0, and also when the timeline is not unified and the
  // layer has no animation.
  int32_t time = 0;
  if (scene->GetInterfaceContextIndex() != 0) {
    if (CTimelinePreferences::IsTimelineUnified())
      time = scene->GetTime();
    else if (const CAnimation* animation = GetAnimation())
      time = animation->GetCurrentTime();
  }
  // In a layer that does not loop, a time bar standing on the closing entry therefore answers
  // NoKey.
  const uint32_t keys = static_cast<uint32_t>(GetNbKeysConsideringLoop());
  for (uint32_t i = 0; i < keys; ++i)
    if (_timeArray[i].Time == time) return i;
  return NoKey;
}

bool CAnimStack::NullOpacityOrNotVisible() const {
  if (_opacity > -0.00001f && _opacity < 0.00001f) return true;
  return !IsVisible();
}

// ---- Creation ----

void CAnimStack::PreCreate(CAnimation*& animation, CCharacter*& character, uint32_t& insertIndex,
                           int& colourIndex) {
  // Without a dialog manager there is no current animation or layer to fall back on: a null
  // animation stays null and a given one receives the layer at the bottom.
  CDialogManager* manager = CDialogManager::GetOrNot();
  if (!animation && manager) {
    CDataObject* current = manager->GetCurrentAnimation();
    if (current && current->IsKindOf(CAnimation::ClassReg())) animation = static_cast<CAnimation*>(current);
  }
  character = animation ? CCharacter::FindCharacter(animation) : nullptr;
  insertIndex = 0;
  colourIndex = 0;
  if (!animation) return;
  const auto& stacks = animation->GetStackList();
  insertIndex = static_cast<uint32_t>(stacks.GetCount());
  // The colour follows the number of layers, not the position. With three layers and the current
  // one at index 1, the new layer goes in at 1, pushing the current one down, and takes colour
  // index 3.
  colourIndex = static_cast<int>(insertIndex);
  CDataObject* currentStack = manager ? manager->GetCurrentStack() : nullptr;
  if (currentStack && currentStack->GetParent() == animation) {
    const int64_t at = stacks.IndexOf(currentStack);
    if (at >= 0) insertIndex = static_cast<uint32_t>(at);
  }
}

void CAnimStack::PostCreate(CAnimation* animation, CAnimStack* stack, uint32_t insertIndex, int colourIndex,
                            const QString& name) {
  if (!animation || !stack) return;
  {
    // The inner braces end the accessor before the layer is parented, named and coloured, so the
    // list edit is finished by then.
    CRefArrayAccessor<CAnimStack> accessor(animation, CAnimation::__StackList);
    accessor.Insert(insertIndex, stack);
  }
  stack->SetParent(animation);
  stack->SetName(CAtom(name));
  // A negative index is raised to 0, as the conversion to unsigned would otherwise turn it into a
  // huge one.
  stack->GenerateStackColor(static_cast<unsigned>(std::max(colourIndex, 0)));
}

int CAnimStack::CreateMRSStack(CAnimStack*& stack, int& index, CAnimation* animation) {
  CCharacter* character = nullptr;
  uint32_t insertIndex = 0;
  int colourIndex = 0;
  // PreCreate takes the animation by reference, so a null argument may come back as the current
  // animation.
  PreCreate(animation, character, insertIndex, colourIndex);
  stack = nullptr;
  index = 0;
  // The result 0 is also a valid position, so callers recognise failure by the null `stack`.
  if (!animation) return 0;
  stack = Create_();
  PostCreate(animation, stack, insertIndex, colourIndex, QStringLiteral("New Stack"));
  index = static_cast<int>(insertIndex);
  return index;
}

void CAnimStack::GenerateStackColor(unsigned index) {
  SetMemberValue(this, __Color, GenerateStackColorValue(index, CInterfaceDrawEngine::colorFirstStack));
}

// ---- Kind of layer ----

int CAnimStack::GetKeyLengthFrames(uint32_t) const {
  return 1;
}

// Plain keys need no data from the user, so creation goes ahead and the string is left as it came.
bool CAnimStack::PreprocessKeyCreationAndStoreData(QString&) {
  return true;
}

void CAnimStack::PostprocessKeyCreation(const QString&, bool) {}

QString CAnimStack::GetKeyTimingToolTipText() const {
  return CLocalString(690);
}

QString CAnimStack::GetKeyListToolTipText() const {
  return CLocalString(692);
}

// ---- Data-object hooks ----

void CAnimStack::UpdateMemberValue(const CMemberAtomBase& member) {
  CDataObject::UpdateMemberValue(member);
  // The warning list is recomputed when it is asked for by name or when the null atom is passed; a
  // request for another member skips that work.
  if (member == __WarningFrameList || member == CAtom::NullAtom) ComputeWarningFrameList();
}

void CAnimStack::OnDeletion() {
  CDataObject::OnDeletion();
  // The animation is found through the parent link, so this relies on the link still being there
  // after the base hook. A layer without an animation has no list to leave.
  if (CAnimation* animation = GetAnimation()) {
    CRefArrayAccessor<CAnimStack> accessor(animation, CAnimation::__StackList);
    accessor.Remove(this);
  }
}
