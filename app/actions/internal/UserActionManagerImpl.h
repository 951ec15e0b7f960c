#pragma once

#include "app/actions/UserActionManager.h"

#include "app/actions/CommandWorker.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class CInteractiveUserAction;
class CUserAction;

// The state of the action manager, shared by its two source files (commands and log).
struct CUserActionManager::Impl {
  // Name of the first command of the current GUI message; null when none is pending.
  CAtom pendingName;
  // The command whose Execute runs on the worker right now.
  CUserAction* runningAction = nullptr;
  // Flags of the most recent ExecuteAction.
  unsigned currentFlags = 0;

  // Log lines not yet written to the file, each ending with "\n", and the sum of their lengths.
  std::vector<QString> logLines;
  unsigned logSize = 0;
  // Number of held lines when the pending message logged its first command: the lines from here on
  // belong to the pending message.
  size_t messageLogStart = 0;

  // The open drag.
  CUserAction* mouseAction = nullptr;
  CAtom mouseName;
  QString mouseLogLine;

  CInteractiveUserAction* activeTool = nullptr;
  CInteractiveUserAction* suspendedTool = nullptr;

  // Work that waits for the running command's end (RunWhenNoActionRuns).
  std::vector<std::function<void()>> afterRunning;

  // The thread on which commands' Execute runs.
  CCommandWorker worker;
};
