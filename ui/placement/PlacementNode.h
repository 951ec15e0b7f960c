#pragma once
// One node of a dialog's placement tree: it sets one edge of the control named by its id to its
// parent's position plus its offset, and its children are placed from that position in turn.

#include "render/Rectangle.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class CRenderControl;
class CStream;

struct PlacementNode {
  enum Border : uint32_t { Left = 1, Top = 2, Right = 3, Bottom = 4 };

  PlacementNode() = default;
  ~PlacementNode() { RecDelete(); }
  PlacementNode(const PlacementNode&) = delete;
  PlacementNode& operator=(const PlacementNode&) = delete;

  // Evaluates this node as a root of `dialog`'s tree into `rects` (control id to rectangle). The
  // start is 0 for a left root and ControlWindowWidth for a right root; for a top root the
  // dialog's top below its title bar, for a bottom root its bottom + 1, or the top (bottom + 1) of
  // the dialog's child named by the root's id when it names another control. The root itself sets
  // no edge.
  void UpdatePlacement(CRenderControl* dialog, std::map<unsigned, QRectangle>& rects) const;
  // Sets this node's edge at `position` + offset, then places the children from there.
  void RecUpdatePlacement(CRenderControl* dialog, std::map<unsigned, QRectangle>& rects, int position) const;
  // Frees the subtree below this node.
  void RecDelete();
  // The number of nodes of the subtree, this one included.
  size_t CountNodes() const;

  PlacementNode* parent = nullptr;
  uint32_t id = 0;
  Border border = Left;
  int16_t offset = 0;
  std::vector<PlacementNode*> children;
};

// Reads one node record with its subtree; the offset is scaled by DisplaySizesScale (truncated
// toward zero). False for a record cut short, a border outside 1 to 4 or nesting deeper than 1,000
// levels; the subtree is then partial (and still owned by `node`).
bool ReadPlacementNode(CStream& stream, PlacementNode& node);
CStream& operator>>(CStream& stream, PlacementNode& node);
