#pragma once
// A box showing one item of a list (a text or an image) with a drop button; a press opens a drop
// list of every item (CRenderDropList) below the box, and choosing an item there selects it and
// writes the choice back. Subclasses supply the items and where the selection lives.
// GUI thread only.

#include "ui/core/RenderControl.h"

#include <atomic>

class CRenderDropList;
struct InterfaceTexture;

class CRenderCombo : public CRenderControl {
 public:
  // Style bits of a combo.
  enum : unsigned long {
    StyleLight = 0x2,         // box filled with the text colour, texts in black
    StyleOpensOver = 0x4,     // the drop list's top at the combo's top
    StyleRightAligned = 0x8,  // text items right-aligned
  };

  // No selection, closed, not hovered.
  CRenderCombo(CRenderControl* parent, const CLocalString& name);
  // An open drop list is destroyed first, after its pointer back to the combo is cleared.
  ~CRenderCombo() override;

  // Reads the selection from the bound value.
  virtual void RefreshValue() = 0;
  // Writes the selection to the bound value.
  virtual void WriteValue() = 0;
  // Draws item `index` in `rect` (coordinates of the control drawing it); `clip` is that control's
  // local rectangle.
  virtual void PaintItem(const QRectangle& rect, const QRectangle& clip, int index, const RGBAi& colour) = 0;
  virtual int GetCount() = 0;
  virtual bool IsComboDisabled() { return IsDisabled(); }
  // Stores `index` and writes it when it differs from the selection; repaints in every case.
  virtual void SetSel(int index);
  virtual void GetDropListToolTipText(unsigned /*index*/, QString& /*text*/) const {}
  // Image combos: the drop list repeats the current image in its first row.
  virtual bool UsesImageItems() { return false; }

  int GetSel() const { return _selection; }
  bool IsOpen() const { return _open; }
  bool IsHovered() const { return _hovered; }
  CRenderDropList* GetDropList() const { return _dropList; }

  void SetRefresh() override;
  // A refresh asked for from another thread invalidates the combo here, on the GUI thread, so that
  // a texture-cached parent draws again too.
  void OnRefresh() override;
  // From a change notice, which may arrive on the command worker: on the GUI thread SetRefresh;
  // elsewhere only the refresh flag is set and the host asked for a repaint.
  void RequestRefreshFromAnyThread();
  void OnResize() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseLeave(CRenderControl* newHover) override;
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnDestroy() override;
  QString GetToolTipText(unsigned part) override;

  // The colour items are drawn in on the box: black on a light combo, the text colour otherwise.
  RGBAi ItemColor() const;
  // The drop list tells its combo that it closes (its destructor, or its destruction scheduled).
  void DropListClosed(CRenderDropList* list);

 protected:
  // The box without the drop button: where the current item is drawn.
  QRectangle ItemRect() const;
  // The selection without writing (subclasses reading their value).
  void StoreSel(int index) { _selection = index; }

 private:
  void CloseDropList();

  bool _hovered = false;
  bool _open = false;
  CRenderDropList* _dropList = nullptr;
  InterfaceTexture* _arrowTexture = nullptr;
  int _selection = -1;
  bool _refreshPending = false;
  // Set from another thread; the GUI thread turns it into a refresh.
  std::atomic<bool> _refreshRequested{false};
};
