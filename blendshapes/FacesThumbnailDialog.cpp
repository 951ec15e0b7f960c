/*
 * Fills a thumbnail dialog with the stored faces of one mesh and keeps it in step with that mesh's
 * face list. CreateThumbnails takes the mesh from the last selected object and keeps it in _mesh;
 * later changes of the list arrive in OnRefValueChanged, which adds what is missing and lays the
 * grid out again. Both go through AddMissingThumbnails, which passes over faces already shown, so
 * running it again adds no duplicates.
 */
#include "blendshapes/FacesThumbnailDialog.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFace.h"
#include "objectmodel/MemberAtom.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/controls/RenderThumbnail.h"
#include "ui/dialogs/DialogManager.h"

CDialogReg<CFacesThumbnailDialog> CFacesThumbnailDialog::DialogReg(nullptr, 0);

namespace {

const CAtom& FacesMember() {
  static const CAtom atom(QStringLiteral("BlendshapeFaces"));
  return atom;
}

}  // namespace

CFacesThumbnailDialog::CFacesThumbnailDialog(CRenderControl* parent)
    : CThumbnailDialog(parent), _mesh(this) {}

CFacesThumbnailDialog::~CFacesThumbnailDialog() {
  _mesh = nullptr;
}

CObject3D* CFacesThumbnailDialog::GetSelectedBlendshapeControllerMesh() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CScene* scene = workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
  if (!scene) return nullptr;
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  // The kind is checked before the static_cast below, which checks nothing itself.
  if (!object || !object->IsKindOf(CBlendshapeController::ClassReg())) return nullptr;
  return static_cast<CBlendshapeController*>(object)->GetMesh().Get();
}

const CReferenceArray<CBlendshapeFace>* CFacesThumbnailDialog::FacesOf(const CDataObject* mesh) {
  if (!mesh) return nullptr;
  // The mesh class lives above this folder: its faces are read through the member's descriptor.
  using Descriptor = CMemberTypedAtom<CReferenceArray<CBlendshapeFace>>;
  // The cast gives null both when the mesh has no such member and when the member is of another
  // type, so either case ends as "no faces".
  const auto* member = dynamic_cast<const Descriptor*>(mesh->GetMemberData(FacesMember()));
  return member ? &member->Value(static_cast<const CDataObjectBase*>(mesh)) : nullptr;
}

bool CFacesThumbnailDialog::IsOpen() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager && manager->FindDialog(&DialogReg);
}

bool CFacesThumbnailDialog::AddMissingThumbnails() {
  const CReferenceArray<CBlendshapeFace>* faces = FacesOf(_mesh.Get());
  if (!faces) return false;
  bool added = false;
  for (size_t i = 0; i < faces->GetCount(); ++i) {
    CBlendshapeFace* face = faces->GetAt(i);
    // Empty entries of the list are skipped too.
    if (!face || FindThumbnail(face)) continue;
    AddThumbnail(face);
    added = true;
  }
  return added;
}

void CFacesThumbnailDialog::CreateThumbnails() {
  CObject3D* mesh = GetSelectedBlendshapeControllerMesh();
  if (!mesh) return;
  // Set before the thumbnails are made, since AddMissingThumbnails reads the faces from _mesh.
  _mesh = mesh;
  AddMissingThumbnails();
  PlaceThumbnails();
  BringToFront();
  DisplayLinkedDialogs();
  const QRectangle own = GetLocalRect();
  ResizeWindow(own.Width(), own.Height());
}

void CFacesThumbnailDialog::OnRefValueChanged(const CDataObject* target, const CAtom& member) {
  // Changes of other members, or of an object no longer followed, leave the grid alone.
  if (target != _mesh.Get() || member != FacesMember()) return;
  AddMissingThumbnails();
  PlaceThumbnails();
}

void CFacesThumbnailDialog::OnRefDeleted(CReferenceBase* reference, CDataObject*) {
  if (reference == &_mesh) _mesh = nullptr;
}
