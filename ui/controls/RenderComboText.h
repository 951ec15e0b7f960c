#pragma once
// Combos whose items are texts, drawn in the interface text font; a text too long for its row
// fades out at the row's right edge. CRenderComboTextString keeps its own texts and its selection
// is its value.

#include "ui/controls/RenderCombo.h"

#include <vector>

class CRenderingFont;

class CRenderComboText : public CRenderCombo {
 public:
  // The interface text font (slot 3).
  CRenderComboText(CRenderControl* parent, const CLocalString& name);

  virtual void GetString(unsigned index, QString& text) const = 0;

  void PaintItem(const QRectangle& rect, const QRectangle& clip, int index, const RGBAi& colour) override;
  // The item's text: a text combo's tooltip is its current text.
  void GetDropListToolTipText(unsigned index, QString& text) const override;

  CRenderingFont* GetFont() const { return _font; }
  // Sizes the combo to its texts: the widest text plus three line heights by a line height plus
  // the combo text offset. Nothing without a font.
  void SizeToTexts(const std::vector<QString>& texts);

  // Where an item text of `textWidth` pixels starts in `rect` with a font line height `lineHeight`:
  // half a line height from the left, or from the right with right alignment.
  static int TextX(const QRectangle& rect, int textWidth, int lineHeight, bool rightAligned);

 private:
  CRenderingFont* _font;
};

class CRenderComboTextString : public CRenderComboText {
 public:
  // Copies `texts`; item 0 is selected.
  CRenderComboTextString(CRenderControl* parent, const CLocalString& name, const std::vector<QString>& texts);

  void GetString(unsigned index, QString& text) const override;
  int GetCount() override { return int(_texts.size()); }
  int GetCurrentIndex() const { return GetSel(); }
  // Grows the list with empty texts up to `index` when needed, then stores `text` there.
  void SetString(unsigned index, const QString& text);

  void RefreshValue() override { Invalidate(); }
  void WriteValue() override {}

 private:
  std::vector<QString> _texts;
};
