#pragma once

// The scenes the exporter's tests write, built in one place so that the peer test can write and
// check every one of them.
#include <string>
#include <vector>

#include "MockScene.h"

namespace exporttest {

struct TestCharacter;

// The node lists given to CreateHierarchy (empty: everything).
struct NodeLists {
  std::vector<MockNode*> first, exported;
};

// The node lists of the hierarchy tests, by their case name: "empty lists", "children of the
// character", "excluded subtree", "nested first nodes". Each names nodes of `character`.
struct ListCase {
  const char* name;
  std::vector<const char*> first, exported;
  const char* tree;  // the written tree as "parent>child" lines, depth first
};
const std::vector<ListCase>& HierarchyListCases();
// The lists of `c` with its node names resolved in `character`.
NodeLists ResolveLists(const TestCharacter& character, const ListCase& c);

// One joint whose transform needs rounding: (1/3, 0.015625, -0.015625), rotation
// (0.000005, 45, -90), scale (2.5, 1, 0.123456).
MockNode* BuildRoundedJoint(MockScene& scene);

// Two triangles over four points, without layers (Finish() is left to the caller).
MockMesh* TwoTriangles(MockScene& scene, const char* name);
// A material with no specular factor (Phong).
MaterialPhongInfo PlainMaterial(const char* name);
// "Mesh": two triangles with two UV layers, normals, colours and smoothing.
MockMesh* BuildLayeredMesh(MockScene& scene);
// "Mesh" with three polygons using the materials "First" and "Second" (one index out of range),
// and "Bare" without materials.
MockMesh* BuildMaterialIndices(MockScene& scene);
// "Face" with the channels "Smile" (shape "Up"), "Wide" ("Up" at 50 and "Out") and "Empty" (a
// shape without points).
MockMesh* BuildSharedShapes(MockScene& scene);
// "Hat", a triangle under the character weighted on the head; `skinned` is what the mesh table
// answers to IsMeshExportedSkinned.
MockMesh* AddHat(MockScene& scene, TestCharacter& character, bool skinned);

// A triangle "User" using every material of the scene, so that all are written.
MockMesh* AddMaterialUser(MockScene& scene);
// "Plain" (Lambert, specular factor -1) and "Glänzend ✓" (Phong) over a user triangle.
void BuildLambertAndPhong(MockScene& scene);
// "Textured": its diffuse colour and transparency factor use the image at `image`.
void BuildTexturedMaterial(MockScene& scene, const std::string& image);

// "Take 1" of the character: a base layer and a muted additive layer at half weight, keys on the
// hips, the spine, the camera (field of view, with its target) and the smile channel; "Take 2"
// has no key.
struct TwoTakes {
  MockAnimation* walk = nullptr;
  MockLayer *base = nullptr, *extra = nullptr;
};
TwoTakes BuildTwoTakes(MockScene& scene, TestCharacter& character);

// The character's walk: the hips move up, the spine turns about z, keys at 0, 1 and 2.5 seconds
// (frames 0, 24 and 60 at 24 frames per second); the camera zooms and the smile opens. With
// `twoLayers`, an additive layer moves the hips at 0.5 s.
MockAnimation* BuildWalk(MockScene& scene, TestCharacter& character, bool twoLayers);
// The walk's keyed hips translation and spine rotation at its three key times.
extern const float kWalkTimes[3];
extern const float kWalkHips[3][3];
extern const float kWalkSpine[3][3];

// A joint "Hips" and a quad "Quad" with one material "Skin" whose diffuse colour uses `texture`
// (may be null).
void BuildSmallScene(MockScene& scene, const char* texture);
// "Hips", a triangle "Quad" skinned on it, then "After".
void BuildSkinnedBeforeALaterNode(MockScene& scene);

}  // namespace exporttest
