#pragma once
// Read-only view of a sequence of texts (log messages, paragraphs), each wrapped to the control's
// width, stacked from the top and scrolled line by line. Subclasses give the number of items, their
// texts and colours. The wrapped line count of every item is kept: OnUpdate measures only the items
// added since, and a view showing its last line stays at the bottom while one scrolled up stays.

#include "ui/core/RenderControl.h"

#include <vector>

class CRenderingFont;

class CMultiLineEdit : public CRenderControl {
 public:
  CMultiLineEdit(CRenderControl* parent, const CLocalString& name, bool drawBackground);

  virtual unsigned GetContentCount() const { return 0; }
  virtual void GetContentString(unsigned, QString&) const {}
  // The item's text and colour (colorText unless a subclass says otherwise).
  virtual void GetContentStringAndColor(unsigned index, QString& text, RGBAi& colour) const;

  // Items were added: the next paint measures them; a view at its end follows them.
  void OnUpdate();
  // Measures the new items and sets the scroll range (only after OnUpdate or at first).
  void OnRefresh() override;
  // Three lines per notch.
  bool OnMouseWheel(unsigned flags, short delta, QPoint point) override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

  int GetTotalLines() const { return _totalLines; }
  const std::vector<int>& GetLineCounts() const { return _lineCounts; }
  // The item holding line `line` and the first line of that item; the item count when `line` is
  // past the last line.
  void FindLine(int line, unsigned* item, int* itemStart) const;
  // Font used for measuring and drawing (the interface text font unless a test sets another).
  static CRenderingFont* Font();

 private:
  QRectangle TextRect() const;

  bool _needsLayout = true;
  bool _stickToBottom = true;
  std::vector<int> _lineCounts;
  int _totalLines = 0;
  bool _drawBackground;
};
