#pragma once
// The input routing of the GL host: translated mouse and key events are sent, in a fixed order of
// precedence, to the interactive tool that holds the mouse, the top of the capture stack, the
// control under the pointer (picked through the host) and last the 3D views (GLHostHooks). Around
// it: focus, hover, tooltip text, pop-ups closed by an outside press, the modal stack, the
// modifier keys, the painting shortcuts and the cursor requests. View space goes to the views'
// receiver (selection, camera navigation and the 3D objects' handlers), which sets the view
// gesture state below; while a 3D object holds the views' capture, moves and releases go there
// too. During a drag
// that carries a payload (CDragContentManager), moves go to the control under the pointer that
// accepts drops (the drop target), else to the capture holder, and the left release reaches that
// control before the holder. No OpenGL here: picking is the host's. GUI thread only.
//
// Flag word of every handler: 0x1 left, 0x2 right, 0x10 middle button held, 0x4 Shift, 0x8
// Control, 0x20 Alt, 0x4000 key auto-repeat.

#include <QPoint>
#include <QString>

class CControlHost;
class CDataObject;
class CMouseCycle;
class CRenderControl;
class CViewInputReceiver;

class CHostInput {
 public:
  enum : unsigned {
    FlagLeft = 0x1,
    FlagRight = 0x2,
    FlagShift = 0x4,
    FlagControl = 0x8,
    FlagMiddle = 0x10,
    FlagAlt = 0x20,
    FlagRepeat = 0x4000
  };
  // The buttons of the view receiver and of the blendshape release.
  enum EButton { Left = 0, Middle = 1, Right = 2, LeftAndRight = 3 };

  // `mouseCycle` (may be null) is the host's drag tracker; both outlive this object.
  CHostInput(CControlHost& host, CMouseCycle* mouseCycle);
  ~CHostInput();
  CHostInput(const CHostInput&) = delete;
  CHostInput& operator=(const CHostInput&) = delete;

  void OnLButtonDown(unsigned flags, QPoint point) { ButtonDown(Left, flags, point); }
  void OnMButtonDown(unsigned flags, QPoint point) { ButtonDown(Middle, flags, point); }
  void OnRButtonDown(unsigned flags, QPoint point) { ButtonDown(Right, flags, point); }
  void OnLAndRButtonDown(unsigned flags, QPoint point) { ButtonDown(LeftAndRight, flags, point); }
  void OnLButtonUp(unsigned flags, QPoint point) { ButtonUp(Left, flags, point); }
  void OnMButtonUp(unsigned flags, QPoint point) { ButtonUp(Middle, flags, point); }
  void OnRButtonUp(unsigned flags, QPoint point) { ButtonUp(Right, flags, point); }
  void OnLAndRButtonUp(unsigned flags, QPoint point) { ButtonUp(LeftAndRight, flags, point); }
  // Left double click (the host passes flags 0).
  void OnLButtonDblClk(unsigned flags, QPoint point);
  // A move; without a button held while something holds the capture, every holder loses it.
  void OnMouseMove(unsigned flags, QPoint point);
  // `delta` is Qt's wheel delta; `shift` Qt's Shift modifier.
  void OnMouseWheel(unsigned flags, short delta, QPoint point, bool shift);
  // `code` is the key combination code (key x 128, + 4 Alt, + 2 Control, + 1 Shift).
  void OnKeyDown(int key, int count, unsigned flags, unsigned code);
  void OnKeyUp(int key, int count, unsigned flags, unsigned code);
  // A printable character for the focused control.
  void OnChar(int character, int count, unsigned flags);
  // The pointer left the widget: the hovered control hears OnMouseLeave(null), the tooltip clears.
  void OnMouseLeave();

  // The painting shortcuts: the key combination code of the shortcut that started the tool.
  void ShortcuttedTranslateZoomRotateWhilePaint(unsigned code);
  void ShortcuttedResizeBrushWhilePaint(unsigned code);
  bool IsNavShortcutActive() const { return _navShortcutActive; }
  bool IsBrushResizeShortcutActive() const { return _brushResizeShortcutActive; }

  // The receiver of view-space input (not owned; null: view input goes nowhere). It unregisters
  // itself, with null, before it goes while this routing lives.
  void SetViewReceiver(CViewInputReceiver* receiver) { _viewReceiver = receiver; }
  // The host's drag tracker (may be null): a control that begins a cycle receives its moves as
  // offsets and must end the cycle itself.
  CMouseCycle* GetMouseCycle() const { return _mouseCycle; }
  CViewInputReceiver* GetViewReceiver() const { return _viewReceiver; }

  // The views' mouse capture, held by one 3D object at a time (a gizmo drag): while it is held,
  // moves and releases go to view space whatever lies under the pointer. Setting replaces the
  // holder; releasing clears it only when `object` holds it. Process-wide, as the views are.
  static void SetCaptureObject(CDataObject* object) { _sCaptureObject = object; }
  static void ReleaseCaptureObject(CDataObject* object) {
    if (_sCaptureObject == object) _sCaptureObject = nullptr;
  }
  static CDataObject* GetCaptureObject() { return _sCaptureObject; }

  // View gesture state, set by the view handlers: 0 none, 1 orbit, 2 pan, 3 zoom, 4 tilt. While a
  // navigation or a selection drag runs, moves and releases go to view space.
  int _viewManipMode = 0;
  bool _cameraManipulating = false;
  bool _selectionDrag = false;
  bool _curveboardDrag = false;
  bool _pressHitMesh = false;
  // The whole-view 3D picking pass is current; a release, a wheel event or a key press clears it.
  bool _pickDataValid = false;

  // Tooltip text of the hovered control (with " (Press %1)" when it has a shortcut).
  const QString& GetTooltipText() const { return _tooltipText; }
  unsigned GetHoveredPart() const { return _hoveredPart; }

  // Called with the new tooltip text whenever it is set; an empty text hides a shown tooltip.
  void (*onTooltipChanged)(void* context, const QString& text) = nullptr;
  void* tooltipContext = nullptr;

 private:
  void ButtonDown(EButton button, unsigned flags, QPoint point);
  void ButtonUp(EButton button, unsigned flags, QPoint point);
  void TreatMouseMove(unsigned flags, QPoint point);
  void SetTooltip(const QString& text);
  bool UpdateKeysStatus(bool pressed, int key, unsigned code);
  // The part passed to the top of the capture stack: the client part when the picked control is
  // that holder, else all bits set.
  unsigned CapturePart(CRenderControl* picked, unsigned part) const;
  void ViewDown(EButton button, unsigned flags, QPoint point);
  void ViewUp(EButton button, unsigned flags, QPoint point);
  void ViewMove(unsigned flags, QPoint point);

  CControlHost& _host;
  CMouseCycle* _mouseCycle;
  CViewInputReceiver* _viewReceiver = nullptr;
  static CDataObject* _sCaptureObject;
  unsigned _hoveredPart = 0;
  QString _tooltipText;
  bool _navShortcutActive = false;
  unsigned _navShortcutCode = 0;
  bool _brushResizeShortcutActive = false;
  unsigned _brushResizeShortcutCode = 0;
};
