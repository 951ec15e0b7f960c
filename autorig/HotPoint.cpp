#include "autorig/HotPoint.h"

#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/core/RenderControl.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <cmath>

// Not reparented, not copied and not deleted with a selection: the auto-rigger owns its hot points.
POM_DATA_OBJECT_CLASS(CHotPoint, CObject3D, "HotPoint", 0x418, "Hotpoint");
POM_MEMBER(CHotPoint, HotPointSize, _hotPointSize, 0);

namespace {

constexpr float kTwoPi = 6.2831855f;
// The spokes' directions: 30, 150 and 270 degrees.
const Vec3f kSpokes[3] = {Vec3f(0.8660254f, 0.5f, 0.f), Vec3f(-0.8660255f, 0.49999982f, 0.f),
                          Vec3f(0.f, -1.f, 0.f)};

// The rotation of `matrix`'s upper 3 x 3 with its axes normalised, as a quaternion.
Quatf RotationOf(const Mat4f& matrix) {
  glm::mat3 r(matrix);
  for (int c = 0; c < 3; ++c) {
    const float length = glm::length(r[c]);
    if (length > 0.f) r[c] /= length;
  }
  return glm::quat_cast(r);
}

// The camera drawing the scene now, else the camera of its focused view.
CCameraBase* DrawingCamera(CScene* scene) {
  if (!scene) return nullptr;
  if (CCameraBase* camera = scene->GetRenderCamera()) return camera;
  return scene->GetFocusedCam();
}

}  // namespace

CHotPoint::CHotPoint() {
  SetMemberValue(this, __HotPointSize, 1.f);
  ModifyFlags(CObject3D::FlagReadOnlyName, 0);
}

CHotPoint::~CHotPoint() = default;

void CHotPoint::GlyphGeometry(float size, std::vector<Vec3f>& spokeTriangles, std::vector<Vec3f>& diskFan) {
  const float length = 10.f * size;
  const float half = size / 4.f;
  spokeTriangles.clear();
  for (const Vec3f& d : kSpokes) {
    const Vec3f n = half * glm::normalize(Vec3f(d.y, -d.x, 0.f));
    const Vec3f tip = length * d;
    spokeTriangles.insert(spokeTriangles.end(), {-n, tip - n, tip + n, -n, tip + n, n});
  }
  diskFan.clear();
  diskFan.emplace_back(0.f, 0.f, 0.f);
  for (int i = 0; i <= DiskSegments; ++i) {
    const float a = kTwoPi * float(i) / float(DiskSegments);
    diskFan.emplace_back(length * std::cos(a), length * std::sin(a), 0.f);
  }
}

void CHotPoint::Render() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  // Drawn once a frame, as joints are: a repeat would add up the disk's faint colour.
  if (const CRenderManager* manager = CRenderManager::GetOrNot()) {
    if (manager->_renderPass != 0 && manager->_renderPass != 3) return;
    if (manager->_passFlags[CPomeliaView::SwitchGhostsOnly]) return;
  }
  RGBAi colour = CColorsPreferences::DefaultJointsColor;
  if (CPreferences* preferences = CPreferences::GetOrNot()) {
    if (const CColorsPreferences* colours = preferences->GetPrefNode<CColorsPreferences>())
      colour = colours->GetJointsColor();
  }
  engine->SetColor(colour);
  RenderPickingOrNot(false);
}

void CHotPoint::RenderPick(unsigned& pickId, const CElementPredicate*) {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) {
    engine->SetColor(CRenderControl::GetPickColor(pickId));
    ++pickId;
    RenderPickingOrNot(true);
    return;
  }
  ++pickId;
}

void CHotPoint::RenderPickingOrNot(bool picking) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!engine || !program) return;
  engine->EnableDepthTest(false);
  // Both faces: the glyph faces the viewer whichever way its triangles turn.
  engine->EnableCull(false);

  // Facing the camera: the hot point's own rotation and the camera's are both undone, so the glyph
  // lies in the screen plane at the hot point's place.
  Mat4f facing(1.f);
  if (CCameraBase* camera = DrawingCamera(scenedocument::SceneOf(this))) {
    camera->UpdateViewMatrix();
    const Mat4f cameraRotation = glm::mat4_cast(RotationOf(camera->GetViewMatrix()));
    const Mat4f ownInverse = glm::mat4_cast(glm::inverse(RotationOf(GetRenderGTM())));
    facing = ownInverse * glm::inverse(cameraRotation);
  }
  engine->MultModelViewMatrix(facing);

  std::vector<Vec3f> spokes, disk;
  GlyphGeometry(_hotPointSize, spokes, disk);
  program->Activate();
  engine->UploadModelViewProjection();
  for (const Vec3f& p : spokes) engine->AddVertexAndColor(p);
  engine->Draw(EPrimitive::Triangles);
  program->Deactivate();

  const RGBAf current = engine->GetCurrentColor();
  const auto byte = [](float v, float scale) {
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * scale));
  };
  const RGBAi diskColour{byte(current.r, 255.f), byte(current.g, 255.f), byte(current.b, 255.f),
                         byte(current.a, picking ? 255.f : 50.f)};
  engine->SetColor(diskColour);
  // The views draw with alpha blending on.
  program->Activate();
  engine->UploadModelViewProjection();
  for (const Vec3f& p : disk) engine->AddVertexAndColor(p);
  engine->Draw(EPrimitive::TriangleFan);
  program->Deactivate();

  engine->SetColor(CRenderEngine::_colorReset);
  engine->EnableCull(true);
  engine->EnableDepthTest(true);
}
