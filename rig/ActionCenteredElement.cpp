/*
 * Turns a cursor position into a world-space point and runs the mouse action there. PlaceElement
 * builds a ray with MouseRay, tries the middle of the picked mesh along it, and otherwise takes
 * the ray's crossing with a coordinate plane; the point is then snapped and passed on with the
 * current character. A probe stops before the action. The ray's direction has unit length, so each
 * parameter t is a distance from the ray's start on the near plane.
 */
#include "rig/ActionCenteredElement.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "mesh/Mesh.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Picks meshes only: the first visible mesh under the cursor.
class CMeshPredicate : public CObjectPredicate {
 public:
  bool operator()(const CDataObject* object) const override {
    return object && object->IsKindOf(CMesh::ClassReg());
  }
};

// The parameter of the ray's line where it crosses triangle (a, b, c); false when it misses or
// runs in the triangle's plane.
bool CrossTriangle(const Geo3D::Segment& ray, const Vec3f& a, const Vec3f& b, const Vec3f& c, float& t) {
  // The Möller-Trumbore test: it solves origin + t * direction = a + u * ab + v * ac, and the
  // point lies in the triangle when u and v are not negative and u + v is at most 1. A negative t
  // is still returned; the caller drops it.
  const Vec3f direction(ray.direction);
  const Vec3f origin(ray.start);
  const Vec3f ab = b - a, ac = c - a;
  const Vec3f p = glm::cross(direction, ac);
  const float det = glm::dot(ab, p);
  // The sign of the determinant is ignored, so back faces count too; the ray leaves a closed mesh
  // through one. The negated comparison also refuses a NaN.
  if (!(std::fabs(det) > 1e-12f)) return false;
  const float inverse = 1.f / det;
  const Vec3f s = origin - a;
  const float u = glm::dot(s, p) * inverse;
  if (u < 0.f || u > 1.f) return false;
  const Vec3f q = glm::cross(s, ab);
  const float v = glm::dot(direction, q) * inverse;
  if (v < 0.f || u + v > 1.f) return false;
  t = glm::dot(ac, q) * inverse;
  return std::isfinite(t);
}

}  // namespace

CCharacter* CActionCenteredElement::CurrentCharacter() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  return character && character->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(character)
                                                                  : nullptr;
}

CScene* CActionCenteredElement::CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

bool CActionCenteredElement::MouseRay(const CPomeliaView* view, const QPoint& point, Geo3D::Segment& ray) {
  // An empty rectangle has to be refused here, as its width and height are divisors below.
  if (!view || !view->m_camera || view->m_rect.Width() <= 0 || view->m_rect.Height() <= 0) return false;
  const Mat4f inverse = glm::inverse(view->m_projMatrix * view->m_camera->GetViewMatrix());
  // The half pixel aims at the pixel's centre. In a view 800 pixels wide, column 0 gives 2 * 0.5 /
  // 800 - 1 = -0.99875. Y is flipped because rows count downward while clip space points up.
  const float x = 2.f * (float(point.x() - view->m_rect.left) + 0.5f) / float(view->m_rect.Width()) - 1.f;
  const float y = 1.f - 2.f * (float(point.y() - view->m_rect.top) + 0.5f) / float(view->m_rect.Height());
  Vec4f nearPoint = inverse * Vec4f(x, y, -1.f, 1.f);
  Vec4f farPoint = inverse * Vec4f(x, y, 1.f, 1.f);
  if (!(std::fabs(nearPoint.w) > 0.f) || !(std::fabs(farPoint.w) > 0.f)) return false;
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  ray.start = nearPoint;
  ray.end = farPoint;
  ray.length = glm::length(Vec3f(farPoint - nearPoint));
  if (!(ray.length > 0.f) || !std::isfinite(ray.length)) return false;
  // With w at 0, adding a multiple of the direction to the start leaves the start's w of 1
  // unchanged.
  ray.direction = Vec4f(Vec3f(farPoint - nearPoint) / ray.length, 0.f);
  return true;
}

int CActionCenteredElement::MostParallelAxis(const Vec3f& direction) {
  int axis = 0;
  // Only magnitudes are compared, and a tie keeps the lower axis: (0.2, -0.9, 0.4) gives 1.
  for (int a = 1; a < 3; ++a)
    if (std::fabs(direction[a]) > std::fabs(direction[axis])) axis = a;
  return axis;
}

bool CActionCenteredElement::OnAxisPlane(const Geo3D::Segment& ray, int axis, Vec4f& out) {
  if (axis < 0 || axis > 2) return false;
  const float along = ray.direction[axis];
  // A ray almost parallel to the plane has no usable crossing, and the division below would blow
  // up.
  if (!(std::fabs(along) > 1e-9f)) return false;
  // The plane is the one where this coordinate is zero. Starting at height 10 with a direction
  // component of -0.5, the ray reaches it at t = 20.
  const float t = -ray.start[axis] / along;
  const Vec4f hit = ray.start + t * ray.direction;
  if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z)) return false;
  out = Vec4f(Vec3f(hit), 1.f);
  // Written as an exact zero to remove the rounding left by the multiplication.
  out[axis] = 0.f;
  return true;
}

namespace {

// The midpoint of the first and the last crossing of the ray with `count` polygons; polygon p has
// corners(p) vertex indices (any container of uint32_t), which index `vertices`. A polygon whose
// corner falls outside `vertices` is passed over.
template <class Corners>
bool MidpointThroughPolygons(const Geo3D::Segment& ray, const std::vector<Vec4f>& vertices, size_t count,
                             const Corners& corners, Vec4f& out) {
  bool any = false;
  float first = 0.f, last = 0.f;
  const size_t vertexCount = vertices.size();
  for (size_t p = 0; p < count; ++p) {
    // Binding to a const reference keeps a corner set returned by value alive for this pass, and
    // avoids a copy when the callable returns a reference.
    const auto& polygon = corners(p);
    const size_t n = polygon.size();
    if (n < 3) continue;
    bool valid = true;
    for (size_t k = 0; k < n; ++k) valid = valid && polygon[k] < vertexCount;
    if (!valid) continue;
    const Vec3f a(vertices[polygon[0]]);
    // The polygon is split into a fan around its first corner: five corners give three triangles.
    for (size_t k = 1; k + 1 < n; ++k) {
      float t = 0.f;
      if (!CrossTriangle(ray, a, Vec3f(vertices[polygon[k]]), Vec3f(vertices[polygon[k + 1]]), t) || t < 0.f)
        continue;
      if (!any) {
        first = last = t;
        any = true;
      } else {
        // Polygons come in no order along the ray, so both extremes are tracked.
        first = std::min(first, t);
        last = std::max(last, t);
      }
      // A polygon counts once, however many of its triangles the ray grazes.
      break;
    }
  }
  if (!any) return false;
  // Crossings at 4, 6 and 10 give 7; the inner one has no influence. A single crossing gives the
  // hit point itself.
  const float t = 0.5f * (first + last);
  out = Vec4f(Vec3f(ray.start) + t * Vec3f(ray.direction), 1.f);
  return true;
}

// A polygon's vertex indices read through the mesh's corner list, without copying them: a corner
// beyond the list reads as an index no vertex has.
struct MeshPolygonCorners {
  const std::vector<uint32_t>* indexArray;
  const std::vector<uint32_t>* corners;
  size_t size() const { return indexArray->size(); }
  uint32_t operator[](size_t k) const {
    const uint32_t corner = (*indexArray)[k];
    // The substitute index fails the range test in MidpointThroughPolygons, so the whole polygon
    // is passed over.
    return corner < corners->size() ? (*corners)[corner] : 0xFFFFFFFFu;
  }
};

}  // namespace

bool CActionCenteredElement::MidpointThrough(const Geo3D::Segment& ray, const std::vector<Vec4f>& vertices,
                                             const std::vector<std::vector<uint32_t>>& polygons, Vec4f& out) {
  return MidpointThroughPolygons(
      ray, vertices, polygons.size(), [&](size_t p) -> const std::vector<uint32_t>& { return polygons[p]; },
      out);
}

bool CActionCenteredElement::MidpointThroughMesh(const Geo3D::Segment& ray, CMesh& mesh, Vec4f& out) {
  const bool hidden = mesh.HasHiddenVertices();
  // The hidden-vertex data is updated before the visible arrays are read. Polygons, vertices and
  // corners must all come from the same set, since the indices of one refer to the others.
  if (hidden) mesh.UpdateHiddenVerticesData();
  const std::vector<CPolygon>& polygons = hidden ? mesh.GetVisiblePolygonArray() : mesh.GetPolygonArray();
  const std::vector<Vec4f>& vertices = hidden ? mesh.GetVisibleVertexArray() : mesh.GetVertexArray();
  const std::vector<uint32_t>& corners = hidden ? mesh.GetVisibleVertexIArray() : mesh.GetVertexIArray();
  const Mat4f global = mesh.GetCurrentGTT().matrix;
  // The world positions once; the polygons read their corners in place.
  std::vector<Vec4f> world;
  world.reserve(vertices.size());
  for (const Vec4f& v : vertices) world.push_back(global * Vec4f(Vec3f(v), 1.f));
  return MidpointThroughPolygons(
      ray, world, polygons.size(),
      [&](size_t p) {
        return MeshPolygonCorners{&polygons[p].IndexArray, &corners};
      },
      out);
}

bool CActionCenteredElement::PlaceElement(const QPoint& point, bool pickMeshes, bool probe, Vec4f* placed) {
  CScene* scene = CurrentScene();
  if (!scene) return false;
  // The view under the cursor; the press has focused it, so its camera is the focused camera.
  CPomeliaView* view = scene->GetViewUnderPos(point);
  // A probe outside all views fails, while a real placement falls back to the focused view.
  if (!view && !probe) view = scene->GetFocusedView();
  if (!view || !view->m_camera) return false;
  // MouseRay and the camera direction both read the view matrix, so it is updated before either.
  view->m_camera->UpdateViewMatrix();
  Geo3D::Segment ray{};
  if (!MouseRay(view, point, ray)) return false;
  // The camera looks along -Z of its eye space.
  const Mat4f& eye = view->m_camera->GetViewMatrix();
  // Matrices are indexed column first, so these three elements form the third row: the eye's Z
  // axis in world space, negated.
  const Vec3f cameraDirection(-eye[0][2], -eye[1][2], -eye[2][2]);
  // Choosing the axis nearest the viewing direction gives the plane that faces the camera most;
  // looking mostly downward selects Y = 0.
  const int axis = MostParallelAxis(cameraDirection);

  Vec4f position(0.f, 0.f, 0.f, 1.f);
  bool onMesh = false;
  if (pickMeshes) {
    std::vector<std::pair<CObject3D*, unsigned>> candidates;
    std::pair<CObject3D*, unsigned> picked{nullptr, 0};
    const CMeshPredicate meshes;
    if (scene->ViewPick(candidates, point, picked, false, &meshes, nullptr) && picked.first &&
        picked.first->IsKindOf(CMesh::ClassReg()))
      onMesh = MidpointThroughMesh(ray, *static_cast<CMesh*>(picked.first), position);
    if (onMesh && CSpinnerDialog::_snappingToAxis == 8) position.x = 0.f;
  }
  // Reached with no mesh picked as well as with a picked mesh the ray yields no midpoint for, so
  // both cases end on the plane.
  if (!onMesh && !OnAxisPlane(ray, axis, position)) return false;
  CSpinnerDialog::Snap(position, CSpinnerDialog::SnapPlaneOriginMode, axis);
  CSpinnerDialog::Snap(position, CSpinnerDialog::SnapPlaneXFacingCamera, axis);
  // The caller receives the snapped point, for a probe as well as for a real placement.
  if (placed) *placed = position;
  if (probe) return true;
  CUserActionManager::Get()->ExecuteMouseAction(
      CParamList(2, new CParameterDirect<CCharacter*>(CurrentCharacter()),
                 new CParameterDirect<Vec4f>(position)),
      nullptr);
  return true;
}
