#pragma once
// Base of every element of the GL interface: a retained tree of controls under the host's root,
// each with its rectangles, style word, two embedded scroll bars and owned children. The host
// delivers mouse, key, focus, capture, timer and paint events through the virtual operations.
// Users create controls with a parent and a name and end them with DestroyWindow (never delete).
// GUI thread only.

#include "app/text/LocalString.h"
#include "objectmodel/Colors.h"
#include "render/Rectangle.h"
#include "ui/core/CaptureInterface.h"
#include "ui/core/ControlHost.h"
#include "ui/controls/ScrollBar.h"

#include <QCursor>
#include <QString>

#include <vector>

class CTextureContext;

class CRenderControl : public CCaptureInterface {
 public:
  // Style bits the base and the host read; the others are free for subclasses.
  enum : unsigned long {
    StyleVisible = 0x80000000ul,
    StyleDisabled = 0x40000000ul,
    StyleBordered = 0x20000000ul,
    StyleScrollBarsOutside = 0x10000000ul,
    StylePaintsAlpha = 0x08000000ul,
    StyleTextureCached = 0x04000000ul,
    StyleNotClipped = 0x02000000ul,
    StyleVScroll = 0x00400000ul,
    StyleHScroll = 0x00200000ul,
    StylePaintsViewport = 0x00080000ul,
    StyleAllMovesWhileCaptured = 0x00040000ul,
    StyleKeepsFocusOnClick = 0x00020000ul,
    StyleOwnVScroll = 0x00008000ul,
  };

  CRenderControl(CRenderControl* parent, CLocalString const& name);
  // The root's constructor: no parent, no host (the host sets itself), name 0.
  CRenderControl();
  ~CRenderControl() override;
  CRenderControl(const CRenderControl&) = delete;
  CRenderControl& operator=(const CRenderControl&) = delete;

  // Schedules destruction: the focus is cleared, children are destroyed first, OnDestroy runs, the
  // control joins the host's pending set; a control on top of the modal stack is popped.
  void DestroyWindow();

  // Hierarchy.
  CRenderControl* GetParent() const { return _parent; }
  const std::vector<CRenderControl*>& GetChildren() const { return _children; }
  CRenderControl* GetRoot() const;
  CRenderControl* GetChild(CLocalString const& name) const;
  CRenderControl* FindDescendant(CLocalString const& name);
  void EnumDescendants(std::vector<CRenderControl*>& out) const;
  void RecCallMessageMethod(void (CRenderControl::*method)());
  void SelectionChanged() { RecCallMessageMethod(&CRenderControl::OnSelectionChanged); }
  CLocalString GetName() const { return _name; }
  CControlHost* GetHost() const { return _host; }
  void SetHost(CControlHost* host) { _host = host; }
  CRenderControl* GetOwner() const { return _owner; }
  void SetOwner(CRenderControl* owner) { _owner = owner; }
  CRenderControl* GetResizeReference() const { return _resizeReference; }
  void SetResizeReference(CRenderControl* dialog) { _resizeReference = dialog; }

  // Style and state.
  unsigned long GetStyle() const { return _style; }
  void ModifyStyle(unsigned long add, unsigned long remove);
  void ModifyStyle(unsigned long& word, unsigned long add, unsigned long remove);
  void Show(bool show);
  void EnableWindow(bool enable);
  bool IsVisible() const { return (_style & StyleVisible) != 0; }
  bool IsDisabled() const { return (_style & StyleDisabled) != 0; }
  void SetHideWhenHidingHUD(bool hide, bool recursive);
  bool GetHideWhenHidingHUD() const { return _hideWithHUD; }
  bool IsCursorHover() const { return _hover; }
  bool IsCursorHoverDescendants() const;
  bool IsDirty() const { return _dirty; }

  // Geometry.
  void SetLocalRect(QRectangle const& rect);
  void MoveWindow(int x, int y);
  void ResizeWindow(int width, int height);
  const QRectangle& GetLocalRect() const { return _localRect; }
  QRectangle GetClientRect() const;
  QRectangle GetDrawRect() const;
  QRectangle GetWindowRect() const;
  QRectangle GetAbsClientRect() const;
  void ScreenToControl(QPoint& point) const;
  bool IsIn(QPoint const& point) const;

  // Invalidation and rendering.
  void Invalidate();
  void Render();
  void RenderPick(unsigned& pickId, bool flag);
  void Draw();
  void DrawPick(unsigned& pickId) { PaintPick(pickId); }
  void DrawNonClient();
  void DrawPickNonClient(unsigned& pickId);
  void RenderTextureContextAsPick(unsigned& pickId);

  // Focus, capture, activation, modality (host state).
  void SetFocus();
  bool HasFocus() const;
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const;
  CRenderControl* GetActiveDialog() const;
  void SetActiveDialog();
  void SetModal();

  // Client mouse dispatch; true when the control took the event.
  bool LButtonDown(unsigned flags, QPoint point, unsigned part);
  bool LButtonDblClk(unsigned flags, QPoint point, unsigned part);
  bool MButtonDown(unsigned flags, QPoint point, unsigned part);
  bool RButtonDown(unsigned flags, QPoint point, unsigned part);
  bool LButtonUp(unsigned flags, QPoint point, unsigned part);
  bool MButtonUp(unsigned flags, QPoint point, unsigned part);
  bool RButtonUp(unsigned flags, QPoint point, unsigned part);
  bool MouseMove(unsigned flags, QPoint point, unsigned part);
  bool MouseWheel(unsigned flags, short delta, QPoint point);

  // Scroll bars (bar 0 vertical, any other horizontal).
  int GetScrollPos(int bar) const;
  VScrollBar& GetScrollInfo(int bar);
  void SetHover(bool hover) { _hover = hover; }

  // Turns a pick identifier into a colour (bytes least significant first).
  static RGBAi GetPickColor(unsigned id);
  static RGBAi (*GetPickColor_)(unsigned id);

  // Virtual operations with the base's default behaviour.
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  virtual void BringToFront();
  virtual void BringToBack();
  virtual void ActivateDialog();
  virtual int LosesFocusOnAnyClick() { return 0; }
  virtual QCursor GetControlCursor() { return QCursor(Qt::ArrowCursor); }
  virtual void SetCursorMode();
  virtual QRectangle GetMovingRect() { return _localRect; }
  virtual QPoint GetDrawOffset() { return QPoint(0, 0); }
  virtual void InvalidateHierarchy();
  virtual void SetRefresh() { Invalidate(); }
  virtual void RenderUsefulChildren();
  virtual void RenderPickUsefulChildren(unsigned& pickId, bool flag);
  virtual void SetScrollInfo(int bar, int pos, int page, int range, int step);
  virtual void SetScrollPos(int bar, int pos);
  virtual void ComputeResizedRect(QRectangle&) const {}
  virtual void Refresh();
  virtual void Paint() {}
  virtual void PaintPick(unsigned&) {}
  // Whether a click with `flags` is for this control: 0 no, 1 yes, any other value yes without
  // taking the keyboard focus.
  virtual int CanPick(unsigned) { return 1; }
  virtual void PaintViewport() {}
  virtual void SpecialPaint() {}
  virtual void OnChar(int, int, unsigned) {}
  virtual void OnNCLButtonDown(unsigned flags, QPoint point, unsigned part);
  virtual void OnNCLButtonDblClk(unsigned flags, QPoint point, unsigned part) {
    OnNCLButtonDown(flags, point, part);
  }
  virtual void OnNCLButtonUp(unsigned, QPoint, unsigned) {}
  virtual void OnNCMButtonDown(unsigned flags, QPoint point, unsigned part) {
    OnNCLButtonDown(flags, point, part);
  }
  virtual void OnNCMButtonUp(unsigned, QPoint, unsigned) {}
  virtual void OnNCRButtonDown(unsigned, QPoint, unsigned) { ActivateDialog(); }
  virtual void OnNCRButtonUp(unsigned, QPoint, unsigned) {}
  virtual void OnNCLAndRButtonDown(unsigned, QPoint, unsigned) {}
  virtual void OnNCLAndRButtonUp(unsigned, QPoint, unsigned) {}
  virtual void OnNCMouseMove(unsigned, QPoint, unsigned) {}
  virtual void OnMouseLeave(CRenderControl* newHover);
  virtual void OnScroll(int, int) {}
  virtual void OnMainWindowResize(QRectangle const&) {}
  virtual void OnInvalidate() {}
  virtual void OnResize();
  virtual void OnMove() {}
  virtual void OnSizeBarMoved() {}
  virtual void OnTimer(unsigned&) {}
  virtual void OnGetFocus() {}
  virtual void OnLoseFocus() {}
  virtual void OnDestroy() {}
  virtual QString GetToolTipText(unsigned) { return QString(_name); }
  virtual bool HasToolTipTextShortcut() { return false; }
  virtual QString GetToolTipTextShortcut() { return QString(); }
  virtual bool BelongsToModal(CRenderControl* modal) { return modal == this; }
  virtual void OnRefresh() {}
  virtual void OnSelectionChanged() {}
  virtual bool IsInterfaceArea() { return true; }
  virtual void OnMouseMoveForResizement() {}
  virtual void OnMouseLeaveForResizement(CRenderControl*) {}
  virtual void OnMenuButtonClicked(unsigned) {}
  virtual void OnTimerCreated(unsigned) {}

 protected:
  bool _dirty = true;

 private:
  friend class CControlHost;
  void RequestRepaint() const;
  bool Hidden() const;

  CRenderControl* _parent = nullptr;
  std::vector<CRenderControl*> _children;
  CRenderControl* _owner = nullptr;
  CRenderControl* _resizeReference = nullptr;
  CControlHost* _host = nullptr;
  CTextureContext* _textureContext = nullptr;
  QRectangle _clientRect;
  QRectangle _localRect;
  QRectangle _drawRect;
  bool _hideWithHUD = true;
  unsigned long _style = StyleVisible;
  VScrollBar _vScroll;
  HScrollBar _hScroll;
  CLocalString _name;
  bool _hover = false;
};
