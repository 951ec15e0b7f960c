// Animations of an FBX import, built from the collected keys once the importer is gone: the merged
// reading gives one layer per distinct set of key frames, the layered reading one layer per file
// layer. Keys are stored relative to each object's reference pose.

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/KeyBlendshape.h"
#include "exchange/FBXImportCallback.h"
#include "exchange/FbxImportHooks.h"
#include "exchange/FbxImportMath.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

#include <QStringList>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <exception>
#include <system_error>
#include <thread>

namespace {

using KeyListAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using Keys = FBXAnimImport::Keys;

// Layers whose keys span more frames than this are not kept.
constexpr int64_t kMaxFrameSpan = 1000000;

// %1 takes the layer name and %2 the frame limit, in the order of the chained arg() calls in
// ReportAnimationFaults. A reworded text has to keep both markers.
const QString& OverLongText() {
  static const QString text = QStringLiteral(
      "Layer %1 would lead to an animation containing more than %2 frames, which is not supported => We "
      "shortened the animation by deleting this layer");
  return text;
}

const QString& UnsupportedKeysText() {
  static const QString text = QStringLiteral(
      "Import / Some objects other than joints are keyframed in your imported file. Pomelia only supports "
      "keyframes on joints for the moment. So Pomelia will not import them.");
  return text;
}

bool IsCamera(const CObject3D* object) {
  return dynamic_cast<const CCameraAnimated*>(object) != nullptr;
}

// A camera's look-at target: a look-at controller whose chain starts at an animated camera.
bool IsCameraTarget(const CObject3D* object) {
  // The flag alone is not enough: a look-at controller can belong to another chain, so the root of
  // the chain is checked too. Callers rely on a true result to cast the object to CController3D
  // without a further test.
  if (!object->IsLookAtTarget()) return false;
  const auto* controller = dynamic_cast<const CController3D*>(object);
  return controller && IsCamera(controller->GetChainRootObject());
}

// The camera's target when its constraint is one.
CObject3D* CameraTargetOf(const CObject3D* camera) {
  CController3D* constraint = camera->GetConstraint();
  return constraint && IsCameraTarget(constraint) ? constraint : nullptr;
}

// The file's cameras look along their X axis, the application's along -Z: a camera's rotation keys
// take the same turn as its imported transform.
Quatf KeyRotation(bool camera, float x, float y, float z) {
  static const Vec3f turn(0.f, -90.f, 0.f);
  // Translation is zero and scale is one, so the upper 3x3 part is a pure rotation, which
  // quat_cast needs. Normalizing afterwards removes the rounding left by the matrix.
  const Mat4f m =
      fbximport::ComposeLocalMatrix(Vec3f(0.f), Vec3f(x, y, z), Vec3f(1.f), camera ? &turn : nullptr);
  return glm::normalize(glm::quat_cast(glm::mat3(m)));
}

// The same conversion without the camera turn. The layered reading uses it, where only the values
// of joints are written to tracks.
Quatf PlainRotation(float x, float y, float z) {
  return glm::normalize(
      glm::quat_cast(glm::mat3(fbximport::ComposeLocalMatrix(Vec3f(0.f), Vec3f(x, y, z), Vec3f(1.f)))));
}

// One float channel of a move/rotate/scale value, by its bit.
float* Channel(CMRSKey& key, unsigned bit) {
  // Rotation has no case here because it is stored as one quaternion and written whole. A bit
  // outside the six gives null, which the writers test before they store a value.
  switch (bit) {
    case TrackTypeMRS::TranslateX:
      return &key.translationX;
    case TrackTypeMRS::TranslateY:
      return &key.translationY;
    case TrackTypeMRS::TranslateZ:
      return &key.translationZ;
    case TrackTypeMRS::ScaleX:
      return &key.scaleX;
    case TrackTypeMRS::ScaleY:
      return &key.scaleY;
    case TrackTypeMRS::ScaleZ:
      return &key.scaleZ;
    default:
      return nullptr;
  }
}

// `value` of channel `bit` made relative to the reference value: an offset for translation, a ratio
// for scale.
float Relative(unsigned bit, float value, const CMRSKey& reference) {
  // Channel() takes a mutable key, so the const is cast away just to read from it; the reference
  // is not changed. The result is dereferenced untested, so `bit` has to be one of the six
  // translate or scale bits.
  CMRSKey& ref = const_cast<CMRSKey&>(reference);
  const float base = *Channel(ref, bit);
  // With a base of 10, a translation of 12 is stored as 2. With a base of 2, a scale of 3 is
  // stored as 1.5.
  if (bit & TrackTypeMRS::TranslateXYZ) return value - base;
  // A zero base scale has no ratio, so the value is kept as it was read instead of being divided
  // by zero.
  return base != 0.f ? value / base : value;
}

// The key that, applied after `reference`, gives `value`: translation offset, rotation following
// the reference rotation, scale ratio.
CMRSKey RelativeKey(const CMRSKey& value, const CMRSKey& reference) {
  CMRSKey out;
  out.SetTranslation(value.GetTranslation() - reference.GetTranslation());
  // Quaternion products depend on their order: reference * out gives back `value` only with the
  // inverse on the left. CreateRotateTrackWithAutomaticLayer uses the same order, and the two must
  // stay alike.
  out.rotation = glm::inverse(reference.rotation) * value.rotation;
  const Vec3f base = reference.GetScale();
  const Vec3f scale = value.GetScale();
  out.SetScale(Vec3f(base.x != 0.f ? scale.x / base.x : scale.x, base.y != 0.f ? scale.y / base.y : scale.y,
                     base.z != 0.f ? scale.z / base.z : scale.z));
  return out;
}

// Keys of a collector from which its objects are prepared on more than one thread.
constexpr size_t kKeysPerShare = 50000;

// Runs job(i) for every i below `count`, in `shares` contiguous runs: the first on the calling
// thread, the others on threads of their own (or here when no thread can be had). Jobs must touch
// only their own data. Returns when every run has finished, throwing again the first exception.
template <class Job>
void RunInShares(size_t count, size_t shares, const Job& job) {
  // The number of shares never exceeds the number of jobs and never falls below one. A count of
  // zero therefore gives one share whose loop does nothing.
  shares = std::max<size_t>(1, std::min(shares, count));
  // One slot per share, sized before any thread starts, so each run writes its own element and no
  // lock is needed.
  std::vector<std::exception_ptr> errors(shares);
  auto run = [&](size_t share) {
    try {
      // The bounds of neighbouring shares come from the same formula, so the runs neither overlap
      // nor leave a gap. Ten jobs in three shares give 0-2, 3-5 and 6-9.
      for (size_t i = count * share / shares; i < count * (share + 1) / shares; ++i) job(i);
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is kept here and
      // thrown again on the calling thread after the joins.
      errors[share] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (size_t share = 1; share < shares; ++share) {
    try {
      // The thread gets a copy of `run`, but that copy still refers to `job`, `errors` and the
      // counts of this call. They must outlive the thread, which the joins below ensure.
      threads.emplace_back(run, share);
    } catch (const std::system_error&) {
      run(share);
    }
  }
  run(0);
  // Joining comes before rethrowing: leaving the function with a thread still joinable would
  // terminate the program.
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

void Post(const QString& text, CLogProgressManager::ELogMode mode, bool queued) {
  CLogProgressManager::Get()->PostLogMessage(text, mode, queued);
}

}  // namespace

// Both readings turn seconds into frames through this one method, so equal times give equal frames
// in each of them. It changes no member, which lets PrepareKeys call it from several threads.
int32_t CFBXImportCallback::Frame(float seconds) const {
  return fbxanim::FrameOfTime(seconds, _frameLength);
}

// ---- Split per character ----

void CFBXImportCallback::ParseLayers(std::vector<FBXAnimImport>& in, std::vector<FBXAnimImport>& out) {
  for (FBXAnimImport& source : in) {
    // The tracks move to their character's group: a file of thousands of keys per channel is not
    // copied on the way.
    std::map<CCharacter*, FBXAnimImport::TrackMap> groups;
    // A reference, not a copy: the loop empties the source's own map, so the copy of the source
    // made further down carries no keys.
    FBXAnimImport::TrackMap& tracks = source.GetTracks();
    while (!tracks.empty()) {
      // Extracting the node hands over the map entry with its key lists still in place. Taking
      // begin() each time is valid because the extraction has just removed the previous first
      // entry.
      auto node = tracks.extract(tracks.begin());
      auto* object = static_cast<CObject3D*>(node.key());
      // Tracks without an object are grouped under the null character together with objects for
      // which no character is found.
      groups[object ? CCharacter::FindCharacter(object) : nullptr].insert(std::move(node));
    }
    // One part results per character found, so a source with no tracks at all gives no part and
    // drops out of the result. The groups are ordered by character pointer, not by their order in
    // the file.
    for (auto& [character, group] : groups) {
      // The source's name, opacity and blend, without its (moved) tracks.
      FBXAnimImport part(source);
      part.GetTracks() = std::move(group);
      out.push_back(std::move(part));
    }
  }
}

// Has to run before the merged reading walks _anims: that loop takes the character of the first
// object for the whole collector, which holds only once the collectors are split.
void CFBXImportCallback::ParseAnims() {
  std::vector<FBXAnimImport> split;
  ParseLayers(_anims, split);
  _anims = std::move(split);
}

// Splits the layers inside each collection and leaves the collections themselves in place, so one
// file layer can become several entries, one per character.
void CFBXImportCallback::ParseLayeredAnims() {
  for (FBXAnimLayeredAnimImport& animation : _layeredAnims) {
    std::vector<FBXAnimImport> split;
    ParseLayers(animation.layers, split);
    animation.layers = std::move(split);
  }
}

// ---- Shared steps ----

CAnimation* CFBXImportCallback::CreateAnimationFor(CCharacter* character, const QString& path) {
  CDataObject* folder = character->GetAnimDummy();
  if (!folder) return nullptr;
  const QStringList pieces = path.split(QLatin1Char('/'));
  // Stops one short of the end, since the last piece is the animation. A path without a slash
  // skips the loop and the animation goes straight into the character's folder.
  for (int i = 0; i + 1 < pieces.size(); ++i) {
    const CAtom name(pieces[i]);
    CDataObject* found = nullptr;
    // Only dummies count as folders; another kind of child with the same name is passed over and a
    // new folder is made.
    for (CDataObject* child : folder->GetChildren())
      if (child->IsKindOf(CDummy::ClassReg()) && child->GetName() == name) {
        found = child;
        break;
      }
    if (!found) {
      found = CDummy::Create_();
      found->SetParent(folder);
      SetMemberValue(found, CDataObject::__Name, name);
    }
    folder = found;
  }
  CAnimation* animation = CAnimation::Create_();
  animation->SetParent(folder);
  // Written after parenting, which would make the name unique: files keep their names.
  SetMemberValue(animation, CDataObject::__Name, CAtom(pieces.back()));
  // Each new animation replaces the current one, so the last one built for a character stays
  // current after the import.
  character->SetCurrentAnim(animation);
  return animation;
}

// Gives one frame per key, repeats included, so that entry i belongs to key i. The loops that walk
// keys and frames in step depend on this; DistinctFrames removes the repeats separately.
void CFBXImportCallback::KeyFrames(const Keys& keys, std::vector<int32_t>& frames) const {
  frames.clear();
  frames.reserve(keys.size());
  for (const auto& key : keys) frames.push_back(Frame(key.first));
}

namespace {

// The distinct frames of keys whose frames are `keyFrames`, ascending.
void DistinctFrames(const std::vector<int32_t>& keyFrames, std::vector<int32_t>& frames) {
  frames.clear();
  frames.reserve(keyFrames.size());
  // Keys come in time order and a later time never falls on an earlier frame, so the frames arrive
  // ascending; keys sharing a frame give it once.
  for (const int32_t frame : keyFrames) {
    // An equal frame takes neither branch and is dropped: 0, 0, 1, 3, 3 becomes 0, 1, 3.
    if (frames.empty() || frame > frames.back()) {
      frames.push_back(frame);
    } else if (frame < frames.back()) {
      // Keeps the result sorted and unique even for a frame that arrives late: 2 after 1, 4 gives
      // 1, 2, 4. A sorted set matters because the frames serve as the lookup key for stacks.
      frames.insert(std::upper_bound(frames.begin(), frames.end(), frame), frame);
      frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    }
  }
}

}  // namespace

// Looks up without creating. `frames` receives the distinct frames, and `found` is conf.end() when
// no stack was made for exactly that set.
void CFBXImportCallback::FindInStackerConfMap(StackerConfMap::iterator& found, FrameSet& frames,
                                              const std::vector<int32_t>& keyFrames,
                                              StackerConfMap& conf) const {
  DistinctFrames(keyFrames, frames);
  found = conf.find(frames);
}

// Two channels share a stack exactly when their distinct frames are equal: keys at 0, 10, 20 and
// keys at 0, 20 go to two stacks. `frames` must not be empty, since its first and last entries are
// read; both callers return early when there are no keys.
CFBXImportCallback::AnimStackInfo& CFBXImportCallback::FindOrCreateStack(CAnimation* animation,
                                                                         const FrameSet& frames,
                                                                         StackerConfMap& conf) {
  auto it = conf.find(frames);
  if (it != conf.end()) return it->second;
  // The entry is stored before the stack is made. If no stack results, the entry remains, and
  // later channels with the same frames find it and stop at the callers' null test.
  AnimStackInfo& info = conf[frames];
  int index = 0;
  CAnimStack::CreateMRSStack(info.stack, index, animation);
  if (info.stack) {
    // Adds the stack's keys, one per distinct frame. Their times are filled in later by
    // FinishAnimation, while the tracks address the keys by index.
    info.stack->TimeArrayAddKey(0, static_cast<uint32_t>(frames.size()));
    // Widened to 64 bits because the difference of two 32-bit frames can overflow. A span of
    // exactly 1000000 is still accepted. The stack is only noted here; tracks are still built on
    // it, and ReportAnimationFaults erases it at the end.
    if (int64_t(*frames.rbegin()) - int64_t(*frames.begin()) > kMaxFrameSpan)
      _overLongStacks.insert(info.stack);
  }
  return info;
}

// Gives the object's one track on this stack and widens its channel mask as channels arrive.
// TranslateX and then TranslateY on the same frames lead to a single track with both bits set, so
// earlier bits must be kept.
CAnimTrackBase* CFBXImportCallback::CreateTrackIfNonExistent(CAnimStack* stack, CObject3D* object,
                                                             unsigned bits) {
  stack->CleanTrackList();
  CAnimTrackBase* track = object->GetTrack(stack);
  if (track) {
    // The member is written only when `bits` adds something to the mask.
    if ((track->GetChannelMask() | bits) != track->GetChannelMask())
      SetMemberValue(track, CAnimTrackBase::__ChannelMask, track->GetChannelMask() | bits);
    return track;
  }
  track = object->CreateTrack(stack);
  stack->CleanTrackList();
  if (track) SetMemberValue(track, CAnimTrackBase::__ChannelMask, bits);
  return track;
}

// ---- Merged layers ----

struct CFBXImportCallback::PreparedKeys {
  // Per channel, the frame of each key (empty for a channel without keys) and the distinct frames.
  std::array<std::vector<int32_t>, FBXAnimImport::ChannelCount> keyFrames;
  // These sets are the keys under which stacks are looked up, so they must be sorted and free of
  // repeats.
  std::array<FrameSet, FBXAnimImport::ChannelCount> frames;
  // The frames where X, Y and Z rotation keys meet, ascending, and the rotation at each.
  FrameSet rotationFrames;
  // Runs parallel to rotationFrames: entry i is the rotation at frame i of that set, and so
  // belongs to key i of the stack made from it.
  std::vector<Quatf> rotations;
};

// The values the channels of one object give its move/rotate/scale tracks, gathered so that each
// key is read and written once instead of once per channel.
struct CFBXImportCallback::PendingKeys {
  // `keys`, `values` and `written` run parallel, one entry per key of the track. `written` marks
  // the keys some channel has given a value; the others are left alone when the track is written
  // back.
  struct Track {
    CAnimTrackMRS* track = nullptr;
    std::vector<CKeyMRS*> keys;
    std::vector<CMRSKey> values;
    std::vector<uint8_t> written;
  };
  std::vector<Track> tracks;

  // The held values of `track`, read from its keys the first time.
  Track& Of(CAnimTrackMRS* track) {
    for (Track& held : tracks)
      if (held.track == track) return held;
    Track& held = tracks.emplace_back();
    held.track = track;
    const uint32_t count = track->GetKeyCount();
    held.keys.resize(count);
    held.values.resize(count);
    held.written.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
      held.keys[i] = track->GetKeyMRS(i);
      // Starting from the key's present value keeps the channels the file does not animate: if
      // only TranslateX has keys, the rest of the key is written back unchanged.
      if (held.keys[i]) held.values[i] = held.keys[i]->GetMRS();
    }
    return held;
  }
};

// Runs on worker threads, several objects at once. It may read the collected keys and write
// `prepared`, but must not touch the scene; this is why the camera flag is passed in instead of
// being asked of the object.
void CFBXImportCallback::PrepareKeys(const FBXAnimImport::Tracks& tracks, bool camera,
                                     PreparedKeys& prepared) const {
  for (unsigned channel = 0; channel < FBXAnimImport::ChannelCount; ++channel) {
    KeyFrames(tracks[channel], prepared.keyFrames[channel]);
    DistinctFrames(prepared.keyFrames[channel], prepared.frames[channel]);
  }
  // A rotation key needs all three angles at its frame; the first X key of a frame is taken.
  const Keys& x = tracks[FBXAnimImport::RotX];
  const Keys& y = tracks[FBXAnimImport::RotY];
  const Keys& z = tracks[FBXAnimImport::RotZ];
  const std::vector<int32_t>& xFrames = prepared.keyFrames[FBXAnimImport::RotX];
  const std::vector<int32_t>& yFrames = prepared.keyFrames[FBXAnimImport::RotY];
  const std::vector<int32_t>& zFrames = prepared.keyFrames[FBXAnimImport::RotZ];
  FrameSet& frames = prepared.rotationFrames;
  frames.clear();
  prepared.rotations.clear();
  // Three positions advance together through the sorted frames, so each list is walked once. With
  // X at 0, 5, 10, Y at 0, 10 and Z at 0, 5, 10, rotations result at 0 and 10; frame 5 is dropped
  // for want of a Y key.
  size_t xi = 0, yi = 0, zi = 0;
  // A separate flag is needed because frame 0 is a valid frame and cannot stand for "none yet".
  bool used = false;
  int32_t lastUsed = 0;
  for (const auto& [time, angle] : x) {
    const int32_t frame = xFrames[xi++];
    while (yi < yFrames.size() && yFrames[yi] < frame) ++yi;
    while (zi < zFrames.size() && zFrames[zi] < frame) ++zi;
    // Once Y or Z has run out, no later X key can find all three angles.
    if (yi == yFrames.size() || zi == zFrames.size()) break;
    if (yFrames[yi] != frame || zFrames[zi] != frame) continue;
    if (used && frame == lastUsed) continue;
    used = true;
    lastUsed = frame;
    // Ascending: x's keys come in time order and a frame already used is skipped.
    frames.push_back(frame);
    // The frame lists hold one entry per key, so yi and zi also index the key lists themselves.
    prepared.rotations.push_back(
        KeyRotation(camera, angle, (y.begin() + yi)->second, (z.begin() + zi)->second));
    ++yi;
    ++zi;
  }
}

// Writes the gathered values of one object and forgets them. It has to run before the next object
// is handled and before anything reads the new keys from the tracks.
void CFBXImportCallback::WritePendingKeys(PendingKeys& pending) {
  for (PendingKeys::Track& held : pending.tracks) {
    {
      KeyListAccessor accessor(held.track, CAnimTrackBase::__KeyList);
      for (uint32_t i = 0; i < held.values.size(); ++i) {
        // Keys no channel has touched are neither marked nor set.
        if (!held.written[i]) continue;
        accessor.MarkElement(i);
        if (held.keys[i]) held.keys[i]->SetMRS(held.values[i]);
      }
    }
    // Follows the accessor's scope, so the cache is cleared only after the values are in place.
    held.track->CleanCache();
  }
  pending.tracks.clear();
}

// `channel` picks the prepared frames and `bits` says what the values mean on the track. The
// distinct frames select the stack, then the values go one of three ways: field of view directly
// through the camera, move and scale into `pending`, blend shape weights straight into the track's
// keys.
void CFBXImportCallback::CreateTrackWithAutomaticLayer(CAnimation* animation, CObject3D* object,
                                                       const Keys& keys, const PreparedKeys& prepared,
                                                       unsigned channel, unsigned bits, StackerConfMap& conf,
                                                       PendingKeys& pending) {
  if (keys.empty()) return;
  const std::vector<int32_t>& keyFrames = prepared.keyFrames[channel];
  AnimStackInfo& info = FindOrCreateStack(animation, prepared.frames[channel], conf);
  if (!info.stack) return;
  // Records who uses the stack; FinishAnimation chooses the stack's name from these objects.
  info.objects[object] |= bits;
  CAnimTrackBase* track = CreateTrackIfNonExistent(info.stack, object, bits);
  if (!track) return;

  if (bits == CCameraAnimated::FOVChannelBit) {
    auto* camera = dynamic_cast<CCameraAnimated*>(object);
    if (!camera) return;
    uint32_t c = 0;
    bool any = false;
    int32_t last = 0;
    auto frame = keyFrames.begin();
    for (const auto& [time, value] : keys) {
      // `c` counts distinct frames, not keys, so it matches the key index of the stack. For frames
      // 3, 3, 7 the first value goes to key 0, the second is skipped and the third goes to key 1.
      // The frame iterator must advance on skipped keys as well.
      if (any && *frame == last) {
        ++frame;
        continue;
      }
      any = true;
      last = *frame++;
      camera->SetFOVValue(CCameraAnimated::FOVChannel, info.stack, c++, value);
    }
    return;
  }

  auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
  auto* shapes = mrs ? nullptr : dynamic_cast<CAnimTrackBlendshape*>(track);
  if (!mrs && !shapes) return;
  // The first key of each frame is taken, in order.
  auto forEachKey = [&keys, &keyFrames](auto&& write) {
    uint32_t c = 0;
    bool any = false;
    int32_t last = 0;
    auto frame = keyFrames.begin();
    for (const auto& [time, value] : keys) {
      if (any && *frame == last) {
        ++frame;
        continue;
      }
      any = true;
      last = *frame++;
      // A writer returns false once the track has no key at that index, which ends the walk.
      if (!write(c, value)) break;
      ++c;
    }
  };
  if (mrs) {
    // Values in the file are absolute, whereas the track holds them relative to this pose.
    const CMRSKey reference = object->GetRefPoseLTK();
    PendingKeys::Track& held = pending.Of(mrs);
    forEachKey([&](uint32_t c, float value) {
      if (c >= held.values.size()) return false;
      held.written[c] = 1;
      if (held.keys[c])
        if (float* channel = Channel(held.values[c], bits)) *channel = Relative(bits, value, reference);
      return true;
    });
    return;
  }
  const CBlendshapeController* controller = shapes->GetController();
  {
    KeyListAccessor accessor(track, CAnimTrackBase::__KeyList);
    forEachKey([&](uint32_t c, float value) {
      if (c >= track->GetKeyCount()) return false;
      accessor.MarkElement(c);
      if (CKeyBlendshape* key = shapes->GetKeyBlendshape(c))
        key->SetValueFromTrackType(bits, value, controller);
      return true;
    });
  }
  track->CleanCache();
}

// The three rotation channels are handled as one, because a quaternion cannot be written one angle
// at a time. The frames where all three angles meet choose the stack, so an object's rotation can
// sit on a different stack from its translation.
void CFBXImportCallback::CreateRotateTrackWithAutomaticLayer(CAnimation* animation, CObject3D* object,
                                                             const PreparedKeys& prepared,
                                                             StackerConfMap& conf, PendingKeys& pending) {
  const FrameSet& frames = prepared.rotationFrames;
  if (frames.empty()) return;
  AnimStackInfo& info = FindOrCreateStack(animation, frames, conf);
  if (!info.stack) return;
  info.objects[object] |= TrackTypeMRS::RotateXYZ;
  auto* mrs =
      dynamic_cast<CAnimTrackMRS*>(CreateTrackIfNonExistent(info.stack, object, TrackTypeMRS::RotateXYZ));
  if (!mrs) return;
  const Quatf inverse = glm::inverse(object->GetRefPoseLTK().rotation);
  PendingKeys::Track& held = pending.Of(mrs);
  // The stack was made from the same frames as the rotations, so index i means the same frame in
  // both. The second bound covers a track with fewer keys.
  for (uint32_t i = 0; i < prepared.rotations.size() && i < held.values.size(); ++i) {
    held.written[i] = 1;
    if (held.keys[i]) held.values[i].rotation = inverse * prepared.rotations[i];
  }
}

// For each stack on which `source` is keyed by a move or scale channel, makes sure `dependent` has
// a track as well, then hands that track to the import hook if one is set. It makes no stacks, so
// the source's own tracks have to exist first.
void CFBXImportCallback::CreateTracksOnLayersWhereTargetIsAnimated(CAnimation*, CObject3D* dependent,
                                                                   CObject3D* source,
                                                                   const FBXAnimImport::Tracks& sourceTracks,
                                                                   StackerConfMap& conf) {
  if (!dependent || !source) return;
  static const unsigned channels[] = {FBXAnimImport::TransX, FBXAnimImport::TransY, FBXAnimImport::TransZ,
                                      FBXAnimImport::ScaleX, FBXAnimImport::ScaleY, FBXAnimImport::ScaleZ};
  for (unsigned channel : channels) {
    const Keys& keys = sourceTracks[channel];
    if (keys.empty()) continue;
    StackerConfMap::iterator found;
    FrameSet frames;
    std::vector<int32_t> keyFrames;
    KeyFrames(keys, keyFrames);
    FindInStackerConfMap(found, frames, keyFrames, conf);
    // The frames of a channel normally lead back to the stack made for it; a missing entry or an
    // entry without a stack is passed over.
    if (found == conf.end() || !found->second.stack) continue;
    CAnimStack* stack = found->second.stack;
    stack->CleanTrackList();
    if (source->GetTrack(stack) && !dependent->GetTrack(stack)) {
      dependent->CreateTrack(stack);
      stack->CleanTrackList();
    }
    // Runs for a track that was there before too. Channels with equal frames lead to the same
    // stack, so the hook can be called more than once for one track.
    if (CAnimTrackBase* track = dependent->GetTrack(stack))
      if (FbxImportHooks().processImportedTrack) FbxImportHooks().processImportedTrack(dependent, track);
  }
}

// Fills in the times, name and colour of the stacks once all objects have added their tracks.
// Returns the earliest frame among them, or INT32_MAX if no stack was finished, which the caller
// reads as "leave the timeline alone".
int32_t CFBXImportCallback::FinishAnimation(StackerConfMap& conf) {
  int32_t first = INT32_MAX;
  unsigned colour = 0;
  for (auto& [frames, info] : conf) {
    CAnimStack* stack = info.stack;
    // Over-long stacks are about to be erased, so they get no times and do not influence the first
    // frame.
    if (!stack || _overLongStacks.count(stack) || frames.empty()) continue;
    {
      CArrayAccessor<CAnimStackKey> times(stack, CAnimStack::__TimeArray);
      uint32_t i = 0;
      // The set is ascending, so time i is the frame of key i. Frames 0, 10, 20 give times 0, 10,
      // 20 and, where the array has a further entry, 21.
      for (int32_t frame : frames)
        if (i < times.Array().size()) times.Array()[i++].Time = frame;
      // The closing entry follows the last key, so that the times stay ascending.
      if (i < times.Array().size()) times.Array()[i].Time = *frames.rbegin() + 1;
    }
    first = std::min(first, *frames.begin());
    CObject3D* named = info.objects.empty() ? nullptr : info.objects.begin()->first;
    // Climbs from one object to its parent as long as the parent is also on this stack, so the
    // stack is named after the top of that run. A parent outside the stack ends the climb, even if
    // an object further up is on it.
    while (named) {
      auto* parent = dynamic_cast<CObject3D*>(named->GetParent());
      if (!parent || !info.objects.count(parent)) break;
      named = parent;
    }
    if (named) SetMemberValue(stack, CDataObject::__Name, named->GetName());
    stack->GenerateStackColor(colour++);
  }
  return first;
}

// Ends an import of either kind. `queued` also sets the severity: the merged reading posts errors,
// the layered one warnings. Both records are reset so that nothing carries over to the next run.
void CFBXImportCallback::ReportAnimationFaults(bool queued) {
  for (CAnimStack* stack : _overLongStacks) {
    Post(OverLongText().arg(stack->GetName().GetName()).arg(kMaxFrameSpan),
         queued ? CLogProgressManager::LogError : CLogProgressManager::LogWarning, queued);
    // Erased only after the message has taken the stack's name. The set still holds the pointer
    // until it is cleared below, so nothing may use its entries in between.
    stack->Erase();
  }
  _overLongStacks.clear();
  if (_unsupportedKeys)
    Post(UnsupportedKeysText(), queued ? CLogProgressManager::LogError : CLogProgressManager::LogWarning,
         queued);
  _unsupportedKeys = false;
}

// Builds one animation per split collector in three steps: frames and rotations are computed,
// possibly on several threads; tracks are created and filled on the calling thread;
// FinishAnimation then gives the stacks their times and names.
void CFBXImportCallback::CreateAnimsMergeLayers() {
  ParseAnims();
  const size_t count = _anims.size();
  size_t built = 0;
  for (const FBXAnimImport& collector : _anims) {
    // Also guards the access to the first track just below.
    if (!collector.HasKeys()) continue;
    auto* firstObject = static_cast<CObject3D*>(collector.GetTracks().begin()->first);
    CCharacter* character = firstObject ? firstObject->FindCharacter_Tmp() : nullptr;
    if (!character) continue;
    CAnimation* animation = CreateAnimationFor(character, collector.GetName());
    if (!animation) continue;
    // The objects' key frames and rotations touch nothing of the scene: they are computed side by
    // side on threads of their own, then the tracks are made one object after another.
    struct Entry {
      CObject3D* object;
      const FBXAnimImport::Tracks* tracks;
      bool camera;
    };
    std::vector<Entry> entries;
    entries.reserve(collector.GetTracks().size());
    size_t keyCount = 0;
    for (const auto& [handle, tracks] : collector.GetTracks()) {
      auto* object = static_cast<CObject3D*>(handle);
      if (!object) continue;
      // The camera test reads the scene object, so it is done here, before the threads start. The
      // pointer into the collector stays valid because its tracks are not changed during this
      // loop.
      entries.push_back({object, &tracks, IsCamera(object)});
      for (const Keys& keys : tracks.channels) keyCount += keys.size();
    }
    std::vector<PreparedKeys> prepared(entries.size());
    // The smallest of three limits: three shares, the hardware threads (at least one, as the count
    // may be reported as 0), and one more share for each full 50000 keys. On eight threads, 120000
    // keys give 1 + 2 = 3 shares, while 40000 keys stay on the calling thread.
    const size_t shares = std::min<size_t>(
        {3, std::max(1u, std::thread::hardware_concurrency()), 1 + keyCount / kKeysPerShare});
    // `prepared` already has its full size, so its elements do not move while the jobs fill them,
    // and job i touches only element i.
    RunInShares(entries.size(), shares, [this, &entries, &prepared](size_t i) {
      PrepareKeys(*entries[i].tracks, entries[i].camera, prepared[i]);
    });
    // Stacks belong to one animation, so the map starts empty for each; otherwise equal frames in
    // the next animation would find a stack of this one.
    StackerConfMap conf;
    PendingKeys pending;
    for (size_t i = 0; i < entries.size(); ++i) {
      CObject3D* object = entries[i].object;
      const FBXAnimImport::Tracks& tracks = *entries[i].tracks;
      const PreparedKeys& keys = prepared[i];
      const bool camera = entries[i].camera;
      const bool target = !camera && IsCameraTarget(object);
      auto channel = [&](unsigned index, unsigned bits) {
        CreateTrackWithAutomaticLayer(animation, object, tracks[index], keys, index, bits, conf, pending);
      };
      if (camera || target || object->IsKindOf(CJoint::ClassReg())) {
        channel(FBXAnimImport::TransX, TrackTypeMRS::TranslateX);
        channel(FBXAnimImport::TransY, TrackTypeMRS::TranslateY);
        channel(FBXAnimImport::TransZ, TrackTypeMRS::TranslateZ);
        CreateRotateTrackWithAutomaticLayer(animation, object, keys, conf, pending);
        channel(FBXAnimImport::ScaleX, TrackTypeMRS::ScaleX);
        channel(FBXAnimImport::ScaleY, TrackTypeMRS::ScaleY);
        channel(FBXAnimImport::ScaleZ, TrackTypeMRS::ScaleZ);
        // The move/rotate/scale keys are written before the field of view and the target's
        // tracks, which may read them.
        WritePendingKeys(pending);
        if (camera) {
          channel(FBXAnimImport::FieldOfView, CCameraAnimated::FOVChannelBit);
          if (CObject3D* cameraTarget = CameraTargetOf(object)) {
            // The camera is the source here: its look-at target, and below that the end of the
            // target's chain, get tracks on the stacks where the camera moves. A null chain end is
            // turned away inside the call.
            CreateTracksOnLayersWhereTargetIsAnimated(animation, cameraTarget, object, tracks, conf);
            auto* chain = dynamic_cast<CController3D*>(cameraTarget);
            CreateTracksOnLayersWhereTargetIsAnimated(animation, chain ? chain->GetChainEndObject() : nullptr,
                                                      object, tracks, conf);
          }
        } else if (target) {
          // The cast needs no test because IsCameraTarget has already found the object to be a
          // CController3D.
          auto* chain = static_cast<CController3D*>(object);
          CreateTracksOnLayersWhereTargetIsAnimated(animation, chain->GetChainRootObject(), object, tracks,
                                                    conf);
          CreateTracksOnLayersWhereTargetIsAnimated(animation, chain->GetChainEndObject(), object, tracks,
                                                    conf);
        }
      } else if (object->IsKindOf(CBlendshapeController::ClassReg())) {
        channel(FBXAnimImport::ShapeWeight, CKeyBlendshape::VerticalBit);
      } else {
        // Only noted here, so that many such objects lead to a single message at the end.
        _unsupportedKeys = true;
      }
    }
    // Comes after the last object, when each stack's list of objects is complete.
    const int32_t first = FinishAnimation(conf);
    if (first != INT32_MAX)
      if (auto* scene = dynamic_cast<CScene*>(_scene)) scene->SetCurrentTimeOnTimeLine(first);
    UpdateProgress(100.f * static_cast<float>(built + 1) / static_cast<float>(count), QString());
    ++built;
  }
  ReportAnimationFaults(true);
}

// ---- Layered collections ----

void CFBXImportCallback::CreateTrackInStack(CAnimStack* stack, CObject3D* object, const Keys& keys,
                                            unsigned bits, LayerKeyTable& table) {
  if (keys.empty()) return;
  CreateTrackIfNonExistent(stack, object, bits);
  for (const auto& [time, value] : keys)
    if (float* channel = Channel(table[Frame(time)][object], bits)) *channel = value;
}

void CFBXImportCallback::CreateRotateTrackInStack(CAnimStack* stack, CObject3D* object, const Keys& x,
                                                  const Keys& y, const Keys& z, LayerKeyTable& table) {
  if (x.empty() && y.empty() && z.empty()) return;
  std::map<int32_t, Vec3f> angles;
  const Keys* maps[3] = {&x, &y, &z};
  // The axes are brought together by frame before conversion, since a quaternion needs all three
  // angles at once. Unlike PrepareKeys, this also makes a rotation at frames where only one or two
  // axes have a key.
  for (int axis = 0; axis < 3; ++axis)
    for (const auto& [time, value] : *maps[axis]) angles[Frame(time)][axis] = value;
  for (const auto& [frame, a] : angles) table[frame][object].rotation = PlainRotation(a.x, a.y, a.z);
  CreateTrackIfNonExistent(stack, object, TrackTypeMRS::RotateXYZ);
}

// Row i of the table belongs to key i of the track, because the stack was given one key per row in
// the same ascending order. It must therefore run after the stack's keys have been added. An
// object without a move/rotate/scale track on the stack is skipped.
void CFBXImportCallback::PopulateTracks(CAnimStack* stack, CObject3D* object, const LayerKeyTable& table,
                                        bool relative) {
  stack->CleanTrackList();
  auto* mrs = dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack));
  if (!mrs) return;
  const CMRSKey reference = object->GetRefPoseLTK();
  {
    KeyListAccessor accessor(mrs, CAnimTrackBase::__KeyList);
    uint32_t i = 0;
    for (const auto& [frame, values] : table) {
      if (i >= mrs->GetKeyCount()) break;
      const auto it = values.find(object);
      CMRSKey value = it != values.end() ? it->second : CMRSKey();
      if (relative) value = RelativeKey(value, reference);
      accessor.MarkElement(i);
      if (CKeyMRS* key = mrs->GetKeyMRS(i)) key->SetMRS(value);
      ++i;
    }
  }
  mrs->CleanCache();
}

void CFBXImportCallback::CreateAnimsWithLayers() {
  ParseLayeredAnims();
  const size_t count = _layeredAnims.size();
  size_t handled = 0;
  for (const FBXAnimLayeredAnimImport& collection : _layeredAnims) {
    // Taken before the checks below, so skipped collections count towards the progress too.
    const size_t k = handled++;
    if (collection.layers.empty() || !collection.layers.front().HasKeys()) continue;
    auto* firstObject = static_cast<CObject3D*>(collection.layers.front().GetTracks().begin()->first);
    CCharacter* character = firstObject ? firstObject->FindCharacter_Tmp() : nullptr;
    if (!character) continue;
    CAnimation* animation = CreateAnimationFor(character, collection.name);
    if (!animation) continue;
    int32_t first = INT32_MAX;
    // Builds the layers from last to first. The test comes before the decrement, so the unsigned
    // index ends cleanly: three layers give 2, 1, 0.
    for (size_t i = collection.layers.size(); i-- > 0;) {
      const FBXAnimImport& layer = collection.layers[i];
      CAnimStack* stack = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(stack, index, animation);
      if (!stack) continue;
      SetMemberValue(stack, CDataObject::__Name, CAtom(layer.GetName()));
      SetMemberValue(stack, CAnimStack::__Opacity, layer.GetOpacity());
      if (layer.IsAdditive()) stack->ModifyFlags(CAnimStack::FlagAdditive, 0);
      // The stack has its name, opacity and blend mode by now, so a layer that has tracks but no
      // keys still appears in the animation.
      if (!layer.HasKeys()) continue;
      // One table per layer: its rows are the union of the frames of the layer's objects. Keys at
      // 0, 10 on one joint and 5 on another give rows 0, 5, 10.
      LayerKeyTable table;
      std::vector<CObject3D*> joints;
      for (const auto& [handle, tracks] : layer.GetTracks()) {
        auto* object = static_cast<CObject3D*>(handle);
        if (!object) continue;
        const bool camera = IsCamera(object);
        if (!camera && !object->IsKindOf(CJoint::ClassReg())) {
          _unsupportedKeys = true;
          continue;
        }
        // Cameras add their frames to the table but are not listed here, so PopulateTracks runs
        // for joints alone.
        if (!camera) joints.push_back(object);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::TransX], TrackTypeMRS::TranslateX, table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::TransY], TrackTypeMRS::TranslateY, table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::TransZ], TrackTypeMRS::TranslateZ, table);
        CreateRotateTrackInStack(stack, object, tracks[FBXAnimImport::RotX], tracks[FBXAnimImport::RotY],
                                 tracks[FBXAnimImport::RotZ], table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::ScaleX], TrackTypeMRS::ScaleX, table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::ScaleY], TrackTypeMRS::ScaleY, table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::ScaleZ], TrackTypeMRS::ScaleZ, table);
        if (camera && !tracks[FBXAnimImport::FieldOfView].empty())
          CreateTrackIfNonExistent(stack, object, CCameraAnimated::FOVChannelBit);
      }
      if (table.empty()) continue;
      // Possible only now that each object has added its frames; the table's size is the number of
      // keys.
      stack->TimeArrayAddKey(0, static_cast<uint32_t>(table.size()));
      {
        CArrayAccessor<CAnimStackKey> times(stack, CAnimStack::__TimeArray);
        uint32_t t = 0;
        for (const auto& entry : table)
          if (t < times.Array().size()) times.Array()[t++].Time = entry.first;
        if (t < times.Array().size()) times.Array()[t].Time = table.rbegin()->first + 1;
      }
      if (int64_t(table.rbegin()->first) - int64_t(table.begin()->first) > kMaxFrameSpan) {
        // Leaves before `first` is updated, so a layer about to be erased does not move the
        // timeline. Its keys are not filled in either.
        _overLongStacks.insert(stack);
        continue;
      }
      first = std::min(first, table.begin()->first);
      // The bottom layer and layers that are not additive hold absolute values, which must be made
      // relative to the reference pose. An additive layer above the bottom one already holds
      // offsets, and subtracting the pose again would distort them.
      const bool relative = i == 0 || !layer.IsAdditive();
      for (CObject3D* joint : joints) PopulateTracks(stack, joint, table, relative);
    }
    // Still INT32_MAX when no layer got usable keys; the timeline then stays where it is.
    // Otherwise it moves to the earliest key, and with several animations the last one built
    // decides.
    if (first != INT32_MAX)
      if (auto* scene = dynamic_cast<CScene*>(_scene)) scene->SetCurrentTimeOnTimeLine(first);
    UpdateProgress(100.f * static_cast<float>(k + 1) / static_cast<float>(count), QString());
  }
  ReportAnimationFaults(false);
}
