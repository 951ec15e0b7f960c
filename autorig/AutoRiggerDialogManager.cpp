/*
 * Ties the auto-rigger's dialog to the life of one state object under the scene. Construction, a
 * change of parent and erasure each point the dialog manager at the scene's interface context,
 * through an accessor on that member, a direct call or both. Deleting a referenced mesh or the
 * character runs OnRefDeleted, which warns and then calls Erase, and Erase takes the remaining hot
 * points along.
 */
#include "autorig/AutoRiggerDialogManager.h"

#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "autorig/HotPoint.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"

#include <vector>

// Not selectable and not shown in the tree: the auto-rigger dialog is its only face.
POM_DATA_OBJECT_CLASS(CAutoRiggerDialogManager, CDataObject, "AutoRiggerDialogManager", 0x300, "");
POM_MEMBER(CAutoRiggerDialogManager, HotPointArray, _hotPointArray, 0);
POM_MEMBER(CAutoRiggerDialogManager, MeshToAutoRigArray, _meshToAutoRigArray, 0);
POM_MEMBER(CAutoRiggerDialogManager, CharacterToAutoRig, _characterToAutoRig, 0);
POM_MEMBER(CAutoRiggerDialogManager, SkeletonType, _skeletonType, 0);
POM_MEMBER(CAutoRiggerDialogManager, SpineNumber, _spineNumber, 0);
POM_MEMBER(CAutoRiggerDialogManager, PhalanxNumber, _phalanxNumber, 0);
POM_MEMBER(CAutoRiggerDialogManager, FingerNumber, _fingerNumber, 0);

CAutoRiggerDialogManager::CAutoRiggerDialogManager()
    : _hotPointArray(this), _meshToAutoRigArray(this), _characterToAutoRig(this) {
  // These repeat the header's initialisers, so a default is changed in both places.
  SetMemberValue(this, __SkeletonType, uint32_t(0));
  SetMemberValue(this, __SpineNumber, uint32_t(3));
  SetMemberValue(this, __PhalanxNumber, uint32_t(3));
  SetMemberValue(this, __FingerNumber, uint32_t(1));
}

CAutoRiggerDialogManager::~CAutoRiggerDialogManager() = default;

CAutoRiggerDialogManager* CAutoRiggerDialogManager::Get() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  if (!scene) return nullptr;
  // The children are searched on each call and no pointer is kept, so undoing or redoing the
  // object's creation needs no bookkeeping here.
  for (CDataObject* child : scene->GetChildren())
    if (child->IsKindOf(ClassReg())) return static_cast<CAutoRiggerDialogManager*>(child);
  return nullptr;
}

void CAutoRiggerDialogManager::TouchInterfaceContext(CDataObject* scene) {
  if (!scene || !scene->IsKindOf(CScene::ClassReg())) return;
  // Nothing is written through the accessor: building and destroying it is the whole effect, so
  // this local must stay although no line reads it.
  CAccessor<CMemberStructAtom<uint8_t>> access(scene, CScene::__InterfaceContextIndex);
}

void CAutoRiggerDialogManager::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  const CDialogManager* manager = CDialogManager::GetOrNot();
  TouchInterfaceContext(manager ? manager->GetCurrentScene() : GetParent());
}

void CAutoRiggerDialogManager::OnParentChanged(CDataObject* oldParent) {
  CDataObject::OnParentChanged(oldParent);
  // On leaving a scene the new parent is null, so the old one is the scene to report.
  CDataObject* scene = GetParent() ? GetParent() : oldParent;
  CDialogManager* manager = CDialogManager::GetOrNot();
  if (manager && scene && scene->IsKindOf(CScene::ClassReg()))
    manager->OnRefValueChanged(scene, CScene::__InterfaceContextIndex);
}

void CAutoRiggerDialogManager::Erase() {
  if (GetObjectFlags() & ObjectFlagBeingDestroyed) return;
  // The hot points go with the state; copied first, as each erasure empties its slot.
  std::vector<CHotPoint*> hotPoints;
  for (size_t i = 0; i < _hotPointArray.GetCount(); ++i)
    if (CHotPoint* hotPoint = _hotPointArray.GetAt(i)) hotPoints.push_back(hotPoint);
  for (CHotPoint* hotPoint : hotPoints) hotPoint->Erase();
  // Read before the base Erase, since the object may have no parent afterwards.
  CDataObject* scene = GetParent();
  CDataObject::Erase();
  TouchInterfaceContext(scene);
}

void CAutoRiggerDialogManager::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CDataObject::OnRefDeleted(reference, target);
  if (GetObjectFlags() & ObjectFlagBeingDestroyed) return;
  // Zero means no warning and no closing. A hot point's reference keeps it at zero, so hot points
  // erased by Erase cannot lead back into Erase from here.
  unsigned text = 0;
  if (reference == &_meshToAutoRigArray)
    text = MeshWarningText;
  else if (reference == &_characterToAutoRig)
    text = CharacterWarningText;
  if (!text) return;
  const QString name = target ? target->GetName().GetName() : QString();
  CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(text)).arg(name),
                                             CLogProgressManager::LogWarning, false);
  Erase();
}
