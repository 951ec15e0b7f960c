// Installs the slots through which the layers below the program reach the application object and
// the main window.
#include "app/services/AppShellHooks.h"
#include "shell/PomeliaApp.h"
#include "shell/PomeliaWindow.h"
#include "shell/UpdateCheck.h"

namespace {

// Null while there is no application object, so the hooks below can be called at any stage of the
// run.
PomeliaWindow* MainWindow() {
  PomeliaApp* app = PomeliaApp::Get();
  return app ? app->GetMainWindow() : nullptr;
}

// Initialising this constant runs the lambda during static initialisation; its value only serves
// to trigger that. The hooks look up the application on each call, so they can be installed before
// it exists.
const bool s_installed = [] {
  CAppShellHooks& hooks = AppShellHooks();
  hooks.applicationExists = [] { return PomeliaApp::Get() != nullptr; };
  hooks.killApplication = [](const QString& message) {
    if (PomeliaApp* app = PomeliaApp::Get()) app->Kill(message);
  };
  hooks.mainWindow = []() -> QWidget* { return MainWindow(); };
  hooks.mainGLHost = []() -> CCustomControlGL* {
    PomeliaWindow* window = MainWindow();
    return window ? window->GetGLHost() : nullptr;
  };
  hooks.toggleFullScreen = [] {
    if (PomeliaWindow* window = MainWindow()) window->ToggleFullScreen();
  };
  hooks.setTimerFromThread = [](CRenderControl* control, unsigned ms) {
    PomeliaWindow* window = MainWindow();
    if (window) window->SetTimer(control, ms);
    // False tells the caller that no window took the request; true means it was queued, not that
    // the timer already exists.
    return window != nullptr;
  };
  hooks.refreshCursorFromThread = [] {
    PomeliaWindow* window = MainWindow();
    if (window) window->RequestCursorRefresh();
    return window != nullptr;
  };
  hooks.sendFakeMouseMoveFromThread = [] {
    PomeliaWindow* window = MainWindow();
    if (window) window->SendFakeMouseMove();
    return window != nullptr;
  };
  // Without an application, samples keeps the caller's value.
  hooks.performanceSamples = [](int& samples) {
    if (PomeliaApp* app = PomeliaApp::Get()) app->GetDataFromPerformancesUserChoice(samples);
  };
  // Not silent, so the user also hears of a failed check or an up-to-date program.
  hooks.checkForUpdates = [] { apptools::CheckForUpdates(false); };
  return true;
}();

}  // namespace
