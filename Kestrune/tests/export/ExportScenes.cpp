/*
 * Builds the scenes that the export tests write, by filling MockScene's plain structs. Meshes are
 * described by points and polygons first, then by optional layers, skin or materials, and Finish()
 * closes them by deriving the flat index arrays. Animations name their joints in a list, and the
 * key maps of their layers use positions in that list, not node pointers. Material numbers
 * likewise are positions in scene.materials, so the materials have to be in place in the order the
 * meshes expect. Nodes, meshes and animations belong to the scene; the pointers handed back are
 * for further changes and comparisons.
 */
#include "ExportScenes.h"

#include <iterator>
#include <memory>

#include "TestCharacter.h"

namespace exporttest {

// The table is built on the first call and shared afterwards, so the reference stays valid for the
// whole run.
const std::vector<ListCase>& HierarchyListCases() {
  static const std::vector<ListCase> cases = {
      // Every object but the kind-0 ones, in child order; the character's children climb to the root.
      {"empty lists",
       {},
       {},
       "root>Hips\nHips>Spine\nSpine>Head\nHips>LegL\nroot>Body\nroot>Locator\nroot>Cam\nroot>CamAim\n"},
      // The character's children as first nodes: the character itself makes no node.
      {"children of the character",
       {"Hips", "Body"},
       {},
       "root>Hips\nHips>Spine\nSpine>Head\nHips>LegL\nroot>Body\n"},
      // An object outside the exported list takes its whole subtree with it.
      {"excluded subtree", {}, {"Hips", "Head", "LegL", "Body"}, "root>Hips\nHips>LegL\nroot>Body\n"},
      // A first node below another first node stays in place.
      {"nested first nodes", {"Spine", "Head"}, {}, "root>Spine\nSpine>Head\n"},
  };
  return cases;
}

// Keeps the order of the names in the case. A name that matches none of the eight nodes searched
// puts a null pointer in the list; the character's own node is not among them.
NodeLists ResolveLists(const TestCharacter& character, const ListCase& c) {
  auto find = [&](const char* name) {
    for (MockNode* n : {character.hips, character.spine, character.head, character.legL, character.body,
                        character.locator, character.cam, character.camAim})
      if (n->name == name) return n;
    return static_cast<MockNode*>(nullptr);
  };
  NodeLists lists;
  for (const char* n : c.first) lists.first.push_back(find(n));
  for (const char* n : c.exported) lists.exported.push_back(find(n));
  return lists;
}

MockNode* BuildRoundedJoint(MockScene& scene) {
  MockNode* joint = scene.AddNode(scene.Root(), "Joint", 2);
  // 1/3 has no finite decimal form, while 0.015625 is 1/64 and exact in binary. Cut to five
  // decimals it is a true tie, here with both signs.
  joint->t = Vector4(1.0f / 3.0f, 0.015625f, -0.015625f, 1);
  joint->r = Vector4(0.000005f, 45.0f, -90.0f, 0);
  joint->s = Vector4(2.5f, 1, 0.123456f, 0);
  return joint;
}

MockMesh* TwoTriangles(MockScene& scene, const char* name) {
  MockMesh* mesh = scene.AddMesh(scene.Root(), name);
  // w is 7 instead of the usual 1, so output that let w take part would differ visibly. Both
  // triangles share the edge from point 0 to point 2.
  mesh->vertices = {Vector4(0, 0, 0, 7), Vector4(1, 0, 0, 7), Vector4(1, 1, 0, 7),
                    Vector4(0, 1, 0.123456f, 7)};
  mesh->polygons = {{0, 1, 2}, {0, 2, 3}};
  return mesh;
}

MaterialPhongInfo PlainMaterial(const char* name) {
  MaterialPhongInfo m{};
  // The pointer is stored, not the text, so the string has to outlive the material; the callers
  // here pass literals.
  m.name = name;
  m.specularFactor.value = 0.0f;
  return m;
}

// Each indexed layer has six entries, one per corner of the two triangles. In uvB the corners
// alternate between two values, named by the indices 7 and 8.
MockMesh* BuildLayeredMesh(MockScene& scene) {
  MockMesh* mesh = TwoTriangles(scene, "Mesh");
  // Two UV layers whose corners all name value index 7: each layer stores its values on its own,
  // positions restarting at 0.
  mesh->uvLayers = {{"uvA", std::vector<Vector4>(6, Vector4(0.25f, 0.2f, 0, 0)), std::vector<unsigned>(6, 7)},
                    {"uvB",
                     {Vector4(0.5f, 0.5f, 0, 0), Vector4(0.1f, 0.1f, 0, 0), Vector4(0.5f, 0.5f, 0, 0),
                      Vector4(0.1f, 0.1f, 0, 0), Vector4(0.5f, 0.5f, 0, 0), Vector4(0.1f, 0.1f, 0, 0)},
                     {7, 8, 7, 8, 7, 8}}};
  // Six equal normals that all name index 3, with an odd w of 5 beside the direction.
  mesh->normalLayers = {{"", std::vector<Vector4>(6, Vector4(0, 0, 1, 5)), std::vector<unsigned>(6, 3)}};
  mesh->colorLayers = {
      {"", std::vector<Vector4>(6, Vector4(0.123456f, 0.5f, 1, 0.25f)), std::vector<unsigned>(6, 0)}};
  // Five entries, as many as the two triangles have distinct edges: six sides, one of them shared.
  mesh->smoothingLayers = {{1, 1, 0, 1, 0}};
  mesh->Finish();
  return mesh;
}

MockMesh* BuildMaterialIndices(MockScene& scene) {
  scene.materials = {PlainMaterial("First"), PlainMaterial("Second")};
  // Different colours, so that no reader may take the two for one.
  scene.materials[1].diffuse.color = Vector4(0, 0, 1, 1);
  scene.materials[1].diffuseFactor.value = 1.0f;
  MockMesh* mesh = TwoTriangles(scene, "Mesh");
  // Must come before Finish(), which flattens the polygons into index arrays.
  mesh->polygons.push_back({1, 2, 3});
  mesh->materialNumbers = {0, 1};
  // The mesh has two material slots, 0 and 1, so the 7 of the second polygon points past them.
  mesh->polygonMaterials = {1, 7, 1};
  mesh->Finish();
  // Without material numbers this mesh reports a material count of 0. It is reachable through the
  // scene's root, not through the result.
  MockMesh* bare = TwoTriangles(scene, "Bare");
  bare->Finish();
  return mesh;
}

// A shape holds the full set of moved points, not offsets. "Up" takes point 2 from (1, 1, 0) to
// (1, 2, 0), and "Out" takes point 3 from z 0.123456 to 2.123456.
MockMesh* BuildSharedShapes(MockScene& scene) {
  MockMesh* mesh = TwoTriangles(scene, "Face");
  mesh->Finish();
  std::vector<Vector4> up = mesh->vertices, out = mesh->vertices;
  up[2].y += 1;
  out[3].z += 2;
  MockShape* shared = scene.AddShape(mesh, "Up", up);
  MockShape* own = scene.AddShape(mesh, "Out", out);
  // No points at all, so the mesh table reports a point count of 0 for it, the same answer it
  // gives for a shape that was already written.
  MockShape* none = scene.AddShape(mesh, "Nothing", {});
  MockChannel* smile = scene.AddChannel(mesh, "Smile");
  smile->shapes = {shared};
  smile->weights = {100.0f};
  MockChannel* wide = scene.AddChannel(mesh, "Wide");
  // The second use of the same shape object: once it has been written for "Smile", its stored
  // handle is what the mesh table offers here. Shapes and weights are parallel lists.
  wide->shapes = {shared, own};
  wide->weights = {50.0f, 100.0f};
  MockChannel* empty = scene.AddChannel(mesh, "Empty");
  empty->shapes = {none};
  empty->weights = {100.0f};
  return mesh;
}

MockMesh* AddHat(MockScene& scene, TestCharacter& character, bool skinned) {
  MockMesh* hat = scene.AddMesh(character.hero, "Hat");
  hat->vertices = {Vector4(0, 130, 0, 1), Vector4(1, 130, 0, 1), Vector4(0, 131, 0, 1)};
  hat->polygons = {{0, 1, 2}};
  // The weights below name joints by position in this list, so joint 0 is the head. Every
  // per-joint list needs one entry for it, even the empty list of ancestors.
  hat->joints = {character.head};
  hat->jointAncestors = {{}};
  hat->jointBind = {Translation(0, 120, 0)};
  hat->meshBind = Translation(0, 0, 0);
  hat->weights = {{{0, 1.0f}}, {{0, 1.0f}}, {{0, 1.0f}}};
  // Weighted, but its joints may be left out of the export.
  hat->exportedSkinned = skinned;
  hat->Finish();
  return hat;
}

// Call it after scene.materials is filled, because the loop takes one number per material present
// at that moment. The single polygon uses slot 0; the others are just listed.
MockMesh* AddMaterialUser(MockScene& scene) {
  MockMesh* mesh = scene.AddMesh(scene.Root(), "User");
  mesh->vertices = {Vector4(0, 0, 0, 1), Vector4(1, 0, 0, 1), Vector4(0, 1, 0, 1)};
  mesh->polygons = {{0, 1, 2}};
  for (unsigned int i = 0; i < scene.materials.size(); ++i) mesh->materialNumbers.push_back(i);
  mesh->polygonMaterials = {0};
  mesh->Finish();
  return mesh;
}

void BuildLambertAndPhong(MockScene& scene) {
  MaterialPhongInfo lambert{};
  lambert.name = "Plain";
  lambert.specularFactor.value = -1.0f;
  // White specular on the material marked by the factor -1, so a specular colour that slipped into
  // its output would stand out.
  lambert.specular.color = Vector4(1, 1, 1, 1);
  lambert.diffuse.color = Vector4(0.123456f, 0.5f, 1.0f, 0.25f);
  lambert.diffuseFactor.value = 0.123456f;
  MaterialPhongInfo phong{};
  // One letter lies outside ASCII and the check mark outside Latin-1 as well, so a narrowing
  // conversion would damage the name.
  phong.name = "Glänzend ✓";
  phong.specularFactor.value = 0.0f;
  phong.specular.color = Vector4(0.25f, 0.5f, 0.75f, 1);
  phong.shininess.value = 20.0f;
  scene.materials = {lambert, phong};
  AddMaterialUser(scene);
}

void BuildTexturedMaterial(MockScene& scene, const std::string& image) {
  // The texture path must outlive the export: the scene keeps it.
  static std::vector<std::unique_ptr<std::string>> paths;
  // Each string sits in its own allocation, so its c_str() keeps its address while the vector
  // grows on later calls.
  paths.push_back(std::make_unique<std::string>(image));
  MaterialPhongInfo material{};
  material.name = "Textured";
  material.specularFactor.value = 0.5f;
  material.diffuse.texture = paths.back()->c_str();
  material.transparencyFactor.texture = paths.back()->c_str();
  scene.materials = {material};
  AddMaterialUser(scene);
}

namespace {

// Gives all three axes the same code and slopes; only time and values differ by argument.
MockKey Key(float time, float x, float y, float z, unsigned int code = 0, float out = 0, float in = 0) {
  return MockKey{time, {x, y, z}, {code, code, code}, {out, out, out}, {in, in, in}};
}

}  // namespace

// Key maps are indexed by position in walk->joints: 0 the character, 1 the hips, 2 the spine, 3
// the camera.
TwoTakes BuildTwoTakes(MockScene& scene, TestCharacter& c) {
  TwoTakes w;
  w.walk = scene.AddAnimation();
  w.walk->joints = {c.hero, c.hips, c.spine, c.cam};
  w.walk->cameraTargets[3] = c.camAim;
  w.walk->layers.push_back(std::make_unique<MockLayer>());
  w.walk->layers.push_back(std::make_unique<MockLayer>());
  w.base = w.walk->layers[0].get();
  w.base->name = "Base";
  w.extra = w.walk->layers[1].get();
  w.extra->name = "Extra";
  w.extra->muted = true;
  w.extra->weight = 50.0f;
  w.extra->additive = true;
  // Joint 0 is the character, which has no node: its keys are left out.
  w.base->translate[0] = {Key(9.0f, 1, 1, 1)};
  // Four keys with four different codes; the first two also carry slopes. The y value rises by 1
  // per key, so a lost or swapped key shows in the values.
  w.base->translate[1] = {Key(0.0f, 0, 90, 0, 0, 1.5f, -2.0f), Key(0.5f, 0, 91, 0, 1, 3.0f, 4.0f),
                          Key(1.0f, 0, 92, 0, 2), Key(1.5f, 0, 93, 0, 5)};
  // Every step of x and y is larger than 180 degrees: x goes 170, -170, 175 and y goes 0, 181,
  // 362.5. Code that took the shorter way round or wrapped angles would change these numbers.
  w.base->rotate[2] = {Key(0.0f, 170, 0, 0), Key(1.0f, -170, 181, 0), Key(2.0f, 175, 362.5f, 0)};
  w.base->scale[2] = {Key(2.5f, 1, 2, 1, 1)};
  w.base->fov[3] = {MockFovKey{0.0f, 40.0f, 0, 2.0f, 3.0f}, MockFovKey{1.0f, 60.0f, 1, 4.0f, 5.0f}};
  w.extra->translate[1] = {Key(0.25f, 1, 0, 0)};
  MockChannel* smile = c.mesh->channels[0];
  // Keyed by animation, layer and shape position; the pair holds the times, then the values: 0 at
  // 0 s and 100 at 1 s.
  smile->keys[{w.walk, w.base, 0}] = {{0.0f, 1.0f}, {0.0f, 100.0f}};
  // Added second so that Export, which numbers animations in order of creation, calls it "Take 2".
  scene.AddAnimation();
  return w;
}

const float kWalkTimes[3] = {0.0f, 1.0f, 2.5f};
const float kWalkHips[3][3] = {{0, 90, 0}, {0, 100, 5}, {10, 95, 0}};
const float kWalkSpine[3][3] = {{0, 0, 10}, {0, 0, 40}, {20, 0, -30}};

MockAnimation* BuildWalk(MockScene& scene, TestCharacter& c, bool twoLayers) {
  MockAnimation* walk = scene.AddAnimation();
  // The character itself is absent here, so the hips are joint 0 and the spine joint 1, one lower
  // than in BuildTwoTakes. The head is listed but gets no keys.
  walk->joints = {c.hips, c.spine, c.head, c.cam};
  walk->cameraTargets[3] = c.camAim;
  walk->layers.push_back(std::make_unique<MockLayer>());
  MockLayer* base = walk->layers[0].get();
  base->name = "Base";
  // Key k takes its time and values from row k of the three tables, which tests can compare with
  // what was written.
  for (int k = 0; k < 3; ++k) {
    const float* h = kWalkHips[k];
    const float* s = kWalkSpine[k];
    base->translate[0].push_back(Key(kWalkTimes[k], h[0], h[1], h[2], 1));
    base->rotate[1].push_back(Key(kWalkTimes[k], s[0], s[1], s[2]));
  }
  base->fov[3] = {MockFovKey{0.0f, 40.0f, 0, 0, 0}, MockFovKey{2.5f, 60.0f, 0, 0, 0}};
  c.mesh->channels[0]->keys[{walk, base, 0}] = {{0.0f, 2.5f}, {0.0f, 100.0f}};
  if (twoLayers) {
    // base remains valid when the vector grows, since the layers are held by unique_ptr.
    walk->layers.push_back(std::make_unique<MockLayer>());
    MockLayer* extra = walk->layers[1].get();
    extra->name = "Extra";
    extra->additive = true;
    extra->translate[0] = {Key(0.5f, 1, 0, 0)};
  }
  return walk;
}

// The quad names material 0, so the scene must not hold any material beforehand. The texture
// pointer is stored as given and has to stay valid until the export is over.
void BuildSmallScene(MockScene& scene, const char* texture) {
  MockNode* hips = scene.AddNode(scene.Root(), "Hips", 2);
  hips->t = Vector4(0, 90, 0, 1);
  MockMesh* mesh = scene.AddMesh(scene.Root(), "Quad");
  mesh->vertices = {Vector4(0, 0, 0, 1), Vector4(1, 0, 0, 1), Vector4(1, 1, 0, 1), Vector4(0, 1, 0, 1)};
  mesh->polygons = {{0, 1, 2, 3}};
  mesh->polygonMaterials = {0};
  mesh->materialNumbers = {0};
  mesh->Finish();
  MaterialPhongInfo material{};
  material.name = "Skin";
  material.specularFactor.value = 0.5f;
  material.diffuse.color = Vector4(1, 0.5f, 0.25f, 1);
  material.diffuse.texture = texture;
  scene.materials.push_back(material);
}

// Creation order is child order under the root, so the skinned mesh stands between its joint and a
// node that comes after it.
void BuildSkinnedBeforeALaterNode(MockScene& scene) {
  MockNode* hips = scene.AddNode(scene.Root(), "Hips", 2);
  MockMesh* mesh = scene.AddMesh(scene.Root(), "Quad");
  mesh->vertices = {Vector4(0, 0, 0, 1), Vector4(1, 0, 0, 1), Vector4(1, 1, 0, 1)};
  mesh->polygons = {{0, 1, 2}};
  mesh->joints = {hips};
  mesh->jointAncestors = {{}};
  mesh->jointBind = {Translation(0, 0, 0)};
  mesh->meshBind = Translation(0, 0, 0);
  mesh->weights = {{{0, 1.0f}}, {{0, 1.0f}}, {{0, 1.0f}}};
  mesh->Finish();
  scene.AddNode(scene.Root(), "After", 2);
}

}  // namespace exporttest
