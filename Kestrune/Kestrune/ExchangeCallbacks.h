#pragma once

// Callback classes that the application implements and the library calls, on the thread that
// called into the library. The application owns the objects and keeps them alive while the
// library holds their pointers; they are never deleted through these bases.
#include "Kestrune/Kestrune/ExchangeTypes.h"

class QString;

// Key collector of one animation (or one layer of it).
class AnimImport {
 public:
  virtual void AddTransKeyX(void* node, double seconds, float value) = 0;
  virtual void AddTransKeyY(void* node, double seconds, float value) = 0;
  virtual void AddTransKeyZ(void* node, double seconds, float value) = 0;
  virtual void AddRotationKeyX(void* node, double seconds, float value) = 0;
  virtual void AddRotationKeyY(void* node, double seconds, float value) = 0;
  virtual void AddRotationKeyZ(void* node, double seconds, float value) = 0;
  virtual void AddScaleKeyX(void* node, double seconds, float value) = 0;
  virtual void AddScaleKeyY(void* node, double seconds, float value) = 0;
  virtual void AddScaleKeyZ(void* node, double seconds, float value) = 0;
  virtual void AddShapeWeightKey(void* controller, double seconds, float weight) = 0;
  virtual void AddFOVKey(void* camera, double seconds, float fieldOfView) = 0;
  virtual void SetOpacity(float opacity) = 0;
  virtual void SetAdditive() = 0;

 protected:
  ~AnimImport() = default;
};

// What the importer tells the application. In every operation `parent` is the handle that the
// application returned for the nearest created ancestor (null at the top); translation, rotation
// (Euler degrees) and scaling are the node's local transform; `noScaleInheritance` is 1 when the
// node does not inherit its parent's scaling. Node, mesh and material handles stay valid until
// DeleteImporter.
class FBXImporterCallback {
 public:
  virtual void* AddBone(void* parent, void* node, const QString& name, Vector4 translation, Vector4 rotation,
                        Vector4 scaling, int noScaleInheritance) = 0;
  // The application returns its camera and target handles through `camera` and `target` (both
  // null on entry); without a target, `targetNode` is null and the target values mean nothing.
  virtual void AddCameraAndTargetAndHideJoint(void* parent, void* node, void*& camera, const QString& name,
                                              Vector4 translation, Vector4 rotation, Vector4 scaling,
                                              float nearPlane, float farPlane, int noScaleInheritance,
                                              void* targetNode, void*& target, const QString& targetName,
                                              Vector4 targetTranslation, Vector4 targetRotation,
                                              Vector4 targetScaling, int targetNoScaleInheritance) = 0;
  // Never called by the library.
  virtual void AddDefaultCameraTarget(void* camera) = 0;
  virtual AnimImport* CreateAnim(const QString& name) = 0;
  virtual int CreateLayeredAnim(const QString& name, int& animation) = 0;
  virtual AnimImport* AddLayerToAnim(int animation, const QString& name) = 0;
  virtual void AddMaterial(void* material, const MaterialPhongInfo& info, bool unknownType) = 0;
  virtual void* AddMesh(void* parent, const QString& name, void* mesh, Vector4 translation, Vector4 rotation,
                        Vector4 scaling, int noScaleInheritance) = 0;
  virtual void* AddDummy(void* parent, const QString& name, Vector4 translation, Vector4 rotation,
                         Vector4 scaling, int noScaleInheritance, bool hasSkeletonBelow,
                         bool fromOtherAttribute) = 0;
  // Progress of reading, 0 to 100.
  virtual void UpdateProgress(float percent, const QString& status) = 0;
  virtual void* GetBlendshapeController(void* channel) = 0;

 protected:
  ~FBXImporterCallback() = default;
};

// Progress of an export.
class FBXExporterCallback {
 public:
  virtual void UpdateProgress(float percent, const char* status) = 0;

 protected:
  ~FBXExporterCallback() = default;
};
