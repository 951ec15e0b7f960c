#pragma once
// What the auto-rigger's first step leaves for the second: a character holding half a biped
// skeleton named with the UE4 names of the right side ("_R", at x < 0), under a whole body made of
// closed tubes in two meshes, "Body" (trunk, head, legs and feet) and "Arms". The left limbs are the
// right ones mirrored across x = 0, vertex for vertex. Header only, so that the auto-rigger's tests
// and the program's tests build the same figure.

#include "mesh/Mesh.h"
#include "mesh/Polygon.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "skinning/ActionBindSkin.h"
#include "skinning/ActionBindSkinEx.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace halfbiped {

struct JointPlace {
  const char* name;
  const char* parent;  // null: under the character
  Vec3f place;         // in the character's space
};

// The half skeleton, parents before children.
inline const std::vector<JointPlace>& Skeleton() {
  static const std::vector<JointPlace> joints = {
      {"root", nullptr, Vec3f(0.f, 0.f, 0.f)},
      {"pelvis", "root", Vec3f(0.f, 95.f, 0.f)},
      {"spine_01", "pelvis", Vec3f(0.f, 110.f, 0.f)},
      {"spine_02", "spine_01", Vec3f(0.f, 125.f, 0.f)},
      {"spine_03", "spine_02", Vec3f(0.f, 140.f, 0.f)},
      {"neck_01", "spine_03", Vec3f(0.f, 150.f, 0.f)},
      {"head", "neck_01", Vec3f(0.f, 162.f, 0.f)},
      {"clavicle_R", "spine_03", Vec3f(-5.f, 140.f, 0.f)},
      {"upperArm_R", "clavicle_R", Vec3f(-16.f, 140.f, 0.f)},
      {"lowerArm_R", "upperArm_R", Vec3f(-40.f, 140.f, -3.f)},
      {"hand_R", "lowerArm_R", Vec3f(-62.f, 140.f, 0.f)},
      {"thigh_R", "pelvis", Vec3f(-10.f, 90.f, 0.f)},
      {"calf_R", "thigh_R", Vec3f(-10.f, 50.f, 3.f)},
      {"foot_R", "calf_R", Vec3f(-10.f, 8.f, 0.f)},
      {"ball_R", "foot_R", Vec3f(-10.f, 2.f, 12.f)},
  };
  return joints;
}

// Builds the half skeleton under `character` (its reference pose and transforms at the places).
inline std::map<std::string, CJoint*> BuildSkeleton(CCharacter* character) {
  std::map<std::string, CJoint*> made;
  CCharacterPose* pose = character->FindRefPose();
  for (const JointPlace& j : Skeleton()) {
    CJoint* joint = CJoint::Create_();
    joint->SetName(CAtom(QString::fromLatin1(j.name)));
    CDataObject* parent = j.parent ? static_cast<CDataObject*>(made.at(j.parent)) : character;
    joint->SetParent(parent);
    Vec3f parentPlace(0.f);
    if (j.parent)
      for (const JointPlace& p : Skeleton())
        if (std::string(p.name) == j.parent) parentPlace = p.place;
    const Mat4f local = glm::translate(Mat4f(1.f), j.place - parentPlace);
    if (pose) pose->SetMatrix(joint->GetControllerIndex(), local);
    SetMemberValue(joint, CObject3D::__LTM, local);
    made[j.name] = joint;
  }
  return made;
}

// Positions and polygons of a mesh being assembled; `detail` multiplies the rings of every tube
// and the vertices of every ring.
struct Shape {
  explicit Shape(int detail) : detail(detail) {}
  int detail;
  std::vector<Vec4f> positions;
  std::vector<std::vector<uint32_t>> polygons;

  // A closed tube from `a` to `b`: `rings` rings (times the detail) of eight vertices (times the
  // detail) at `radius` around the axis (spanned by the unit vectors `u` and `w`, u x w along
  // b - a), and a cap vertex at each end.
  void Tube(const Vec3f& a, const Vec3f& b, const Vec3f& u, const Vec3f& w, float radius, int rings) {
    const uint32_t base = static_cast<uint32_t>(positions.size());
    const uint32_t kAround = 8u * uint32_t(detail);
    rings = (rings - 1) * detail + 1;
    for (int r = 0; r < rings; ++r) {
      const Vec3f centre = a + (b - a) * (float(r) / float(rings - 1));
      for (uint32_t s = 0; s < kAround; ++s) {
        const float angle = 2.f * float(M_PI) * float(s) / float(kAround);
        positions.emplace_back(centre + radius * (std::cos(angle) * u + std::sin(angle) * w), 1.f);
      }
    }
    positions.emplace_back(a, 1.f);
    positions.emplace_back(b, 1.f);
    const uint32_t first = base + uint32_t(rings) * kAround, last = first + 1;
    for (uint32_t r = 0; r + 1 < uint32_t(rings); ++r)
      for (uint32_t s = 0; s < kAround; ++s) {
        const uint32_t n = (s + 1) % kAround, v = base + r * kAround;
        polygons.push_back({v + s, v + n, v + kAround + n, v + kAround + s});
      }
    const uint32_t top = base + (uint32_t(rings) - 1) * kAround;
    for (uint32_t s = 0; s < kAround; ++s) {
      const uint32_t n = (s + 1) % kAround;
      polygons.push_back({first, base + n, base + s});
      polygons.push_back({last, top + s, top + n});
    }
  }
  // The shape's right part again, mirrored across x = 0 (winding reversed, so faces stay outward).
  void MirrorFrom(size_t firstVertex, size_t firstPolygon) {
    const uint32_t offset = static_cast<uint32_t>(positions.size() - firstVertex);
    const size_t vertexEnd = positions.size(), polygonEnd = polygons.size();
    for (size_t v = firstVertex; v < vertexEnd; ++v)
      positions.emplace_back(-positions[v].x, positions[v].y, positions[v].z, 1.f);
    for (size_t p = firstPolygon; p < polygonEnd; ++p) {
      std::vector<uint32_t> mirrored(polygons[p].rbegin(), polygons[p].rend());
      for (uint32_t& v : mirrored) v += offset;
      polygons.push_back(mirrored);
    }
  }
};

// A mesh named `name` under `parent` holding the shape.
inline CMesh* MakeMesh(const char* name, CDataObject* parent, const Shape& shape) {
  CMesh* mesh = CMesh::Create_();
  mesh->SetName(CAtom(QString::fromLatin1(name)));
  mesh->SetParent(parent);
  std::vector<uint32_t> corners;
  std::vector<CPolygon> polygons;
  for (const std::vector<uint32_t>& vertices : shape.polygons) {
    CPolygon polygon;
    for (uint32_t v : vertices) {
      polygon.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
      corners.push_back(v);
    }
    polygons.push_back(polygon);
  }
  SetMemberValue(mesh, CMesh::__VertexArray, shape.positions);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
  return mesh;
}

inline CMesh* MakeBody(CDataObject* parent, int detail = 1) {
  const Vec3f x(1.f, 0.f, 0.f), y(0.f, 1.f, 0.f), z(0.f, 0.f, 1.f);
  Shape shape(detail);
  shape.Tube(Vec3f(0.f, 86.f, 0.f), Vec3f(0.f, 146.f, 0.f), z, x, 13.f, 8);
  shape.Tube(Vec3f(0.f, 146.f, 0.f), Vec3f(0.f, 172.f, 0.f), z, x, 6.f, 6);
  const size_t vertices = shape.positions.size(), polygons = shape.polygons.size();
  shape.Tube(Vec3f(-10.f, 85.f, 0.f), Vec3f(-10.f, 5.f, 0.f), z, -x, 6.f, 10);
  shape.Tube(Vec3f(-10.f, 3.f, -5.f), Vec3f(-10.f, 2.f, 16.f), x, y, 3.f, 5);
  shape.MirrorFrom(vertices, polygons);
  return MakeMesh("Body", parent, shape);
}

inline CMesh* MakeArms(CDataObject* parent, int detail = 1) {
  const Vec3f y(0.f, 1.f, 0.f), z(0.f, 0.f, 1.f);
  Shape shape(detail);
  shape.Tube(Vec3f(-13.f, 140.f, 0.f), Vec3f(-66.f, 140.f, 0.f), z, y, 4.f, 10);
  shape.MirrorFrom(0, 0);
  return MakeMesh("Arms", parent, shape);
}

// Binds `meshes` to every joint of the character but the root, rigidly then smoothly, as the first
// step does.
inline void Bind(CCharacter* character, std::vector<CMesh*> meshes) {
  std::vector<CJoint*> joints;
  std::vector<uint32_t> indices;
  const CReferenceArray<CJoint>& all = character->GetJointArray();
  for (size_t i = 0; i < all.GetCount(); ++i) {
    CJoint* joint = all.GetAt(i);
    if (!joint || joint->GetName().GetName() == QLatin1String("root")) continue;
    joints.push_back(joint);
    indices.push_back(static_cast<uint32_t>(i));
  }
  size_t count = 0;
  for (CMesh* mesh : meshes) count += mesh->GetVertexArray().size();
  std::vector<uint32_t> flags(count, 1u);
  CActionBindSkin::PublicExecute(uint32_t(count), character, joints, indices, meshes, flags, 1, 99);
  CActionBindSkinEx::PublicExecute(uint32_t(count), character, meshes, flags);
}

// Marks both weight versions as not edited, as the first step leaves them; run in a step after
// the binding's, whose own weight writes mark them edited when it closes.
inline void ClearEditedFlags(CCharacter* character) {
  SetMemberValue(character, CCharacter::__RigidModified, false);
  SetMemberValue(character, CCharacter::__SmoothModified, false);
}

}  // namespace halfbiped
