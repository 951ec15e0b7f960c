/*
 * Loads the gizmo's meshes from a resource document and keeps them with one radius per group. Get
 * creates the single instance on first use and has Load find each mesh by name below the
 * document's scene. Load replaces the held document only once all meshes are found, then measures
 * the radii. The mesh pointers lead into that document, so they are valid only until Clear
 * destroys it.
 */
#include "views/Interface3DResource.h"

#include "app/services/AppShellHooks.h"
#include "app/services/AppTools.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Atom.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/SingletonDestruction.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <QFile>
#include <QStringList>

#include <glm/geometric.hpp>

#include <algorithm>
#include <exception>

CInterface3DResource* CInterface3DResource::_Instance = nullptr;

POM_SINGLETON_DESTRUCTOR(CInterface3DResource);

const char* const CInterface3DResource::FileName = "Resource3D.pom";
const char* const CInterface3DResource::UnreadableMessage = "Unable to read Resource/Resource3D.pom file.";

namespace {

// Each position is the mesh's index throughout the class, so the order must match the enumerators:
// moving a name would put another mesh in that slot.
const char* const kMeshNames[CInterface3DResource::MeshCount] = {
    "Mx",
    "My",
    "Mz",
    "Myz",
    "Mxz",
    "Mxy",
    "MSS_xy",
    "MSS_Master_x",
    "MSS_Master_y",
    "MSS_Master_z",
    "MSS_Master_xy",
    "Rx",
    "Ry",
    "Rz",
    "Rxyz",
    "Rxyz_Pick",
    "RSS",
    "RSS_Picking",
    "RLoop",
    "RSS_Master_Perp_V",
    "RSS_Master_Perp_H",
    "RSS_Master_Para",
    "RSS_Master_xyz_Pick",
    "RSS_Perp_V_Loop",
    "RSS_Perp_H_Loop",
    "RSS_Para_Loop",
    "Sx",
    "Sy",
    "Sz",
    "Sxyz",
    "CameraAnimated",
};

// The meshes measured by each radius group (first and last, inclusive).
struct MeshRange {
  int first;
  int last;
};
// The ranges rely on the enumerators of a group being contiguous. A mesh inserted inside a range
// counts towards that group's radius; one outside all three, such as CameraAnimated, is measured
// by none.
constexpr MeshRange kRadiusGroups[3] = {
    {CInterface3DResource::Mx, CInterface3DResource::MSS_xy},
    {CInterface3DResource::Rx, CInterface3DResource::RLoop},
    {CInterface3DResource::Sx, CInterface3DResource::Sxyz},
};

// The first mesh named `name` below `object`, the object itself before its children, children in
// order.
CMesh* FindMesh(CDataObject* object, const CAtom& name) {
  if (object->IsKindOf(CMesh::ClassReg()) && object->GetName() == name) return static_cast<CMesh*>(object);
  for (CDataObject* child : object->GetChildren())
    if (CMesh* found = FindMesh(child, name)) return found;
  return nullptr;
}

}  // namespace

CInterface3DResource* CInterface3DResource::Get() {
  if (!_Instance) {
    // The instance is published before it reads: the fatal message box runs an event loop that may
    // paint again, and such a paint must find this instance rather than read the file once more.
    _Instance = new CInterface3DResource();
    // If loading fails and control returns, the instance stays with null meshes and zero radii,
    // and later calls do not read the file again.
    _Instance->Load(apptools::GetResourcePath(QString::fromLatin1(FileName)));
  }
  return _Instance;
}

void CInterface3DResource::Release() {
  CInterface3DResource* instance = _Instance;
  // Cleared before the deletion so that code reached from the destructor cannot get the dying
  // instance through it.
  _Instance = nullptr;
  delete instance;
}

const char* CInterface3DResource::MeshName(int mesh) {
  return mesh >= 0 && mesh < MeshCount ? kMeshNames[mesh] : nullptr;
}

CInterface3DResource::CInterface3DResource() = default;

CInterface3DResource::~CInterface3DResource() {
  Clear();
}

void CInterface3DResource::Clear() {
  // Pointers and radii go before the document that owns the meshes, and `_document` is nulled
  // before Destroy, so a nested call finds nothing to destroy twice.
  _meshes.fill(nullptr);
  _radii.fill(0.f);
  if (_document) {
    CFileObject* document = _document;
    _document = nullptr;
    document->Destroy();
  }
}

bool CInterface3DResource::Load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    KillApp(QString::fromLatin1(UnreadableMessage));
    return false;
  }
  CFileObject* document = CFileObject::Create_();
  // Results stay in locals until everything has succeeded. A failure destroys only the new
  // document and leaves the members as they were.
  std::array<CMesh*, MeshCount> meshes{};
  try {
    document->SetUndoSuspended(true);
    document->SetName(CAtom("Resource3D"));
    CFileStream stream(&file, false, false);
    document->Load(stream, nullptr);
    document->NotifyFileLoaded();
    CDataObject* scene = document->GetChild(CScene::ClassReg());
    // Without a scene all entries stay null, so the check below reports each mesh as missing.
    if (scene)
      for (int i = 0; i < MeshCount; ++i) meshes[i] = FindMesh(scene, CAtom(kMeshNames[i]));
  } catch (const std::exception&) {
    document->Destroy();
    KillApp(QString::fromLatin1(UnreadableMessage));
    return false;
  }

  // Every user draws its meshes: a scene without one of them is refused whole.
  QStringList missing;
  for (int i = 0; i < MeshCount; ++i)
    if (!meshes[i]) missing << QString::fromLatin1(kMeshNames[i]);
  if (!missing.isEmpty()) {
    document->Destroy();
    KillApp(QString::fromLatin1(UnreadableMessage) + QStringLiteral(" Missing meshes: ") +
            missing.join(QStringLiteral(", ")) + QStringLiteral("."));
    return false;
  }

  Clear();
  _document = document;
  _meshes = meshes;
  // Must follow the assignment of `_meshes`, which ComputeManipRadius reads.
  for (int group = 0; group < 3; ++group) _radii[group] = ComputeManipRadius(group);
  return true;
}

CMesh* CInterface3DResource::GetMesh(int mesh) const {
  return mesh >= 0 && mesh < MeshCount ? _meshes[mesh] : nullptr;
}

int CInterface3DResource::RadiusGroup(int mode) {
  // Modes 0, 1 and 2 are their own group, 3 and 4 share groups 1 and 2, and 5 or more, like a
  // negative mode, gives -1.
  const int group = mode < 3 ? mode : mode - 2;
  return group >= 0 && group < 3 ? group : -1;
}

float CInterface3DResource::ComputeManipRadius(int mode) const {
  const int group = RadiusGroup(mode);
  if (group < 0) return 0.f;
  float radius = 0.f;
  for (int i = kRadiusGroups[group].first; i <= kRadiusGroups[group].last; ++i) {
    CMesh* mesh = _meshes[i];
    if (!mesh) continue;
    // Vertices are compared with the mesh's global position as stored, without being transformed.
    // The distance covers four components, so a vertex whose w is 1 adds nothing through w.
    const Vec4f origin(Vec3f(mesh->GetCurrentGTT().matrix[3]), 1.f);
    for (const Vec4f& vertex : mesh->GetVertexArray())
      radius = std::max(radius, glm::distance(vertex, origin));
  }
  return radius;
}

// Returns the radius measured at load time, which spares callers the walk over all vertices; an
// unknown mode gives 0.
float CInterface3DResource::GetManipRadius(int mode) const {
  const int group = RadiusGroup(mode);
  return group < 0 ? 0.f : _radii[group];
}
