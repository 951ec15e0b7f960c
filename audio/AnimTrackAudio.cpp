/*
 * Stores the clips of a sound layer as audio keys and works out which clip sounds at each frame.
 * Durations in milliseconds become frames through the scene's frame rate, while key times come
 * from the layer. GetCache combines both into a frame list on first use and keeps it. The
 * functions that replace a key's sound write a fresh key into the list and then call CleanCache,
 * so that the frame list is rebuilt on the next request.
 */
#include "audio/AnimTrackAudio.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackKey.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/ClipboardData.h"
#include "animation/KeyIndexRules.h"
#include "audio/AnimStackAudio.h"
#include "audio/AudioEntry.h"
#include "audio/AudioManager.h"
#include "audio/ObjectKeyDataElementAudio.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "render/RenderEngine.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

POM_DATA_OBJECT_CLASS(CAnimTrackAudio, CAnimTrackBase, "AudioTrack", 0, "");

ObjectKeyDataElementAudio::~ObjectKeyDataElementAudio() = default;

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// Compares the registered type exactly before the cast; a null key or a key of another type gives
// null, which callers treat as silence.
CKeyAudioAnim* AsKeyAudio(CKeyBase* key) {
  return key && key->SmartStructRegVirtual() == CKeyAudioAnim::SmartStructReg()
             ? static_cast<CKeyAudioAnim*>(key)
             : nullptr;
}

CKeyAudioAnim* NewKeyAudio() {
  // The new key belongs to nobody until it is put into a slot of the key list with Reset.
  return static_cast<CKeyAudioAnim*>(CKeyAudioAnim::SmartStructReg()->CreateValue());
}

}  // namespace

CAnimTrackAudio::CAnimTrackAudio() = default;

CAnimTrackAudio::~CAnimTrackAudio() = default;

CKeyAudioAnim* CAnimTrackAudio::GetKeyAudio(uint32_t key) const {
  return key < GetKeyCount() ? AsKeyAudio(GetKey(key)) : nullptr;
}

float CAnimTrackAudio::FrameDuration(unsigned frameRate) {
  // A rate of 0 counts as 24, which avoids a division by zero. At 25 frames per second a frame
  // lasts 40 ms.
  return 1000.f / static_cast<float>(frameRate ? frameRate : 24u);
}

int CAnimTrackAudio::LengthFrames(float durationMs, unsigned frameRate) {
  // A started frame counts as a whole one: 100 ms at 25 frames per second is 2.5 frames, so the
  // length is 3.
  const float frames = durationMs / FrameDuration(frameRate);
  return static_cast<int>(std::ceil(frames));
}

unsigned CAnimTrackAudio::SceneFrameRate() const {
  const CDataObject* scene = GetScene();
  if (scene && scene->IsKindOf(CScene::ClassReg())) return static_cast<const CScene*>(scene)->GetFrameRate();
  return 24;
}

int CAnimTrackAudio::GetKeyLengthFrames(unsigned key) const {
  // The last key of the list closes the layer and has no clip length of its own, so it counts as
  // one frame, as does a key without a sound.
  if (key + 1 >= GetKeyCount()) return 1;
  const CKeyAudioAnim* audio = GetKeyAudio(key);
  const CAudioEntry* entry = audio ? audio->GetAudioFile() : nullptr;
  if (!entry) return 1;
  return LengthFrames(entry->GetDuration(), SceneFrameRate());
}

int CAnimTrackAudio::GetKeyLengthPixel(unsigned key, float pixelsPerFrame) const {
  const int length = GetKeyLengthFrames(key);
  // A length of one frame gets the fixed key width whatever the zoom, so such a key does not
  // shrink with the scale.
  if (length == 1) return CRenderEngine::TimeLineKEY_WIDTH;
  return static_cast<int>(std::ceil(static_cast<float>(length) * pixelsPerFrame));
}

// Counts from the first key to the end of the last clip. With keys at 10 and 40 and a last clip of
// 30 frames, the result is 30 + 40 - 10 = 60. A looping layer adds one frame after its last key
// instead of the clip's length.
uint32_t CAnimTrackAudio::GetNbFrames(const CAnimStack* stack) const {
  if (!stack || stack->GetTimeArraySize() == 0) return 0;
  const int last = stack->GetNbKeysConsideringLoop() - 1;
  if (last < 0) return 0;
  int len = 1;
  if (!stack->IsLooping() && static_cast<uint32_t>(last) + 1 < GetKeyCount()) {
    const CKeyAudioAnim* key = GetKeyAudio(static_cast<uint32_t>(last));
    if (key && key->GetAudioFile()) len = GetKeyLengthFrames(static_cast<unsigned>(last));
  }
  // The sum is made in 64 bits because key times may lie far apart; the result is then limited to
  // what BuildFrameList can take as an int.
  const int64_t frames = int64_t(len) + stack->Time(static_cast<uint32_t>(last)) - stack->Time(0);
  return frames > 0 ? static_cast<uint32_t>(std::min<int64_t>(frames, INT32_MAX)) : 0;
}

// Walks the frames in time order with a current and a next key, switching when the frame time
// equals the next key's time. That test is an equality, so key times must rise from key to key.
// Frames without a sounding clip keep their default values.
std::unique_ptr<FrameList<CKeyAudioFrame>> CAnimTrackAudio::BuildFrameList(
    int nbFrames, const std::vector<CAnimStackKey>& timeArray, bool loop, unsigned frameRate) const {
  auto list = std::make_unique<FrameList<CKeyAudioFrame>>(nbFrames > 0 ? static_cast<size_t>(nbFrames) : 0);
  const int count = static_cast<int>(timeArray.size());
  if (nbFrames <= 0 || count == 0) return list;
  const float frameDuration = FrameDuration(frameRate);
  auto keyAt = [&](int index) -> const CKeyAudioAnim* {
    return GetKeyAudio(ConvertPotentialOutsideToInsideArrayKeyIndex(index, timeArray.size(), loop));
  };
  auto timeOf = [&](int index) -> int64_t {
    // A single key has no successor, so the next time is one that the walk cannot reach.
    if (count < 2) return INT64_MAX;
    if (loop) {
      if (index < count - 1) return timeArray[index].Time;
      // Past the end of the loop the times continue from the closing key. With times 0, 10 and 50,
      // index 3 gives 50 + 10 - 0 = 60.
      return int64_t(timeArray[count - 1].Time) + timeArray[index - (count - 1)].Time - timeArray[0].Time;
    }
    // The closing key does not start a clip here. With times 0, 10 and 50, index 2 gives 10 again,
    // a time already passed, so the key at 10 stays current to the end.
    return timeArray[std::min(index, count - 2)].Time;
  };
  const int64_t first = timeArray[0].Time;
  const CKeyAudioAnim* current = keyAt(0);
  int64_t start = first;
  int64_t nextTime = count >= 2 ? timeArray[1].Time : INT64_MAX;
  const CKeyAudioAnim* next = keyAt(1);
  int i = 0;
  for (int j = 0; j < nbFrames; ++j) {
    const int64_t t = first + j;
    if (t == nextTime) {
      current = next;
      start = t;
      const int idx = i + 2;
      next = keyAt(idx);
      nextTime = timeOf(idx);
      ++i;
    }
    const int64_t k = t - start;
    const CAudioEntry* entry = current ? current->GetAudioFile() : nullptr;
    CKeyAudioFrame& frame = list->values[static_cast<size_t>(j)];
    // At 40 ms per frame a clip of 100 ms fills delays 0, 1 and 2; delay 3 would be 120 ms, past
    // its end, and stays silent.
    if (entry && entry->GetDuration() >= static_cast<float>(k) * frameDuration) {
      frame.key = current;
      frame.delay = static_cast<int>(k);
    }
  }
  return list;
}

// The track owns the returned list, which is valid until the next CleanCache. It reflects the key
// times, loop state and frame rate at the moment it was built. Null means that the track has no
// layer.
const FrameList<CKeyAudioFrame>* CAnimTrackAudio::GetCache() {
  if (_cache) return _cache.get();
  const CAnimStack* stack = GetAnimStack();
  if (!stack) return nullptr;
  const uint32_t frames = GetNbFrames(stack);
  // A clip cannot last longer than a day of frames; beyond that the times are broken.
  const uint32_t cap = 24u * 3600u * 240u;
  // The cap is 20,736,000 frames, which also keeps the conversion to int in range.
  _cache = BuildFrameList(static_cast<int>(std::min(frames, cap)), stack->GetTimeArray(), stack->IsLooping(),
                          SceneFrameRate());
  return _cache.get();
}

void CAnimTrackAudio::CleanCache() {
  CAnimTrackBase::CleanCache();
  _cache.reset();
  // Keys added, removed or given other sounds: the outputs pooled per clip follow.
  if (CAudioManager* manager = CAudioManager::GetOrNull()) manager->SetPoolUpdateMark();
}

void CAnimTrackAudio::InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) {
  // Without "create" the existing keys are left alone. New slots get an audio key that has no
  // sound yet; ResetKeyWithFile supplies it later.
  if (!create) return;
  KeyElementsAccessor keys(this, __KeyList);
  for (uint32_t i = first; i < first + count && i < keys.Array().size(); ++i) {
    keys.MarkElement(i);
    keys.Array()[i].Reset(NewKeyAudio());
  }
}

void CAnimTrackAudio::SetupAdditionalInfo(CDataObject* stack, CObject3D* target) {
  ChangeTarget(target);
  if (stack) SetParent(stack);
}

void CAnimTrackAudio::OnFileLoaded() {
  CAnimTrackBase::OnFileLoaded();
  // Fills the layer's "AudioTrack" after loading if it is still empty; a parent of another class
  // is ignored.
  if (auto* stack = dynamic_cast<CAnimStackAudio*>(GetParent()))
    if (!stack->GetTrackAudio()) stack->GetUpdateTrackAudio();
}

void CAnimTrackAudio::OnMemberModified(const CAtom& name) {
  CAnimTrackBase::OnMemberModified(name);
  // A null name does not say which member changed, so it is treated as a possible change of the
  // key list.
  if (name == __KeyList || name.IsNull()) CleanCache();
}

void CAnimTrackAudio::ResetKeyWithFile(uint32_t key, CAudioEntry* entry) {
  KeyElementsAccessor keys(this, __KeyList);
  if (key >= keys.Array().size()) return;
  keys.MarkElement(key);
  // The slot gets a whole new key, so no other setting of the old clip is carried over to the new
  // sound.
  CKeyAudioAnim* fresh = NewKeyAudio();
  fresh->SetAudioFile(entry);
  keys.Array()[key].Reset(fresh);
  CleanCache();
}

void CAnimTrackAudio::PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element, unsigned,
                                        unsigned kind) {
  if (kind != ClipboardKind) return;
  const auto* audio = dynamic_cast<const ObjectKeyDataElementAudio*>(element);
  if (!audio) return;
  KeyElementsAccessor keys(this, __KeyList);
  if (key >= keys.Array().size()) return;
  keys.MarkElement(key);
  // Pasting makes a copy, so the track and the clipboard do not share one key and later edits stay
  // separate.
  CKeyAudioAnim* copy = NewKeyAudio();
  *copy = audio->key;
  keys.Array()[key].Reset(copy);
  CleanCache();
}

void CAnimTrackAudio::PasteKeyCurrentStack(const CClipboard::ObjectKeyData& data, CObject3D*,
                                           const std::vector<unsigned char>& selection) {
  if (selection.size() <= 1) return;
  const uint32_t elements = data.GetElementCount();
  uint32_t e = 0;
  // The last entry of the selection stands for the closing key and is not pasted into.
  for (size_t j = 0; j + 1 < selection.size(); ++j) {
    if (elements && e >= elements) break;
    if (!selection[j]) continue;
    if (e < elements) PasteClipboardKey(static_cast<unsigned>(j), data.GetElement(e), 0, data.kind);
    // A single clipboard element goes to every selected key. Several are dealt out in order: three
    // elements on five selected keys fill the first three.
    if (elements > 1) ++e;
  }
}

void CAnimTrackAudio::PasteKeyDataAfter(CObject3D*, CAnimStack*, CObject3D*, std::vector<unsigned>& pasted,
                                        const CClipboard::ObjectKeyData& data, unsigned, unsigned first,
                                        unsigned count) {
  CAnimStack* stack = GetAnimStack();
  // The pasted keys are placed behind a previous clip, so there must be a key before "first".
  if (!stack || first == 0) return;
  const uint32_t elements = data.GetElementCount();
  uint32_t e = 0;
  for (unsigned k = first; k < first + count; ++k) {
    if (elements && e >= elements) break;
    pasted.push_back(k);
    // Starts as an empty audio key, so a slot whose clipboard element is missing or not audio
    // still receives a valid key without a sound.
    ObjectKeyDataElementAudio temporary;
    if (e < elements)
      if (const auto* audio = dynamic_cast<const ObjectKeyDataElementAudio*>(data.GetElement(e)))
        temporary.key = audio->key;
    PasteClipboardKey(k, &temporary, 0, data.kind == ClipboardKind ? data.kind : ClipboardKind);
    if (elements > 1) ++e;
  }
  const unsigned prev = first - 1;
  const int len = GetKeyLengthFrames(prev);
  if (first >= stack->GetTimeArraySize()) return;
  // Makes room for the previous clip's sound. If that clip starts at 10 and lasts 30 frames while
  // the first pasted key is at 25, the shift is 10 + 30 - 25 = 15. A negative result means there
  // is already enough room, and nothing is pulled back.
  int shift = stack->Time(prev) + len - stack->Time(first);
  if (shift < 0) shift = 0;
  if (shift == 0) return;
  // Runs from the last key down, so that a key moved later does not pass a neighbour still waiting
  // to be moved. The closing key shifts too, which keeps the spacing behind the pasted keys.
  for (uint32_t i = stack->GetTimeArraySize(); i-- > first;)
    stack->TimeArraySetKeyTimeVirtual(i, stack->Time(i) + shift);
}

void CAnimTrackAudio::CheckLoadedEntries() const {
  // The index is in range here, so a null result means an empty slot or a key of another type. An
  // audio key without a sound passes.
  for (uint32_t i = 0; i < GetKeyCount(); ++i)
    if (!GetKeyAudio(i))
      ThrowDamaged(QStringLiteral("has no audio key at entry %1 of its \"KeyList\".").arg(i));
}
