/*
 * Runs a Qt OpenGL widget that hosts a self-drawn interface: Qt events become calls on an input
 * object and a control tree, and pictures are drawn into a framebuffer of its own, which paintGL
 * copies to the widget. Repaint requests set flags, and a timer at the screen's rate turns them
 * into update(). Render compares the windows with those of the last frame and redraws just the
 * changed area where it can. Picking draws identifiers off-screen and reads pixels back.
 * initializeGL has to build the engine and the controls before drawing starts, and DeInit takes
 * them down with the context current.
 */
#include "ui/host/CustomControlGL.h"

#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/PreferencesHooks.h"
#include "app/preferences/RenderingPreferences.h"
#include "app/services/AppShellHooks.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/Atom.h"
#include "objectmodel/ModelChanges.h"
#include "objectmodel/MouseCycle.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "render/DrawingContext.h"
#include "render/FrameClip.h"
#include "render/InterfaceDrawEngine.h"
#include "render/PerfFeedback.h"
#include "render/RenderEngine.h"
#include "render/RenderHooks.h"
#include "render/RenderHost.h"
#include "render/RenderManager.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "ui/buttons/RenderButtonMinimizeMaximizeClose.h"
#include "ui/buttons/RenderButtonToggleHUDBack.h"
#include "ui/controls/LogBarCtrl.h"
#include "ui/controls/ProgressBarCtrl.h"
#include "ui/controls/WorkspaceTabCtrl.h"
#include "ui/core/ControlGroup.h"
#include "ui/core/ControlHost.h"
#include "ui/core/CurveboardStub.h"
#include "ui/core/DragPicture.h"
#include "ui/core/FrameDamage.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/HostInput.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_3_Core>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

const unsigned CCustomControlGL::_sLongClickDurationMs = 200;

namespace {

// Filled by initializeGL once the 3.3 functions resolve and empty before that, so the message
// given to KillApp ends without it when they do not.
QString s_hardwareInfo;
// The one host made while no main window exists (tools and tests draw for it).
CCustomControlGL* s_loneHost = nullptr;

// glGetString returns null on an error, for instance without a usable context; that becomes an
// empty string.
QString GLText(QOpenGLFunctions_3_3_Core* gl, GLenum name) {
  const GLubyte* text = gl->glGetString(name);
  return text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
}

// Looks up the functions of whatever context is current at the call, so the answer belongs to that
// context alone. Null means that no context is current or that it does not offer the 3.3 core
// functions.
QOpenGLFunctions_3_3_Core* GL() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  return context ? context->versionFunctions<QOpenGLFunctions_3_3_Core>() : nullptr;
}

// The interface view matrix: widget pixels to normalised device coordinates.
glm::mat4 InterfaceView(float w, float h) {
  // glm indexes by column first, so view[3] is the translation. With w = 800, x = 0 gives -1, x =
  // 400 gives 0 and x = 800 gives 1. The negative y scale turns the axis over: y = 0 is the top
  // (1) and y = h the bottom (-1).
  glm::mat4 view(1.f);
  view[0][0] = 2.f / w;
  view[1][1] = -2.f / h;
  view[2][2] = 2.f;
  view[3][0] = -1.f;
  view[3][1] = 1.f;
  view[3][2] = 1.f;
  return view;
}

// The smallest rectangle holding both (an empty one adds nothing).
QRectangle United(const QRectangle& a, const QRectangle& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return QRectangle(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
}

// The parts of `area` outside every rectangle of `covered`, as rectangles: bands between the
// rectangles' top and bottom edges, each split where the rectangles crossing it lie.
std::vector<QRectangle> UncoveredParts(const QRectangle& area, const std::vector<QRectangle>& covered) {
  // Example: area (0,0)-(9,9) with (2,3)-(5,6) covered. The rows are 0, 3, 7 and 10. Band 0-2
  // yields (0,0)-(9,2); band 3-6 yields (0,3)-(1,6) and (6,3)-(9,6); band 7-9 yields (0,7)-(9,9).
  // The parts never overlap, so no pixel is drawn twice.
  std::vector<QRectangle> cuts;
  for (const QRectangle& c : covered) {
    const QRectangle cut = c.Intersected(area);
    if (!cut.IsEmpty()) cuts.push_back(cut);
  }
  if (cuts.empty()) return {area};
  // Rectangles include their last row and column, so a band begins at a top or one past a bottom.
  std::vector<int> rows = {area.top, area.bottom + 1};
  for (const QRectangle& c : cuts) rows.insert(rows.end(), {c.top, c.bottom + 1});
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<QRectangle> parts;
  std::vector<std::pair<int, int>> spans;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    const int top = rows[i], bottom = rows[i + 1] - 1;
    spans.clear();
    // Since every cut's top and bottom is a row boundary, a cut either spans a band completely or
    // misses it; testing both ends of the band is enough.
    for (const QRectangle& c : cuts)
      if (c.top <= top && c.bottom >= bottom) spans.emplace_back(c.left, c.right);
    std::sort(spans.begin(), spans.end());
    int x = area.left;
    for (const auto& [left, right] : spans) {
      if (left > x) parts.emplace_back(x, top, left - 1, bottom);
      // Spans may overlap or lie inside one another: after 0-9, the span 2-3 must not pull x back
      // from 10 to 4, or covered pixels would be returned as free.
      x = std::max(x, right + 1);
    }
    if (x <= area.right) parts.emplace_back(x, top, area.right, bottom);
  }
  return parts;
}

// Pixels around a window's controls that its drawing may reach (outlines, text shadows, borders
// drawn outside a rectangle).
constexpr int kWindowMargin = 4;
// A partial frame is drawn only while the changed area stays below this share of the window.
constexpr double kPartialShareLimit = 0.6;

bool ShownWithHUD(const CRenderControl& control, bool showHUD) {
  return control.IsVisible() && (showHUD || !control.GetHideWhenHidingHUD());
}

// The area a window's shown controls cover, its own rectangle and every shown descendant's.
QRectangle ShownBounds(const CRenderControl& control, bool showHUD) {
  // The control itself is taken as shown; the caller has to test that. A hidden child ends the
  // descent, so its descendants add nothing even if they are marked visible.
  QRectangle bounds = control.GetWindowRect();
  for (const CRenderControl* child : control.GetChildren())
    if (ShownWithHUD(*child, showHUD)) bounds = United(bounds, ShownBounds(*child, showHUD));
  return bounds;
}

// The default view background (no colours preferences).
const RGBAi kDefaultTop{68, 68, 89, 255};
const RGBAi kDefaultBottom{25, 29, 51, 255};

// Releases the context on every way out of a handler.
struct CurrentContext {
  // The context is tested at both ends because the widget has none until Qt initialises it. The
  // destructor releases the context even if it was current before, so an inner instance leaves an
  // outer one without a current context.
  QOpenGLWidget* widget;
  explicit CurrentContext(QOpenGLWidget* w) : widget(w) {
    if (widget->context()) widget->makeCurrent();
  }
  ~CurrentContext() {
    if (widget->context()) widget->doneCurrent();
  }
};

// Ends drawing into an off-screen target and clears the engine's current target.
struct EndDrawing {
  // Create it straight after BeginDraw(): its destructor then pairs that call with EndDraw() on
  // early returns too, and a later draw does not find a finished target in _currentContext.
  CRenderEngine* engine;
  CDrawingContext* context;
  ~EndDrawing() {
    context->EndDraw();
    engine->_currentContext = nullptr;
  }
};

// A plain function with a void pointer, because the input object stores a callback and its context
// separately. The pointer must be the widget that the constructor put into tooltipContext.
void ShowTooltipText(void* context, const QString& text) {
  static_cast<CCustomControlGL*>(context)->SetTooltip(text);
}

// The GL host's services that the action manager, the workspace and the preferences call from
// below it, and the render engine's scale class that the application shell reads.
const bool s_hooksInstalled = [] {
  // This runs during static initialisation, before a host can exist. Each function therefore looks
  // the host up when it is called and does nothing if there is none.
  UserActionHooks().invalidateMainFrame = [] {
    if (CCustomControlGL* host = CCustomControlGL::GetMainFrame()) host->Invalidate();
  };
  // The action manager's request is the cursor slot of mode 4.
  UserActionHooks().refreshCursorOwner = [](int flags, int kind, const QCursor& cursor) {
    CCustomControlGL* host = CCustomControlGL::GetMainFrame();
    if (!host) return;
    CControlHost::CursorOwner request;
    request.mode = 4;
    request.kind = kind;
    request.cursor = cursor;
    host->GetControlHost()->RefreshCursorOwner(flags, request);
  };
  WorkspaceHooks().enableAutosave = [](bool enable) {
    if (CCustomControlGL* host = CCustomControlGL::GetMainFrame()) host->EnableAutosave(enable);
  };
  PreferencesHooks().setAutosaveTime = [](unsigned minutes) {
    if (CCustomControlGL* host = CCustomControlGL::GetMainFrame()) host->SetAutosaveTime(minutes);
  };
  // The render engine draws for the rendering host, with the sample count of the rendering
  // preference.
  RenderHooks().describeRenderingHost = [](CRenderHostInfo& info) {
    // This takes the rendering host, not the main frame, so a lone host without a main window can
    // be drawn for as well. Without a host, info keeps the values the caller gave it.
    CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
    if (!host) return;
    info.exists = true;
    info.width = host->width();
    info.height = host->height();
    info.pixelRatio = static_cast<int>(host->devicePixelRatio());
    info.context = host->context();
    info.framebuffer = host->framebufferId(false);
    // The value that stays when no performanceSamples hook is installed; otherwise it is what the
    // hook is handed.
    info.samples = 4;
    if (auto samples = AppShellHooks().performanceSamples) samples(info.samples);
  };
  return true;
}();

}  // namespace

// The control tree's host state with the widget's real timers, picking and cursor.
class CCustomControlGL::GLControlHost : public CControlHost {
 public:
  explicit GLControlHost(CCustomControlGL& widget) : _widget(widget) {}

  CRenderControl* InterfacePick(QPoint const& point, unsigned& part) override {
    return _widget.InterfacePick(point, part);
  }
  // Asks about the cursor's present position, which may already differ from that of the event
  // being handled. Without the hook no view counts as being under the cursor.
  bool IsViewUnderCursor() const override {
    QPoint point;
    _widget.GetCursorPos(&point);
    return GLHostHooks().isViewUnder && GLHostHooks().isViewUnder(point);
  }
  void RegenerateLongClickTimer() override { _widget.RegenerateLongClickTimer(); }

 protected:
  // Qt returns 0 when a timer cannot be started, and the class uses 0 throughout for "no timer". A
  // coarse timer may be off by about 5 percent, so 200 ms can become 190 or 210.
  unsigned StartTimer(unsigned ms) override {
    const int id = _widget.startTimer(static_cast<int>(ms), Qt::CoarseTimer);
    return id > 0 ? static_cast<unsigned>(id) : 0;
  }
  void StopTimer(unsigned id) override {
    if (id != 0) _widget.killTimer(static_cast<int>(id));
  }
  void OnCursorChanged() override {
    // Applied later through the main window's queued request, even on the GUI thread.
    const CAppShellHooks& hooks = AppShellHooks();
    // When the hook is absent or declines, the call is queued on the widget itself. Because the
    // widget is the context object of the queued call, Qt drops the call if the widget is
    // destroyed first.
    if (!hooks.refreshCursorFromThread || !hooks.refreshCursorFromThread()) {
      QMetaObject::invokeMethod(
          &_widget, [w = &_widget] { w->RefreshCursor(); }, Qt::QueuedConnection);
    }
  }
  bool ViewCursorRequest(CursorOwner& request) const override {
    // Returning false means that the views make no request. Otherwise the hook gets the state of
    // the current gesture together with the mode and kind of the request, and its own answer is
    // passed on.
    auto hook = GLHostHooks().viewCursorRequest;
    if (!hook) return false;
    const CHostInput& input = _widget.GetInput();
    // Over the interface the views ask for nothing, unless the camera is moving.
    const bool askView = input._cameraManipulating || !_overInterface;
    QPoint point;
    _widget.GetCursorPos(&point);
    return hook(askView, point, input._viewManipMode, input._cameraManipulating, input._pressHitMesh,
                _widget.IsLongClickFired(), request.mode, request.kind);
  }
  QCursor HostCursor(const CursorOwner& winner) const override {
    // Selection cursors: Shift picks, else Control adds, else Alt removes.
    if (winner.mode == 1 || winner.mode == 2) {
      // Mode 1 uses the curveboard set of cursors and mode 2 the plain set. With no modifier held
      // both give the arrow.
      const bool curves = winner.mode == 1;
      if (_shiftDown)
        return curves ? CRenderEngine::_cursorPickVertexCurveboard : CRenderEngine::_cursorPickVertex;
      if (_controlDown)
        return curves ? CRenderEngine::_cursorPickVertexCurveboardAdd : CRenderEngine::_cursorPickVertexAdd;
      if (_altDown)
        return curves ? CRenderEngine::_cursorPickVertexCurveboardRemove
                      : CRenderEngine::_cursorPickVertexRemove;
      return QCursor(Qt::ArrowCursor);
    }
    // A mode 3 winner of a kind other than 2 counts only while the cursor is over a view;
    // elsewhere it falls through to the standard cursor.
    if (winner.mode == 3 && (IsViewUnderCursor() || winner.kind == 2)) {
      switch (_widget.GetInput()._viewManipMode) {
        case 1:
          return CRenderEngine::_cursorCamRotation;
        case 2:
          return CRenderEngine::_cursorCamPan;
        case 3:
          return CRenderEngine::_cursorCamZoom;
        default:
          return CRenderEngine::_cursorCamNav;
      }
    }
    return CRenderEngine::_cursorStandard;
  }

 private:
  CCustomControlGL& _widget;
};

// The widget's whole state. The control pointers are borrowed from the control tree and are
// cleared when the host goes, whereas the raw texture, picking and framebuffer pointers are owned
// here and deleted by OnDestroy, which needs the context current for it.
struct CCustomControlGL::Impl {
  std::unique_ptr<GLControlHost> host;
  std::unique_ptr<CMouseCycle> mouseCycle;
  std::unique_ptr<CHostInput> input;
  std::vector<std::unique_ptr<CRenderingFont>> fonts;
  CRenderControl* curveboard = nullptr;
  CRenderControl* logoButton = nullptr;
  CRenderControl* caption[3] = {};
  CRenderControl* workspaceTabs = nullptr;
  CRenderControl* hudBack = nullptr;
  CProgressBarCtrl* progressBar = nullptr;
  CLogBarCtrl* logBar = nullptr;
  // Asks for a repaint and is cleared by the next timer tick. wholeRequested is set with it but
  // lives on until PlanPartialFrame has read it, because the frame is drawn after the tick.
  bool needsRepaint = false;
  // True from the start, so the first frame fills both background textures.
  bool backgroundDirty = true;
  RGBAi backgroundColor1{0, 0, 0, 255};
  RGBAi backgroundColor2{0, 0, 0, 255};
  // Holds the colours preferences node and hears its member changes: a change of a member the view
  // background is drawn from reads the colours again and refills both textures on the next frame.
  struct ColorsFollower : CRefOwner {
    void OnRefValueChanged(const CDataObject*, const CAtom& member) override {
      if (host && (member == CColorsPreferences::__FirstColorGradient ||
                   member == CColorsPreferences::__SecondColorGradient ||
                   member == CColorsPreferences::__SingleOrGradientColor ||
                   member == CColorsPreferences::__InverseColorGradient))
        host->OnBackgroundColorsChanged();
    }
    // The node is going (the preferences were released): the next fill looks for the node again,
    // or falls back on the default colours.
    void OnRefDeleted(CReferenceBase*, CDataObject*) override {
      if (!host) return;
      host->_d->backgroundDirty = true;
      host->Invalidate();
    }
    CCustomControlGL* host = nullptr;
    CReference<CColorsPreferences> node{this};
  } colors;
  // Index 0 holds the plain gradient and index 1 the dimmed one.
  CTextureContext* viewBackground[2] = {};
  // The interface target has the size of the window, while the 3D target has a quarter of its
  // width and height. Both are null before the first layout and while the size is empty, so users
  // test them.
  CPickingContext* pickingInterface = nullptr;
  CPickingContext* picking3D = nullptr;
  // One 32-bit value per pixel of the 3D target, with the bottom row first, as glReadPixels
  // delivers it.
  std::vector<unsigned> pickDataCache;
  int pickPasses = 0;
  // The answer of the last interface pick pass, reused while neither the point nor the control
  // tree changed and no frame was drawn since (a frame refreshes the textures dialogs are picked
  // through).
  struct LastPick {
    bool valid = false;
    QPoint point;
    unsigned treeChanges = 0;
    CRenderControl* control = nullptr;
    unsigned part = 0;
  } lastPick;
  int interfacePickPasses = 0;
  // Set by the timer and consumed by OnIdle, so the save itself does not run inside the timer
  // handler.
  bool autosaveDue = false;
  // 600000 ms is ten minutes, used until SetAutosaveTime gives another interval.
  unsigned autosaveIntervalMs = 600000;
  unsigned autosaveTimerId = 0;
  // A timer ran when autosave was last switched off, so switching it on again restarts it.
  bool autosaveSuspended = false;
  unsigned longClickTimerId = 0;
  bool longClickFired = false;
  bool created = false;
  // DeInit can be called ahead of the destructor, which would otherwise take everything down a
  // second time.
  bool deInitDone = false;
  // Set once the context is accepted, whereas created is set near the end of OnCreate. paintGL
  // draws only when both hold.
  bool glReady = false;
  int frames = 0;
  QTimer renderTimer;
  QTimer tooltipTimer;
  QString oldTooltip;
  QOpenGLFramebufferObject* framebuffer = nullptr;
  int framebufferSamples = 0;
  // The views' own backgrounds in this frame (SetViewsOwnBackgrounds).
  std::vector<QRectangle> viewsOwnBackgrounds;
  // What the last frame drew, so that the next one can draw only what changed. A window is a
  // child of the control tree's root; `bounds` is the area its shown controls covered.
  struct DrawnWindow {
    const CRenderControl* control = nullptr;
    QRectangle bounds;
    bool shown = false;
  };
  std::vector<DrawnWindow> drawnWindows;
  // The framebuffer holds the last frame's whole picture.
  bool pictureKept = false;
  // A repaint request of the host itself (it names no window).
  bool wholeRequested = true;
  // The count of changes to the objects when the last frame ended.
  uint64_t modelChanges = 0;
  // What the tool drawn in the views was drawn from.
  struct ToolLook {
    bool overInterface = false;
    int viewManipMode = 0;
    bool cameraManipulating = false;
    bool pressHitMesh = false;
    bool curveFront = false;
    QPoint pointer;
    bool operator==(const ToolLook& o) const {
      return overInterface == o.overInterface && viewManipMode == o.viewManipMode &&
             cameraManipulating == o.cameraManipulating && pressHitMesh == o.pressHitMesh &&
             curveFront == o.curveFront && pointer == o.pointer;
    }
  } toolLook;
  // Where the last frame drew the picture of dragged rows (empty without one).
  QRectangle dragPicture;
  int partialFrames = 0;
  QRectangle lastDrawn;
  // The widget framebuffer the last frame was copied to, and the area drawn since that the widget
  // framebuffer has not received.
  unsigned presentedTo = 0;
  QRectangle unpresented;
};

CCustomControlGL::CCustomControlGL(QWidget* parent) : QOpenGLWidget(parent), _d(new Impl) {
  (void)s_hooksInstalled;
  // The first host made without a main window keeps this place until it is destroyed; a second one
  // does not replace it.
  if (!GetMainFrame() && !s_loneHost) s_loneHost = this;
  // The input object is built on the host and the mouse cycle, so it is made last here, and
  // OnDestroy resets it before the host.
  _d->host = std::make_unique<GLControlHost>(*this);
  _d->mouseCycle = std::make_unique<CMouseCycle>(*this);
  _d->input = std::make_unique<CHostInput>(*_d->host, _d->mouseCycle.get());
  _d->input->onTooltipChanged = &ShowTooltipText;
  _d->input->tooltipContext = this;
  _d->pickDataCache.reserve(1000);
  // With PartialUpdate Qt keeps the widget's framebuffer between paints. paintGL depends on this
  // when it copies just the changed area: otherwise the rest of the window would be lost.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  // Without tracking, Qt reports moves only while a button is held, and neither the tooltips nor
  // the pick under the pointer would follow a free mouse.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // AfterMouseMove restarts this one-shot timer, so a tooltip appears after the pointer has rested
  // for 500 ms.
  _d->tooltipTimer.setSingleShot(true);
  _d->tooltipTimer.setInterval(500);
  connect(&_d->tooltipTimer, &QTimer::timeout, this, &CCustomControlGL::on_tooltipTimer);
  _d->renderTimer.setTimerType(Qt::PreciseTimer);
  connect(&_d->renderTimer, &QTimer::timeout, this, &CCustomControlGL::NeedUpdateRender);
}

CCustomControlGL::~CCustomControlGL() {
  // The timers stop first, so that no tick arrives during the teardown. The lone-host pointer is
  // cleared last, so whatever DeInit calls can still find this host through GetRenderingHost.
  _d->renderTimer.stop();
  _d->tooltipTimer.stop();
  if (!_d->deInitDone) DeInit();
  if (s_loneHost == this) s_loneHost = nullptr;
}

CCustomControlGL* CCustomControlGL::GetMainFrame() {
  const CAppShellHooks& hooks = AppShellHooks();
  return hooks.mainGLHost ? hooks.mainGLHost() : nullptr;
}

CCustomControlGL* CCustomControlGL::GetRenderingHost() {
  CCustomControlGL* main = GetMainFrame();
  return main ? main : s_loneHost;
}

QString CCustomControlGL::GetHardwareInfo() {
  return s_hardwareInfo;
}

int CCustomControlGL::SamplesForPerformanceChoice(int choice, int limit) {
  // Choice 2 with a limit of 4 gives 4 samples, and with a limit of 16 it gives 8. A limit of 0
  // means unknown and caps nothing. Choices other than 1 and 2 give a single sample.
  int samples = choice == 1 ? 4 : choice == 2 ? 8 : 1;
  if (limit > 0 && samples > limit) samples = limit;
  return samples;
}

CControlHost* CCustomControlGL::GetControlHost() const {
  return _d->host.get();
}

CRenderControlRoot* CCustomControlGL::GetRoot() const {
  return _d->host ? _d->host->GetRoot() : nullptr;
}

CHostInput& CCustomControlGL::GetInput() const {
  return *_d->input;
}

CRenderingFont* CCustomControlGL::GetFont(int slot) const {
  return slot >= 0 && slot < static_cast<int>(_d->fonts.size()) ? _d->fonts[static_cast<size_t>(slot)].get()
                                                                : nullptr;
}

int CCustomControlGL::GetFontHeight(int slot) const {
  // The services are asked just for slots whose font was made, so before OnCreate, or for a slot
  // out of range, the height is 0.
  return GetFont(slot) ? CHostServices::GetFontHeight(slot) : 0;
}

CRenderControl* CCustomControlGL::GetCurveboard() const {
  return _d->curveboard;
}
CRenderControl* CCustomControlGL::GetLogBar() const {
  return _d->logBar;
}
CRenderControl* CCustomControlGL::GetProgressBar() const {
  return _d->progressBar;
}
CRenderControl* CCustomControlGL::GetWorkspaceTabs() const {
  return _d->workspaceTabs;
}
CRenderControl* CCustomControlGL::GetHUDBackButton() const {
  return _d->hudBack;
}
CRenderControl* CCustomControlGL::GetCaptionButton(int index) const {
  return index >= 0 && index < 3 ? _d->caption[index] : nullptr;
}
bool CCustomControlGL::IsCreated() const {
  return _d->created;
}

void CCustomControlGL::Init() {
  // The timer belongs to no control, so timerEvent recognises it by the identifier kept here.
  // ensureFBOs returns at once if the widget has not been created yet; paintGL then builds the
  // framebuffer later.
  _d->autosaveTimerId = CreateTimer(nullptr, _d->autosaveIntervalMs, false);
  ensureFBOs();
}

void CCustomControlGL::DeInit() {
  if (_d->deInitDone) return;
  _d->deInitDone = true;
  // The documents go before the interface that shows them.
  if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->OnDestroy();
  // OnDestroy deletes OpenGL objects, which needs this widget's context. Without a valid context
  // it still runs, so that the controls and the pointers are cleared.
  const bool current = context() && context()->isValid();
  if (current) makeCurrent();
  OnDestroy();
  if (current) doneCurrent();
}

void CCustomControlGL::OnDestroy() {
  _d->renderTimer.stop();
  if (_d->host) _d->host->DestroyControls();
  // The dialog manager places dialogs under this host's root: it must not keep it past the host.
  if (CDialogManager* dialogs = CDialogManager::GetOrNot())
    if (_d->host && dialogs->GetRoot() == _d->host->GetRoot()) dialogs->SetRoot(nullptr);
  CHostServices::Reset();
  // The tree goes with its host (controls may release textures: the context is current).
  _d->input.reset();
  _d->host.reset();
  _d->curveboard = _d->logoButton = _d->workspaceTabs = _d->hudBack = nullptr;
  _d->caption[0] = _d->caption[1] = _d->caption[2] = nullptr;
  _d->progressBar = nullptr;
  _d->logBar = nullptr;
  _d->fonts.clear();
  for (CTextureContext*& background : _d->viewBackground) {
    delete background;
    background = nullptr;
  }
  delete _d->pickingInterface;
  delete _d->picking3D;
  _d->pickingInterface = _d->picking3D = nullptr;
  delete _d->framebuffer;
  _d->framebuffer = nullptr;
  ForgetClearedDepth();
  if (auto release = GLHostHooks().releaseSceneResources) release();
  // The shared engine objects are released only by a host whose OnCreate ran through. The render
  // engine goes last, after the managers. With created false afterwards, resizeGL, UpdateSize,
  // ensureFBOs and paintGL do nothing.
  if (_d->created) {
    CInterfaceDrawEngine::Release();
    CShaderManager::Release(nullptr);
    CTextureManager::Release(nullptr);
    CRenderEngine::Release();
  }
  _d->created = false;
  _d->glReady = false;
}

// Carries out the save that the timer asked for. The flag is cleared before saving, so a request
// that arrives during the save is kept for the next call. Returns true while playback runs.
bool CCustomControlGL::OnIdle() {
  if (_d->autosaveDue) {
    _d->autosaveDue = false;
    if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->AutoSave(false);
  }
  return GetPlayMode() != 0;
}

// Sends a move at the cursor's present position straight through mouseMoveEvent, so that a control
// that appeared or went away under a resting mouse is picked anew. It reports no buttons and no
// modifiers, even when some are held.
void CCustomControlGL::SendFakeMouseEvent() {
  const QPoint local = mapFromGlobal(QCursor::pos());
  QMouseEvent move(QEvent::MouseMove, local, QCursor::pos(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(this, &move);
}

void CCustomControlGL::RefreshCursor() {
  if (_d->host) setCursor(_d->host->GetCursor());
}

// This and the two similar functions below go through the application shell's hooks and leave the
// widget itself untouched. Without the hook the request is dropped.
void CCustomControlGL::CreateTimerFromThread(CRenderControl* control, unsigned ms) {
  if (auto setTimer = AppShellHooks().setTimerFromThread) setTimer(control, ms);
}

void CCustomControlGL::RequestRefreshCursorFromThread() {
  if (auto refresh = AppShellHooks().refreshCursorFromThread) refresh();
}

void CCustomControlGL::SendFakeMouseEventFromThread() {
  if (auto send = AppShellHooks().sendFakeMouseMoveFromThread) send();
}

void CCustomControlGL::mainWindowMaximized(bool) {
  EnableCaptionButtons(false);
  update();
}

void CCustomControlGL::EnableCaptionButtons(bool) {
  for (CRenderControl* button : _d->caption) {
    if (button) button->ModifyStyle(0, CRenderControl::StyleVisible);
  }
}

void CCustomControlGL::ShowHUD(bool show) {
  if (!_d->host) return;
  _d->host->SetShowHUD(show);
  if (CRenderControlRoot* root = GetRoot()) root->InvalidateHierarchy();
}

bool CCustomControlGL::GetShowHUD() const {
  return !_d->host || _d->host->GetShowHUD();
}

// ---- Frame and repaint ----

void CCustomControlGL::Invalidate() {
  // Sets flags only; the next timer tick calls update(). wholeRequested rules out a partial frame,
  // so code that knows which window changed does better to let the control tree record the
  // request.
  _d->needsRepaint = true;
  _d->wholeRequested = true;
}

bool CCustomControlGL::NeedsRepaint() const {
  return _d->needsRepaint || (_d->host && _d->host->IsInvalid());
}

int CCustomControlGL::GetPlayMode() const {
  auto playMode = GLHostHooks().playMode;
  return playMode ? playMode() : 0;
}

void CCustomControlGL::NeedUpdateRender() {
  // The tree's request is taken before the test below, so a request of the host, one of the
  // controls and a playback step in the same tick end in a single update().
  const bool controls = _d->host && _d->host->TakeInvalidate();
  // While playing, each tick moves the shown frame by the clock; the frame is drawn below.
  const bool playing = GetPlayMode() != 0;
  if (playing) {
    if (auto update = GLHostHooks().updatePlayback) update();
  }
  if (!_d->needsRepaint && !controls && !playing) return;
  _d->needsRepaint = false;
  update();
}

int CCustomControlGL::GetFrameCount() const {
  return _d->frames;
}

int CCustomControlGL::GetPartialFrameCount() const {
  return _d->partialFrames;
}

QRectangle CCustomControlGL::GetLastDrawnRect() const {
  return _d->lastDrawn;
}

// Until the own framebuffer exists, the widget's default one is given, so callers get a
// framebuffer they can bind once the widget has its context.
unsigned CCustomControlGL::framebufferId(bool) const {
  return _d->framebuffer ? _d->framebuffer->handle() : defaultFramebufferObject();
}

void CCustomControlGL::SetViewsOwnBackgrounds(std::vector<QRectangle> rects) {
  _d->viewsOwnBackgrounds = std::move(rects);
}

int CCustomControlGL::GetFramebufferSamples() const {
  return _d->framebuffer ? _d->framebufferSamples : 0;
}

void CCustomControlGL::DestroyControls() {
  if (_d->host) _d->host->DestroyControls();
}

void CCustomControlGL::CleanControls() {
  DestroyControls();
  // Placing the dialogs may itself queue controls for destruction, hence the second pass after it.
  CDialogManager::Get()->UpdateDialogPositions();
  DestroyControls();
}

void CCustomControlGL::GetClientRect(QRectangle& rect) const {
  // Rectangles include their last pixel: a widget 800 wide has right = 799, and its width is right
  // - left + 1. The same rule explains the -1 and +1 terms throughout the code below.
  rect = QRectangle(0, 0, width() - 1, height() - 1);
}

void CCustomControlGL::GetCursorPos(QPoint* point) const {
  if (point) *point = mapFromGlobal(QCursor::pos());
}

void CCustomControlGL::SetCursorPos(QPoint const& point) {
  QCursor::setPos(mapToGlobal(point));
  if (CCustomControlGL* main = GetMainFrame()) main->setCursor(cursor());
}

// Rebuilds the own framebuffer for the present size and sample preference. It makes the context
// current if it is not and leaves it so, and it does nothing before the controls exist.
void CCustomControlGL::ensureFBOs() {
  if (!_d->created || !context() || !context()->isValid()) return;
  if (QOpenGLContext::currentContext() != context()) makeCurrent();
  const int choice = CRenderingPreferences::ReadPerformancesUserChoice();
  GLint limit = 0;
  // Without the functions the limit stays 0, which SamplesForPerformanceChoice takes as no cap.
  if (QOpenGLFunctions_3_3_Core* gl = GL()) gl->glGetIntegerv(GL_MAX_SAMPLES, &limit);
  const int samples = SamplesForPerformanceChoice(choice, limit);
  delete _d->framebuffer;
  _d->framebuffer = nullptr;
  // What the engine remembers about a cleared depth belongs to the deleted framebuffer; the
  // contents of a new one are undefined until it is cleared.
  ForgetClearedDepth();
  QOpenGLFramebufferObjectFormat format;
  format.setSamples(samples);
  format.setMipmap(true);
  format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  format.setTextureTarget(GL_TEXTURE_2D);
  // The framebuffer is measured in device pixels: 801 widget pixels at a ratio of 1.25 are
  // 1001.25, rounded to 1001.
  const qreal ratio = parentWidget() ? parentWidget()->devicePixelRatioF() : devicePixelRatioF();
  const QSize size(static_cast<int>(std::lround(width() * ratio)),
                   static_cast<int>(std::lround(height() * ratio)));
  // An empty widget is left without a framebuffer; paintGL tries again at each paint until there
  // is one.
  if (size.isEmpty()) return;
  _d->framebuffer = new QOpenGLFramebufferObject(size, format);
  // The driver may grant a different number of samples from the one requested, so the real number
  // is read back from the new object.
  _d->framebufferSamples = _d->framebuffer->format().samples();
  // The new framebuffer holds none of the last frame, so the next frame has to be drawn whole.
  _d->pictureKept = false;
}

void CCustomControlGL::initializeGL() {
  QOpenGLContext* ctx = context();
  const QSurfaceFormat format = ctx->format();
  auto* gl = ctx->versionFunctions<QOpenGLFunctions_3_3_Core>();
  // versionFunctions can return null, in which case there is nothing to resolve and the context is
  // refused below.
  const bool resolved = gl && gl->initializeOpenGLFunctions();
  if (resolved) {
    s_hardwareInfo = GLText(gl, GL_VENDOR) + QLatin1Char(' ') + GLText(gl, GL_RENDERER) +
                     QStringLiteral(", OpenGL ") + GLText(gl, GL_VERSION);
  }
  // The version is compared as one number: 4.1 becomes 41 and passes, 3.2 becomes 32 and fails. On
  // refusal glReady stays false, so paintGL draws nothing.
  const bool core33 = resolved && format.profile() == QSurfaceFormat::CoreProfile &&
                      format.majorVersion() * 10 + format.minorVersion() >= 33;
  if (!core33) {
    KillApp(QString(CLocalString(1021)) + s_hardwareInfo);
    return;
  }
  _d->glReady = true;
  OnCreate();
  // A screen that reports no refresh rate counts as 60 Hz.
  QScreen* screen = QGuiApplication::primaryScreen();
  const qreal rate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
  // The interval is cut to whole milliseconds: 60 Hz gives 16 and 144 Hz gives 6, so a tick comes
  // slightly sooner than a screen refresh. Starting after OnCreate lets the first tick find the
  // finished control tree.
  _d->renderTimer.start(static_cast<int>(1000.0 / rate));
  emit loaded();
}

// Builds the engine, then the fonts, then the controls, because scroll bar sizes and the two bars
// need the fonts. Later controls are laid out from earlier ones: the tab bar starts after the logo
// button. Returns -1 when there is no shader manager, leaving created false.
int CCustomControlGL::OnCreate() {
  CRenderEngine* engine = CRenderEngine::Get();
  engine->GetGLContext(nullptr);
  CRenderEngine::Init();
  if (!CShaderManager::Get()) return -1;
  CRenderControlRoot* root = GetRoot();
  CHostServices::SetClientRect(QRectangle(0, 0, width() - 1, height() - 1));
  CHostServices::MakeInterfaceFonts(_d->fonts);
  for (const auto& font : _d->fonts) font->LoadAllUnicode();
  _d->host->SetScrollBarSizes(GetFontHeight(0) / 2, GetFontHeight(3) / 2);
  CHostServices::SetMainRoot(root);

  const CGLHostHooks& hooks = GLHostHooks();
  _d->curveboard = hooks.createCurveboard ? hooks.createCurveboard(root) : nullptr;
  // The stub stands in when the hook is absent or makes nothing, so the code that follows can rely
  // on a curveboard.
  if (!_d->curveboard) _d->curveboard = new CCurveboardStub(root);
  _d->curveboard->ResizeWindow(width(), height());
  _d->curveboard->ModifyStyle(CRenderControl::StyleNotClipped, 0);
  // Both hooks are optional. Only the logo button is remembered, since the tab bar is placed by
  // its width and it is brought to the front afterwards.
  for (auto create : {hooks.createLogoButton, hooks.createModesButton}) {
    CRenderControl* button = create ? create(root) : nullptr;
    if (button) button->ModifyStyle(CRenderControl::StyleNotClipped, 0);
    if (create == hooks.createLogoButton) _d->logoButton = button;
  }
  _d->hudBack = new CRenderButtonToggleHUDBack(root, CLocalString(322), QStringLiteral("Hide_UI_Return.png"));
  if (CRenderControl* options =
          hooks.createRenderOptionsButton ? hooks.createRenderOptionsButton(root) : nullptr)
    options->ModifyStyle(CRenderControl::StyleNotClipped, 0);
  const struct {
    uint32_t text;
    const char* image;
    bool isClose;
  } captions[3] = {{321, "minimize.png", false}, {320, "maximize.png", false}, {319, "close.png", true}};
  // Index 0 is minimize, 1 is maximize and 2 is close, made here from close backwards. UpdateSize
  // depends on these positions when it lines the buttons up from the right edge.
  for (int i = 2; i >= 0; --i) {
    _d->caption[i] = new CRenderButtonMinimizeMaximizeClose(
        root, CLocalString(captions[i].text), QString::fromLatin1(captions[i].image), captions[i].isClose);
    _d->caption[i]->ModifyStyle(CRenderControl::StyleNotClipped, 0);
  }
  const int logoWidth = _d->logoButton ? _d->logoButton->GetLocalRect().Width() : 0;
  _d->workspaceTabs =
      new CWorkspaceTabCtrl(root, static_cast<unsigned>(logoWidth + CRenderEngine::TabLogoButtonOffset));
  _d->workspaceTabs->ModifyStyle(CRenderControl::StyleNotClipped, 0);
  if (_d->logoButton) _d->logoButton->BringToFront();
  _d->progressBar = new CProgressBarCtrl(root);
  _d->logBar = new CLogBarCtrl(root);
  for (CLogProgressBaseCtrl* bar : {static_cast<CLogProgressBaseCtrl*>(_d->progressBar),
                                    static_cast<CLogProgressBaseCtrl*>(_d->logBar)}) {
    bar->ModifyStyle(CRenderControl::StyleNotClipped, 0);
    bar->SetFont(GetFont(3));
  }
  setFocus(Qt::OtherFocusReason);
  // This has to be set before UpdateSize, which returns at once while created is false and would
  // leave the buttons unplaced and the picking targets unbuilt.
  _d->created = true;
  UpdateSize(QRectangle(0, 0, width() - 1, height() - 1));
  root->OnMainWindowResize(QRectangle(0, 0, width() - 1, height() - 1));
  return 0;
}

// Qt calls this with the context current, which rebuilding the framebuffer and the picking targets
// requires. The client rectangle is updated before the root is told, so controls that lay
// themselves out read the new size.
void CCustomControlGL::resizeGL(int w, int h) {
  if (!_d->created) return;
  ensureFBOs();
  const QRectangle client(0, 0, w - 1, h - 1);
  CHostServices::SetClientRect(client);
  if (CRenderControlRoot* root = GetRoot()) root->OnMainWindowResize(client);
  UpdateSize(client);
  Invalidate();
}

void CCustomControlGL::UpdateSize(QRectangle const& rect) {
  if (!_d->created) return;
  const int w = rect.right - rect.left + 1, h = rect.bottom - rect.top + 1;
  CRenderControl** c = _d->caption;
  // Each button is placed from the left edge of the one to its right, so the order matters. With w
  // = 1000 and buttons 40 wide, close goes to 960, maximize to 920 and minimize to 880, and the
  // tab bar becomes 880 wide.
  if (c[2]) c[2]->MoveWindow(w - c[2]->GetLocalRect().Width(), 0);
  if (c[1] && c[2]) c[1]->MoveWindow(c[2]->GetLocalRect().left - c[1]->GetLocalRect().Width(), 0);
  if (c[0] && c[1]) c[0]->MoveWindow(c[1]->GetLocalRect().left - c[0]->GetLocalRect().Width(), 0);
  if (_d->workspaceTabs) {
    _d->workspaceTabs->MoveWindow(0, 0);
    _d->workspaceTabs->ResizeWindow(c[0] ? c[0]->GetLocalRect().left : w, CRenderEngine::TabHeight);
  }
  if (_d->curveboard) _d->curveboard->ResizeWindow(w, h);
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  // The picking targets are tied to the window size. The remembered pick and the kept picture go
  // with them, as their coordinates no longer fit.
  delete _d->pickingInterface;
  delete _d->picking3D;
  _d->pickingInterface = _d->picking3D = nullptr;
  _d->lastPick.valid = false;
  _d->pictureKept = false;
  // This leaves both targets null; mouseMoveEvent, InterfacePick and PreparePickingData check for
  // that.
  if (!engine || rect.IsEmpty()) return;
  _d->pickingInterface = engine->BuildPickingContext(rect);
  // A quarter of the width and height means a sixteenth of the pixels to draw and read back: a
  // 1600 by 900 window gives 400 by 225.
  _d->picking3D = engine->BuildPickingContext(
      QRectangle(rect.left, rect.top, rect.left + w / 4 - 1, rect.top + h / 4 - 1));
  // The new 3D target is empty, so the next PreparePickingData has to draw it again.
  _d->input->_pickDataValid = false;
}

void CCustomControlGL::paintGL() {
  if (!_d->glReady || !_d->created) return;
  if (!_d->framebuffer) ensureFBOs();
  if (!_d->framebuffer) return;
  _d->framebuffer->bind();
  Render();
  _d->framebuffer->release();
  QOpenGLFunctions_3_3_Core* gl = GL();
  const qreal ratio = devicePixelRatioF();
  const int w = static_cast<int>(width() * ratio), h = static_cast<int>(height() * ratio);
  // The widget's framebuffer keeps what was copied to it: after a partial frame only the area it
  // drew is copied, unless the widget's framebuffer is not the one the last frame went to.
  const QRectangle drawn = _d->unpresented;
  const bool sameTarget = _d->presentedTo == defaultFramebufferObject();
  // The drawn area is in widget pixels, which match framebuffer pixels only at a ratio of 1; at
  // other ratios the whole picture is copied. An area as large as the widget also takes the whole
  // copy.
  const bool partial = sameTarget && ratio == 1.0 && (drawn.Width() != w || drawn.Height() != h);
  _d->presentedTo = defaultFramebufferObject();
  _d->unpresented = QRectangle();
  gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, _d->framebuffer->handle());
  gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
  if (!partial) {
    // Source and destination have the same size, as OpenGL demands when it resolves a multisampled
    // framebuffer.
    gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  } else if (!drawn.IsEmpty()) {
    // OpenGL counts rows from the bottom and leaves out the upper bounds. With h = 600, rows 10 to
    // 19 become y0 = 580 and y1 = 590, which is ten rows.
    const int x0 = drawn.left, y0 = h - 1 - drawn.bottom, x1 = drawn.right + 1, y1 = h - drawn.top;
    gl->glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // GL_FRAMEBUFFER sets both the read and the draw target, so the widget's own framebuffer is
  // bound again when control returns to Qt.
  gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
}

// Draws one frame into the bound framebuffer: the tree is cleaned and refreshed, the area to draw
// is planned, and then come background, viewport painting, views, interface and tool, each over
// the one before. The tree may change during the refresh steps, so planning has to follow them.
void CCustomControlGL::Render() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CRenderControlRoot* root = GetRoot();
  if (!engine || !root) return;
  ++_d->frames;
  _d->lastPick.valid = false;
  const int w = width(), h = height();
  const QRectangle R(0, 0, w - 1, h - 1);
  const glm::mat4 view = InterfaceView(static_cast<float>(w), static_cast<float>(h));
  CUserActionManager* actions = CUserActionManager::GetOrNot();
  if (actions && actions->IsActionRunning()) {
    // Only the status line is redrawn over the previous frame.
    engine->SetProjectionMatrix(glm::mat4(1.f));
    engine->SetViewMatrix(view);
    CRenderManager::CFrameRect viewport;
    viewport.width = w;
    viewport.height = h;
    CRenderManager::Get()->SetViewport(viewport);
    engine->SetViewport(R, true);
    if (_d->progressBar) _d->progressBar->RenderContents();
    if (_d->logBar) _d->logBar->RenderContents();
    // The next frame draws the whole picture again.
    _d->pictureKept = false;
    _d->lastDrawn = R;
    _d->unpresented = R;
    return;
  }
  CleanControls();
  const CGLHostHooks& hooks = GLHostHooks();
  // The rectangles hold for one frame. SetViewsOwnBackgrounds has to be called after this line and
  // before the background is drawn, for instance from prepareFrame.
  _d->viewsOwnBackgrounds.clear();
  if (hooks.prepareFrame) {
    // The frame's own preparation (the document's frame, the drawing transforms) changes nothing
    // that was not counted already.
    CUncountedModelChanges uncounted;
    hooks.prepareFrame(hooks.currentFrame ? hooks.currentFrame() : 0);
  }
  // Built once and kept when the window is resized: the drawing below addresses the rows as
  // fractions of the window height, so the texture's height need not match it.
  if (!_d->viewBackground[0]) {
    for (CTextureContext*& background : _d->viewBackground)
      background = engine->BuildTextureContext(QRectangle(0, 0, 3, h - 1), 7, 0);
  }
  if (_d->backgroundDirty && _d->viewBackground[0] && _d->viewBackground[1]) {
    FillViewBackground(false);
    FillViewBackground(true);
    _d->backgroundDirty = false;
  }
  root->RecCallMessageMethod(&CRenderControl::OnRefresh);
  // OnRefresh may queue controls for destruction or change dialogs, so the tree is cleaned again
  // before it is measured and drawn.
  CleanControls();
  root->RefreshAll();

  QRectangle clip;
  // Call this once per frame: it takes the recorded damage and replaces the notes about the last
  // frame even when it decides on a whole one.
  const bool partial = PlanPartialFrame(clip);
  _d->lastDrawn = partial ? clip : R;
  _d->unpresented = United(_d->unpresented, _d->lastDrawn);
  if (partial) {
    ++_d->partialFrames;
    engine->SetViewport(R, true);
    // The clip must be in force before the clear, or the part of the kept picture that is not
    // redrawn would be wiped.
    SetFrameClip(clip);
  }
  // The depth test off before the clear: the engine then knows the depth to hold only cleared
  // values until something draws with it, and the first view's clear of its rectangle is left out.
  engine->EnableDepthTest(false);
  engine->Clear();
  engine->SetViewport(R, true);
  engine->EnableBlend(false);
  engine->EnableCull(false);
  engine->EnableDepthWrite(false);
  engine->SetColor(CRenderEngine::_colorReset);
  engine->SetProjectionMatrix(glm::mat4(1.f));
  engine->SetViewMatrix(view);
  if (_d->viewBackground[0]) {
    // The texture's four columns repeat across the window and its rows run down it; each part
    // takes the texels the whole window's rectangle would give it (nearest texels at pixel
    // centres). Where a view draws its own background nothing would survive. The parts cover whole
    // pixels, whose samples all take the colour of the pixel's centre with or without
    // multisampling: without it a software driver shades and covers each pixel once, not per sample.
    engine->SetTexture(0, _d->viewBackground[0]->GetTextureID());
    engine->EnableMultisample(false);
    // The texture is four texels wide, so 0.25 per pixel is one texel per pixel: pixels 0 to 3
    // span u = 0 to 1, and a part that starts at x = 8 begins at u = 2, the same column as x = 0.
    for (const QRectangle& part : UncoveredParts(R, _d->viewsOwnBackgrounds))
      engine->DrawRectUV(part, 0.25f * static_cast<float>(part.left), 0.25f * static_cast<float>(part.right + 1),
                         static_cast<float>(part.top) / static_cast<float>(h),
                         static_cast<float>(part.bottom + 1) / static_cast<float>(h));
    engine->EnableMultisample(true);
    engine->SetTexture(0, 0);
  }
  _d->viewsOwnBackgrounds.clear();
  engine->EnableBlend(true);
  const unsigned long both = CRenderControl::StyleVisible | CRenderControl::StylePaintsViewport;
  // The loop runs over a copy of the list, so a child that alters the tree while it paints does
  // not upset the iteration.
  const std::vector<CRenderControl*> children = root->GetChildren();
  for (CRenderControl* child : children) {
    // The curveboard is left out here because drawCurveFront decides whether it is painted before
    // or after the views.
    if (child != _d->curveboard && (child->GetStyle() & both) == both) child->PaintViewport();
  }
  const bool curveFront = hooks.drawCurveFront && hooks.drawCurveFront();
  CRenderControl* curve =
      _d->curveboard && (_d->curveboard->GetStyle() & both) == both ? _d->curveboard : nullptr;
  if (!curveFront && curve) curve->PaintViewport();
  engine->EnableBlend(false);
  if (hooks.renderViews) hooks.renderViews(_d->viewBackground[0], _d->viewBackground[1]);
  // The views may have set matrices of their own, so the interface's are put back before anything
  // else is drawn in window pixels.
  engine->SetProjectionMatrix(glm::mat4(1.f));
  engine->SetViewMatrix(view);
  if (curveFront && curve) {
    engine->EnableBlend(true);
    curve->PaintViewport();
  }
  if (hooks.drawViewFrames) hooks.drawViewFrames();
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  engine->EnableBlend(true);
  int perfRect[4] = {R.left, R.top, R.right, R.bottom};
  CPerfFeedback::Get()->Render2D(perfRect, GetFont(0));
  if (hooks.drawSelectionOutline) hooks.drawSelectionOutline();
  root->Render();
  const CHostInput& input = *_d->input;
  if (hooks.drawTool)
    hooks.drawTool(_d->host->_overInterface, input._viewManipMode, input._cameraManipulating,
                   input._pressHitMesh, _d->longClickFired);
  // The picture of the rows a list or a tree drags, at the pointer.
  QPoint pointer;
  GetCursorPos(&pointer);
  dragpicture::Draw(*_d->host, pointer);
  // drawTool has now seen the fired long click once. The Qt timer would repeat, so it is destroyed
  // here; RegenerateLongClickTimer starts a new one.
  if (_d->longClickFired) {
    DestroyTimer(nullptr, _d->longClickTimerId);
    _d->longClickTimerId = 0;
    _d->longClickFired = false;
  }
  if (partial) ClearFrameClip();
  _d->pictureKept = true;
  // The count is taken after drawing, so changes made while this frame was drawn do not force the
  // next one to be whole.
  _d->modelChanges = ModelChangeCount();
  CPerfFeedback::Get()->AddFrame();
}

// Decides whether redrawing a part is enough and returns that part in clip, which is meaningful
// only when the result is true. An empty clip with true means that nothing changed on screen.
bool CCustomControlGL::PlanPartialFrame(QRectangle& clip) {
  Impl& d = *_d;
  CControlHost& host = *d.host;
  const int w = width(), h = height();
  const QRectangle R(0, 0, w - 1, h - 1);
  const bool showHUD = host.GetShowHUD();
  // The windows as this frame draws them.
  std::vector<Impl::DrawnWindow> windows;
  const std::vector<CRenderControl*>& children = GetRoot()->GetChildren();
  windows.reserve(children.size());
  for (const CRenderControl* child : children) {
    Impl::DrawnWindow window;
    window.control = child;
    window.shown = ShownWithHUD(*child, showHUD);
    if (window.shown) {
      const QRectangle b = ShownBounds(*child, showHUD);
      window.bounds = QRectangle(b.left - kWindowMargin, b.top - kWindowMargin, b.right + kWindowMargin,
                                 b.bottom + kWindowMargin)
                          .Intersected(R);
    }
    windows.push_back(window);
  }
  std::vector<Impl::DrawnWindow> before;
  // The notes are swapped before any of the returns below, so the next frame compares with this
  // one however this one is drawn.
  before.swap(d.drawnWindows);
  d.drawnWindows = windows;

  const framedamage::Damage damage = framedamage::Take(host);
  const CHostInput& input = *d.input;
  const CGLHostHooks& hooks = GLHostHooks();
  Impl::ToolLook look;
  look.overInterface = host._overInterface;
  look.viewManipMode = input._viewManipMode;
  look.cameraManipulating = input._cameraManipulating;
  look.pressHitMesh = input._pressHitMesh;
  look.curveFront = hooks.drawCurveFront && hooks.drawCurveFront();
  // Over the views the tool may follow the pointer.
  if (!look.overInterface) GetCursorPos(&look.pointer);
  // Compared before it is stored. Over the interface the pointer keeps its default value, so
  // moving there does not count as a change of the tool, while over a view each new position does.
  const bool toolChanged = !(look == d.toolLook);
  d.toolLook = look;
  // The picture of dragged rows follows the pointer: where it was and where it goes are redrawn.
  QRectangle dragPicture;
  if (const CTextureContext* picture = host.GetDragImage()) {
    QPoint pointer;
    GetCursorPos(&pointer);
    const QRectangle size = picture->GetDrawingRect();
    dragPicture =
        QRectangle(pointer.x(), pointer.y(), pointer.x() + size.Width() - 1, pointer.y() + size.Height() - 1);
  }
  const QRectangle dragPictureBefore = d.dragPicture;
  d.dragPicture = dragPicture;
  const bool wholeRequested = d.wholeRequested;
  // The request is read once and cleared here, even if another reason already forces a whole
  // frame.
  d.wholeRequested = false;

  // Anything that may change what the views or the tool show, or that leaves the kept picture
  // unusable, draws the whole frame: changes to the objects since the last frame, or made while
  // the windows refreshed, may show in the views.
  const bool objectsChanged = ModelChangeCount() != d.modelChanges;
  // The clip is planned in widget pixels, so a ratio other than 1 draws whole frames. A fired long
  // click does so too, because the tool is drawn with that flag.
  if (!d.pictureKept || wholeRequested || damage.whole || toolChanged || d.longClickFired || objectsChanged ||
      GetPlayMode() != 0 || devicePixelRatioF() != 1.0)
    return false;

  // The area each changed window covered in the last frame and covers in this one. Windows keep
  // their stacking order unless one of them asked for a repaint (a window brought to the front
  // does): another change of order draws the whole frame.
  auto noted = [&damage](const CRenderControl* control) {
    return std::find(damage.windows.begin(), damage.windows.end(), control) != damage.windows.end();
  };
  auto find = [](const std::vector<Impl::DrawnWindow>& list, const CRenderControl* control) {
    return std::find_if(list.begin(), list.end(),
                        [control](const Impl::DrawnWindow& w) { return w.control == control; });
  };
  QRectangle area = United(dragPictureBefore, dragPicture);
  std::vector<const CRenderControl*> keptOrderBefore, keptOrderNow;
  for (const Impl::DrawnWindow& now : windows) {
    // A window that is new adds the area it covers now, one that has gone adds the area it covered
    // before, and one that moved adds both, so its old place is drawn over.
    auto was = find(before, now.control);
    if (was == before.end()) {
      if (now.shown) area = United(area, now.bounds);
      continue;
    }
    const bool changed = was->shown != now.shown || was->bounds != now.bounds || noted(now.control);
    if (changed) {
      if (was->shown) area = United(area, was->bounds);
      if (now.shown) area = United(area, now.bounds);
    } else {
      keptOrderNow.push_back(now.control);
    }
  }
  for (const Impl::DrawnWindow& was : before) {
    auto now = find(windows, was.control);
    if (now == windows.end()) {
      if (was.shown) area = United(area, was.bounds);
    } else if (std::find(keptOrderNow.begin(), keptOrderNow.end(), was.control) != keptOrderNow.end()) {
      keptOrderBefore.push_back(was.control);
    }
  }
  // Example: A, B, C was drawn and the order is now A, C, B. If none of them changed, the two
  // lists differ and the whole frame is drawn. If B asked for a repaint it is in neither list,
  // both read A, C, and a partial frame is enough.
  if (keptOrderBefore != keptOrderNow) return false;
  clip = area.Intersected(R);
  // In a 1000 by 800 window, a changed area of 500 by 400 is a share of 0.25 and is drawn alone,
  // while 800 by 700 is 0.7 and brings a whole frame. Two small changes in opposite corners also
  // do, since the area is their common rectangle.
  const double share = clip.IsEmpty() ? 0.0 : double(clip.Width()) * clip.Height() / (double(w) * h);
  return share < kPartialShareLimit;
}

void CCustomControlGL::SetBackgroundColors() {
  Impl::ColorsFollower& follower = _d->colors;
  follower.host = this;
  // The node is looked up only while the reference is empty: at first use, and again after the
  // node was deleted. Holding it is what makes the follower hear later changes of the colours.
  if (!follower.node.Get()) follower.node = CPreferences::Get()->GetPrefNode<CColorsPreferences>();
  const CColorsPreferences* colors = follower.node.Get();
  _d->backgroundColor1 = colors ? colors->GetFirstColorGradient() : kDefaultTop;
  _d->backgroundColor2 = colors ? colors->GetSecondColorGradient() : kDefaultBottom;
}

void CCustomControlGL::OnBackgroundColorsChanged() {
  SetBackgroundColors();
  _d->backgroundDirty = true;
  Invalidate();
}

RGBAi CCustomControlGL::GetBackgroundColor(int index) const {
  return index == 0 ? _d->backgroundColor1 : _d->backgroundColor2;
}

CTextureContext* CCustomControlGL::GetViewBackground(int index) const {
  return index == 0 || index == 1 ? _d->viewBackground[index] : nullptr;
}

// Draws the gradient into one of the two textures. The colours are read again first, so a fill
// reflects the preferences at that moment.
void CCustomControlGL::FillViewBackground(bool dimmed) {
  SetBackgroundColors();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CTextureContext* target = _d->viewBackground[dimmed ? 1 : 0];
  if (!engine || !target) return;
  engine->_currentContext = target;
  target->BeginDraw();
  EndDrawing end{engine, target};
  const int h = height();
  engine->SetViewport(target->GetDrawingRect(), false);
  // Written as is: blending the dimmed colours (alpha 229) would mix in what the texture held.
  engine->EnableBlend(false);
  engine->EnableDepthTest(false);
  engine->EnableCull(false);
  engine->EnableDepthWrite(false);
  engine->SetProjectionMatrix(glm::mat4(1.f));
  glm::mat4 view(1.f);
  // This maps x from 0 to 4 and y from 0 to h onto -1 to 1 without turning y over, unlike
  // InterfaceView. Row 0 therefore lies at v = 0, which Render places at the top of the window.
  view[0][0] = 0.5f;
  view[1][1] = 2.f / static_cast<float>(h);
  view[2][2] = 2.f;
  view[3][0] = -1.f;
  view[3][1] = -1.f;
  view[3][2] = 1.f;
  engine->SetViewMatrix(view);
  engine->SetColor(CRenderEngine::_colorReset);
  auto dim = [dimmed](RGBAi c) {
    if (!dimmed) return c;
    // The product is cut to a whole number: 255 becomes 229 and 68 becomes 61. Alpha is scaled as
    // well.
    auto scale = [](uint8_t v) { return static_cast<uint8_t>(static_cast<int>(v * 0.9)); };
    return RGBAi{scale(c.r), scale(c.g), scale(c.b), scale(c.a)};
  };
  engine->DrawVerticalGradientRect(QRectangle(0, 0, 3, h - 1), dim(_d->backgroundColor1),
                                   dim(_d->backgroundColor2), true);
}

// ---- Timers and autosave ----

unsigned CCustomControlGL::CreateTimer(CRenderControl* control, unsigned ms, bool notify) {
  return _d->host ? _d->host->CreateTimer(control, ms, notify) : 0;
}

// Once the host is gone nothing records the timer any more, so the Qt timer is killed directly. An
// identifier of 0 means no timer.
void CCustomControlGL::DestroyTimer(CRenderControl* control, unsigned id) {
  if (_d->host) {
    _d->host->DestroyTimer(control, id);
  } else if (id != 0) {
    killTimer(static_cast<int>(id));
  }
}

// Sorts a tick by its owner: identifiers the host does not record are dropped, a control's timer
// is served by the host, and what is left is compared with the widget's own two. The render and
// tooltip timers are QTimer objects and do not arrive here.
void CCustomControlGL::timerEvent(QTimerEvent* event) {
  if (!_d->host) return;
  const unsigned id = static_cast<unsigned>(event->timerId());
  if (!_d->host->IsTimerRecorded(id)) return;
  CurrentContext current(this);
  if (_d->host->FireControlTimer(id)) return;
  if (id == _d->longClickTimerId) {
    _d->longClickFired = true;
    if (auto longClick = GLHostHooks().handleLongClick) longClick();
    // The frame this asks for shows the long click to the tool and then stops the timer.
    Invalidate();
  } else if (id == _d->autosaveTimerId) {
    _d->autosaveDue = true;
  }
}

// Restarts the countdown from zero. A click that fired but was not yet drawn is forgotten, so it
// is not taken for part of the new press.
void CCustomControlGL::RegenerateLongClickTimer() {
  if (_d->longClickTimerId != 0) {
    DestroyTimer(nullptr, _d->longClickTimerId);
    _d->longClickFired = false;
  }
  _d->longClickTimerId = CreateTimer(nullptr, _sLongClickDurationMs, false);
}

bool CCustomControlGL::IsLongClickFired() const {
  return _d->longClickFired;
}

// 5 minutes gives 300000 ms. Zero switches autosave off, and as the suspended mark is cleared as
// well, a later EnableAutosave(true) does not bring the timer back. The product fits into 32 bits
// up to 71582 minutes.
void CCustomControlGL::SetAutosaveTime(unsigned minutes) {
  if (_d->autosaveTimerId != 0) {
    DestroyTimer(nullptr, _d->autosaveTimerId);
    _d->autosaveTimerId = 0;
  }
  _d->autosaveSuspended = false;
  if (minutes == 0) return;
  _d->autosaveIntervalMs = minutes * 60000u;
  _d->autosaveTimerId = CreateTimer(nullptr, _d->autosaveIntervalMs, false);
}

void CCustomControlGL::EnableAutosave(bool enable) {
  if (!enable) {
    // Switching off twice is harmless: the second call finds no timer and leaves the suspended
    // mark set, so one switch-on still restarts autosave.
    if (_d->autosaveTimerId != 0) {
      DestroyTimer(nullptr, _d->autosaveTimerId);
      _d->autosaveTimerId = 0;
      _d->autosaveSuspended = true;
    }
    return;
  }
  // Back to the state before the stop: a timer only when one ran then, and never a second one.
  if (_d->autosaveSuspended && _d->autosaveTimerId == 0)
    _d->autosaveTimerId = CreateTimer(nullptr, _d->autosaveIntervalMs, false);
  _d->autosaveSuspended = false;
}

unsigned CCustomControlGL::GetAutosaveTimerId() const {
  return _d->autosaveTimerId;
}

unsigned CCustomControlGL::GetAutosaveIntervalMs() const {
  return _d->autosaveIntervalMs;
}

bool CCustomControlGL::IsAutosaveDue() const {
  return _d->autosaveDue;
}

// ---- Picking ----

CRenderControl* CCustomControlGL::InterfacePick(QPoint const& point, unsigned& part) {
  part = 0;
  CRenderControlRoot* root = GetRoot();
  if (!root) return nullptr;
  // One pass over the tree per pick: queued controls go, dialogs take their places, controls refresh.
  CleanControls();
  root->RecCallMessageMethod(&CRenderControl::OnRefresh);
  DestroyControls();
  const int w = width(), h = height();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CPickingContext* target = _d->pickingInterface;
  QOpenGLFunctions_3_3_Core* gl = GL();
  if (point.x() < 0 || point.y() < 0 || point.x() >= w || point.y() >= h || !engine || !target || !gl)
    return nullptr;
  Impl::LastPick& last = _d->lastPick;
  // Read after the refresh above, so that changes made by the refresh itself make the remembered
  // answer stale.
  const unsigned treeChanges = _d->host->GetTreeChangeCount();
  if (last.valid && last.point == point && last.treeChanges == treeChanges) {
    part = last.part;
    return last.control;
  }
  ++_d->interfacePickPasses;
  engine->_currentContext = target;
  target->BeginDraw();
  EndDrawing end{engine, target};
  CRenderManager::CFrameRect viewport;
  viewport.width = w;
  viewport.height = h;
  CRenderManager::Get()->SetViewport(viewport);
  engine->SetViewport(QRectangle(0, 0, w - 1, h - 1), false);
  engine->SetProjectionMatrix(glm::mat4(1.f));
  engine->SetViewMatrix(InterfaceView(static_cast<float>(w), static_cast<float>(h)));
  engine->EnableBlend(true);
  engine->EnableDepthTest(true);
  engine->EnableDepthWrite(false);
  engine->EnableCull(false);
  CRenderEngine::ColorMask mask;
  mask.mask = 15;
  engine->SetColorMask(mask);
  // Only the pixel under the cursor is read back, so only it is cleared and drawn: the base of the
  // scissor stack every clipped control intersects with is that pixel.
  engine->PushInterfaceScissorRect(QRectangle(point.x(), point.y(), point.x(), point.y()), false);
  engine->Clear(RGBAi{0, 0, 0, 0});
  engine->Clear();
  // Alpha is not written: identifiers read back as their low 24 bits.
  mask.mask = 7;
  engine->SetColorMask(mask);
  _d->host->ClearPickTable();
  // The high byte keeps the colours opaque while blending is on. The identifiers proper start at
  // 1, which leaves 0, the cleared colour, for "no control here".
  unsigned id = 0xFF000001u;
  root->RenderPick(id, false);
  uint8_t pixel[4] = {0, 0, 0, 0};
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Rows are counted from the bottom: in a window 600 high, y = 0 is read from row 599.
  gl->glReadPixels(point.x(), h - 1 - point.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  engine->PopInterfaceScissorRect();
  mask.mask = 15;
  engine->SetColorMask(mask);
  // The bytes are put together explicitly, red lowest: 5, 1, 0, 0 gives 5 + 256 = 261.
  const unsigned value =
      pixel[0] | (pixel[1] << 8) | (pixel[2] << 16) | (static_cast<unsigned>(pixel[3]) << 24);
  CRenderControl* control = _d->host->ControlFromPick(value, part);
  // A pick that found no control is remembered too, so resting over an empty place costs no
  // further pass.
  last = Impl::LastPick{true, point, treeChanges, control, part};
  return control;
}

int CCustomControlGL::GetInterfacePickPassCount() const {
  return _d->interfacePickPasses;
}

// The painter view is updated at every call, but the 3D pass runs only when the stored data is out
// of date and the caller wants more than the painter. The point serves the painter alone; the pass
// covers the whole target.
void CCustomControlGL::PreparePickingData(bool onlyUpdatePainter, QPoint const& point, QRectangle const&,
                                          bool) {
  const CGLHostHooks& hooks = GLHostHooks();
  if (hooks.updatePainterView) hooks.updatePainterView(point);
  CHostInput& input = *_d->input;
  if (input._pickDataValid || onlyUpdatePainter) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CPickingContext* target = _d->picking3D;
  QOpenGLFunctions_3_3_Core* gl = GL();
  if (!engine || !target || !gl) return;
  engine->_currentContext = target;
  target->BeginDraw();
  EndDrawing end{engine, target};
  const QRectangle rect = target->GetDrawingRect();
  engine->SetViewport(rect, false);
  engine->EnableBlend(false);
  engine->EnableDepthTest(true);
  // Unlike the interface pass, this one writes depth, so the identifier of the nearest surface
  // remains, whatever the drawing order.
  engine->EnableDepthWrite(true);
  engine->EnableCull(true);
  CRenderEngine::ColorMask mask;
  mask.mask = 15;
  engine->SetColorMask(mask);
  engine->Clear(RGBAi{0, 0, 0, 0});
  engine->Clear();
  // Identifiers start at 1 because the cleared background reads back as 0.
  unsigned id = 1;
  if (hooks.drawViewPick) hooks.drawViewPick(id);
  ++_d->pickPasses;
  // Four bytes per pixel fill one unsigned each, so a 400 by 225 target needs 90000 elements. The
  // size has to be set before glReadPixels writes into the buffer.
  _d->pickDataCache.resize(static_cast<size_t>(rect.Width()) * static_cast<size_t>(rect.Height()));
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl->glReadPixels(0, 0, rect.Width(), rect.Height(), GL_RGBA, GL_UNSIGNED_BYTE, _d->pickDataCache.data());
  // Set after the read has been made, so an early return above leaves the data marked as out of
  // date.
  input._pickDataValid = true;
}

void CCustomControlGL::GetPickingDataCache(std::vector<unsigned>& out) const {
  out = _d->pickDataCache;
}

int CCustomControlGL::GetPickPassCount() const {
  return _d->pickPasses;
}

// ---- Tab groups ----

CControlGroup* CCustomControlGL::MakeGroup(std::vector<CRenderControl*>* members) {
  return _d->host ? _d->host->MakeGroup(members) : nullptr;
}

void CCustomControlGL::DeleteGroup(CControlGroup* group) {
  if (_d->host) _d->host->DeleteGroup(group);
}

CControlGroup* CCustomControlGL::FindGroup(CRenderControl* control) const {
  return _d->host ? _d->host->FindGroup(control) : nullptr;
}

CRenderControl* CCustomControlGL::Intercept(CRenderControl* control) const {
  // Without a host nothing can intercept, so the control itself is the answer.
  return _d->host ? _d->host->Intercept(control) : control;
}

// ---- Input ----

void CCustomControlGL::SetTooltip(const QString& text) {
  // An empty text hides the tooltip at once. A new text is not shown from here: the tooltip timer
  // reads it from the input object when the pointer rests.
  if (text.isEmpty() && QToolTip::isVisible()) QToolTip::hideText();
}

// Works as a switch: a visible tooltip is hidden, a hidden one is shown at the cursor if there is
// a text. AfterMouseMove also calls it directly, for its hiding half.
void CCustomControlGL::on_tooltipTimer() {
  if (QToolTip::isVisible()) {
    QToolTip::hideText();
    return;
  }
  const QString& text = _d->input ? _d->input->GetTooltipText() : QString();
  if (text.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(QCursor::pos(), text, this);
}

// Any move hides a visible tooltip, and the countdown restarts at once only if the text has
// changed. While none is visible each move restarts it, so moves 100 ms apart show nothing until
// the pointer rests for 500 ms.
void CCustomControlGL::AfterMouseMove() {
  const QString& text = _d->input->GetTooltipText();
  if (QToolTip::isVisible()) {
    on_tooltipTimer();
    if (text != _d->oldTooltip) _d->tooltipTimer.start();
  } else {
    _d->tooltipTimer.start();
    _d->oldTooltip = text;
  }
}

void CCustomControlGL::ShortcuttedTranslateZoomRotateWhilePaint(unsigned code) {
  if (_d->input) _d->input->ShortcuttedTranslateZoomRotateWhilePaint(code);
}

void CCustomControlGL::ShortcuttedResizeBrushWhilePaint(unsigned code) {
  if (_d->input) _d->input->ShortcuttedResizeBrushWhilePaint(code);
}

unsigned CCustomControlGL::eventToNFlags(QInputEvent* event) const {
  unsigned flags = 0;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (modifiers & Qt::ShiftModifier) flags |= CHostInput::FlagShift;
  if (modifiers & Qt::ControlModifier) flags |= CHostInput::FlagControl;
  if (modifiers & Qt::AltModifier) flags |= CHostInput::FlagAlt;
  const QEvent::Type type = event->type();
  // Only for these three types are the buttons read, as the cast needs a mouse event; wheel events
  // yield modifiers alone. On a release, buttons() no longer contains the button that was let go.
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) {
    const Qt::MouseButtons buttons = static_cast<QMouseEvent*>(event)->buttons();
    if (buttons & Qt::LeftButton) flags |= CHostInput::FlagLeft;
    if (buttons & Qt::RightButton) flags |= CHostInput::FlagRight;
    if (buttons & Qt::MiddleButton) flags |= CHostInput::FlagMiddle;
  }
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat())
    flags |= CHostInput::FlagRepeat;
  return flags;
}

namespace {

QPoint Rounded(const QMouseEvent* event) {
  return QPoint(static_cast<int>(std::lround(event->localPos().x())),
                static_cast<int>(std::lround(event->localPos().y())));
}

unsigned KeyCode(const QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Multiplying by 128 keeps the low seven bits free for the modifiers: Ctrl+Shift+A is 65 * 128 +
  // 3 = 8323. Qt's special keys start at 0x01000000, and that times 128 fits into an unsigned but
  // not into a signed 32-bit integer.
  unsigned code = static_cast<unsigned>(event->key()) * 128u;
  if (modifiers & Qt::AltModifier) code += 4;
  if (modifiers & Qt::ControlModifier) code += 2;
  if (modifiers & Qt::ShiftModifier) code += 1;
  return code;
}

}  // namespace

// Turns a second button into a chord: if left is held when right goes down, the left press is
// ended first and then both are reported down together, so the input object does not see a single
// drag and a chord at the same time.
void CCustomControlGL::mousePressEvent(QMouseEvent* event) {
  if (!_d->input) return;
  CurrentContext current(this);
  const unsigned flags = eventToNFlags(event);
  const QPoint p = Rounded(event);
  CHostInput& in = *_d->input;
  const Qt::MouseButtons held = event->buttons();
  switch (event->button()) {
    case Qt::MiddleButton:
      in.OnMButtonDown(flags, p);
      break;
    case Qt::RightButton:
      if (held & Qt::LeftButton) {
        in.OnLButtonUp(flags, p);
        in.OnLAndRButtonDown(flags, p);
      } else {
        in.OnRButtonDown(flags, p);
      }
      break;
    case Qt::LeftButton:
      if (held & Qt::RightButton) {
        in.OnRButtonUp(flags, p);
        in.OnLAndRButtonDown(flags, p);
      } else {
        in.OnLButtonDown(flags, p);
      }
      break;
    default:
      break;
  }
}

// The reverse of the press: when one button of a chord is let go, the chord ends and the button
// still held is reported as pressed again, so its single drag can go on.
void CCustomControlGL::mouseReleaseEvent(QMouseEvent* event) {
  if (!_d->input) return;
  CurrentContext current(this);
  const unsigned flags = eventToNFlags(event);
  const QPoint p = Rounded(event);
  CHostInput& in = *_d->input;
  const Qt::MouseButtons held = event->buttons();
  switch (event->button()) {
    case Qt::MiddleButton:
      in.OnMButtonUp(flags, p);
      break;
    case Qt::RightButton:
      if (held & Qt::LeftButton) {
        in.OnLAndRButtonUp(flags, p);
        in.OnLButtonDown(flags, p);
      } else {
        in.OnRButtonUp(flags, p);
      }
      break;
    case Qt::LeftButton:
      if (held & Qt::RightButton) {
        in.OnLAndRButtonUp(flags, p);
        in.OnRButtonDown(flags, p);
      } else {
        in.OnLButtonUp(flags, p);
      }
      break;
    default:
      break;
  }
}

// Qt sends this in place of the second press, so that press does not reach mousePressEvent. Only
// the left button is handled, and no flags are passed on.
void CCustomControlGL::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!_d->input || event->button() != Qt::LeftButton) return;
  CurrentContext current(this);
  _d->input->OnLButtonDblClk(0, Rounded(event));
}

void CCustomControlGL::mouseMoveEvent(QMouseEvent* event) {
  // Nothing to pick before the first layout.
  if (!_d->input || !_d->pickingInterface) return;
  CurrentContext current(this);
  _d->input->OnMouseMove(eventToNFlags(event), Rounded(event));
  // This comes after OnMouseMove, which may have changed the tooltip text that is compared here.
  AfterMouseMove();
}

void CCustomControlGL::wheelEvent(QWheelEvent* event) {
  if (!_d->input) return;
  CurrentContext current(this);
  const QPoint p(static_cast<int>(std::lround(event->position().x())),
                 static_cast<int>(std::lround(event->position().y())));
  // Qt counts eighths of a degree, so one notch of a common wheel is 120, positive when turned
  // away from the user.
  const short delta = static_cast<short>(event->angleDelta().y());
  _d->input->OnMouseWheel(eventToNFlags(event), delta, p, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void CCustomControlGL::keyPressEvent(QKeyEvent* event) {
  if (!_d->input) return;
  CurrentContext current(this);
  const unsigned flags = eventToNFlags(event);
  const int count = event->count();
  _d->input->OnKeyDown(event->key(), count, flags, KeyCode(event));
  const QString text = event->text();
  // The focus is asked for after OnKeyDown, which may have moved it, so the character goes by the
  // focus as it is then. Key presses that yield control characters or several characters send no
  // OnChar.
  if (text.size() == 1 && text.at(0).isPrint() && _d->host && _d->host->GetFocus())
    _d->input->OnChar(text.at(0).unicode(), count, flags);
}

void CCustomControlGL::keyReleaseEvent(QKeyEvent* event) {
  if (!_d->input) return;
  CurrentContext current(this);
  _d->input->OnKeyUp(event->key(), event->count(), eventToNFlags(event), KeyCode(event));
}

CCustomControlGL* MainGLHost() {
  return CCustomControlGL::GetMainFrame();
}

CCustomControlGL* RenderingGLHost() {
  return CCustomControlGL::GetRenderingHost();
}

void InvalidateRenderingHost() {
  // Reaches the lone host as well when there is no main window, unlike the invalidateMainFrame
  // hook.
  if (CCustomControlGL* host = CCustomControlGL::GetRenderingHost()) host->Invalidate();
}

bool GLHostCursorPos(const CCustomControlGL* host, QPoint* point) {
  // On false the point is left as the caller had it.
  if (!host) return false;
  host->GetCursorPos(point);
  return true;
}

// Whether there is a context is decided once, here. A null host, or one without a context, is
// stored as null, and the destructor then does nothing. Otherwise the context is released at the
// end, even if it was current before.
EnsureCurrent::EnsureCurrent(CCustomControlGL* host) : _host(host && host->context() ? host : nullptr) {
  if (_host) _host->makeCurrent();
}

EnsureCurrent::~EnsureCurrent() {
  if (_host) _host->doneCurrent();
}
