/*
 * Describes a figure as lists of capsules and boxes, then answers questions about those exact
 * shapes or turns them into polygons. MakeHumanoid fills the lists; Inside and Tessellate both
 * walk them, so the point test and the surface come from the same shapes. Each shape is
 * tessellated on its own with its own vertices, so nothing is welded where shapes overlap.
 */
#include "autorig/tests/Humanoid.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace autorigtest {

namespace {

constexpr float kPi = 3.14159265f;

void Mirror(Humanoid& body, const Capsule& right) {
  body.capsules.push_back(right);
  body.capsules.push_back(
      {Vec3f(-right.a.x, right.a.y, right.a.z), Vec3f(-right.b.x, right.b.y, right.b.z), right.radius});
}

// Places rings of vertices along the axis, closes each end with a fan around a pole vertex and
// appends the result. Needs at least 4 segments, or there is no ring for the fans to join.
void AddCapsule(const Capsule& c, int segments, std::vector<Vec4f>& vertices,
                std::vector<std::vector<uint32_t>>& polygons) {
  Vec3f w = c.b - c.a;
  const float length = glm::length(w);
  // A capsule of zero length becomes a sphere, with +y standing in for its missing direction.
  w = length > 0.f ? w / length : Vec3f(0.f, 1.f, 0.f);
  // The helper must not be nearly parallel to w, or the cross product would vanish and could not
  // be normalised.
  const Vec3f helper = std::fabs(w.y) < 0.9f ? Vec3f(0.f, 1.f, 0.f) : Vec3f(1.f, 0.f, 0.f);
  const Vec3f u = glm::normalize(glm::cross(helper, w));
  const Vec3f v = glm::cross(w, u);
  // Rings from the pole at a to the pole at b: a quarter of the segments on each cap.
  const int capRings = segments / 4;
  std::vector<std::pair<float, float>> profile;  // (radius, position along the axis)
  // Starting at 1 leaves out the pole, which is a single vertex. With 8 segments the rings lie at
  // -45 and 0 degrees, and the next loop adds 0 and 45: 4 rings, 34 vertices with the poles.
  for (int i = 1; i <= capRings; ++i) {
    const float angle = -0.5f * kPi + 0.5f * kPi * float(i) / float(capRings);
    profile.emplace_back(c.radius * std::cos(angle), c.radius * std::sin(angle));
  }
  for (int i = 0; i < capRings; ++i) {
    const float angle = 0.5f * kPi * float(i) / float(capRings);
    profile.emplace_back(c.radius * std::cos(angle), length + c.radius * std::sin(angle));
  }
  const uint32_t south = static_cast<uint32_t>(vertices.size());
  vertices.emplace_back(c.a - w * c.radius, 1.f);
  const uint32_t first = static_cast<uint32_t>(vertices.size());
  for (const auto& [rho, t] : profile)
    for (int j = 0; j < segments; ++j) {
      // The half step keeps ring vertices of an upright capsule on the centre plane off x = 0.
      const float angle = 2.f * kPi * (float(j) + 0.5f) / float(segments);
      vertices.emplace_back(c.a + w * t + rho * (std::cos(angle) * u + std::sin(angle) * v), 1.f);
    }
  const uint32_t north = static_cast<uint32_t>(vertices.size());
  vertices.emplace_back(c.a + w * (length + c.radius), 1.f);
  const uint32_t rings = static_cast<uint32_t>(profile.size());
  const uint32_t n = static_cast<uint32_t>(segments);
  // The modulo joins the last vertex of a ring to its first, closing the tube.
  auto at = [&](uint32_t ring, uint32_t j) { return first + ring * n + j % n; };
  for (uint32_t j = 0; j < n; ++j) polygons.push_back({south, at(0, j + 1), at(0, j)});
  for (uint32_t r = 0; r + 1 < rings; ++r)
    for (uint32_t j = 0; j < n; ++j)
      polygons.push_back({at(r, j), at(r, j + 1), at(r + 1, j + 1), at(r + 1, j)});
  for (uint32_t j = 0; j < n; ++j) polygons.push_back({at(rings - 1, j), at(rings - 1, j + 1), north});
}

void AddBox(const Box& box, std::vector<Vec4f>& vertices, std::vector<std::vector<uint32_t>>& polygons) {
  const uint32_t base = static_cast<uint32_t>(vertices.size());
  // Bits 0, 1 and 2 of the corner index choose the high x, y and z; the face table relies on this
  // numbering.
  for (int i = 0; i < 8; ++i)
    vertices.emplace_back(i & 1 ? box.high.x : box.low.x, i & 2 ? box.high.y : box.low.y,
                          i & 4 ? box.high.z : box.low.z, 1.f);
  const uint32_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& face : faces)
    polygons.push_back({base + face[0], base + face[1], base + face[2], base + face[3]});
}

}  // namespace

Humanoid MakeHumanoid(const Proportions& p) {
  Humanoid body;
  // Depth is not scaled, although radii follow the width.
  auto at = [&](float x, float y, float z) { return Vec3f(x * p.width, y * p.height, z); };
  const float w = p.width;
  body.capsules.push_back({at(0.f, 10.f, 0.f), at(0.f, 14.f, 0.f), 1.6f * w});    // torso
  body.capsules.push_back({at(0.f, 14.f, 0.f), at(0.f, 16.2f, 0.f), 0.55f * w});  // neck
  body.head = {at(0.f, 17.f, 0.f), at(0.f, 17.4f, 0.f), 1.f * w};
  body.capsules.push_back(body.head);
  body.rightLeg = {at(-0.9f, 9.5f, 0.f), at(-0.9f, 0.8f, 0.f), 0.65f * w};
  body.rightFoot = {at(-0.9f, 0.4f, -0.2f), at(-0.9f, 0.4f, 1.6f), 0.4f * w};
  body.rightArm = {at(-1.4f, 14.f, 0.f), at(-7.1f, 14.f, 0.f), 0.45f * w};
  Mirror(body, body.rightLeg);
  Mirror(body, body.rightFoot);
  Mirror(body, body.rightArm);
  body.pelvis = at(0.f, 10.5f, 0.f);
  body.neck = at(0.f, 15.f, 0.f);
  body.ankle = at(-0.9f, 0.8f, 0.f);
  body.shoulder = at(-2.2f, 14.f, 0.f);
  body.wrist = at(-7.f, 14.f, 0.f);
  if (p.hands) {
    // A flat palm and splayed fingers, far enough apart that each keeps its own tip; the thumb
    // short and near the wrist.
    const float palmHalf = 0.15f * p.height;
    const Box palm{at(-7.9f, 0.f, -0.4f) + Vec3f(0.f, 14.f * p.height - palmHalf, 0.f),
                   at(-6.95f, 0.f, 0.4f) + Vec3f(0.f, 14.f * p.height + palmHalf, 0.f)};
    body.boxes.push_back(palm);
    // Negating x swaps the bounds: -7.9 to -6.95 becomes 6.95 to 7.9. Without the swap low would
    // exceed high and Inside would never match.
    body.boxes.push_back(
        {Vec3f(-palm.high.x, palm.low.y, palm.low.z), Vec3f(-palm.low.x, palm.high.y, palm.high.z)});
    const float y = 14.f * p.height;
    body.rightFingers = {{Vec3f(-7.3f * w, y, 0.3f), Vec3f(-7.7f * w, y, 1.3f), 0.09f * w}};
    const float bases[4] = {0.3f, 0.1f, -0.1f, -0.3f};
    const float ends[4] = {0.95f, 0.3f, -0.35f, -1.f};
    for (int f = 0; f < 4; ++f)
      body.rightFingers.push_back({Vec3f(-7.8f * w, y, bases[f]), Vec3f(-8.6f * w, y, ends[f]), 0.09f * w});
    for (const Capsule& finger : body.rightFingers) {
      Mirror(body, finger);
      const Vec3f along = glm::normalize(finger.b - finger.a);
      // Half a radius past the axis end stays within the rounded cap, so the tip is inside the
      // finger.
      body.tips.push_back(finger.b + along * (0.5f * finger.radius));
    }
  }
  return body;
}

// Clamping t measures points beyond an end to that end, which gives the round caps. For the
// default head, (0, 18, 0) gives t = 2.5, clamped to 1, and a distance of 0.6. The ends must
// differ, since their squared distance is the divisor.
float DistanceToAxis(const Capsule& c, const Vec3f& p) {
  const Vec3f ab = c.b - c.a;
  const float t = std::clamp(glm::dot(p - c.a, ab) / glm::dot(ab, ab), 0.f, 1.f);
  return glm::length(p - (c.a + t * ab));
}

bool Inside(const Humanoid& body, const Vec3f& p) {
  for (const Capsule& c : body.capsules)
    if (DistanceToAxis(c, p) <= c.radius) return true;
  for (const Box& b : body.boxes)
    if (p.x >= b.low.x && p.y >= b.low.y && p.z >= b.low.z && p.x <= b.high.x && p.y <= b.high.y &&
        p.z <= b.high.z)
      return true;
  return false;
}

// Appends to both lists, capsules before boxes, with indices offset by the vertices already there.
void Tessellate(const Humanoid& body, int segments, std::vector<Vec4f>& vertices,
                std::vector<std::vector<uint32_t>>& polygons) {
  for (const Capsule& c : body.capsules) AddCapsule(c, segments, vertices, polygons);
  for (const Box& b : body.boxes) AddBox(b, vertices, polygons);
}

}  // namespace autorigtest
