// Layer-wide key operations of CAnimStack: a frame copied into a key, the tween slider and the bake
// to one key per frame. They move values through the tracks' own copy, paste and bake operations
// and change the time array through the layer's undoable edits, so the tracks follow every step.

#include "animation/StackKeyOperations.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "animation/StackKeyOperationsData.h"
#include "scene/Controller3D.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>

bool ComputeTweenSource(const std::vector<int32_t>& times, int currentKey, float tweenage, uint32_t& key,
                        int32_t& frame) {
  if (times.size() < 2) return false;
  const int keys = static_cast<int>(times.size()) - 1;
  // The last entry only closes the layer, so n entries make n - 1 keys. With times 0, 10, 20, 30,
  // currentKey 3 wraps to key 0 and -1 selects key 2.
  const int w = currentKey < 0 ? keys - 1 : currentKey % keys;
  int b = w;
  float c = 0.f;
  if (tweenage >= 0.5f) {
    c = (tweenage - 0.5f) * 2.f;
  } else {
    // The lower half of the slider works on the span before the key, and key 0 wraps to the last
    // span. With times 0, 10, 20, 30 and key 1, a tweenage of 0.25 gives frame 5, and 0.75 gives
    // frame 15 from the span after the key.
    b = w == 0 ? keys - 1 : w - 1;
    c = 2.f * tweenage;
  }
  // The difference is taken in 64 bits because two distant 32-bit times could overflow.
  const float span =
      static_cast<float>(int64_t(times[static_cast<size_t>(b) + 1]) - times[static_cast<size_t>(b)]);
  key = static_cast<uint32_t>(w);
  frame = static_cast<int32_t>(static_cast<float>(times[static_cast<size_t>(b)]) + std::round(span * c));
  return true;
}

bool ComputeBakeRange(const std::vector<int32_t>& times, bool loop, int32_t& first, uint32_t& count) {
  const size_t n = times.size();
  if (n == 0 || (n == 1 && !loop)) return false;
  // The last key is the entry before the closing one, or the closing entry itself when looping.
  // Times 0, 10, 20 give 12 entries (0 to 10, plus 11) without a loop, and 21 (0 to 19, plus the
  // loop key at 20) with one.
  const int64_t last = times[n - 2 + (loop ? 1 : 0)];
  const int64_t entries = last - (loop ? 1 : 0) - times[0] + 2;
  if (entries < 1 || entries > int64_t(UINT32_MAX)) return false;
  first = times[0];
  count = static_cast<uint32_t>(entries);
  return true;
}

void CAnimStack::CopyFrameToKey(int frame, uint32_t key, bool create) {
  const uint32_t n = GetTimeArraySize();
  // A new key may be appended at position n, whereas writing needs an entry that already exists.
  if (create ? key > n : key >= n) return;
  const std::vector<CAnimTrackBase*>& tracks = *GetTrackList();

  // The objects whose keys are written: a constrained object stands for its controller when that
  // controller is keyed here, and a controller brings the objects it drives.
  std::set<CObject3D*> objects;
  for (CAnimTrackBase* track : tracks) {
    CObject3D* object = track ? track->GetTarget() : nullptr;
    // Creating a key concerns the target of each track; overwriting one concerns only selected
    // targets.
    if (!object || !(create || object->IsSelected())) continue;
    CController3D* controller = object->GetConstraint();
    if (controller && controller->GetTrack(this)) object = controller;
    if (object->IsKindOf(CController3D::ClassReg())) {
      std::vector<CObject3D*> group;
      static_cast<CController3D*>(object)->GetFunctionalObjectsGroup(0, group);
      objects.insert(group.begin(), group.end());
    }
    objects.insert(object);
  }

  // Values are copied before the time array changes, since an inserted key would alter the
  // interpolation they are read from. The vector owns the elements and frees them on return.
  std::vector<std::unique_ptr<ObjectKeyDataElementBase>> elements;
  for (CAnimTrackBase* track : tracks) {
    if (!track || !objects.count(track->GetTarget())) continue;
    ObjectKeyDataElementBase* element = nullptr;
    bool created = false;
    // The paste loop pairs elements with tracks purely by order, so an object whose track yields
    // no element is dropped from the set.
    track->CopyObjectKeyDataElementBase(frame, element, created);
    if (created && element)
      elements.emplace_back(element);
    else
      objects.erase(track->GetTarget());
  }

  if (create) {
    TimeArrayAddKey(key, 1);
    TimeArraySetKeyTimeVirtual(key, frame);
    // The new last key takes the length the former last key had.
    if (key + 1 == n && Time(n) < frame) {
      const int32_t previous = key > 0 ? Time(key - 1) : 0;
      TimeArraySetKeyTimeVirtual(n, static_cast<int32_t>(int64_t(Time(n)) + frame - previous));
    }
  }

  size_t next = 0;
  for (CAnimTrackBase* track : tracks) {
    // Uses the same filter and track order as the copy loop, which keeps each element with its
    // track.
    if (!track || !objects.count(track->GetTarget()) || next >= elements.size()) continue;
    track->PasteObjectKeyDataElementBase(key, elements[next++].get(), track->GetAllTracksMask(), false);
  }

  if (auto* selection = static_cast<CAnimStackSelection*>(GetChild(CAnimStackSelection::ClassReg()))) {
    // The selection is replaced, not extended: the written key ends up as the one selected key.
    std::vector<uint8_t> bytes(selection->GetSelectionArray().size(), 0);
    if (key < bytes.size()) bytes[key] = 1;
    selection->SetSelectionArray(bytes);
  }
}

void CAnimStack::TweenMachineInterpolate() {
  const uint32_t n = GetTimeArraySize();
  std::vector<int32_t> times;
  times.reserve(n);
  for (const CAnimStackKey& entry : GetTimeArray()) times.push_back(entry.Time);
  // Stays -1 when no key lies on the current frame or there is no scene, which makes
  // ComputeTweenSource pick the last key.
  int current = -1;
  if (const CScene* scene = scenedocument::SceneOf(this)) {
    const int time = scene->GetCurrentTimeOnTimeLine();
    const int keys = GetNbKeysConsideringLoop();
    for (int i = 0; i < keys && current < 0; ++i)
      if (times[static_cast<size_t>(i)] == time) current = i;
  }
  uint32_t key = 0;
  int32_t frame = 0;
  if (!ComputeTweenSource(times, current, GetTweenage(), key, frame)) return;
  // With create false the time array stays as it is and only selected objects, with the
  // controllers and driven objects they bring in, are written.
  CopyFrameToKey(frame, key, false);
}

void CAnimStack::Bake() {
  std::vector<int32_t> times;
  times.reserve(GetTimeArraySize());
  for (const CAnimStackKey& entry : GetTimeArray()) times.push_back(entry.Time);
  int32_t first = 0;
  uint32_t count = 0;
  if (!ComputeBakeRange(times, IsLooping(), first, count)) return;

  std::map<CAnimTrackBase*, std::unique_ptr<BakeInfos>> samples;
  for (CAnimTrackBase* track : *GetTrackList()) {
    if (!track) continue;
    std::unique_ptr<BakeInfos>& owned = samples[track];
    // The track fills a raw pointer by reference, so ownership is released for the call and taken
    // back after it. A track met for the first time passes null with created false, which tells it
    // to allocate.
    BakeInfos* infos = owned.release();
    bool created = infos != nullptr;
    track->StoreInfoBeforeBake(this, infos, static_cast<unsigned>(first), count, created);
    owned.reset(infos);
  }

  // Sampling has to be finished by now, because emptying the array discards the old keys. Going
  // through zero keeps old entries from surviving among the new ones.
  TimeArrayResize(0);
  TimeArrayResize(count);
  for (uint32_t i = 0; i < count; ++i)
    TimeArraySetKeyTimeVirtual(i, static_cast<int32_t>(int64_t(first) + i));

  // The tracks write back last, when the time array already holds one entry per frame for them to
  // look their samples up by.
  for (CAnimTrackBase* track : *GetTrackList()) {
    if (!track) continue;
    auto found = samples.find(track);
    track->Bake(found != samples.end() ? found->second.get() : nullptr, static_cast<unsigned>(first), count,
                GetTimeArray());
  }
}
