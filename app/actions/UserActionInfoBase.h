#pragma once

#include "objectmodel/Atom.h"

class CInteractiveUserAction;
class CUserAction;

// The registration of one action class: its name atom and flags. Registrations are static objects
// (one per action class, the class's ActionInfo); constructing one enters it in the action registry
// (CUserActionManager::RegisterAction), which gives it its atom. Everything that runs a command goes
// through a registration, by the object itself or by its name atom.
class CUserActionInfoBase {
 public:
  // Flags word.
  enum : unsigned {
    // ExecuteAction runs no services' before-action hook and AfterMessage no finalize hook.
    FlagNoServices = 0x01,
    // The command's undo step is not kept.
    FlagNoUndoStep = 0x02,
    // The command's log line stays even when it recorded no undo step.
    FlagKeepLogLine = 0x04,
    // Same effect as FlagNoServices.
    FlagNoServices2 = 0x08,
    // Interactive tool (set on every CInteractiveUserActionInfo).
    FlagInteractive = 0x10,
    // Tool-toggle actions; selects no behaviour.
    FlagToolToggle = 0x20,
    // Synchronous: runs on the calling thread without log line, services, wait cursor or undo
    // bookkeeping of its own.
    FlagSynchronous = 0x40,
    // An auto-repeated shortcut key press does not run the command again.
    FlagNoAutoRepeat = 0x80,
  };
  static constexpr unsigned ServicesMask = FlagNoServices | FlagNoServices2;

  // Sets the flags and registers under `name` ("CAction" in front is dropped, see RegisterAction).
  CUserActionInfoBase(const QString& name, unsigned flags);
  CUserActionInfoBase(const CUserActionInfoBase&) = delete;
  CUserActionInfoBase& operator=(const CUserActionInfoBase&) = delete;
  // Leaves the registry (registrations of tests die before the end of the run).
  virtual ~CUserActionInfoBase();

  // Stores a new action object through `action` (owned by the caller), or null when the
  // registration makes none; returns the flags. The base makes none.
  virtual unsigned CreateAction(CUserAction** action) const;
  // The same for an interactive tool; the tool has received OnActivateAction. The base makes none.
  virtual unsigned CreateInteractiveAction(CInteractiveUserAction** action) const;
  // Whether the command can run now without parameters. Base: false.
  virtual bool CanSelfExec() const;
  // Runs the command without parameters. Base: nothing.
  virtual void SelfExec() const;
  // Whether the interactive tool can be switched on now. Base: false.
  virtual bool CanActivate() const;

  // The registered name; the null atom before registration.
  const CAtom& GetAtom() const { return _atom; }
  unsigned GetFlags() const { return _flags; }
  // Set by the registry.
  void SetAtom(const CAtom& atom) { _atom = atom; }

 private:
  CAtom _atom;
  unsigned _flags;
};
