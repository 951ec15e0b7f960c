#pragma once
// The push button of the toolkit. A press and a release over the button make a click; the button
// keeps its hover, pressed and pushed states, asks for its cursor, offers its action's keyboard
// shortcut for the tooltip and tells its parent (OnMenuButtonClicked with its name). It does its
// work through any of: an action registration it self-executes, a behaviour, its parent.
//
// Events of the left button (part 0: the pointer is over the button; 0xFFFFFFFF: elsewhere, while
// captured), with the press-mask bit of the left button (P) and hover (H):
//
//   event              | condition                  | effect
//   -------------------+----------------------------+---------------------------------------------
//   press              | disabled                   | nothing
//   press              | style 0x1                  | parent told at once; no capture, P stays 0
//   press              | otherwise                  | P = 1, capture; OnClicked false: P = 0, release
//   move, P = 1        | part 0 / other             | H = true / false; OnDrag(point, H)
//   release, P = 0     |                            | nothing
//   release, P = 1     | part other                 | P = 0, release capture, OnDrop(false)
//   release, P = 1     | part 0                     | P = 0, release, OnDrop(true): behaviour,
//                      |                            | action, then parent told (without 0x1)
//   capture lost       |                            | P = 0, OnDrop(false)
//
// Variants differ in size and drawing only. GUI thread only.

#include "objectmodel/Colors.h"
#include "ui/core/RenderControl.h"

class CRenderButtonBehavior;
class CUserActionInfoBase;

class CRenderButton : public CRenderControl {
 public:
  // Style bits of a button.
  enum : unsigned long {
    // The parent is told at the press; no capture, no pressed look.
    StyleReportAtPress = 0x00000001ul,
    // The cursor shows the forbidden state over the button; clicks still work.
    StyleForbiddenCursor = 0x00008000ul,
  };
  // Click kinds of the press mask.
  enum EClick : unsigned { ClickLeft = 0, ClickMiddle = 1, ClickRight = 2 };
  // Cursor kinds of the button's request: none, pressed, hovered, forbidden.
  enum : int { CursorNone = 0, CursorPressed = 2, CursorHover = 3, CursorForbidden = 4 };

  CRenderButton(CRenderControl* parent, const CLocalString& name);
  ~CRenderButton() override;

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLoseCapture() override;
  void SetCursorMode() override;
  void OnMouseLeave(CRenderControl* next) override;
  void OnDestroy() override;
  // The key text of the first shortcut entry (with a key code) of the related action; false when
  // there is none, the old text then stays.
  bool HasToolTipTextShortcut() override;
  QString GetToolTipTextShortcut() override { return _shortcutText; }
  // Enables the button from its registration's test, or from its behaviour's CanActivate.
  void OnRefresh() override;

  virtual const CUserActionInfoBase* GetRelatedShortcuttableAction();
  // At the press: refreshes the cursor, then asks the behaviour; false cancels the press.
  virtual bool OnClicked(QPoint point);
  virtual void OnSpecifiedButtonDown(unsigned flags, QPoint point, unsigned part, EClick click);
  virtual void OnSpecifiedButtonUp(unsigned flags, QPoint point, unsigned part, EClick click);
  virtual void OnDrag(QPoint point, bool over);
  // The press ended: the behaviour, then (over the button) the action unless it is a tool.
  virtual void OnDrop(bool over);
  // Writes the behaviour's colour, or the draw colour when it is set (alpha not 0); false leaves
  // `colour` untouched.
  virtual bool GetDrawColor(RGBAi& colour);
  virtual bool GetAuxColor(RGBAi&) { return false; }
  virtual bool IsPushed();

  // Set by the creator right after construction. The behaviour is owned; the registration is a
  // static object, not owned.
  void SetBehavior(CRenderButtonBehavior* behavior);
  CRenderButtonBehavior* GetBehavior() const { return _behavior; }
  void SetActionInfo(const CUserActionInfoBase* registration) { _registration = registration; }
  const CUserActionInfoBase* GetActionInfo() const { return _registration; }
  void SetDrawColor(const RGBAi& colour) { _drawColor = colour; }

  bool IsHover() const { return _hoverButton; }
  unsigned GetPressMask() const { return _pressMask; }
  // Pressed and over the button: the look that previews the release.
  bool IsPressing() const { return _hoverButton && _pressMask != 0; }

 private:
  bool _hoverButton = false;
  unsigned _pressMask = 0;
  RGBAi _drawColor{0, 0, 0, 0};
  CRenderButtonBehavior* _behavior = nullptr;
  const CUserActionInfoBase* _registration = nullptr;
  QString _shortcutText;
};
