// Drawing and picking of the reverse-foot controller: a stadium-shaped band around its sole on the
// ground, with a low wall on its outer edge.
#include "rig/ControllerReverseFoot.h"

#include "animation/AnimStack.h"
#include "render/RenderEngine.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/KeyIK.h"
#include "rig/ReverseFootLocator_VK.h"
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

// Half a turn of the outline's arcs, in steps of 3 degrees.
constexpr int kArcSteps = 60;
constexpr float kStep = 6.2831855f / 120.f;
constexpr float kPi = 3.14159265f;
// The band's width and its wall's height, in units of the scene's controller size.
constexpr float kBandWidth = 0.325f;
constexpr float kWallHeight = 0.2f;
// The outline stands this part of the controller size outside the sole's pivots.
constexpr float kOutlineMargin = 0.25f;
// A sole shorter than this many widths has its half circles squashed.
constexpr float kRoundLength = 1.5f;

const RGBAi kColour{184, 184, 184, 255};
const RGBAi kSelectedColour{255, 255, 255, 255};
const RGBAi kLockedColour{186, 37, 37, 255};
const RGBAi kLockedSelectedColour{255, 15, 15, 255};

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

bool Playing() {
  const CCustomControlGL* host = CCustomControlGL::GetMainFrame();
  return host && host->GetPlayMode() != 0;
}

float ControllerSize(const CControllerReverseFoot& controller) {
  const CScene* scene = scenedocument::SceneOf(&controller);
  return (scene ? CScene::__TargetRenderSize.Value(scene) : 1.f) * controller.GetTargetRenderSizeRatio();
}

// The sole is drawn in the scene's space: the caller's matrix without the controller's own.
void BackToCallersMatrix(CRenderEngine* engine) {
  engine->PopWorldMatrix();
  engine->PushWorldMatrix();
}

Vec4f Normalised(const Vec4f& v, const Vec4f& fallback) {
  const float length = glm::length(v);
  return length > 0.f ? v / length : fallback;
}

}  // namespace

bool CControllerReverseFoot::IsShownNow(bool forPick, bool* locked) const {
  if (locked) *locked = false;
  if (Playing()) return false;
  const CScene* scene = scenedocument::SceneOf(this);
  const bool animationContext = scene && scene->GetInterfaceContextIndex() != 0;
  if (!animationContext && GetCurrentTransformMode(false) != 5) return true;
  // Without a pose to edit, the controller exists only at the keys of the current layer.
  const CAnimStack* stack = CurrentStack();
  if (!stack) return false;
  const uint32_t keyIndex = stack->GetCurrentKeyIndex();
  if (keyIndex == CAnimStack::NoKey) return false;
  if (forPick) {
    const CAnimTrackBase* track = GetTrack(stack);
    return track && track->GetTarget() == this;
  }
  if (keyIndex + 1 == stack->GetTimeArraySize()) return false;
  const CAnimTrackIK_VK* track = GetIKTrack(stack);
  if (!track) return false;
  const CKeyIK* key = track->GetKeyIK(keyIndex);
  if (locked) *locked = key && key->IsLocked();
  return true;
}

void CControllerReverseFoot::Render() {
  const CRenderManager* manager = CRenderManager::GetOrNot();
  const int pass = manager ? manager->_renderPass : 0;
  if (pass == 2 || pass > 3) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  bool locked = false;
  if (!engine || !IsShownNow(false, &locked)) return;
  const bool selected = IsSelected();
  RGBAi colour = selected ? kSelectedColour : kColour;
  if (locked) colour = selected ? kLockedSelectedColour : kLockedColour;
  BackToCallersMatrix(engine);
  engine->EnableCull(false);
  engine->SetColor(colour);
  RenderCommon();
  engine->EnableCull(true);
}

void CControllerReverseFoot::RenderPick(unsigned& pickId, const CElementPredicate* /*predicate*/) {
  if (!IsShownNow(true, nullptr)) return;
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) {
    const RGBAi pick = CRenderControl::GetPickColor(pickId);
    BackToCallersMatrix(engine);
    engine->EnableCull(false);
    engine->SetColor(pick);
    RenderCommon();
    engine->EnableCull(true);
  }
  ++pickId;
}

void CControllerReverseFoot::ComputeSoleGeometry(Vec4f& toeCentre, Vec4f& heelCentre, float& radius,
                                                 float& squash) const {
  const Mat4f controller = const_cast<CControllerReverseFoot*>(this)->GetCurrentGTT().matrix;
  // The four sole pivots, each relative to the previous one, projected on the ground.
  Vec4f pivots[4];
  Mat4f chain = controller;
  for (unsigned i = 0; i < 4; ++i) {
    if (const CReverseFootLocator_VK* locator = GetLocator(i))
      chain = chain * locator->GetUsefulLTK().Compose();
    pivots[i] = chain[3];
    pivots[i].y = 0.f;
    pivots[i].w = 1.f;
  }
  const Vec4f& heel = pivots[LocatorSoleHeel];
  const Vec4f& left = pivots[LocatorSoleLeft];
  const Vec4f& right = pivots[LocatorSoleRight];
  const Vec4f& toes = pivots[LocatorSoleToes];
  const Vec4f middle = 0.5f * (heel + toes);
  const float length = glm::length(toes - heel);
  const Vec4f forward = Normalised(toes - heel, Vec4f(Vec3f(controller[2]), 0.f));
  Vec4f across = right - left;
  across -= forward * glm::dot(across, forward);
  const Vec4f side = Normalised(across, Vec4f(-Vec3f(controller[0]), 0.f));
  // The centre line runs halfway between the side pivots.
  const Vec4f centre = middle + side * glm::dot(0.5f * (left + right) - middle, side);
  const float width = glm::dot(side, right - left);
  const float r = 0.5f * width;
  squash = length < kRoundLength * width ? length / (kRoundLength * width) : 1.f;
  _soleForward = forward;
  const Vec4f half = forward * (0.5f * (length - 2.f * squash * r));
  toeCentre = centre + half;
  heelCentre = centre - half;
  radius = r + ControllerSize(*this) * kOutlineMargin;
}

void CControllerReverseFoot::RenderStripTwoPoints(float angle, const Vec4f& centre, float radius,
                                                  float squash, unsigned char axis,
                                                  ERFCRenderPhase phase) const {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || axis > 2 || (phase != RenderPhaseBand && phase != RenderPhaseWall)) return;
  const float size = ControllerSize(*this);
  const float band = size * kBandWidth;
  const float wall = size * kWallHeight;
  // The plane's two coordinates and its normal.
  static const int kFirst[3] = {0, 1, 0};
  static const int kSecond[3] = {1, 2, 2};
  static const int kNormal[3] = {2, 0, 1};
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // The arcs' two directions: on the ground the sole's own (its left side and its forward
  // direction, so that the half circles close the sole whichever way it faces), else the plane's.
  glm::vec3 first(0.f);
  glm::vec3 second(0.f);
  glm::vec3 normal(0.f);
  first[kFirst[axis]] = 1.f;
  second[kSecond[axis]] = 1.f;
  normal[kNormal[axis]] = 1.f;
  if (axis == 2) {
    second = glm::vec3(_soleForward.x, 0.f, _soleForward.z);
    first = glm::cross(normal, second);
  }
  const glm::vec3 inner = glm::vec3(centre) + first * (c * radius) + second * (s * squash * radius);
  const glm::vec3 outer =
      glm::vec3(centre) + first * (c * (radius + band)) + second * (s * (squash * radius + band));
  if (phase == RenderPhaseBand) {
    engine->AddVertexAndColor(inner);
    engine->AddVertexAndColor(outer);
    return;
  }
  const glm::vec3 top = outer + normal * wall;
  engine->AddVertexAndColor(outer);
  engine->AddVertexAndColor(top);
}

void CControllerReverseFoot::RenderCommon() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!engine || !program) return;
  const unsigned char axis = GetDecoratorAxis();
  Vec4f toeCentre;
  Vec4f heelCentre;
  float radius = 0.f;
  float squash = 1.f;
  ComputeSoleGeometry(toeCentre, heelCentre, radius, squash);
  program->Activate();
  for (const ERFCRenderPhase phase : {RenderPhaseBand, RenderPhaseWall}) {
    engine->UploadModelViewProjection();
    // The toe's half circle, the heel's, and the toe's first point again to close the outline.
    for (int i = 0; i <= kArcSteps; ++i)
      RenderStripTwoPoints(static_cast<float>(i) * kStep, toeCentre, radius, squash, axis, phase);
    for (int i = 0; i <= kArcSteps; ++i)
      RenderStripTwoPoints(static_cast<float>(i) * kStep + kPi, heelCentre, radius, squash, axis, phase);
    RenderStripTwoPoints(0.f, toeCentre, radius, squash, axis, phase);
    engine->Draw(EPrimitive::TriangleStrip);
  }
  program->Deactivate();
}
