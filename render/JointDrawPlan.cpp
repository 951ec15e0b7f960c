/*
 * One joint's shapes are turned into batches by a PlanBuilder, which each planner fills and
 * finishes. The builder's depth-test and culling settings are sticky: they apply to batches added
 * afterwards, and the last values become the plan's final states, so the order of calls matters.
 * Light and Classic styles take separate paths but share the rigid joint frame and the child
 * distances. For picking, colours encode running numbers, with the joint's number taken before
 * those of its bones.
 */
#include "render/JointDrawPlan.h"

#include "render/JointShapes.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace jointdraw {

namespace {

// Appends batches while keeping the depth-test and culling state they are drawn with.
class PlanBuilder {
 public:
  void SetDepthTest(bool on) { _depthTest = on ? 1 : 0; }
  void SetCull(bool on) { _cull = on ? 1 : 0; }

  void Add(unsigned mode, Program program, const glm::mat4& modelView, const std::vector<glm::vec3>& points,
           const RGBAi& color, float lineWidth = 1.f) {
    Batch batch;
    batch.mode = mode;
    batch.program = program;
    batch.modelView = modelView;
    batch.lineWidth = lineWidth;
    batch.depthTest = _depthTest;
    batch.cull = _cull;
    batch.vertices.reserve(points.size());
    for (const glm::vec3& point : points) batch.vertices.push_back({point, color});
    _plan.batches.push_back(std::move(batch));
  }

  // The three axis segments of the pivot tripod, in the X, Y and Z colours.
  void AddTripod(const glm::mat4& modelView, const RGBAi (&colors)[3]) {
    // Built by hand instead of through Add, which gives all points one colour; here each axis has
    // its own within a single batch.
    Batch batch;
    batch.mode = Lines;
    batch.program = ThickLines;
    batch.modelView = modelView;
    batch.lineWidth = 2.f;
    batch.depthTest = _depthTest;
    batch.cull = _cull;
    for (int axis = 0; axis < 3; ++axis) {
      glm::vec3 end(0.f);
      end[axis] = 0.85f;
      batch.vertices.push_back({glm::vec3(0.f), colors[axis]});
      batch.vertices.push_back({end, colors[axis]});
    }
    _plan.batches.push_back(std::move(batch));
  }

  // The batches are moved out, so a builder is finished once and not used again.
  Plan Finish() {
    _plan.finalDepthTest = _depthTest;
    _plan.finalCull = _cull;
    return std::move(_plan);
  }

 private:
  Plan _plan;
  // Until a setter is called the value stays -1, so batches added before then leave the caller's
  // state alone.
  int _depthTest = -1;
  int _cull = -1;
};

glm::mat4 Scale(float s) {
  return glm::scale(glm::mat4(1.f), glm::vec3(s));
}

glm::mat4 Translate(float z) {
  return glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, z));
}

// With the default sizes a selected joint gives 2.5 * 3 = 7.5 and an unselected one 2.5 * 0.4 = 1;
// the tripod's axes, 0.85 long, are multiplied by this.
float PivotScale(const Input& input) {
  return 2.5f * (input.selected ? input.pivotSize : input.unselectedPivotSize);
}

// When both positions have w = 1 the difference has w = 0, so the four-component length taken by
// the callers is the plain distance.
glm::vec4 DeltaTo(const Input& input, const Child& child) {
  return child.position - input.renderMatrix[3];
}

// The cone toward the selected parent joint, the joint's disc, and the cone's tip disc; the cone and
// the tip only when `withCone`.
void AddTowardParent(PlanBuilder& builder, const glm::mat4& frame, const glm::mat4& eye, float t,
                     bool withCone, const RGBAi& color, const Input& input) {
  // For a joint size of 2, r is 1 and b is 0.25, which puts the tip disc 1.5 along the direction
  // to the parent.
  const float r = t / 2.f;
  const float b = t / 8.f;
  const glm::mat4& toFather = input.toFather;
  if (withCone)
    builder.Add(TriangleStrip, FilledShapes, frame * toFather, jointshapes::Cylinder(t, 1.5f * r, true),
                color);
  builder.Add(TriangleFan, FilledShapes, frame * eye, jointshapes::Disc(r), color);
  // Read the matrix product from the left: turn toward the parent, move out to the tip, undo the
  // turn so that only the displacement remains, then turn the disc to the eye. Without the inverse
  // the disc would be tilted by the parent direction as well.
  if (withCone)
    builder.Add(TriangleFan, FilledShapes,
                frame * toFather * Translate(1.5f * r) * glm::inverse(toFather) * eye, jointshapes::Disc(b),
                color);
}

// The Light-style joint and bones, drawn in `color` or, when picking, one pick number per bone.
void AddLightShapes(PlanBuilder& builder, const Input& input, uint32_t* pickNumber, bool drawNothing,
                    RGBAi color) {
  // These two states are set even when nothing is drawn, so the plan ends with the same states
  // either way.
  builder.SetCull(false);
  builder.SetDepthTest(true);
  const glm::mat4 frame = JointFrame(input);
  if (!drawNothing) {
    const glm::mat4 eye = jointshapes::EyeToObjectDirection(input.rotation, input.view);
    const float t = input.highDensity ? input.jointSizeHighDensity : input.jointSize;
    const float r = t / 2.f;
    const float b = t / 8.f;
    const bool towardParent = (input.flags & HiddenBones) && input.parentIsSelectedJoint;
    // The loop below does not run for a joint without children, so its disc has to be added here.
    if (input.children.empty()) {
      if (towardParent)
        AddTowardParent(builder, frame, eye, t, true, color, input);
      else
        builder.Add(TriangleFan, FilledShapes, frame * eye, jointshapes::Disc(r), color);
    }
    for (const Child& child : input.children) {
      if (input.flags & HiddenBones) {
        // With hidden bones only the joint (and its cone toward a selected parent) shows.
        if (towardParent)
          AddTowardParent(builder, frame, eye, t, input.children.front().drawsBone, color, input);
        else
          builder.Add(TriangleFan, FilledShapes, frame * eye, jointshapes::Disc(r), color);
        // Once is enough, since what is drawn here does not depend on which child is visited.
        break;
      }
      // The disc added below takes this colour too, so it is drawn again for each child under that
      // bone's number. The number is used up even if the child's bone is not drawn. A joint
      // without children keeps the colour passed in.
      if (pickNumber) color = PickColor((*pickNumber)++);
      // The space taken off the distance is one joint size, or the mean of both sizes when the
      // densities differ. With sizes 2 and 1 and a child 10 away, two normal joints give a length
      // of 10 - 2 = 8, and a mixed pair gives 10 - 1.5 = 8.5.
      const float gap =
          child.highDensity == input.highDensity ? t : (input.jointSize + input.jointSizeHighDensity) / 2.f;
      const float length = glm::length(DeltaTo(input, child)) - gap;
      const glm::mat4& toChild = child.reorient;
      if (child.drawsBone)
        builder.Add(TriangleStrip, FilledShapes, frame * toChild, jointshapes::Cylinder(t, length, false),
                    color);
      builder.Add(TriangleFan, FilledShapes, frame * eye, jointshapes::Disc(r), color);
      // The same turn, move and turn back as for the parent's tip, here placing the small disc at
      // the far end of the bone.
      if (child.drawsBone)
        builder.Add(TriangleFan, FilledShapes,
                    frame * toChild * Translate(length) * glm::inverse(toChild) * eye, jointshapes::Disc(b),
                    color);
    }
  }
  // Depth testing goes off again so that a tripod added after the joint is not hidden by it.
  builder.SetDepthTest(false);
  builder.SetCull(true);
}

void AddClassicRender(PlanBuilder& builder, const Input& input) {
  const glm::mat4 frame = JointFrame(input);
  // The tripod comes before the display test because pivots can be shown without joints.
  if (input.flags & DisplayPivots) builder.AddTripod(frame * Scale(PivotScale(input)), input.axisColors);
  if (!(input.flags & DisplayJoints)) return;
  const float h = input.jointSize / 2.f;
  const glm::mat4 eye = jointshapes::EyeToObjectDirection(input.rotation, input.view);
  builder.Add(LineStrip, ThickLines, frame * Scale(h) * eye, jointshapes::Disc(1.f), input.color);
  const std::array<glm::vec3, 3> corners = jointshapes::PyramidCorners(h);
  for (const Child& child : input.children) {
    if (!child.drawsBone) continue;
    const glm::vec4 delta = DeltaTo(input, child);
    const float e = glm::length(delta);
    const glm::mat4 bone = frame * jointshapes::ClassicBoneFrame(input.rotation, delta);
    builder.Add(LineLoop, ThickLines, bone, {corners[0], corners[1], corners[2]}, input.color);
    // A child too close leaves no room for the sides, so only the base triangle is outlined. With
    // a joint size of 2, h is 1, and a child 10 away leaves 9 to compare with the minimum.
    if (e - h > jointshapes::MinPyramidSide) {
      const glm::vec3 apex = jointshapes::PyramidApex(e, h);
      // Three separate segments, each from a base corner to the apex.
      builder.Add(Lines, ThickLines, bone, {corners[0], apex, corners[1], apex, corners[2], apex},
                  input.color);
    }
  }
}

void AddClassicPick(PlanBuilder& builder, const Input& input, uint32_t& pickNumber) {
  // Depth testing is not touched on this path, so the plan leaves it as the caller had it.
  builder.SetCull(false);
  // Taken before the flags are looked at, so the joint's number does not depend on what is
  // displayed.
  const RGBAi jointColor = PickColor(pickNumber++);
  const glm::mat4 frame = JointFrame(input);
  const float h = input.jointSize / 2.f;
  // The disc is drawn for pivots alone as well, which keeps a joint shown only by its tripod
  // pickable.
  if (input.flags & (DisplayJoints | DisplayPivots)) {
    const glm::mat4 facing =
        jointshapes::CameraFacingFrame(input.rotation, jointshapes::CameraZOfView(input.view));
    builder.Add(TriangleFan, FilledShapes, frame * facing * Scale(h), jointshapes::CentredDisc(1.f),
                jointColor);
  }
  if (input.flags & DisplayJoints) {
    const std::array<glm::vec3, 3> c = jointshapes::PyramidCorners(h);
    for (const Child& child : input.children) {
      const RGBAi color = PickColor(pickNumber++);
      // The bone keeps its number, as in the Light style, so that numbers name the same bones.
      if (!child.drawsBone) continue;
      const glm::vec4 delta = DeltaTo(input, child);
      const float e = glm::length(delta);
      const glm::mat4 bone = frame * jointshapes::ClassicBoneFrame(input.rotation, delta);
      // Repeating the first corner closes the fan: five points make three triangles around the
      // point at h. The second fan, to the apex, uses the same base, so together they enclose the
      // bone.
      builder.Add(TriangleFan, FilledShapes, bone, {glm::vec3(0.f, 0.f, h), c[0], c[1], c[2], c[0]}, color);
      if (e - h > jointshapes::MinPyramidSide)
        builder.Add(TriangleFan, FilledShapes, bone, {jointshapes::PyramidApex(e, h), c[0], c[1], c[2], c[0]},
                    color);
    }
  }
  builder.SetCull(true);
}

}  // namespace

RGBAi PickColor(uint32_t number) {
  // Number 258 is 0x102, so red is 2, green is 1, and blue and alpha are 0.
  return RGBAi{static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>((number >> 8) & 0xFF),
               static_cast<uint8_t>((number >> 16) & 0xFF), static_cast<uint8_t>((number >> 24) & 0xFF)};
}

glm::mat4 JointFrame(const Input& input) {
  return input.baseModelView * jointshapes::RigidFrame(input.rotation, input.renderMatrix);
}

Plan PlanRender(const Input& input, int renderPass) {
  PlanBuilder builder;
  // In other passes the plan has no batches and both final states are -1, so it changes nothing at
  // all.
  if (renderPass != 0 && renderPass != 3) return builder.Finish();
  builder.SetDepthTest(false);
  if (input.style == Classic) {
    AddClassicRender(builder, input);
    return builder.Finish();
  }
  // The null pick pointer keeps every bone in the joint's own colour.
  if (input.flags & DisplayJoints) AddLightShapes(builder, input, nullptr, false, input.color);
  if (input.flags & DisplayPivots) {
    // Without joints the tripod stays in the caller's frame, scale of the render matrix included.
    const glm::mat4 frame = (input.flags & DisplayJoints) ? JointFrame(input) : input.callerModelView;
    builder.AddTripod(frame * Scale(PivotScale(input)), input.axisColors);
  }
  return builder.Finish();
}

Plan PlanLightShapes(const Input& input, uint32_t* pickNumber, bool drawNothing, const RGBAi& color) {
  PlanBuilder builder;
  AddLightShapes(builder, input, pickNumber, drawNothing, color);
  return builder.Finish();
}

Plan PlanPick(const Input& input, uint32_t& pickNumber) {
  PlanBuilder builder;
  if (input.style == Classic) {
    AddClassicPick(builder, input, pickNumber);
    return builder.Finish();
  }
  const RGBAi jointColor = PickColor(pickNumber++);
  // With only pivots shown, drawNothing is true: the render states change, but no bone takes a
  // number.
  if (input.flags & (DisplayJoints | DisplayPivots))
    AddLightShapes(builder, input, &pickNumber, !(input.flags & DisplayJoints), jointColor);
  return builder.Finish();
}

}  // namespace jointdraw
