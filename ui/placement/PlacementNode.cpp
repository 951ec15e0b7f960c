/*
 * Reads placement trees from a stream and turns them into control rectangles. A root takes its
 * start from the dialog or one of its children, and each node below adds its offset to the
 * position handed down, writes one edge and passes the sum on. Nodes that share an id fill in
 * different edges of the same rectangle, so a control's full rectangle may come from several
 * branches.
 */
#include "ui/placement/PlacementNode.h"

#include "objectmodel/Stream.h"
#include "render/RenderEngine.h"
#include "ui/core/RenderControl.h"

namespace {

constexpr int kMaxDepth = 1000;

// An existing entry is returned unchanged, so edges already set by other nodes with the same id
// survive.
QRectangle& Entry(std::map<unsigned, QRectangle>& rects, unsigned id) {
  // A rectangle entered in the map starts empty: (0, 0, -1, -1).
  return rects.try_emplace(id).first->second;
}

bool ReadNode(CStream& stream, PlacementNode& node, int depth) {
  if (depth > kMaxDepth) return false;
  uint16_t id = 0;
  int16_t offset = 0;
  uint8_t border = 0, count = 0;
  stream >> id >> offset >> border >> count;
  if (stream.HasReadPastEnd() || border < PlacementNode::Left || border > PlacementNode::Bottom) return false;
  node.id = id;
  // The cast drops the fraction: at a scale of 1.5, an offset of -5 becomes -7.
  node.offset = static_cast<int16_t>(static_cast<float>(offset) * CRenderEngine::DisplaySizesScale);
  node.border = static_cast<PlacementNode::Border>(border);
  node.children.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    auto* child = new PlacementNode;
    child->parent = &node;
    // The child is attached before it is read, so a failure further down still leaves it owned by
    // the tree and freed with it.
    node.children.push_back(child);
    if (!ReadNode(stream, *child, depth + 1)) return false;
  }
  return true;
}

}  // namespace

void PlacementNode::RecDelete() {
  for (PlacementNode* child : children) delete child;
  // The destructor calls RecDelete too; emptying the list keeps a second call from deleting the
  // same children again.
  children.clear();
}

size_t PlacementNode::CountNodes() const {
  size_t count = 1;
  for (const PlacementNode* child : children) count += child->CountNodes();
  return count;
}

void PlacementNode::UpdatePlacement(CRenderControl* dialog, std::map<unsigned, QRectangle>& rects) const {
  const QRectangle draw = dialog->GetDrawRect();
  // Null for the dialog's own id or when no such child is found; top and bottom roots then start
  // from the dialog's edges.
  const CRenderControl* anchor = id != dialog->GetName().GetId() ? dialog->GetChild(id) : nullptr;
  int start = 0;
  switch (border) {
    case Left:
      start = 0;
      break;
    case Right:
      start = CRenderEngine::ControlWindowWidth;
      break;
    case Top:
      start = anchor ? anchor->GetLocalRect().top : draw.top + CRenderEngine::ControlWindowClosedHeight;
      break;
    case Bottom:
      start = anchor ? anchor->GetLocalRect().bottom + 1 : draw.bottom + 1;
      break;
  }
  for (const PlacementNode* child : children) child->RecUpdatePlacement(dialog, rects, start);
}

void PlacementNode::RecUpdatePlacement(CRenderControl* dialog, std::map<unsigned, QRectangle>& rects,
                                       int position) const {
  // Right and bottom edges are inclusive, but children continue from p itself. A left node with
  // offset 10 under a start of 0 sets left to 10; its right child with offset 80 has p = 90 and
  // sets right to 89, 80 columns in all, and the next node starts at 90.
  const int p = position + offset;
  QRectangle& rect = Entry(rects, id);
  switch (border) {
    case Left:
      rect.left = p;
      break;
    case Top:
      rect.top = p;
      break;
    case Right:
      rect.right = p - 1;
      break;
    case Bottom:
      rect.bottom = p - 1;
      break;
  }
  for (const PlacementNode* child : children) child->RecUpdatePlacement(dialog, rects, p);
}

bool ReadPlacementNode(CStream& stream, PlacementNode& node) {
  return ReadNode(stream, node, 0);
}

// The result is dropped here; a caller that must notice a failed read uses ReadPlacementNode.
CStream& operator>>(CStream& stream, PlacementNode& node) {
  ReadPlacementNode(stream, node);
  return stream;
}
