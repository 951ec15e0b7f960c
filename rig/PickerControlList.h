#pragma once
// The Picker's controller list: one row per rig object of the current character, in "Controllers"
// order, with small per-row controls at the right end of the rows: the layer hammer (edit-layer
// mode), the skin-weight lock indicator and smoothing switch of joints (rig mode), the space switch
// and space-switched indicator, and the blendshape influence slider. Rows are renamed, selected
// and reordered by drag and drop through commands. The list follows the dialog manager's current
// scene, character and layer; any change marks it for rebuilding, which happens once, at the next
// refresh, keeping the per-row controls of rows that stay. GUI thread only.

#include "blendshapes/AnimTrackBlendshape.h"
#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "ui/buttons/RenderButtonSwitch.h"
#include "ui/controls/RenderSlide.h"
#include "ui/edits/RenderValueEditBase.h"
#include "ui/lists/RenderListCtrl.h"

#include <unordered_map>
#include <vector>

class CAnimStack;
class CCharacter;
class CControlList;
class CObject3D;
class CScene;
struct InterfaceTexture;

// A per-row control of the list: knows its row and answers the selection state of the row's object.
class CRenderPickerButton : public CRenderButtonSwitch {
 public:
  CRenderPickerButton(unsigned row, CControlList* list, unsigned tooltip, const QString& image);

  bool IsSelected() override;
  bool IsLastSelected() override;
  // Places the button of its row: left edge width - rowHeight + offset - half the scroll bar, top
  // row × rowHeight, a square of rowHeight - 1.
  void PositionOnList(unsigned width, int rowHeight, int offset);

  unsigned GetRow() const { return _row; }
  void SetRow(unsigned row) { _row = row; }
  CObject3D* GetRowObject() const;

 protected:
  CControlList* List() const { return _list; }

 private:
  unsigned _row;
  CControlList* _list;
};

// Pushed while the current layer has a track of the row's object; a release over it adds the
// object to the layer or removes it ("EditStackControllers").
class CRenderStackHammerButton : public CRenderPickerButton {
 public:
  CRenderStackHammerButton(unsigned row, CControlList* list);
  bool IsPushed() override;
  void OnDrop(bool over) override;
};

// Pushed while the row's object may serve as a space; a release over it runs "ToggleSpaceable".
class CRenderSpaceSwitchingSpaceButton : public CRenderPickerButton {
 public:
  CRenderSpaceSwitchingSpaceButton(unsigned row, CControlList* list);
  bool IsPushed() override;
  void OnDrop(bool over) override;
};

// Marks an object switched between spaces in the current layer; never hit by the mouse.
class CRenderSpaceSwitchingSpaceIcon : public CRenderPickerButton {
 public:
  CRenderSpaceSwitchingSpaceIcon(unsigned row, CControlList* list);
  bool GetDrawColor(RGBAi& colour) override;
  void PaintPick(unsigned&) override {}
};

// Shows that a joint's skin weights are locked, or, with the paint image, that it is the joint
// being painted (the last selected one). Disabled: it only shows.
class CRenderPickerLockButton : public CRenderPickerButton {
 public:
  CRenderPickerLockButton(unsigned row, CControlList* list);
  bool IsPushed() override;
  InterfaceTexture* GetTexture() override;
  void Paint() override;
  void OnRefresh() override {}

 private:
  InterfaceTexture* _locker = nullptr;
  InterfaceTexture* _paint = nullptr;
};

// Shows a joint's smoothing strength (High, Low, Off); a release over it cycles it
// ("ModifyNbSmoothIteration").
class CRenderPickerSmoothButton : public CRenderPickerButton {
 public:
  CRenderPickerSmoothButton(unsigned row, CControlList* list);
  bool IsPushed() override { return true; }
  InterfaceTexture* GetTexture() override;
  void OnDrop(bool over) override;

 private:
  InterfaceTexture* _textures[3] = {nullptr, nullptr, nullptr};
};

// The influence of a plain blendshape controller in the current layer: the value of the key at the
// current time, or the interpolated one between keys (drawn dimmed). A drag writes the value into
// every selected key as one command; a double click on a key opens a numeric edit over the thumb.
class CRenderPickerBlendshapeSlide : public CRenderSlide<float>,
                                     public CRefOwner,
                                     public CAccessorSubscriptor {
 public:
  CRenderPickerBlendshapeSlide(CControlList* list, CAnimTrackBlendshape* track);
  ~CRenderPickerBlendshapeSlide() override;

  void OnLButtonDblClk(unsigned flags, QPoint point, unsigned part) override;
  // "1." for 1; otherwise three decimals without the leading zero, cut to three characters.
  QString FormatFloatText(float value) const override;
  static QString FormatInfluence(float value);
  float GetValue() const override;
  void SetValue(float value) override;
  void OnStartDrag() override;
  void OnEndDrag() override;
  RGBAi GetColor() const override;

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject*, const CAtom&) override { Invalidate(); }
  void OnValueChanged(const CDataObject*, const CAtom&) override { Invalidate(); }
  void OnValueAccessed(const CDataObject*, const CAtom&) override { Invalidate(); }

  CAnimTrackBlendshape* GetTrack() const { return _track.Get(); }
  // Whether the current time is on a key of the current layer, and which.
  static bool CurrentKey(uint32_t& key);

 private:
  CReference<CAnimTrackBlendshape> _track{this};
  bool _actionOpen = false;
};

// The numeric edit a double click opens over the influence slider's thumb: reads the influence of
// the key at the current time and writes a validated value into the selected keys.
class CRenderBlendshapeInfluenceEditData : public CRenderValueEditBase, public CRefOwner {
 public:
  CRenderBlendshapeInfluenceEditData(CRenderControl* parent, CAnimTrackBlendshape* track);
  int ReadValue(float* value) const override;
  void WriteValue(const float& value) override;

 private:
  CReference<CAnimTrackBlendshape> _track{this};
};

class CControlList : public CRenderListCtrl,
                     public CRefOwner,
                     public CAccessorSubscriptor,
                     public CHierarchySubscriptor {
 public:
  enum : unsigned { NameText = 400 };

  explicit CControlList(CRenderControl* parent);
  ~CControlList() override;

  // The list model.
  unsigned GetCount() const override;
  void GetString(unsigned row, QString& text) const override;
  bool CanRename(unsigned row) const override;
  void Rename(unsigned row, QString const& text) const override;
  bool IsSelected(unsigned row) override;
  void UnselectAll() override;
  void ActivateData(unsigned row) override;
  void SelectDataArray(std::vector<unsigned> const& rows) override;
  void UnselectDataArray(std::vector<unsigned> const& rows) override;
  void GetTextColor(unsigned row, RGBAi& colour) override;
  bool CanDrag(unsigned row) const override;
  bool CanDrop(unsigned) const override { return true; }
  void Drop(unsigned dropRow) override;
  bool IsDefaultFocus(unsigned row) override;
  void SetRenameToolItem() override;
  QString GetToolTipText(unsigned part) override;

  // The permutation of "Controllers" that moves the entries at `dragged` (positions in the array,
  // in drag order) before the entry at `before` (N for the end): new entry i is old entry
  // result[i].
  static std::vector<unsigned> DropPermutation(unsigned count, const std::vector<unsigned>& dragged,
                                               unsigned before);

  void OnRefresh() override;
  void OnSelectionChanged() override;
  void OnDestroy() override;
  void Paint() override;

  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnHierarchyChanged(CDataObject* target, CDataObject* object) override;
  void OnHierarchyModified(CDataObject*, CDataObject*) override {}
  void OnObjectRemoved(CDataObject* object) override;

  // Rebuilds the rows and per-row controls when marked; nothing otherwise.
  void UpdateButtons();
  // Marks the rows and per-row controls for rebuilding at the next refresh.
  void MarkForRebuild();
  bool IsRebuildPending() const { return _rebuild; }
  CObject3D* GetController(unsigned row) const { return row < _rows.size() ? _rows[row] : nullptr; }
  const std::vector<CObject3D*>& GetRows() const { return _rows; }
  // Half the host's scroll-bar thickness: the room the vertical bar takes.
  int HalfScrollBar() const;

  const std::vector<CRenderStackHammerButton*>& GetHammerButtons() const { return _hammers; }
  const std::vector<CRenderSpaceSwitchingSpaceButton*>& GetSpaceButtons() const { return _spaceButtons; }
  const std::vector<CRenderSpaceSwitchingSpaceIcon*>& GetSpaceIcons() const { return _spaceIcons; }
  const std::vector<CRenderPickerLockButton*>& GetLockButtons() const { return _locks; }
  const std::vector<CRenderPickerSmoothButton*>& GetSmoothButtons() const { return _smooths; }
  const std::vector<CRenderPickerBlendshapeSlide*>& GetInfluenceSliders() const { return _sliders; }
  // How many per-row controls the last rebuild created (the others were kept).
  unsigned GetCreatedControlCount() const { return _created; }

 private:
  void DestroyRowControls();
  // Checks the space-switched mark of the objects whose keys changed since the last refresh; marks
  // the rows for rebuilding when one differs from what is shown.
  void RefreshChangedKeys();
  // Follows the dialog manager's scene, character and layer: a change empties the focus and marks
  // the rows for rebuilding.
  void FollowCurrent();

  CDataObject* _followedScene = nullptr;
  CDataObject* _followedCharacter = nullptr;
  CDataObject* _followedStack = nullptr;
  CReference<CDataObject> _characterRef{this};
  CReference<CDataObject> _stackRef{this};
  CReference<CDataObject> _sceneRef{this};
  std::vector<CRenderStackHammerButton*> _hammers;
  std::vector<CRenderSpaceSwitchingSpaceButton*> _spaceButtons;
  std::vector<CRenderSpaceSwitchingSpaceIcon*> _spaceIcons;
  std::vector<CRenderPickerLockButton*> _locks;
  std::vector<CRenderPickerSmoothButton*> _smooths;
  std::vector<CRenderPickerBlendshapeSlide*> _sliders;
  bool _rebuild = true;
  std::vector<CObject3D*> _rows;
  unsigned _created = 0;
  // The layer whose space-switched marks the rows show (null in edit-layer mode or without a
  // layer), each row's mark, the row of each listed object, and the listed objects whose keys in
  // that layer changed since the last refresh.
  CAnimStack* _iconStack = nullptr;
  std::vector<bool> _switched;
  std::unordered_map<const CObject3D*, unsigned> _rowOf;
  std::vector<CObject3D*> _keysChanged;
};
