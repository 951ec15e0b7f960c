#pragma once

class CCharacter;

// What the scene tells the animation folder above it about its characters' cached transforms:
// slots the animation folder's cache installs at static initialisation. Every slot may be left null.
struct CAnimCacheHooks {
  // A character's placement, pose or hierarchy changed: its cached mixed transforms are stale.
  // Unset: there is no cache to drop.
  void (*characterChanged)(const CCharacter* character) = nullptr;
};

// The installed slots (a plain global, no lock: installed during static initialisation, read on the
// thread that edits the scene).
CAnimCacheHooks& AnimCacheHooks();

// Tells the installed cache, if any, that `character` (may be null: nothing happens) changed.
void NotifyAnimCacheCharacterChanged(const CCharacter* character);
