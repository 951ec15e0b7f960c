#pragma once
// A strip of overlapping tabs drawn from one end-cap image, right to left with the selected tab on
// top. Names that do not fit fade out before the tab's reserved right end, their suffix ("*") still
// inside the tab. Each tab picks as its own part (its index); a press on a tab calls OnTabClicked.
// Subclasses give the tabs' count, texts, selection and click handling.

#include "objectmodel/Colors.h"
#include "ui/core/RenderControl.h"

#include <vector>

struct InterfaceTexture;

class CRenderTabCtrl : public CRenderControl {
 public:
  static constexpr unsigned NoSelection = 0xFFFFFFFFu;

  // `image` is the end cap, drawn at half its file size; the creator sizes the strip.
  CRenderTabCtrl(CRenderControl* parent, const CLocalString& name, const QString& image,
                 unsigned startOffset);

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

  virtual unsigned GetTabCount() = 0;
  // The tab's name and suffix, and the pixels reserved at its right end (close button).
  virtual void GetItemString(unsigned index, QString& name, QString& suffix, int& reserved) = 0;
  virtual void OnTabClicked(unsigned index) = 0;
  // The selected tab, NoSelection for none.
  virtual unsigned GetSel() = 0;

  // The right end of tab k (exclusive): start offset + overlap + (k + 1) x step, where step is the
  // tab width less the overlap.
  static int TabRightEnd(unsigned startOffset, unsigned k);
  // The order tabs are drawn and picked in: from the last to the first, skipping the selected one,
  // then the selected one (when there is one).
  static std::vector<unsigned> PaintOrder(unsigned count, unsigned selected);

  // Where a tab's texts go. `x` is where the name starts, `capWidth` the end cap's width.
  struct TextPlacement {
    bool cut = false;  // the name does not fit and fades out before `suffixX`
    int suffixX = 0;   // where the suffix starts
  };
  static TextPlacement PlaceTexts(int x, int capWidth, int nameWidth, int suffixWidth, int reserved);

  unsigned GetStartOffset() const { return _startOffset; }
  // The end cap's width and height (0 when the image is missing).
  int CapWidth() const;
  int CapHeight() const;

 protected:
  void DrawTab(int x, const RGBAi& colour, bool pick);
  void PaintItemText(unsigned index, int x, const RGBAi& colour);

 private:
  InterfaceTexture* _tabImage = nullptr;
  unsigned _startOffset;
};
