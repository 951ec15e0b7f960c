#include "rig/ReverseFootLocator_VK.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/ControllerReverseFoot.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

POM_DATA_OBJECT_CLASS(CReverseFootLocator_VK, CObject3D, "ReverseFootLocator", 0x3200, "RFLocator");
POM_MEMBER(CReverseFootLocator_VK, Type, _type, 0);
POM_MEMBER(CReverseFootLocator_VK, Category, _category, 0);
POM_MEMBER(CReverseFootLocator_VK, Index, _index, 0);
POM_MEMBER(CReverseFootLocator_VK, Controller, _controller, 0);

namespace {

// The marks are drawn at this part of the scene's controller size.
constexpr float kSizeFactor = 0.25f;

}  // namespace

CReverseFootLocator_VK::CReverseFootLocator_VK() = default;

CReverseFootLocator_VK::~CReverseFootLocator_VK() = default;

CControllerReverseFoot* CReverseFootLocator_VK::GetController() const {
  return _controller.Get();
}

void CReverseFootLocator_VK::SetType(uint32_t type) {
  SetMemberValue(this, __Type, type);
}

void CReverseFootLocator_VK::SetCategory(uint32_t category) {
  SetMemberValue(this, __Category, category);
}

void CReverseFootLocator_VK::SetIndex(uint32_t index) {
  SetMemberValue(this, __Index, index);
}

void CReverseFootLocator_VK::SetController(CControllerReverseFoot* controller) {
  SetMemberValue(this, __Controller, controller);
}

bool CReverseFootLocator_VK::CanSelect() const {
  return _index < CControllerReverseFoot::LocatorSkeletonToes;
}

bool CReverseFootLocator_VK::CanEditPivot() const {
  return true;
}

float CReverseFootLocator_VK::GetRenderSize() const {
  const CScene* scene = scenedocument::SceneOf(this);
  return (scene ? CScene::__TargetRenderSize.Value(scene) : 1.f) * kSizeFactor;
}

bool CReverseFootLocator_VK::SelfHandleSymetrical(const CCharacter& character,
                                                  const CMirrorMatch& match) const {
  const CControllerReverseFoot* controller = GetController();
  if (!controller) return false;
  const CObject3D* symmetrical = character.FindSymmetrical(controller, match);
  return symmetrical && symmetrical != controller;
}

CObject3D* CReverseFootLocator_VK::TryMatchPOAN(const std::map<CObject3D*, CObject3D*>& matches) {
  CControllerReverseFoot* controller = GetController();
  if (!controller) return nullptr;
  // A locator is matched through its controller; a match of another class has no shoe.
  auto* matched = dynamic_cast<CControllerReverseFoot*>(controller->TryMatchPOAN(matches));
  return matched ? matched->GetLocator(_index) : nullptr;
}

bool CReverseFootLocator_VK::IsShownInContext() const {
  return false;
}

void CReverseFootLocator_VK::Render() {}

void CReverseFootLocator_VK::RenderPick(unsigned& pickId, const CElementPredicate* /*predicate*/) {
  if (_type == TypeNone || !IsShownInContext()) return;
  ++pickId;
}
