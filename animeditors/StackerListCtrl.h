#pragma once

#include "objectmodel/RefOwner.h"
#include "ui/lists/RenderListCtrl.h"

#include <vector>

class CAnimation;
class CAnimStack;

// The Mixer's list of layers: one row per entry of the dialog manager's current animation's
// "StackList", top layer first. Each row hosts the controls its layer makes for itself (a weight
// slider, a show switch, an edit-lock switch); they are rebuilt whenever the followed animation,
// its layer list or its current layer changes. Clicks, renames, the context menu and drag and drop
// run the layer list's commands. Without a current animation the list has no rows. GUI thread
// only.
class CStackerListCtrl : public CRenderListCtrl, public CRefOwner {
 public:
  // The type entries of the context menu.
  enum : unsigned { SetAdditiveText = 354, SetOverrideText = 355 };

  explicit CStackerListCtrl(CRenderControl* parent);

  // The animation whose layers the list shows, or null.
  CAnimation* GetAnimation() const;
  // The layer of `row`, or null for a row past the end or an empty slot.
  CAnimStack* GetStack(unsigned row) const;

  void SetRenameToolItem() override;
  // Opens the current layer's menu at `point`; nothing without a current layer.
  void OnRightClickMenu(QPoint point, unsigned part) override;
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) override;
  unsigned GetCount() const override;
  void GetString(unsigned row, QString& text) const override;
  bool CanRename(unsigned) const override { return true; }
  void Rename(unsigned row, QString const& text) const override;
  // The row's layer is in the animation's "SelectedStackList".
  bool IsSelected(unsigned row) override;
  void UnselectAll() override;
  void ActivateData(unsigned row) override;
  void SelectDataArray(std::vector<unsigned> const& rows) override;
  void UnselectDataArray(std::vector<unsigned> const& rows) override;
  // The row's layer is an additive layer ("Flags" bit 3).
  bool IsAdditive(unsigned row) const;
  // Room for the row's show and edit-lock switches before the name: two rows' height, drawn by
  // the switches themselves.
  bool DrawIcon(unsigned row, int& x, int top, RGBAi const& colour) override;
  QRectangle GetIconRect() override;
  bool CanDrag(unsigned) const override { return true; }
  bool CanDrop(unsigned) const override { return true; }
  // Moves the rows selected when the drag started before row `row` (one reorder command).
  void Drop(unsigned row) override;
  // The row's layer is the current layer.
  bool IsDefaultFocus(unsigned row) override;

  // Follows the current animation: a changed animation, layer list or current layer rebuilds the
  // rows; then the list's own refresh.
  void OnRefresh() override;
  void Paint() override;
  void OnDestroy() override;
  // Destroys the row controls and asks every layer for new ones.
  void UpdateControls();

  // The row controls (null where a layer makes none).
  const std::vector<CRenderControl*>& GetSpecialControls() const { return _special; }
  const std::vector<CRenderControl*>& GetShowButtons() const { return _show; }
  const std::vector<CRenderControl*>& GetEditButtons() const { return _edit; }

 private:
  // What the rows were built from: the animation, its layers in order and its current layer.
  struct Followed {
    const CAnimation* animation = nullptr;
    std::vector<const CAnimStack*> stacks;
    const CAnimStack* current = nullptr;
    bool operator==(const Followed& other) const {
      return animation == other.animation && stacks == other.stacks && current == other.current;
    }
  };
  Followed ReadFollowed() const;
  // Rebuilds the rows when what the list follows changed since they were built.
  void Follow();
  void DestroyRowControls();
  std::vector<CAnimStack*> StacksOf(const std::vector<unsigned>& rows) const;

  std::vector<CRenderControl*> _special;
  std::vector<CRenderControl*> _show;
  std::vector<CRenderControl*> _edit;
  Followed _followed;
  bool _rebuild = true;
};
