#pragma once
// The face list of the Face window: the current character's blendshape controllers (only those of
// the combo's mesh when one is chosen) and, under each opened one, its shape placements channel by
// channel. Shapes dragged from elsewhere drop onto placements; row buttons flip a face
// controller's up/down flag, add a channel or an in-between placement; the context menu deletes,
// unassigns and picks the mouse button of face controllers. Every change runs a command. GUI
// thread only.

#include "objectmodel/AccessorSubscriptor.h"
#include "ui/buttons/RenderButtonSwitch.h"
#include "ui/controls/ContextMenu.h"
#include "ui/lists/ListController.h"

#include <atomic>
#include <memory>
#include <vector>

class CBlendshape;
class CBlendshapeChannel;
class CBlendshapeController;
class CBlendshapeFaceController;
class CBlendshapeInfoBlendshape;
class CCharacter;
class CRenderComboBlendshapeMesh;
class CInterfaceDrawEngine;
struct InterfaceTexture;

// A row button: keeps its row's object, always reports itself pushed and shows the object's
// selection as its switch state.
class CFaceListButton : public CRenderButtonSwitch {
 public:
  CFaceListButton(CRenderControl* parent, const CLocalString& name, const QString& image,
                  CDataObject* object);
  bool IsPushed() override { return true; }
  bool IsSelected() override;
  bool IsLastSelected() override;
  CDataObject* GetObject() const { return _object; }

 private:
  CDataObject* _object;
};

// The up/down button of a face controller row: runs ModifyPositionBlendshapeController.
class CFaceListPositionButton : public CFaceListButton {
 public:
  CFaceListPositionButton(CRenderControl* parent, CBlendshapeFaceController* controller);
  InterfaceTexture* GetTexture() override;
  void OnDrop(bool over) override;

  // The position picture's name for a controller up or down on the given side (0 left, 1 right,
  // 2 middle).
  static QString TextureName(bool up, int side);
};

// The base of the placement buttons: keeps its placement.
class CFaceListBlendshapeInfoButton : public CFaceListButton {
 public:
  CFaceListBlendshapeInfoButton(CRenderControl* parent, const CLocalString& name, const QString& image,
                                CBlendshapeInfoBlendshape* info);
  CBlendshapeInfoBlendshape* GetInfo() const;
};

// Adds a channel after the placement's channel (AddBlendshapeChannel).
class CFaceListPlusButton : public CFaceListBlendshapeInfoButton {
 public:
  enum : unsigned { NameText = 259 };
  CFaceListPlusButton(CRenderControl* parent, CBlendshapeInfoBlendshape* info);
  InterfaceTexture* GetTexture() override;
  void OnDrop(bool over) override;
};

// Inserts an in-between placement in the placement's channel (AddBlendshapeInfo).
class CFaceListSlashButton : public CFaceListBlendshapeInfoButton {
 public:
  enum : unsigned { NameText = 260 };
  CFaceListSlashButton(CRenderControl* parent, CBlendshapeInfoBlendshape* info);
  InterfaceTexture* GetTexture() override;
  void OnDrop(bool over) override;
};

class CFaceListCtrl : public CListController, public CHierarchySubscriptor {
 public:
  enum : unsigned { NameText = 258 };
  static constexpr int RowHeight = 20;
  // The indent of a placement that is not its channel's first.
  static constexpr int InBetweenIndent = 7;
  // Context menu entries.
  enum : unsigned {
    MenuSelectAll = 1076,
    MenuRename = 1047,
    MenuRenameTool = 1057,
    MenuDelete = 844,
    MenuUnassignShape = 1492,
    MenuUnassignJoint = 1491,
    MenuExpandAll = 846,
    MenuCollapseAll = 14,
    MenuLeftCurrent = 852,
    MenuLeft = 1463,
  };

  explicit CFaceListCtrl(CRenderControl* parent, CRenderComboBlendshapeMesh* combo);
  ~CFaceListCtrl() override;

  // The character whose controllers are listed (the dialog manager's current one), or null.
  CCharacter* GetCharacter() const;
  // The listed controllers: the character's "Controllers" that are blendshape controllers, in that
  // order, only those of the combo's mesh when one is chosen.
  std::vector<CBlendshapeController*> ListedControllers() const;
  // The context menu's entries (left-out ones marked EntryLeftOut) over the row of `item`, for the
  // scene's current selection.
  std::vector<unsigned> BuildMenuEntries(void* item) const;
  // Whether a drop of `dragged` on `target` assigns a shape: one shape of the placement's
  // controller's mesh on a placement that needs no painted zones.
  static bool CanDropShapes(const std::vector<void*>& dragged, const CDataObject* target);
  // Starts renaming `controller` once its row is shown.
  void StartRename(CBlendshapeController* controller);
  // The row buttons, in row order.
  const std::vector<CFaceListButton*>& GetRowButtons() const { return _buttons; }
  void* GetShapeDropTarget() const { return _shapeDropTarget; }
  // The x where a row's text starts for `item`, relative to the row's icon origin.
  int IconAdvance(void* item);

  // ---- The tree model ----
  bool GetOpenedState(void* item) const override;
  void SetOpenedState(void* item, bool open) const override;
  void GetString(void* item, QString& text) const override;
  void EnumChildren(void* item, std::vector<void*>& children) const override;
  bool HasChildren(void* item) const override;
  void* GetParent(void* item) const override;
  bool CanRename(void* item) const override;
  bool CanDrag(void* item) const override;
  bool CanDrop(void*& target) const override;
  QRectangle GetIconRect() override;
  bool DrawIcon(void* item, int& x, int y, RGBAi const& colour, bool open) override;
  void GetTextColor(void* item, RGBAi& colour, bool open) override;
  void DrawItem(QRectangle& rect, void* item, RGBAi const& colour) override;
  void ActivateData(void* item) override;

  // ---- Mouse and menu ----
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnDragAndDropMouseExitControl() override;
  void OnRightClickMenu(QPoint point, unsigned part) override;
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) override;

  // ---- Refresh ----
  void OnRefresh() override;
  void OnResize() override;
  void OnSelectionChanged() override;
  void Paint() override;
  void OnDestroy() override;
  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnHierarchyModified(CDataObject* object, CDataObject* oldParent) override;
  void OnObjectRemoved(CDataObject* object) override;
  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  // The combo's choice changed: the rows are rebuilt.
  void RequestRebuild();

  // Rebuilds the row buttons for the shown rows.
  void UpdateButtons();

  // Row textures (loaded with the first list).
  static InterfaceTexture* _SliderTex;
  static InterfaceTexture* _LMBTex;
  static InterfaceTexture* _MMBTex;
  static InterfaceTexture* _RMBTex;
  static InterfaceTexture* _sliderUpTex;
  static InterfaceTexture* _upTex;
  static InterfaceTexture* _bottomTex;
  static InterfaceTexture* _leftTex;
  static InterfaceTexture* _rightTex;

 private:
  void LoadTextures();
  void FollowCharacter();
  void DestroyButtons();
  // The texture a controller row shows for its kind and mouse button, and a placement row for its
  // direction.
  static InterfaceTexture* TypeTexture(const CBlendshapeController* controller);
  static InterfaceTexture* DirectionTexture(const CBlendshapeInfoBlendshape* info);

  CRenderComboBlendshapeMesh* _combo;
  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _characterProxy;
  std::vector<CFaceListButton*> _buttons;
  InterfaceTexture* _paintToUnlockTex = nullptr;
  InterfaceTexture* _dropShapeTex = nullptr;
  // The draw engine the textures came from.
  CInterfaceDrawEngine* _texturesEngine = nullptr;
  // Set from any thread; the rows are rebuilt at the next refresh.
  std::atomic<bool> _rebuild{true};
  unsigned _shownRows = 0xFFFFFFFFu;
  int _shownScroll = -1;
  void* _shapeDropTarget = nullptr;
  void* _pendingRename = nullptr;
};

// The face list's context menu; keeps the list that opened it.
class CContextMenuFaceList : public CContextMenu {
 public:
  CContextMenuFaceList(CFaceListCtrl* list, const unsigned* entries);
};
