/*
 * Answers an exporter's questions about one animation through static callbacks that turn an opaque
 * handle back into an AnimExportInfo. The constructor fixes the baked choice and the frame count,
 * which later size the baked buffer and bound the unrolling of looping stacks. A layered query
 * turns a key ordinal into an entry index and a time, then reads the controller's key and tangents
 * at that entry. A baked query, or one with a null layer, reads translation, rotation and scale
 * from a buffer filled for all frames on first request. FOV values come from the layer mixer in
 * both modes.
 */
#include "exchange/AnimExportInfo.h"

#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixFn.h"
#include "app/preferences/ExportPreferences.h"
#include "exchange/StringPool.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Object3D.h"
#include "scene/Transform.h"

#include <algorithm>
#include <cmath>

// The entries are matched to the interface's members by position alone, so their order must follow
// its declaration. Several neighbours share a signature, such as the key count functions, and
// swapping those would still compile.
const AnimationInfoInterface animI = {&AnimExportInfo::IsBaked,
                                      &AnimExportInfo::GetLayerCount,
                                      &AnimExportInfo::GetLayerId,
                                      &AnimExportInfo::GetLayerName,
                                      &AnimExportInfo::GetLayerWeight,
                                      &AnimExportInfo::GetLayerMutedInfo,
                                      &AnimExportInfo::IsAdditiveLayer,
                                      &AnimExportInfo::GetRefPoseInfo,
                                      &AnimExportInfo::GetTranslateKeyCount,
                                      &AnimExportInfo::GetTranslateKeyInfo,
                                      &AnimExportInfo::GetRotateKeyCount,
                                      &AnimExportInfo::GetRotateKeyInfo,
                                      &AnimExportInfo::GetScaleKeyCount,
                                      &AnimExportInfo::GetScaleKeyInfo,
                                      &AnimExportInfo::GetFOVKeyCount,
                                      &AnimExportInfo::GetFOVKeyInfo,
                                      &AnimExportInfo::GetJointCount,
                                      &AnimExportInfo::GetJoint,
                                      &AnimExportInfo::GetCameraTarget};

namespace {

// Bit n of a track's channel mask stands for channel n: 0 to 2 translation, 3 to 5 rotation, 6 to
// 8 scale, 15 FOV. The first channels used for tangents below (0, 6 and 15) must stay in step with
// these masks.
constexpr uint32_t kTranslationMask = 0x7;
constexpr uint32_t kRotationMask = 0x38;
constexpr uint32_t kScaleMask = 0x1C0;
constexpr uint32_t kFOVMask = 0x8000;
constexpr unsigned kFOVChannel = 15;
// Scales nearer zero than this are written this far from zero, keeping their sign: FBX readers
// divide by the scale, and a mirrored (negative) scale stays mirrored.
constexpr float kMinScale = 0.001f;

// The cast is unchecked: the handle must have been made from an AnimExportInfo pointer.
AnimExportInfo* Info(void* handle) {
  return static_cast<AnimExportInfo*>(handle);
}

// Layer handles are the pointers GetLayerId gave out. A null one stays null, and callers test for
// it before using the stack.
CAnimStack* Stack(void* layer) {
  return static_cast<CAnimStack*>(layer);
}

// Cameras exported without their targets look along the file's X axis: a quarter turn about Y.
bool TurnsForExport(const CObject3D* object) {
  return dynamic_cast<const CCameraAnimated*>(object) &&
         (CExportPreferences::Flags() & CExportPreferences::NoCameraTargets);
}

// Starts from the identity and replaces entries 0 and 2 only, so the Y axis and the translation
// are left alone.
Mat4f QuarterTurnY() {
  Mat4f turn(1.f);
  turn[0] = Vec4f(0.f, 0.f, -1.f, 0.f);
  turn[2] = Vec4f(1.f, 0.f, 0.f, 0.f);
  return turn;
}

float AtLeastMinScale(float value) {
  if (std::isnan(value)) return kMinScale;
  return std::signbit(value) ? std::min(value, -kMinScale) : std::max(value, kMinScale);
}

// Tangent value of `channel` at entry `index` of a tangent list, 0 when the track has none.
float TangentValue(const CAnimTrackMRS* track, unsigned index, bool in, unsigned channel) {
  // The conversion yields the values of the whole entry, from which one channel is picked; a
  // result too short to hold that channel reads as 0.
  std::vector<float> values;
  if (index >= track->GetKeyCount()) return 0.f;
  track->ConvertTangentKeyToChannelValues(static_cast<int>(index), in, values);
  return channel < values.size() ? values[channel] : 0.f;
}

}  // namespace

// The frame count is the largest any usable stack asks for, and stays 0 without an animation. The
// bake preference is read once here, so counts and keys agree for the object's life even if the
// preference changes.
AnimExportInfo::AnimExportInfo(CAnimation* animation, CCharacter* character, float secondsPerFrame)
    : _animation(animation),
      _character(character),
      _secondsPerFrame(secondsPerFrame),
      _baked((CExportPreferences::Flags() & CExportPreferences::BakeAnimations) != 0) {
  if (!animation) return;
  const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
  for (size_t s = 0; s < stacks.GetCount(); ++s) {
    const CAnimStack* stack = stacks[s];
    if (!stack) continue;
    const int keys = stack->GetNbKeysConsideringLoop();
    // The key count is used as an index into the times just below, so a stack whose count doesn't
    // fit its time array is left out.
    if (keys <= 0 || static_cast<uint32_t>(keys) > stack->GetTimeArraySize()) continue;
    const int32_t last = stack->Time(static_cast<uint32_t>(keys - 1));
    // A last key at frame 20 gives 21 frames, counting frame 0, but 20 when a looping stack is
    // baked. The 64-bit sum keeps the added frame from overflowing.
    const int64_t frames = int64_t(last) + ((_baked && stack->IsLooping()) ? 0 : 1);
    if (frames > 0) _frameCount = std::max(_frameCount, static_cast<unsigned int>(frames));
  }
}

// A joint is a position in the character's controller list, not the controller's own index. Null
// comes back for a missing character or a joint past the end, and callers rely on that instead of
// checking ranges.
CObject3D* AnimExportInfo::Controller(unsigned int joint) const {
  if (!_character) return nullptr;
  const CReferenceArray<CObject3D>& controllers = _character->GetControllers();
  return joint < controllers.GetCount() ? controllers[joint] : nullptr;
}

bool AnimExportInfo::Unrolls(const CAnimStack* stack) {
  const uint32_t size = stack->GetTimeArraySize();
  // The closing time must also be above zero because LayeredKeyCount divides by it: looping times
  // {-10, 0} rise but are not unrolled.
  return stack->IsLooping() && size >= 2 && stack->Time(size - 1) > stack->Time(0) &&
         stack->Time(size - 1) > 0;
}

// With looping times {0, 10, 20} there are two keys per cycle, so key 5 is entry 1 of cycle 2, at
// frame 2 * 20 + 10 = 50. The closing entry is never returned while unrolling: key 2 is entry 0
// again, at frame 20.
void AnimExportInfo::ComputeKeyIndexAndTimeConsideringLoopKey(const CAnimStack* stack, unsigned int key,
                                                              float secondsPerFrame, unsigned int& index,
                                                              float& time) {
  const uint32_t size = stack->GetTimeArraySize();
  unsigned int cycle = 0;
  index = key;
  if (Unrolls(stack)) {
    const unsigned int n = size - 1;
    cycle = key / n;
    index = key % n;
  }
  // Reached only without unrolling, when the ordinal is past the last entry. The index keeps that
  // value and the time is 0.
  if (index >= size) {
    time = 0.f;
    return;
  }
  const int64_t span = size ? int64_t(stack->Time(size - 1)) - stack->Time(0) : 0;
  // The product is taken in 64 bits, since many cycles of a long stack can pass the 32-bit range.
  const int64_t frame = int64_t(cycle) * span + stack->Time(index);
  time = static_cast<float>(frame) * secondsPerFrame;
}

// Counts whole cycles, then the entries of the cycle that is cut off. Times {0, 10, 20} over 21
// frames give one cycle of 2 keys plus 1, hence 3 keys at frames 0, 10 and 20.
unsigned int AnimExportInfo::LayeredKeyCount(const CAnimStack* stack, unsigned int frameCount) {
  if (!Unrolls(stack)) return static_cast<unsigned int>(std::max(stack->GetNbKeysConsideringLoop(), 0));
  const uint32_t n = stack->GetTimeArraySize() - 1;
  const int64_t length = stack->Time(n);
  const int64_t cycles = int64_t(frameCount) / length;
  unsigned int rest = 0;
  for (uint32_t i = 1; i <= n; ++i) {
    // Counted before the test, so the entry that starts the cut segment is included and the
    // remainder is at least 1.
    ++rest;
    if (int64_t(stack->Time(i)) + cycles * length > int64_t(frameCount)) break;
  }
  return static_cast<unsigned int>(cycles * n + rest);
}

CAnimTrackMRS* AnimExportInfo::Track(const CAnimStack* stack, unsigned int joint, uint32_t mask) const {
  CObject3D* controller = Controller(joint);
  if (!stack || !controller) return nullptr;
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  // Tracks are stored by the controller's own index, which may differ from the joint number, so
  // the joint must not be used here.
  const int32_t slot = controller->GetControllerIndex();
  if (!tracks || slot < 0 || static_cast<size_t>(slot) >= tracks->size()) return nullptr;
  auto* track = dynamic_cast<CAnimTrackMRS*>((*tracks)[static_cast<size_t>(slot)]);
  // One matching bit is enough: a track with mask 0x81FF answers for translation, rotation, scale
  // and FOV alike.
  if (!track || (track->GetChannelMask() & mask) == 0) return nullptr;
  return track;
}

// Baked, each joint gets one key per frame whether or not it has a track. Layered, a controller
// without a matching channel has no keys in that layer.
unsigned int AnimExportInfo::KeyCount(void* layer, unsigned int joint, uint32_t mask) const {
  if (_baked) return _frameCount;
  const CAnimStack* stack = Stack(layer);
  if (!Track(stack, joint, mask)) return 0;
  return LayeredKeyCount(stack, _frameCount);
}

// An additive stack gives the key exactly as its track stores it, while other stacks go through
// the controller's GetLTK. A missing additive key becomes a default key. The stack must not be
// null.
CMRSKey AnimExportInfo::LayeredKey(CAnimStack* stack, unsigned int joint, unsigned int index) const {
  CObject3D* controller = Controller(joint);
  if (!controller) return CMRSKey();
  if (stack->IsAdditive()) {
    CAnimTrackMRS* track = Track(stack, joint, 0x1FF);
    auto* key =
        track && index < track->GetKeyCount() ? dynamic_cast<CKeyMRS*>(track->GetKey(index)) : nullptr;
    return key ? key->GetMRS() : CMRSKey();
  }
  return controller->GetLTK(stack, index);
}

void AnimExportInfo::ComputeBakedKeys() {
  // Set before the work, so a run that stops early for want of a cache isn't repeated on each
  // request; the default keys assigned below then stand as the result.
  _bakedComputed = true;
  const size_t count = _character ? _character->GetControllers().GetCount() : 0;
  _bakedKeys.assign(size_t(_frameCount) * count, CMRSKey());
  CAnimCacheManager* cache = CAnimCacheManager::Get(_character);
  if (!cache || count == 0) return;
  // Read once and used for all frames as the parent of controllers that have no parent controller
  // in this character.
  const Transform characterGTT = _character->GetCurrentGTT();
  const Mat4f turn = QuarterTurnY();
  std::vector<CObject3D*> controllers(count);
  std::vector<int32_t> parents(count, -1);
  std::vector<bool> turns(count, false);
  for (size_t j = 0; j < count; ++j) {
    controllers[j] = Controller(static_cast<unsigned int>(j));
    if (!controllers[j]) continue;
    turns[j] = TurnsForExport(controllers[j]);
    // Keeps the parent's controller index only when the parent belongs to this character and isn't
    // the character itself. Otherwise -1 remains, which selects the character's own transform
    // below.
    if (auto* parent = dynamic_cast<CObject3D*>(controllers[j]->GetParent()))
      if (CCharacter::FindCharacter(parent) == _character && parent != _character)
        parents[j] = parent->GetControllerIndex();
  }
  // The frame's transforms are held by value, so they don't depend on the cache entry while the
  // controllers are worked through.
  for (unsigned int frame = 0; frame < _frameCount; ++frame) {
    // One computation of the whole frame serves every controller.
    const std::vector<Transform> transforms =
        cache->GetOrUpdateCachedFrame(_animation, static_cast<int>(frame)).transforms;
    for (size_t j = 0; j < count; ++j) {
      CObject3D* controller = controllers[j];
      const int32_t slot = controller ? controller->GetControllerIndex() : -1;
      // Transforms are looked up by controller index, but results are stored by joint. A
      // controller whose index has no transform keeps its default key.
      if (slot < 0 || static_cast<size_t>(slot) >= transforms.size()) continue;
      const int32_t parent = parents[j];
      const Transform& parentGTT = parent >= 0 && static_cast<size_t>(parent) < transforms.size()
                                       ? transforms[static_cast<size_t>(parent)]
                                       : characterGTT;
      CMRSKey& key = _bakedKeys[size_t(frame) * count + j];
      controller->ComputeLTKfromGTTs_GTT(key, parentGTT, transforms[static_cast<size_t>(slot)]);
      // Only the rotation is taken from the turned matrix; translation and scale stay as computed,
      // free of any change from the decomposition.
      if (turns[j]) {
        const CMRSKey turned = CMRSKey::Decompose(key.Compose() * turn);
        key.rotation = turned.rotation;
      }
    }
  }
}

// The buffer isn't resized after the first computation, so the returned reference stays good for
// the object's life.
const CMRSKey& AnimExportInfo::BakedKey(unsigned int joint, unsigned int frame) {
  static const CMRSKey identity;
  if (!_bakedComputed) ComputeBakedKeys();
  const size_t count = _character ? _character->GetControllers().GetCount() : 0;
  const size_t at = size_t(frame) * count + joint;
  // The joint needs its own check: with 3 controllers, joint 4 of frame 0 would otherwise land on
  // position 4, which is joint 1 of frame 1.
  return joint < count && at < _bakedKeys.size() ? _bakedKeys[at] : identity;
}

// ---- Table entries ----

bool AnimExportInfo::IsBaked(void* animation) {
  return Info(animation)->_baked;
}

int AnimExportInfo::GetLayerCount(void* animation) {
  AnimExportInfo* info = Info(animation);
  if (info->_baked) return 1;
  return info->_animation ? static_cast<int>(info->_animation->GetStackList().GetCount()) : 0;
}

// Layers are numbered in the reverse of the stack list: of three stacks, index 0 gives stack 2.
// Baked, the single layer's handle is null, which the other callbacks take as the sign of baked
// data.
void* AnimExportInfo::GetLayerId(void* animation, int index) {
  AnimExportInfo* info = Info(animation);
  if (info->_baked || !info->_animation || index < 0) return nullptr;
  const CReferenceArray<CAnimStack>& stacks = info->_animation->GetStackList();
  const size_t count = stacks.GetCount();
  if (static_cast<size_t>(index) >= count) return nullptr;
  return stacks[count - 1 - static_cast<size_t>(index)];
}

const char* AnimExportInfo::GetLayerName(void* animation, void* layer) {
  if (Info(animation)->_baked || !layer) return StringPool::Get()->GetString(QStringLiteral("Baked frames"));
  return StringPool::Get()->GetString(Stack(layer)->GetName().GetName());
}

// Opacity is scaled to a percentage, so 0.25 becomes 25. The baked layer has full weight because
// its keys already hold the mixed result.
float AnimExportInfo::GetLayerWeight(void* animation, void* layer) {
  if (Info(animation)->_baked || !layer) return 100.f;
  return Stack(layer)->GetOpacity() * 100.f;
}

bool AnimExportInfo::GetLayerMutedInfo(void* animation, void* layer) {
  if (Info(animation)->_baked || !layer) return false;
  return !Stack(layer)->IsVisible();
}

bool AnimExportInfo::IsAdditiveLayer(void* animation, void* layer) {
  if (Info(animation)->_baked || !layer) return false;
  return Stack(layer)->IsAdditive();
}

// Writes nine floats: translation, Euler angles, then scale. Without a controller the caller's
// array is left untouched.
void AnimExportInfo::GetRefPoseInfo(void* animation, unsigned int joint, float* values) {
  CObject3D* controller = Info(animation)->Controller(joint);
  if (!controller || !values) return;
  const CMRSKey key = controller->GetRefPoseLTK();
  const Vec3f angles = GetEulerValues(key.rotation);
  const float out[9] = {key.translationX,
                        key.translationY,
                        key.translationZ,
                        angles.x,
                        angles.y,
                        angles.z,
                        AtLeastMinScale(key.scaleX),
                        AtLeastMinScale(key.scaleY),
                        AtLeastMinScale(key.scaleZ)};
  std::copy(out, out + 9, values);
}

unsigned int AnimExportInfo::GetTranslateKeyCount(void* animation, void* layer, unsigned int joint) {
  return Info(animation)->KeyCount(layer, joint, kTranslationMask);
}

unsigned int AnimExportInfo::GetRotateKeyCount(void* animation, void* layer, unsigned int joint) {
  return Info(animation)->KeyCount(layer, joint, kRotationMask);
}

unsigned int AnimExportInfo::GetScaleKeyCount(void* animation, void* layer, unsigned int joint) {
  return Info(animation)->KeyCount(layer, joint, kScaleMask);
}

unsigned int AnimExportInfo::GetFOVKeyCount(void* animation, void* layer, unsigned int joint) {
  return Info(animation)->KeyCount(layer, joint, kFOVMask);
}

// Shared by the translation and scale callbacks. The value, interpolation and slope arrays must
// each have room for three entries and are written without a null check.
void AnimExportInfo::TranslateOrScale(void* layer, unsigned int joint, unsigned int key, bool scale,
                                      float& time, float* values, unsigned int* interpolations,
                                      float* slopesOut, float* slopesNextIn) {
  const bool unitScale = scale && (CExportPreferences::Flags() & CExportPreferences::UnitScale);
  auto fill = [&](const CMRSKey& k) {
    const Vec3f v = scale ? k.GetScale() : k.GetTranslation();
    for (int c = 0; c < 3; ++c) values[c] = unitScale ? 1.f : (scale ? AtLeastMinScale(v[c]) : v[c]);
  };
  // Cleared first because several paths below return without computing slopes.
  for (int c = 0; c < 3; ++c) {
    slopesOut[c] = 0.f;
    slopesNextIn[c] = 0.f;
  }
  if (_baked || !layer) {
    time = static_cast<float>(key) * _secondsPerFrame;
    fill(BakedKey(joint, key));
    // Baked keys are linear between frames.
    for (int c = 0; c < 3; ++c) interpolations[c] = 1;
    return;
  }
  CAnimStack* stack = Stack(layer);
  unsigned int index = 0;
  ComputeKeyIndexAndTimeConsideringLoopKey(stack, key, _secondsPerFrame, index, time);
  fill(LayeredKey(stack, joint, index));
  CAnimTrackMRS* track = Track(stack, joint, scale ? kScaleMask : kTranslationMask);
  // Scale begins at channel 6 and translation at channel 0, matching the bits of their masks.
  const unsigned first = scale ? 6u : 0u;
  for (int c = 0; c < 3; ++c)
    interpolations[c] =
        track && index < track->GetKeyCount()
            ? static_cast<unsigned int>(track->GetTangentInType(static_cast<int>(index), first + c))
            : 0u;
  const uint32_t size = stack->GetTimeArraySize();
  // Slopes need a following entry that isn't the last time. With times {0, 10, 20}, entry 0 gets
  // slopes and entry 1 keeps zeros. Unit scale is constant, so its slopes stay zero too.
  if (!track || unitScale || index + 2 >= size) return;
  // Tangent values are divided by the segment's length in seconds: a tangent of 5 across 10 frames
  // of 0.04 s gives 5 / 0.4 = 12.5. Both ends of the segment use the same length.
  const float dt = static_cast<float>(stack->Time(index + 1) - stack->Time(index)) * _secondsPerFrame;
  // Two entries on the same frame would divide by zero, so their slopes stay 0.
  if (dt == 0.f) return;
  for (int c = 0; c < 3; ++c) {
    slopesOut[c] = TangentValue(track, index, false, first + c) / dt;
    slopesNextIn[c] = TangentValue(track, index + 1, true, first + c) / dt;
  }
}

void AnimExportInfo::GetTranslateKeyInfo(void* animation, void* layer, unsigned int joint, unsigned int key,
                                         float& time, float* values, unsigned int* interpolations,
                                         float* slopesOut, float* slopesNextIn) {
  Info(animation)->TranslateOrScale(layer, joint, key, false, time, values, interpolations, slopesOut,
                                    slopesNextIn);
}

void AnimExportInfo::GetScaleKeyInfo(void* animation, void* layer, unsigned int joint, unsigned int key,
                                     float& time, float* values, unsigned int* interpolations,
                                     float* slopesOut, float* slopesNextIn) {
  Info(animation)->TranslateOrScale(layer, joint, key, true, time, values, interpolations, slopesOut,
                                    slopesNextIn);
}

// Rotation keys carry only a time and three Euler angles; unlike the other channels they report no
// interpolation or slopes.
void AnimExportInfo::GetRotateKeyInfo(void* animation, void* layer, unsigned int joint, unsigned int key,
                                      float& time, float* values) {
  AnimExportInfo* info = Info(animation);
  CMRSKey k;
  if (info->_baked || !layer) {
    time = static_cast<float>(key) * info->_secondsPerFrame;
    k = info->BakedKey(joint, key);
  } else {
    CAnimStack* stack = Stack(layer);
    unsigned int index = 0;
    ComputeKeyIndexAndTimeConsideringLoopKey(stack, key, info->_secondsPerFrame, index, time);
    k = info->LayeredKey(stack, joint, index);
  }
  const Vec3f angles = GetEulerValues(k.rotation);
  values[0] = angles.x;
  values[1] = angles.y;
  values[2] = angles.z;
}

// Even for a layered key the value is the mixer's result for the whole animation at that frame,
// not the number stored in this stack. Interpolation and slopes do come from the stack's own
// track. Without a controller the value is 30.
void AnimExportInfo::GetFOVKeyInfo(void* animation, void* layer, unsigned int joint, unsigned int key,
                                   float& time, float& value, unsigned int& interpolation, float& slopeOut,
                                   float& slopeNextIn) {
  AnimExportInfo* info = Info(animation);
  CObject3D* controller = info->Controller(joint);
  slopeOut = 0.f;
  slopeNextIn = 0.f;
  interpolation = 1;
  if (info->_baked || !layer) {
    time = static_cast<float>(key) * info->_secondsPerFrame;
    value =
        controller ? CLayerMixFn::ComputeFOVValue(controller, info->_animation, static_cast<int>(key)) : 30.f;
    return;
  }
  CAnimStack* stack = Stack(layer);
  unsigned int index = 0;
  ComputeKeyIndexAndTimeConsideringLoopKey(stack, key, info->_secondsPerFrame, index, time);
  // Recovers the frame from the time, so an unrolled key is evaluated in its own cycle rather than
  // at its entry's frame. Rounding matters because the float division may give slightly less than
  // a whole number. The seconds per frame must not be zero.
  const int frame = static_cast<int>(std::lround(time / info->_secondsPerFrame));
  value = controller ? CLayerMixFn::ComputeFOVValue(controller, info->_animation, frame) : 30.f;
  CAnimTrackMRS* track = info->Track(stack, joint, kFOVMask);
  interpolation =
      track && index < track->GetKeyCount()
          ? static_cast<unsigned int>(track->GetTangentInType(static_cast<int>(index), kFOVChannel))
          : 0u;
  const uint32_t size = stack->GetTimeArraySize();
  // The same limit as for translation and scale: a segment that ends at the last time entry keeps
  // zero slopes.
  if (!track || index + 2 >= size) return;
  const float dt = static_cast<float>(stack->Time(index + 1) - stack->Time(index)) * info->_secondsPerFrame;
  if (dt == 0.f) return;
  slopeOut = TangentValue(track, index, false, kFOVChannel) / dt;
  slopeNextIn = TangentValue(track, index + 1, true, kFOVChannel) / dt;
}

unsigned int AnimExportInfo::GetJointCount(void* animation) {
  AnimExportInfo* info = Info(animation);
  return info->_character ? static_cast<unsigned int>(info->_character->GetControllers().GetCount()) : 0u;
}

// The handle is made from a CObject3D pointer and must be cast back to that type, not straight to
// a derived one.
void* AnimExportInfo::GetJoint(void* animation, unsigned int index) {
  return Info(animation)->Controller(index);
}

void* AnimExportInfo::GetCameraTarget(void* animation, unsigned int joint) {
  // The same preference makes the baked path turn cameras, so a camera is exported either with its
  // target or with the turn.
  if (CExportPreferences::Flags() & CExportPreferences::NoCameraTargets) return nullptr;
  auto* camera = dynamic_cast<CCameraAnimated*>(Info(animation)->Controller(joint));
  return camera ? camera->GetCameraTarget() : nullptr;
}
