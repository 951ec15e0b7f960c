#pragma once

// The two heads-up buttons drawn over every view of the current document's layout: the camera's
// name in the view's lower left corner, whose right-click menu chooses the view's camera, and the
// target icon in its lower right corner, whose click locks or unlocks the current key of the
// camera's target. Each button knows its view only by layout and view index and resolves it in the
// current document's scene at every use, so it never holds a pointer into a document; it shows
// nothing while its layout is not the scene's current layout. There is one pair per layout slot,
// children of the GL host's root control, made the first time a view of that slot is laid out or
// drawn and shared by the documents in turn. GUI thread only.

#include "ui/buttons/RenderButton.h"

#include <QString>

class CCameraBase;
class CControllerIK;
class CContextMenu;
class CPomeliaView;
class CScene;
struct InterfaceTexture;

namespace headsup {

// The view (layout `layout`, index `view`) of the current document's scene, or null when there is
// no such scene or view, or when `layout` is not the scene's current layout.
CPomeliaView* CurrentView(int layout, int view);

}  // namespace headsup

class CCameraTargetButton : public CRenderButton {
 public:
  explicit CCameraTargetButton(CRenderControl* parent);
  ~CCameraTargetButton() override;

  // The target of the view's camera when it is an IK controller; null when the layout is not
  // current or the camera has none.
  CControllerIK* GetCameraTarget();
  // A target exists and its current key can be locked.
  bool MustRender();
  // The icon's rectangle in the view's lower right corner (window pixels); false, leaving `rect`
  // empty, when the view is not shown.
  bool ComputeRenderRect(QRectangle& rect);

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;

  // The button of layout slot (layout, view), made under the rendering host's root when missing;
  // null without a host.
  static CCameraTargetButton* ForView(int layout, int view);

  int m_viewIndex = -1;
  int m_layoutIndex = -1;
  InterfaceTexture* m_texture = nullptr;
};

class CCameraViewButton : public CRenderButton {
 public:
  // Entry words of the menu offered when the document has animated cameras.
  static constexpr unsigned EntryDefaultCameras = 913;
  static constexpr unsigned EntryAnimatedCameras = 910;
  // The number of default cameras the menu lists (perspective, front, back, right, left, top,
  // bottom).
  static constexpr unsigned DefaultCameraCount = 7;

  explicit CCameraViewButton(CRenderControl* parent);
  ~CCameraViewButton() override;

  // The rectangle around the camera's name (window pixels); false, leaving `rect` empty, when the
  // view is not shown or the button has no view yet.
  bool ComputeRenderRect(QRectangle& rect);
  // The name is picked only when no left button is involved (bit 0 of `flags` clear).
  int CanPick(unsigned flags) override;

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;

  // Context-menu callbacks: the default cameras' sub-menu always has entries, the animated
  // cameras' one when the document has some.
  bool SubMenuHasEntries(unsigned entry, unsigned id);
  CContextMenu* BuildSubMenu(unsigned entry, unsigned id);
  unsigned GetEntriesCount(unsigned entry);
  void GetEntry(unsigned entry, unsigned row, QString& text);
  void OnContextMenuClicked(unsigned entry, unsigned index, unsigned row, void* userData);

  // The camera menu as the right button opens it at `point` (host coordinates); null without a
  // host. The menu is open when it returns.
  CContextMenu* OpenCameraMenu(const QPoint& point);

  static CCameraViewButton* ForView(int layout, int view);

  int m_viewIndex = -1;
  int m_layoutIndex = -1;
};
