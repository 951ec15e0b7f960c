#pragma once
// Procedural humanoids for the auto-rigger's tests and benchmark: capsules (torso, neck, head,
// arms, legs, feet, fingers) and a flat box for each palm, in decimetres, upright along +y, the
// centre plane at x = 0, the right side at x < 0, in a T pose. Each shape is a closed surface wound
// outwards; the shapes overlap where they meet. Also the hot point places the artist would pick
// and a test of whether a point lies inside the exact shapes.

#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <vector>

namespace autorigtest {

struct Capsule {
  Vec3f a, b;
  float radius;
};
struct Box {
  Vec3f low, high;
};

struct Proportions {
  float height = 1.f;  // scales every y
  float width = 1.f;   // scales every x and every radius
  bool hands = true;   // palms and five fingers on each arm
};

struct Humanoid {
  std::vector<Capsule> capsules;
  std::vector<Box> boxes;
  // Hot point places: pelvis, neck, right ankle, right shoulder, right wrist; the right hand's
  // finger tips, the thumb first.
  Vec3f pelvis, neck, ankle, shoulder, wrist;
  std::vector<Vec3f> tips;
  // Shapes of the right side used by the expectations.
  Capsule head, rightArm, rightLeg, rightFoot;
  std::vector<Capsule> rightFingers;  // thumb first
};

Humanoid MakeHumanoid(const Proportions& proportions);
// Whether `p` lies inside (or on) one of the shapes.
bool Inside(const Humanoid& body, const Vec3f& p);
// The surface as polygons over `vertices`: `segments` around each capsule (a multiple of 4).
void Tessellate(const Humanoid& body, int segments, std::vector<Vec4f>& vertices,
                std::vector<std::vector<uint32_t>>& polygons);
// Distance from `p` to the segment of `capsule`.
float DistanceToAxis(const Capsule& capsule, const Vec3f& p);

}  // namespace autorigtest
