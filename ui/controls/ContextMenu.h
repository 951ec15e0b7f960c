#pragma once
// The pop-up menu of the GL interface, a control under the root. Its rows come from a list of
// 32-bit entry words (bits 0-23 the identifier, which is also the label's text identifier; bits
// 24-31 flags; special words for separators, spaces and callback texts) or, for a dynamic menu,
// from its callback. Sub-menus open when the pointer rests 500 ms on their row. Every open menu is
// in the host's context-menu pop-up set; a choice closes them all. Mouse only; GUI thread only.

#include "ui/controls/ContextMenuCallback.h"
#include "ui/core/RenderControl.h"

#include <cstdint>
#include <vector>

class CRenderButtonTextInContextMenu;

class CContextMenu : public CRenderControl {
 public:
  enum EntryFlag : uint32_t {
    FlagBeta = 0x01000000u,
    FlagIcon = 0x02000000u,
    FlagTextWiredWithAction = 0x04000000u,
    FlagSettings = 0x08000000u,
    FlagControl = 0x10000000u,
    FlagTitle = 0x20000000u,
    FlagDisabled = 0x40000000u,
    FlagSubMenu = 0x80000000u,
    IdMask = 0x00FFFFFFu,
  };
  static constexpr uint32_t EntrySeparator = 0xFFFFFFFFu;
  static constexpr uint32_t EntrySpace = 0xFFFFFFFCu;
  static constexpr uint32_t EntryCallbackText = 0xFFFFFFFDu;
  static constexpr uint32_t EntryLeftOut = 0xFFFFFFFEu;
  static constexpr unsigned NameText = 170;
  static constexpr unsigned HoverDelayMs = 500;
  // The `entries` argument of a dynamic menu.
  static unsigned* DynamicEntries() { return reinterpret_cast<unsigned*>(~uintptr_t(0)); }

  // Takes `callback` (owned from now on). `entries` is a list ended by 0 (0xFFFFFFFE words are
  // skipped) or DynamicEntries(). A left margin of 0 stands for the height of the text font (slot
  // 3), a bottom margin of 0 for half a row. Nothing is laid out before Init (Open calls it).
  CContextMenu(CContextMenuCallbackBase* callback, const unsigned* entries, unsigned context,
               unsigned leftMargin, unsigned topMargin, unsigned bottomMargin);
  ~CContextMenu() override;

  // Lays the menu out and places it at `point` (host coordinates), kept inside the host's client
  // rectangle; `userData` is handed back with the choice.
  void Open(const QPoint& point, void* userData);
  // Destroys every open context menu of the interface.
  void Close();
  // Opens the sub-menu of the entry `id` at once, where resting the pointer on that row opens it
  // (row 0 when no entry has the id), in place of any open sub-menu. Nothing opens while the
  // callback says the sub-menu has no entries. Returns the opened sub-menu, or null.
  CContextMenu* PopSubMenu(unsigned id);

  virtual CRenderControl* CreateEntryControls(unsigned id, int y, int& width,
                                              std::vector<CRenderControl*>& controls, int& spacing);
  virtual void WireEntryButton(unsigned id, CRenderButtonTextInContextMenu* button);
  virtual unsigned GetSettingsButtonName(unsigned id);
  // Builds the child controls of the rows and sizes the menu.
  virtual void Init();

  // Entries (index 0 .. GetEntryCount() - 1).
  unsigned GetEntryCount() const;
  unsigned GetEntryId(unsigned index) const;
  void GetEntryText(unsigned index, QString& text) const;
  bool IsDynamic() const { return _entries.empty(); }
  const std::vector<uint32_t>& GetEntries() const { return _entries; }
  bool IsSeparator(unsigned index) const;
  bool IsSpace(unsigned index) const;
  bool IsControl(unsigned index) const { return HasFlag(index, FlagControl); }
  bool HasSettings(unsigned index) const { return HasFlag(index, FlagSettings); }
  bool HasBetaFlag(unsigned index) const { return HasFlag(index, FlagBeta); }
  bool HasIcon(unsigned index) const { return HasFlag(index, FlagIcon); }
  bool IsControlTextWiredWithAction(unsigned index) const { return HasFlag(index, FlagTextWiredWithAction); }
  bool IsSubMenu(unsigned index) const { return HasFlag(index, FlagSubMenu); }
  bool IsDisabled(unsigned index) const { return HasFlag(index, FlagDisabled); }
  bool IsTitle(unsigned index) const { return HasFlag(index, FlagTitle); }

  // Spreads a control entry's controls across the content width (see CenteredControlXs).
  void CenterControls(std::vector<CRenderControl*>& controls, int width, int spacing);
  // The x of each control of widths `widths` spread across content width `width` with left margin
  // `left` and gap `spacing`: one control centred; a group wider than the content centred on the
  // menu; otherwise the first at the left of the content and the last at its right.
  static std::vector<int> CenteredControlXs(const std::vector<int>& widths, int width, int left, int spacing);
  // The image of an icon entry by its identifier; empty for identifiers without one.
  static QString IconImageFor(unsigned id);

  unsigned GetContext() const { return _context; }
  int GetHovered() const { return _hovered; }
  unsigned GetLineHeight() const { return _lineHeight; }
  unsigned GetLeftMargin() const { return _leftMargin; }
  unsigned GetTopMargin() const { return _topMargin; }
  unsigned GetHoverTimer() const { return _hoverTimer; }
  CContextMenu* GetOpenSubMenu() const { return _openSubMenu; }
  CContextMenuCallbackBase* GetCallback() const { return _callback; }
  void* GetUserData() const { return _userData; }
  // Whether row `index` is drawn in the highlight colour (hovered, or the parent of the open sub-menu).
  bool IsRowLit(unsigned index) const;
  // Whether row `index` can be hovered and chosen (it gets a pick rectangle).
  bool IsRowPickable(unsigned index) const;

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseLeave(CRenderControl* next) override;
  void OnTimer(unsigned& id) override;
  void OnDestroy() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

 protected:
  // For menus that re-centre their content after the layout: texts are drawn at this margin.
  void SetLeftMargin(unsigned margin) { _leftMargin = margin; }

 private:
  bool HasFlag(unsigned index, uint32_t flag) const;
  int RowAdvance(unsigned index) const;
  void DestroyHoverTimer();
  void CloseSubMenu();
  // Builds, lays out and places the sub-menu of entry `id` beside row `row`; null when the callback
  // builds none.
  CContextMenu* OpenSubMenuAt(unsigned id, int row);

  unsigned _context;
  std::vector<uint32_t> _entries;
  int _hovered = -1;
  CContextMenuCallbackBase* _callback;
  unsigned _leftMargin;
  unsigned _topMargin;
  unsigned _bottomMargin;
  unsigned _lineHeight;
  unsigned _hoverTimer = 0;
  CContextMenu* _openSubMenu = nullptr;
  // The menu this one is the open sub-menu of (not owned), told when this one goes.
  CContextMenu* _parentMenu = nullptr;
  void* _userData = nullptr;
  bool _initialised = false;
};

template <class T>
CContextMenu* CContextMenuSubCallback<T>::BuildSubMenu(unsigned, unsigned id) {
  return new CContextMenu(new CContextMenuEntriesCallback<T>(this->_owner), CContextMenu::DynamicEntries(),
                          id, 0, 0, 0);
}
