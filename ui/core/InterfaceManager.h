#pragma once
// The layout of the tool dialogs: for each dialog (keyed by its name identifier) the roots of its
// placement tree. UpdatePlacement stacks the dialog's size bars, evaluates the tree, moves and
// sizes every child and sets the dialog's height. A singleton; GUI thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class CRenderControl;
struct PlacementNode;

class CInterfaceManager {
 public:
  static CInterfaceManager* Get();
  static CInterfaceManager* GetOrNot() { return _instance; }
  static void Release();
  virtual ~CInterfaceManager();

  // Reads the program's default placement data; nothing when an entry is loaded already.
  void LoadPlacementInfo();
  // Reads placement data in the serialized form, adding its entries (a dialog read twice keeps the
  // first). False, and nothing added, for data that is cut short or malformed.
  bool LoadPlacementInfo(const uint8_t* data, size_t size);
  // Lays out `dialog`'s children and sets its height. A dialog without an entry only has its
  // size bars stacked and its height set from them.
  void UpdatePlacement(CRenderControl* dialog);
  void OnDestroy() {}

  bool HasEntry(uint32_t dialog) const { return _entries.count(dialog) != 0; }
  const std::vector<PlacementNode*>* GetEntry(uint32_t dialog) const;
  // Number of nodes of an entry, roots included; 0 without the entry.
  size_t CountNodes(uint32_t dialog) const;

  // Names of the size bars the layout stacks.
  static bool IsSizeBarName(unsigned id) { return id == 471 || id == 472; }

 private:
  CInterfaceManager() = default;
  std::map<uint32_t, std::vector<PlacementNode*>> _entries;
  static CInterfaceManager* _instance;
};
