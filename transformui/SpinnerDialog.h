#pragma once

#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ValueTypes.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/RenderDialog.h"

#include <atomic>
#include <memory>
#include <vector>

class CCharacter;
class CObject3D;
class CPomeliaView;
class CRenderSpinnerBlendshapesQuadrant;
class CRenderSpinnerButtonCorolla;
class CRenderSpinnerCircularSliderTweenMachine;
class CRenderSpinnerZone;
class CScene;
class CSpinnerButtonValueBase;
class CSpinnerPreferences;
class CSpinnerToggleBehavior;
struct InterfaceTexture;

// The Spinner window: a fixed pad drawn from one picture, with drag zones and small buttons lying
// over it as child controls. It follows the selection: the zone set (standard, IK, scale, reverse
// foot) and the buttons shown depend on the Spinner mode and the last selected object, and each
// refresh writes the preferences' "TransformMode" and, for blendshape selections, "Mode".
//
// Its statics are what the gizmo, the transform core and the frames of the transform tools ask of
// the Spinner: the mode they use (GetMRSMode), whether an object may be transformed in a mode
// (answered from the object's transform mode, the interface context, the pivot switches and, in the
// animation, the current layer's keys and tracks), and the snapping of dragged points. The window
// runs on the GUI thread; the statics on the GUI thread and the thread of the running action; no
// lock.
class CSpinnerDialog : public CRenderDialog, public CRefOwner {
 public:
  static CDialogReg<CSpinnerDialog> DialogReg;
  // Texts of the window and its controls.
  enum : unsigned {
    TitleText = 677,
    RailsText = 653,
    AttenuationText = 620,
    TweenText = 675,
    HelpText = 141,
    SettingsText = 144,
  };
  // The twenty buttons, in creation order.
  enum EButton : int {
    ButtonMove = 0,
    ButtonRotate,
    ButtonScale,
    ButtonRotateInherentChildren,
    ButtonScaleCompensate,
    ButtonPivot,
    ButtonLocal,
    ButtonWorld,
    ButtonScreen,
    ButtonDiscrete,
    ButtonCalibration,
    ButtonPointOfView,
    ButtonCreateFace,
    ButtonFaceDrawer,
    ButtonRFGlued,
    ButtonRFFlat,
    ButtonStickyAim,
    ButtonStickySecond,
    ButtonStickySecondDirection,
    ButtonRewindTarget,
    ButtonCount
  };
  // Zone sets.
  enum EZoneSet : int { ZonesStandard = 0, ZonesIK, ZonesScale, ZonesReverseFoot, ZoneSetCount };

  explicit CSpinnerDialog(CRenderControl* parent);
  ~CSpinnerDialog() override;

  // The title buttons (help, settings) and the blendshape sight's picture.
  void Init() override;
  QString GetManualEntryURL() const override;
  // The pad; in the blendshape modes the sliders' background over it.
  void Paint() override;
  // UpdateMode, UpdateTransformMode, the zone sets and SetModeButtons, then the button groups;
  // only while the window is dirty.
  void OnRefresh() override;
  void OnSelectionChanged() override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;

  // A blendshape face controller selected last turns a move/rotate/scale mode into 5; a blendshape
  // of a face controller selected last in the rigging context gives 7; any other selection ends a
  // blendshape mode, back to the move/rotate/scale mode used last. Then the face-drawer button is
  // enabled by its availability.
  void UpdateMode();
  // "TransformMode": 1 without a selection, 7 when it holds no object or only meshes that are not
  // skinned, else the last selected 3D object's current transform mode (which also sets
  // _pivotLikeBehavior). In the animation context a blendshape mode ends. Clears the dirty flag.
  void UpdateTransformMode();
  // Shows the buttons of `mode`'s group (move/rotate/scale or blendshape) and hides the others.
  void SetModeButtons(unsigned mode);
  // Rotate mode with a current layer and an IK controller (not a look-at controller) selected last.
  bool IsIK() const;
  // The same with a reverse-foot controller.
  bool IsRF() const;

  bool IsDirty() const { return _dirty; }
  CRenderSpinnerButtonCorolla* GetButton(int index) const;
  const std::vector<CRenderSpinnerZone*>& GetZones(int set) const;
  const std::vector<CRenderSpinnerBlendshapesQuadrant*>& GetQuadrants() const { return _quadrants; }
  CRenderSpinnerCircularSliderTweenMachine* GetTweenSlider() const { return _tweenSlider; }
  // The attenuation slider (CRenderSpinnerCircularSliderBlendshapeChannelAttenuation) and the
  // blendshape rails (CRenderSpinnerBlendshapesSliders), classes of the views.
  CRenderControl* GetAttenuationSlider() const { return _attenuationSlider; }
  CRenderControl* GetBlendshapeSliders() const { return _blendshapeSliders; }
  CRenderSpinnerButtonCorolla* GetHelpButton() const { return _helpButton; }
  CRenderSpinnerButtonCorolla* GetSettingsButton() const { return _settingsButton; }
  CSpinnerButtonValueBase* GetModeValueGroup() const;
  // Whether the camera group (calibration, point of view) is active.
  bool IsCameraGroupActive() const;

  // The open Spinner window, or null.
  static CSpinnerDialog* FindOpen();
  // Whether the quadrants are pushed (upper left, upper right, lower left, lower right), written to
  // `out` when the window is open; `out` is left as it is otherwise.
  static void GetSelectedBlendshapeZones(std::vector<bool>& out);
  // True when the cursor hovers the open Spinner window or one of its controls.
  static bool GetHoveringInfo();

  // Spinner modes (the Spinner preferences' "Mode"); 5 to 8 are the blendshape modes.
  enum ESpinnerMode : int {
    ModeMove = 0,
    ModeRotate = 1,
    ModeScale = 2,
    ModeRotateKeepChildren = 3,
    ModeScaleCompensated = 4,
    ModeBlendshapeFace = 5,
    ModeBlendshapeSight = 6,
    ModeBlendshapeSetup = 7,
    ModeBlendshapeGroup = 8,
  };
  // 1 for the blendshape modes 5 to 8, else 0.
  static int GetModeGroup(int mode) {
    return mode >= ModeBlendshapeFace && mode <= ModeBlendshapeGroup ? 1 : 0;
  }
  // Snapping requests of Snap.
  enum ESnapObjectMode : int { SnapNone = 0, SnapPlaneOriginMode = 1, SnapPlaneXFacingCamera = 2 };
  // Axes handed to the plane-origin snapping.
  enum ESnapAxis : int { SnapAxisX = 0, SnapAxisY = 1, SnapAxisZ = 2 };

  // CanTransformObject of the scene's last selected object when it is a 3D object; 0 without a
  // scene, without a selection or when the last selected object is no 3D object.
  static int CanTransform(CScene* scene, int axisType, int mode);
  // 0 when `object` cannot be transformed in `mode` (-1: the current Spinner mode) on `axisType` (0
  // to 2 one axis, 3 all three), otherwise a non-zero code: the mode in which its transform is
  // edited (its GetCurrentTransformMode, 1 to 6), 7 for a scale of a free selection in the rigging
  // context, 8 for the blendshape modes.
  static int CanTransformObject(CObject3D* object, CScene* scene, int axisType, int mode);

  // The mode the rest of the program uses: the preferences' "Mode", except that with
  // "ComboMoveRotateMode" on the rotate modes read as move (the 3D gizmo moves while the Spinner
  // rotates) unless the scene's gizmo runs a drag started from a Spinner zone or the cursor hovers
  // the open Spinner window. The hover test repaints the views when its answer changes.
  static int GetMRSMode();
  // The cursor hovered the Spinner at the last hover test of GetMRSMode.
  static bool _wasHovering;
  // The last selected object asks the Spinner to behave as in pivot editing (reverse-foot
  // locators); kept from the last refresh that had a 3D object selected.
  static bool _pivotLikeBehavior;

  // Snaps `point` in place: SnapPlaneOriginMode with SnapPlaneOrigin, SnapPlaneXFacingCamera with
  // SnapPlaneXWithCameraFacingCriteria; SnapNone clears the snapping state; any other request
  // changes nothing. Repaints the views when the state changed; returns the state.
  static unsigned Snap(Vec4f& point, int snapMode, int axis);
  // In the view of the current scene under the cursor, when its camera shows the grid: moves
  // `point` onto the world axes that pass within the skeleton preferences'
  // "SnapAxisPixelThreshold" pixels of it on screen, as far as the camera lets them snap (a
  // perspective view snaps onto the origin only). The snapping state becomes the bits (1 << axis)
  // the move snapped to; 0 when nothing snaps, also without a view, a grid or a mouse ray. `axis`
  // is the axis of the drag.
  static void SnapPlaneOrigin(Vec4f& point, int axis);
  // SnapPlaneOrigin in `view` (nothing snaps without a view).
  static void SnapPlaneOriginInView(CPomeliaView* view, Vec4f& point, int axis);
  // Sets the x of `point` to 0 (state 8) when it lies within "SnapAxisPixelThreshold" pixels of the
  // plane x = 0 in the focused view, whose camera shows the grid, is not the Right or Left view and
  // stands within 22.5 degrees of the Z axis about the vertical; only while the current character
  // (when there is one) is in its bind or build pose. Changes nothing otherwise.
  static void SnapPlaneXWithCameraFacingCriteria(Vec4f& point);
  // The snapping state of the running move (bit 1 << axis per snapped axis, 8 for the X plane);
  // cleared when a gizmo drag ends.
  static unsigned _snappingToAxis;

 private:
  void LoadZones(int set, const char* prefix, int count);
  void LoadButtons();
  void LoadBlendShapeZones();
  // Creates the blendshape rails and the attenuation slider (they read the blendshape model).
  void LoadBlendshapeControls();
  void FollowCurrent();
  CSpinnerToggleBehavior* ToggleOf(int button) const;

  CReference<CSpinnerPreferences> _preferences{this};
  // The dialog manager's current scene, character and pose as last seen, and the scene's and the
  // character's members the window watches.
  CReference<CDataObject> _scene{this};
  CReference<CDataObject> _character{this};
  CReference<CDataObject> _pose{this};
  std::atomic<bool> _dirty{true};
  InterfaceTexture* _window = nullptr;
  InterfaceTexture* _background = nullptr;
  InterfaceTexture* _slidersBackground = nullptr;
  InterfaceTexture* _empty = nullptr;
  std::vector<std::unique_ptr<CSpinnerButtonValueBase>> _valueGroups;
  std::vector<CRenderSpinnerZone*> _zones[ZoneSetCount];
  std::vector<CRenderSpinnerBlendshapesQuadrant*> _quadrants;
  CRenderControl* _blendshapeSliders = nullptr;
  CRenderControl* _attenuationSlider = nullptr;
  CRenderSpinnerCircularSliderTweenMachine* _tweenSlider = nullptr;
  std::vector<CRenderSpinnerButtonCorolla*> _buttons;
  CRenderSpinnerButtonCorolla* _helpButton = nullptr;
  CRenderSpinnerButtonCorolla* _settingsButton = nullptr;
};
