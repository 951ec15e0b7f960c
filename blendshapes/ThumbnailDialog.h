#pragma once
// A dialog that covers the main window's client area with a scrolled grid of square cells, one
// thumbnail control (CRenderThumbnail) per thumbnail data object (CThumbnailData) placed in the
// cell its data's "Index" names. The user selects thumbnails (Ctrl toggles, Shift extends from the
// last pressed one), drags a selection to other cells, renames one in place, deletes from a
// context menu and applies one by double click or middle click. Dialogs linked to it stay in
// front of it. Cell indices live in the data objects only, so undoing a move shows once the
// thumbnails are placed again. GUI thread only.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "blendshapes/ThumbnailGrid.h"
#include "ui/controls/ThumbnailInterfaces.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/RenderDialog.h"

#include <QPoint>
#include <QString>

#include <vector>

class CRenderStringEdit;
class CRenderThumbnail;
class CThumbnailData;

class CThumbnailDialog : public CRenderDialog, public CThumbnailDialogInterface {
 public:
  static CDialogReg<CThumbnailDialog> DialogReg;

  // The cell size, set by every construction, and the grid's cells per row and rows per page
  // (1 until a grid is laid out, so that nothing divides by 0).
  static int _thumbnailWidth;
  static int _thumbnailHeight;
  static int _thumbnailsByLine;
  static int _thumbnailsByColumn;
  // Cells are numbered 0 to this (the last cell a drop may target).
  static constexpr int HighestCellIndex = 200;
  // Context-menu entries.
  enum : unsigned { MenuDelete = 844, MenuRename = 1047, MenuDeleteAllFaces = 1476 };

  explicit CThumbnailDialog(CRenderControl* parent);
  ~CThumbnailDialog() override;

  // Covers the main window's client area and lays the grid out in it; nothing when the client area
  // is smaller than two cells in either direction.
  void AdaptSizeToScreen();
  // Moves every placed thumbnail to its cell and cascades the unplaced ones in front.
  void PlaceThumbnails();
  // A new thumbnail control for `data`, appended to the list.
  CRenderThumbnail* AddThumbnail(CThumbnailData* data);
  void DestroyAllThumbnails();
  // `dialog` is kept in front of the grid (once).
  void AddDialogToDisplayOnFront(CRenderDialog* dialog);
  void DisplayLinkedDialogs();
  // The cell under `point` (host coordinates), -1 for none.
  int GetSquareIndexFromPoint(const QPoint& point) const;
  // Fills the grid: nothing here.
  virtual void CreateThumbnails() {}

  // What the thumbnail controls report.
  void LButtonDownOnThumbnail(const QPoint& point, CRenderThumbnail* thumbnail) override;
  void LButtonUpOnThumbnail() override;
  void RButtonUpOnThumbnail(const QPoint& point, CRenderThumbnail* thumbnail) override;
  void MouseMove(const QPoint& point, CRenderThumbnail* thumbnail) override;
  void ApplyThumbnailData(CRenderThumbnail* thumbnail) override;
  void RemoveThumbnail(CRenderThumbnail* thumbnail) override;

  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  bool OnMouseWheel(unsigned flags, short delta, QPoint point) override;
  void OnLoseCapture() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnMainWindowResize(QRectangle const& client) override;
  void OnRefresh() override;
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData);

  // Renames `data` through CActionThumbnailDialogRename when `text` holds a character other than a
  // space; in every case the rename ends.
  void OnValidateRename(const QString& text);
  void Rename(CThumbnailData* data, const QString& text) const;
  void OnRenameEditLoseFocus();
  // The rename edit's callbacks.
  void OnRenameValidated(const QString& text) { OnValidateRename(text); }
  void OnRenameEditGone() { OnRenameEditLoseFocus(); }
  // Starts renaming `data`: the edit opens at the next refresh.
  void BeginRename(CThumbnailData* data) { _renameData = data; }

  // Commits a drag: the displaced thumbnails, the group before the dragged one, the dragged one and
  // the group after it take their new cells (one command each); nothing when no cell is targeted.
  void Drop(const QPoint& point);

  // State, for the views and tests.
  const std::vector<CRenderThumbnail*>& GetThumbnails() const { return _thumbnails; }
  const QRectangle& GetGridRect() const { return _grid; }
  int GetRowCount() const { return _rowCount; }
  bool IsButtonDown() const { return _buttonDown; }
  bool IsDragging() const { return _dragging; }
  int GetDropCell() const { return _dropCell; }
  const std::vector<int>& GetTargetCells() const { return _targetCells; }
  const std::vector<CRenderThumbnail*>& GetDisplaced() const { return _displaced; }
  CRenderThumbnail* GetAnchor() const { return _anchor; }
  CRenderStringEdit* GetRenameEdit() const { return _renameEdit; }
  const std::vector<CRenderDialog*>& GetFrontDialogs() const { return _frontDialogs; }
  // The thumbnail showing `data`, or null.
  CRenderThumbnail* FindThumbnail(const CThumbnailData* data) const;

 private:
  void ClearDrag();
  void UpdateRowCount();
  // The rectangle of cell `cell`, unscrolled.
  QRectangle CellRect(int cell) const;
  void OpenMenu(const QPoint& point, CRenderThumbnail* thumbnail);
  bool IsAlive(const CRenderThumbnail* thumbnail) const;

  QRectangle _grid{0, 0, -1, -1};
  int _rowCount = HighestCellIndex;
  std::vector<CRenderThumbnail*> _thumbnails;
  std::vector<CRenderDialog*> _frontDialogs;
  bool _buttonDown = false;
  bool _dragging = false;
  QPoint _lastPoint;
  CRenderThumbnail* _dragged = nullptr;
  std::vector<CRenderThumbnail*> _before;
  std::vector<CRenderThumbnail*> _after;
  std::vector<CRenderThumbnail*> _displaced;
  int _dropCell = -1;
  std::vector<int> _targetCells;
  CRenderThumbnail* _anchor = nullptr;
  CRenderThumbnail* _menuThumbnail = nullptr;
  CThumbnailData* _renameData = nullptr;
  CRenderStringEdit* _renameEdit = nullptr;
};

// Parameters: the CThumbnailData* and the new name (QString). The name is made unique among the
// object's siblings.
class CActionThumbnailDialogRename : public CUserAction {
  POM_USER_ACTION(CActionThumbnailDialogRename)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
