/*
 * Records a camera's viewpoint on the meshes of selected blendshape controllers, and later
 * photographs a mesh from that viewpoint to create a face with a thumbnail. The point-of-view
 * action writes the camera matrix and target distance into each mesh; the face action refuses to
 * run until a usable distance is there. Its SelfExec leaves the photo in the shared _image before
 * the command starts, and PublicExecute turns that image into the thumbnail and records the
 * current keys of the character's face controllers. A third action only switches the spinner to
 * the sight mode.
 */
#include "mesh/BlendshapePointOfViewActions.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animation/ControllerIterator.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/ReadParameterChecked.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFace.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/FacesThumbnailDialog.h"
#include "blendshapes/KeyBlendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "render/Texture.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "ui/dialogs/DialogManager.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

CUserActionInfo<CActionSetBlendShapesPointOfView> CActionSetBlendShapesPointOfView::ActionInfo(
    "CActionSetBlendShapesPointOfView", 0);
CUserActionInfo<CActionDisplayBlendShapesSight> CActionDisplayBlendShapesSight::ActionInfo(
    "CActionDisplayBlendShapesSight", 0);
CUserActionInfo<CActionCreateBlendshapeFace> CActionCreateBlendshapeFace::ActionInfo(
    "CActionCreateBlendshapeFace", 0);
// Carries the photo from SelfExec to PublicExecute outside the command's parameters. A direct call
// of PublicExecute uses whatever picture was left here last; an empty one gives a thumbnail
// without pixels.
CImg CActionCreateBlendshapeFace::_image;

namespace {

// The Spinner mode in which the views draw the blendshape sight.
constexpr int32_t kSightMode = 6;
// Below this |distance| a mesh has no point of view to take faces from.
constexpr float kMinimumDistance = 1e-5f;

CScene* CurrentScene() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
}

CCameraBase* FirstCamera(const CScene* scene) {
  const CReferenceArray<CCameraBase>& cameras = scene->GetCameraList();
  return cameras.GetCount() > 0 ? cameras.GetAt(0) : nullptr;
}

CBlendshapeController* AsController(CDataObject* object) {
  return object && object->IsKindOf(CBlendshapeController::ClassReg())
             ? static_cast<CBlendshapeController*>(object)
             : nullptr;
}

CMesh* MeshOf(const CBlendshapeController* controller) {
  // Null covers three cases alike: no controller, a reference that leads nowhere, and a referenced
  // object that is not a mesh.
  return controller ? dynamic_cast<CMesh*>(controller->GetMesh().Get()) : nullptr;
}

}  // namespace

// ---- Point of view ----

std::vector<CMesh*> CActionSetBlendShapesPointOfView::SelectedControllerMeshes(CScene* scene) {
  // One entry per selected controller, so two controllers of the same mesh list it twice;
  // PublicExecute then just writes the same values again.
  std::vector<CMesh*> meshes;
  if (!scene) return meshes;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections)
    // A controller whose mesh is gone has nothing to take the point of view.
    if (CMesh* mesh = MeshOf(AsController(selection ? selection->GetParent() : nullptr)))
      meshes.push_back(mesh);
  return meshes;
}

bool CActionSetBlendShapesPointOfView::CanSelfExec() {
  // The open thumbnail dialog blocks this action, the sight action, which asks here too, and the
  // creation of faces.
  if (CFacesThumbnailDialog::IsOpen()) return false;
  CScene* scene = CurrentScene();
  if (!scene || !FirstCamera(scene)) return false;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  // Any selected controller is enough, even one whose mesh is gone. The mesh list may then be
  // empty, and the command still updates the scene's photo camera.
  for (CSelection* selection : selections)
    if (AsController(selection ? selection->GetParent() : nullptr)) return true;
  return false;
}

void CActionSetBlendShapesPointOfView::SelfExec() {
  CScene* scene = CurrentScene();
  if (!scene) return;
  std::vector<CMesh*> meshes = SelectedControllerMeshes(scene);
  // The parameter holds the address of the local list, which ends with this function, so nothing
  // may keep that pointer after the command has run.
  CUserActionManager::Get()->ExecuteAction(ActionInfo,
                                           CParamList(2, new CParameterDirect<std::vector<CMesh*>*>(&meshes),
                                                      new CParameterDirect<CCameraBase*>(FirstCamera(scene))),
                                           nullptr);
}

void CActionSetBlendShapesPointOfView::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CMesh*>* meshes = nullptr;
  CCameraBase* camera = nullptr;
  // Both readers share this flag, so one failed check cancels the whole command instead of
  // applying it to part of the list.
  bool ok = true;
  params.ReadParams(2, new CReadParameterChecked<std::vector<CMesh*>*>(&meshes, &ok),
                    new CReadParameterChecked<CCameraBase*>(&camera, &ok));
  if (!ok) {
    if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
      log->PostLogMessage(QStringLiteral("Blendshape point of view: a mesh or the camera no longer exists."),
                          CLogProgressManager::LogWarning, true);
    return;
  }
  if (meshes) PublicExecute(*meshes, camera);
}

void CActionSetBlendShapesPointOfView::PublicExecute(const std::vector<CMesh*>& meshes, CCameraBase* camera) {
  if (!camera) return;
  const Mat4f matrix = camera->GetCurrentGTT().matrix;
  // The target distance is brought up to date before it is read; without this step the meshes
  // could receive an old value.
  camera->DoUpdateMemberValue(CCameraBase::___targetDistance);
  const float distance = camera->GetTargetDistance();
  for (CMesh* mesh : meshes) {
    if (!mesh) continue;
    mesh->SetBlendShapesPointOfView(matrix);
    SetMemberValue(mesh, CMesh::__BlendshapeCameraDistanceFromAnchor, distance);
  }
  // The scene is found from the camera, not from the meshes, and gets the same matrix and
  // distance, so its photo camera agrees with what the meshes store.
  if (CScene* scene = scenedocument::SceneOf(camera)) scene->SetPhotoCameraPosition(matrix, distance);
}

// ---- Sight ----

bool CActionDisplayBlendShapesSight::CanSelfExec() {
  return CActionSetBlendShapesPointOfView::CanSelfExec();
}

void CActionDisplayBlendShapesSight::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionDisplayBlendShapesSight::Execute(const CParamListBase&, CParamList**) {
  // Without spinner preferences there is no mode to set, and the command does nothing.
  if (CSpinnerPreferences* spinner = CSpinnerPreferences::Find())
    SetMemberValue(spinner, CSpinnerPreferences::__Mode, kSightMode);
}

// ---- Faces ----

bool CActionCreateBlendshapeFace::CanSelfExec() {
  if (CFacesThumbnailDialog::IsOpen()) return false;
  const CMesh* mesh = dynamic_cast<CMesh*>(CFacesThumbnailDialog::GetSelectedBlendshapeControllerMesh());
  // The distance may have either sign, hence the absolute value: -5 passes, 0.000001 does not. The
  // character is required because the face's entries come from its controllers.
  return mesh && CCharacter::FindCharacter(mesh) &&
         std::fabs(mesh->GetBlendshapeCameraDistanceFromAnchor()) >= kMinimumDistance;
}

void CActionCreateBlendshapeFace::SelfExec() {
  CMesh* mesh = dynamic_cast<CMesh*>(CFacesThumbnailDialog::GetSelectedBlendshapeControllerMesh());
  CScene* scene = mesh ? scenedocument::SceneOf(mesh) : nullptr;
  if (!scene) return;
  // The photo is taken before the command starts, from the viewpoint stored in the mesh and not
  // from the current view. Execute takes none itself, so this order must stay.
  scene->GetPhotoCameraImg(_image, mesh->GetBlendShapesPointOfView(),
                           mesh->GetBlendshapeCameraDistanceFromAnchor(), false);
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(1, new CParameterDirect<CMesh*>(mesh)),
                                           nullptr);
}

void CActionCreateBlendshapeFace::Execute(const CParamListBase& params, CParamList**) {
  CMesh* mesh = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CMesh*>(&mesh));
  PublicExecute(mesh);
}

// Builds the face in steps: folder, face, entry in the mesh's face list, thumbnail, then one key
// per face controller. Returns null only for a null mesh.
CBlendshapeFace* CActionCreateBlendshapeFace::PublicExecute(CMesh* mesh) {
  if (!mesh) return nullptr;
  CDataObject* folder = mesh->GetBlendshapeFacesDummy();
  if (!folder) {
    // Meshes get their folder when made; one that lost it gets a new one rather than a face without
    // a home.
    CDummy* dummy = CDummy::Create_();
    dummy->SetParent(mesh);
    dummy->SetName(CAtom(QString::fromLatin1(CMesh::BlendshapeFacesDummyName)));
    folder = dummy;
  }
  CBlendshapeFace* face = CBlendshapeFace::Create_();
  face->SetParent(folder);
  face->SetName(CAtom(QStringLiteral("Blendshape Face")));
  {
    // The block ends the accessor's life as soon as the face is listed, before the texture is
    // made.
    CRefArrayAccessor<CBlendshapeFace> faces(mesh, CMesh::__BlendshapeFaces);
    faces.Insert(0xFFFFFFFFu, face);
  }
  CTexture* thumbnail = CTexture::Create_();
  thumbnail->SetParent(face);
  thumbnail->SetName(CAtom(QStringLiteral("Thumbnail")));
  thumbnail->SetData(ThumbnailPixels(_image));
  face->SetTexture(thumbnail);

  // The current key of every face controller of the character, in the order of its controllers,
  // read where the face will be applied: the current stack of the animation of the context.
  CCharacter* character = CCharacter::FindCharacter(mesh);
  // Without a character the face is still returned, with its thumbnail but no entries.
  if (!character) return face;
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CAnimation* animation =
      CBlendshapeFace::AnimationFor(character, manager ? manager->GetInterfaceContext() : 0);
  // A missing animation leaves the stack null, and each face controller then gets a default key
  // below.
  CAnimStack* stack = animation ? animation->GetCurrentStack() : nullptr;
  const CScene* scene = scenedocument::SceneOf(mesh);
  const int frame = scene ? scene->GetCurrentTimeOnTimeLine() : 0;
  for (CControllerIterator it(character->GetControllers(), nullptr); !it.finished(); ++it) {
    auto* controller = dynamic_cast<CBlendshapeFaceController*>(*it);
    if (!controller) continue;
    // A controller without a blendshape track still gets an entry, with a default key, so the face
    // covers each face controller of the character.
    auto* track = stack ? dynamic_cast<CAnimTrackBlendshape*>(controller->GetTrack(stack)) : nullptr;
    face->AppendEntry(controller, track ? track->GetInterpolValue(stack, frame) : CKeyBlendshape());
  }
  return face;
}

std::vector<unsigned char> CActionCreateBlendshapeFace::ThumbnailPixels(const CImg& image) {
  // Going through PNG lets EncodePNG deal with the different pixel layouts of the image, so the
  // cropping below sees one kind of picture. A failure at either step gives an empty result.
  const std::vector<unsigned char> png = EncodePNG(image);
  if (png.empty()) return {};
  QImage picture;
  if (!picture.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) return {};
  // The largest centred square, scaled to the thumbnail's cell.
  const int side = std::min(picture.width(), picture.height());
  // For a 1920 x 1080 photo the side is 1080 and the crop starts at x = 420, y = 0. The conversion
  // comes last because smooth scaling may return another pixel format.
  picture = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side)
                .scaled(ThumbnailSide, ThumbnailSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGBA8888);
  std::vector<unsigned char> pixels(size_t(ThumbnailSide) * ThumbnailSide * 4);
  const size_t row = size_t(ThumbnailSide) * 4;
  // Rows are copied one at a time through their scan line, so the packed result does not depend on
  // how QImage lays out its rows. The top row comes first.
  for (int y = 0; y < ThumbnailSide; ++y)
    std::memcpy(pixels.data() + row * size_t(y), picture.constScanLine(y), row);
  return pixels;
}

std::vector<unsigned char> CActionCreateBlendshapeFace::EncodePNG(const CImg& image) {
  const int width = static_cast<int>(image.GetWidth());
  const int height = static_cast<int>(image.GetHeight());
  if (width <= 0 || height <= 0) return {};
  QImage picture;
  const std::vector<uint8_t>& raw = image.GetData();
  // Exactly four bytes per pixel, with no bitmap or palette, marks a raw read-back: 640 x 480
  // needs 1,228,800 bytes. Other images go through ToRGBOrRGBA.
  if (!image.HasBitmap() && image.GetPalette().empty() && raw.size() == size_t(width) * size_t(height) * 4) {
    // Read back from a view: red, green, blue, alpha, rows bottom-up.
    picture = QImage(raw.data(), width, height, width * 4, QImage::Format_RGBA8888).mirrored(false, true);
  } else {
    std::vector<uint8_t> pixels;
    const bool alpha = image.ToRGBOrRGBA(pixels);
    if (pixels.empty()) return {};
    // The row length is given because QImage otherwise expects rows padded to four bytes: 101 RGB
    // pixels take 303 bytes, not 304. The copy is needed because QImage only refers to the buffer,
    // which is freed at the end of this block.
    picture = QImage(pixels.data(), width, height, width * (alpha ? 4 : 3),
                     alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
                  .copy();
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // An empty vector stands for failure throughout this function, and ThumbnailPixels passes it on
  // as an empty thumbnail.
  if (!picture.save(&buffer, "PNG")) return {};
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}
