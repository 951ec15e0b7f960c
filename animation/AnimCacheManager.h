#pragma once

#include "animation/AnimCacheInfo.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CAnimation;
class CAnimStack;
class CCharacter;
class CObject3D;
struct ObjectAndItsSpaceAndCharacterStruct;

// The per-character cache of mixed global transforms: for each of the last 3 animations queried,
// one transform per controller index of the character for every frame of the animation's range,
// plus a spare frame for one frame outside it. Frames are computed on first query and dropped on
// every change of the animation, of the character's controllers or of its placement.
//
// Owned by its character, which deletes it. One thread at a time (the running action or the GUI
// thread while painting); no locking.
class CAnimCacheManager : public CRefOwner {
 public:
  // Cache kind: 0 normal; 1 while an export reads a character's animations: the cached character
  // then takes its space switches from the cached animation and never from another character.
  using Type = unsigned;
  static constexpr size_t MaxEntries = 3;

  // Space and character of an object placed by a frame computation.
  struct SpaceAndCharacterStruct {
    CObject3D* space = nullptr;
    CCharacter* character = nullptr;
  };

  // The character's manager, created and stored in the character on first use. Null for null.
  static CAnimCacheManager* Get(CCharacter* character);
  // The character's manager when it has one: changes need not create one to be told.
  static CAnimCacheManager* GetIfAny(const CCharacter* character);
  // OnAnimChanged on the manager of the animation's character, when it has one.
  static void NotifyAnimChanged(CAnimation* animation);
  // InvalidateAllLocalCache on the character's manager, when it has one: for changes outside the
  // animations that move its controllers (poses, a controller's matrix, flags or parent).
  static void NotifyCharacterChanged(const CCharacter* character);

  explicit CAnimCacheManager(CCharacter* character);
  ~CAnimCacheManager() override;
  CAnimCacheManager(const CAnimCacheManager&) = delete;
  CAnimCacheManager& operator=(const CAnimCacheManager&) = delete;

  // The mixed global transform of `object` (a controller of this character) in `animation` at
  // `frame`, computed first when needed. Valid until the next call on this manager or the next
  // invalidation. An object that is not a controller of the character reads the identity.
  const Transform* GetOrUpdateCachedMixedGTT(CObject3D* object, CAnimation* animation, int frame);
  // The whole frame: one mixed global transform per controller index, computed first when needed.
  // For readers of every controller at once (the views' frame). Valid as above.
  const FrameCacheInfo& GetOrUpdateCachedFrame(CAnimation* animation, int frame);
  // The animation's entry, created (newest first, evicting the oldest created of 3) when missing.
  AnimCacheInfo& GetMixedCacheOrInitItFor(CAnimation* animation);
  // Sets the entry's frame range over the animation's layers and sizes its frames to it.
  void InitMixedCache(CAnimation* animation, AnimCacheInfo& info);
  // Computes the frame's transforms unless they are computed.
  void UpdateFrameCacheInfoIfNeeded(FrameCacheInfo& info, CAnimation* animation, int frame);
  // Fills the frame's transforms: every 3D object of the character's scene is listed with its space
  // at the frame, and the controllers are placed in passes, each after its space.
  void ComputeCharacterFrameCacheInfo(FrameCacheInfo& info, CAnimation* animation, int frame);
  // One placement pass over `pending`: an object is placed once its space is in `done`; those that
  // must wait stay in `pending`, in order.
  void ComputeInvalidObjectsCharacterFrameCacheInfo(std::vector<ObjectAndItsSpaceAndCharacterStruct>& pending,
                                                    std::map<CObject3D*, SpaceAndCharacterStruct>& done,
                                                    CCharacter* character, FrameCacheInfo& info,
                                                    CAnimation* animation, int frame);

  // Drops the frames of the animation's entry (nothing without one).
  void OnAnimChanged(CAnimation* animation);
  // Drops the animation's stack track lists and track value caches, then its frames.
  void CleanCacheAnim(CAnimation* animation);
  // Sets the kind, then drops the frames of every entry.
  void ModifyCacheType(const Type& type);
  Type GetCacheType() const { return _type; }
  // Drops the frames of every entry.
  void InvalidateAllLocalCache();

  // The entries' animations, newest first.
  std::vector<CAnimation*> GetCachedAnimations() const;
  // The animation's entry, or null.
  const AnimCacheInfo* FindEntry(const CAnimation* animation) const;
  // Frames computed since the manager was made (every computation, spare included).
  uint64_t GetComputedFrameCount() const { return _computedFrames; }

  // ---- CRefOwner ----
  // A deleted animation loses its entry.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  // The character's "Controllers" drop every entry's frames; its "LTM" the current animation's
  // caches (CleanCacheAnim).
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 private:
  struct Entry;
  struct Plan;
  struct FrameJob;
  Entry* FindEntryOf(const CAnimation* animation) const;
  // The controllers of the character in placement order with their useful local keys, rebuilt
  // after every drop of frames and whenever a controller's parent is no longer the one planned.
  Plan& CurrentPlan(CCharacter* character);
  // Computes the jobs' frames together (each job's transforms sized to the controllers); a batch of
  // several is computed in the working frames, then copied into the jobs' frames.
  void ComputeFrames(std::vector<FrameJob>& jobs, CAnimation* animation);
  // The computation itself, in the frames the jobs point to.
  void ComputeFramesIn(std::vector<FrameJob>& jobs, CAnimation* animation);
  // Drops every frame when the interface context changed since the last computation: the spaces and
  // the useful local keys of the controllers depend on it.
  void FollowInterfaceContext();
  void DropFrames(Entry& entry);
  // The global transform of `space` at `frame` for an object of `character` being placed.
  Transform SpaceTransform(CObject3D* space, CCharacter* spaceCharacter, CCharacter* character,
                           const FrameCacheInfo& info, CAnimation* animation, int frame) const;

  // Newest first, at most MaxEntries.
  std::vector<std::unique_ptr<Entry>> _entries;
  CReference<CCharacter> _character{this};
  Type _type = 0;
  uint64_t _computedFrames = 0;

  // Work lists of a frame computation, kept to spare allocations from frame to frame.
  std::vector<ObjectAndItsSpaceAndCharacterStruct> _pending;
  std::vector<const CAnimStack*> _spaceStacks;
  std::vector<const CAnimStack*> _mixStacks;
  std::map<CObject3D*, SpaceAndCharacterStruct> _done;
  std::unique_ptr<Plan> _plan;
  // The frames a batch is computed in, reused from batch to batch so that they stay in the
  // processor's caches.
  std::vector<FrameCacheInfo> _working;
  // The interface context the cached frames were computed in; -1 before any.
  int _context = -1;
  // The last frame asked (GetOrUpdateCachedFrame), to see frames asked in order.
  const CAnimation* _lastAnimation = nullptr;
  int _lastFrame = INT32_MAX;
};
