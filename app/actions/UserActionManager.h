#pragma once

#include "objectmodel/Atom.h"

#include <QString>

#include <functional>
#include <vector>

class CFileObject;
class CInteractiveUserAction;
class CParamList;
class CParamListBase;
class CUserAction;
class CUserActionInfoBase;

// The single entry of every command. It keeps the registry of action registrations, runs an action
// on the manager's own worker thread (CCommandWorker) while the GUI thread waits (processing only
// non-input events once 100 ms have passed), records each command in the action log, calls the
// services around it, and after the GUI message that ran it closes the command (AfterMessage): the
// end-of-action step of every open document, the undo step under the command's name, the cursor,
// the progress bar and "After Command". It also drives mouse drags (one action re-run on every
// mouse move, one log line and one undo step in the end) and the interactive tools.
//
// A singleton, created on first use, released at exit. The registry is not part of the instance:
// registrations are recorded during static initialisation without creating the manager, and a
// released manager keeps them. Everything but RegisterAction and UnregisterAction is GUI thread
// only; one command runs at a time.
class CUserActionManager {
 public:
  // Notification atoms: "After Command" (sent after every command), "Interactive Command Changed"
  // (the active tool changed), "Paint Setting Changed" (sent by the painting tools).
  static const CAtom AfterCommandEvent;
  static const CAtom InteractiveCommandChangedEvent;
  static const CAtom PaintSettingChangedEvent;

  // The log file is written once the held lines exceed this many UTF-16 units.
  static constexpr unsigned LogSizeLimit = 50000000;

  static CUserActionManager* Get();
  static CUserActionManager* GetOrNot() { return _Instance; }
  // Destroys the manager with its log lines and the actions it owns (the registry stays).
  static void Release();

  // Registry.
  // Registers `info` under `name` without its leading "CAction" ("CActionImportFBX" becomes
  // "ImportFBX"; other names are kept whole) and stores the atom in the registration. When the name
  // is registered already the first registration keeps it; the second still gets its atom.
  static void RegisterAction(const QString& name, CUserActionInfoBase* info);
  // Removes `info` from the registry if it holds the name (a registration that dies early).
  static void UnregisterAction(CUserActionInfoBase* info);
  // The registration of `name`, or null.
  static CUserActionInfoBase* GetActionInfoBase(const CAtom* name);
  // Every registration in the registry, ordered by name atom.
  static std::vector<CUserActionInfoBase*> GetActionInfos();

  // Running commands.
  // Runs one command (see the class comment): a synchronous registration (0x40) runs at once on
  // the calling thread with nothing else; while a drag is open the command is discarded; otherwise
  // services, log line, then Execute on a worker while this thread waits. The first command of a
  // GUI message names the undo step that AfterMessage closes. Results stored through `results`
  // (may be null) belong to the caller. A registration that makes no action object (an interactive
  // tool) runs nothing. A call made while another command runs (from an event processed during
  // the wait) is discarded; a call from the worker thread runs inline as part of the running
  // command; a call from any other thread is refused with a warning.
  void ExecuteAction(const CUserActionInfoBase& info, const CParamListBase& params, CParamList** results);
  // Looks `name` up: false and nothing done when it is not registered.
  bool ExecuteAction(const CAtom& name, const CParamListBase& params, CParamList** results);
  // Runs the registration's SelfExec when it is registered and its CanSelfExec() is true.
  bool ExecuteActionSelf(const CAtom& name);

  // Mouse drags. BeginMouseAction opens a drag of `info` (the active tool serves when it is that
  // registration's); each ExecuteMouseAction step first reverts the current document's open undo
  // step, so every step starts from the state before the drag, and runs on the calling (GUI)
  // thread; EndMouseAction closes the undo step and keeps the last step's log line when a step was
  // recorded. An exception from a step propagates to the caller.
  void BeginMouseAction(const CUserActionInfoBase& info);
  void ExecuteMouseAction(const CParamListBase& params, CParamList** results);
  void EndMouseAction();
  bool IsMouseActionOpen() const;

  // Interactive tools. BeginInteractiveAction makes the registration's tool the active tool; a
  // camera move sets the active tool aside and gives it back when it ends. EndInteractiveAction
  // switches the active tool off. Both send "Interactive Command Changed".
  void BeginInteractiveAction(const CUserActionInfoBase& info);
  void EndInteractiveAction();
  CInteractiveUserAction* GetActiveTool() const;
  CInteractiveUserAction* GetSuspendedTool() const;

  // Closes the pending command after a GUI message (see the class comment); then, when no command
  // runs and no drag is open, resets the progress, sends "After Command", delivers the posted
  // notifications and writes the log file when it has grown past LogSizeLimit.
  void AfterMessage();
  // The end-of-action step of every open document, or of one: the services' end hook during a
  // drag, the scene's current character, then the character's stack and key selections.
  void OnEndAction();
  void OnEndAction(CFileObject* document);

  // Name of the first command run since the last AfterMessage; the null atom when none.
  const CAtom& GetPendingActionName() const;
  // Flags of the most recent ExecuteAction.
  unsigned GetCurrentFlags() const;
  // Whether the current flags discard the undo step (0x02).
  bool CurrentActionIsUndoRedoDiscarded() const;
  // Whether a command's Execute runs on the worker right now.
  bool IsActionRunning() const;
  // Runs `work` on the GUI thread at once when no command runs; otherwise keeps it and runs it right
  // after the running command's Execute has finished, before the command is closed. For GUI-thread
  // work that must not read documents a command is changing (autosave).
  void RunWhenNoActionRuns(std::function<void()> work);

  // Action log.
  // The line of one command: the name, each parameter's text form after one blank, "\n".
  static QString WriteAction(const CAtom& name, const CParamListBase& params);
  // Appends a line (ending with "\n") and adds its length to the log size.
  void StoreAction(const QString& line);
  // Removes the last held line, if any, and subtracts its length.
  void RemoveAction();
  // WriteActionLog when the log size exceeds LogSizeLimit.
  void CheckSizeWriteActionLog();
  // Appends the held lines to "Log.log" in the crash folder (UTF-8) and forgets them. When the file
  // cannot be opened the lines stay held.
  void WriteActionLog();
  // Replays a log file line by line on the GUI thread: each line whose name is registered runs
  // through ExecuteAction with its tokens as a text parameter list, and every non-empty line is
  // closed by AfterMessage. An unreadable file does nothing.
  void PlayLog(const QString& path);
  // The held lines and their total length in UTF-16 units.
  const std::vector<QString>& GetLogLines() const;
  unsigned GetLogSize() const;

 private:
  CUserActionManager();
  ~CUserActionManager();

  struct Impl;
  // The steps of ExecuteAction around the worker.
  void RunOnWorker(const CUserActionInfoBase& info, CUserAction* action, const CParamListBase& params,
                   CParamList** results);
  void RevertFailedMessage(const CUserActionInfoBase& info, const QString& error);
  void ChooseCurrentCharacter(CFileObject* document);

  Impl* _impl;
  static CUserActionManager* _Instance;
};
