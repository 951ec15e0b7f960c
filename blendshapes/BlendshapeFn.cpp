/*
 * Builds blendshape controllers from the top down and reads the scene's selection by class. A
 * controller is parented under the character's controllers folder, a channel under its controller
 * and a placement under its channel, each before its member values are written. Parenting a
 * channel does not list it: it must also be entered in the controller's channel array, which the
 * two controller builders do here and a direct caller of AddBlendshapeChannel must do itself. The
 * selection readers start from the dialog manager's current scene and give null, or append
 * nothing, when there is none.
 */
#include "blendshapes/BlendshapeFn.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegBase.h"
#include "scene/Character.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

namespace {

// Null without a dialog manager, without a current scene, or when the current object is not a
// CScene; the kind test is what makes the downcast valid.
CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

// A selection entry is a child of the object it selects, so the object is found as the entry's
// parent.
CDataObject* LastSelectedObject() {
  CScene* scene = CurrentScene();
  CSelection* last = scene ? CSelectionManager::Get(scene)->GetLastSelection() : nullptr;
  return last ? last->GetParent() : nullptr;
}

// T is deduced from the caller's vector, so one walk serves both public getters. Subclasses pass
// the kind test too: asking for CBlendshapeController also yields face controllers. Matches are
// appended, so whatever the vector already held stays in front.
template <class T>
void SelectedOfKind(std::vector<T*>& out) {
  CScene* scene = CurrentScene();
  if (!scene) return;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (object && object->IsKindOf(T::ClassReg())) out.push_back(static_cast<T*>(object));
  }
}

// Inserting at the current count puts the channel last, so the array keeps the order of the calls.
void AppendChannel(CBlendshapeController* controller, CBlendshapeChannel* channel) {
  CRefArrayAccessor<CBlendshapeChannel> accessor(controller, CBlendshapeController::__BlendshapeChannelArray);
  accessor.Insert(static_cast<uint32_t>(accessor.Array().GetCount()), channel);
}

}  // namespace

CBlendshapeInfoBlendshape* CBlendshapeFn::AddBlendshapeInfoBlendshape(CBlendshapeChannel* channel,
                                                                      float position, CBlendshape* shape) {
  CBlendshapeInfoBlendshape* info = CBlendshapeInfoBlendshape::Create_();
  // The parent is set before the position because the placement's OnMemberChanged looks up its
  // parent channel to invalidate the sorted placement list.
  info->SetParent(channel);
  SetMemberValue(info, CBlendshapeInfoBlendshape::__Blendshape, shape);
  SetMemberValue(info, CBlendshapeInfoBlendshape::__Position, position);
  if (shape) info->SetName(shape->GetName());
  return info;
}

// Without `withShape` the channel stays empty, and `position` and `shape` are ignored.
CBlendshapeChannel* CBlendshapeFn::AddBlendshapeChannel(CBlendshapeController* controller, unsigned direction,
                                                        bool withShape, float position, CBlendshape* shape) {
  CBlendshapeChannel* channel = CBlendshapeChannel::Create_();
  channel->SetParent(controller);
  SetMemberValue(channel, CBlendshapeChannel::__Direction, static_cast<uint32_t>(direction));
  if (withShape) AddBlendshapeInfoBlendshape(channel, position, shape);
  return channel;
}

CBlendshapeFaceController* CBlendshapeFn::AddBlendshapeFaceController(CCharacter* character,
                                                                      const QString& name, CObject3D* mesh,
                                                                      bool withChannels, unsigned click) {
  CDataObject* folder = character ? character->GetBlendshapeControllersDummy() : nullptr;
  // Tested before anything is created, so a character without the folder does not leave a
  // controller without a parent behind.
  if (!folder) return nullptr;
  CBlendshapeFaceController* controller = CBlendshapeFaceController::Create_();
  controller->SetParent(folder);
  // Replaces the default name given by the constructor.
  controller->SetName(CAtom(name));
  SetMemberValue(controller, CBlendshapeFaceController::__Click, static_cast<uint32_t>(click));
  SetMemberValue(controller, CBlendshapeController::__Mesh, mesh);
  if (withChannels) {
    // Up and right sit at positive positions, down and left at negative ones, so the sign agrees
    // with the direction within each axis.
    const struct {
      unsigned direction;
      float position;
    } channels[] = {{CBlendshapeChannel::DirectionUp, 1.f},
                    {CBlendshapeChannel::DirectionDown, -1.f},
                    {CBlendshapeChannel::DirectionRight, 1.f},
                    {CBlendshapeChannel::DirectionLeft, -1.f}};
    // The null shape leaves each direction present but unconnected until a shape is assigned to
    // its placement.
    for (const auto& c : channels)
      AppendChannel(controller, AddBlendshapeChannel(controller, c.direction, true, c.position, nullptr));
  }
  return controller;
}

CBlendshapeSimpleController* CBlendshapeFn::AddBlendshapeSimpleController(CCharacter* character,
                                                                          const QString& name,
                                                                          CObject3D* mesh, bool withChannel,
                                                                          CBlendshape* shape) {
  CDataObject* folder = character ? character->GetBlendshapeControllersDummy() : nullptr;
  if (!folder) return nullptr;
  CBlendshapeSimpleController* controller = CBlendshapeSimpleController::Create_();
  controller->SetParent(folder);
  controller->SetName(CAtom(name));
  SetMemberValue(controller, CBlendshapeController::__Mesh, mesh);
  // One direction is enough here: a single up channel with its placement at +1, which stays
  // unconnected when `shape` is null.
  if (withChannel)
    AppendChannel(controller,
                  AddBlendshapeChannel(controller, CBlendshapeChannel::DirectionUp, true, 1.f, shape));
  return controller;
}

CObject3D* CBlendshapeFn::GetLastSelectedUnderCurrentCharacterIfMesh() {
  CDataObject* object = LastSelectedObject();
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  // The null tests come first because both pointers are used in the same condition. IsObject3D is
  // required here so that the cast to CObject3D below holds.
  if (!object || !character || !character->IsAncestor(object) || !object->IsObject3D()) return nullptr;
  // The mesh class belongs to a folder above this one: it is found by its registered name.
  // Classes are registered under their type atom, "class " and the class name.
  const CDataObjectRegBase* mesh = CDataObjectRegBase::GetDataObjectReg(CAtom(QStringLiteral("class CMesh")));
  // If no class is registered under that name, the lookup gives null and no object counts as a
  // mesh.
  return mesh && object->IsKindOf(mesh) ? static_cast<CObject3D*>(object) : nullptr;
}

CBlendshapeInfoBlendshape* CBlendshapeFn::GetLastSelectedIfBlendshapeInfo() {
  CDataObject* object = LastSelectedObject();
  return object && object->IsKindOf(CBlendshapeInfoBlendshape::ClassReg())
             ? static_cast<CBlendshapeInfoBlendshape*>(object)
             : nullptr;
}

void CBlendshapeFn::GetSelectedBlendshapeControllerArray(std::vector<CBlendshapeController*>& controllers) {
  SelectedOfKind(controllers);
}

void CBlendshapeFn::GetSelectedBlendshapeFaceControllerArray(
    std::vector<CBlendshapeFaceController*>& controllers) {
  SelectedOfKind(controllers);
}
