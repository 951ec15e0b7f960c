#pragma once
// The message box of the interface: a wrapped text with an OK button and, unless flag 0x1, a
// Cancel button, centred in the host's client rectangle and usually modal. A click on a button
// runs the matching hook, destroys the box and ends a Run that waits on it. Users create it with
// new on the root control; the control tree owns it.

#include "ui/core/RenderControl.h"

class CRenderButtonText;
class QEventLoop;

class CRenderMsgBox : public CRenderControl {
 public:
  enum : unsigned { FlagNoCancel = 0x1 };
  // Button names, also Run's results.
  enum : unsigned { IdOk = 363, IdCancel = 361 };

  // `message` may use the formatted-text markup; `okCaption` 0 shows "OK".
  CRenderMsgBox(CRenderControl* parent, const QString& message, unsigned flags, const CLocalString& okCaption,
                bool modal);
  ~CRenderMsgBox() override;

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  // 363 and 361 run their hook, then destroy the box; other identifiers do nothing.
  void OnMenuButtonClicked(unsigned id) override;
  // A box destroyed without a click ends a waiting Run.
  void OnDestroy() override;

  virtual void OnMenuButtonOkClicked() {}
  virtual void OnMenuButtonCancelClicked() {}

  // Waits, while the interface keeps running, until a button closes the box or the box is
  // destroyed; returns IdOk or IdCancel (IdCancel also for a box destroyed without a click, or a
  // null box). The wait is a Qt event loop, so it uses no processor time while idle.
  static unsigned Run(CRenderMsgBox* box);

  // A box kept on top (the program's error and information boxes) stays above every other window
  // of its parent, also one opened after it, and when modal it is above the others on the host's
  // modal stack, so that it is the box that takes the clicks. Setting it raises the box at once.
  void SetKeptOnTop(bool keptOnTop);
  bool IsKeptOnTop() const { return _keptOnTop; }
  // Brings the boxes kept on top among the children of `parent` to the front in the order they
  // were made, the newest last, and moves the modal ones to the top of the host's modal stack in
  // that same order, so that the box drawn last is the modal top. Every box calls it once it is made (and
  // modal); code that opens another window over the interface calls it after. Null does nothing.
  static void RaiseBoxesKeptOnTop(CRenderControl* parent);

  const QString& GetMessage() const { return _message; }
  unsigned GetFlags() const { return _flags; }
  int GetBoxWidth() const { return _width; }
  int GetBoxHeight() const { return _height; }
  CRenderButtonText* GetOkButton() const { return _ok; }
  CRenderButtonText* GetCancelButton() const { return _cancel; }

 protected:
  void SetBoxHeight(int height) { _height = height; }
  // Gradient background and rounded black border over the draw rectangle.
  void PaintBackground();
  // The message painted in `rect` with the ordinary interface font.
  void PaintMessage(const QRectangle& rect);

 private:
  void FinishWait(unsigned result);

  unsigned _flags;
  bool _keptOnTop = false;
  // Rank of the box among all boxes made, counting from 1.
  unsigned long long _madeRank = 0;
  QString _message;
  int _width = 0;
  int _height = 0;
  bool* _done = nullptr;
  unsigned* _result = nullptr;
  QEventLoop* _loop = nullptr;
  CRenderButtonText* _ok = nullptr;
  CRenderButtonText* _cancel = nullptr;
};
