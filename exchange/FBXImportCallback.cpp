/*
 * Turns the calls made while an FBX file is read into scene objects, and hands each one back as an
 * opaque handle that later calls pass in as a parent. Joints, cameras and hidden camera targets
 * are recorded in handle tables as they are built, while animation calls only fill collectors kept
 * for later. A single shared instance is made by GetCallBack and lives until
 * EraseCallBackInstance. Joints and cameras are placed under a character, which is created when
 * their parent has none. Handles travel as void pointers to the CObject3D base, so code that makes
 * or reads one must cast through that type.
 */
#include "exchange/FBXImportCallback.h"

#include "Kestrune/Kestrune/Kestrune.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/BlendshapeController.h"
#include "exchange/ExchangeActions.h"
#include "exchange/FbxImportHooks.h"
#include "exchange/FbxImportMath.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Object3D.h"

#include <QDir>
#include <QFileInfo>

#include <glm/matrix.hpp>

CFBXImportCallback* CFBXImportCallback::_callback = nullptr;

// The initializer is positional, so its order must match the fields of FbxImportQueries. Several
// entries share a signature, such as the skin deformer and blendshape counts, and swapping those
// would still compile. The table is built once, on the first call, and the same pointer is
// returned from then on.
const FbxImportQueries* FbxImportQueries::Kestrune() {
  static const FbxImportQueries queries = {&FBXMeshImport,        &GetSkinDeformerCount,
                                           &GetClusterCount,      &GetClusterInfoAndLinkedJointBindGTM,
                                           &GetMeshBindGTM,       &GetBlendshapeCount,
                                           &GetBlendshape,        &GetBlendShapeChannelCount,
                                           &GetBlendShapeChannel, &GetTargetShapeCount,
                                           &GetTargetShape,       &GetShapeVertexCount,
                                           &GetShapeNormalCount,  &GetShapeVerticesAndNormals};
  return &queries;
}

namespace {

Vec3f V3(const Vector4& v) {
  return Vec3f(v.x, v.y, v.z);
}

void WriteName(CDataObject* object, const QString& name) {
  SetMemberValue(object, CDataObject::__Name, CAtom(name));
}

void WriteFlags(CObject3D* object, uint32_t flags) {
  if (object->GetFlags() != flags) SetMemberValue(object, CObject3D::__Flags, flags);
}

// Both scale compensation bits, cleared together. With the values 0x2 and 0x4 the mask is 0x6, so
// flags of 0x7 become 0x1 after the mask is removed.
constexpr uint32_t kScaleBits = CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo;

}  // namespace

CFBXImportCallback::CFBXImportCallback(CDataObject* scene, const QString& fileName,
                                       const FbxImportQueries* queries)
    : _scene(scene), _fileName(fileName), _queries(queries) {
  // What the media folder held before the file was read: only what the reader adds to it is the
  // import's to remove.
  const QFileInfo file(fileName);
  // completeBaseName drops only the last suffix, so "walk.v2.fbx" gives the folder "walk.v2.fbm".
  _mediaFolder = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".fbm");
  const QDir folder(_mediaFolder);
  _mediaExisted = folder.exists();
  // Hidden and system entries are listed too; without them, such an entry already in the folder
  // would look like one the reader added. For a missing folder the set stays empty.
  if (_mediaExisted)
    for (const QString& entry :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
      _mediaBefore.insert(entry);
}

// The tables hold plain pointers, so destroying the callback leaves the objects it built in place.
CFBXImportCallback::~CFBXImportCallback() = default;

CFBXImportCallback* CFBXImportCallback::GetCallBack(CDataObject* scene, const QString& fileName) {
  if (!_callback) _callback = new CFBXImportCallback(scene, fileName);
  return _callback;
}

// Resetting the pointer lets the next GetCallBack build a new instance with its own arguments.
// Pointers obtained earlier are invalid afterwards. Calling this with no instance is harmless.
void CFBXImportCallback::EraseCallBackInstance() {
  delete _callback;
  _callback = nullptr;
}

void CFBXImportCallback::Warn(const QString& text) {
  ++_warnings;
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogWarning, true);
}

// Any value of noScaleInheritance other than 0 leaves the flags alone. A null extraRotation is
// passed on as null, not as a zero rotation.
void CFBXImportCallback::UpdateObject3DLTMAndComposeMatrixMode(CObject3D* object, Vector4 t, Vector4 r,
                                                               Vector4 s, int noScaleInheritance,
                                                               const Vector4* extraRotation) {
  if (noScaleInheritance == 0) WriteFlags(object, object->GetFlags() & ~kScaleBits);
  const Vec3f extra = extraRotation ? V3(*extraRotation) : Vec3f(0.f);
  SetMemberValue(object, CObject3D::__LTM,
                 fbximport::ComposeLocalMatrix(V3(t), V3(r), V3(s), extraRotation ? &extra : nullptr));
}

// A null parent gets a new character on each call, and that character is returned. Otherwise the
// return value is the parent itself, even when its hierarchy has just been moved.
CObject3D* CFBXImportCallback::GetParentNodeAndUpdateFirstCharacter(void* parent) {
  auto* object = static_cast<CObject3D*>(parent);
  if (object && object->FindCharacter_Tmp()) return object;
  CCharacter* character = CCharacter::Create_();
  character->SetParent(_scene);
  character->SetName(CAtom(QFileInfo(_fileName).completeBaseName()));
  if (!_firstCharacter) _firstCharacter = character;
  if (!object) return character;
  // Climbs to the object directly below the scene, or to one without a parent, so the whole
  // hierarchy moves and not just a branch. For scene > A > B with B as parent, A goes under the
  // new character and B is returned.
  CDataObject* top = object;
  while (top->GetParent() && top->GetParent() != _scene) top = top->GetParent();
  top->SetParent(character);
  return object;
}

void* CFBXImportCallback::AddBone(void* parent, void* node, const QString& name, Vector4 t, Vector4 r,
                                  Vector4 s, int noScaleInheritance) {
  CObject3D* parentObject = GetParentNodeAndUpdateFirstCharacter(parent);
  CJoint* joint = CJoint::Create_();
  UpdateObject3DLTMAndComposeMatrixMode(joint, t, r, s, noScaleInheritance, nullptr);
  joint->SetParent(parentObject);
  // Written after parenting, which would make the name unique: files keep their names.
  WriteName(joint, name);
  // Both directions are kept: from the built object to the file's node, and from the node to the
  // object.
  _handles[joint] = node;
  _nodes[node] = joint;
  return static_cast<CObject3D*>(joint);
}

void* CFBXImportCallback::AddDummy(void* parent, const QString& name, Vector4 t, Vector4 r, Vector4 s,
                                   int noScaleInheritance, bool hasSkeletonBelow, bool fromOtherAttribute) {
  CObject3D* object = nullptr;
  // A skeleton below takes precedence over fromOtherAttribute. The character made here also
  // becomes the first character if none was recorded yet.
  if (hasSkeletonBelow) {
    CCharacter* character = CCharacter::Create_();
    if (!_firstCharacter) _firstCharacter = character;
    object = character;
  } else if (fromOtherAttribute) {
    object = CDummy3DUnknownType::Create_();
  } else {
    object = CObject3D::Create_();
  }
  // Without a parent the object goes directly under the scene; unlike AddBone, no character is
  // created for it.
  object->SetParent(parent ? static_cast<CDataObject*>(static_cast<CObject3D*>(parent)) : _scene);
  WriteName(object, name);
  // Both bits are cleared before one is set, so the two are not left on together. Any other value
  // keeps the flags the object was created with.
  if (noScaleInheritance == 1)
    WriteFlags(object, (object->GetFlags() & ~kScaleBits) | CObject3D::FlagCompensateScale);
  SetMemberValue(object, CObject3D::__LTM, fbximport::ComposeLocalMatrix(V3(t), V3(r), V3(s)));
  return object;
}

void CFBXImportCallback::AddCameraAndTargetAndHideJoint(void* parent, void* cameraNode, void*& camera,
                                                        const QString& name, Vector4 t, Vector4 r, Vector4 s,
                                                        float nearPlane, float farPlane,
                                                        int noScaleInheritance, void* targetNode,
                                                        void*& target, const QString& targetName,
                                                        Vector4 targetT, Vector4 targetR, Vector4 targetS,
                                                        int targetNoScaleInheritance) {
  CObject3D* parentObject = GetParentNodeAndUpdateFirstCharacter(parent);
  CCameraAnimated* created = CCameraAnimated::Create_();
  camera = static_cast<CObject3D*>(created);
  SetMemberValue(created, CCameraAnimated::__FarClipPlane, farPlane);
  SetMemberValue(created, CCameraAnimated::__NearClipPlane, nearPlane);
  // With a target, the orientation comes from the two positions and the file's rotation r is not
  // used.
  if (targetNode) {
    SetMemberValue(created, CObject3D::__LTM, fbximport::CameraLookAtMatrix(V3(t), V3(targetT), V3(s)));
  } else {
    // The file's cameras look along their X axis, the application's along -Z.
    const Vector4 turn(0.f, -90.f, 0.f, 0.f);
    UpdateObject3DLTMAndComposeMatrixMode(created, t, r, s, noScaleInheritance, &turn);
  }
  created->SetParent(parentObject);
  WriteName(created, name);
  _handles[created] = cameraNode;

  const CFbxImportHooks& hooks = FbxImportHooks();
  if (targetNode) {
    CObject3D* hidden = hooks.createHiddenJoint ? hooks.createHiddenJoint() : nullptr;
    if (hidden) {
      UpdateObject3DLTMAndComposeMatrixMode(hidden, targetT, targetR, targetS, targetNoScaleInheritance,
                                            nullptr);
      // The target's transform re-expressed below the camera.
      Mat4f cameraSpace(1.f);
      created->GetBindPoseOrBuildPoseCTM(cameraSpace);
      // The inverse goes on the left because the matrices act on column vectors. With a camera
      // only translated to z = 10 and a target at z = 4, the local z is -6. The product is taken
      // before the joint is parented and written after.
      const Mat4f local = glm::inverse(cameraSpace) * hidden->GetLTM();
      hidden->SetParent(created);
      SetMemberValue(hidden, CObject3D::__LTM, local);
      WriteName(hidden, QStringLiteral("Hidden Joint"));
      _handles[hidden] = targetNode;
      _nodes[targetNode] = hidden;
      // Without this hook, target keeps the value the caller passed in.
      if (hooks.addFileCameraTarget)
        target = hooks.addFileCameraTarget(created, hidden, parentObject, targetName);
    }
  } else {
    AddDefaultCameraTarget(created);
  }
  // The scene lists the new camera, so that views can show it.
  created->GetCameraId();
}

void CFBXImportCallback::AddDefaultCameraTarget(void* camera) {
  if (camera && FbxImportHooks().addDefaultCameraTarget)
    FbxImportHooks().addDefaultCameraTarget(static_cast<CCameraAnimated*>(camera));
}

AnimImport* CFBXImportCallback::CreateAnim(const QString& name) {
  _anims.emplace_back(name);
  return &_anims.back();
}

// An index is handed out instead of a pointer because the vector may move its elements as it
// grows. The first animation gets 0.
int CFBXImportCallback::CreateLayeredAnim(const QString& name, int& animation) {
  _layeredAnims.push_back(FBXAnimLayeredAnimImport{name, {}});
  animation = static_cast<int>(_layeredAnims.size()) - 1;
  return animation;
}

// The returned pointer refers into a vector, so adding another layer to the same animation can
// invalidate it.
AnimImport* CFBXImportCallback::AddLayerToAnim(int animation, const QString& name) {
  if (animation < 0 || static_cast<size_t>(animation) >= _layeredAnims.size()) return nullptr;
  std::vector<FBXAnimImport>& layers = _layeredAnims[static_cast<size_t>(animation)].layers;
  layers.emplace_back(name);
  return &layers.back();
}

void CFBXImportCallback::UpdateProgress(float percent, const QString&) {
  CLogProgressManager::Get()->UpdateProgress(percent);
}

// Uses find, so asking for an unknown channel does not insert an empty entry.
void* CFBXImportCallback::GetBlendshapeController(void* channel) {
  const auto it = _blendshapeControllers.find(channel);
  // Handed out as a 3D object, as every other handle of the import, so that keys find their object.
  return it == _blendshapeControllers.end() ? nullptr : static_cast<CObject3D*>(it->second);
}

void CFBXImportCallback::OptimizeMeshes() {
  for (const auto& [handle, mesh] : _meshes) mesh->OptimizeStorage();
}

void CFBXImportCallback::PostProcess(int postProcess) {
  if (postProcess == CActionImportFBX::PostProcessDaz) DAZPostProcess();
}
