/*
 * Defines the destructors of the blendshape clipboard, bake and merge records.
 */
#include "blendshapes/ObjectKeyDataElementBlendshape.h"

ObjectKeyDataElementBlendshape::~ObjectKeyDataElementBlendshape() = default;

BakeInfosBlendshape::~BakeInfosBlendshape() = default;

NodeMergeInfoBlendshape::~NodeMergeInfoBlendshape() = default;
