#pragma once

#include <vector>

class CCharacter;
class CCharacterPose;
class CDataObject;

// What a character asks of the meshes under it, which the mesh folder above the scene owns: slots
// the mesh folder installs at static initialisation. Every slot may be left null (a scene without
// meshes).
struct CCharacterMeshHooks {
  // The character's hidden-vertex counter (`hiddenVertices` true) or its start mode changed: every
  // mesh under it drops its compiled skinning, and with hidden vertices also its compiled blendshapes
  // and render data. Unset: nothing (there is no mesh to tell).
  void (*meshesDisplayChanged)(CCharacter* character, bool hiddenVertices) = nullptr;
  // Appends the skinned meshes under `character` that have no bind pose, in the order of a
  // depth-first walk of its children. Unset: appends nothing.
  void (*skinnedMeshesWithoutBindPose)(const CCharacter* character,
                                       std::vector<CDataObject*>& meshes) = nullptr;
  // Sets `pose` (may be null) as the bind pose of `mesh`, one of the meshes the slot above gave.
  // Unset: nothing.
  void (*setBindPose)(CDataObject* mesh, CCharacterPose* pose) = nullptr;
};

// The installed slots (a plain global, no lock: installed during static initialisation, read on the
// thread that edits the scene).
CCharacterMeshHooks& CharacterMeshHooks();
