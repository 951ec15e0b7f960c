#pragma once
// The update message: tells that a newer version exists, "Download" opens the download page, Cancel
// closes it, and a check box bound to the general preference "SkipUpdateWindow" hides the message
// until the next version. Not modal. Created with new on the root control, which owns it.

#include "ui/dialogs/RenderMsgBox.h"

class CRenderCheckBoxData;

class CRenderMsgBoxUpdateAccess : public CRenderMsgBox {
 public:
  explicit CRenderMsgBoxUpdateAccess(CRenderControl* parent);

  // Opens the download page ("Updates/DownloadPageAddress") in the browser.
  void OnMenuButtonOkClicked() override;

  CRenderCheckBoxData* GetSkipBox() const { return _skip; }

  // Where the check box goes in the box's client coordinates: right-aligned 10 px from the right,
  // 24 px above the bottom (rectangles inclusive).
  static QPoint SkipBoxPosition(const QRectangle& client, const QRectangle& checkBox);

 private:
  CRenderCheckBoxData* _skip;
};
