// Drawing and picking of the IK controller: the ring about its decorator axis at its chain's end.
#include "rig/ControllerIK.h"

#include "animation/AnimStack.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "ui/core/RenderControl.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace {

// Points of a full turn of the ring and its band (the last point closes the strip).
constexpr int kRingSteps = 120;
constexpr float kInnerRadius = 1.f;
constexpr float kOuterRadius = 1.3f;
constexpr float kBandHalfWidth = 0.1f;

const RGBAi kColor{184, 184, 184, 255};
const RGBAi kSelectedColor{255, 255, 255, 255};

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

// A point of the plane perpendicular to `axis`: (u, v) on the two other axes, `w` along it.
glm::vec3 AboutAxis(uint8_t axis, float u, float v, float w) {
  switch (axis) {
    case CControllerIK::AxisX:
      return {w, u, v};
    case CControllerIK::AxisY:
      return {u, w, v};
    default:
      return {u, v, w};
  }
}

// What the keys of the current layer allow at the current time.
struct KeyedDrawing {
  bool draw = true;
  bool locked = false;
};

// In the animation context, and in the rig context while the controller has no pose to edit
// (transform mode 5), the controller exists only at its keys: it is shown on a key of the current
// layer holding its IK track, in the lock colours when that key is locked. The pick shape is kept on
// the loop-closing entry too (it stands for the first key), and any track of the controller does.
KeyedDrawing KeyedState(const CControllerIK& controller, bool picking) {
  KeyedDrawing state;
  const CScene* scene = scenedocument::SceneOf(&controller);
  const bool animationContext = scene && scene->GetInterfaceContextIndex() == 1;
  if (!animationContext && controller.GetCurrentTransformMode(false) != 5) return state;
  state.draw = false;
  const CAnimStack* stack = CurrentStack();
  if (!stack) return state;
  const uint32_t keyIndex = stack->GetCurrentKeyIndex();
  if (keyIndex == CAnimStack::NoKey) return state;
  if (picking) {
    const CAnimTrackBase* track = controller.GetTrack(stack);
    state.draw = track && track->GetTarget() == &controller;
    return state;
  }
  if (keyIndex + 1 == stack->GetTimeArraySize()) return state;
  const CAnimTrackIK_VK* track = controller.GetIKTrack(stack);
  if (!track) return state;
  state.draw = true;
  const CKeyIK* key = track->GetKeyIK(keyIndex);
  state.locked = key && key->IsLocked();
  return state;
}

// Draws the ring and its band in the engine's current colour, at the scene's controller size
// whatever the controller's own scale.
void DrawRing(const CControllerIK& controller, CRenderEngine* engine) {
  const CScene* scene = scenedocument::SceneOf(&controller);
  const float size =
      (scene ? CScene::__TargetRenderSize.Value(scene) : 1.f) * controller.GetTargetRenderSizeRatio();
  const Mat4f& drawn = controller.GetRenderGTM();
  glm::vec3 scale(1.f);
  for (int c = 0; c < 3; ++c) {
    const float length = glm::length(drawn[c]);
    // A degenerate drawn matrix gets no correction rather than an infinite one.
    scale[c] = length > 0.f ? size / length : size;
  }
  engine->ScaleModelViewMatrix(scale);

  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (program) {
    program->Activate();
    const uint8_t axis = controller.GetDecoratorAxis();
    const float turn = 6.2831855f / static_cast<float>(kRingSteps);
    engine->UploadModelViewProjection();
    for (int i = 0; i <= kRingSteps; ++i) {
      const float c = std::cos(static_cast<float>(i) * turn);
      const float s = std::sin(static_cast<float>(i) * turn);
      engine->AddVertexAndColor(AboutAxis(axis, kInnerRadius * c, kInnerRadius * s, 0.f));
      engine->AddVertexAndColor(AboutAxis(axis, kOuterRadius * c, kOuterRadius * s, 0.f));
    }
    engine->Draw(EPrimitive::TriangleStrip);
    engine->UploadModelViewProjection();
    for (int i = 0; i <= kRingSteps; ++i) {
      const float c = kOuterRadius * std::cos(static_cast<float>(i) * turn);
      const float s = kOuterRadius * std::sin(static_cast<float>(i) * turn);
      engine->AddVertexAndColor(AboutAxis(axis, c, s, -kBandHalfWidth));
      engine->AddVertexAndColor(AboutAxis(axis, c, s, kBandHalfWidth));
    }
    engine->Draw(EPrimitive::TriangleStrip);
    program->Deactivate();
  }
  engine->ScaleModelViewMatrix(glm::vec3(1.f / scale.x, 1.f / scale.y, 1.f / scale.z));
}

}  // namespace

void CControllerIK::Render() {
  const CCustomControlGL* host = CCustomControlGL::GetMainFrame();
  if (host && host->GetPlayMode() != 0) return;
  const CRenderManager* manager = CRenderManager::GetOrNot();
  const int pass = manager ? manager->_renderPass : 0;
  if (pass == 2 || pass > 3) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const KeyedDrawing state = KeyedState(*this, false);
  if (!state.draw) return;
  const bool selected = IsSelected();
  RGBAi color = selected ? kSelectedColor : kColor;
  if (state.locked)
    color = selected ? CInterfaceDrawEngine::colorChannelX : CInterfaceDrawEngine::colorChannelXMedium;
  engine->EnableCull(false);
  engine->SetColor(color);
  DrawRing(*this, engine);
  engine->EnableCull(true);
}

void CControllerIK::RenderPick(unsigned& pickId, const CElementPredicate* /*predicate*/) {
  if (!KeyedState(*this, true).draw) return;
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) {
    const RGBAi pick = CRenderControl::GetPickColor(pickId);
    engine->EnableCull(false);
    engine->SetColor(pick);
    DrawRing(*this, engine);
    engine->EnableCull(true);
  }
  ++pickId;
}

void CControllerIK::ComputeRenderGTT(const Transform& parentRender) {
  // Outside the animation context the controller stands at its rig place, as every object does:
  // its local transform is then its rig key, not an offset from the chain's end.
  const CScene* scene = scenedocument::SceneOf(this);
  const bool animationContext = scene && scene->GetInterfaceContextIndex() == 1;
  const CAnimStack* stack = animationContext ? CurrentStack() : nullptr;
  CObject3D* end = GetChainEndObject();
  if (!stack || !end || CCharacter::FindCharacter(stack) != CCharacter::FindCharacter(this)) {
    CController3D_IK_RF::ComputeRenderGTT(parentRender);
    return;
  }
  // Drawn where the chain's end actually is, offset by the keys' render keys, which the track's
  // keys answer while the byte is set.
  _renderMode = 1;
  const Mat4f base = end->GetCurrentGTT().matrix * GetLeafToControllerBaseOffset();
  CController3D_IK_RF::ComputeRenderGTT(Transform(base, Vec3f(1.f)));
  _renderMode = 0;
}

Transform CControllerIK::GetAnimTransformRender(CAnimation* animation, int frame) {
  Transform out;
  CAnimStack* stack = CurrentStack();
  const CAnimTrackIK_VK* track = GetIKTrack(stack);
  CObject3D* end = GetChainEndObject();
  if (!track || !end) return out;
  uint32_t previous = 0;
  uint32_t next = 0;
  bool outside = false;
  stack->FrameToKeyIndex(frame, previous, next, outside);
  const CKeyIK* key = track->GetKeyIK(previous);
  if (!key) return out;
  const Mat4f local = GetLeafToControllerBaseOffset() * key->RenderKey.Compose();
  ComputeGTTfromGTTs_LTK(out, end->GetAnimCTT(animation, frame), CMRSKey::Decompose(local));
  return out;
}

bool CControllerIK::GetRenderMode() const {
  return _renderMode != 0;
}
