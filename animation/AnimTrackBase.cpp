/*
 * Keeps a track's four lists (keys, in tangents, out tangents and tangent modes) parallel to the
 * time array of its layer, so that entry i of each belongs to time entry i. The track registers as
 * a dependent of its parent stack; the stack's notices of insertion, removal and reorder then
 * arrive in the OnDep methods, which repeat the change on all four lists. A change of keys or
 * tangent modes marks the tangent lists stale and is passed on to the target object and the
 * animation cache. Loading checks the lists and throws on damage, and much of the virtual
 * interface has a neutral default here.
 */
#include "animation/AnimTrackBase.h"

#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/Animation.h"
#include "animation/KeyBase.h"
#include "animation/KeyIndexRules.h"
#include "animation/TangentInfoListBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SmartPointerSerializer.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"
#include "scene/Object3D.h"

#include <QString>

#include <cmath>
#include <stdexcept>
#include <utility>

POM_DATA_OBJECT_CLASS(CAnimTrackBase, CDataObject, "AnimTrackBase", 0, "");
POM_MEMBER(CAnimTrackBase, Target, _target, 0);
POM_MEMBER(CAnimTrackBase, ChannelMask, _channelMask, 0);
POM_MEMBER(CAnimTrackBase, KeyList, _keyList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CAnimTrackBase, TInList, _tInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CAnimTrackBase, TOutList, _tOutList, CMemberAtomBase::FlagComputed);
// The modes are the input and TInList and TOutList the result: a change here makes
// OnMemberModified mark both tangent lists stale.
POM_MEMBER(CAnimTrackBase, TangentInfoArray, _tangentInfoArray, 0);

namespace {

// The lists follow the time array element by element, so that the undo step of an edit of the
// time array keeps the inserted, removed or moved entries rather than whole lists.
using KeyAccessor = CArrayElementsAccessor<CSmartPointer<CKeyBase>>;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using TangentAccessor = CArrayElementsAccessor<CSmartPointer<CTangentInfoListBase>>;

const CAtom& TimeArrayAtom() {
  return CAnimStack::__TimeArray;
}

// The entry of a tangent list for key `key`, channel `channel`, or null outside the lists.
const CTangentInfo* TangentInfoAt(const CAnimTrackBase::TangentInfoList& lists, int key, unsigned channel) {
  // The sign is tested before the cast, since a negative key would turn into a huge index. The
  // returned pointer aims into the channel vector, so it must not be kept across a change of that
  // vector's size.
  if (key < 0 || static_cast<size_t>(key) >= lists.size() || !lists[static_cast<size_t>(key)]) return nullptr;
  const std::vector<CTangentInfo>& channels = lists[static_cast<size_t>(key)]->TangentInfoChannels;
  return channel < channels.size() ? &channels[channel] : nullptr;
}

// Position i of `array` takes former element sources[i] (an empty one past the end).
template <class T>
void RebuildList(CArrayElementsAccessor<T>& accessor, const std::vector<uint32_t>& sources) {
  // The rebuild is reported while the array still has its former content. Dependents of the list
  // are notified only if RebuildFromSources returns true. With sources {2, 0, 3}, the list a,b,c
  // becomes c,a and an empty entry.
  accessor.ReportRebuild(sources);
  if (CArrayAccessorTrackElements<T>::RebuildFromSources(accessor.Array(), sources))
    accessor.GetObject()->NotifyOnReorderRCP(accessor.GetMember(), sources);
}

template <class T>
void ResizeList(CArrayAccessor<T>& accessor, uint32_t count) {
  // Growing and shrinking both happen at the end, so the leading entries keep their index: from 2
  // to 5 inserts 3 at index 2, from 5 to 3 removes 2 at index 3. An equal size makes no call at
  // all.
  const uint32_t size = static_cast<uint32_t>(accessor.Array().size());
  if (size < count)
    accessor.Insert(size, count - size);
  else if (size > count)
    accessor.Remove(count, size - count);
}

}  // namespace

CAnimTrackBase::CAnimTrackBase() {
  SetName(CAtom("Track"));
}

CAnimTrackBase::~CAnimTrackBase() {
  // A track torn down without OnBeforeDestruction (a document closed) leaves its stack too.
  UnregisterFromStack();
}

CObject3D* CAnimTrackBase::GetTarget() const {
  return _target.Get();
}

CKeyBase* CAnimTrackBase::GetKey(uint32_t key) const {
  // The bound check makes any index past the end give null instead of reading outside the list.
  return key < _keyList.size() ? _keyList[key].Get() : nullptr;
}

CTangentInfoListBase* CAnimTrackBase::GetTangentInfoList(uint32_t key) const {
  return key < _tangentInfoArray.size() ? _tangentInfoArray[key].Get() : nullptr;
}

// ---- Following the stack ----

void CAnimTrackBase::RegisterWithStack() {
  CDataObject* parent = GetParent();
  // OnAfterConstruction and OnParentChanged both come here, so an unchanged parent must return
  // early or the track would be registered twice.
  if (parent == _followedStack) return;
  UnregisterFromStack();
  // Under a parent that is not a stack the track follows nothing, and _followedStack stays null
  // after the unregistering above.
  if (!parent || !parent->IsKindOf(CAnimStack::ClassReg())) return;
  parent->RegisterArrayDep(TimeArrayAtom(), this);
  _followedStack = parent;
  static_cast<CAnimStack*>(parent)->AddTrack(this);
}

void CAnimTrackBase::UnregisterFromStack() {
  if (!_followedStack) return;
  // The pointer is cleared before the stack is called, so a second call, such as the destructor's
  // after OnBeforeDestruction, returns at once. The cast below holds because RegisterWithStack
  // stores only parents it has checked to be a CAnimStack.
  CDataObject* stack = std::exchange(_followedStack, nullptr);
  stack->UnregisterArrayDep(TimeArrayAtom(), this);
  static_cast<CAnimStack*>(stack)->RemoveTrack(this);
}

void CAnimTrackBase::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  RegisterWithStack();
}

void CAnimTrackBase::OnBeforeDestruction() {
  CDataObject::OnBeforeDestruction();
  UnregisterFromStack();
}

void CAnimTrackBase::OnParentChanged(CDataObject* oldParent) {
  CDataObject::OnParentChanged(oldParent);
  // A track being destroyed only leaves its stack; registering with the new parent would leave
  // that parent with a dependent about to vanish.
  if (GetObjectFlags() & ObjectFlagBeingDestroyed) {
    UnregisterFromStack();
    return;
  }
  RegisterWithStack();
}

void CAnimTrackBase::OnCreation() {
  CDataObject::OnCreation();
  const CAnimStack* stack = GetAnimStack();
  // Without a stack the count is 0 and the lists end up empty.
  const uint32_t count = stack ? stack->GetTimeArraySize() : 0;
  ResizeLists(count);
  // The lists get their length first, because this call fills entries 0 to count - 1 and needs
  // them to exist. The base version does nothing, so the default keys have to come from an
  // override.
  InitListsOrNotAndSetDefaultValues(true, 0, count);
}

// Each accessor has its own block, so it is closed before the next one opens; the last closes with
// the method. All four lists must leave here with the same length.
void CAnimTrackBase::ResizeLists(uint32_t count) {
  {
    KeyElementsAccessor keys(this, __KeyList);
    ResizeList(keys, count);
  }
  {
    KeyAccessor in(this, __TInList);
    ResizeList(in, count);
  }
  {
    KeyAccessor out(this, __TOutList);
    ResizeList(out, count);
  }
  TangentAccessor tangents(this, __TangentInfoArray);
  ResizeList(tangents, count);
}

void CAnimTrackBase::OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  CDataObject::OnDepAdd(source, name, index, count);
  // Only the time array of the stack registered with counts. Reacting to another source or member
  // would shift the lists against the time entries.
  if (source != _followedStack || name != TimeArrayAtom() || count == 0) return;
  uint32_t at = index;
  {
    KeyElementsAccessor keys(this, __KeyList);
    // The key list goes first and returns the position it used. The other three insert there, not
    // at index, so that the four lists stay parallel even if the two differ.
    at = keys.Insert(index, count);
  }
  {
    TangentAccessor tangents(this, __TangentInfoArray);
    tangents.Insert(at, count);
  }
  {
    KeyAccessor in(this, __TInList);
    in.Insert(at, count);
  }
  {
    KeyAccessor out(this, __TOutList);
    out.Insert(at, count);
  }
  // Runs once all four lists have the new entries, and only for these: inserting 2 at position 3
  // initializes entries 3 and 4.
  InitListsOrNotAndSetDefaultValues(true, at, count);
}

void CAnimTrackBase::OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  CDataObject::OnDepRemove(source, name, index, count);
  if (source != _followedStack || name != TimeArrayAtom()) return;
  {
    KeyElementsAccessor keys(this, __KeyList);
    // The four removals take the same range. Leaving one list out would pair each later key with
    // the tangents or modes of another.
    keys.Remove(index, count);
  }
  {
    KeyAccessor in(this, __TInList);
    in.Remove(index, count);
  }
  {
    KeyAccessor out(this, __TOutList);
    out.Remove(index, count);
  }
  TangentAccessor tangents(this, __TangentInfoArray);
  tangents.Remove(index, count);
}

void CAnimTrackBase::OnDepReorder(CDataObject* source, const CAtom& name,
                                  const std::vector<uint32_t>& order) {
  CDataObject::OnDepReorder(source, name, order);
  if (source != _followedStack || name != TimeArrayAtom()) return;
  {
    KeyElementsAccessor keys(this, __KeyList);
    // The same order goes to every list, so a key travels together with its tangents and modes.
    keys.Reorder(order);
  }
  {
    KeyAccessor in(this, __TInList);
    in.Reorder(order);
  }
  {
    KeyAccessor out(this, __TOutList);
    out.Reorder(order);
  }
  TangentAccessor tangents(this, __TangentInfoArray);
  tangents.Reorder(order);
}

void CAnimTrackBase::OnDepReorderRCP(CDataObject* source, const CAtom& name,
                                     const std::vector<uint32_t>& sources) {
  CDataObject::OnDepReorderRCP(source, name, sources);
  if (source != _followedStack || name != TimeArrayAtom()) return;
  {
    KeyElementsAccessor keys(this, __KeyList);
    // Position i takes former entry sources[i]. Unlike a plain reorder, this can change the length
    // and can name an entry that does not exist, which leaves an empty slot for the loop at the
    // end to fill.
    keys.ReorderRCP(sources);
  }
  {
    KeyAccessor in(this, __TInList);
    RebuildList(in, sources);
  }
  {
    KeyAccessor out(this, __TOutList);
    RebuildList(out, sources);
  }
  {
    TangentAccessor tangents(this, __TangentInfoArray);
    RebuildList(tangents, sources);
  }
  // Positions beyond the former length have no entry to take: they get new keys, as inserted
  // entries do, so that no list is left with a hole.
  for (uint32_t i = 0; i < sources.size(); ++i)
    if (i < _keyList.size() && !_keyList[i]) InitListsOrNotAndSetDefaultValues(true, i, 1);
}

// ---- Change notification ----

void CAnimTrackBase::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CDataObject::OnRefDeleted(reference, target);
  // Only the loss of the target matters here, since a track without a target drives nothing. The
  // track then erases itself, unless it is outside a document or already being destroyed, when
  // erasing it would start a second removal.
  if (reference != &_target) return;
  if (!IsInDocument() || (GetObjectFlags() & ObjectFlagBeingDestroyed)) return;
  Erase();
}

void CAnimTrackBase::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CDataObject::OnMemberChanged(name, oldValue);
  // The cached values go first, so that a target reacting to OnKeyChanged does not read values
  // from before the change.
  CleanCache();
  // The target (and through it the controllers constraining or watching it) hears of the change.
  if (CObject3D* target = GetTarget()) target->OnKeyChanged(this);
  if (const CAnimStack* stack = GetAnimStack()) CAnimCacheManager::NotifyAnimChanged(stack->GetAnimation());
}

void CAnimTrackBase::OnMemberModified(const CAtom& name) {
  CDataObject::OnMemberModified(name);
  // Only a change named as the key list is reported to the target as a key change; a change of the
  // tangent modes does not reach OnKeyModified.
  if (name == __KeyList)
    if (CObject3D* target = GetTarget()) target->OnKeyModified(this);
  // A null name stands for every member, as in CAnimStack::OnMemberModified, so it passes this
  // test. Changes of the target or the channel mask alone leave the tangents as they are.
  if (name != __KeyList && name != __TangentInfoArray && !name.IsNull()) return;
  InvalidateAllTangentMembers();
  const CAnimStack* stack = GetAnimStack();
  // The tangents are already marked stale at this point; only the cache and the warning lists need
  // the layer and its animation.
  if (!stack) return;
  CAnimation* animation = stack->GetAnimation();
  CAnimCacheManager::NotifyAnimChanged(animation);
  // A key's space decides which entries switch spaces, so every layer's warnings follow its keys.
  if (animation && name != __TangentInfoArray) animation->InvalidateWarningFrameLists();
}

const CDataObject* CAnimTrackBase::GetVicariousCompare() const {
  // The track answers with its target's object, and falls back to the base answer when it has no
  // target.
  if (const CObject3D* target = GetTarget()) return target->GetVicariousCompare();
  return CDataObject::GetVicariousCompare();
}

void CAnimTrackBase::InvalidateAllTangentMembers() {
  // The recomputation writes only the tangents that change, each announced to the undo step: the
  // step records the lists by elements from here on (an accessor opened while they are current
  // makes that record), instead of keeping the whole lists as they were when they turned stale and
  // comparing them whole when it closes.
  const CUndoRedoStack* history = IsInDocument() && !IsDocumentLoading() && !IsDocumentUndoSuspended()
                                      ? CUndoRedoManager::Get()->GetStack(GetFileRootObject())
                                      : nullptr;
  // Without an open undo step there is nothing to record into. Outside a document, while loading
  // or while undo is suspended, history is null and the lists are just marked stale.
  const bool recorded = history && history->GetOpenSnapshot();
  for (const CMemberArrayStructAtom<CSmartPointer<CKeyBase>>* member : {&__TInList, &__TOutList}) {
    // A list that is already stale is skipped, because an accessor has to be opened on current
    // values. The inner block closes the accessor before InvalidateMember runs.
    if (recorded && !IsMemberInvalid(*member)) {
      const KeyAccessor opened(this, *member);
    }
    InvalidateMember(*member);
  }
}

// ---- Virtual interface ----

void CAnimTrackBase::InitListsOrNotAndSetDefaultValues(bool, uint32_t, uint32_t) {}

void CAnimTrackBase::ChangeTarget(CObject3D* target) {
  CAccessor<decltype(__Target)> accessor(this, __Target);
  accessor.Value() = target;
}

uint32_t CAnimTrackBase::GetNbFrames(const CAnimStack* stack) const {
  if (!stack) return 0;
  // NbFramesOfTimes reads the first time and the last or the one before it: those two alone are
  // taken from the layer (as the first and last of three unlooped entries), not a copy of every time.
  const std::vector<CAnimStackKey>& entries = stack->GetTimeArray();
  const size_t n = entries.size();
  // With fewer than three entries no times are passed at all, only the count and the loop flag.
  if (n < 3) return NbFramesOfTimes(nullptr, n, stack->IsLooping());
  // A looping layer counts up to its last entry, any other up to the one before it: of 5 entries,
  // index 4 or index 3. Passing three unlooped entries makes NbFramesOfTimes take the middle one
  // as the end, so the closing 0 is only a filler.
  const int32_t ends[3] = {entries[0].Time, entries[n - 2 + (stack->IsLooping() ? 1 : 0)].Time, 0};
  return NbFramesOfTimes(ends, 3, false);
}

void CAnimTrackBase::SetTangentType(int key, unsigned channel, unsigned type, bool in) {
  {
    TangentAccessor accessor(this, __TangentInfoArray);
    // An index outside the lists returns before any element is marked, so nothing is written.
    if (!TangentInfoAt(_tangentInfoArray, key, channel)) return;
    // The list holds pointers and the pointer itself does not change, only the object behind it.
    // The mark is what names the entry being edited to the accessor.
    accessor.MarkElement(static_cast<uint32_t>(key));
    _tangentInfoArray[static_cast<size_t>(key)]->TangentInfoChannels[channel].SetType(type, in);
  }
  // The target's reaction to a new tangent type (IK controllers) comes with the controllers.
}

void CAnimTrackBase::SetTangentInType(int key, unsigned channel, unsigned type) {
  SetTangentType(key, channel, type, true);
}

void CAnimTrackBase::SetTangentOutType(int key, unsigned channel, unsigned type) {
  SetTangentType(key, channel, type, false);
}

int CAnimTrackBase::GetTangentInType(int key, unsigned channel) const {
  const CTangentInfo* info = TangentInfoAt(_tangentInfoArray, key, channel);
  // A key or channel outside the lists gives NoTangentType, so callers must test for it before
  // using the result as a type.
  return info ? static_cast<int>(info->GetInType()) : NoTangentType;
}

int CAnimTrackBase::GetTangentOutType(int key, unsigned channel) const {
  const CTangentInfo* info = TangentInfoAt(_tangentInfoArray, key, channel);
  return info ? static_cast<int>(info->GetOutType()) : NoTangentType;
}

void CAnimTrackBase::SetTangentUnified(int key, unsigned channel, bool unified) {
  // Checked before the accessor is opened, so a bad key or channel leaves the member untouched.
  if (!TangentInfoAt(_tangentInfoArray, key, channel)) return;
  TangentAccessor accessor(this, __TangentInfoArray);
  accessor.MarkElement(static_cast<uint32_t>(key));
  _tangentInfoArray[static_cast<size_t>(key)]->TangentInfoChannels[channel].SetUnified(unified);
}

bool CAnimTrackBase::IsTangentUnified(int key, unsigned channel) const {
  const CTangentInfo* info = TangentInfoAt(_tangentInfoArray, key, channel);
  return info && info->IsUnified();
}

void CAnimTrackBase::SetTangentsInfos(int key, unsigned type, bool unified) {
  std::set<unsigned> indices;
  // The channels come from an override; the base version adds none, and then the loop does
  // nothing. The set yields each channel once, in ascending order.
  GetChannelIndicesFromChannelFlag(indices, true, TrackTypeIK_RF::AllTracksAngle);
  for (unsigned index : indices) {
    // The unified flag is set before the types, and both sides then get the same type, so the two
    // tangents agree whether unified or not.
    SetTangentUnified(key, index, unified);
    SetTangentInType(key, index, type);
    SetTangentOutType(key, index, type);
  }
}

void CAnimTrackBase::GetChannelIndicesFromChannelFlag(std::set<unsigned>&, bool, unsigned) const {}
void CAnimTrackBase::ForceFKOnTargets() {}
bool CAnimTrackBase::ResetChannel(unsigned, CAnimTrackBase*, unsigned, const std::vector<uint8_t>&) {
  return false;
}
void CAnimTrackBase::SetBindPose(unsigned, unsigned) {}
void CAnimTrackBase::SetValue(unsigned, unsigned, float) {}
void CAnimTrackBase::ResetValue(unsigned, unsigned) {}
void CAnimTrackBase::CleanCache() {
  // The track holds no cache of its own at this level; it asks the target to drop what it derived
  // from this track.
  if (CObject3D* target = GetTarget()) target->OnCleanCache(this);
}

CAnimStack* CAnimTrackBase::GetAnimStack() const {
  CDataObject* parent = GetParent();
  return parent && parent->IsKindOf(CAnimStack::ClassReg()) ? static_cast<CAnimStack*>(parent) : nullptr;
}

void CAnimTrackBase::SetupAdditionalInfo(CDataObject*, CObject3D*) {}
void CAnimTrackBase::ConvertKeyToChannelValues(int, std::vector<float>&) const {}
void CAnimTrackBase::BuildKeyFromChannelValues(int, const std::vector<float>&) {}
void CAnimTrackBase::ConvertTangentKeyToChannelValues(int, bool, std::vector<float>&) const {}
void CAnimTrackBase::BuildTangentKeyFromChannelValues(int, bool, const std::vector<float>&) {}

unsigned CAnimTrackBase::GetAllTracksMask() const {
  return TrackTypeBase::AllTracks;
}

unsigned CAnimTrackBase::UserForbiddenChannelMask() const {
  // Forwards to the mask for all keys, so a track whose limits do not depend on the key needs to
  // override only that one.
  return UserForbiddenChannelMaskForAllKeys();
}

unsigned CAnimTrackBase::UserForbiddenChannelMaskForAllKeys() const {
  return 0;
}

void CAnimTrackBase::EnableOrDisableChannel(bool enable, unsigned channelMask) {
  // The named channels of every key go to SetBindPose while the mask still has its former value,
  // for enabling as well as disabling. The base SetBindPose is empty, so only an override changes
  // the keys.
  for (uint32_t key = 0; key < GetKeyCount(); ++key) SetBindPose(key, channelMask);
  CAccessor<decltype(__ChannelMask)> accessor(this, __ChannelMask);
  // Bits outside channelMask survive: enabling 0100 turns 0011 into 0111, and disabling 0010 turns
  // 0111 into 0101.
  accessor.Value() = enable ? accessor.Value() | channelMask : accessor.Value() & ~channelMask;
}

void CAnimTrackBase::RegisterKeyListDepInTrack(CDataObject*) {}
void CAnimTrackBase::UnregisterKeyListDepInTrack(CDataObject*) {}

unsigned CAnimTrackBase::GetChannelGroupIndex(unsigned) const {
  return 0xFFFFFFFF;
}

bool CAnimTrackBase::IsLeftTangentSelected(const std::vector<std::array<uint32_t, 3>>&,
                                           const std::vector<uint8_t>&, bool, int, int) const {
  return false;
}

bool CAnimTrackBase::IsRightTangentSelected(const std::vector<std::array<uint32_t, 3>>&,
                                            const std::vector<uint8_t>&, bool, int, int) const {
  return false;
}

void CAnimTrackBase::ModifyCurveboardDisplayContextMenu(unsigned*, unsigned, int) const {}

void CAnimTrackBase::ComputeCurveValuesAndKeyTangents(CAnimStack*, unsigned, std::vector<float>& curve,
                                                      std::vector<float>& inTangents,
                                                      std::vector<float>& outTangents) {
  // The outputs are emptied even though nothing is computed, so a caller that reuses its vectors
  // does not see the values of another track.
  curve.clear();
  inTangents.clear();
  outTangents.clear();
}

unsigned CAnimTrackBase::GetCurveboardKeyIconIndex(unsigned channel) const {
  // Channels below MRSTypesCount share an index in groups of three, so 3, 4 and 5 all give 1. From
  // MRSTypesCount up each channel has its own index, shifted down by 6.
  return channel < TrackTypeIndexMRS::MRSTypesCount ? channel / 3 : channel - 6;
}

float CAnimTrackBase::GetInterpolChannelValue(CAnimStack*, unsigned) {
  return -1.f;
}

// Tells whether a layer listed before this track's own hides it. Such a layer must be able to
// override lower layers, have full opacity, be visible and not additive, and hold a track for the
// same controller. One match is enough. Without an animation or a target the answer is false.
bool CAnimTrackBase::Spinner_MustGrayManipulator() const {
  const CAnimStack* own = GetAnimStack();
  const CObject3D* target = GetTarget();
  const CAnimation* animation = own ? own->GetAnimation() : nullptr;
  if (!animation || !target) return false;
  const int32_t index = target->GetControllerIndex();
  const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
  for (size_t i = 0; i < stacks.GetCount(); ++i) {
    const CAnimStack* stack = stacks.GetAt(i);
    // The walk stops at the track's own layer: the layers after it in the list are not considered.
    if (stack == own) break;
    if (!stack || !stack->CanOverrideLowerLayers()) continue;
    // The tolerance absorbs rounding: 0.999995 still counts as full opacity, 0.999 does not.
    if (std::fabs(stack->GetOpacity() - 1.f) > 0.00001f) continue;
    // Comparing both bits at once accepts only a layer with the visible bit set and the additive
    // bit clear.
    if ((stack->GetFlags() & (CAnimStack::FlagVisible | CAnimStack::FlagAdditive)) != CAnimStack::FlagVisible)
      continue;
    const std::vector<CAnimTrackBase*>& list = *stack->GetTrackList();
    // The index is tested against this layer's own track list, and a null slot means the layer has
    // no track for the controller.
    if (index >= 0 && static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)])
      return true;
  }
  return false;
}

void CAnimTrackBase::OnMixerModification() {}

bool CAnimTrackBase::SelfHandlesRecomputeAnimation() const {
  return false;
}

// ---- Damaged documents ----

void CAnimTrackBase::ThrowDamaged(const QString& problem) const {
  // The message names the layer only if there is a parent, so a detached track can be reported
  // too.
  const CDataObject* parent = GetParent();
  const QString where =
      parent ? QStringLiteral(" of the layer \"%1\"").arg(parent->GetName().GetName()) : QString();
  throw std::runtime_error(
      QStringLiteral("The track \"%1\"%2 %3").arg(GetName().GetName(), where, problem).toStdString());
}

void CAnimTrackBase::CheckLoadedLists(uint32_t timeArrayLength) const {
  const auto check = [&](size_t length, const char* list) {
    // Every list is compared with the layer's count, so lists that agree with each other but not
    // with the time array still fail: 9 keys for 10 time entries throw.
    if (length != timeArrayLength)
      ThrowDamaged(QStringLiteral("holds %1 entries in its \"%2\" for %3 time entries.")
                       .arg(length)
                       .arg(QString::fromLatin1(list))
                       .arg(timeArrayLength));
  };
  // The key list is checked in every case, since the tangents and modes can be made from the keys
  // but not the other way round.
  check(_keyList.size(), "KeyList");
  // A track without tangent modes (older documents) gets them, and its tangents, from its keys.
  if (!_tangentInfoArray.empty()) {
    check(_tangentInfoArray.size(), "TangentInfoArray");
    check(_tInList.size(), "TInList");
    check(_tOutList.size(), "TOutList");
  }
  CheckLoadedEntries();
}

void CAnimTrackBase::CheckLoadedEntries() const {
  const auto checkKeys = [&](const KeyList& keys, const char* list) {
    // The first empty entry ends the load with its index and list name. Code that runs after
    // loading can then count on an object behind every entry.
    for (size_t i = 0; i < keys.size(); ++i)
      if (!keys[i])
        ThrowDamaged(QStringLiteral("has no entry %1 in its \"%2\".").arg(i).arg(QString::fromLatin1(list)));
  };
  checkKeys(_keyList, "KeyList");
  checkKeys(_tInList, "TInList");
  checkKeys(_tOutList, "TOutList");
  for (size_t i = 0; i < _tangentInfoArray.size(); ++i)
    if (!_tangentInfoArray[i])
      ThrowDamaged(QStringLiteral("has no entry %1 in its \"TangentInfoArray\".").arg(i));
}

void CAnimTrackBase::OnObjectLoaded() {
  CDataObject::OnObjectLoaded();
  if (const CAnimStack* stack = GetAnimStack()) {
    // The lengths come first, so a list of the wrong size is reported before any problem with the
    // times.
    CheckLoadedLists(stack->GetTimeArraySize());
    // Times that no frame range holds would make every per-frame walk of the track meaningless.
    const QString problem = stack->DescribeUnheldKeyTime();
    if (!problem.isEmpty()) ThrowDamaged(problem);
  } else
    CheckLoadedEntries();
}
