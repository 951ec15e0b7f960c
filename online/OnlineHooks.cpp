// Installs the application's online services in the hooks the application core calls: the crash
// handler and the analytics client's start at start-up, the crash report of the previous run, the
// action and file-version hits. The action and file-version hits go out only once the program has
// started the client (startAnalytics), never from a tool or test that only runs commands.
#include "app/actions/UserActionHooks.h"
#include "app/services/AppShellHooks.h"
#include "app/workspace/WorkspaceHooks.h"
#include "online/CrashHandler.h"
#include "online/CustomGoogleAnalytics.h"
#include "online/DataProtectionPreferences.h"

#include <QString>

namespace {

bool InstallOnlineHooks() {
  CAppShellHooks& shell = AppShellHooks();
  shell.initCrashHandler = [](const QString& crashFolder, uint64_t windowId) {
    if (!CDataProtectionPreferences::CrashReportConsent()) return;
    Breakpad::CrashHandler* handler = Breakpad::CrashHandler::instance();
    handler->Init(crashFolder);
    handler->setPomeliaWindowId(windowId);
  };
  shell.startAnalytics = [](const QString& configPath) { CCustomGoogleAnalytics::Get()->Start(configPath); };
  shell.sendCrashReport = [] { return CCustomGoogleAnalytics::Get()->SendCrashReport(); };
  UserActionHooks().sendActionInformation = [](const QString& name) {
    if (CCustomGoogleAnalytics* analytics = CCustomGoogleAnalytics::GetOrNot())
      analytics->SendActionInformation(name);
  };
  WorkspaceHooks().sendFileVersionInfo = [](short year, short package, short minor, short wip) {
    if (CCustomGoogleAnalytics* analytics = CCustomGoogleAnalytics::GetOrNot())
      analytics->SendFileVersionInfo(year, package, minor, wip);
  };
  return true;
}

[[maybe_unused]] const bool s_installed = InstallOnlineHooks();

}  // namespace
