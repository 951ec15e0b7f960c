// Levelling the sole of a reverse foot: the flat-glue command's turn of a glued sole's bank and roll
// so that the controller keeps only its turn about the vertical.
#include "rig/ReverseFootSoleMath.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace ReverseFootSole {

float Mod360(float degrees) {
  const float sign = degrees > 0.f ? 1.f : (degrees < 0.f ? -1.f : 0.f);
  float magnitude = sign * degrees;
  if (magnitude > 180.f) magnitude -= (std::floor((magnitude - 180.f) / 360.f) + 1.f) * 360.f;
  return sign * magnitude;
}

float MinimizeHorizontal(const Quatf& q, const Vec3f& axis) {
  // q * R(axis, theta) = cos(theta/2) q + sin(theta/2) q * (axis, 0): its x and z components, as a
  // quadratic form in (cos, sin) of the half angle, are smallest along the form's lower eigenvector.
  // The closed form below gives the eigenvector's components up to their signs; the four sign
  // choices are tried. Computed in double: near a quarter turn the square root of 1 - 4G^2/m
  // otherwise loses half of the float's digits.
  const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
  const double ax = axis.x, ay = axis.y, az = axis.z;
  const double h0 = az * qw + ay * qx - ax * qy;
  const double h1 = ax * qw + az * qy - ay * qz;
  const double M = h0 * h0 + h1 * h1 - qz * qz - qx * qx;
  const double G = h1 * qx + h0 * qz;
  const double m = M * M + 4.0 * G * G;
  if (m > -1e-5 && m < 1e-5) return 0.f;
  const double g = 0.5 * std::sqrt(std::max(0.0, 1.0 - 4.0 * G * G / m));
  const double c1 = std::sqrt(0.5 + g);
  const double s1 = std::sqrt(std::max(0.0, 1.0 - c1 * c1));
  const double c2 = std::sqrt(std::max(0.0, 0.5 - g));
  const double s2 = std::sqrt(std::max(0.0, 1.0 - c2 * c2));
  const double candidates[4][2] = {{s1, c1}, {-s1, c1}, {s2, c2}, {-s2, c2}};
  double best = 2.0;
  int winner = -1;
  for (int i = 0; i < 4; ++i) {
    const double s = candidates[i][0], c = candidates[i][1];
    // x and z of q * (s axis, c).
    const double x = qw * s * ax + qx * c + qy * s * az - qz * s * ay;
    const double z = qw * s * az + qx * s * ay - qy * s * ax + qz * c;
    const double e = x * x + z * z;
    if (e < best) {
      best = e;
      winner = i;
    }
  }
  if (winner < 0) return 0.f;
  return static_cast<float>(2.0 * std::atan2(candidates[winner][0], candidates[winner][1]));
}

}  // namespace ReverseFootSole
