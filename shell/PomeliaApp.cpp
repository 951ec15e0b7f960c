/*
 * Carries the application object from construction through two signal-driven start-up stages to an
 * ordered teardown in the destructor. The end of the splash animation leads to Init, and the
 * OpenGL host's loaded signal then queues PostInit, which opens the command-line file before the
 * files that piled up in _pendingOpens. The _initialized flag is the gate between these phases:
 * while it is false, open requests are stored and notify leaves the action manager alone. Idle
 * work hangs on one single-shot timer that input pushes back and OnIdle arms again, and
 * _idlePaused blocks it. Quitting is posted to the event loop, so teardown starts only after the
 * loop has ended.
 */
#include "shell/PomeliaApp.h"

#include "Kestrune/Kestrune/Kestrune.h"
#include "scene/MRSKey.h"
#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionManager.h"
#include "app/services/HeldModifiers.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/RenderingPreferences.h"
#include "app/services/AppShellHooks.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "app/services/ServiceManager.h"
#include "app/text/LocalString.h"
#include "app/workspace/FileFormatManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/PooledStorage.h"
#include "objectmodel/SingletonDestruction.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "shell/PomeliaWindow.h"
#include "shell/SplashScreenDialog.h"
#include "shell/UpdateCheck.h"
#include "shell/internal/FileOpenQueue.h"
#include "shell/internal/GLDriverKeep.h"
#include "shell/internal/WindowDestroyWatch.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/MessageBoxHooks.h"
#include "ui/dialogs/WelcomeDialog.h"
#include "ui/host/CustomControlGL.h"
#include "ui/pages/InterfaceInformation.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>

#include <filesystem>
#include <system_error>

// Start-up and shutdown milestones, for developers and for the tests that run the program.
Q_LOGGING_CATEGORY(lcShell, "pomelia.shell", QtWarningMsg)

namespace {

// Makes the OpenGL host's context current for its lifetime.
class EnsureHostCurrent {
 public:
  // A null host is accepted and makes the whole object a no-op; OnIdle relies on this when there
  // is no window or host.
  explicit EnsureHostCurrent(CCustomControlGL* host) : _host(host) {
    if (_host) _host->makeCurrent();
  }
  // Leaves no context current instead of restoring an earlier one. If two of these scopes are
  // nested, the outer one has lost its context once the inner one ends.
  ~EnsureHostCurrent() {
    if (_host) _host->doneCurrent();
  }
  // A copy would call doneCurrent a second time, possibly while another scope still needs the
  // context.
  EnsureHostCurrent(const EnsureHostCurrent&) = delete;
  EnsureHostCurrent& operator=(const EnsureHostCurrent&) = delete;

 private:
  CCustomControlGL* _host;
};

CGeneralPreferences* GeneralPreferences() {
  return CPreferences::Get()->GetPrefNode<CGeneralPreferences>();
}

// Milliseconds since the program's libraries were loaded, which is as early as the program's own
// code runs: the start-up log measures its milestones from there.
qint64 MillisecondsSinceLoad() {
  // The static is initialised by the first call only, so that call sets time zero for all later
  // readings.
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}
// Forces that first call during static initialisation, before main. Without it the first caller
// would be CreateSplashScreen, and the time up to the splash screen would be missing from the log.
const qint64 s_loadClockStarted = MillisecondsSinceLoad();

// The name of the crash marker file that a crash leaves in the crash folder.
const char kCrashMarkerFile[] = "crashForGoogleAnalytics.txt";

}  // namespace

PomeliaApp::PomeliaApp(int& argc, char** argv) : CSingleApplication(argc, argv) {
  const bool handOver = IsHandOverProcess();
  if (!handOver && !isRunning()) ClearTempFolder();
  connect(&_idleTimer, &QTimer::timeout, this, &PomeliaApp::OnIdle, Qt::QueuedConnection);
  _idleTimer.setInterval(IdleInterval);
  // Single shot means that the idle loop lives only as long as something starts the timer again:
  // the end of OnIdle, a mouse move or key press in notify, or setIdlePaused(false).
  _idleTimer.setSingleShot(true);
  // Queued so that the caller's stack unwinds first, and so that a quit requested before the event
  // loop runs is kept until it does; a direct quit() at that point would have no effect.
  connect(this, &PomeliaApp::mustQuit, this, &QCoreApplication::quit, Qt::QueuedConnection);
  // Hand-overs are checked and kept here until the main window is ready for them.
  connect(this, &CSingleApplication::messageReceived, this, &PomeliaApp::OnHandOverMessage,
          Qt::QueuedConnection);
  InstallShellServices();
  if (!handOver) CreateSplashScreen();
}

// The hook captures nothing and looks the application up at each call, so it does nothing when the
// process has no PomeliaApp.
void PomeliaApp::InstallShellServices() {
  UserActionHooks().setIdlePaused = [](bool paused) {
    if (PomeliaApp* app = Get()) app->setIdlePaused(paused);
  };
}

PomeliaApp::~PomeliaApp() {
  _idleTimer.stop();
  // Must happen in this body, while the Qt application base still exists, because it deletes
  // widgets.
  ExitInstance();
  _mainWindow = nullptr;
  _pendingOpens.clear();
}

PomeliaApp* PomeliaApp::Get() {
  return qobject_cast<PomeliaApp*>(QCoreApplication::instance());
}

bool PomeliaApp::IsHandOverProcess() const {
  return isRunning() && arguments().size() > 1;
}

// Requires at least one argument after the program name, which IsHandOverProcess establishes; call
// that first.
bool PomeliaApp::HandOver() {
  // The running instance may have another working folder: a relative path would name another file.
  const QString path = QFileInfo(arguments().at(1)).absoluteFilePath();
  if (sendMessage(path, HandOverTimeout)) return true;
  qCWarning(lcShell) << "The running instance did not take" << path << "- opening it here";
  // The constructor skipped the splash screen for a hand-over process. Its animationEnded signal
  // is what calls Init, so without this line the fallback instance would never get a main window.
  CreateSplashScreen();
  return false;
}

void PomeliaApp::ClearTempFolder() {
  QString temp;
  apptools::GetAppDataTempDirectory(temp);
  const std::filesystem::path path = temp.toStdString();
  // The error_code overloads report failures here instead of throwing out of the constructor. A
  // failed existence test counts as "not there", and a denied removal is passed over without a log
  // message.
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return;
  std::filesystem::remove_all(path, error);
  if (error && error != std::errc::permission_denied)
    CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(990)).arg(temp),
                                               CLogProgressManager::LogWarning, false);
}

void PomeliaApp::SplashPictures(int scaleLevel, QString& base, QString& lighted) {
  // Indexed by the scale level, so its length must agree with the range test below. Level 1 gives
  // SplashScreen_Scale15.png and SplashScreenLighted_Scale15.png; level 0 adds no suffix.
  static const char* const kSuffixes[] = {"", "_Scale15", "_Scale2"};
  if (scaleLevel < 0 || scaleLevel > 2) {
    base.clear();
    lighted.clear();
    return;
  }
  base = QStringLiteral("SplashScreen%1.png").arg(QLatin1String(kSuffixes[scaleLevel]));
  lighted = QStringLiteral("SplashScreenLighted%1.png").arg(QLatin1String(kSuffixes[scaleLevel]));
}

void PomeliaApp::CreateSplashScreen() {
  // Reading the engine's resource scale class leaves its scales as they are.
  float scale = 1.0f;
  CRenderEngine::EResourceScale level = CRenderEngine::ResourceScaleNormal;
  CRenderEngine::GetResourceScale(scale, level, true);
  QString base;
  QString lighted;
  SplashPictures(int(level), base, lighted);
  _splashScreen = new SplashScreenDialog(base, lighted);
  connect(_splashScreen.data(), &SplashScreenDialog::animationEnded, this, &PomeliaApp::Init);
  _splashScreen->show();
  _splashShownAt = MillisecondsSinceLoad();
  qCInfo(lcShell) << "splash screen shown";
}

void PomeliaApp::Init() {
  // The window pointer doubles as the "already initialised" mark, so a repeated signal does not
  // build a second window.
  if (_mainWindow) return;
  qCInfo(lcShell) << "initialisation";
  const CAppShellHooks& hooks = AppShellHooks();
  CDataObjectContentRegManager::FinalizeAll();
  CInterfaceInformation::InitInterfaceInformation();
  CMRSKey::BuildAdaptersList();

  _mainWindow = new PomeliaWindow();
  _mainWindow->init();
  CCustomControlGL* host = _mainWindow->GetGLHost();
  if (host) host->Init();
  // Queued: showing the window initialises the context at once, and post-initialisation must
  // follow the rest of this stage.
  if (host) connect(host, SIGNAL(loaded()), this, SLOT(PostInit()), Qt::QueuedConnection);
  // The main screen is up once the host's first frame has reached the window.
  if (host) {
    // The slot needs its own connection handle, which exists only after connect returns. The
    // shared object is filled in then and read when the first frame arrives.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(host, &QOpenGLWidget::frameSwapped, this, [this, connection] {
      // Disconnects itself, since frameSwapped comes with every frame and only the first is a
      // milestone.
      disconnect(*connection);
      // With the splash screen shown at 500 ms and the first frame at 1800 ms, the log reads 1800
      // ms and 1300 ms.
      const qint64 now = MillisecondsSinceLoad();
      qCInfo(lcShell).noquote() << QStringLiteral("first frame after %1 ms (%2 ms after the splash screen)")
                                       .arg(now)
                                       .arg(_splashShownAt < 0 ? 0 : now - _splashShownAt);
    });
  }
  _mainWindow->showMaximized();
  qCInfo(lcShell) << "main window shown maximized";
  _destroyWatch = std::make_unique<CWindowDestroyWatch>([this] { OnMainWindowDestroyed(); });
  _destroyWatch->Watch(static_cast<unsigned long>(_mainWindow->winId()));
  installNativeEventFilter(_destroyWatch.get());

  QString crashFolder;
  apptools::GetAppDataCrashDirectory(crashFolder);
  CPreferences::Get()->GetPreferences();
  if (hooks.initCrashHandler) hooks.initCrashHandler(crashFolder, uint64_t(_mainWindow->winId()));
  if (hooks.startAnalytics) hooks.startAnalytics(crashFolder + QStringLiteral("config.txt"));
  const QString marker = crashFolder + QLatin1String(kCrashMarkerFile);
  // The marker goes only when the report hook exists and answers true; otherwise it stays and the
  // next start tries again.
  if (QFile::exists(marker) && hooks.sendCrashReport && hooks.sendCrashReport()) QFile::remove(marker);
}

void PomeliaApp::PostInit() {
  if (_quitting || _postInitStarted || !_mainWindow) return;
  // Set on entry, not at the end, so that another loaded signal delivered while a dialog below
  // runs its own event loop is turned away as well.
  _postInitStarted = true;
  // The host has its OpenGL context: the driver is loaded now.
  KeepGLDriversLoaded();
  _mainWindow->PostInit();
  {
    // This scope keeps the context current for the services, the new document and the hardware
    // query, and gives it up before the waiting files are opened.
    EnsureHostCurrent current(_mainWindow->GetGLHost());
    CServiceManager::Get()->InitServices();
    CWorkspaceManager::Get()->NewFile();
    CDialogManager::Get()->UpdateDialogPositions();
    HandleExeArgs();

    CGeneralPreferences* general = GeneralPreferences();
    general->DoUpdateMemberValue(CGeneralPreferences::__PomeliaUsageWitness);
    // Only a value below 1 is raised to 1; higher values are kept.
    if (general->GetPomeliaUsageWitness() < 1)
      SetMemberValue(general, CGeneralPreferences::__PomeliaUsageWitness, int32_t(1));
    general->DoUpdateMemberValue(CGeneralPreferences::__SkipWelcomeWindow);
    if (!general->GetSkipWelcomeWindow()) OpenWelcomeDialog(CHostServices::GetMainRoot());

    if (_splashScreen) _splashScreen->askClose();

    const QString renderer = CCustomControlGL::GetHardwareInfo();
    CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(938)).arg(renderer),
                                               CLogProgressManager::LogInformation, true);
    LogShaderErrors();

    general->DoUpdateMemberValue(CGeneralPreferences::__AutoCheckUpdates);
    if (general->GetAutoCheckUpdates()) apptools::CheckForUpdates(true);
    general->DoUpdateMemberValue(CGeneralPreferences::__SkipUserDataConsentMsgBox);
    if (!general->GetSkipUserDataConsentMsgBox()) ShowDataConsentMessage();
  }
  // A quit requested during the block above ends here: _initialized stays false, idle processing
  // stays paused and the waiting files are not opened.
  if (_quitting) return;
  // _idlePaused starts out true, so this is normally what first starts the idle timer and the
  // garbage-collection clock.
  if (_idlePaused) setIdlePaused(false);
  // Must precede the loop below: while this is false, OpenWhenReady would put each file back into
  // _pendingOpens.
  _initialized = true;
  qCInfo(lcShell) << "post-initialisation done";
  // Files that came during start-up, after the command-line file, in the order they came.
  const QVector<QPair<QString, bool>> pending = std::move(_pendingOpens);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly. The loop walks the
  // local list, which OpenWhenReady cannot change.
  _pendingOpens.clear();
  for (const QPair<QString, bool>& open : pending) OpenWhenReady(open.first, open.second);
}

bool PomeliaApp::IsCommandLineSuffix(const QString& suffix) {
  return suffix.compare(QLatin1String("pom"), Qt::CaseInsensitive) == 0 ||
         suffix.compare(QLatin1String("fbx"), Qt::CaseInsensitive) == 0;
}

int PomeliaApp::FindCommandLineFile(const QStringList& arguments) {
  // The first match wins and later files are ignored: for "pomelia -v a.FBX b.pom" the answer is
  // 2.
  for (int i = 1; i < arguments.size(); ++i)
    if (IsCommandLineSuffix(QFileInfo(arguments[i]).suffix())) return i;
  return -1;
}

bool PomeliaApp::IsOpenableHandOver(const QString& path) {
  const QFileInfo file(path);
  return !path.isEmpty() && file.isFile() && PomeliaWindow::IsAcceptedModelPath(path);
}

void PomeliaApp::HandleExeArgs() {
  const QStringList args = arguments();
  if (args.size() < 2) return;
  const int index = FindCommandLineFile(args);
  if (index < 0) {
    ShowInterfaceMessageBox(CLocalString(364), 1, 0, true);
    return;
  }
  qCInfo(lcShell) << "opening command-line file" << args[index];
  // Bypasses OpenWhenReady on purpose: _initialized is still false here, so the file would be
  // queued behind those that arrived during start-up.
  OpenFileWhenNoCommandRuns(args[index]);
}

void PomeliaApp::OnHandOverMessage(const QString& message) {
  // Any local program of this user can send a message: open only what the program opens itself.
  if (!IsOpenableHandOver(message)) {
    qCWarning(lcShell) << "Ignoring a hand-over that is not a model file:" << message;
    return;
  }
  qCInfo(lcShell) << "hand-over received" << message;
  OpenWhenReady(message, true);
}

void PomeliaApp::OpenWhenReady(const QString& path, bool handedOver) {
  if (_initialized && _mainWindow) {
    if (handedOver)
      _mainWindow->slotHandleAppOpenMessage(path);
    else
      OpenFileWhenNoCommandRuns(path);
    return;
  }
  // The flag is stored with the path so that a delayed file later takes the same route as an
  // immediate one.
  _pendingOpens.append(qMakePair(path, handedOver));
}

bool PomeliaApp::event(QEvent* event) {
  if (event->type() == QEvent::FileOpen) {
    const QString file = static_cast<QFileOpenEvent*>(event)->file();
    if (IsCommandLineSuffix(QFileInfo(file).suffix())) OpenWhenReady(file, false);
  }
  return CSingleApplication::event(event);
}

bool PomeliaApp::notify(QObject* receiver, QEvent* event) {
  // _initialized also turns false at the start of ExitInstance, so events delivered during
  // teardown do not reach the action manager. The thread test matters because Qt calls notify in
  // the receiver's thread, and command handling belongs to the GUI thread.
  if (_initialized && !_idlePaused && receiver && receiver->thread() == thread())
    CUserActionManager::Get()->AfterMessage();
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseMove || type == QEvent::KeyPress) {
    // Restarting moves the tick to a full interval after the latest input. This happens even while
    // paused; OnIdle then returns without arming the timer again.
    _idleTimer.stop();
    _idleTimer.start();
  }
  return CSingleApplication::notify(receiver, event);
}

void PomeliaApp::OnIdle() {
  if (_idlePaused) return;
  CCustomControlGL* host = _mainWindow ? _mainWindow->GetGLHost() : nullptr;
  // During playback the tick ends without a restart, so idle work resumes only after the next
  // input or setIdlePaused(false).
  if (host && host->GetPlayMode() != 0) return;
  // The host's own idle work comes first. While it reports more to do, collection and
  // notifications wait for a later tick.
  const bool hostBusy = host && host->OnIdle();
  if (!hostBusy) {
    // An invalid clock counts as due. With ticks exactly 800 ms apart, the twelfth falls at 9600
    // ms and is too early, so the thirteenth, at 10400 ms, collects.
    if (!_gcClock.isValid() || _gcClock.elapsed() > GarbageCollectionInterval) {
      if (ss_storage_manager* storage = ss_storage_manager::GetOrNot()) storage->GarbageCollection();
      // Textures and buffers released since the last collection, with the host's context current.
      {
        EnsureHostCurrent current(host);
        CTextureManager::GarbageCollection();
        if (CRenderEngine* engine = CRenderEngine::GetOrNot()) engine->GarbageCollection();
      }
      _gcClock.restart();
    }
    CNotifyDispatcher::Get()->OnIdle();
  }
  // Armed after the work, so the interval counts from the end of this tick and slow ticks cannot
  // pile up.
  _idleTimer.start();
}

void PomeliaApp::setIdlePaused(bool paused) {
  // Pauses are not counted: one resume ends any number of pause calls, and a repeated resume
  // leaves the timer and clock untouched.
  if (paused == _idlePaused) return;
  _idlePaused = paused;
  if (paused) {
    _idleTimer.stop();
  } else {
    _idleTimer.start();
    _gcClock.restart();
  }
}

void PomeliaApp::Kill(const QString& message) {
  QMessageBox::warning(_mainWindow, message, message, QMessageBox::Ok);
  MustQuit();
}

void PomeliaApp::MustQuit() {
  // Set before the signal so that a PostInit still waiting in the queue returns at once.
  _quitting = true;
  _idleTimer.stop();
  emit mustQuit();
}

void PomeliaApp::GetDataFromPerformancesUserChoice(int& samples) {
  switch (CRenderingPreferences::ReadPerformancesUserChoice()) {
    case 0:
      samples = 1;
      break;
    case 1:
      samples = 4;
      break;
    case 2:
      samples = 8;
      break;
    default:
      break;
  }
  // A limit of zero or less means no cap. Choice 2 asks for 8 samples and gets 4 when the limit is
  // 4; a caller's own 16, kept by an unlisted choice, is cut the same way.
  const int limit = COpenGLRenderEngine::MaxColorTextureSamples();
  if (limit > 0 && samples > limit) samples = limit;
}

void PomeliaApp::LogShaderErrors() {
  if (!CShaderManager::_sShadersCompilationErrors.isEmpty()) {
    QString path;
    CShaderManager::WriteShaderErrors(path);
  }
  CLogProgressManager::Get()->Flush();
}

void PomeliaApp::OnMainWindowDestroyed() {
  qCWarning(lcShell) << "The main window was destroyed from outside: quitting";
  // The quit is only posted, so the window and the watch that made this call are not deleted while
  // the call is still running.
  MustQuit();
}

void PomeliaApp::ExitInstance() {
  _initialized = false;
  // Also when the program ends before post-initialisation, or a later context loaded more.
  KeepGLDriversLoaded();
  // Deleting the main window below destroys its X window too.
  if (_destroyWatch) {
    removeNativeEventFilter(_destroyWatch.get());
    _destroyWatch.reset();
  }
  if (ss_storage_manager* storage = ss_storage_manager::GetOrNot()) storage->GarbageCollection();
  if (_mainWindow) {
    _mainWindow->deInit();
    // The event loop has ended: a deferred deletion would never run.
    delete _mainWindow;
    _mainWindow = nullptr;
  }
  // The QPointer is null if the splash screen is already gone, and deleting null does nothing.
  delete _splashScreen.data();
  // Stopped again because input events delivered during the teardown above can restart it through
  // notify.
  _idleTimer.stop();
  KestruneDeinitialize();
  // Comes last because the window's deInit and deletion may still use the singletons.
  DestroySingletons();
  qCInfo(lcShell) << "shutdown done";
}

void PomeliaApp::DestroySingletons() {
  // Documents first: their objects leave the object model's registries as they go.
  CWorkspaceManager::Release();
  // The dialog manager unsubscribes from the selection and command notifications before their
  // managers go.
  CDialogManager::Release();
  // The preferences document saves, then goes with the other application singletons.
  if (CPreferences* preferences = CPreferences::GetOrNot()) preferences->OnDestroyMessage();
  CPreferences::Release();
  CUserActionManager::Release();
  CServiceManager::Release();
  CFileFormatManager::Release();
  CLogProgressManager::Release();
  // What remains, in registration order: the object model's registries, the atoms, the pool last.
  SingletonDestructionManager::Get();
  SingletonDestructionManager::DestroyAll();
}

int16_t KeyStateFor(int mask, int heldModifiers) {
  const int modifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  // Drops bits such as the keypad flag, which would otherwise spoil the "nothing held" test for
  // the empty mask.
  const int held = heldModifiers & modifiers;
  // For the mask Shift+Control, holding Shift alone gives 1, while Shift+Control+Alt gives -1. A
  // mask bit outside the four modifiers can never match, so it gives 1.
  const bool down = mask == 0 ? held == 0 : (held & mask) == mask;
  return down ? int16_t(-1) : int16_t(1);
}

int16_t GetQKeyState(int mask) {
  return KeyStateFor(mask, heldmodifiers::Held());
}
