#pragma once

#include "scene/Camera.h"
#include "scene/CameraFOVReader.h"

class CAnimStack;
class CAnimTrackBase;
class CAnimTrackCamera;
struct RGBAi;

class QPoint;

// A perspective camera the user animates: the views that show it keep its picture's aspect ratio
// ("Ratio" in the orientation of "Mode") and its clip planes are its own.
class CCameraAnimated : public CCamera, public CameraFOVReader {
  POM_DATA_OBJECT(CCameraAnimated)

 public:
  // Index into the ratio table: 0 32/9, 1 21/9, 2 18/9, 3 16/9, 4 16/10, 5 4/3, 6 1/1.
  static CMemberStructAtom<int32_t> __Ratio;
  // 0 landscape, 1 portrait.
  static CMemberStructAtom<int32_t> __Mode;
  static CMemberStructAtom<float> __NearClipPlane;
  static CMemberStructAtom<float> __FarClipPlane;

  // Width over height of ratio `index` in landscape (`portrait` false) or portrait; 1 for an index
  // outside 0 to 6.
  static float RatioValue(int32_t index, bool portrait);

  CCameraAnimated();
  ~CCameraAnimated() override;

  float ComputeNearClipPlane(bool reference) const override;
  float ComputeFarClipPlane(bool reference) const override;
  float GetRatio() const override;
  bool KeepsRatio() const override { return true; }
  bool CanZoomWithWheel() const override { return false; }
  bool IsAnimatedCamera() const override { return true; }
  // Whether the camera's "Constraint" is a look-at target (the camera then turns toward it).
  bool HasLookAtTargetConstraint() const override;
  bool RecordsCameraMoves() const override { return true; }
  bool HasFOVChannel() const override { return true; }
  bool NeedsSceneUniqueName() const override { return true; }
  int GetDefaultTangentType() const override { return 3; }

  // ---- Drawing (cameras/CameraAnimatedDrawing.cpp) ----
  // The body (the interface's camera mesh, 15 units long whatever the camera's scale) in grey, white
  // when selected, or in the theme's colours while its target aims it; its ghosts; its frustum
  // while ShowFrustrum. Nothing while a view looks through the camera.
  void Render() override;
  // One pick identifier for the whole body; none while a view looks through the camera.
  void RenderPick(unsigned& counter, const CElementPredicate* elements) override;
  // The body where the camera stands at `frame` of `stack`'s animation, in `colour` at `alpha`.
  void RenderGhost(float alpha, const RGBAi& colour, int frame, CAnimStack* stack);
  // Whether the frustum shows: the camera is the last selected object and the properties window is
  // the active dialog.
  bool ShowFrustrum() const;

  // ---- Tracks and field of view ----
  // The FOV channel's index and bit (after the nine move/rotate/scale channels).
  static constexpr unsigned FOVChannel = 15;
  static constexpr unsigned FOVChannelBit = 0x8000;
  // The mixed field of view of the current animation of the camera's character at `frame`
  // (CurrentFrame: the document's current frame); 30 where nothing gives one.
  float GetFOV(int frame) override;
  // Channel 15: the FOV of the camera's track in `stack` at `frame` (relative to the stack's first
  // key time, wrapped in a looping stack, clamped otherwise); 0 without a camera track or for
  // another channel.
  float GetInterpolValueFOV(unsigned channel, const CAnimStack* stack, int frame);
  float GetInterpolValueFOV(const CAnimStack* stack, int frame) override;
  // Writes the FOV of key `key` of the camera's track in `stack` (one undoable write).
  void SetFOVValue(unsigned channel, CAnimStack* stack, uint32_t key, float value);
  // A camera track.
  CAnimTrackBase* CreateTrackVirtual(CAnimStack* stack) override;
  // The object's handling, then a camera track's FOV cache is emptied.
  void OnKeyChanged(CAnimTrackBase* track) override;
  // Every camera track of the camera in the animation that `stack` belongs to.
  virtual void InvalidateAll(CAnimStack* stack);
  // "KeyList", "TInList" and "TOutList" of `track` are recomputed on their next read.
  virtual void InvalidateAll(CAnimTrackCamera* track);
  // Move, rotate, scale and FOV (0x81FF).
  void UpdateAvailableTrackMask(uint32_t& channelMask) const override;
  // From a camera track: elements with the FOV and the lock of the camera's target.
  void CopyClipboardKeyData(CClipboard::ObjectKeyData& data, const CClipboard::KeyData& request,
                            const std::vector<uint8_t>& selection, CAnimTrackBase* track, CAnimStack* stack,
                            int frame) override;

  // ---- Target, navigation and editing ----
  // The camera's "Constraint" when it is its camera target, else null.
  CController3D* GetCameraTarget() override;
  // The host's orbit turns the camera about its target.
  bool OrbitsAroundTarget(float /*amount*/) const override { return true; }
  // Rolls the camera by `step` x 0.005 radian about its viewing (Z) axis: a rotation of the
  // rotation channels in the camera's own frame through the transform core (its matrix in the rig,
  // the selected keys of the current layer in the animation), joining the current undo step.
  void OnTilt(long step) override;
  // A right click toggles the lock of the target's current key; always handled.
  bool OnRButtonDown(unsigned flags, const QPoint& point, unsigned element);
  // A copy made without its target gets a new one on its first hidden joint child.
  void OnAfterCopy(const CDataObject* source) override;
  // "Couldn't delete %1 because its corresponding target was not selected too".
  QString GetCantDeleteMessage() const override;
  // While a solve of the target in the animation turns the camera, the camera keeps the orientation
  // saved here, turned only as its look-at direction turns (the Spinner's move mode with its first
  // option, and the target locked at the current frame).
  void InitParametersForOrientationPreservationInAnimationModeForFabrikSolve() override;
  void ClearParametersUsedForOrientationPreservationInAnimationModeForFabrikSolve() override;
  bool PreservesOrientation() const { return _preserveOrientation; }
  const Mat4f& GetSavedOrientationMatrix() const { return _savedOrientationMatrix; }
  // Its pivot is editable although a target constrains it (the transform core keeps its children).
  bool CanEditPivot() const override { return true; }
  // Its reference-pose matrix counts when the reference pose changes.
  bool TakesPartInRefPoseRecomputation() const override { return true; }

 private:
  Mat4f _savedOrientationMatrix{1.f};
  bool _preserveOrientation = false;

  int32_t _ratioIndex = 3;
  int32_t _mode = 0;
  float _nearClipPlane = 15.f;
  float _farClipPlane = 30000.f;
};
