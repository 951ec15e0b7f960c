#pragma once

#include <vector>

class CAnimation;
class CAnimStack;
class CCharacter;
class CDataObject;
class CObject3D;

// A 3D object listed for a transform computation, with the object it is placed relative to.
struct ObjectAndItsSpaceAndCharacterStruct {
  CObject3D* object = nullptr;
  // Its parent, or its space-switch target at the frame; null at the top of the scene.
  CObject3D* space = nullptr;
  // The nearest character at or above the object; null outside characters.
  CCharacter* character = nullptr;
};

// A view of the scene.
class CPomeliaView {
 public:
  // Appends every 3D object below root (depth first, parents before children; children that are
  // not 3D objects are skipped with their subtrees) with its space and its character. A character
  // met on the way becomes the character of itself and its descendants, and stacks is refilled
  // with the stacks that give the spaces below it: those of animation when restrictToCharacter is
  // set and the character owns it, else those of the character's current animation (empty when it
  // has none). With restrictToCharacter set, a space belonging to another character is replaced
  // by the object's parent. stacks is a work vector the caller keeps between calls.
  static void RecFillInvalidObjects(CDataObject* root,
                                    std::vector<ObjectAndItsSpaceAndCharacterStruct>& objects,
                                    std::vector<const CAnimStack*>& stacks, int frame, CCharacter* character,
                                    bool restrictToCharacter, CAnimation* animation);
};
