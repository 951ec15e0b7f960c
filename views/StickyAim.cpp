#include "views/StickyAim.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace stickyaim {

namespace {

Vec3f Position(const Mat4f& m) {
  return Vec3f(m[3]);
}

// The unit vector along `v`, or false when `v` is shorter than MinDistance.
bool Direction(const Vec3f& v, Vec3f& out) {
  const float length = glm::length(v);
  if (!(length > MinDistance)) return false;
  out = v / length;
  return true;
}

// The unit vector along `v`, or zero when `v` is too short to have a direction.
Vec3f NormaliseOrZero(const Vec3f& v) {
  Vec3f out(0.f);
  Direction(v, out);
  return out;
}

void SetAxes(Mat4f& out, const Vec3f& x, const Vec3f& y, const Vec3f& z) {
  out[0] = Vec4f(x, 0.f);
  out[1] = Vec4f(y, 0.f);
  out[2] = Vec4f(z, 0.f);
}

// `rotation` (columns 0 to 2) times inverse(`frame`) times `before` without its translation,
// expressed in the frame of `joint`, with no translation: the local turn that gives the joint the
// orientation `rotation` carries.
Mat4f LocalTurn(const Mat4f& joint, const Mat4f& rotation, const Mat4f& frame, Mat4f before) {
  before[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  Mat4f turn = glm::inverse(joint) * (rotation * glm::inverse(frame) * before);
  turn[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  return turn;
}

}  // namespace

bool GetZAimYUpMatrix(Mat4f& out, const Mat4f& a, const Mat4f& b, const Vec4f& v) {
  Vec3f z;
  if (!Direction(Position(b) - Position(a), z)) return false;
  const Vec3f up(v);
  // Y perpendicular to the aim and `v`; `a`'s own Y when `v` runs along the aim.
  Vec3f y(a[1]);
  Vec3f across;
  if (std::fabs(glm::dot(z, up)) - 1.f < -MinDistance && Direction(glm::cross(z, up), across)) y = across;
  const Vec3f x = NormaliseOrZero(glm::cross(y, z));
  SetAxes(out, x, y, z);
  return true;
}

bool GetZAimXsecondMatrix(Mat4f& out, const Mat4f& a, const Mat4f& b, const Mat4f& c, const Vec4f& v) {
  Vec3f z, s;
  if (!Direction(Position(c) - Position(b), z) || !Direction(Position(a) - Position(b), s)) return false;
  Vec3f ref(b[1]);
  if (std::fabs(glm::dot(Vec3f(v), z)) - 1.f < -0.001f) ref = Vec3f(v);
  Vec3f second = ref;
  Vec3f n;
  if (std::fabs(glm::dot(s, z)) - 1.f <= -0.001f && Direction(glm::cross(s, z), n)) {
    const float d = glm::dot(ref, n);
    second = std::fabs(d) - 1.f <= -MinDistance ? ref - n * d : glm::cross(z, ref);
  }
  Vec3f y = NormaliseOrZero(glm::cross(z, second));
  Vec3f x = NormaliseOrZero(glm::cross(y, z));
  // The bend's side: from the line a-c toward b. Positions in a line give no side and no flip.
  const Vec3f ac = Position(a) - Position(c);
  const Vec3f side = NormaliseOrZero(glm::cross(glm::cross(ac, Position(b) - Position(c)), ac));
  if (glm::dot(x, side) < -0.001f) {
    x = -x;
    y = -y;
  }
  SetAxes(out, x, y, z);
  return true;
}

bool AimTurn(const Mat4f& joint, const Mat4f& before, const Mat4f& aim, const Mat4f& target, Mat4f& turn) {
  Vec3f z;
  if (!Direction(Position(target) - Position(joint), z)) return false;
  float sign = 1.f;
  if (glm::dot(Vec3f(aim[2]), z) < -0.001f && std::fabs(glm::dot(Vec3f(aim[1]), z)) < 0.001f) sign = -1.f;
  const Vec3f y = NormaliseOrZero(glm::cross(z, sign * Vec3f(aim[0])));
  const Vec3f x = NormaliseOrZero(glm::cross(y, z));
  Mat4f rotation(1.f);
  SetAxes(rotation, x, y, z);
  turn = LocalTurn(joint, rotation, aim, before);
  return true;
}

bool SecondAxisTurn(const Mat4f& joint, const Mat4f& before, const Mat4f& frame, const Mat4f& parent,
                    const Mat4f& child, bool keepDirection, Mat4f& turn) {
  const Vec3f position = Position(joint);
  Vec3f z, s;
  if (!Direction(Position(child) - position, z) || !Direction(Position(parent) - position, s)) return false;
  Vec3f ref(frame[0]);
  Vec3f n;
  if (std::fabs(glm::dot(s, z)) - 1.f <= -0.001f && Direction(glm::cross(s, z), n)) {
    const float d = glm::dot(ref, n);
    if (std::fabs(d) - 1.f <= -0.001f) ref -= n * d;
  }
  const float sign1 = glm::dot(Vec3f(frame[2]), z) < -0.001f ? -1.f : 1.f;
  const Vec3f y = NormaliseOrZero(glm::cross(z, sign1 * ref));
  const Vec3f x = NormaliseOrZero(glm::cross(y, z));
  const Vec3f a = Position(parent) - Position(child);
  float t;
  if (keepDirection) {
    const Vec3f m = NormaliseOrZero(glm::cross(glm::cross(a, Position(before) - Position(child)), a));
    t = glm::dot(x, m) * glm::dot(Vec3f(frame[0]), m);
  } else {
    const Vec3f m = NormaliseOrZero(glm::cross(glm::cross(a, position - Position(child)), a));
    t = glm::dot(x, m);
  }
  const float sign2 = t < -0.001f ? -1.f : 1.f;
  Mat4f rotation(1.f);
  SetAxes(rotation, sign2 * x, sign2 * y, z);
  turn = LocalTurn(joint, rotation, frame, before);
  return true;
}

}  // namespace stickyaim
