#pragma once

class CUserActionInfoBase;

// Commands that write a file their parameters name. A log names any path, so the replay of the
// action log (CUserActionManager::PlayLog) runs a line of such a command only once the user has
// confirmed it (UserActionHooks().confirmFileWritingReplay); a refused line is reported as a
// warning and skipped.
//
// A command enters itself from its source file, after its registration:
//   const bool s_writesFiles = RegisterFileWritingAction(CActionExportSomething::ActionInfo);

// Marks the registration as one of a file-writing command; answers true.
bool RegisterFileWritingAction(const CUserActionInfoBase& info);
bool IsFileWritingAction(const CUserActionInfoBase& info);
