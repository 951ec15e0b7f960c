#pragma once

#include <string>

#include <gtest/gtest.h>

namespace fbxsdk {
class FbxScene;
}

namespace fbxtest {

// Fills an empty scene the way an exporter would: a skeleton (Hips, Spine, Kopf_Ä), a skinned cube
// "Körper" with every kind of layer element and a blend shape channel "Smile", a Phong material
// with a diffuse texture (the image `texturePath`, which the caller creates), a camera with a
// target, and one stack with two layers (a base layer and an additive layer at 50 %).
void BuildSampleScene(fbxsdk::FbxScene* scene, const std::string& texturePath);

// Compares two scenes object by object: hierarchy, attributes, transforms, meshes and layer
// elements, skins, blend shapes, poses, materials and textures, cameras and targets, stacks,
// layers and curves. Doubles are compared within `tolerance`.
testing::AssertionResult ScenesEqual(fbxsdk::FbxScene* expected, fbxsdk::FbxScene* actual, double tolerance);

}  // namespace fbxtest
