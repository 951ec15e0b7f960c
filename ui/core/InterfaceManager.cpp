/*
 * Reads serialized placement trees into a map keyed by dialog identifier and lays out dialogs from
 * them. UpdatePlacement loads the default data on first need, stacks the size bars, lets the trees
 * fill a table of rectangles by control identifier, then applies that table to the children and
 * derives the dialog's height. The manager owns the trees, so a pointer obtained from GetEntry is
 * dead after Release.
 */
#include "ui/core/InterfaceManager.h"

#include "objectmodel/BufferStream.h"
#include "objectmodel/SingletonDestruction.h"
#include "render/RenderEngine.h"
#include "ui/placement/PlacementData.h"
#include "ui/placement/PlacementNode.h"
#include "ui/core/RenderControl.h"
#include "ui/controls/RenderSizeBar.h"

#include <algorithm>
#include <cstring>

CInterfaceManager* CInterfaceManager::_instance = nullptr;

namespace {

SingletonDestructor<CInterfaceManager> s_destructor;

// Title buttons, placed by the dialog frame.
bool IsTitleButton(unsigned id) {
  return id == 138 || id == 140 || id == 141 || id == 144;
}

void DeleteRoots(std::vector<PlacementNode*>& roots) {
  for (PlacementNode* root : roots) delete root;
  roots.clear();
}

// An empty rectangle is neutral here, so a child without an area does not stretch the union
// towards its corner.
QRectangle United(const QRectangle& a, const QRectangle& b) {
  if (b.IsEmpty()) return a;
  if (a.IsEmpty()) return b;
  return QRectangle(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
}

}  // namespace

CInterfaceManager* CInterfaceManager::Get() {
  if (!_instance) _instance = new CInterfaceManager;
  return _instance;
}

// The next Get makes a new instance without entries, and its first layout reads the default data
// again.
void CInterfaceManager::Release() {
  delete _instance;
  _instance = nullptr;
}

CInterfaceManager::~CInterfaceManager() {
  for (auto& entry : _entries) DeleteRoots(entry.second);
}

void CInterfaceManager::LoadPlacementInfo() {
  if (!_entries.empty()) return;
  LoadPlacementInfo(kDefaultPlacementData, kDefaultPlacementDataSize);
}

bool CInterfaceManager::LoadPlacementInfo(const uint8_t* data, size_t size) {
  // The stream is sized with a 32-bit count, so a larger size would be truncated by the cast
  // below.
  if (!data || size > 0xFFFFFFFFu) return false;
  CBufferStream stream;
  stream.Resize(static_cast<uint32_t>(size));
  if (size) std::memcpy(stream.GetData(), data, size);
  stream.SetPosition(0);
  uint32_t dialogs = 0;
  stream >> dialogs;
  // Everything is read into this local map first; _entries is touched only after the whole stream
  // has been read, which is what makes a failure add nothing.
  std::map<uint32_t, std::vector<PlacementNode*>> read;
  bool ok = !stream.HasReadPastEnd();
  for (uint32_t d = 0; ok && d < dialogs; ++d) {
    uint16_t name = 0, count = 0;
    stream >> name >> count;
    if (stream.HasReadPastEnd()) {
      ok = false;
      break;
    }
    std::vector<PlacementNode*>& roots = read[name];
    // An entry counts as a duplicate only when the earlier one had roots; after one with a count
    // of 0, a later entry of the same name still fills it.
    const bool duplicate = !roots.empty();
    std::vector<PlacementNode*> fresh;
    for (unsigned r = 0; ok && r < count; ++r) {
      auto* root = new PlacementNode;
      // The root joins the list before it is read, so a failed read leaves it where the cleanup
      // below finds it.
      fresh.push_back(root);
      ok = ReadPlacementNode(stream, *root);
    }
    if (duplicate) {
      // The repeated entry had to be read in full even though it is dropped, because the stream
      // must advance to the next dialog.
      DeleteRoots(fresh);
    } else {
      roots = std::move(fresh);
    }
  }
  if (!ok) {
    for (auto& entry : read) DeleteRoots(entry.second);
    return false;
  }
  for (auto& entry : read) {
    auto& target = _entries[entry.first];
    if (target.empty()) {
      // The move empties the source list, so each tree keeps a single owner.
      target = std::move(entry.second);
    } else {
      DeleteRoots(entry.second);
    }
  }
  return true;
}

const std::vector<PlacementNode*>* CInterfaceManager::GetEntry(uint32_t dialog) const {
  auto found = _entries.find(dialog);
  return found == _entries.end() ? nullptr : &found->second;
}

size_t CInterfaceManager::CountNodes(uint32_t dialog) const {
  const std::vector<PlacementNode*>* roots = GetEntry(dialog);
  size_t count = 0;
  if (roots) {
    for (const PlacementNode* root : *roots) count += root->CountNodes();
  }
  return count;
}

void CInterfaceManager::UpdatePlacement(CRenderControl* dialog) {
  if (!dialog) return;
  LoadPlacementInfo();
  const std::vector<PlacementNode*>* roots = GetEntry(dialog->GetName().GetId());

  // Size bars are stacked at their offsets, each below the previous one.
  int y = 0;
  for (CRenderControl* child : dialog->GetChildren()) {
    auto* bar = IsSizeBarName(child->GetName().GetId()) ? dynamic_cast<CRenderSizeBar*>(child) : nullptr;
    if (!bar) continue;
    // With offsets 30 and 100 and a first bar 20 high, the first covers rows 30 to 49, y becomes
    // 50 and the second bar starts at 150.
    const int top = y + bar->GetBarOffset();
    if (bar->GetLocalRect().left != 0 || bar->GetLocalRect().top != top) bar->MoveWindow(0, top);
    y = bar->GetLocalRect().bottom + 1;
  }

  std::map<unsigned, QRectangle> rects;
  if (roots) {
    for (const PlacementNode* root : *roots) root->UpdatePlacement(dialog, rects);
  }

  QRectangle content;
  bool barMet = false;
  for (CRenderControl* child : dialog->GetChildren()) {
    const unsigned id = child->GetName().GetId();
    if (IsTitleButton(id)) continue;
    auto* bar = IsSizeBarName(id) ? dynamic_cast<CRenderSizeBar*>(child) : nullptr;
    if (bar) {
      // A bar replaces the content gathered so far, and later ordinary children no longer extend
      // it; with several bars the last one in child order decides the dialog's height.
      content = bar->GetLocalRect();
      content.bottom -= CRenderEngine::SizeBarGizmoTopOffset;
      auto resized = rects.find(bar->GetSecondName().GetId());
      // Inclusive edges: top 20 and bottom 59 give 40. A control that has no rectangle in the
      // table counts as 0.
      const int h = resized == rects.end() ? 0 : resized->second.bottom - resized->second.top + 1;
      bar->SetMinOffset(bar->GetBarOffset() + CRenderEngine::InterfaceManagerSetMinY - h);
      barMet = true;
      continue;
    }
    auto found = rects.find(id);
    // A child that the trees did not place gets the default rectangle, and is moved and sized to
    // it like the others.
    const QRectangle r = found == rects.end() ? QRectangle() : found->second;
    if (!barMet) content = United(content, r);
    const QRectangle& local = child->GetLocalRect();
    if (local.left != r.left || local.top != r.top) child->MoveWindow(r.left, r.top);
    // Resizing only on a real difference matters: ResizeWindow ends in OnResize, which discards a
    // cached texture.
    if (local.Width() != r.Width() || local.Height() != r.Height())
      child->ResizeWindow(r.Width(), r.Height());
  }

  const int height =
      std::max(content.bottom + 1 + CRenderEngine::DialogHeightOffset, CRenderEngine::DialogMinHeight);
  const QRectangle& local = dialog->GetLocalRect();
  if (local.Height() != height) dialog->ResizeWindow(local.Width(), height);
}
