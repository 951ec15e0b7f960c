#pragma once

#include "scene/PomeliaView.h"

#include <vector>

class CAnimStack;
class CDataObject;

// Appends every 3D object below root with its space and its character, as
// CPomeliaView::RecFillInvalidObjects does for the whole scene, except that each object's space is
// read from its character's current animation in either interface context. The check for space
// loops needs the animations' spaces also while the rigging context shows the rig itself (a
// re-parenting there can close a loop that only the animations contain).
void FillObjectsWithAnimationSpaces(CDataObject* root,
                                    std::vector<ObjectAndItsSpaceAndCharacterStruct>& objects,
                                    std::vector<const CAnimStack*>& stacks, int frame);
