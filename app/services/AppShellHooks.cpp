#include "app/services/AppShellHooks.h"

#include "objectmodel/HookTables.h"

#include <QDebug>
#include <QString>

POM_HOOK_TABLE(CAppShellHooks, AppShellHooks);

void KillApp(const QString& message) {
  const CAppShellHooks& hooks = AppShellHooks();
  if (hooks.applicationExists && hooks.applicationExists() && hooks.killApplication) {
    hooks.killApplication(message);
    return;
  }
  qWarning().noquote() << "Fatal:" << message;
}
