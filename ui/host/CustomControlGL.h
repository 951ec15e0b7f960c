#pragma once

#include "objectmodel/Colors.h"
#include "render/Rectangle.h"
#include "ui/host/GLHostAccess.h"

#include <QOpenGLWidget>

#include <memory>
#include <vector>

class CControlGroup;
class CControlHost;
class CHostInput;
class CRenderControl;
class CRenderControlRoot;
class CRenderingFont;
class CTextureContext;
class QInputEvent;
class QString;

// The OpenGL widget that hosts the whole interface and the 3D views, the main window's central
// widget. It owns the control tree (through its CControlHost), the six interface fonts, the
// top-level controls of the main screen, the multisampled framebuffer each frame is drawn into, the
// two view-background textures and the two picking buffers. It translates Qt input into the
// routing of CHostInput, runs the control timers, the autosave and long-click timers, and repaints
// on render-timer ticks when something invalidated it. What it needs of the scene and the views goes
// through GLHostHooks. GUI thread only, except the requests made through the main window.
class CCustomControlGL : public QOpenGLWidget {
  Q_OBJECT

 public:
  // Delay of the long-click timer in milliseconds.
  static const unsigned _sLongClickDurationMs;

  explicit CCustomControlGL(QWidget* parent = nullptr);
  ~CCustomControlGL() override;

  // The OpenGL host of the application's main window, or null when there is no application object
  // or no main window yet.
  static CCustomControlGL* GetMainFrame();
  // The host the render engine draws for: the main window's, else the one host made without a main
  // window (tools and tests), else null.
  static CCustomControlGL* GetRenderingHost();
  // The renderer description of the last context initialised ("vendor renderer, OpenGL version").
  static QString GetHardwareInfo();
  // Multisample count of "PerformancesUserChoice": 0, 1, 2 give 1, 4, 8, any other value 1; cut to
  // `limit` when that is positive and smaller.
  static int SamplesForPerformanceChoice(int choice, int limit);

  // Set-up once the main window exists, before it is shown: starts the autosave timer.
  void Init();
  // Tears the interface down before the widget is deleted: the open documents first, then the
  // control tree, fonts, background textures, picking buffers and the render resources.
  void DeInit();
  // The idle step: runs a due autosave. True while playback runs (it then has work every tick).
  bool OnIdle();
  // The playback mode (GLHostHooks::playMode), 0 when no animation plays.
  int GetPlayMode() const;
  // Sends the widget a synthetic mouse move at the current cursor position, no button held.
  void SendFakeMouseEvent();
  // Sets the widget cursor to the cursor the last cursor choice made.
  void RefreshCursor();

  // The control tree's host state and root; the input routing.
  CControlHost* GetControlHost() const;
  CRenderControlRoot* GetRoot() const;
  CHostInput& GetInput() const;
  // The font of slot 0 to 5 and the height recorded with it; null and 0 before set-up.
  CRenderingFont* GetFont(int slot) const;
  int GetFontHeight(int slot) const;
  // Top-level controls made by the set-up (null before it or when not made).
  CRenderControl* GetCurveboard() const;
  CRenderControl* GetLogBar() const;
  CRenderControl* GetProgressBar() const;
  CRenderControl* GetWorkspaceTabs() const;
  CRenderControl* GetHUDBackButton() const;
  CRenderControl* GetCaptionButton(int index) const;  // 0 minimise, 1 maximise, 2 close
  bool IsCreated() const;

  // Repaint requests: the next render-timer tick draws one frame, however many came before it.
  void Invalidate();
  void UpdateWindow() { Invalidate(); }
  bool NeedsRepaint() const;
  // The render-timer tick: asks Qt for a repaint when invalidated (or playing).
  void NeedUpdateRender();
  // Draws one frame into the bound framebuffer. The framebuffer keeps the previous frame's
  // picture: when only windows of the control tree changed since (a window moved, shown, hidden,
  // opened, closed or asking for a repaint), the frame draws everything as usual but clipped to the
  // area they covered before and cover now. It draws the whole picture after a repaint request
  // that names no window (the 3D views, the host's own requests), a change of the objects, a
  // resize, during playback, when the tool drawn in the views may look different, and when most
  // of the window changed. The picture of dragged rows is redrawn where it was and where it goes.
  void Render();
  // Frames drawn since creation.
  int GetFrameCount() const;
  // Frames drawn only where something changed, over the picture the previous frame left (see
  // Render), and the area the last frame drew: the whole widget for a whole frame, empty when
  // nothing shown had changed.
  int GetPartialFrameCount() const;
  QRectangle GetLastDrawnRect() const;
  // The parts of the window whose every pixel the views replace in this frame (each clears its
  // rectangle before drawing its own background there): the window's background is not drawn
  // under them. Set while the frame is prepared (GLHostHooks().prepareFrame); a frame forgets them.
  void SetViewsOwnBackgrounds(std::vector<QRectangle> rects);
  // The multisampled framebuffer's handle, or the widget's default framebuffer without one.
  unsigned framebufferId(bool unused = false) const;
  // The sample count of the multisampled framebuffer (0 before it exists).
  int GetFramebufferSamples() const;
  // Deletes the controls queued for destruction, children first.
  void DestroyControls();
  // DestroyControls, the dialog positions, DestroyControls.
  void CleanControls();
  void GetClientRect(QRectangle& rect) const;
  void GetCursorPos(QPoint* point) const;
  void SetCursorPos(QPoint const& point);

  // Heads-up display.
  void ShowHUD(bool show);
  bool GetShowHUD() const;
  // Hides the three caption buttons (the window manager draws them).
  void EnableCaptionButtons(bool enable);

  // View background: the colours of the colours preferences node, read directly, or (68, 68, 89)
  // to (25, 29, 51) without a colours node. OnBackgroundColorsChanged reads them again and refills
  // both textures on the next frame (the dimmed one at 90 %, alpha included, truncated); the host
  // calls it itself when a member of the node that the background is drawn from changes.
  void SetBackgroundColors();
  void OnBackgroundColorsChanged();
  RGBAi GetBackgroundColor(int index) const;
  // 0 normal, 1 dimmed; null before the first frame.
  CTextureContext* GetViewBackground(int index) const;

  // Timers. See CControlHost::CreateTimer; ticks arrive through timerEvent.
  unsigned CreateTimer(CRenderControl* control, unsigned ms, bool notify);
  void DestroyTimer(CRenderControl* control, unsigned id);
  void RegenerateLongClickTimer();
  bool IsLongClickFired() const;
  // Autosave. SetAutosaveTime(0) stops the timer and keeps the interval; another value sets the
  // interval to minutes x 60,000 ms and restarts it. EnableAutosave(false) stops the timer;
  // EnableAutosave(true) restarts it only when a timer ran before that stop and none runs now.
  void SetAutosaveTime(unsigned minutes);
  void EnableAutosave(bool enable);
  unsigned GetAutosaveTimerId() const;
  unsigned GetAutosaveIntervalMs() const;
  bool IsAutosaveDue() const;
  // Requests of other threads, carried by the main window; dropped without one.
  static void CreateTimerFromThread(CRenderControl* control, unsigned ms);
  static void RequestRefreshCursorFromThread();
  static void SendFakeMouseEventFromThread();

  // Picking. InterfacePick: the control under `point` (widget coordinates) and its part, or null
  // and 0 outside the widget or before the first layout. PreparePickingData makes the whole-view
  // 3D pass current; it returns at once while the pass is still valid (no release, wheel or key
  // press since).
  CRenderControl* InterfacePick(QPoint const& point, unsigned& part);
  void PreparePickingData(bool onlyUpdatePainter, QPoint const& point, QRectangle const& rect,
                          bool keepPainterRect);
  void GetPickingDataCache(std::vector<unsigned>& out) const;
  // How many times the whole-view pass drew.
  int GetPickPassCount() const;
  // How many times an interface pick drew the control tree (a pick at the point of the previous
  // one, with the tree unchanged and no frame drawn since, reuses its answer).
  int GetInterfacePickPassCount() const;

  // Tab groups (see CControlHost).
  CControlGroup* MakeGroup(std::vector<CRenderControl*>* members);
  void DeleteGroup(CControlGroup* group);
  CControlGroup* FindGroup(CRenderControl* control) const;
  CRenderControl* Intercept(CRenderControl* control) const;

  // Tooltip of the hovered control; an empty text hides a shown tooltip at once.
  void SetTooltip(const QString& text);
  // The painting shortcuts held (see CHostInput).
  void ShortcuttedTranslateZoomRotateWhilePaint(unsigned code);
  void ShortcuttedResizeBrushWhilePaint(unsigned code);

  // A virtual operation nothing calls; 0.
  virtual int WindowProc(unsigned, unsigned, int) { return 0; }

 signals:
  // The OpenGL context is initialised and the interface made (emitted from initializeGL).
  void loaded();

 public slots:
  void mainWindowMaximized(bool maximized);
  void on_tooltipTimer();
  void DisplayIKRefArray() {}

 protected:
  // A context below OpenGL 3.3 core stops the application with the missing-features message.
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  class GLControlHost;
  struct Impl;
  friend class GLControlHost;

  // Builds the render resources and the control tree; -1 when the shader manager cannot be made.
  int OnCreate();
  void OnDestroy();
  void ensureFBOs();
  void UpdateSize(QRectangle const& rect);
  void FillViewBackground(bool dimmed);
  unsigned eventToNFlags(QInputEvent* event) const;
  void AfterMouseMove();
  // The area this frame draws, from what changed since the previous one: false for a whole frame.
  bool PlanPartialFrame(QRectangle& clip);

  std::unique_ptr<Impl> _d;
};
