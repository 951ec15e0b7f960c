#pragma once
// A button showing a caption in the ordinary interface font, sized to the caption: the name text,
// or a caption of its own. Light scheme (style 0x2) and right alignment (0x4) are options.

#include "ui/buttons/RenderButton.h"

class CRenderButtonText : public CRenderButton {
 public:
  enum : unsigned long {
    StyleLight = 0x00000002ul,
    StyleAlignRight = 0x00000004ul,
  };

  // The caption is the name text.
  CRenderButtonText(CRenderControl* parent, const CLocalString& name);
  CRenderButtonText(CRenderControl* parent, const CLocalString& name, const QString& caption);

  void Paint() override { Paint(0); }
  // Paints with the caption moved by `offset` (towards the left when right-aligned).
  virtual void Paint(unsigned offset);
  void PaintPick(unsigned& pickId) override;
  // Empty when the caption is the name text, else the name text.
  QString GetToolTipText(unsigned part) override;

  const QString& GetCaption() const { return _caption; }
  // The caption's width in the font (text box right - left + 1); 0 without a font.
  int CaptionWidth() const;

  // The caption colour of a state before the pushed look: hovered colorHighlight, else colorText,
  // disabled (100, 100, 100); the light scheme colorHighlight when hovered, else colorBlack.
  static RGBAi StateColor(bool hovered, bool disabled, bool light);
  // Where the caption starts in `draw`: right-aligned it ends `offset` + H / 2 before the right
  // edge, else it is centred and moved by `offset`.
  static QPoint CaptionPosition(const QRectangle& draw, int textWidth, int fontHeight, unsigned offset,
                                bool alignRight);

 protected:
  void SizeToCaption();

 private:
  QString _caption;
};

// The text button that stands for one row of a context menu: hovering it hovers the row, releasing
// over it releases on the row.
class CRenderButtonTextInContextMenu : public CRenderButtonText {
 public:
  // `menu` (not owned) is the context menu; any control that handles the row's mouse events will do.
  CRenderButtonTextInContextMenu(CRenderControl* parent, const CLocalString& name, const QString& caption,
                                 CRenderControl* menu, int row);

  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void Paint() override;

  int GetRow() const { return _row; }

 private:
  CRenderControl* _menu;
  int _row;
};
