#pragma once

// The application's side of the FBX library's animation table: for one animation of a character,
// its layers and, per controller, the translation, rotation, scale and field-of-view keys with
// times, interpolations and slopes, and camera targets. Layered, each stack is one layer with its
// keys as stored (a looping stack unrolled over the animation's length); baked, one layer holds one
// key per frame of the mixed result, computed once per frame for every controller.

#include "Kestrune/Kestrune/ExchangeTables.h"
#include "scene/MRSKey.h"

#include <cstdint>
#include <vector>

class CAnimation;
class CAnimStack;
class CAnimTrackMRS;
class CCharacter;
class CObject3D;

class AnimExportInfo {
 public:
  AnimExportInfo(CAnimation* animation, CCharacter* character, float secondsPerFrame);

  CAnimation* GetAnimation() const { return _animation; }
  CCharacter* GetCharacter() const { return _character; }
  float GetSecondsPerFrame() const { return _secondsPerFrame; }
  bool Baked() const { return _baked; }
  unsigned int GetFrameCount() const { return _frameCount; }

  // Whether the stack's keys are unrolled cycle after cycle: a looping stack with a closing entry
  // past its first entry's frame. Other looping stacks export their keys once.
  static bool Unrolls(const CAnimStack* stack);
  // Key ordinal `key` of the stack: the entry index and the time in seconds.
  static void ComputeKeyIndexAndTimeConsideringLoopKey(const CAnimStack* stack, unsigned int key,
                                                       float secondsPerFrame, unsigned int& index,
                                                       float& time);
  // Keys the stack exports over `frameCount` frames.
  static unsigned int LayeredKeyCount(const CAnimStack* stack, unsigned int frameCount);

  static bool IsBaked(void* animation);
  static int GetLayerCount(void* animation);
  static void* GetLayerId(void* animation, int index);
  static const char* GetLayerName(void* animation, void* layer);
  static float GetLayerWeight(void* animation, void* layer);
  static bool GetLayerMutedInfo(void* animation, void* layer);
  static bool IsAdditiveLayer(void* animation, void* layer);
  static void GetRefPoseInfo(void* animation, unsigned int joint, float* values);
  static unsigned int GetTranslateKeyCount(void* animation, void* layer, unsigned int joint);
  static void GetTranslateKeyInfo(void* animation, void* layer, unsigned int joint, unsigned int key,
                                  float& time, float* values, unsigned int* interpolations, float* slopesOut,
                                  float* slopesNextIn);
  static unsigned int GetRotateKeyCount(void* animation, void* layer, unsigned int joint);
  static void GetRotateKeyInfo(void* animation, void* layer, unsigned int joint, unsigned int key,
                               float& time, float* values);
  static unsigned int GetScaleKeyCount(void* animation, void* layer, unsigned int joint);
  static void GetScaleKeyInfo(void* animation, void* layer, unsigned int joint, unsigned int key, float& time,
                              float* values, unsigned int* interpolations, float* slopesOut,
                              float* slopesNextIn);
  static unsigned int GetFOVKeyCount(void* animation, void* layer, unsigned int joint);
  static void GetFOVKeyInfo(void* animation, void* layer, unsigned int joint, unsigned int key, float& time,
                            float& value, unsigned int& interpolation, float& slopeOut, float& slopeNextIn);
  static unsigned int GetJointCount(void* animation);
  static void* GetJoint(void* animation, unsigned int index);
  static void* GetCameraTarget(void* animation, unsigned int joint);

 private:
  CObject3D* Controller(unsigned int joint) const;
  // The controller's move/rotate/scale track in the stack when its mask has a bit of `mask`.
  CAnimTrackMRS* Track(const CAnimStack* stack, unsigned int joint, uint32_t mask) const;
  unsigned int KeyCount(void* layer, unsigned int joint, uint32_t mask) const;
  // Layered: the key value at entry `index` of the stack.
  CMRSKey LayeredKey(CAnimStack* stack, unsigned int joint, unsigned int index) const;
  // Baked: the mixed local key of the controller at `frame`, every frame computed on first use.
  const CMRSKey& BakedKey(unsigned int joint, unsigned int frame);
  void ComputeBakedKeys();
  void TranslateOrScale(void* layer, unsigned int joint, unsigned int key, bool scale, float& time,
                        float* values, unsigned int* interpolations, float* slopesOut, float* slopesNextIn);

  CAnimation* _animation;
  CCharacter* _character;
  float _secondsPerFrame;
  bool _baked;
  unsigned int _frameCount = 0;
  // Baked keys, frame-major: _bakedKeys[frame * controllers + joint].
  std::vector<CMRSKey> _bakedKeys;
  bool _bakedComputed = false;
};

extern const AnimationInfoInterface animI;
