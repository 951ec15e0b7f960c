#pragma once
// What a context menu asks of whoever opened it: its parent, the texts of entries it does not know,
// its sub-menus, and the entry that was chosen. The standard adapters forward to an owner class.

#include <QString>

class CContextMenu;
class CRenderControl;

class CContextMenuCallbackBase {
 public:
  virtual ~CContextMenuCallbackBase() = default;
  // The control the menu is created under (the adapters give their owner's root).
  virtual CRenderControl* GetMenuParent() = 0;
  // An entry was chosen; also called with index and id 0xFFFFFFFF when the menu is destroyed.
  virtual void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) = 0;
  virtual bool SubMenuHasEntries(unsigned /*context*/, unsigned /*id*/) { return false; }
  // A new sub-menu for entry `id` (not yet laid out), or null.
  virtual CContextMenu* BuildSubMenu(unsigned /*context*/, unsigned /*id*/) { return nullptr; }
  virtual unsigned GetEntriesCount(unsigned /*context*/) { return 0; }
  virtual void GetEntry(unsigned /*context*/, unsigned /*index*/, QString& /*text*/) {}
  // Whether listed entry `index` takes its text from GetEntry rather than from its identifier.
  virtual bool HasDynamicEntryText(unsigned /*index*/) { return false; }
};

// Forwards the choice to T::OnContextMenuClicked; the menu's parent is the owner's root.
template <class T>
class CContextMenuCallback : public CContextMenuCallbackBase {
 public:
  explicit CContextMenuCallback(T* owner) : _owner(owner) {}
  CRenderControl* GetMenuParent() override { return _owner->GetRoot(); }
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) override {
    _owner->OnContextMenuClicked(context, index, id, userData);
  }

 protected:
  T* _owner;
};

// A dynamic menu whose entries come from T::GetEntriesCount and T::GetEntry.
template <class T>
class CContextMenuEntriesCallback : public CContextMenuCallback<T> {
 public:
  explicit CContextMenuEntriesCallback(T* owner) : CContextMenuCallback<T>(owner) {}
  unsigned GetEntriesCount(unsigned context) override { return this->_owner->GetEntriesCount(context); }
  void GetEntry(unsigned context, unsigned index, QString& text) override {
    this->_owner->GetEntry(context, index, text);
  }
};

// A menu whose sub-menus are dynamic menus filled by T (see ContextMenu.h for BuildSubMenu).
template <class T>
class CContextMenuSubCallback : public CContextMenuCallback<T> {
 public:
  explicit CContextMenuSubCallback(T* owner) : CContextMenuCallback<T>(owner) {}
  bool SubMenuHasEntries(unsigned context, unsigned id) override {
    return this->_owner->SubMenuHasEntries(context, id);
  }
  void GetEntry(unsigned context, unsigned index, QString& text) override {
    this->_owner->GetEntry(context, index, text);
  }
  CContextMenu* BuildSubMenu(unsigned context, unsigned id) override;
};
