// Drawing and picking of joints: the joint gathers what its drawing reads (sizes, colours, its
// child joints, the render camera and the display style) and hands the plan to the render engine.

#include "scene/JointDrawing.h"

#include "scene/Joint.h"

#include "scene/Transform.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/DisplayPreferences.h"
#include "app/preferences/Preferences.h"
#include "render/InterfaceDrawEngine.h"
#include "render/JointDrawPlan.h"
#include "render/JointDrawer.h"
#include "render/JointShapes.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/CameraBase.h"
#include "scene/PomeliaView.h"

#include <glm/matrix.hpp>

#include <deque>

namespace {

// The joint's render transform: the render matrix and its rotation.
Transform RenderTransformOf(const CObject3D* object) {
  return Transform(object->GetRenderGTM(), Vec3f(1.f));
}

// The colour of joints that are not selected: the colour preferences' once they are loaded.
RGBAi JointsColor() {
  CPreferences* preferences = CPreferences::GetOrNot();
  if (preferences && preferences->GetDocument())
    if (const auto* colours = preferences->GetPrefNode<CColorsPreferences>())
      return colours->GetJointsColor();
  return CColorsPreferences::DefaultJointsColor;
}

// The joint display style of the display preferences once they are loaded: 0 "Light" (the
// default), 1 "Classic"; an unknown value draws Light.
int JointDisplayMode() {
  CPreferences* preferences = CPreferences::GetOrNot();
  if (preferences && preferences->GetDocument())
    if (const auto* display = preferences->GetPrefNode<CDisplayPreferences>())
      if (display->GetJointDisplayMode() == CDisplayPreferences::JointDisplayClassic)
        return jointdraw::Classic;
  return jointdraw::Light;
}

float SceneSize(const CScene* scene, const CMemberStructAtom<float>& member, float fallback) {
  return scene ? member.Value(scene) : fallback;
}

// The engine's model views: the whole stack, and the stack with its top level (the joint's render
// matrix) replaced by the identity.
void ModelViews(CRenderEngine* engine, glm::mat4& caller, glm::mat4& base) {
  caller = glm::mat4(1.f);
  base = glm::mat4(1.f);
  if (!engine) return;
  const std::deque<glm::mat4>& stack = engine->GetModelViewMatrixDeque();
  for (size_t i = 0; i < stack.size(); ++i) {
    caller = caller * stack[i];
    if (i + 1 < stack.size()) base = base * stack[i];
  }
}

// The view matrix of the scene's render camera, else the one the engine was given.
glm::mat4 RenderViewMatrix(const CScene* scene) {
  if (CCameraBase* camera = scene ? scene->GetRenderCamera() : nullptr) {
    camera->UpdateViewMatrix();
    return camera->GetViewMatrix();
  }
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (engine && !engine->GetModelViewMatrixDeque().empty()) return engine->GetModelViewMatrixDeque().front();
  return glm::mat4(1.f);
}

bool IsJoint(const CDataObject* object) {
  return object && object->IsKindOf(CJoint::ClassReg());
}

// What every joint of a scene reads alike: the preferences, the render camera and the scene's
// sizes.
struct SceneValues {
  const CScene* scene = nullptr;
  int style = jointdraw::Light;
  uint32_t flags = 0;
  glm::mat4 view{1.f};
  RGBAi jointsColor;
  float jointSize = 0.f;
  float jointSizeHighDensity = 0.f;
  float pivotSize = 0.f;
  float unselectedPivotSize = 0.f;
};

SceneValues ReadSceneValues(const CScene* scene, const jointdraw::Input& defaults) {
  SceneValues values;
  values.scene = scene;
  const CCameraBase* camera = scene ? scene->GetRenderCamera() : nullptr;
  values.style = JointDisplayMode();
  values.flags = camera ? camera->GetRenderFlags() : 0u;
  values.view = RenderViewMatrix(scene);
  values.jointsColor = JointsColor();
  values.jointSize = SceneSize(scene, CScene::__JointRenderSize, defaults.jointSize);
  values.jointSizeHighDensity =
      SceneSize(scene, CScene::__JointRenderSizeHighDensity, defaults.jointSizeHighDensity);
  values.pivotSize = SceneSize(scene, CScene::__PivotRenderSize, defaults.pivotSize);
  values.unselectedPivotSize =
      SceneSize(scene, CScene::__UnselectedPivotRenderSize, defaults.unselectedPivotSize);
  return values;
}

// The values for joints of `scene`: read once per drawing pass of the joints, every time outside
// one.
const SceneValues& SceneValuesOf(const CScene* scene, const jointdraw::Input& defaults) {
  static SceneValues cached;
  static unsigned cachedPass = 0;
  const unsigned pass = CJointDrawer::PassNumber();
  if (pass == 0 || pass != cachedPass || cached.scene != scene) {
    cached = ReadSceneValues(scene, defaults);
    cachedPass = pass;
  }
  return cached;
}

}  // namespace

namespace jointdrawing {

jointdraw::Input InputOf(CJoint& joint) {
  jointdraw::Input input;
  const SceneValues& values = SceneValuesOf(scenedocument::SceneOf(&joint), input);
  input.style = values.style;
  input.flags = values.flags;
  ModelViews(CRenderEngine::GetOrNot(), input.callerModelView, input.baseModelView);
  const Transform transform = RenderTransformOf(&joint);
  input.rotation = transform.rotation;
  input.renderMatrix = transform.matrix;
  input.view = values.view;
  input.jointSize = values.jointSize;
  input.jointSizeHighDensity = values.jointSizeHighDensity;
  input.pivotSize = values.pivotSize;
  input.unselectedPivotSize = values.unselectedPivotSize;
  // Only the Light style sizes joints by their closeness.
  input.highDensity = input.style == jointdraw::Light && joint.IsHighDensity();
  input.selected = joint.IsSelected();
  input.color = joint.IsLastSelected() ? RGBAi{255, 255, 255, 255}
                : input.selected       ? RGBAi{192, 192, 192, 255}
                                       : values.jointsColor;
  input.axisColors[0] = CInterfaceDrawEngine::colorChannelX;
  input.axisColors[1] = CInterfaceDrawEngine::colorChannelY;
  input.axisColors[2] = CInterfaceDrawEngine::colorChannelZ;
  CDataObject* parent = joint.GetParent();
  if (IsJoint(parent) && parent->IsSelected()) {
    input.parentIsSelectedJoint = true;
    input.toFather = CJoint::GetReorientToFatherMatrix(transform, static_cast<CJoint*>(parent));
  }
  for (CDataObject* child : joint.GetChildren()) {
    if (!IsJoint(child)) continue;
    auto* childJoint = static_cast<CJoint*>(child);
    jointdraw::Child info;
    info.position = childJoint->GetRenderGTM()[3];
    info.highDensity = input.style == jointdraw::Light && childJoint->IsHighDensity();
    info.drawsBone = childJoint->DrawsBone();
    info.reorient =
        CJoint::GetReorientToChildMatrix(transform, childJoint, info.position - transform.matrix[3]);
    input.children.push_back(info);
  }
  return input;
}

}  // namespace jointdrawing

void CJoint::Render() {
  CRenderManager* manager = CRenderManager::GetOrNot();
  const int pass = manager ? manager->_renderPass : 0;
  if (pass != 0 && pass != 3) return;
  // Joints have no ghosts: the ghosts-only repeat of a shaded pass would draw every joint twice.
  if (manager && manager->_passFlags[CPomeliaView::SwitchGhostsOnly]) return;
  CJointDrawer::Draw(jointdraw::PlanRender(jointdrawing::InputOf(*this), pass));
}

void CJoint::RenderPick(unsigned& pickNumber, const CElementPredicate* /*predicate*/) {
  uint32_t number = pickNumber;
  CJointDrawer::Draw(jointdraw::PlanPick(jointdrawing::InputOf(*this), number));
  pickNumber = number;
}

void CJoint::RenderPickingOrNot(bool picking, unsigned& pickNumber, bool drawNothing) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  RGBAi color;
  if (engine) {
    const RGBAf current = engine->GetCurrentColor();
    color =
        RGBAi{static_cast<uint8_t>(current.r * 255.f + 0.5f), static_cast<uint8_t>(current.g * 255.f + 0.5f),
              static_cast<uint8_t>(current.b * 255.f + 0.5f), static_cast<uint8_t>(current.a * 255.f + 0.5f)};
  }
  uint32_t number = pickNumber;
  CJointDrawer::Draw(jointdraw::PlanLightShapes(jointdrawing::InputOf(*this), picking ? &number : nullptr,
                                                drawNothing, color));
  pickNumber = number;
}

void CJoint::DrawCylinder(float size, float height, bool cone) {
  CJointDrawer::DrawShape(jointdraw::TriangleStrip, jointshapes::Cylinder(size, height, cone));
}

void CJoint::DrawCircle(float radius) {
  CJointDrawer::DrawShape(jointdraw::TriangleFan, jointshapes::Disc(radius));
}

Mat4f CJoint::GetEyeToObjectDirection(const Transform& transform) const {
  return jointshapes::EyeToObjectDirection(transform.rotation,
                                           RenderViewMatrix(scenedocument::SceneOf(this)));
}

void CJoint::SwitchModelViewMatrixFromAToB(const Mat4f& a, const Mat4f& b) {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) engine->MultModelViewMatrix(glm::inverse(a) * b);
}
