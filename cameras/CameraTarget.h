#pragma once

#include "rig/Looker.h"

#include <QString>

class CAnimTrackBase;
class CCameraAnimated;

// The look-at target of an animated camera: a look-at controller whose chain runs from the camera
// (its root) to a hidden joint placed in front of it. While the target's key is locked it aims the
// camera. It is drawn as a solid arrow from the camera to the target, hidden while a view looks
// through its camera, and its name is unique over the whole scene.
class CCameraTarget : public CLooker {
  POM_DATA_OBJECT(CCameraTarget)

 public:
  // How far in front of the camera a new or rolled-back target is placed.
  static constexpr float _sDefaultDistance = 40.f;

  // The arrow's geometry, in world units.
  static constexpr int ArrowSegments = 60;
  static constexpr float ArrowTubeStart = 26.f;
  static constexpr float ArrowHeadLength = 4.f;
  static constexpr float ArrowTubeRadius = 1.f;
  static constexpr float ArrowHeadRadius = 3.f;
  static constexpr float PickDiskRadius = 6.f;

  // Sets bit 0x80 of "Flags": the target is picked only by the passes that ask for such objects.
  CCameraTarget();
  ~CCameraTarget() override;

  // Whether an importer made this target itself because the file had none (its keys then stay
  // unlocked). Not stored.
  bool IsDefaultTarget() const { return _isDefaultTarget; }
  void SetDefaultTarget(bool isDefault) { _isDefaultTarget = isDefault; }

  // The animated camera the target aims (its chain root), or null.
  CCameraAnimated* GetCamera() const;

  // Two unit vectors perpendicular to the unit direction `d` and to each other: e1 from the world X
  // axis crossed with d (the Y axis instead when d lies along X), e2 = d x e1.
  static void ArrowFrame(const Vec3f& d, Vec3f& e1, Vec3f& e2);

  // Drawn in the controller colours: the arrow from the camera to the target; nothing while a
  // view looks through the camera.
  void Render() override;
  // The arrow and a disk of radius 6 at the target facing the viewer, in the pick colour.
  void RenderPick(unsigned& pickId, const CElementPredicate* predicate) override;
  // Only together with its camera, and when the object base allows it.
  bool CanDelete() const override;
  // "Couldn't delete %1 because its corresponding camera was not selected too".
  QString GetCantDeleteMessage() const override;
  // A target read from a file locks every key of its new track, each write recorded for undo; a
  // default target keeps its keys unlocked.
  void FBXIMPORT_SpecialKeyProcessingAtTrackCreation(CAnimTrackBase* track);
  // The look-at solve with the hidden joint on the target; when the camera saved its orientation
  // and `keyIndex` is a selected key of the current layer, the camera keeps its saved orientation
  // turned only by the change of its look-at direction toward the target.
  void FabrikSolve(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, float angle,
                   const CMRSKey& goal, std::vector<CMRSKey>& out, Quatf& endRotation, unsigned flags,
                   const Quatf& keepRotation, const std::vector<bool>& inheritsScale, int keyIndex) override;
  int GetDefaultTangentType() const override { return 3; }
  // The nine move, rotate and scale channels.
  bool HasAngleChannel(unsigned channel) const override;
  // Unique over the whole scene, as its camera's name is.
  bool NeedsSceneUniqueName() const override { return true; }

 private:
  // Draws the arrow (and, for picking, the disk) in the render engine's current colour.
  void DrawArrow(bool pick);

  bool _isDefaultTarget = false;
};
