// Writes the scene document of the interface's 3D meshes, Resource3D.pom: one scene holding the
// handles of the move/rotate/scale manipulator and the body of an animated camera, each a mesh
// found by its name. Everything is modelled at the scale of one manipulator unit, in the
// manipulator's frame: handles along +X, +Y and +Z; the rotate rings "Rx", "Ry", "Rz" and the pick
// shape "Rxyz_Pick" as seen by a camera on the positive side of all three axes (the manipulator
// turns them toward the actual camera). Run at build time:
//
//   pomelia_gizmogen <output folder>
//
// writes <output folder>/Resource3D.pom; exits non-zero on failure.
#include "mesh/Mesh.h"
#include "mesh/Polygon.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <vector>

namespace {

// Polygons over a shared vertex list; every polygon gets its own flat normal per corner.
struct Shape {
  std::vector<Vec3f> vertices;
  std::vector<std::vector<uint32_t>> polygons;

  uint32_t Add(const Vec3f& v) {
    vertices.push_back(v);
    return static_cast<uint32_t>(vertices.size() - 1);
  }
  void Append(const Shape& other) {
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (std::vector<uint32_t> polygon : other.polygons) {
      for (uint32_t& v : polygon) v += base;
      polygons.push_back(polygon);
    }
  }
};

constexpr float kTwoPi = glm::two_pi<float>();

// Two unit vectors perpendicular to `axis` and to each other (right-handed with it).
void Basis(const Vec3f& axis, Vec3f& u, Vec3f& v) {
  const Vec3f other = std::fabs(axis.x) < 0.9f ? Vec3f(1.f, 0.f, 0.f) : Vec3f(0.f, 1.f, 0.f);
  u = glm::normalize(glm::cross(axis, other));
  v = glm::cross(axis, u);
}

// A closed tube from `a` to `b`, radius ra at a and rb at b (a cone for rb 0), `sides` sides.
Shape Tube(const Vec3f& a, const Vec3f& b, float ra, float rb, int sides) {
  Shape s;
  Vec3f u, v;
  Basis(glm::normalize(b - a), u, v);
  for (int i = 0; i < sides; ++i) {
    const float t = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
    const Vec3f d = std::cos(t) * u + std::sin(t) * v;
    s.Add(a + ra * d);
    s.Add(b + rb * d);
  }
  const auto n = static_cast<uint32_t>(sides);
  std::vector<uint32_t> capA, capB;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = (i + 1) % n;
    s.polygons.push_back({2 * i, 2 * j, 2 * j + 1, 2 * i + 1});
    capA.insert(capA.begin(), 2 * i);
    capB.push_back(2 * i + 1);
  }
  s.polygons.push_back(capA);
  if (rb > 0.f) s.polygons.push_back(capB);
  return s;
}

// An axis-aligned box between two corners.
Shape Box(const Vec3f& lo, const Vec3f& hi) {
  Shape s;
  for (int i = 0; i < 8; ++i)
    s.Add(Vec3f((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z));
  s.polygons = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  return s;
}

// A square of half side `half` centred at `centre` in the plane of the unit vectors u and v,
// two-sided.
Shape Square(const Vec3f& centre, const Vec3f& u, const Vec3f& v, float half) {
  Shape s;
  s.Add(centre - half * u - half * v);
  s.Add(centre + half * u - half * v);
  s.Add(centre + half * u + half * v);
  s.Add(centre - half * u + half * v);
  s.polygons = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  return s;
}

// A part of a ring (torus) about `axis` through the origin: radius `radius`, tube radius `tube`,
// from angle `from` over `span` (angles measured from u toward v of Basis), `segments` segments
// along the ring and `sides` around the tube. A full turn closes on itself.
Shape Ring(const Vec3f& axis, const Vec3f& u, const Vec3f& v, float radius, float tube, float from,
           float span, int segments, int sides) {
  Shape s;
  const bool closed = std::fabs(span - kTwoPi) < 1e-6f;
  const int rings = closed ? segments : segments + 1;
  for (int i = 0; i < rings; ++i) {
    const float t = from + span * static_cast<float>(i) / static_cast<float>(segments);
    const Vec3f out = std::cos(t) * u + std::sin(t) * v;
    for (int k = 0; k < sides; ++k) {
      const float p = kTwoPi * static_cast<float>(k) / static_cast<float>(sides);
      s.Add(radius * out + tube * (std::cos(p) * out + std::sin(p) * axis));
    }
  }
  const auto n = static_cast<uint32_t>(sides);
  for (int i = 0; i < segments; ++i) {
    const auto a = static_cast<uint32_t>(i);
    const auto b = static_cast<uint32_t>((i + 1) % rings);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t l = (k + 1) % n;
      s.polygons.push_back({a * n + k, b * n + k, b * n + l, a * n + l});
    }
  }
  return s;
}

Shape FullRing(const Vec3f& axis, float radius, float tube, int segments, int sides) {
  Vec3f u, v;
  Basis(axis, u, v);
  return Ring(axis, u, v, radius, tube, 0.f, kTwoPi, segments, sides);
}

// The part of a sphere of radius `radius` whose points p satisfy keep(p) for every corner of a
// face; `slices` around Y and `stacks` from pole to pole.
Shape Sphere(float radius, int slices, int stacks, const std::function<bool(const Vec3f&)>& keep) {
  Shape s;
  for (int j = 0; j <= stacks; ++j) {
    const float phi = glm::pi<float>() * static_cast<float>(j) / static_cast<float>(stacks);
    for (int i = 0; i <= slices; ++i) {
      const float theta = kTwoPi * static_cast<float>(i) / static_cast<float>(slices);
      s.Add(radius * Vec3f(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)));
    }
  }
  const auto row = static_cast<uint32_t>(slices + 1);
  for (uint32_t j = 0; j < static_cast<uint32_t>(stacks); ++j)
    for (uint32_t i = 0; i < static_cast<uint32_t>(slices); ++i) {
      const std::vector<uint32_t> quad = {j * row + i, j * row + i + 1, (j + 1) * row + i + 1,
                                          (j + 1) * row + i};
      bool kept = true;
      for (uint32_t corner : quad) kept = kept && keep(s.vertices[corner]);
      if (kept) s.polygons.push_back(quad);
    }
  // Drop the vertices no face uses.
  std::vector<uint32_t> remap(s.vertices.size(), 0xFFFFFFFFu);
  Shape compact;
  for (std::vector<uint32_t> polygon : s.polygons) {
    for (uint32_t& corner : polygon) {
      if (remap[corner] == 0xFFFFFFFFu) remap[corner] = compact.Add(s.vertices[corner]);
      corner = remap[corner];
    }
    compact.polygons.push_back(polygon);
  }
  return compact;
}

const Vec3f kX(1.f, 0.f, 0.f), kY(0.f, 1.f, 0.f), kZ(0.f, 0.f, 1.f);

// A move arrow along `axis`: a thin shaft, then a cone whose tip is at one unit.
Shape MoveArrow(const Vec3f& axis) {
  Shape s = Tube(0.15f * axis, 0.8f * axis, 0.02f, 0.02f, 8);
  s.Append(Tube(0.8f * axis, axis, 0.07f, 0.f, 12));
  return s;
}

// A scale handle along `axis`: a thin shaft ending in a cube whose far face is at one unit.
Shape ScaleHandle(const Vec3f& axis) {
  Shape s = Tube(0.15f * axis, 0.88f * axis, 0.02f, 0.02f, 8);
  const Vec3f centre = 0.94f * axis;
  s.Append(Box(centre - Vec3f(0.06f), centre + Vec3f(0.06f)));
  return s;
}

// The body of an animated camera, one unit long: a box behind the origin, two film reels on top
// and a lens opening toward -Z, the direction the camera looks.
Shape CameraBody() {
  Shape s = Box(Vec3f(-0.25f, -0.35f, 0.f), Vec3f(0.25f, 0.35f, 0.75f));
  s.Append(Tube(Vec3f(-0.06f, 0.6f, 0.2f), Vec3f(0.06f, 0.6f, 0.2f), 0.22f, 0.22f, 12));
  s.Append(Tube(Vec3f(-0.06f, 0.6f, 0.6f), Vec3f(0.06f, 0.6f, 0.6f), 0.18f, 0.18f, 12));
  s.Append(Tube(Vec3f(0.f, 0.f, 0.f), Vec3f(0.f, 0.f, -0.25f), 0.15f, 0.25f, 12));
  return s;
}

// The shapes by name; the order is that of the resource table.
std::vector<std::pair<const char*, Shape>> Shapes() {
  const float quarter = glm::half_pi<float>();
  // Half rings facing a camera on the positive side of every axis: the half of the ring about an
  // axis that lies toward the other two positive axes.
  auto facingHalf = [&](const Vec3f& axis, const Vec3f& u, const Vec3f& v) {
    return Ring(axis, u, v, 1.f, 0.015f, -quarter / 2.f, glm::pi<float>(), 24, 4);
  };
  auto inOctant = [](const Vec3f& p) { return p.x >= -1e-4f && p.y >= -1e-4f && p.z >= -1e-4f; };
  auto anywhere = [](const Vec3f&) { return true; };
  return {
      {"Mx", MoveArrow(kX)},
      {"My", MoveArrow(kY)},
      {"Mz", MoveArrow(kZ)},
      {"Myz", Square(Vec3f(0.f, 0.35f, 0.35f), kY, kZ, 0.1f)},
      {"Mxz", Square(Vec3f(0.35f, 0.f, 0.35f), kX, kZ, 0.1f)},
      {"Mxy", Square(Vec3f(0.35f, 0.35f, 0.f), kX, kY, 0.1f)},
      {"MSS_xy", Square(Vec3f(0.f), kX, kY, 0.08f)},
      {"MSS_Master_x", MoveArrow(kX)},
      {"MSS_Master_y", MoveArrow(kY)},
      {"MSS_Master_z", MoveArrow(kZ)},
      {"MSS_Master_xy", Square(Vec3f(0.f), kX, kY, 0.12f)},
      {"Rx", facingHalf(kX, kY, kZ)},
      {"Ry", facingHalf(kY, kZ, kX)},
      {"Rz", facingHalf(kZ, kX, kY)},
      {"Rxyz", Sphere(0.9f, 16, 8, anywhere)},
      {"Rxyz_Pick", Sphere(0.95f, 16, 8, inOctant)},
      {"RSS", FullRing(kZ, 1.15f, 0.015f, 48, 4)},
      {"RSS_Picking", FullRing(kZ, 1.15f, 0.06f, 48, 4)},
      {"RLoop", FullRing(kX, 1.f, 0.01f, 48, 3)},
      {"RSS_Master_Perp_V", FullRing(kY, 1.f, 0.015f, 48, 4)},
      {"RSS_Master_Perp_H", FullRing(kX, 1.f, 0.015f, 48, 4)},
      {"RSS_Master_Para", FullRing(kZ, 1.15f, 0.015f, 48, 4)},
      {"RSS_Master_xyz_Pick", Sphere(0.95f, 16, 8, anywhere)},
      {"RSS_Perp_V_Loop", FullRing(kY, 1.f, 0.01f, 48, 3)},
      {"RSS_Perp_H_Loop", FullRing(kX, 1.f, 0.01f, 48, 3)},
      {"RSS_Para_Loop", FullRing(kZ, 1.15f, 0.01f, 48, 3)},
      {"Sx", ScaleHandle(kX)},
      {"Sy", ScaleHandle(kY)},
      {"Sz", ScaleHandle(kZ)},
      {"Sxyz", Box(Vec3f(-0.1f), Vec3f(0.1f))},
      {"CameraAnimated", CameraBody()},
  };
}

// A mesh named `name` under `scene` holding `shape`, with one flat normal per corner.
void AddMesh(CScene* scene, const char* name, const Shape& shape) {
  CMesh* mesh = CMesh::Create_();
  mesh->SetName(CAtom(name));
  mesh->SetParent(scene);
  std::vector<Vec4f> vertices;
  for (const Vec3f& v : shape.vertices) vertices.emplace_back(v, 1.f);
  std::vector<CPolygon> polygons;
  std::vector<uint32_t> corners;
  std::vector<Vec4f> normals;
  std::vector<uint32_t> normalIndices;
  for (const std::vector<uint32_t>& polygon : shape.polygons) {
    // Newell's normal, sound for any planar polygon.
    Vec3f normal(0.f);
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Vec3f& a = shape.vertices[polygon[i]];
      const Vec3f& b = shape.vertices[polygon[(i + 1) % polygon.size()]];
      normal += Vec3f((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    const float length = glm::length(normal);
    normal = length > 0.f ? normal / length : kZ;
    CPolygon record;
    for (uint32_t vertex : polygon) {
      record.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
      corners.push_back(vertex);
      normalIndices.push_back(static_cast<uint32_t>(normals.size()));
      normals.emplace_back(normal, 0.f);
    }
    polygons.push_back(record);
  }
  SetMemberValue(mesh, CMesh::__VertexArray, vertices);
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, polygons);
  SetMemberValue(mesh, CMesh::__NormalArray, normals);
  SetMemberValue(mesh, CMesh::__NormalIArray, normalIndices);
  SetMemberValue(mesh, CMesh::__NormalLayersCount, 1u);
  mesh->OptimizeStorage();
}

bool Write(const QString& folder) {
  CFileObject* document = CFileObject::Create_();
  document->SetName(CAtom("Resource3D"));
  CScene* scene = CScene::Create_();
  scene->SetName(CAtom("Resource3D"));
  scene->SetParent(document);
  for (const auto& named : Shapes()) AddMesh(scene, named.first, named.second);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Resource3D"), 0);
  const QString path = QDir(folder).filePath(QStringLiteral("Resource3D.pom"));
  const bool saved = document->Save(path, nullptr, false, true);
  if (!saved)
    std::fprintf(stderr, "pomelia_gizmogen: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(document->GetLastSaveError()));
  document->Destroy();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pomelia_gizmogen <output folder>\n");
    return 2;
  }
  // Whatever the object model reads or writes of the user's settings stays in a folder of its own.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  const QByteArray h = home.path().toUtf8();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_DOCUMENTS_DIR", (h + "/Documents").constData(), 1);
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Veltrisko");
  QCoreApplication::setApplicationName("Pomelia");
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  try {
    CDataObjectContentRegManager::FinalizeAll();
    CMRSKey::BuildAdaptersList();
    if (!Write(folder)) return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pomelia_gizmogen: %s\n", error.what());
    return 1;
  }
  CMRSKeyStaticsManager::Release();
  return 0;
}
