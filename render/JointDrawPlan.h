#pragma once
// What one joint draws, and draws for picking, as a list of batches computed from explicit inputs:
// the shapes of jointshapes in their frames, colours, programs and render states. CJointDrawer
// sends a plan to the render engine; everything else here is plain computation.

#include "objectmodel/Colors.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace jointdraw {

// Joint display styles ("JointDisplayMode").
enum Style : int { Light = 0, Classic = 1 };
// Camera render flags that joints read.
enum Flags : uint32_t { DisplayJoints = 0x1, HiddenBones = 0x2, DisplayPivots = 0x4 };
// OpenGL primitive modes of the batches.
enum Mode : unsigned { Lines = 1, LineLoop = 2, LineStrip = 3, TriangleStrip = 5, TriangleFan = 6 };
// The program a batch runs: "defaultShaderColor" or "LineToTriangle".
enum Program { FilledShapes, ThickLines };

// A child joint as its parent sees it.
struct Child {
  // Render position (column 3 of its render matrix).
  glm::vec4 position{0.f, 0.f, 0.f, 1.f};
  bool highDensity = false;
  // Whether the bone toward it is drawn.
  bool drawsBone = true;
  // Turns +Z of the joint's frame toward the child (the joint's reorient-to-child matrix).
  glm::mat4 reorient{1.f};
};

// Everything one joint's drawing reads.
struct Input {
  int style = Light;
  uint32_t flags = DisplayJoints;
  // The model view the caller set up, the joint's render matrix included, and the same with the
  // joint's own level of the world stack replaced by the identity.
  glm::mat4 callerModelView{1.f};
  glm::mat4 baseModelView{1.f};
  // The render transform: its rotation and matrix (the matrix may carry scale).
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  glm::mat4 renderMatrix{1.f};
  // The drawing camera's view matrix.
  glm::mat4 view{1.f};
  // "JointRenderSize", "JointRenderSizeHighDensity", "PivotRenderSize",
  // "UnselectedPivotRenderSize".
  float jointSize = 2.f;
  float jointSizeHighDensity = 1.f;
  float pivotSize = 3.f;
  float unselectedPivotSize = 0.4f;
  bool highDensity = false;
  bool selected = false;
  // The joint's colour for drawing (white last selected, grey selected, else the joints' colour).
  RGBAi color{7, 199, 107, 255};
  // The X, Y and Z axis colours of the pivot tripod.
  RGBAi axisColors[3] = {{244, 67, 54, 255}, {0, 230, 118, 255}, {3, 169, 244, 255}};
  // The parent is a selected joint; `toFather` turns +Z toward it.
  bool parentIsSelectedJoint = false;
  glm::mat4 toFather{1.f};
  // The direct child joints in child order.
  std::vector<Child> children;
};

struct Vertex {
  glm::vec3 position;
  RGBAi color;
};

// One draw call and the state it needs. A state of -1 leaves the current one.
struct Batch {
  unsigned mode = TriangleFan;
  Program program = FilledShapes;
  glm::mat4 modelView{1.f};
  float lineWidth = 1.f;
  int depthTest = -1;
  int cull = -1;
  std::vector<Vertex> vertices;
};

struct Plan {
  std::vector<Batch> batches;
  // The depth test and culling left after the last batch (-1: as the last batch left them).
  int finalDepthTest = -1;
  int finalCull = -1;
};

// The colour whose bytes red, green, blue, alpha are those of `number`, lowest byte first.
RGBAi PickColor(uint32_t number);
// The joint's frame: the base model view times the rigid render frame (no scale).
glm::mat4 JointFrame(const Input& input);

// The drawing of a joint in render pass `renderPass`: nothing outside passes 0 and 3.
Plan PlanRender(const Input& input, int renderPass);
// The Light-style joint and bones in `color`, or, with `pickNumber`, one number per bone taken from
// it; with `drawNothing` only the render states change.
Plan PlanLightShapes(const Input& input, uint32_t* pickNumber, bool drawNothing, const RGBAi& color);
// The picking drawing; `pickNumber` is the next free number, advanced by every number used (the
// joint takes one whatever is shown).
Plan PlanPick(const Input& input, uint32_t& pickNumber);

}  // namespace jointdraw
