#pragma once
// A one-line text in a given font and colour, sized to its text when it is made. Optionally
// aligned (0x01 centred, 0x02 right), transparent (0x10), filled even when transparent (0x40), or a
// link (0x20): hover colour, pointing-hand cursor, and a release over it tells the parent.

#include "objectmodel/Colors.h"
#include "ui/core/RenderControl.h"

class CRenderingFont;

class CRenderText : public CRenderControl {
 public:
  enum : unsigned long {
    StyleCentred = 0x01ul,
    StyleAlignRight = 0x02ul,
    StyleTransparent = 0x10ul,
    StyleLink = 0x20ul,
    StyleFilled = 0x40ul,
  };

  // The text is the name text; `hoverColour` is shown under the pointer when the text is a link.
  CRenderText(CRenderControl* parent, const CLocalString& name, CRenderingFont* font, const RGBAi& colour,
              const RGBAi& hoverColour, const int& margin);
  // A text of its own; the hover colour is opaque black.
  CRenderText(CRenderControl* parent, const CLocalString& name, const QString& text, CRenderingFont* font,
              const RGBAi& colour, const int& margin);
  // A text of its own with a hover colour (a link whose text is not its name text).
  CRenderText(CRenderControl* parent, const CLocalString& name, const QString& text, CRenderingFont* font,
              const RGBAi& colour, const RGBAi& hoverColour, const int& margin);

  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  QCursor GetControlCursor() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnMouseLeave(CRenderControl* next) override;
  // Empty when the text is the name text, else the name text.
  QString GetToolTipText(unsigned part) override;

  // Copies the shown text; subclasses compute it.
  virtual void GetText(QString& text);
  // Replaces the text for the next paint; neither resizes nor invalidates.
  virtual void SetText(const QString& text) { _text = text; }

  const RGBAi& GetCurrentColor() const { return _currentColour; }
  CRenderingFont* GetFont() const { return _font; }

  // The size a text takes: the larger of (text width + TextWidthOffset) and two line heights wide,
  // one line height high.
  static QSize SizeFor(int textWidth, int lineHeight);
  // Whether the background is filled for a style word.
  static bool FillsBackground(unsigned long style);
  // Where the text starts in a draw rectangle for a style word.
  static int TextX(unsigned long style, const QRectangle& draw, int textWidth, int margin);

 private:
  void SizeToText();

  CRenderingFont* _font;
  RGBAi _colour;
  RGBAi _hoverColour;
  RGBAi _currentColour;
  QString _text;
  int _margin;
};

// A text that picking ignores, so clicks reach what lies behind it; it takes no pick identifier.
class CRenderUnpickableText : public CRenderText {
 public:
  using CRenderText::CRenderText;
  void PaintPick(unsigned&) override {}
};
