#pragma once

// The small character most exporter tests write:
//   Scene (0)
//   ├ Hero (0, the character)
//   │ ├ Hips (2) ─ Spine (2) ─ Head (2)
//   │ │        └ LegL (2)
//   │ └ Body (1): a skinned quad strip with a material, UVs, normals, colours and blendshapes
//   ├ Locator (4)
//   ├ Cam (3)
//   └ CamAim (2), the camera's target
#include "MockScene.h"

namespace exporttest {

struct TestCharacter {
  explicit TestCharacter(MockScene& scene);
  MockNode *hero, *hips, *spine, *head, *legL, *body, *locator, *cam, *camAim;
  MockMesh* mesh;
};

}  // namespace exporttest
