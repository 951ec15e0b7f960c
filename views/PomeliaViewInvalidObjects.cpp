/*
 * Lists the 3D objects below a root, each with the object it is placed relative to and its nearest
 * character. Both entry points run one recursion; they differ in whether spaces come from
 * animation stacks or are the plain parents. The stack list is shared by the whole walk: it is
 * swapped at a character and swapped back after its subtree, so it ends as it came in. Until a
 * character is met, the caller's own contents give the spaces, so a walk starting inside a
 * character needs them filled beforehand.
 */
#include "scene/PomeliaView.h"

#include "animation/Animation.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "views/AnimationSpaces.h"

namespace {

// The object's parent when it is a 3D object, else null.
CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

// The owning character of an animation (the nearest character above it), or null.
CCharacter* CharacterOf(const CAnimation* animation) {
  return animation ? CCharacter::FindCharacter(animation) : nullptr;
}

void FillStacks(std::vector<const CAnimStack*>& stacks, CCharacter* character, bool restrictToCharacter,
                CAnimation* animation) {
  stacks.clear();
  // The given animation counts for its owner alone; other characters met on the way use their
  // current animation.
  CAnimation* source = restrictToCharacter && animation && CharacterOf(animation) == character
                           ? animation
                           : character->GetCurrentAnim();
  if (source) source->GetMRSStackList(stacks);
}

void Collect(CDataObject* root, std::vector<ObjectAndItsSpaceAndCharacterStruct>& objects,
             std::vector<const CAnimStack*>& stacks, int frame, CCharacter* character,
             bool restrictToCharacter, CAnimation* animation, bool animationContext) {
  for (CDataObject* childObject : root->GetChildren()) {
    if (!childObject->IsObject3D()) continue;
    auto* child = static_cast<CObject3D*>(childObject);
    CCharacter* current = character;
    // A character's subtree reads its spaces from its own stacks; the caller's list comes back for
    // the siblings that follow, so that a nested character does not lend its stacks to them.
    std::vector<const CAnimStack*> outerStacks;
    auto* childCharacter = dynamic_cast<CCharacter*>(child);
    if (childCharacter) {
      current = childCharacter;
      outerStacks.swap(stacks);
      FillStacks(stacks, childCharacter, restrictToCharacter, animation);
    }
    CObject3D* parent = Parent3D(child);
    CObject3D* space = parent;
    if (animationContext) {
      unsigned isDefault = 1;
      space = child->GetSpaceFromFrameFromStackList(stacks, static_cast<unsigned>(frame), isDefault);
      if (restrictToCharacter && space) {
        // A space outside any character has no owner and is kept. A prop of one character held by
        // another's hand falls back to its own parent.
        const CCharacter* owner = CCharacter::FindCharacter(space);
        if (owner && owner != current) space = parent;
      }
    }
    objects.push_back({child, space, current});
    Collect(child, objects, stacks, frame, current, restrictToCharacter, animation, animationContext);
    if (childCharacter) stacks.swap(outerStacks);
  }
}

}  // namespace

void CPomeliaView::RecFillInvalidObjects(CDataObject* root,
                                         std::vector<ObjectAndItsSpaceAndCharacterStruct>& objects,
                                         std::vector<const CAnimStack*>& stacks, int frame,
                                         CCharacter* character, bool restrictToCharacter,
                                         CAnimation* animation) {
  if (!root) return;
  const auto* scene = dynamic_cast<const CScene*>(root->GetScene());
  // With context index 0 the stacks are never asked and the parent stays the space.
  const bool animationContext = scene && scene->GetInterfaceContextIndex() != 0;
  Collect(root, objects, stacks, frame, character, restrictToCharacter, animation, animationContext);
}

// Reads the stacks whatever the scene's interface context, and keeps spaces that belong to other
// characters.
void FillObjectsWithAnimationSpaces(CDataObject* root,
                                    std::vector<ObjectAndItsSpaceAndCharacterStruct>& objects,
                                    std::vector<const CAnimStack*>& stacks, int frame) {
  if (root) Collect(root, objects, stacks, frame, nullptr, false, nullptr, true);
}
