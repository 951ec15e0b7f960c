#pragma once

// Services of the camera and rig folders that the FBX import needs while it builds cameras: the
// hidden joint a camera aims at and the look-at target on the chain between them.

class CAnimTrackBase;
class CCameraAnimated;
class CDataObject;
class CObject3D;
class QString;

struct CFbxImportHooks {
  // A new hidden joint for a camera's look-at chain, not yet parented. While unset, cameras are
  // imported without their file's target (and without a default one).
  CObject3D* (*createHiddenJoint)() = nullptr;
  // A new look-at target under `parent` on the chain from `camera` to `hiddenJoint`, named `name`
  // (unique among its siblings), placed once from the chain's current position. While unset, the
  // camera has no target.
  CObject3D* (*addFileCameraTarget)(CCameraAnimated* camera, CObject3D* hiddenJoint, CDataObject* parent,
                                    const QString& name) = nullptr;
  // Gives a camera of a character the application's default target and hidden joint, as the
  // add-camera command does, marked as a default target so that its keys stay unlocked. While
  // unset, a camera without a target in the file stays without one.
  void (*addDefaultCameraTarget)(CCameraAnimated* camera) = nullptr;
  // Runs on a track that an imported animation gave a camera's target or hidden joint on a layer of
  // the camera: a target read from the file locks every key of it. While unset, the keys stay as
  // made.
  void (*processImportedTrack)(CObject3D* object, CAnimTrackBase* track) = nullptr;
};

CFbxImportHooks& FbxImportHooks();
