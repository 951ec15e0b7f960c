#pragma once
// Single-line text edit of the interface toolkit: a text, a caret and a selection, a blinking
// caret, typing, keyboard and mouse editing, the system clipboard, and painting with the interface
// font. It knows no values: subclasses filter characters, supply the drawn text and turn the text
// into a value when editing ends (ValidateValue).

#include "ui/core/RenderControl.h"

#include <QString>

#include <atomic>

class CRenderingFont;

class CRenderEdit : public CRenderControl {
 public:
  enum EditFlags : unsigned {
    EditFramed = 0x1,          // the dark box is drawn even without focus
    EditTransparent = 0x2,     // no box and no fill
    EditNonNegative = 0x4,     // integer edits refuse the minus sign
    EditLightStyle = 0x8,      // light fill, black text
    EditRenameInPlace = 0x10,  // destroys itself on focus loss or Tab
  };
  // Style bit of the control's style word: the text is right-aligned.
  static constexpr unsigned long StyleRightAligned = 0x2;
  static constexpr unsigned UnlimitedLength = 0xFFFFFFFFu;

  // `font` is not owned and may be null (nothing is measured or drawn then).
  CRenderEdit(CRenderControl* parent, const CLocalString& name, CRenderingFont* font, unsigned flags,
              unsigned maxLength);
  ~CRenderEdit() override;

  // Overrides of the control.
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonDblClk(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  // True when the key was handled; Escape and Control+Z with the text unchanged are not.
  bool OnKeyDown(int key, int repeatCount, unsigned flags) override;
  void OnLoseCapture() override;
  QCursor GetControlCursor() override;
  // The value is re-read at the next paint, not at once.
  void SetRefresh() override;
  // A refresh asked for from another thread invalidates the control here, on the GUI thread, so
  // that a texture-cached parent draws again too.
  void OnRefresh() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnChar(int character, int repeatCount, unsigned flags) override;
  void OnTimer(unsigned& id) override;
  void OnGetFocus() override;
  void OnLoseFocus() override;

  // Hooks for subclasses.
  virtual bool UseLightStyle() { return false; }
  virtual int GetRightTextOffset();
  virtual int DisabledColorRatio() { return 127; }
  // Editing ended: force by Return, Enter and Tab (write even when unchanged), not by focus loss.
  virtual void ValidateValue(bool /*force*/) {}
  virtual void RefreshValue() {}
  virtual QChar FilterCharacter(QChar c) { return c; }
  virtual QString GetDisplayText() { return _text; }
  virtual bool TestCharacter(QChar) const { return true; }
  // Whether the selection may go to the clipboard (copy and cut); a masked edit says no.
  virtual bool AllowsClipboardCopy() const { return true; }
  // Whether key presses and characters are echoed into the other selected members of its Tab group.
  virtual bool EchoesIntoGroup() const { return true; }

  static bool IsLetter(const QChar& c);
  void InvalidateAndShowCaret();
  // Empties the text, caret and anchor 0, without repainting.
  void ClearText();

  const QString& GetText() const { return _text; }
  // Sets the text, caret at the end, the selection collapsed, and repaints.
  void SetText(const QString& text);
  const QString& GetRevertText() const { return _revertText; }
  int GetCaret() const { return _caret; }
  int GetAnchor() const { return _anchor; }
  void SetSelection(int anchor, int caret);
  unsigned GetEditFlags() const { return _editFlags; }
  bool IsCaretVisible() const { return _caretVisible; }
  unsigned GetCaretTimer() const { return _caretTimer; }
  bool IsRightAligned() const { return (GetStyle() & StyleRightAligned) != 0; }
  void SetTextColorOverride(const RGBAi& colour) { _textColorOverride = colour; }

  // Held modifiers as Qt::KeyboardModifiers bits; tests replace it.
  static int (*HeldModifiers_)();

 protected:
  CRenderingFont* GetFont() const { return _font; }
  // For change notices, which may arrive on the command worker thread: on the GUI thread the same
  // as SetRefresh; on another thread only a flag is set and the host asked for a repaint, the
  // control tree being left alone (the next paint re-reads the value).
  void RequestRefreshFromAnyThread();
  // Focus or a selected member of its Tab group.
  bool IsActive() const;

 private:
  bool HasSelection() const { return _anchor != _caret; }
  void DeleteSelection();
  void Revert();
  void Copy(bool cut);
  void Paste();
  int HitIndex(QPoint point);
  void DestroyCaretTimer();
  bool ControlHeld() const;
  bool ShiftHeld() const;

  unsigned _editFlags;
  CRenderingFont* _font;
  bool _caretVisible = true;
  unsigned _caretTimer = 0;
  int _caret = 0;
  int _anchor = 0;
  RGBAi _textColorOverride{0, 0, 0, 0};
  QString _text;
  QString _revertText;
  bool _mouseSelecting = false;
  bool _refreshPending = false;
  std::atomic<bool> _refreshRequested{false};
  unsigned _maxLength;
};
