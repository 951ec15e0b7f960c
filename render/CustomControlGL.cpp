/*
 * Hosts the application's OpenGL surface and connects it to the application shell. A static
 * initialiser fills the shell's hook table, through which the shell creates the widget and calls
 * it. Once Qt has a context, initializeGL records the hardware text and demands a 3.3 core
 * profile; only then does it set _glReady and emit loaded. Painting does nothing before that, nor
 * after DeInit has cleared the flag.
 */
#include "render/CustomControlGL.h"

#include "app/shell/AppShellHooks.h"
#include "app/shell/PomeliaApp.h"
#include "app/shell/PomeliaWindow.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceManager.h"

#include <QCursor>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

namespace {

// Empty until initializeGL has run; shared by all hosts, so the static GetHardwareInfo can answer
// without one.
QString s_hardwareInfo;

QString GLText(QOpenGLFunctions_3_3_Core* gl, GLenum name) {
  const GLubyte* text = gl->glGetString(name);
  return text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
}

// The GL host's services that the application shell calls.
const bool s_hooksInstalled = [] {
  // Each hook that takes a host accepts null: it then does nothing, or answers false or 0.
  CAppShellHooks& hooks = AppShellHooks();
  hooks.createGLHost = []() { return new CCustomControlGL(nullptr); };
  hooks.initGLHost = [](CCustomControlGL* host) {
    if (host) host->Init();
  };
  hooks.deInitGLHost = [](CCustomControlGL* host) {
    if (host) host->DeInit();
  };
  hooks.mainWindowMaximized = [](CCustomControlGL* host, bool maximized) {
    if (host) host->mainWindowMaximized(maximized);
  };
  hooks.onIdle = [](CCustomControlGL* host) { return host && host->OnIdle(); };
  hooks.playMode = [](CCustomControlGL* host) { return host ? host->GetPlayMode() : 0; };
  hooks.sendFakeMouseEvent = [](CCustomControlGL* host) {
    if (host) host->SendFakeMouseEvent();
  };
  hooks.refreshCursor = [](CCustomControlGL* host) {
    if (host) host->RefreshCursor();
  };
  hooks.makeCurrent = [](CCustomControlGL* host, bool current) {
    if (!host) return;
    if (current)
      host->makeCurrent();
    else
      host->doneCurrent();
  };
  hooks.hardwareInfo = &CCustomControlGL::GetHardwareInfo;
  return true;
}();

}  // namespace

CCustomControlGL::CCustomControlGL(QWidget* parent) : QOpenGLWidget(parent) {
  (void)s_hooksInstalled;
  // Without tracking Qt sends move events only while a button is held.
  setMouseTracking(true);
}

CCustomControlGL::~CCustomControlGL() = default;

CCustomControlGL* CCustomControlGL::GetMainFrame() {
  PomeliaApp* app = PomeliaApp::Get();
  PomeliaWindow* window = app ? app->GetMainWindow() : nullptr;
  return window ? window->GetGLHost() : nullptr;
}

QString CCustomControlGL::GetHardwareInfo() {
  return s_hardwareInfo;
}

void CCustomControlGL::Init() {}

void CCustomControlGL::DeInit() {
  // The documents go before the interface that shows them.
  if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->OnDestroy();
  _glReady = false;
}

bool CCustomControlGL::OnIdle() {
  return false;
}

void CCustomControlGL::SendFakeMouseEvent() {
  const QPoint local = mapFromGlobal(QCursor::pos());
  // Carries no button, so it looks like plain hovering at the real cursor position; sendEvent
  // delivers it before returning, which lets the event live on the stack.
  QMouseEvent move(QEvent::MouseMove, local, QCursor::pos(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(this, &move);
}

void CCustomControlGL::RefreshCursor() {
  setCursor(cursor());
}

void CCustomControlGL::mainWindowMaximized(bool) {
  update();
}

void CCustomControlGL::initializeGL() {
  QOpenGLContext* ctx = context();
  const QSurfaceFormat format = ctx->format();
  auto* gl = ctx->versionFunctions<QOpenGLFunctions_3_3_Core>();
  // The functions must be resolved before GLText calls glGetString through them.
  const bool resolved = gl && gl->initializeOpenGLFunctions();
  if (resolved) {
    s_hardwareInfo = GLText(gl, GL_VENDOR) + QLatin1Char(' ') + GLText(gl, GL_RENDERER) +
                     QStringLiteral(", OpenGL ") + GLText(gl, GL_VERSION);
  }
  // Major and minor make one number: 3.2 gives 32 and fails, 3.3 gives 33 and 4.1 gives 41, which
  // pass. A compatibility profile fails whatever its version.
  const bool core33 = resolved && format.profile() == QSurfaceFormat::CoreProfile &&
                      format.majorVersion() * 10 + format.minorVersion() >= 33;
  if (!core33) {
    // The hardware text is added so the message names the driver that fell short; returning here
    // keeps _glReady false and loaded unsent.
    KillApp(QString(CLocalString(1021)) + s_hardwareInfo);
    return;
  }
  _glReady = true;
  emit loaded();
}

void CCustomControlGL::paintGL() {
  if (!_glReady) return;
  auto* gl = context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  // The background constants are on a 0 to 255 scale, while OpenGL takes 0 to 1.
  gl->glClearColor(BackgroundRed / 255.f, BackgroundGreen / 255.f, BackgroundBlue / 255.f, 1.f);
  gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
