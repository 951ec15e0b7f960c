#pragma once
// The weight list of the Skin Atelier: one row per joint of the current character that is selected
// or influences a selected vertex, with the joint's smallest, last-selected-vertex and largest
// weight over the selected vertices, a weight-lock switch and a weight edit per row, and a context
// menu of weight commands. The rows are kept in the scene's skin workshop info, where the weight
// commands and the painter find them. The list follows the dialog manager's current scene,
// character and pose; a change of the selection, of a skin array, of the start mode or of the hidden
// vertices marks it for rebuilding, which happens once, at the next refresh. GUI thread only.

#include "mesh/SkinWorkshopInfo.h"
#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/buttons/RenderButtonSwitch.h"
#include "ui/lists/RenderListCtrl.h"

#include <QString>

#include <vector>

class CJoint;
class CRenderWeightEdit;
class CScene;
struct InterfaceTexture;

// The lock switch of one row: pushed while the row's joint is locked; the row of the joint being
// edited (the last selected one) shows the paint image instead and cannot be locked. A click turns
// the row over; with Shift, after a click on another row that left that row in the new state, every
// row between the two takes it. The change runs as the command "SetWeightLocks".
class CRenderWeightLockButton : public CRenderButtonSwitch, public CRefOwner {
 public:
  enum : unsigned { NameText = 608 };
  CRenderWeightLockButton(CRenderControl* parent, unsigned row);

  void OnDrop(bool over) override;
  bool IsPushed() override;
  InterfaceTexture* GetTexture() override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

  unsigned GetRow() const { return _row; }
  // The rows a click on `clicked` changes: from it to the last clicked row when Shift is held and
  // that row's state already is `newState`, else the clicked row alone. `states` holds every row's
  // state; `lastClicked` is -1 when no row was clicked since the last rebuild.
  static std::vector<unsigned> RangeOf(unsigned clicked, int lastClicked, bool shift, bool newState,
                                       const std::vector<uint8_t>& states);
  // The row clicked last, -1 when none; the list resets it at every rebuild.
  static int LastClickedRow;

 private:
  unsigned _row;
  CReference<CSkinWorkshopInfo> _info{this};
  InterfaceTexture* _locker = nullptr;
  InterfaceTexture* _paint = nullptr;
};

class CSkinningWeightList : public CRenderListCtrl, public CRefOwner, public CAccessorSubscriptor {
 public:
  enum : unsigned { NameText = 632 };
  // Context menu entries.
  enum : unsigned {
    MenuAttach = 1471,
    MenuSelectPartners = 1472,
    MenuSelectInfluenced = 1473,
    MenuSelectInfluencedByAll = 1474
  };

  explicit CSkinningWeightList(CRenderControl* parent);
  ~CSkinningWeightList() override;

  void Paint() override;
  void OnRefresh() override;
  void OnResize() override;
  void OnSelectionChanged() override;
  void OnRightClickMenu(QPoint point, unsigned part) override;
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) override;
  unsigned GetCount() const override;
  void GetString(unsigned index, QString& text) const override;
  bool IsSelected(unsigned) override { return false; }
  void UnselectAll() override {}
  void SelectDataArray(std::vector<unsigned> const& rows) override;
  void UnselectDataArray(std::vector<unsigned> const&) override { Invalidate(); }
  void DrawItem(QRectangle const& rect, unsigned index, RGBAi const& colour) override;
  void GetTextColor(unsigned index, RGBAi& colour) override;
  bool IsDefaultFocus(unsigned index) override;

  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  // The followed scene or character went: the rows are rebuilt from the current ones at the next
  // refresh.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  // Rebuilds the rows and their controls when marked; nothing otherwise.
  void UpdateLocks();
  // Recomputes the smallest, last and largest weight of every row from the selected vertices.
  void UpdateWeights();
  CJoint* GetController(unsigned row) const;
  bool IsRebuildPending() const { return _rebuild; }
  CSkinWorkshopInfo* GetInfo() const { return _info.Get(); }
  const std::vector<CRenderWeightLockButton*>& GetLockButtons() const { return _locks; }
  const std::vector<CRenderWeightEdit*>& GetWeightEdits() const { return _edits; }
  // Left edge of the first weight column and width of a weight column, in draw coordinates.
  int GetColumnOrigin() const { return _columnOrigin; }
  int GetColumnWidth() const { return _columnWidth; }

  // The text of a weight: "0." near 0, "1." from 1 up, otherwise three decimals cut to the three
  // characters after the leading zero (0.25 gives ".25", 0.999 gives ".99").
  static QString FormatWeight(float value);

 private:
  // Follows the dialog manager's scene, character and pose: a change clears the current item and
  // marks the rows for rebuilding; a new scene brings its info object.
  void FollowCurrent();
  void MarkForRebuild();
  void ComputeLayout();
  void DestroyRowControls();
  CScene* Scene() const;
  // The scene's last selected object when it is a joint.
  CJoint* LastSelectedJoint() const;

  CDataObject* _followedScene = nullptr;
  CDataObject* _followedCharacter = nullptr;
  CDataObject* _followedPose = nullptr;
  CReference<CDataObject> _sceneRef{this};
  CReference<CDataObject> _characterRef{this};
  CReference<CSkinWorkshopInfo> _info{this};
  std::vector<CRenderWeightLockButton*> _locks;
  std::vector<CRenderWeightEdit*> _edits;
  bool _rebuild = true;
  int _columnWidth = 0;
  int _columnOrigin = 0;
  int _lockX = 0;
};
