#include "rig/ActionCenteredElement.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "mesh/Mesh.h"
#include "render/Rectangle.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <QPoint>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace {

CScene* CurrentScene() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return dialogs ? dynamic_cast<CScene*>(dialogs->GetCurrentScene()) : nullptr;
}

// The distances along `ray` at which it crosses the polygons of `mesh` (stored positions placed by
// the mesh's current global matrix).
std::vector<float> Crossings(CMesh* mesh, const Geo3D::Segment& ray) {
  std::vector<float> distances;
  const std::vector<Vec4f>& stored = mesh->GetVertexArray();
  const std::vector<uint32_t>& corners = mesh->GetVertexIArray();
  if (stored.empty()) return distances;
  const Mat4f global = mesh->GetCurrentGTT().matrix;
  std::vector<Vec4f> world(stored.size());
  for (size_t v = 0; v < stored.size(); ++v) world[v] = global * stored[v];
  std::vector<const Geo3D::tvec4*> polygon;
  for (const CPolygon& face : mesh->GetPolygonArray()) {
    polygon.clear();
    for (uint32_t corner : face.IndexArray) {
      if (corner >= corners.size() || corners[corner] >= world.size()) break;
      polygon.push_back(&world[corners[corner]]);
    }
    if (polygon.size() != face.IndexArray.size() || polygon.size() < 3) continue;
    Geo3D::tvec4 hit;
    if (ray.IntersectPolygon(polygon.data(), static_cast<unsigned>(polygon.size()), &hit))
      distances.push_back(glm::dot(Vec3f(hit - ray.start), Vec3f(ray.direction)));
  }
  return distances;
}

}  // namespace

bool CActionCenteredElement::ViewRay(const CPomeliaView* view, const QPoint& point, Geo3D::Segment& ray) {
  if (!view || !view->m_camera || view->m_rect.Width() <= 0 || view->m_rect.Height() <= 0) return false;
  view->m_camera->UpdateViewMatrix();
  const Mat4f inverse = glm::inverse(view->m_projMatrix * view->m_camera->GetViewMatrix());
  const float x = 2.f * (float(point.x() - view->m_rect.left) + 0.5f) / float(view->m_rect.Width()) - 1.f;
  const float y = 1.f - 2.f * (float(point.y() - view->m_rect.top) + 0.5f) / float(view->m_rect.Height());
  Vec4f nearPoint = inverse * Vec4f(x, y, -1.f, 1.f);
  Vec4f farPoint = inverse * Vec4f(x, y, 1.f, 1.f);
  if (nearPoint.w == 0.f || farPoint.w == 0.f) return false;
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  const float length = glm::length(Vec3f(farPoint - nearPoint));
  if (!(length > 0.f) || !std::isfinite(length)) return false;
  ray.start = nearPoint;
  ray.end = farPoint;
  ray.length = length;
  ray.direction = Vec4f(Vec3f(farPoint - nearPoint) / length, 0.f);
  return true;
}

bool CActionCenteredElement::ComputePlacement(const std::vector<CMesh*>& meshes, const Geo3D::Segment& ray,
                                              const Vec3f& cameraDirection, Vec4f& position, int& axis) {
  const Vec3f along = glm::abs(cameraDirection);
  axis = along.x >= along.y && along.x >= along.z ? 0 : along.y >= along.z ? 1 : 2;

  // The mesh under the cursor is the one the ray meets first; the element goes midway between
  // the ray's first and last crossings of it.
  std::vector<float> best;
  float nearest = 0.f;
  for (CMesh* mesh : meshes) {
    if (!mesh) continue;
    std::vector<float> distances = Crossings(mesh, ray);
    if (distances.empty()) continue;
    const float first = *std::min_element(distances.begin(), distances.end());
    if (best.empty() || first < nearest) {
      nearest = first;
      best = std::move(distances);
    }
  }
  if (!best.empty()) {
    const auto [first, last] = std::minmax_element(best.begin(), best.end());
    const float middle = 0.5f * (*first + *last);
    position = Vec4f(Vec3f(ray.start) + middle * Vec3f(ray.direction), 1.f);
    return true;
  }

  Geo3D::Plane plane{0.f, 0.f, 0.f, 0.f};
  (axis == 0 ? plane.a : axis == 1 ? plane.b : plane.c) = 1.f;
  Geo3D::tvec4 hit;
  if (!plane.IntersectRay(ray, hit)) return false;
  position = Vec4f(Vec3f(hit), 1.f);
  return true;
}

bool CActionCenteredElement::PlaceElement(const QPoint& point, bool pickMeshes, bool probe) {
  CScene* scene = CurrentScene();
  if (!scene) return false;
  CPomeliaView* view = probe ? scene->GetViewUnderPos(point) : scene->GetFocusedView();
  Geo3D::Segment ray{};
  if (!ViewRay(view, point, ray)) return false;

  std::vector<CMesh*> meshes;
  if (pickMeshes) {
    std::vector<CMesh*> all;
    scene->GetChildrenOfKindRec(all);
    for (CMesh* mesh : all)
      if (mesh->GetFlags() & CObject3D::FlagVisible) meshes.push_back(mesh);
  }
  const Vec3f cameraDirection = -Vec3f(glm::inverse(view->m_camera->GetViewMatrix())[2]);
  Vec4f position;
  int axis = 2;
  if (!ComputePlacement(meshes, ray, cameraDirection, position, axis)) return false;
  // A point that last snapped onto the plane x = 0 stays on it; then the axes and that plane snap.
  if (CSpinnerDialog::_snappingToAxis == 8) position.x = 0.f;
  CSpinnerDialog::Snap(position, CSpinnerDialog::SnapPlaneOriginMode, axis);
  CSpinnerDialog::Snap(position, CSpinnerDialog::SnapPlaneXFacingCamera, axis);
  _placed = position;
  if (probe) return true;

  CUserActionManager* manager = CUserActionManager::Get();
  if (!manager->IsMouseActionOpen()) manager->BeginMouseAction(GetActionInfo());
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  CDataObject* character = dialogs ? dialogs->GetCurrentCharacter() : nullptr;
  manager->ExecuteMouseAction(
      CParamList(2, new CParameterDirect<CDataObject*>(character), new CParameterDirect<Vec4f>(position)),
      nullptr);
  return true;
}
