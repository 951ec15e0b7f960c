/*
 * Fills a mock scene with one skinned character plus a locator, a camera and its target, keeping
 * pointers to them for tests. Nodes come first because the mesh's joint list refers to them, and
 * the mesh data, skin weights, blend shape and material follow.
 */
#include "TestCharacter.h"

namespace exporttest {

TestCharacter::TestCharacter(MockScene& scene) {
  hero = scene.AddNode(scene.Root(), "Hero", 0);
  hips = scene.AddNode(hero, "Hips", 2);
  hips->t = Vector4(0, 90, 0, 1);
  spine = scene.AddNode(hips, "Spine", 2);
  spine->t = Vector4(0, 10, 0, 1);
  spine->r = Vector4(0, 0, 10, 0);
  head = scene.AddNode(spine, "Head", 2);
  head->t = Vector4(0, 20, 0, 1);
  legL = scene.AddNode(hips, "LegL", 2);
  legL->t = Vector4(10, -5, 0, 1);
  mesh = scene.AddMesh(hero, "Body");
  // AddMesh returns the mesh, not its node, so the node is taken as the last child of Hero, before
  // anything else is added there.
  body = hips->parent->children.back();
  locator = scene.AddNode(scene.Root(), "Locator", 4);
  locator->t = Vector4(50, 0, 0, 1);
  cam = scene.AddNode(scene.Root(), "Cam", 3);
  cam->t = Vector4(0, 100, 300, 1);
  cam->nearPlane = 2.5f;
  cam->farPlane = 4000.0f;
  camAim = scene.AddNode(scene.Root(), "CamAim", 2);
  camAim->t = Vector4(0, 100, 0, 1);

  // Two quads standing on each other: points 0-3 at the hips, 4-5 at the spine's height.
  mesh->vertices = {Vector4(-5, 85, 0, 1),  Vector4(5, 85, 0, 1),  Vector4(5, 100, 0, 1),
                    Vector4(-5, 100, 0, 1), Vector4(5, 120, 0, 1), Vector4(-5, 120, 0, 1)};
  // Points 2 and 3 are in both quads, so six points make eight corners.
  mesh->polygons = {{0, 1, 2, 3}, {3, 2, 4, 5}};
  mesh->polygonMaterials = {0, 0};
  mesh->materialNumbers = {0};
  MockIndexedLayer uv{"map1", {}, {}};
  const float us[8][2] = {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}, {0, 0.5f}, {1, 0.5f}, {1, 1}, {0, 1}};
  // Values are stored per corner while indices repeat on the shared edge: corner 4 has index 3 and
  // the same UV (0, 0.5) as corner 3.
  const unsigned int uvIndex[8] = {0, 1, 2, 3, 3, 2, 4, 5};
  for (int i = 0; i < 8; ++i) {
    uv.values.push_back(Vector4(us[i][0], us[i][1], 0, 0));
    uv.indices.push_back(uvIndex[i]);
  }
  mesh->uvLayers = {uv};
  MockIndexedLayer normals{"", {}, {}};
  for (int i = 0; i < 8; ++i) {
    normals.values.push_back(Vector4(0, 0, 1, 0));
    normals.indices.push_back(0);
  }
  mesh->normalLayers = {normals};
  // Finish builds the flattened tables from the polygons and layers, so both must be set by now.
  mesh->Finish();

  // Hips (joint 0), Spine (1), Head (2): the lower points on the hips, the upper on the head.
  mesh->joints = {hips, spine, head};
  // Ancestors run from the nearest up: Head lists Spine (1), then Hips (0).
  mesh->jointAncestors = {{}, {0}, {1, 0}};
  // Bind heights add up the local Y offsets: 90, 90 + 10, 100 + 20.
  mesh->jointBind = {Translation(0, 90, 0), Translation(0, 100, 0), Translation(0, 120, 0)};
  mesh->meshBind = Translation(0, 0, 0);
  // Each point's weights sum to 1; no point uses Spine.
  mesh->weights = {{{0, 1.0f}}, {{0, 1.0f}}, {{0, 0.5f}, {2, 0.5f}}, {{0, 0.5f}, {2, 0.5f}},
                   {{2, 1.0f}}, {{2, 1.0f}}};

  MockChannel* smile = scene.AddChannel(mesh, "Smile");
  std::vector<Vector4> raised = mesh->vertices;
  // Shape points are absolute, so the top edge moves from 120 to 125 and the rest keep their base
  // positions.
  raised[4].y += 5;
  raised[5].y += 5;
  smile->shapes = {scene.AddShape(mesh, "SmileShape", raised)};
  smile->weights = {100.0f};

  MaterialPhongInfo skin{};
  skin.name = "Skin";
  skin.diffuse.color = Vector4(0.8f, 0.6f, 0.5f, 1);
  skin.specularFactor.value = 0.2f;
  skin.diffuseFactor.value = 1.0f;
  scene.materials.push_back(skin);
}

}  // namespace exporttest
