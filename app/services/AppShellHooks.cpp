/*
 * Holds the one table of hooks, created on first use so that static initialisers can fill it in
 * any order, and routes fatal messages through it.
 */
#include "app/services/AppShellHooks.h"

#include <QDebug>
#include <QString>

CAppShellHooks& AppShellHooks() {
  static CAppShellHooks hooks;
  return hooks;
}

void KillApp(const QString& message) {
  const CAppShellHooks& hooks = AppShellHooks();
  if (hooks.applicationExists && hooks.applicationExists() && hooks.killApplication) {
    hooks.killApplication(message);
    return;
  }
  qWarning().noquote() << "Fatal:" << message;
}
