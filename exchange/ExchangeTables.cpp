/*
 * Answers the library's questions about the scene and its nodes through two tables of plain
 * functions. Node handles are CDataObject pointers passed as void*, and most answers are read
 * straight from the object. The transform is a sequence instead: ComputeMRSKey stores a decomposed
 * key, the translation, rotation and scale getters read it, and DeleteCurrentMRSKey ends it. As
 * there is a single key, the sequences of two nodes must not overlap. The static members also hold
 * the waiting import request, the export flags and the set of weighted joints that decide how a
 * node is typed.
 */
#include "exchange/ExchangeTables.h"

#include "app/workspace/WorkspaceManager.h"
#include "exchange/ImportDialog.h"
#include "exchange/StringPool.h"
#include "mesh/Mesh.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/VersionNumber.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/core/HostServices.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

bool SceneInfo::_asciiMode = false;
bool SceneInfo::_embedMedia = false;
CScene* SceneInfo::_scene = nullptr;
QString SceneInfo::_fileName;
CActionImportFBX::EPostProcess SceneInfo::_postProcess = CActionImportFBX::PostProcessNone;

uint32_t NodeExportInfo::_exportFlags = 0;
CMRSKey* NodeExportInfo::_currentKey = nullptr;
std::set<const CDataObject*> NodeExportInfo::_weightedJoints;

const SceneInfoInterface SceneI = {&SceneInfo::GetSceneName,     &SceneInfo::GetFrameRate,
                                   &SceneInfo::IsASCIIMode,      &SceneInfo::IsEmbedMedia,
                                   &SceneInfo::OpenImportDialog, &SceneInfo::GetVersion};

// The entries are matched to the interface by position. GetTranslation, GetRotation and GetScale
// share one signature, as do the two plane functions, so swapping them would compile and deliver
// wrong values.
const NodeInfoInterface NodeI = {&NodeExportInfo::GetName,
                                 &NodeExportInfo::ComputeMRSKey,
                                 &NodeExportInfo::GetTranslation,
                                 &NodeExportInfo::GetRotation,
                                 &NodeExportInfo::GetScale,
                                 &NodeExportInfo::DeleteCurrentMRSKey,
                                 &NodeExportInfo::GetParent,
                                 &NodeExportInfo::GetChildrenCount,
                                 &NodeExportInfo::GetChild,
                                 &NodeExportInfo::GetType,
                                 &NodeExportInfo::GetInheritTransformType,
                                 &NodeExportInfo::GetNearPlane,
                                 &NodeExportInfo::GetFarPlane};

namespace {

// Null without a workspace or an open document. Each caller has its own fallback: an empty name, a
// rate of 0, or the current version.
CFileObject* CurrentDocument() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? workspace->GetCurrentDocument() : nullptr;
}

// The handle must have been made from a CDataObject*, as GetParent and GetChild do. A void* made
// from another base or derived type could hold a different address.
CDataObject* Node(void* handle) {
  return static_cast<CDataObject*>(handle);
}

// A camera's look-at target: a look-at controller whose chain starts at an animated camera.
bool IsCameraTarget(const CObject3D* object) {
  if (!object->IsLookAtTarget()) return false;
  const auto* controller = dynamic_cast<const CController3D*>(object);
  return controller && dynamic_cast<const CCameraAnimated*>(controller->GetChainRootObject()) != nullptr;
}

}  // namespace

// ---- Scene table ----

void SceneInfo::GetSceneName(QString& name) {
  CFileObject* document = CurrentDocument();
  name = document ? document->GetName().GetName() : QString();
}

unsigned int SceneInfo::GetFrameRate() {
  // The scene the waiting import reads into, else the current document's.
  if (_scene) return _scene->GetFrameRate();
  CFileObject* document = CurrentDocument();
  auto* scene = document ? dynamic_cast<CScene*>(document->GetScene()) : nullptr;
  return scene ? scene->GetFrameRate() : 0u;
}

void SceneInfo::OpenImportDialog(unsigned int sceneFrameRate, unsigned int fileFrameRate) {
  CRenderControl* root = CHostServices::GetMainRoot();
  if (!root) return;
  auto* dialog = static_cast<CImportDialog*>(CImportDialog::DialogReg.CreateDialog(root));
  // The buttons are created before the window is measured, so the centring uses its size with them
  // in place.
  dialog->CreateButtons(sceneFrameRate, fileFrameRate);
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle& own = dialog->GetLocalRect();
  // The right and bottom edges are inclusive: left 0 and right 799 make 800. With a window 300
  // wide, x becomes 250.
  const int clientWidth = client.right - client.left + 1;
  const int clientHeight = client.bottom - client.top + 1;
  dialog->MoveWindow((clientWidth - (own.right - own.left + 1)) / 2,
                     (clientHeight - (own.bottom - own.top + 1)) / 2);
  dialog->SetFocus();
  // Passes the waiting request on, so the dialog can continue the import with the same scene, file
  // and post-processing.
  dialog->RegisterValues(_scene, _fileName, _postProcess);
}

QString SceneInfo::VersionText(const VersionNumber& version) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(int(version.year))
      .arg(int(version.package))
      .arg(int(version.minor))
      .arg(int(version.wip));
}

// The buffer comes from new[], and its ownership passes to the caller, which has to release it
// with delete[].
void SceneInfo::GetVersion(char** version) {
  if (!version) return;
  CFileObject* document = CurrentDocument();
  const QByteArray text =
      VersionText(document ? document->GetFileVersion() : VersionNumber::Current()).toLatin1();
  *version = new char[static_cast<size_t>(text.size()) + 1];
  std::memcpy(*version, text.constData(), static_cast<size_t>(text.size()) + 1);
}

// ---- Node table ----

const char* NodeExportInfo::GetName(void* node) {
  // The name passes through the pool because the pointer has to outlive the temporary string. The
  // node must not be null.
  return StringPool::Get()->GetString(Node(node)->GetName().GetName());
}

void NodeExportInfo::ComputeMRSKey(void* node) {
  // One key lives at a time: it is kept in static storage rather than allocated per node.
  static CMRSKey storage;
  // Reset first, so a node that is no 3D object yields a default key and not the one of the node
  // before it.
  storage = CMRSKey();
  _currentKey = &storage;
  auto* object = dynamic_cast<CObject3D*>(Node(node));
  if (!object) return;
  Mat4f m = object->GetRefPoseLTM();
  // Without their targets, cameras look along the file's X axis: a quarter turn about Y.
  if (dynamic_cast<CCameraAnimated*>(object) && (_exportFlags & NoCameraTargetsFlag)) {
    Mat4f turn(1.f);
    const float c = std::cos(float(M_PI) / 2.f);
    // The first column makes the node's X axis the camera's former negative Z axis. Multiplying on
    // the right turns the camera in its own space and leaves its position unchanged.
    turn[0] = Vec4f(c, 0.f, -1.f, 0.f);
    turn[2] = Vec4f(1.f, 0.f, c, 0.f);
    m = m * turn;
  }
  *_currentKey = CMRSKey::Decompose(m);
}

void NodeExportInfo::GetTranslation(Vector4& translation) {
  // Without a current key the caller's vector is left untouched, here and in the two getters
  // below. The w component is never written.
  if (!_currentKey) return;
  translation.x = _currentKey->translationX;
  translation.y = _currentKey->translationY;
  translation.z = _currentKey->translationZ;
}

void NodeExportInfo::GetRotation(Vector4& rotation) {
  if (!_currentKey) return;
  const Vec3f angles = GetEulerValues(_currentKey->rotation);
  rotation.x = angles.x;
  rotation.y = angles.y;
  rotation.z = angles.z;
}

void NodeExportInfo::GetScale(Vector4& scaling) {
  if (!_currentKey) return;
  scaling.x = _currentKey->scaleX;
  scaling.y = _currentKey->scaleY;
  scaling.z = _currentKey->scaleZ;
}

void NodeExportInfo::DeleteCurrentMRSKey() {
  // Only the pointer is dropped, since the key lives in static storage and must not be deleted.
  _currentKey = nullptr;
}

void* NodeExportInfo::GetParent(void* node) {
  return Node(node)->GetParent();
}

unsigned int NodeExportInfo::GetChildrenCount(void* node) {
  return Node(node)->GetChildCount();
}

void* NodeExportInfo::GetChild(void* node, unsigned int index) {
  return Node(node)->GetChildAt(index);
}

// Returns 1 for a mesh, 2 for a joint or camera target, 3 for a camera, 4 for a plain node and 0
// for whatever is not exported. The order of the tests matters, because the first match decides.
int NodeExportInfo::GetType(void* node) {
  CDataObject* data = Node(node);
  auto* object = data && data->IsObject3D() ? dynamic_cast<CObject3D*>(data) : nullptr;
  if (!object) return 0;
  // Camera targets carry bit 0x80 as their pick-on-request mark, not as auxiliary objects: they are
  // told apart before the auxiliary rule, or no target would ever be exported.
  if (IsCameraTarget(object)) return (_exportFlags & NoCameraTargetsFlag) ? 0 : 2;
  if (object->GetFlags() & AuxiliaryFlag) return 0;
  if (dynamic_cast<CMesh*>(object)) return 1;
  if (dynamic_cast<CJoint*>(object)) return IsJointExportedAsNull(object) ? 4 : 2;
  if (dynamic_cast<CCameraAnimated*>(object)) return 3;
  // Compares the exact class, so an object of a class derived from CObject3D that no earlier test
  // caught gives 0 and not 4.
  const CDataObjectRegBase* kind = object->DataObjectRegVirtual();
  if (kind == CCharacter::ClassReg() || kind == CObject3D::ClassReg() ||
      kind == CDummy3DUnknownType::ClassReg())
    return 4;
  return 0;
}

bool NodeExportInfo::IsJointExportedAsNull(const CDataObject* joint) {
  const auto* object = dynamic_cast<const CJoint*>(joint);
  // An empty set means that nothing is known about weights, and every joint then stays a joint.
  // Otherwise only an unweighted joint with no joint directly above it can become a plain node.
  if (!object || _weightedJoints.empty() || _weightedJoints.count(object)) return false;
  if (dynamic_cast<const CJoint*>(object->GetParent())) return false;
  const CMRSKey key = object->GetRefPoseLTK();
  const float scales[] = {key.scaleX, key.scaleY, key.scaleZ};
  // One scaled axis is enough. The tolerance absorbs rounding: 1.00005 still counts as 1, while
  // 1.01 does not.
  return std::any_of(std::begin(scales), std::end(scales),
                     [](float s) { return std::fabs(s - 1.f) > 1e-4f; });
}

int NodeExportInfo::GetInheritTransformType(void* node) {
  auto* object = dynamic_cast<CObject3D*>(Node(node));
  // Bit 0x2 has to be set and bit 0x4 clear: flags of 0x3 give 1, while 0x4 and 0x6 give 0. A node
  // that is no 3D object gives 0.
  return object && (object->GetFlags() & 0x6u) == 0x2u ? 1 : 0;
}

float NodeExportInfo::GetNearPlane(void* camera) {
  auto* object = dynamic_cast<CCameraAnimated*>(Node(camera));
  // A handle that is not an animated camera gives 0, as it does for the far plane.
  return object ? object->ComputeNearClipPlane(false) : 0.f;
}

float NodeExportInfo::GetFarPlane(void* camera) {
  auto* object = dynamic_cast<CCameraAnimated*>(Node(camera));
  return object ? object->ComputeFarClipPlane(false) : 0.f;
}
