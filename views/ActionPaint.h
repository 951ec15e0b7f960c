#pragma once
// The weight brush: the interactive tool that paints skin weights in the 3D views, and its variant
// that paints the interactive zones of a blendshape face controller. The tool owns the mouse: which
// button paints, removes, selects or resizes, which modifiers hand a press back to ordinary vertex
// selection, when a brush step runs, how a stroke becomes one undo step; and it draws the brush
// under the pointer (disc, centre dot, mode icon, outline and the weight scanner's read-out). The
// weights themselves are computed by the view painter (CPomeliaViewPainter::Do), which reads the
// same settings from the skin workshop preferences.
//
// Everything runs on the GUI thread inside the GL host's event handling; brush steps run in the
// mouse handlers while the stroke's mouse action keeps the undo recording open.

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/Subscription.h"
#include "ui/buttons/InteractiveButtonBehavior.h"

#include <QCursor>
#include <QPoint>

class CCharacter;
class CScene;
class CSkinWorkshopPreferences;

class CActionPaint : public CInteractiveUserAction {
  POM_INTERACTIVE_USER_ACTION(CActionPaint)
 public:
  // The smallest radius factors of the weight brush and of the zone brush.
  static const float _sRadiusFactorMin;
  static const float _sBlendshapeRadiusFactorMin;

  CActionPaint();
  ~CActionPaint() override;

  // The main GL frame's client height x `factor` / 5, truncated to whole pixels; 0 without a main
  // frame.
  static int ComputeBrushRadius(float factor);
  // The same for a client area `clientHeight` pixels high.
  static int ComputeBrushRadius(float factor, int clientHeight);

  // A current character in the rigging state without a current pose (transform mode 5) whose
  // scene's last selected object is not a blendshape controller (nothing selected is fine).
  static bool CanActivate();
  // Whether a press must be left to ordinary vertex selection (see the source).
  static bool IsSelectingVerticesWithoutPainter();
  // The GL host's brush-resize and camera-navigation states (keyboard shortcuts held).
  static bool IsResizingBrush();
  static bool IsCamNavigating();

  void Execute(const CParamListBase&, CParamList**) override {}
  // False while the preference "HideManipWhenPaint" is set.
  bool AllowMRSManipulator() const override;
  // No system pointer over the views: the brush is the pointer.
  QCursor GetActionCursor() const override;
  bool OnLButtonDown(unsigned flags, QPoint point) override;
  bool OnLButtonUp(unsigned flags, QPoint point) override;
  bool OnMButtonDown(unsigned flags, QPoint point) override;
  bool OnMButtonUp(unsigned flags, QPoint point) override;
  bool OnRButtonDown(unsigned flags, QPoint point) override;
  bool OnRButtonUp(unsigned flags, QPoint point) override;
  bool OnMouseMove(unsigned flags, QPoint point) override;
  void OnLoseCapture() override;
  // The painter window's size slider follows the brush's radius member.
  void OnActivateAction() override;
  bool DrawTool(const QRectangle& view, int manipMode, bool suppress) override;
  bool ForceDrawToolIfMouseOutsideAView() override { return IsResizingBrush(); }
  // Light grey, red while painting through; dark grey when the current character is not in the
  // paint state.
  RGBAi GetToolColor() override;
  bool CaptureInterfaceHovering() override { return IsResizingBrush(); }
  // The first call asks the GL host for one synthetic mouse move, so that the brush shows under
  // the resting pointer as soon as the tool is on.
  void OnIdle();

  // Common handlers; `zones` is true for the zone brush.
  bool OnLButtonDownCommon(unsigned flags, QPoint point, bool zones);
  bool OnRButtonDownCommon(unsigned flags, QPoint point, bool zones);
  bool OnButtonCommon(unsigned flags, QPoint point, bool left, bool zones);
  bool OnMouseMoveCommon(unsigned flags, QPoint point, bool zones);
  bool DrawToolCommon(const QRectangle& view, int manipMode, bool suppress, bool zones);
  // Draws the brush centred on `centre` (window pixels) for a window `clientHeight` high; `hide`
  // leaves out the centre dot and the scanner's read-out.
  bool DrawBrushAt(const QPoint& centre, int clientHeight, bool hide, bool zones);
  // The brush centre of this draw, following the brush-resize state.
  QPoint ComputeRefXRefY(bool resizing);

  // Drawing pieces, in window pixels.
  static void DrawBrushBorder(int x, int y, int radius, const RGBAi& colour);
  void DrawScannerInfos(int radius, int x, int y, const RGBAi& colour, bool weights);
  static void DrawWeightInfos(int x, int y, const RGBAi& colour);
  // The scanner's label of a joint name: cut to 10 characters and "..." from 11 characters on.
  static QString ScannerLabel(const QString& name);
  // The scanner's text of a weight: ".25" for 0.2574, "1." for exactly 1.
  static QString ScannerWeightText(float weight);
  // The outline's 40 points around (x, y) with radius r.
  static std::vector<QPoint> BorderPoints(int x, int y, int radius);

  bool HasCapture() const { return _capture; }
  const QPoint& GetLastStepPoint() const { return _lastStepPoint; }

 private:
  bool _capture = false;
  QPoint _pressPoint;
  QPoint _lastStepPoint;
  QPoint _resizeRefPoint;
  QPoint _savedPointer;
  bool _resizeFlag = false;
  bool _idleFlag = false;
  CSubscription<CActionPaint> _idleSubscription;
};

// The zone brush: paints the interactive zones of the selected face controller.
class CActionPaintBlendshapesZones : public CActionPaint {
  POM_INTERACTIVE_USER_ACTION(CActionPaintBlendshapesZones)
 public:
  // A current character in the paint state whose last selected object is a face controller or a
  // target placement of one.
  static bool CanActivate();

  bool OnLButtonDown(unsigned flags, QPoint point) override;
  bool OnLButtonUp(unsigned flags, QPoint point) override;
  bool OnRButtonDown(unsigned flags, QPoint point) override;
  bool OnRButtonUp(unsigned flags, QPoint point) override;
  bool OnMouseMove(unsigned flags, QPoint point) override;
  void OnActivateAction() override;
  bool DrawTool(const QRectangle& view, int manipMode, bool suppress) override;
};

// Switches the brush on and off: ends either brush when one is on, else begins the zone brush when
// it can be, else the weight brush when it can be.
class CActionActivatePaint : public CUserAction {
  POM_USER_ACTION(CActionActivatePaint)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // In the rigging interface context.
  static bool CanSelfExec();
  static void SelfExec();
};

// The skin workshop's painter button (and the base of the face window's zone button): pushed while
// its brush is on, enabled while the brush can start. It also keeps "PaintTool" in step with the
// active tool.
class CInteractiveButtonBehaviorPaint : public CInteractiveButtonBehavior {
 public:
  CInteractiveButtonBehaviorPaint(CRenderControl* button, const CUserActionInfoBase& registration);

  // A current character in the paint state whose last selected object is a joint.
  bool CanActivate() override;
  const CUserActionInfoBase* GetRelatedShortcuttableAction() override {
    return &CActionActivatePaint::ActionInfo;
  }
  void OnNotified() override;
};

namespace painttool {

// Writes "PaintTool" from the active tool: 0 none, 1 the weight brush, 2 the zone brush; another
// tool leaves it alone. Run on every "Interactive Command Changed" by the painter button and the
// painter window.
void UpdatePaintTool();
// The skin workshop preferences (made on first use).
CSkinWorkshopPreferences* Preferences();
// The dialog manager's current character and scene, or null.
CCharacter* CurrentCharacter();
CScene* CurrentScene();
// The current character is in the paint state: rigging, no current pose (transform mode 5).
bool InPaintState(const CCharacter* character);
// The current paint mode: "PaintModeRigid" while the current character is in start mode,
// "PaintMode" otherwise.
int CurrentPaintMode();
bool CurrentInStartMode();

}  // namespace painttool
