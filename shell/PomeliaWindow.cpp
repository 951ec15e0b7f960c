/*
 * Hosts the OpenGL widget in a Qt main window, and routes file openings and worker-thread requests
 * to it. Construction only wires signals and sizes the window; init() must follow before
 * PostInit() or the host slots have any effect, and deInit() undoes it, also from the destructor.
 * _glHost is the shared state: whatever needs the host tests it for null first. Requests cross
 * threads as queued signals, while dropped files and messages from another start both end in
 * OpenFileWhenNoCommandRuns().
 */
#include "shell/PomeliaWindow.h"

#include "app/services/AppShellHooks.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceManager.h"
#include "audio/AudioManager.h"
#include "shell/internal/FileOpenQueue.h"
#include "ui/dialogs/MessageBoxHooks.h"
#include "ui/host/CustomControlGL.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QThread>
#include <QUrl>

PomeliaWindow::PomeliaWindow(GLHost glHost, QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags()), _glHostChoice(glHost) {
  // A queued connection stores its arguments in an event until the slot runs, so Qt must know
  // these pointer types by name before such a signal is emitted.
  qRegisterMetaType<CRenderControl*>("CRenderControl*");
  qRegisterMetaType<CAudioEntry*>("CAudioEntry*");
  connect(this, &PomeliaWindow::signalFakeMouseMove, this, &PomeliaWindow::slotFakeMouseMove,
          Qt::QueuedConnection);
  connect(this, &PomeliaWindow::signalCursorRefresh, this, &PomeliaWindow::slotCursorRefresh,
          Qt::QueuedConnection);
  connect(this, &PomeliaWindow::signalSetTimer, this, &PomeliaWindow::slotSetTimer, Qt::QueuedConnection);
  connect(this, &PomeliaWindow::signalComputeAudioTexture, this, &PomeliaWindow::slotComputeAudioTexture,
          Qt::QueuedConnection);
  setAcceptDrops(true);
  if (QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->availableGeometry().size());
  setMinimumSize(600, 400);
}

PomeliaWindow::~PomeliaWindow() {
  deInit();
}

void PomeliaWindow::init() {
  // A second call returns here, so an existing host is never replaced or leaked.
  if (_glHost || _glHostChoice == GLHost::None) return;
  _glHost = new CCustomControlGL(nullptr);
  setCentralWidget(_glHost);
}

void PomeliaWindow::PostInit() {
  if (!_glHost) return;
  _glHost->mainWindowMaximized(isMaximized());
}

void PomeliaWindow::ToggleFullScreen() {
  if (isMaximized())
    showNormal();
  else
    showMaximized();
  update();
}

void PomeliaWindow::deInit() {
  if (!_glHost) return;
  _glHost->DeInit();
  delete _glHost;  // also leaves the central widget slot
  // The null makes a second deInit() return at once, and lets requests still waiting in the event
  // queue pass through their slots without touching the deleted host.
  _glHost = nullptr;
  // Every sound stops and the audio thread ends with the window.
  CAudioManager::Release();
}

void PomeliaWindow::SetTimer(CRenderControl* control, unsigned int interval) {
  emit signalSetTimer(control, interval);
}

void PomeliaWindow::SendFakeMouseMove() {
  emit signalFakeMouseMove();
}

void PomeliaWindow::RequestCursorRefresh() {
  emit signalCursorRefresh();
}

bool PomeliaWindow::RequestComputeAudioTextureFromThread(CAudioEntry* entry) {
  // On the GUI thread a queued request would never be served while the caller waits for it.
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) return false;
  // Only the pointer travels in the queued event, so the entry must stay alive until the slot has
  // run on the GUI thread.
  emit signalComputeAudioTexture(entry);
  return true;
}

void PomeliaWindow::slotFakeMouseMove() {
  if (_glHost) _glHost->SendFakeMouseEvent();
}

void PomeliaWindow::slotCursorRefresh() {
  if (_glHost) _glHost->RefreshCursor();
}

void PomeliaWindow::slotSetTimer(CRenderControl* control, unsigned int interval) {
  if (_glHost) _glHost->CreateTimer(control, interval, true);
}

void PomeliaWindow::slotComputeAudioTexture(CAudioEntry* entry) {
  // The hook may be unset, in which case nothing is computed.
  if (auto compute = AppShellHooks().computeAudioTexture) compute(entry);
}

void PomeliaWindow::loadFile(const QString& path) {
  if (path.isEmpty()) return;
  OpenFileWhenNoCommandRuns(path);
}

void PomeliaWindow::slotHandleAppOpenMessage(const QString& message) {
  // Raising and activating do not restore a minimised window, so it is shown first; a window that
  // is not minimised keeps its size.
  if (isMinimized()) showMaximized();
  raise();
  activateWindow();
  loadFile(message);
}

bool PomeliaWindow::IsAcceptedModelPath(const QString& path) {
  const QString lower = path.toLower();
  // The dot is part of the suffix: "Robot.FBX" passes after lowering, "robotfbx" does not. Only
  // the text is tested, not whether the file exists.
  for (const char* suffix : {".pom", ".fbx", ".obj", ".dae", ".bvh"})
    if (lower.endsWith(QLatin1String(suffix))) return true;
  return false;
}

void PomeliaWindow::closeEvent(QCloseEvent* event) {
  if (CWorkspaceManager::Get()->Exit())
    event->accept();
  else
    event->ignore();
}

void PomeliaWindow::dragEnterEvent(QDragEnterEvent* event) {
  int accepted = 0;
  if (event->mimeData())
    for (const QUrl& url : event->mimeData()->urls()) {
      const QString path = url.toLocalFile();
      if (!path.isEmpty() && IsAcceptedModelPath(path)) ++accepted;
    }
  // Other items do not count against the drag: a.fbx with notes.txt gives 1 and is accepted,
  // though dropEvent() then sees two URLs and shows its message. Two models give 2 and are
  // refused.
  if (accepted == 1)
    event->acceptProposedAction();
  else
    event->ignore();
}

void PomeliaWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
  if (urls.size() != 1) {
    ShowInterfaceMessageBox(CLocalString(364), 1, 0, true);
    return;
  }
  event->acceptProposedAction();
  const QFileInfo file(urls.front().toLocalFile());
  // A file that vanished since the drag began is ignored silently, as is anything but a file.
  if (!file.isFile()) return;
  OpenFileWhenNoCommandRuns(file.absoluteFilePath());
}
