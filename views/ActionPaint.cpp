/*
 * Turns mouse input into strokes of two brushes, one for skin weights and one for blendshape
 * zones. Both run through the same Common methods, which take a zones flag and read mode, radius
 * and alt state from the skin workshop preferences. A press takes the capture and, outside select
 * mode, opens a mouse action; moves that go far enough paint or resize; a release ends in
 * OnLoseCapture, which closes the action and frees the capture. The painttool functions hold the
 * shared queries and keep the stored tool in step with the active one.
 */
#include "views/ActionPaint.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/HeldModifiers.h"
#include "app/workspace/WorkspaceManager.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "mesh/Mesh.h"
#include "mesh/VertexSelectionActions.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/NotifyDispatcher.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostInput.h"
#include "ui/core/ViewInputReceiver.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"
#include "views/PainterDialog.h"
#include "views/PomeliaViewPainter.h"

#include <algorithm>
#include <cmath>
#include <memory>

CInteractiveUserActionInfo<CActionPaint> CActionPaint::ActionInfo("CActionPaint", 0x10);
CInteractiveUserActionInfo<CActionPaintBlendshapesZones> CActionPaintBlendshapesZones::ActionInfo(
    "CActionPaintBlendshapesZones", 0x10);
CUserActionInfo<CActionActivatePaint> CActionActivatePaint::ActionInfo("CActionActivatePaint", 0x21);

// In a view 1000 high, ComputeBrushRadius turns 0.1 into 20 pixels; the zone brush may go down to
// 0.01, which is 2 pixels.
const float CActionPaint::_sRadiusFactorMin = 0.1f;
const float CActionPaint::_sBlendshapeRadiusFactorMin = 0.01f;

namespace {

constexpr unsigned kLeft = CHostInput::FlagLeft;
constexpr unsigned kRight = CHostInput::FlagRight;
constexpr unsigned kMiddle = CHostInput::FlagMiddle;
constexpr unsigned kControl = CHostInput::FlagControl;

// Prefers the host that is rendering and falls back on the main one. Both may be absent, so
// callers have to check for null.
CCustomControlGL* Host() {
  return RenderingGLHost() ? RenderingGLHost() : MainGLHost();
}

CControlHost* Controls() {
  CCustomControlGL* host = Host();
  return host ? host->GetControlHost() : nullptr;
}

// Returns the object that owns the last selection. A missing scene and an empty selection both
// give null, which the weight brush accepts and the zone brush refuses.
CDataObject* LastSelectedObject(CScene* scene) {
  CSelectionManager* selections = scene ? CSelectionManager::Get(scene) : nullptr;
  CSelection* last = selections ? selections->GetLastSelection() : nullptr;
  return last ? last->GetParent() : nullptr;
}

bool IsFaceControllerOrItsPlacement(const CDataObject* object) {
  if (!object) return false;
  if (object->IsKindOf(CBlendshapeFaceController::ClassReg())) return true;
  if (object->IsKindOf(CBlendshapeInfoBlendshape::ClassReg())) {
    const CBlendshapeController* controller =
        static_cast<const CBlendshapeInfoBlendshape*>(object)->GetBlendshapeController();
    // A placement counts only when its controller is a face controller; one without a controller
    // does not.
    return controller && controller->IsKindOf(CBlendshapeFaceController::ClassReg());
  }
  return false;
}

// The radius member and the smallest factor of a brush.
float RadiusFactor(const CSkinWorkshopPreferences* preferences, bool zones) {
  // A factor of 0 also makes the step threshold in OnMouseMoveCommon 0, so a move of a single
  // pixel is then a step.
  if (!preferences) return 0.f;
  return zones ? preferences->GetBlendshapeRadiusFactor() : preferences->GetRadiusFactor();
}

// Writes the current paint mode (the rigid one in start mode).
void WriteCurrentPaintMode(int mode) {
  CSkinWorkshopPreferences* preferences = painttool::Preferences();
  if (!preferences) return;
  // Must pick the same member as CurrentPaintMode reads, or the saving and restoring of the mode
  // in OnButtonCommon would change the wrong one.
  if (painttool::CurrentInStartMode())
    SetMemberValue(preferences, CSkinWorkshopPreferences::__PaintModeRigid, int32_t(mode));
  else
    SetMemberValue(preferences, CSkinWorkshopPreferences::__PaintMode, int32_t(mode));
}

// The left press clears this flag and the right press sets it; the moves that follow read it to
// tell which kind of stroke is running.
void SetAltMode(bool alt) {
  if (CSkinWorkshopPreferences* preferences = painttool::Preferences())
    SetMemberValue(preferences, CSkinWorkshopPreferences::__IsAltMode, alt);
}

// One brush step of the view painter at `point`.
bool BrushStep(bool scanning, QPoint point) {
  CPomeliaViewPainter* painter = CPomeliaViewPainter::Get();
  CCustomControlGL* host = Host();
  if (host) {
    // The guard lives until DoAt has returned, so the host stays current for the whole step.
    EnsureCurrent current(host);
    return painter->DoAt(scanning, point);
  }
  return painter->DoAt(scanning, point);
}

void TakeCapture(CInteractiveUserAction* tool) {
  if (CControlHost* controls = Controls()) controls->SetCaptureAction(tool);
}

// Gives up the capture only if this tool still holds it, so a brush that ends late does not take
// it from its successor.
void ReleaseCapture(CInteractiveUserAction* tool) {
  CControlHost* controls = Controls();
  if (controls && controls->GetCaptureAction() == tool) controls->SetCaptureAction(nullptr);
}

void SetPointer(const QPoint& point) {
  if (CCustomControlGL* host = Host()) host->SetCursorPos(point);
}

// Without a host the result is the point (0, 0).
QPoint Pointer() {
  QPoint point;
  if (CCustomControlGL* host = Host()) host->GetCursorPos(&point);
  return point;
}

// Keeps "PaintTool" in step with the active tool even while no painter button or window shows:
// made with the first brush and kept while its dispatcher lives (a dispatcher that goes away
// empties the subscription, and the next brush subscribes to the new one).
class PaintToolFollower {
 public:
  static void Ensure() {
    static std::unique_ptr<PaintToolFollower> follower;
    static CNotifyDispatcher* dispatcher = nullptr;
    // Both tests are needed: the first call has no follower yet, and a later one may find that the
    // dispatcher has been replaced.
    if (follower && dispatcher == CNotifyDispatcher::Get()) return;
    follower.reset(new PaintToolFollower);
    dispatcher = CNotifyDispatcher::Get();
  }

 private:
  PaintToolFollower()
      : _subscription(CUserActionManager::InteractiveCommandChangedEvent, this, &PaintToolFollower::Follow) {}
  void Follow() { painttool::UpdatePaintTool(); }
  CSubscription<PaintToolFollower> _subscription;
};

}  // namespace

// ---- shared state ---------------------------------------------------------------------------

namespace painttool {

CSkinWorkshopPreferences* Preferences() {
  return CSkinWorkshopPreferences::Find();
}

// The kind is checked before the cast, so an object of another class reads as no character, just
// like a missing dialog manager.
CCharacter* CurrentCharacter() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  return character && character->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(character)
                                                                  : nullptr;
}

CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

// A null character is not in the paint state. OnMouseMoveCommon expects the same value 5 from the
// spinner preferences before it paints.
bool InPaintState(const CCharacter* character) {
  return character && character->GetCurrentTransformMode(false) == 5;
}

bool CurrentInStartMode() {
  const CCharacter* character = CurrentCharacter();
  return character && character->IsStartMode();
}

// Two modes are stored, and start mode decides which one applies, so the result can change without
// any write when the character enters or leaves start mode. Without preferences it is 0.
int CurrentPaintMode() {
  const CSkinWorkshopPreferences* preferences = Preferences();
  if (!preferences) return 0;
  return CurrentInStartMode() ? preferences->GetPaintModeRigid() : preferences->GetPaintMode();
}

// Maps the active tool to the stored value. No tool clears it and a brush sets its own value, but
// any other tool returns early: a camera move that sets the brush aside for a moment leaves the
// stored value as it was.
void UpdatePaintTool() {
  CUserActionManager* manager = CUserActionManager::GetOrNot();
  CSkinWorkshopPreferences* preferences = Preferences();
  if (!manager || !preferences) return;
  const CInteractiveUserAction* tool = manager->GetActiveTool();
  uint8_t value = 0;
  if (!tool)
    value = CSkinWorkshopPreferences::PaintToolNone;
  else if (&tool->GetActionInfo() == &CActionPaint::ActionInfo)
    value = CSkinWorkshopPreferences::PaintToolWeights;
  else if (&tool->GetActionInfo() == &CActionPaintBlendshapesZones::ActionInfo)
    value = CSkinWorkshopPreferences::PaintToolZones;
  else
    return;
  // Runs on tool changes and on button notifications, so an unchanged value is not written again.
  if (preferences->GetPaintTool() != value)
    SetMemberValue(preferences, CSkinWorkshopPreferences::__PaintTool, value);
}

}  // namespace painttool

// ---- CActionPaint ---------------------------------------------------------------------------

CActionPaint::CActionPaint()
    : _idleSubscription(CNotifyDispatcher::IdleNotifier, this, &CActionPaint::OnIdle) {
  PaintToolFollower::Ensure();
}

// Without this the control host would go on holding a pointer to a destroyed brush.
CActionPaint::~CActionPaint() {
  ReleaseCapture(this);
}

int CActionPaint::ComputeBrushRadius(float factor) {
  const CCustomControlGL* host = MainGLHost();
  return host ? ComputeBrushRadius(factor, host->height()) : 0;
}

int CActionPaint::ComputeBrushRadius(float factor, int clientHeight) {
  return static_cast<int>(static_cast<float>(clientHeight) * factor / 5.f);
}

// Having nothing selected is fine. A blendshape controller as the last selection is refused, which
// leaves a face controller to the zone brush.
bool CActionPaint::CanActivate() {
  const CCharacter* character = painttool::CurrentCharacter();
  if (!painttool::InPaintState(character)) return false;
  const CDataObject* last = LastSelectedObject(painttool::CurrentScene());
  return !last || !last->IsKindOf(CBlendshapeController::ClassReg());
}

// Tells whether a press belongs to ordinary vertex selection. The press handlers then return false
// before they change anything.
bool CActionPaint::IsSelectingVerticesWithoutPainter() {
  const CSkinWorkshopPreferences* preferences = painttool::Preferences();
  // The brush selects by painting: nothing is handed back.
  if (preferences && preferences->GetPaintTool() == CSkinWorkshopPreferences::PaintToolWeights &&
      painttool::CurrentPaintMode() == CSkinWorkshopPreferences::PaintModeSelect)
    return false;
  std::vector<CSelection*> vertexSelections;
  CScene* scene = painttool::CurrentScene();
  if (CSelectionManager* selections = scene ? CSelectionManager::Get(scene) : nullptr)
    selections->GetSelectionList(vertexSelections, &CMesh::__VertexArray);
  // Shift hands the press over even when no vertices are selected yet.
  if (heldmodifiers::IsHeld(Qt::ShiftModifier)) return true;
  // Control and Alt only modify an existing selection, so without selected vertices the brush
  // keeps the press.
  if (vertexSelections.empty()) return false;
  if (heldmodifiers::IsHeld(Qt::ControlModifier)) return true;
  return heldmodifiers::IsHeld(Qt::AltModifier);
}

// Asks the host's input on each call, so the answer can change in the middle of a drag.
bool CActionPaint::IsResizingBrush() {
  CCustomControlGL* host = Host();
  return host && host->GetInput().IsBrushResizeShortcutActive();
}

bool CActionPaint::IsCamNavigating() {
  CCustomControlGL* host = Host();
  return host && host->GetInput().IsNavShortcutActive();
}

// The manipulator stays available unless the preferences ask for it to be hidden.
bool CActionPaint::AllowMRSManipulator() const {
  const CSkinWorkshopPreferences* preferences = painttool::Preferences();
  return !preferences || !preferences->GetHideManipWhenPaint();
}

QCursor CActionPaint::GetActionCursor() const {
  // The render engine's empty cursor once its cursors are read; a blank one before.
  return CRenderEngine::_cursorFilesRead.isEmpty() ? QCursor(Qt::BlankCursor) : CRenderEngine::_cursorEmpty;
}

// The first match wins: dark grey for a character outside the paint state, red for painting front
// and back, light grey otherwise. Having no character does not give dark grey.
RGBAi CActionPaint::GetToolColor() {
  const CCharacter* character = painttool::CurrentCharacter();
  if (character && !painttool::InPaintState(character)) return RGBAi{55, 55, 54, 255};
  const CSkinWorkshopPreferences* preferences = painttool::Preferences();
  if (preferences && preferences->GetFrontBackPaint()) return RGBAi{244, 67, 54, 255};
  return RGBAi{224, 224, 224, 255};
}

void CActionPaint::OnActivateAction() {
  if (CPainterDialog* dialog = CPainterDialog::FindOpen()) dialog->FollowBrush(false);
}

// Sends one fake mouse event and sets the flag; while it is set, further idle rounds send nothing,
// so events do not pile up.
void CActionPaint::OnIdle() {
  if (_idleFlag) return;
  _idleFlag = true;
  CCustomControlGL::SendFakeMouseEventFromThread();
}

bool CActionPaint::OnLButtonDown(unsigned flags, QPoint point) {
  return OnLButtonDownCommon(flags, point, false);
}

bool CActionPaint::OnRButtonDown(unsigned flags, QPoint point) {
  return OnRButtonDownCommon(flags, point, false);
}

bool CActionPaint::OnLButtonUp(unsigned flags, QPoint point) {
  return OnButtonCommon(flags, point, true, false);
}

bool CActionPaint::OnRButtonUp(unsigned flags, QPoint point) {
  return OnButtonCommon(flags, point, false, false);
}

bool CActionPaint::OnMouseMove(unsigned flags, QPoint point) {
  return OnMouseMoveCommon(flags, point, false);
}

bool CActionPaint::DrawTool(const QRectangle& view, int manipMode, bool suppress) {
  return DrawToolCommon(view, manipMode, suppress, false);
}

// Starts a left stroke. The press is captured even when no stroke can begin, because a drag that
// resizes the brush needs the capture too.
bool CActionPaint::OnLButtonDownCommon(unsigned flags, QPoint point, bool zones) {
  if (IsSelectingVerticesWithoutPainter()) return false;
  const int mode = painttool::CurrentPaintMode();
  SetAltMode(false);
  if (!IsResizingBrush() && painttool::InPaintState(painttool::CurrentCharacter())) {
    CUserActionManager* manager = CUserActionManager::Get();
    // Select mode opens no mouse action here, and OnLoseCapture closes none in that mode; the two
    // have to stay in agreement.
    if (!zones && mode == CSkinWorkshopPreferences::PaintModeSelect) {
      // A plain press starts a new vertex selection; Control or Alt extends the current one.
      if (!(flags & kControl) && !heldmodifiers::IsHeld(Qt::AltModifier)) {
        if (CScene* scene = painttool::CurrentScene())
          manager->ExecuteAction(CActionDeselectAll_NotForCopySkin_Geometry::ActionInfo,
                                 CParamList(1, new CParameterDirect<CScene*>(scene)), nullptr);
      }
    } else {
      manager->BeginMouseAction(GetActionInfo());
    }
    // Paints at the press itself, so a click without any move still leaves a mark.
    BrushStep(false, point);
  }
  TakeCapture(this);
  _capture = true;
  _pressPoint = point;
  // The first move is measured from the press, where a step has just been made.
  _lastStepPoint = point;
  return true;
}

// Starts an alt stroke. The mouse action is opened before the resize and paint state tests, so it
// may stay open without a step until OnLoseCapture ends it.
bool CActionPaint::OnRButtonDownCommon(unsigned, QPoint point, bool zones) {
  if (IsSelectingVerticesWithoutPainter()) return false;
  const int mode = painttool::CurrentPaintMode();
  SetAltMode(true);
  if (mode != CSkinWorkshopPreferences::PaintModeSelect || zones)
    CUserActionManager::Get()->BeginMouseAction(GetActionInfo());
  // In the aim and smooth modes the weight brush takes no step here, and OnMouseMoveCommon skips
  // their alt drags in the same way.
  if (!IsResizingBrush() &&
      (zones || mode == CSkinWorkshopPreferences::PaintModeSelect ||
       mode == CSkinWorkshopPreferences::PaintModeAdd) &&
      painttool::InPaintState(painttool::CurrentCharacter()))
    BrushStep(false, point);
  TakeCapture(this);
  _capture = true;
  _pressPoint = point;
  _lastStepPoint = point;
  return true;
}

// Only captures: moves with the middle button held are skipped, so nothing is painted or resized.
bool CActionPaint::OnMButtonDown(unsigned, QPoint point) {
  if (IsSelectingVerticesWithoutPainter()) return false;
  TakeCapture(this);
  _capture = true;
  _pressPoint = point;
  _lastStepPoint = point;
  return true;
}

bool CActionPaint::OnMButtonUp(unsigned flags, QPoint point) {
  // Only a release on the exact point of the press counts as a click and picks an object. This has
  // to run before OnButtonCommon, which ends the capture tested here.
  if (_capture && point == _pressPoint) {
    CCustomControlGL* host = Host();
    if (CViewInputReceiver* views = host ? host->GetInput().GetViewReceiver() : nullptr)
      views->PickObjectUnderMouse(flags, point);
  }
  return OnButtonCommon(flags, point, false, false);
}

bool CActionPaint::OnButtonCommon(unsigned, QPoint, bool left, bool zones) {
  // Cleared on every release, even one whose press was not captured.
  CPomeliaViewPainter::Get()->ClearPaintTargetsMap();
  if (!_capture) return false;
  // Read before the zone brush overwrites it, so that the value can be put back at the end.
  const int mode = painttool::CurrentPaintMode();
  // The zone brush always closes its stroke, whatever mode the weight brush left behind.
  if (zones) WriteCurrentPaintMode(CSkinWorkshopPreferences::PaintModeAdd);
  if (left && !IsResizingBrush() && mode == CSkinWorkshopPreferences::PaintModeSelect && !zones) {
    if (CScene* scene = CWorkspaceManager::Get()->GetCurrentScene<CScene>())
      if (CSelectionManager* selections = CSelectionManager::Get(scene))
        selections->DeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection();
  }
  // A drag that resized the brush leaves the pointer where it was before the resizing began.
  if (_resizeFlag) SetPointer(_savedPointer);
  OnLoseCapture();
  // OnLoseCapture reads the mode again, so the temporary one must stand until it returns. If the
  // weight brush left select mode behind, it becomes add, the mouse action is closed, and select
  // is written back.
  if (zones) WriteCurrentPaintMode(mode);
  return true;
}

void CActionPaint::OnLoseCapture() {
  if (painttool::CurrentPaintMode() != CSkinWorkshopPreferences::PaintModeSelect) {
    CUserActionManager* manager = CUserActionManager::GetOrNot();
    // The open check matters for a left press made while resizing, which took the capture without
    // opening a mouse action.
    if (manager && manager->IsMouseActionOpen()) manager->EndMouseAction();
  }
  ReleaseCapture(this);
  _capture = false;
}

bool CActionPaint::OnMouseMoveCommon(unsigned flags, QPoint point, bool zones) {
  // A button is down but its press was handed back, so the moves of that drag are handed back as
  // well.
  if ((flags & (kLeft | kRight | kMiddle)) && !_capture) return false;
  const CSkinWorkshopPreferences* preferences = painttool::Preferences();
  const bool resizing = IsResizingBrush();
  const int mode = painttool::CurrentPaintMode();
  bool skip = false;
  bool scanner = false;
  if (_capture) {
    if (flags & kMiddle)
      skip = true;
    else if (!resizing && preferences && preferences->GetIsAltMode() &&
             (mode == CSkinWorkshopPreferences::PaintModeAim ||
              mode == CSkinWorkshopPreferences::PaintModeSmooth))
      skip = true;
  } else {
    // With no capture, only the scanner of the weight brush takes steps; the zone brush has none.
    scanner = preferences && preferences->GetScanner() && !zones;
    skip = !scanner;
  }
  if (!skip) {
    const int dx = point.x() - _lastStepPoint.x();
    const int dy = point.y() - _lastStepPoint.y();
    const int d2 = dx * dx + dy * dy;
    const float factor = RadiusFactor(preferences, zones);
    // Compared with a squared distance, so larger brushes step further. A factor of 0.5 gives
    // 112.5: a move of 11 pixels (121) is a step, one of 10 (100) is not.
    const float threshold = scanner ? float(CPomeliaViewPainter::_sScannerPrecisionInPix2) : 225.f * factor;
    if (float(d2) > threshold) {
      if (!resizing) {
        const CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
        if (spinner && spinner->GetTransformMode() == 5) BrushStep(scanner, point);
      } else if (flags & (kLeft | kRight)) {
        const float minimum = zones ? _sBlendshapeRadiusFactorMin : _sRadiusFactorMin;
        // Moving right or up enlarges the brush, left or down shrinks it. From a factor of 0.5, 20
        // pixels to the right give 0.5 * 0.995^-20, about 0.553.
        float value = factor * std::pow(0.995f, float(dy - dx));
        // Keeps the factor between the brush's own minimum and 1, however long the drag is.
        value = std::min(std::max(value, minimum), 1.f);
        if (CSkinWorkshopPreferences* writable = painttool::Preferences()) {
          if (zones)
            SetMemberValue(writable, CSkinWorkshopPreferences::__BlendshapeRadiusFactor, value);
          else
            SetMemberValue(writable, CSkinWorkshopPreferences::__RadiusFactor, value);
        }
      }
      // Moved on only when the threshold was passed, so slow small moves add up until they make a
      // step.
      _lastStepPoint = point;
    }
  }
  // Done for skipped moves too, so that the view is drawn again as the pointer moves.
  if (CCustomControlGL* host = Host()) {
    host->UpdateWindow();
    host->Invalidate();
  }
  if (!resizing) {
    // Follows the pointer while no resizing is going on, so it holds the last ordinary position
    // once resizing starts.
    _savedPointer = Pointer();
  } else if (_capture) {
    CScene* scene = CWorkspaceManager::Get()->GetCurrentScene<CScene>();
    // When a resizing drag leaves the views, the pointer jumps back. The last step point is reset
    // with it, so the next distance is not measured from outside the views.
    if (!scene || !scene->GetViewUnderPos(point)) {
      SetPointer(_savedPointer);
      _lastStepPoint = _resizeRefPoint;
    }
  } else {
    // The shortcut is held without a captured drag: the pointer is pinned to its saved place.
    SetPointer(_savedPointer);
  }
  return true;
}

// Detects the start and end of resizing by comparing the new state with _resizeFlag. The start
// stores the pointer as reference and as saved position; the end puts the pointer back.
QPoint CActionPaint::ComputeRefXRefY(bool resizing) {
  const QPoint pointer = Pointer();
  if (!_resizeFlag && resizing) {
    _resizeRefPoint = pointer;
    _savedPointer = pointer;
  } else if (_resizeFlag && !resizing) {
    SetPointer(_savedPointer);
  }
  const bool wasResizing = _resizeFlag;
  _resizeFlag = resizing;
  // The live pointer is returned only if resizing was off before and is off now. The call that
  // ends the resizing still returns the reference point, and the next one returns the pointer.
  return !wasResizing && !resizing ? pointer : _resizeRefPoint;
}

// ---- CActionPaintBlendshapesZones -----------------------------------------------------------

bool CActionPaintBlendshapesZones::CanActivate() {
  if (!painttool::InPaintState(painttool::CurrentCharacter())) return false;
  // Unlike the weight brush, this one needs a selection: with nothing selected the answer is
  // false.
  return IsFaceControllerOrItsPlacement(LastSelectedObject(painttool::CurrentScene()));
}

bool CActionPaintBlendshapesZones::OnLButtonDown(unsigned flags, QPoint point) {
  return OnLButtonDownCommon(flags, point, true);
}

bool CActionPaintBlendshapesZones::OnLButtonUp(unsigned flags, QPoint point) {
  return OnButtonCommon(flags, point, true, true);
}

bool CActionPaintBlendshapesZones::OnRButtonDown(unsigned flags, QPoint point) {
  return OnRButtonDownCommon(flags, point, true);
}

bool CActionPaintBlendshapesZones::OnRButtonUp(unsigned flags, QPoint point) {
  return OnButtonCommon(flags, point, false, true);
}

bool CActionPaintBlendshapesZones::OnMouseMove(unsigned flags, QPoint point) {
  return OnMouseMoveCommon(flags, point, true);
}

// Passes true where the weight brush passes false, so an open painter dialog follows the brush
// that became active.
void CActionPaintBlendshapesZones::OnActivateAction() {
  if (CPainterDialog* dialog = CPainterDialog::FindOpen()) dialog->FollowBrush(true);
}

bool CActionPaintBlendshapesZones::DrawTool(const QRectangle& view, int manipMode, bool suppress) {
  return DrawToolCommon(view, manipMode, suppress, true);
}

// ---- CActionActivatePaint -------------------------------------------------------------------

void CActionActivatePaint::Execute(const CParamListBase&, CParamList**) {
  CUserActionManager* manager = CUserActionManager::Get();
  const CInteractiveUserAction* active = manager->GetActiveTool();
  // Works as a toggle: if either brush is active, it is ended and no other is started.
  if (active && (&active->GetActionInfo() == &CActionPaint::ActionInfo ||
                 &active->GetActionInfo() == &CActionPaintBlendshapesZones::ActionInfo)) {
    manager->EndInteractiveAction();
    return;
  }
  // The zone brush is asked first. The weight brush refuses only blendshape controllers, so the
  // placement of a face controller could pass its test as well. If neither can start, the tool
  // stays as it is.
  if (CActionPaintBlendshapesZones::CanActivate())
    manager->BeginInteractiveAction(CActionPaintBlendshapesZones::ActionInfo);
  else if (CActionPaint::CanActivate())
    manager->BeginInteractiveAction(CActionPaint::ActionInfo);
}

// Allowed only in interface context 0, and not without a dialog manager.
bool CActionActivatePaint::CanSelfExec() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager && manager->GetInterfaceContext() == 0;
}

void CActionActivatePaint::SelfExec() {
  // Goes through the manager rather than calling Execute directly, so it runs like any other user
  // action.
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

// ---- button behaviours ----------------------------------------------------------------------

CInteractiveButtonBehaviorPaint::CInteractiveButtonBehaviorPaint(CRenderControl* button,
                                                                 const CUserActionInfoBase& registration)
    : CInteractiveButtonBehavior(button, registration) {}

// Stricter than CActionPaint::CanActivate: the last selected object must be a joint, so an empty
// selection is refused here.
bool CInteractiveButtonBehaviorPaint::CanActivate() {
  if (!painttool::InPaintState(painttool::CurrentCharacter())) return false;
  const CDataObject* last = LastSelectedObject(painttool::CurrentScene());
  return last && last->IsKindOf(CJoint::ClassReg());
}

void CInteractiveButtonBehaviorPaint::OnNotified() {
  // Updated before the base class reacts, so that it finds the stored tool already in step with
  // the active one.
  painttool::UpdatePaintTool();
  CInteractiveButtonBehavior::OnNotified();
}
